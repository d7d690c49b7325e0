// The creature file: the four keyword blocks written and read, the file
// commands of the tool window, the rebuild of the game's creature definition
// from the graphs, the preview update and "Pick Style Color".
#include "plugin_creature_system.h"

#include "core_file_parser.h"
#include "core_file_report.h"
#include "core_file_saver.h"
#include "core_file_system.h"
#include "core_gui_colordialog.h"
#include "core_gui_window.h"
#include "core_system_loglevels.h"

#include <cwchar>

namespace
{
// One block of the creature file: the keyword that opens it and the page whose workspace holds its
// graph. SaveCreature and LoadCreature both walk the table of these, so a keyword changed or added
// there changes writing and reading together.
struct SKeyword
{
    const wchar_t* lpWord;
    unsigned long dwPage;
};
// In the order they are written.
const SKeyword kKeywords[] = {
    {L"adddesign:", CPluginSystem::Page_Design},
    {L"addlogic:", CPluginSystem::Page_Logic},
    {L"addanimtree:", CPluginSystem::Page_AnimTree},
    {L"adddestructiontree:", CPluginSystem::Page_DestructionTree},
};

// Leading spaces and tabs are skipped and only the length of the word is compared, so an indented
// line with text after the keyword still matches. The comparison is case-sensitive.
int BeginsWith(const wchar_t* lpLine, const wchar_t* lpWord)
{
    while (*lpLine == L' ' || *lpLine == L'\t')
        ++lpLine;
    return std::wcsncmp(lpLine, lpWord, std::wcslen(lpWord)) == 0;
}

// The path within the working folder, the path itself when it lies outside.
const wchar_t* InWorkingFolder(const wchar_t* lpPath, wchar_t* lpFolder)
{
    // lpFolder is the caller's scratch buffer and must hold CFile_System::BufferSize characters.
    // When the folder can't be read, the path stays as it was given.
    if (!GetCurrentDirectoryW(CFile_System::BufferSize, lpFolder))
        return lpPath;
    const wchar_t* lpInside = CFile_System::GetPathInFolder(lpPath, lpFolder);
    return lpInside ? lpInside : lpPath;
}

// An argument the node does not have reads as 0.
int ReadByte(CSys_DataNode* lpNode, const wchar_t* lpName)
{
    CSys_Argument* a = lpNode->GetDataByName(lpName, 0);
    return a ? a->GetInt() : 0;
}

// A missing argument is skipped, not created, so only values the node already has can change.
void WriteByte(CSys_DataNode* lpNode, const wchar_t* lpName, unsigned long dwValue)
{
    if (CSys_Argument* a = lpNode->GetDataByName(lpName, 0))
        a->SetInt(static_cast<int>(dwValue));
}
} // namespace

// The saver must already be open. Each keyword is written even when its page has no workspace;
// such a block just has no content.
Result CPluginSystem::SaveCreature(CFile_Saver* lpSaver)
{
    if (!lpSaver || lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    for (const SKeyword& k : kKeywords)
    {
        lpSaver->Write(0, L"%s", k.lpWord);
        if (CGui_NodeWorkspace* w = lpWorkspaces[k.dwPage])
            w->Save(lpSaver);
    }
    lpSaver->EndBlock();
    return Res_Ok;
}

// Reads line by line until the block ends. At a keyword the parser is handed to that page's
// workspace, which goes on reading from there. The blocks are found by keyword, so their order in
// the file does not matter, and lines that open no block are skipped.
Result CPluginSystem::LoadCreature(CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    wchar_t szLine[Parser_LineSize];
    dwKeywordsRead = 0;
    while (lpParser && lpParser->GetBlockLine(szLine) == Res_Ok)
        for (const SKeyword& k : kKeywords)
            if (BeginsWith(szLine, k.lpWord))
            {
                // Counted before the workspace is looked up, so a keyword whose page has no
                // workspace counts too.
                ++dwKeywordsRead;
                if (CGui_NodeWorkspace* w = lpWorkspaces[k.dwPage])
                    w->Load(lpParser, lpCallback);
                break;
            }
    return Res_Ok;
}

// When the path is null or the file can't be parsed, the graphs and CreaturePath keep their
// contents, the definition is still rebuilt from those graphs, and Res_Error is returned. A
// nonzero bExport leaves out the redraw of the pages and the argument parameters.
Result CPluginSystem::LoadCreatureFile(const wchar_t* lpPath, int bExport)
{
    CFile_Parser kParser;
    const int bParsed = lpPath && kParser.Load(lpPath, 1) == Res_Ok;
    if (bParsed)
    {
        LoadCreature(&kParser, nullptr);
        CreaturePath.Write(L"%s", lpPath);
    }
    if (!bExport)
    {
        for (unsigned long dwPage : {Page_Design, Page_Logic, Page_DestructionTree})
            if (lpWorkspaces[dwPage])
                lpWorkspaces[dwPage]->ForceRedraw();
        _Design_AddNodeArgumentParameters();
    }
    // Comes before the animation tree is rebuilt, because both work on the same graph.
    if (lpWorkspaces[Page_AnimTree])
        UpdateAnimationNodes(lpWorkspaces[Page_AnimTree]->GetGraph());
    // The logic page is left out, as RebuildTree builds nothing from it. UpdateCreature must come
    // last, since it hands the rebuilt definition to the level.
    RebuildTree(Page_Design);
    RebuildTree(Page_AnimTree);
    RebuildTree(Page_DestructionTree);
    UpdateCreature();
    return bParsed ? Res_Ok : Res_Error;
}

// Leaves CreaturePath alone; CommandSaveAs sets it after a success.
Result CPluginSystem::SaveCreatureFile(const wchar_t* lpPath)
{
    if (!lpPath || !*lpPath)
        return Res_Error;
    CFile_Saver kSaver;
    Result r = kSaver.SaveReplacing(lpPath, 0);
    if (r == Res_Ok)
    {
        r = SaveCreature(&kSaver);
        // The file is closed even when writing failed, and a failed close turns a good write into
        // an error. Res_Ok therefore means written and closed.
        if (kSaver.Close() != Res_Ok)
            r = Res_Error;
    }
    if (r != Res_Ok)
        FileReport(Log_Error, L"Creature Designer: failed to save creature: %s", lpPath);
    return r;
}

Result CPluginSystem::CommandLoad()
{
    wchar_t szPath[CFile_System::BufferSize] = L"", szFolder[CFile_System::BufferSize] = L"";
    // A cancelled dialog is no error: nothing is loaded and Res_Ok is returned.
    if (CFile_System::GetLoadName(L"Creature File", L"creature", L"gamedata", ToolHwnd(), szPath, 1) != Res_Ok)
        return Res_Ok;
    LoadCreatureFile(InWorkingFolder(szPath, szFolder), 0);
    return Res_Ok;
}

Result CPluginSystem::CommandSaveAs()
{
    wchar_t szPath[CFile_System::BufferSize] = L"", szFolder[CFile_System::BufferSize] = L"";
    if (CFile_System::GetSaveName(L"Creature File", L"creature", L"gamedata", ToolHwnd(), szPath) != Res_Ok)
        return Res_Ok;
    const wchar_t* lpPath = InWorkingFolder(szPath, szFolder);
    // The new path becomes current only after a successful save, so after a failure CommandSave
    // still writes to the former file.
    if (SaveCreatureFile(lpPath) == Res_Ok)
        CreaturePath.Write(L"%s", lpPath);
    return Res_Ok;
}

Result CPluginSystem::CommandSave()
{
    // Without a current path nothing is saved and no dialog opens.
    if (CreaturePath.Get()[0])
        SaveCreatureFile(CreaturePath.Get());
    return Res_Ok;
}

Result CPluginSystem::CommandReloadRules()
{
    Rules.Create(L"gamedata\\kyr\\game_rules");
    Level.SetRules(&Rules);
    GetCreature()->SetRules(&Rules);
    if (lpWorkspaces[Page_DestructionTree])
        lpWorkspaces[Page_DestructionTree]->ForceRedraw();
    return Res_Ok;
}

// Turns the graph of one page into its part of the creature definition. The level does not show
// the result until UpdateCreature runs.
Result CPluginSystem::RebuildTree(unsigned long dwPage)
{
    CGui_NodeWorkspace* w = GetWorkspace(dwPage);
    if (!w)
        return Res_Error;
    CDataBase_Creature* lpCreature = GetCreature();
    switch (dwPage)
    {
        case Page_Design: return lpCreature->CreateDesignTree(*w->GetGraph());
        case Page_AnimTree: return lpCreature->CreateAnimationTree(w->GetGraph());
        case Page_DestructionTree: return lpCreature->CreateDestructionTree(*w->GetGraph());
        default: return Res_Ok; // the logic graph builds nothing
    }
}

Result CPluginSystem::UpdateCreature()
{
    // Cleared first, so that AnimationCallback schedules no sound while the animation is being
    // exchanged.
    lpAnimationSound = nullptr;
    CDataBase_Creature* lpCreature = GetCreature();
    Level.UpdateEntity(lpCreature);
    CEngine_AnimationSetRef hIdle;
    lpCreature->GetAnimation(hIdle, L"idle");
    Level.SetAnimation(hIdle, 1);
    // Looked up by the animation the level is now playing, so it has to follow SetAnimation.
    lpAnimationSound = lpCreature->GetAnimationSound(Level.GetCurrentAnimation(), CDataBase_Creature::AnyKind);
    Level.GetAnimationInstance()->SetUpdateCallback(&CPluginSystem::AnimationCallback, this);
    return Res_Ok;
}

// lpData is the system that UpdateCreature registered. Event 1 schedules the sound, but only if
// one was found for the idle animation.
Result CPluginSystem::AnimationCallback(CAnimation_Instance* lpInstance, void* lpData, unsigned long dwEvent, void*)
{
    CPluginSystem* lpSystem = static_cast<CPluginSystem*>(lpData);
    if (!lpSystem)
        return Res_Ok;
    if (!lpInstance)
        return Res_Error;
    if (dwEvent == 1 && lpSystem->lpAnimationSound)
        lpSystem->Level.ScheduleSound();
    return Res_Ok;
}

Result CPluginSystem::CommandPickStyleColor()
{
    CGui_NodeWorkspace* w = lpWorkspaces[Page_Design];
    if (GetCurrentTab() != Page_Design || !w)
        return Res_Ok;
    GraphNode* lpNode = w->GetGraph()->GetNode(w->GetSelectedNode());
    if (!lpNode)
        return Res_Ok;
    const wchar_t* lpName = lpNode->GetName()->Get();
    // Only these two design nodes have a style color to pick; with another node selected the
    // command does nothing and returns Res_Ok.
    if (std::wcscmp(lpName, L"Render Hair") != 0 && std::wcscmp(lpName, L"Render Skin") != 0)
        return Res_Ok;
    // The node stores channels from 0 to 255 and the dialog takes 0 to 1, so 51 becomes 0.2. Alpha
    // is fixed at 1.
    const CMath_Color kOld(ReadByte(lpNode, L"r") / 255.0f, ReadByte(lpNode, L"g") / 255.0f,
                           ReadByte(lpNode, L"b") / 255.0f, 1.0f);
    const CMath_Color kNew = GetColorDialog(lpToolWindow, kOld, 0);
    WriteByte(lpNode, L"r", kNew.GetDwordR());
    WriteByte(lpNode, L"g", kNew.GetDwordG());
    WriteByte(lpNode, L"b", kNew.GetDwordB());
    if (lpToolWindow)
        lpToolWindow->Resize();
    // The bytes written above reach the creature only through this rebuild, which must precede
    // UpdateCreature.
    RebuildTree(Page_Design);
    return UpdateCreature();
}
