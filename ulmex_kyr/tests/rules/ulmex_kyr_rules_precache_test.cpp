// The creature record's pre-load: the equipped items' attachment files and
// the entities their graphs link to the category node, the head and hair
// files of the race and gender, each kept in the file manager.
#include "ulmex_kyr_rules.h"

#include "ulmex_kyr_database_creaturedata.h"
#include "ulmex_kyr_database_names.h"

#include "ulmex_kyr_test_rules.h"

#include "core_system_datanode.h"
#include "core_templates_graph.h"
#include "core_test_files.h"

#include <gtest/gtest.h>

#include <memory>

using namespace kyrtest;

namespace
{
typedef TResourceManager<CFile_Parser>::THandleR FileRef;

// The count a file has in the manager when asked for once more (0: not
// there, or not loaded).
unsigned long CountWithOneMore(const std::wstring& kPath)
{
    FileRef hFile;
    if (FileManager->CreateResourceHandle(hFile, kPath.c_str()) != Res_Ok || !hFile.IsValid())
        return 0;
    return hFile.GetHandle()->GetRefCount();
}

std::wstring WriteRulesFile(CTestFiles& kFiles, const wchar_t* lpName, const wchar_t* lpText)
{
    std::vector<unsigned char> kBytes = {0xFF, 0xFE};
    const std::vector<unsigned char> kUnits = CTestFiles::Units(lpText);
    kBytes.insert(kBytes.end(), kUnits.begin(), kUnits.end());
    return kFiles.WithBytes(lpName, kBytes);
}

// An attachment graph: a category, two linked attachments, one unlinked.
std::wstring WriteAttachment(CTestFiles& kFiles, const std::wstring& kLinked, const std::wstring& kMissing,
                             const std::wstring& kUnlinked)
{
    TGraph<CSys_DataNode> kGraph;
    *kGraph.Add()->GetName() = L"Category";
    const std::wstring* lpEntities[3] = {&kLinked, &kMissing, &kUnlinked};
    for (int i = 0; i < 3; ++i)
    {
        TGraph<CSys_DataNode>::Node* lpNode = kGraph.Add();
        *lpNode->GetName() = L"Attachment";
        lpNode->GetDataByName(L"entity", 1)->SetString(lpEntities[i]->c_str());
        if (i < 2)
            lpNode->AddLink(0, 0, 0);
    }
    const std::wstring kPath = kFiles.Path(L"item.attachment");
    kGraph.SaveToFile(kPath.c_str());
    return kPath;
}
} // namespace

TEST(RulesPrecache, AttachmentsHeadAndHairStayInTheFileManager)
{
    CScopedFileManager kManager;
    CTestFiles kFiles;
    const std::wstring kGem = WriteRulesFile(kFiles, L"gem.entity", L"{\r\n}\r\n");
    const std::wstring kLoose = WriteRulesFile(kFiles, L"loose.entity", L"{\r\n}\r\n");
    const std::wstring kMissing = kFiles.Path(L"missing.entity");
    const std::wstring kAttachment = WriteAttachment(kFiles, kGem, kMissing, kLoose);

    CDataBase_Rules kRules;
    FillEmptyCategories(kRules);
    CDataBase_ItemCategory::CItem* lpHelm = AddVariation(*kRules.GetBasicItemTemplate()[0], 0, 20);
    lpHelm->kAttachmentMale = kAttachment.c_str();
    lpHelm->kAttachmentFemale = kMissing.c_str();

    // The head file, relative to the working folder (the run folder).
    wchar_t szHead[512], szHair[512];
    ASSERT_EQ(Kyr_GetHeadPath(Kyr_Race_Human, Kyr_Gender_Male, 0, szHead, 512), Res_Ok);
    ASSERT_EQ(Kyr_GetHairPath(Kyr_Race_Human, Kyr_Gender_Male, 17, szHair, 512), Res_Ok);
    const bool bHeadExists = GetFileAttributesW(szHead) != INVALID_FILE_ATTRIBUTES;

    std::unique_ptr<CDataBase_CreatureData> lpRecord(new CDataBase_CreatureData);
    lpRecord->kActiveItems[3].wItemTemplate = 0;
    lpRecord->kActiveItems[3].wVariation = 0;
    lpRecord->kActiveItems[4].wItemTemplate = 0;
    lpRecord->kActiveItems[4].wVariation = 5; // no such variation: skipped
    lpRecord->cRace = Kyr_Race_Human;
    lpRecord->cGender = Kyr_Gender_Male;
    lpRecord->iHead = 0;
    lpRecord->iHair = 17;
    EXPECT_EQ(lpRecord->PrecacheAttachments(nullptr), Res_Ok);
    EXPECT_EQ(CountWithOneMore(kAttachment), 0u);

    EXPECT_EQ(lpRecord->PrecacheAttachments(&kRules), Res_Ok);
    EXPECT_EQ(CountWithOneMore(kAttachment), 2u);
    EXPECT_EQ(CountWithOneMore(kGem), 2u);
    EXPECT_EQ(CountWithOneMore(kLoose), 0u); // not linked to the category
    EXPECT_EQ(CountWithOneMore(kMissing), 0u);
    if (bHeadExists)
        EXPECT_EQ(CountWithOneMore(szHead), 2u);
    // A second pre-load keeps the counts.
    lpRecord->PrecacheAttachments(&kRules);
    EXPECT_EQ(CountWithOneMore(kAttachment), 2u);
    // The parser is handed out rewound.
    FileRef hFile;
    ASSERT_EQ(FileManager->CreateResource(hFile, kAttachment.c_str(), 0, 3), Res_Ok);
    EXPECT_EQ(static_cast<CFile_Parser*>(hFile)->GetOffset(), 0u);
}

// Head and hair by race and gender: the undead and an unset race load none.
TEST(RulesPrecache, HeadAndHairFilesByRace)
{
    CScopedFileManager kManager;
    CTestFiles kFiles;
    const std::wstring kFolder = kFiles.Path(L"precache_root");
    CreateDirectoryW(kFolder.c_str(), nullptr);
    wchar_t szOld[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, szOld);
    SetCurrentDirectoryW(kFolder.c_str());
    wchar_t szHead[512];
    Kyr_GetHeadPath(Kyr_Race_Elf, Kyr_Gender_Female, 2, szHead, 512);
    // Make the folders of the path and the file.
    std::wstring kPart;
    std::vector<std::wstring> kMade;
    for (const wchar_t* p = szHead; *p; ++p)
    {
        if (*p == L'\\')
        {
            CreateDirectoryW(kPart.c_str(), nullptr);
            kMade.push_back(kPart);
        }
        kPart += *p;
    }
    WriteBytes(szHead, {0xFF, 0xFE, '{', 0, '\r', 0, '\n', 0, '}', 0});

    std::unique_ptr<CDataBase_CreatureData> lpRecord(new CDataBase_CreatureData);
    CDataBase_Rules kRules;
    lpRecord->iHead = 2;
    lpRecord->iHair = 40; // past the list: nothing
    for (unsigned char cRace : {static_cast<unsigned char>(Kyr_Race_Undead), static_cast<unsigned char>(0xFF)})
    {
        lpRecord->cRace = cRace;
        lpRecord->cGender = Kyr_Gender_Female;
        lpRecord->PrecacheAttachments(&kRules);
        EXPECT_EQ(CountWithOneMore(szHead), 0u);
    }
    lpRecord->cRace = Kyr_Race_Elf;
    lpRecord->PrecacheAttachments(&kRules);
    EXPECT_EQ(CountWithOneMore(szHead), 2u);

    DeleteFileW(szHead);
    for (auto it = kMade.rbegin(); it != kMade.rend(); ++it)
        RemoveDirectoryW(it->c_str());
    SetCurrentDirectoryW(szOld);
    RemoveDirectoryW(kFolder.c_str());
}
