// The creature record's pre-load of its appearance files: it reads the
// rules' item templates, so it lives with the rules.
#include "ulmex_kyr_rules.h"

#include "ulmex_kyr_database_creaturedata.h"
#include "ulmex_kyr_database_names.h"

#include "core_file_parser.h"
#include "core_system_datanode.h"
#include "core_system_init.h"
#include "core_templates_graph.h"
#include "core_templates_resourcekinds.h"

#include <cwchar>

namespace
{
typedef TResourceManager<CFile_Parser>::THandleR FileRef;
enum
{
    PathSize = 1024
};

// Requests the file; a file the manager held only for this request keeps a
// second count, so it stays after the local handle is released. Gives the
// parser rewound to its start (valid while hFile lives), or null.
CFile_Parser* PreloadFile(const wchar_t* lpPath, FileRef& hFile)
{
    if (!lpPath || !lpPath[0] || !FileManager || FileManager->CreateResource(hFile, lpPath, 0, 3) != Res_Ok ||
        !hFile.IsValid())
        return nullptr;
    if (hFile.GetHandle()->GetRefCount() == 1)
        hFile.GetHandle()->AddRef();
    CFile_Parser* lpParser = hFile;
    lpParser->SetOffset(0);
    return lpParser;
}

// The file, then the entities of every "Attachment" node linked to the
// graph's first "Category" node.
void PreloadAttachment(const wchar_t* lpPath)
{
    FileRef hFile;
    CFile_Parser* lpParser = PreloadFile(lpPath, hFile);
    if (!lpParser)
        return;
    TGraph<CSys_DataNode> kGraph;
    kGraph.Load(lpParser, nullptr);
    lpParser->SetOffset(0);
    const unsigned long dwCategory = kGraph.GetFirstNamedNode(L"Category");
    if (dwCategory == CoreGraph::EmptyLink)
        return;
    for (unsigned long i = 0; i < kGraph.GetNumItems(); ++i)
    {
        TGraph<CSys_DataNode>::Node* lpNode = kGraph.GetNode(i);
        if (i == dwCategory || !lpNode || std::wcscmp(lpNode->GetName()->Get(), L"Attachment") != 0)
            continue;
        bool bLinked = false;
        for (unsigned long j = 0; j < lpNode->GetNumItems() && !bLinked; ++j)
        {
            unsigned long dwTarget = CoreGraph::EmptyLink;
            lpNode->GetLink(j, &dwTarget, nullptr);
            bLinked = dwTarget == dwCategory;
        }
        CSys_Argument* lpEntity = bLinked ? lpNode->GetDataByName(L"entity", 0) : nullptr;
        FileRef hEntity;
        if (lpEntity)
            PreloadFile(lpEntity->GetString(), hEntity);
    }
}
} // namespace

Result CDataBase_CreatureData::PrecacheAttachments(CDataBase_Rules* lpRules)
{
    if (!lpRules)
        return Res_Ok;
    for (CDataBase_ItemInstance& kItem : kActiveItems)
    {
        CDataBase_ItemCategory::CItem* lpVariation = nullptr;
        if (lpRules->GetItemData(kItem, nullptr, &lpVariation, nullptr, nullptr, nullptr) != Res_Ok || !lpVariation)
            continue;
        PreloadAttachment(lpVariation->kAttachmentMale.Get());
        PreloadAttachment(lpVariation->kAttachmentFemale.Get());
    }
    // The lists are empty for the undead and an unset race or gender.
    wchar_t szPath[PathSize];
    FileRef hFile;
    if (iHead >= 0 && Kyr_GetHeadPath(cRace, cGender, static_cast<unsigned long>(iHead), szPath, PathSize) == Res_Ok)
        PreloadFile(szPath, hFile);
    if (iHair >= 0 && Kyr_GetHairPath(cRace, cGender, static_cast<unsigned long>(iHair), szPath, PathSize) == Res_Ok)
        PreloadFile(szPath, hFile);
    return Res_Ok;
}
