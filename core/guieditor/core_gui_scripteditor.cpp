// The script editor: its children, the node declarations that become node
// templates and tree keys, attaching a scripted object and the recompiling
// of its script after every change of the graph.
#include "core_gui_scripteditor.h"
#include "core_gui_editorshared.h"

#include <cwchar>
#include <cwctype>
#include <string>

#include "core_file_saver.h"
#include "core_file_system.h"
#include "core_gui.h"
#include "core_gui_internal.h"
#include "core_system_log.h"
#include "core_system_logtext.h"
#include "core_system_text.h"

namespace
{
using guieditor::SLogName;

// Turns text declarations into node templates and tree entries, and keeps one object's script
// compiled from the graph drawn in the workspace. InitializeChildWindows has to run before
// AddNode, because a declaration is stored in the workspace and the tree that it makes. Each tree
// key carries the index of its template, and dropping the key on the workspace makes a node from
// that index. Loading a graph, attaching an object and a change message from the workspace all end
// in Recompile, which works on the attached system and object and leaves at once while either is
// missing.
const unsigned long kBorder = 0x100F801;

// The value of a declaration line for the keyword (with its colon): what
// follows the blanks after it, trailing blanks cut; false for another keyword.
bool DeclarationValue(const wchar_t* lpLine, const wchar_t* lpKeyword, CSys_String& kValue)
{
    // The keyword must stand at the very start of the line in the same case, since leading blanks
    // are not skipped. "input:  Speed" followed by a blank and a line break gives "Speed". A bare
    // "name:" still returns true, with an empty value, so callers that need text have to test its
    // length.
    size_t n = std::wcslen(lpKeyword);
    if (std::wcsncmp(lpLine, lpKeyword, n) != 0)
        return false;
    const wchar_t* p = lpLine + n;
    while (*p == L' ' || *p == L'\t')
        ++p;
    size_t dwLength = std::wcslen(p);
    // Unlike the leading cut, this one also drops carriage returns and line feeds left over from a
    // text file.
    while (dwLength && std::iswspace(p[dwLength - 1]))
        --dwLength;
    kValue = std::wstring(p, dwLength).c_str();
    return true;
}

// The first two blank-separated words of a text; false without two.
bool TwoWords(const wchar_t* p, CSys_String& kFirst, CSys_String& kSecond)
{
    // A text with one word has already overwritten kFirst when false is returned, so the outputs
    // count only after true. Words beyond the second are ignored: "textures dds old" gives
    // "textures" and "dds".
    CSys_String* lpWords[2] = {&kFirst, &kSecond};
    for (CSys_String* lpWord : lpWords)
    {
        while (*p == L' ' || *p == L'\t')
            ++p;
        size_t n = std::wcscspn(p, L" \t");
        // Blanks were skipped just before, so a length of zero can only mean the end of the text.
        if (!n)
            return false;
        *lpWord = std::wstring(p, n).c_str();
        p += n;
    }
    return true;
}

// A path outside the root folder comes back unchanged instead of being refused. In that case the
// result is the caller's own buffer, which must outlive it.
const wchar_t* RelativeToRoot(const wchar_t* lpPath)
{
    const wchar_t* lpInside = CFile_System::GetPathInFolder(lpPath, GetRootPath());
    return lpInside ? lpInside : lpPath;
}

// Installed by InitializeChildWindows as the workspace's render callback; it reports success
// without painting anything.
Result DrawNothing(CGui_Theme*, int, int, int, int, void*) { return Res_Ok; }

// Group 0 marks flow pins and group 1 value pins. Null means the list could not grow; AddNode does
// not look at the result, so the declaration then goes on without that pin.
CGui_Workspace2::CFragmentItemData* AddPin(TPArray<CGui_Workspace2::CFragmentItemData, 128>& kPins,
                                           const CSys_String& kText, unsigned long dwGroup)
{
    CGui_Workspace2::CFragmentItemData* lpPin = kPins.Add();
    if (lpPin)
    {
        lpPin->kText = kText;
        lpPin->dwIcon = 547;
        lpPin->dwGroup = dwGroup;
    }
    return lpPin;
}

// New arguments start as empty strings; AttachPending may later turn one into an integer when an
// enumeration belongs to it.
CSys_Argument* AddTextArgument(CGui_Workspace2::CFragmentItem* lpTemplate, const wchar_t* lpName)
{
    CSys_Argument* a = lpTemplate->kArguments.Add();
    if (!a)
        return nullptr;
    wchar_t szName[CGui_ScriptEditor::MaxArgumentName + 1];
    // The copy ends after 31 characters plus the terminator. A 40-character input keeps its full
    // text on the pin, while its argument carries the first 31 characters.
    lstrcpynW(szName, lpName, CGui_ScriptEditor::MaxArgumentName + 1);
    a->SetName(szName);
    a->SetString(L"");
    return a;
}
} // namespace

// The enumeration entries and file-list strings waiting for an argument.
struct CGui_ScriptEditor::SPending
{
    // Collected from consecutive "enum:" lines, one entry a line, until AttachPending hands them
    // over as one list.
    TPArray<CSys_String, 128> kEnums;
    // Holds groups of three strings for each "file:" line: dialog caption, folder and extension,
    // in that order.
    TPArray<CSys_String, 128> kFiles;
};

// The null pointers mean "not made" and "not attached"; the methods below test them, so the editor
// can exist before its children and its object do.
CGui_ScriptEditor::CGui_ScriptEditor()
    : lpSystem(nullptr), lpObject(nullptr), lpTree(nullptr), lpWorkspace(nullptr), dwSelectedEvent(0),
      bTreeLayoutPending(0)
{
}

CGui_ScriptEditor::~CGui_ScriptEditor()
{
    kEventNames.DeleteAll();
    // The base version is named explicitly because this class has its own Destroy, which does
    // nothing but return Res_Ok.
    CGui_Window::Destroy();
}

Result CGui_ScriptEditor::Create(unsigned long dwNewID, unsigned long dwNewRender, unsigned long dwNewFlags)
{
    // A second Create starts by taking the old window down. The two child pointers are cleared
    // right after it, since they refer to children of that window.
    CGui_Window::Destroy();
    lpTree = nullptr;
    lpWorkspace = nullptr;
    dwID = dwNewID;
    dwRender = dwNewRender;
    dwFlags = dwNewFlags;
    hWnd = CreateWindowExW(0, gszGuiWindowClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, GetCreationParent(), nullptr,
                           GetModuleHandleW(nullptr), nullptr);
    if (!hWnd)
    {
        GuiLog(Log_Error, L"Core::CGui_ScriptEditor: failed to create window (%d)", static_cast<int>(GetLastError()));
        return Res_Error;
    }
    AttachCreatedWindow(true);
    // Default texts for the file dialogs; a caller with its own wording or folder has to call
    // SetScriptFileData after Create, not before.
    SetScriptFileData(L"Script File", L"script", L"");
    return Res_Ok;
}

// The three texts are shared by the load, save and new-script dialogs. Null is stored as an empty
// text.
Result CGui_ScriptEditor::SetScriptFileData(const wchar_t* lpTitle, const wchar_t* lpExtension, const wchar_t* lpFolder)
{
    kDialogTitle = lpTitle ? lpTitle : L"";
    kDialogExtension = lpExtension ? lpExtension : L"";
    kDialogFolder = lpFolder ? lpFolder : L"";
    return Res_Ok;
}

Result CGui_ScriptEditor::InitializeChildWindows(const wchar_t* lpTemplateFile)
{
    // Old children go first, so the call can be repeated without two controls sharing an id.
    RemoveAllControls();
    // The id 0 is relied on elsewhere: HandleMessages recompiles on a change message only when it
    // carries that id.
    lpWorkspace = AddNodeWorkspace(0, 0x100F901, 0x60);
    if (lpWorkspace)
    {
        lpWorkspace->SetTextColor(CMath_Color(0.0f, 0.0f, 0.0f, 1.0f));
        lpWorkspace->SetBackColor(CMath_Color(203.0f / 255.0f, 205.0f / 255.0f, 210.0f / 255.0f, 0.0f));
        // The result is not tested, so an unreadable template file does not by itself make this
        // method fail.
        lpWorkspace->LoadInitDataFromFile(lpTemplateFile);
        lpWorkspace->SetType(0);
        lpWorkspace->SetRenderCallback(DrawNothing, this);
        lpWorkspace->SetLeftIcon(407);
        lpWorkspace->SetRightIcon(200);
    }
    static const struct
    {
        const wchar_t* lpCaption;
        unsigned long dwIcon;
    } kButtons[5] = {{L"Load...", 8}, {L"Save...", 8}, {L"", 9}, {L"Execute", 1}, {L"", None}};
    // Ids run from 1 to 5 because 0 belongs to the workspace; Layout and OnButton count on this
    // numbering.
    for (unsigned long i = 0; i < 5; ++i)
        if (CGui_Button* lpButton = AddButton(i + 1, kBorder, 0))
        {
            const wchar_t* lpCaption = kButtons[i].lpCaption;
            // The fifth button shows an event name rather than a fixed caption, and stays blank
            // while no event has been declared.
            if (i == 4)
                lpCaption = kEventNames.GetNumItems() ? kEventNames[0]->Get() : L"";
            lpButton->SetText(lpCaption);
            lpButton->SetIcon(kButtons[i].dwIcon);
            lpButton->SetTextColor(CMath_Color(0.0f, 0.0f, 0.0f, 1.0f));
            lpButton->SetBackColor(CMath_Color(222.0f / 255.0f, 219.0f / 255.0f, 180.0f / 255.0f, 0.0f));
        }
    lpTree = AddTree(6, kBorder, 0);
    if (lpTree)
    {
        lpTree->SetTextColor(CMath_Color(0.0f, 0.0f, 0.0f, 1.0f));
        lpTree->SetBackColor(CMath_Color(170.0f / 255.0f, 170.0f / 255.0f, 170.0f / 255.0f, 0.0f));
    }
    Resize();
    // The tree and the workspace are required; a button that could not be made does not count as a
    // failure.
    return lpWorkspace && lpTree ? Res_Ok : Res_Error;
}

// ---------------------------------------------------------------------------
// Declarations
// ---------------------------------------------------------------------------
// The pending lists go to the template's last argument, once there is one.
void CGui_ScriptEditor::AttachPending(CGui_Workspace2::CFragmentItem* lpTemplate, SPending& kPending)
{
    // Without an argument the lists are kept rather than dropped, so "enum:" lines standing before
    // the first "input:" still reach that first input.
    CSys_Argument* a = lpTemplate->kArguments.GetNumItems() ? lpTemplate->kArguments.GetLast() : nullptr;
    if (!a)
        return;
    if (kPending.kEnums.GetNumItems())
    {
        a->SetInt(0);
        // The count is read before the list is added, which makes it the index the new list will
        // get: with three lists present, the argument stores 3. Swapping the two lines would store
        // an index one too high.
        a->SetUserData(lpWorkspace->GetNumEnumLists());
        lpWorkspace->AddEnumList(kPending.kEnums);
        // Emptied so that the next input does not inherit these entries.
        kPending.kEnums.DeleteAll();
    }
    // When both kinds are waiting, the file list is applied last, and its text value and list
    // number replace those set for the enumeration.
    if (kPending.kFiles.GetNumItems())
    {
        a->SetString(L"");
        a->SetUserData(lpWorkspace->GetNumFileLists());
        lpWorkspace->AddFileList(kPending.kFiles);
        kPending.kFiles.DeleteAll();
    }
}

// The lines are an array ended by a null pointer and are read twice. The first pass finds the name
// and the path, so that a nameless declaration is refused before a template is added; the second
// builds pins and arguments in line order.
Result CGui_ScriptEditor::AddNode(const wchar_t** lpLines, unsigned long dwKind)
{
    if (!lpTree || !lpWorkspace || !lpLines || !lpLines[0])
    {
        GuiLog(Log_Warning, L"Core::CGui_ScriptEditor: a node declaration came without lines or before the children");
        return Res_Error;
    }
    // Keys are created below the tree's current folder, so an earlier position would put this node
    // in the wrong place.
    lpTree->GetTree()->GoToRootFolder();
    CSys_String kName, kPath, kValue;
    bool bNamed = false;
    for (unsigned long i = 0; lpLines[i]; ++i)
    {
        // The first "name:" line with text wins and later ones are ignored, whereas the last
        // "path:" line wins.
        if (!bNamed && DeclarationValue(lpLines[i], L"name:", kName))
            bNamed = kName.StrLen() != 0;
        else if (DeclarationValue(lpLines[i], L"path:", kValue))
            kPath = kValue;
    }
    if (!bNamed)
    {
        GuiLog(Log_Warning, L"Core::CGui_ScriptEditor: a node declaration without \"name:\" was refused");
        return Res_Error;
    }
    CGui_Workspace2::CFragmentItem* lpTemplate = lpWorkspace->GetFragmentList().Add();
    if (!lpTemplate)
        return Res_Error;
    // The position in this list is the event number that the execute button passes to the script
    // system, so names must stay in declaration order.
    if (dwKind == Kind_Event)
        if (CSys_String* lpEvent = kEventNames.Add())
            *lpEvent = kName;
    lpTemplate->kTitle = kName;
    lpTemplate->kDescription = kName;
    lpTemplate->dwIcon = 61;
    lpTemplate->iAdditionalHeight = 0;
    lpTemplate->dwType = 0;
    // The node kind is kept as the template's subtype.
    lpTemplate->dwSubType = dwKind;
    lpTemplate->bMenu = 0;
    SPending kPending;
    CSys_String kFolder, kExtension;
    for (unsigned long i = 0; lpLines[i]; ++i)
    {
        const wchar_t* lpLine = lpLines[i];
        // The flow keywords fill the list of the opposite name: "flowin:" goes to kOutputs and
        // "flowout:" to kInputs. The value keywords "input:" and "output:" go to the list of their
        // own name.
        if (DeclarationValue(lpLine, L"flowin:", kValue))
            AddPin(lpTemplate->kOutputs, kValue, 0);
        else if (DeclarationValue(lpLine, L"flowout:", kValue))
            AddPin(lpTemplate->kInputs, kValue, 0);
        else if (DeclarationValue(lpLine, L"input:", kValue))
        {
            // Lists gathered so far belong to the previous input and must be handed over before a
            // new argument becomes the last one. For the lines input A, enum x, enum y, input B,
            // the entries x and y are attached to A here.
            AttachPending(lpTemplate, kPending);
            AddPin(lpTemplate->kInputs, kValue, 1);
            AddTextArgument(lpTemplate, kValue.Get());
        }
        else if (DeclarationValue(lpLine, L"output:", kValue))
            AddPin(lpTemplate->kOutputs, kValue, 1);
        else if (DeclarationValue(lpLine, L"enum:", kValue))
        {
            if (CSys_String* lpEntry = kPending.kEnums.Add())
                *lpEntry = kValue;
        }
        else if (DeclarationValue(lpLine, L"file:", kValue))
        {
            // A bad "file:" line costs only itself; the node is still built from its other lines.
            if (!TwoWords(kValue.Get(), kFolder, kExtension))
            {
                GuiLog(Log_Warning, L"Core::CGui_ScriptEditor: \"file:\" of node %s needs a folder and an extension",
                       SLogName(kName.Get()).szText);
                continue;
            }
            // The null stands for the fixed caption. "file: textures dds" adds "Open File",
            // "textures" and "dds", and a second "file:" line for the same input adds three more
            // strings to the same list.
            const CSys_String* lpParts[3] = {nullptr, &kFolder, &kExtension};
            for (const CSys_String* lpPart : lpParts)
                if (CSys_String* lpEntry = kPending.kFiles.Add())
                    *lpEntry = lpPart ? lpPart->Get() : L"Open File";
        }
    }
    // Must come before the extra argument is added, or the lists of the last input would end up on
    // "state", "value" or "nodename".
    AttachPending(lpTemplate, kPending);
    static const wchar_t* const kExtra[4] = {L"state", L"value", nullptr, L"nodename"};
    // The range test keeps an unknown kind from reading past the table; functions have a null
    // entry and get no extra argument.
    if (dwKind < 4 && kExtra[dwKind])
        AddTextArgument(lpTemplate, kExtra[dwKind]);
    // Lists still waiting here mean that the node has no input. For an object type, waiting file
    // kinds then go to its "value" argument; for the other kinds the leftovers vanish with
    // kPending.
    if (dwKind == Kind_ObjectType)
    {
        kPending.kEnums.DeleteAll(); // a list without an input has nowhere to go
        AttachPending(lpTemplate, kPending);
    }
    // The template must already be in the workspace list, because the key finds its index by
    // title. A node without a path is filed under its name. A failed tree entry does not undo the
    // template.
    _AddEntry(lpTree, kPath.StrLen() ? kPath.Get() : kName.Get(), 65, kName.Get());
    lpTree->SetSelectedItems(0, 0, nullptr);
    lpTree->ModifyTreeFlags(64, 1, 1, 0);
    // The library declares hundreds of nodes in a row: the tree is laid
    // out once, when the queue next runs dry.
    if (!bTreeLayoutPending && hWnd)
        bTreeLayoutPending = PostMessageW(hWnd, TreeLayoutMessage, 0, 0) ? 1 : 0;
    // Reached without a window or when posting failed; no message will arrive then, so the tree is
    // laid out at once.
    if (!bTreeLayoutPending)
        lpTree->Resize();
    return Res_Ok;
}

Result CGui_ScriptEditor::_AddEntry(CGui_Tree* lpTargetTree, const wchar_t* lpPath, unsigned long dwIcon,
                                    const wchar_t* lpName)
{
    if (!lpWorkspace || !lpTargetTree || !lpPath)
        return Res_Error;
    SGui_TreeData* lpKey = lpTargetTree->GetTree()->CreateKey(lpPath, 1, nullptr);
    if (!lpKey)
    {
        GuiLog(Log_Warning, L"Core::CGui_ScriptEditor: no tree entry for the path %s", SLogName(lpPath).szText);
        return Res_Error;
    }
    lpKey->iIcon = static_cast<int>(dwIcon);
    lpKey->dwFlags = GTF_Draggable;
    lpKey->kText = L"";
    // None marks a key without a template, and OnDropped refuses to make a node from such a key.
    lpKey->dwUserValue = None;
    TPArray<CGui_Workspace2::CFragmentItem, 128>& kTemplates = lpWorkspace->GetFragmentList();
    // An index is stored, not a pointer, so it is valid only while the templates keep their order.
    // With two templates of the same title the lower index is taken.
    for (unsigned long i = 0; lpName && i < kTemplates.GetNumItems(); ++i)
        if (std::wcscmp(kTemplates[i]->kTitle.Get(), lpName) == 0)
        {
            lpKey->dwUserValue = i;
            break;
        }
    return Res_Ok;
}

// Only the tree is emptied; node templates and event names stay.
Result CGui_ScriptEditor::ClearTree()
{
    if (!lpTree)
        return Res_Error;
    lpTree->GetTree()->DeleteAll();
    lpTree->Resize();
    return Res_Ok;
}

Result CGui_ScriptEditor::_UpdateNodeUserData()
{
    if (!lpWorkspace)
        return Res_Error;
    CGui_NodeWorkspace::Graph* lpGraph = lpWorkspace->GetGraph();
    // Two limits are needed because nodes and render caches are separate lists whose lengths are
    // not taken to be equal.
    for (unsigned long i = 0; i < lpGraph->GetNumItems() && i < lpWorkspace->GetNumRenderCaches(); ++i)
    {
        // The template is read from the cache, so the cache has to be calculated first.
        lpWorkspace->CalculateNodeRenderCache(i);
        const CGui_NodeWorkspace::CNodeRenderCache* c = lpWorkspace->GetNodeRenderCache(i);
        CSys_DataNode* lpNode = lpGraph->GetNode(i);
        if (!c || !c->lpTemplate || !lpNode)
            continue;
        // Arguments and node data are paired by position up to the shorter list: three template
        // arguments against two data entries update two entries.
        for (unsigned long j = 0; j < c->lpTemplate->kArguments.GetNumItems() && j < lpNode->GetNumData(); ++j)
            lpNode->GetDataByIndex(j)->SetUserData(c->lpTemplate->kArguments[j]->GetUserData());
    }
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Scripted objects
// ---------------------------------------------------------------------------
Result CGui_ScriptEditor::Recompile()
{
    if (!lpSystem || !lpObject || !lpWorkspace)
        return Res_Error;
    CEngine_ScriptedObject::ScriptHandle kHandle = lpObject->GetScript();
    CEngine_Script* lpScript = kHandle;
    if (!lpScript)
        return Res_Error;
    // An incomplete compile does not end the method. The script data is still rebuilt to match the
    // script as it now stands, and the compile result goes back to the caller.
    Result r = lpSystem->CompileFunction(lpWorkspace->GetGraph(), *lpScript, &kParser);
    if (r != Res_Ok)
        GuiLog(Log_Warning, L"Core::CGui_ScriptEditor: the graph of %s did not compile completely",
               SLogName(lpScript->GetName()).szText);
    // Existing data is refilled in place; an object without any gets its first set.
    if (CEngine_ScriptData* lpData = lpObject->GetScriptData())
        lpSystem->CreateScriptDataFromScript(*lpData, *lpScript);
    else
        lpObject->CreateScriptData(lpSystem);
    return r;
}

void CGui_ScriptEditor::LoadScriptGraph(const wchar_t* lpRelativePath)
{
    if (!lpWorkspace)
        return;
    // A failed load is only logged, and the steps below still run on whatever graph the workspace
    // holds.
    if (lpWorkspace->LoadFromFile(lpRelativePath, nullptr) != Res_Ok)
        GuiLog(Log_Error, L"Core::CGui_ScriptEditor: cannot load the script graph %s", SLogName(lpRelativePath).szText);
    _UpdateNodeUserData();
    lpWorkspace->ForceRedraw();
    if (lpSystem)
        Recompile();
}

Result CGui_ScriptEditor::WriteEmptyScript(const wchar_t* lpPath)
{
    CFile_Saver kSaver;
    if (!lpPath || kSaver.SaveReplacing(lpPath, 0) != Res_Ok)
        return Res_Error;
    kSaver.StartBlock();
    kSaver.EndBlock();
    // Success depends on closing as well as opening, so a file that could not be finished is
    // reported as not written.
    return kSaver.Close() == Res_Ok ? Res_Ok : Res_Error;
}

Result CGui_ScriptEditor::CreateEmptyScript(CEngine_ScriptSystem* lpNewSystem, CEngine_ScriptedObject* lpNewObject)
{
    wchar_t szPath[CFile_System::BufferSize] = L"";
    // Cancelling the dialog gives Res_Error without a message, and the object has not been
    // touched.
    if (CFile_System::GetSaveName(kDialogTitle.Get(), kDialogExtension.Get(), kDialogFolder.Get(), hWnd, szPath) !=
        Res_Ok)
        return Res_Error;
    // The file has to exist before the object refers to it; when writing fails, the object stays
    // without a script.
    if (WriteEmptyScript(szPath) != Res_Ok)
    {
        GuiLog(Log_Error, L"Core::CGui_ScriptEditor: cannot create the script file %s", SLogName(szPath).szText);
        MessageBoxW(hWnd, L"The new script file could not be written.", L"Script File Error", MB_OK | MB_ICONERROR);
        return Res_Error;
    }
    lpNewObject->CreateScript(lpNewSystem, RelativeToRoot(szPath));
    lpNewObject->CreateScriptData(lpNewSystem);
    return Res_Ok;
}

// Res_Ok when the object now has a script, Res_Error to refuse the object,
// 2 to keep the previous one.
Result CGui_ScriptEditor::AskForScript(CEngine_ScriptSystem* lpNewSystem, CEngine_ScriptedObject* lpNewObject)
{
    static const wchar_t* const kTitle = L"Script does not yet exist...";
    int iAnswer = MessageBoxW(hWnd,
                              L"This script object does not yet have script associated\nwith it. If you wish to "
                              L"associate script with this object,\nyou must declare file in which this script will "
                              L"be stored.\n\nDo you wish to create new script file and associate it with\nthis object?",
                              kTitle, MB_YESNOCANCEL | MB_ICONQUESTION);
    if (iAnswer == IDCANCEL)
        return 2;
    if (iAnswer == IDYES)
        return CreateEmptyScript(lpNewSystem, lpNewObject);
    // Only a "No" to the first question leads here. A second "No" refuses the object, while Cancel
    // in either box keeps the current one.
    iAnswer = MessageBoxW(hWnd,
                          L"Since you choose not to create new script, you can associate\nexisting script with this "
                          L"object. Be carefull not to modify\nscript that is already linked with other objects since "
                          L"change\nto this script will be reflected upon all other objects.\n\nDo you wish to load "
                          L"existing script?",
                          kTitle, MB_YESNOCANCEL | MB_ICONQUESTION);
    if (iAnswer == IDCANCEL)
        return 2;
    if (iAnswer != IDYES)
        return Res_Error;
    wchar_t szPath[CFile_System::BufferSize] = L"";
    if (CFile_System::GetLoadName(kDialogTitle.Get(), kDialogExtension.Get(), kDialogFolder.Get(), hWnd, szPath, 1) !=
        Res_Ok)
        return Res_Error;
    lpNewObject->CreateScript(lpNewSystem, RelativeToRoot(szPath));
    lpNewObject->CreateScriptData(lpNewSystem);
    return Res_Ok;
}

Result CGui_ScriptEditor::InitializeScriptedObject(CEngine_ScriptSystem* lpNewSystem, CEngine_ScriptedObject* lpNewObject)
{
    if (!lpNewSystem)
    {
        MessageBoxW(hWnd, L"Script System passed to script editor is invalid.", L"Script System Invalid...",
                    MB_OK | MB_ICONWARNING);
        return Res_Error;
    }
    if (!lpNewObject)
    {
        MessageBoxW(hWnd, L"Object passed to script editor is invalid.", L"Object Invalid...", MB_OK | MB_ICONWARNING);
        return Res_Error;
    }
    // The graph of the previous object is saved before the workspace is reused. This happens ahead
    // of the questions, so it is saved even when the user then cancels.
    if (lpObject && lpWorkspace)
        lpWorkspace->SaveSame();
    if (!lpNewObject->GetScriptData())
    {
        Result r = AskForScript(lpNewSystem, lpNewObject);
        // Cancelling counts as success although nothing was attached; a caller that needs to know
        // has to compare GetScriptedObject.
        if (r == 2)
            return Res_Ok;
        if (r != Res_Ok)
            return Res_Error;
    }
    // The members change only after every refusal has been passed, so a failed call leaves the
    // former system and object in place.
    lpSystem = lpNewSystem;
    lpObject = lpNewObject;
    CEngine_ScriptedObject::ScriptHandle kHandle = lpObject->GetScript();
    CSys_String kPath;
    // The object stays attached even when its script has no path or there is no workspace; no
    // graph is loaded and the parent gets no message.
    if (!kHandle.GetHandle() || !lpWorkspace ||
        lpSystem->GetScriptManager()->GetObjectPathAndName(kHandle, kPath) != Res_Ok)
        return Res_Ok;
    // The manager names its files below its root folder "root".
    const wchar_t* lpFile = kPath.Get() ? kPath.Get() : L"";
    // Five characters cover "root" and its backslash, in any case: "root\scripts\door.script"
    // becomes "scripts\door.script".
    if (_wcsnicmp(lpFile, L"root\\", 5) == 0)
        lpFile += 5;
    LoadScriptGraph(lpFile);
    // Sent after loading, so the parent is told once the compile has been attempted.
    SendMessageToParent(GWM_Changed, dwID, 0);
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Window procedure
// ---------------------------------------------------------------------------
void CGui_ScriptEditor::Layout(int w, int h)
{
    // Each row is x, y, width and height. Both button rows end at 362, the right edge of the tree
    // below them: 330 + 32 and 166 + 196.
    static const int kButtons[5][4] = {{2, 2, 162, 24}, {166, 2, 162, 24}, {330, 2, 32, 24}, {2, 28, 162, 24},
                                       {166, 28, 196, 24}};
    for (unsigned long i = 0; i < 5; ++i)
        if (CGui_Window* lpButton = GetControl(i + 1))
            lpButton->SetPosition(kButtons[i][0], kButtons[i][1], kButtons[i][2], kButtons[i][3]);
    // The top of 54 is the second row's end, 28 + 24, plus a gap of 2. At a height of 600 the tree
    // is 544 high and ends at 598.
    if (lpTree)
        lpTree->SetPosition(2, 54, 360, h - 56);
    // Starts 2 pixels right of the tree and leaves 2 at the far edge: a width of 1000 gives 634,
    // ending at 998.
    if (lpWorkspace)
        lpWorkspace->SetPosition(364, 2, w - 366, h - 4);
    Redraw();
}

void CGui_ScriptEditor::OnButton(unsigned long dwButton)
{
    wchar_t szPath[CFile_System::BufferSize] = L"";
    const wchar_t* lpTitle = kDialogTitle.Get(), *lpExtension = kDialogExtension.Get(), *lpFolder = kDialogFolder.Get();
    // A chosen file is made relative to the root for loading, while "Save..." below passes the
    // dialog's full path to the workspace.
    if (dwButton == 1 && CFile_System::GetLoadName(lpTitle, lpExtension, lpFolder, hWnd, szPath, 1) == Res_Ok)
        LoadScriptGraph(RelativeToRoot(szPath));
    else if (dwButton == 2 && lpWorkspace && CFile_System::GetSaveName(lpTitle, lpExtension, lpFolder, hWnd, szPath) == Res_Ok)
    {
        if (lpWorkspace->SaveToFile(szPath) != Res_Ok)
            GuiLog(Log_Error, L"Core::CGui_ScriptEditor: writing %s failed", SLogName(szPath).szText);
    }
    else if (dwButton == 3 && lpWorkspace)
        lpWorkspace->SaveSame();
    else if (dwButton == 4 && lpSystem && lpObject && lpObject->GetScriptData())
        lpSystem->ExecuteFunction(*lpObject->GetScriptData(), dwSelectedEvent, 0);
    else if (dwButton == 5)
    {
        CGui_PopupMenu kMenu;
        if (kMenu.Create(this, L"EVENTS") != Res_Ok)
            return;
        // The item id is the event's index, so the choice can be used directly below; names past
        // MaxID are left out of the menu.
        for (unsigned long i = 0; i < kEventNames.GetNumItems() && i <= CGui_PopupMenu::MaxID; ++i)
            kMenu.AddItem(kEventNames[i]->Get(), nullptr, i, 218, 0);
        POINT k{0, 0};
        GetCursorPos(&k);
        unsigned long dwChoice = kMenu.Open(static_cast<unsigned long>(k.x), static_cast<unsigned long>(k.y), 2);
        CGui_Button* lpButton = GetButton(5);
        // A result outside the event list changes nothing, so the caption and the selected event
        // keep matching each other.
        if (dwChoice < kEventNames.GetNumItems() && lpButton)
        {
            lpButton->SetText(kEventNames[dwChoice]->Get());
            lpButton->ForceRedraw();
            dwSelectedEvent = dwChoice;
        }
    }
}

void CGui_ScriptEditor::OnDropped(unsigned long dwSender, long long qlParam)
{
    if (!lpWorkspace)
        return;
    // The two kinds of drop use qlParam differently: from the tree it is the window under the
    // mouse, from sender 0 it is a Windows file-drop handle.
    if (dwSender == 6 && lpTree)
    {
        SGui_TreeData* lpKey = lpTree->GetSelectedKey();
        if (reinterpret_cast<HWND>(qlParam) != lpWorkspace->GetHwnd() || !lpKey || lpKey->dwUserValue == None)
            return;
        POINT k{0, 0};
        GetCursorPos(&k);
        // The cursor position is in screen coordinates, and the node is placed relative to the
        // workspace window.
        ScreenToClient(lpWorkspace->GetHwnd(), &k);
        lpWorkspace->AddFragmentToNodeWorkspace(lpKey->dwUserValue, k.x, k.y, 0);
        lpWorkspace->ForceRedraw();
        return;
    }
    if (dwSender != 0)
        return;
    HDROP hDrop = reinterpret_cast<HDROP>(qlParam);
    wchar_t szFile[MAX_PATH] = L"";
    // Index 0 asks for the first file, so further files of the same drop are ignored. A zero
    // length means no name was delivered.
    if (!hDrop || !DragQueryFileW(hDrop, 0, szFile, MAX_PATH))
        return;
    const wchar_t* lpDot = std::wcsrchr(szFile, L'.');
    if (!lpDot || _wcsicmp(lpDot, L".script") != 0)
        return;
    const wchar_t* lpInside = CFile_System::GetPathInFolder(szFile, GetRootPath());
    // Stricter than the load button: a file outside the root folder is refused instead of being
    // loaded by its full path.
    if (!lpInside)
    {
        GuiLog(Log_Warning, L"Core::CGui_ScriptEditor: %s lies outside the working folder and was not loaded",
               SLogName(szFile).szText);
        return;
    }
    LoadScriptGraph(lpInside);
}

int CGui_ScriptEditor::HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam)
{
    switch (uMessage)
    {
    case WM_SIZE:
        iWidth = LOWORD(static_cast<DWORD>(qlParam));
        iHeight = HIWORD(static_cast<DWORD>(qlParam));
        Layout(iWidth, iHeight);
        return 1;
    case GWM_Click:
        OnButton(static_cast<unsigned long>(qwParam));
        break;
    case GWM_Changed:
        // Only the workspace has id 0. Change messages with another id, such as one from the tree,
        // must not start a compile.
        if (qwParam == 0 && lpSystem && lpObject)
        {
            // Running scripts are stopped before Recompile replaces the script and data that they
            // work with.
            lpSystem->RemoveAllActiveScripts();
            Recompile();
            SendMessageToParent(GWM_Changed, dwID, 0);
        }
        break;
    case GWM_Dropped:
        OnDropped(static_cast<unsigned long>(qwParam), qlParam);
        break;
    case TreeLayoutMessage:
        // Cleared so that the next AddNode posts again. A run of 300 declarations handled before
        // this message arrives costs one layout.
        bTreeLayoutPending = 0;
        if (lpTree)
            lpTree->Resize();
        return 0;
    default:
        break;
    }
    return CGui_Window::HandleMessages(uMessage, qwParam, qlParam);
}

// ---------------------------------------------------------------------------
// Factory members of the window base
// ---------------------------------------------------------------------------
CGui_ScriptEditor* CGui_Window::AddScriptEditor(unsigned long dwNewID, unsigned long dwNewRender, unsigned long dwNewFlags)
{
    return AddControlToWindow<CGui_ScriptEditor>(this, dwNewID, dwNewRender, dwNewFlags);
}

CGui_ScriptEditor* CGui_Window::GetScriptEditor(unsigned long dwSearchID)
{
    // An id that belongs to another kind of control gives null instead of a wrongly typed pointer.
    return dynamic_cast<CGui_ScriptEditor*>(GetControl(dwSearchID));
}
