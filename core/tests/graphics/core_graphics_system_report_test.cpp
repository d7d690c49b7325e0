// The graphics system's report, the display-mode and index-buffer reports.
#include <windows.h>
#include <string>

#include "core_test_graphics.h"
#include "core_file_saver.h"
#include "core_graphics_indexbuffer.h"

using namespace graphics_test;

namespace
{
class GraphicsReport : public CGraphicsFixture
{
protected:
    // Runs the writer into a temporary file and gives back what it wrote.
    template <class F> std::wstring Report(F kWrite)
    {
        wchar_t szPath[MAX_PATH];
        GetTempPathW(MAX_PATH, szPath);
        wcscat(szPath, L"graphics_report_test.htm");
        std::wstring kText;
        {
            // The inner scope ends the saver's life before the file is opened for reading, so
            // everything written is on disk by then.
            CFile_Saver kSaver;
            // EXPECT is used because ASSERT returns without a value and cannot stand in a function
            // that returns a string.
            EXPECT_EQ(kSaver.Save(szPath, 0), Res_Ok);
            kWrite(&kSaver);
            kSaver.Close();
        }
        HANDLE hFile = CreateFileW(szPath, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        // If the file cannot be opened the text stays empty, and the searches for expected lines
        // then fail in the test.
        if (hFile != INVALID_HANDLE_VALUE)
        {
            DWORD dwSize = GetFileSize(hFile, nullptr), dwRead = 0;
            // The report holds 16-bit characters, so the byte size is halved to get the length.
            kText.resize(dwSize / 2);
            ReadFile(hFile, &kText[0], dwSize, &dwRead, nullptr);
            CloseHandle(hFile);
        }
        DeleteFileW(szPath);
        return kText;
    }
};

// Wraps a value in the markup the reports put around values. lpBuffer needs room for 128
// characters and is also the return value, so the text must be copied before the next call with
// the same buffer.
const wchar_t* Strong(const wchar_t* lpValue, wchar_t* lpBuffer)
{
    _snwprintf(lpBuffer, 127, L"<font color=\"#ff6000\"><strong>%s</strong></font>", lpValue);
    // _snwprintf writes no terminator when the text fills the limit, so the last place is always
    // set to zero.
    lpBuffer[127] = 0;
    return lpBuffer;
}
} // namespace

TEST_F(GraphicsReport, SystemReportShowsStatusCapabilitiesAndModes)
{
    // With the adapter's own modes removed and the minimum at zero, the mode added below is the
    // one the report has to show on any machine.
    lpSystem->ClearModes();
    lpSystem->SetDisplayModeMin(CGraphics_DisplayMode{0, 0, 0, 0});
    lpSystem->AddEnumeratedMode(D3DDISPLAYMODE{1680, 1050, 60, D3DFMT_X8R8G8B8});
    const std::wstring kText = Report([&](CFile_Saver* lpSaver) { EXPECT_EQ(lpSystem->WriteInfo(L"", lpSaver), 1); });
    wchar_t szValue[128];
    // The entries are evaluated in order and each is joined into its own string, so they can share
    // szValue. The scale line is spelled out because its full stop stands inside the strong tag.
    const std::wstring kLines[] = {
        std::wstring(L"Rendering status"),
        std::wstring(L"Backbuffer: ") + Strong(L"160x120", szValue),
        std::wstring(L"Number of backbuffers: ") + Strong(L"1", szValue),
        std::wstring(L"Windowed: ") + Strong(L"true", szValue),
        std::wstring(L"Depth/Stencil: ") + Strong(L"true", szValue),
        std::wstring(L"Refresh Rate: ") + Strong(L"0", szValue) + L" Hz",
        std::wstring(L"Occlusion: ") + Strong(L"true", szValue),
        std::wstring(L"Event: ") + Strong(L"true", szValue),
        std::wstring(L"MultiSampling [None]: ") + Strong(L"true", szValue),
        std::wstring(L"Display Mode: ") + Strong(L"1680x1050 32 bpp at 60 Hz", szValue),
        std::wstring(L"Effects System"),
        std::wstring(L"Global Scale: <font color=\"#ff6000\"><strong>x1.000000.</strong></font>"),
    };
    for (const std::wstring& kLine : kLines)
        EXPECT_NE(kText.find(kLine), std::wstring::npos) << std::string(kLine.begin(), kLine.end());
    std::wstring kProfile = std::wstring(L"Vertex Shader Profile: <font color=\"#ff6000\"><strong>");
    // The profile depends on the device, so it is taken from the system; it is plain ASCII and can
    // be widened character by character.
    for (const char* lpChar = lpSystem->GetVertexShaderProfile(); *lpChar; ++lpChar)
        kProfile += static_cast<wchar_t>(*lpChar);
    // The closing tag is part of the search, so a longer profile name that merely starts the same
    // does not match.
    EXPECT_NE(kText.find(kProfile + L"</strong>"), std::wstring::npos);
}

TEST_F(GraphicsReport, ModeAndIndexBufferReports)
{
    // The fields are width, height, bits per pixel and refresh rate, as the expected text below
    // shows.
    CGraphics_DisplayMode kMode{800, 600, 16, 75};
    std::wstring kText = Report([&](CFile_Saver* lpSaver) { EXPECT_EQ(kMode.WriteInfo(L"Mode", lpSaver, 0), 1); });
    wchar_t szValue[128];
    EXPECT_NE(kText.find(std::wstring(L"Display Mode: ") + Strong(L"800x600 16 bpp at 75 Hz", szValue)),
              std::wstring::npos);
    EXPECT_EQ(kText.find(L"Buffer Data"), std::wstring::npos) << "no table asked for";
    // The last argument asks for the data table; the call above passed 0 and got none.
    kText = Report([&](CFile_Saver* lpSaver) { kMode.WriteInfo(L"Mode", lpSaver, 1); });
    EXPECT_NE(kText.find(L"Buffer Data"), std::wstring::npos);

    CGraphics_IndexBuffer kBuffer;
    // The report must give back the 1 as the type and the 42 as the number of indices.
    lpSystem->CreateIndexBuffer(&kBuffer, 16, 1, 42);
    kText = Report([&](CFile_Saver* lpSaver) { EXPECT_EQ(kBuffer.WriteInfo(L"Buffer", lpSaver, 1), 1); });
    EXPECT_NE(kText.find(std::wstring(L"Num Indices: ") + Strong(L"42", szValue)), std::wstring::npos);
    EXPECT_NE(kText.find(std::wstring(L"Type: ") + Strong(L"1", szValue)), std::wstring::npos);
}
