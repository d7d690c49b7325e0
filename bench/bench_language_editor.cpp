// The world editor's language pages for 20,000 and 40,000 keys (in folders
// of 100):
// - UpdateTree_Language (the database mirrored into the tree view): the
//   time per key of 40,000 over that of 20,000 (linear: 1);
// - SaveLanguageTexts beside the bare block writer writing the same lines
//   (a speed ratio, bare time over ours; target at least 0.6);
// - SaveLanguageSpreadsheet beside one fwrite of the same file's bytes
//   (a speed ratio; target at least 0.3).
// Best of three rounds. The machine is shared: figures are noisy.
#include "bench_clock.h"

#include "core_file_saver.h"
#include "core_gui.h"
#include "core_system_init.h"
#include "core_system_language.h"
#include "core_test_gui.h"
#include "plugin_world_common.h"
#include "plugin_world_language.h"
#include "plugin_world_scripts.h"
#include "spreadsheet_workbook.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
const wchar_t* const Folder = L"Z:\\dev\\shm\\kyr_bench_language";

std::wstring Text(unsigned long i)
{
    return L"The text of key " + std::to_wstring(i) +
           L", long enough to break once: a line of the language database as the game shows it.";
}

void Fill(CSys_Language& kLanguage, unsigned long dwKeys)
{
    TTree<CSys_String>::CTreeFolder* lpRoot = kLanguage.GetTextTree()->GetRootFolder();
    TTree<CSys_String>::CTreeFolder* lpFolder = nullptr;
    for (unsigned long i = 0; i < dwKeys; ++i)
    {
        if (i % 100 == 0)
            lpFolder = lpRoot->AppendFolder((L"f" + std::to_wstring(i / 100)).c_str());
        *static_cast<CSys_String*>(lpFolder->AppendKey((L"k" + std::to_wstring(i)).c_str())) = Text(i).c_str();
    }
}

// The lines the text writer writes, written with the block writer alone.
double BareBlockWriter(unsigned long dwKeys, const std::wstring& kPath)
{
    std::vector<std::wstring> kPaths, kLines;
    for (unsigned long i = 0; i < dwKeys; ++i)
    {
        kPaths.push_back(L"f" + std::to_wstring(i / 100) + L"\\k" + std::to_wstring(i));
        kLines.push_back(Text(i));
    }
    return BestTime(3, [&] {
        CFile_Saver s;
        s.SaveReplacing(kPath.c_str(), 0);
        for (size_t i = 0; i < kPaths.size(); ++i)
        {
            s.Write(0, L"addkey: %s", kPaths[i].c_str());
            s.StartBlock();
            for (const std::wstring& l : LanguageFileLines(kLines[i].c_str()))
                s.Write(0, L"%s", l.c_str());
            s.EndBlock();
        }
        s.Close();
    });
}

void Measure(CDialog_Scripts& kPanel, CSys_Language& kLanguage, unsigned long dwKeys, double& dTree)
{
    kLanguage.Destroy();
    Fill(kLanguage, dwKeys);
    dTree = BestTime(3, [&] { kPanel.UpdateTree_Language(); });
    const std::wstring kText = std::wstring(Folder) + L"\\language.txt";
    const double dOurs = BestTime(3, [&] { SaveLanguageFile(kText.c_str(), &kLanguage, LanguageSaveMode_Text); });
    const double dBare = BareBlockWriter(dwKeys, std::wstring(Folder) + L"\\bare.txt");
    const std::wstring kSheet = std::wstring(Folder) + L"\\language.xls";
    const double dSheet = BestTime(3, [&] { SaveLanguageSpreadsheet(kSheet.c_str(), &kLanguage); });
    CSpreadsheet_Workbook kBook;
    kBook.New(1);
    unsigned long dwRow = 0;
    FillLanguageSheet(kBook.GetSheet(0), 0, kLanguage.GetTextTree()->GetRootFolder(), dwRow);
    std::vector<unsigned char> kBytes;
    kBook.Build(kBytes);
    const std::wstring kRaw = std::wstring(Folder) + L"\\raw.xls";
    const double dWrite = BestTime(3, [&] {
        FILE* f = _wfopen(kRaw.c_str(), L"wb");
        fwrite(kBytes.data(), 1, kBytes.size(), f);
        fclose(f);
    });
    printf("%lu keys: tree %.1f ms; text save %.1f ms, bare writer %.1f ms, ratio %.2f (target >= 0.6); "
           "spreadsheet %.1f ms (%lu bytes), fwrite %.1f ms, ratio %.2f (target >= 0.3)\n",
           dwKeys, dTree * 1e3, dOurs * 1e3, dBare * 1e3, dBare / dOurs, dSheet * 1e3,
           static_cast<unsigned long>(kBytes.size()), dWrite * 1e3, dWrite / dSheet);
}
} // namespace

int main()
{
    InitializeCore(GetModuleHandleW(nullptr));
    CreateDirectoryW(Folder, nullptr);
    {
        guitest::CHost kHost(0, 0, 1200, 800);
        CGui_Window* lpPage = kHost.lpWindow->AddWindow(5, 1, 0);
        lpPage->SetPosition(0, 0, 1200, 800);
        CDialog_Common kCommon;
        CDialog_Scripts kPanel;
        kPanel.SetCommon(&kCommon);
        kPanel.InitGui(lpPage);
        CSys_Language* lpLanguage = kPanel.GetLanguage();
        double d20 = 0, d40 = 0;
        Measure(kPanel, *lpLanguage, 20000, d20);
        Measure(kPanel, *lpLanguage, 40000, d40);
        printf("tree: per key at 40,000 over per key at 20,000: %.2f (linear: 1)\n", (d40 / 40000) / (d20 / 20000));
        kPanel.Destroy();
    }
    DeInitializeCore(GetModuleHandleW(nullptr));
    return 0;
}
