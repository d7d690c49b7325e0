// The language pages of the "Scripts and Languages" tab: the database as a
// tree, the text of one key in the editor, the tree's menus and name
// dialogs, the File menus, and a key dropped on the script editor.
//
// Sections:
//   1. helpers: walks of the database and the view by an index path
//   2. the tree and the edited key
//   3. the tree edits
//   4. loading and saving
//   5. the name dialogs
//   6. menus and messages
#include "plugin_world_scripts.h"

#include <cwchar>

#include "core_file_saver.h"
#include "core_file_system.h"
#include "core_gui.h"
#include "core_gui_bitmap.h"
#include "core_gui_button.h"
#include "core_gui_dialog.h"
#include "core_gui_edit.h"
#include "core_gui_popupmenu.h"
#include "core_gui_richedit.h"
#include "core_gui_scripteditor.h"
#include "core_gui_static.h"
#include "core_gui_treeex.h"
#include "core_gui_window.h"
#include "core_system_language.h"
#include "core_system_loglevels.h"
#include "core_system_text.h"
#include "plugin_world_common.h"
#include "plugin_world_language.h"
#include "ulmex_gui.h"

namespace
{
enum : unsigned long
{
    GuiChange = WM_USER + 106,
    Icon_Plain = 430,
    Icon_Other = 429,
    Icon_Updated = 431,
    KeyFlags = GTF_Draggable | GTF_Notifies,
    EditorChunk = 2000, // the editor takes at most 2,047 characters a call
};
typedef TTree<CSys_String>::CTreeFolder DbFolder;
typedef TTree<SGui_TreeData>::CTreeFolder ViewFolder;
const wchar_t* const ErrorTitle = L"Error!";

// The folders of the database and of the view along the first dwLevels
// entries of an index path; null when an index is past the folders.
template <class Folder> Folder* Walk(Folder* lpRoot, const unsigned long* lpPath, unsigned long dwLevels)
{
    if (dwLevels > GUI_TreePathLength)
        return nullptr; // deeper than a click path reaches
    // Zero levels give the root itself. With the path {2, 0, 5} and two levels the result is
    // sub-folder 0 of the root's sub-folder 2; the 5 is left to the caller as the index of the
    // clicked item.
    Folder* f = lpRoot;
    for (unsigned long i = 0; f && i < dwLevels; ++i)
        f = f->kSubFolders.Get(lpPath[i]);
    return f;
}

// The icon shows whether the text passes IsPlainLanguageText, and an empty text does. The item's
// own text is left empty, as the key's text is read from the database when the key is opened.
void SetKeyItem(SGui_TreeData* k, const wchar_t* lpText)
{
    k->iIcon = IsPlainLanguageText(lpText) ? Icon_Plain : Icon_Other;
    k->dwFlags = KeyFlags;
    k->kText = L"";
}

// The view mirrors a database folder: its sub-folders, then its keys with
// text.
void Mirror(DbFolder* lpDb, ViewFolder* lpView)
{
    // Folders are copied in database order and empty ones are kept, so a folder has the same index
    // in both trees. Walk relies on this when one click path is used for the database and for the
    // view.
    for (unsigned long i = 0; i < lpDb->kSubFolders.GetNumItems(); ++i)
        if (ViewFolder* v = lpView->AppendFolder(lpDb->kSubFolders[i]->kName.Get()))
            Mirror(lpDb->kSubFolders[i], v);
    for (unsigned long i = 0; i < lpDb->kKeys.GetNumItems(); ++i)
    {
        TTree<CSys_String>::CTreeKey* lpKey = lpDb->kKeys[i];
        // A skipped key shifts those after it: with A, an empty B and C, the view has C at index 1
        // and the database at index 2. A key index from a click is therefore valid in the view
        // only.
        if (lpKey->IsClear())
            continue;
        if (SGui_TreeData* k = lpView->AppendKey(lpKey->kKeyName.Get()))
            SetKeyItem(k, lpKey->Get());
    }
}

void Refresh(CGui_TreeEx* lpTree)
{
    if (lpTree)
        ::SendMessageW(lpTree->GetHwnd(), GuiChange, 0, 0);
}

// The box has just an OK button, so there is no answer to evaluate and the callers ignore the
// result.
int Ask(HWND hOwner, const wchar_t* lpText)
{
    return MessageBoxW(hOwner, lpText, ErrorTitle, MB_OK | MB_ICONQUESTION);
}

// Handed to the dialog as its user data. lpName points to the caller's string, which supplies the
// first text of a rename and receives the confirmed name. The controls are given pointers to the
// bitmaps, so this struct has to outlive the dialog.
struct SNameDialog
{
    unsigned long dwDialog;
    CSys_String* lpName;
    CGui_Bitmap kHeader, kFooter;
};
} // namespace

// ---------------------------------------------------------------------------
// 2. the tree and the edited key

CSys_Language* CDialog_Scripts::GetLanguage() const
{
    return lpCommon ? lpCommon->GetGuiRenderer().GetLanguage() : nullptr;
}

Result CDialog_Scripts::UpdateTree_Language()
{
    if (!lpCommon)
        return Res_Error;
    // A missing tree counts as success, since there is nothing to bring up to date.
    if (!lpLanguageTree)
        return Res_Ok;
    // A path made up of 0xFFFFFFFF entries names no item. The selection is reset before DeleteAll
    // so that it doesn't refer to items that are gone.
    unsigned long dwNone[GUI_TreePathLength];
    for (unsigned long& d : dwNone)
        d = 0xFFFFFFFF;
    lpLanguageTree->SetSelectedItems(0, GUI_TreePathLength, dwNone);
    TTree<SGui_TreeData>* t = lpLanguageTree->GetTree();
    t->DeleteAll();
    if (CSys_Language* lpLanguage = GetLanguage())
        Mirror(lpLanguage->GetTextTree()->GetRootFolder(), t->GetRootFolder());
    lpLanguageTree->ModifyTreeFlags(GTF_Collapsed, 1, 1, 0);
    Refresh(lpLanguageTree);
    return Res_Ok;
}

// Builds the database path from the view: the entries before the last are folder indexes, the last
// one is the key's. With a depth of 3, the folders "menu" and "main" and the key "start" give
// "menu\main\start". An index that leads nowhere gives an empty path, which the callers treat as a
// failure.
std::wstring CDialog_Scripts::ClickedKeyPath(const SGui_TreeClickInfoEx* lpClick)
{
    if (!lpLanguageTree || !lpClick->dwDepth || lpClick->dwDepth > GUI_TreePathLength)
        return L"";
    std::wstring kPath;
    ViewFolder* f = lpLanguageTree->GetTree()->GetRootFolder();
    for (unsigned long i = 0; f && i + 1 < lpClick->dwDepth; ++i)
    {
        f = f->kSubFolders.Get(lpClick->dwPath[i]);
        if (f)
            kPath += std::wstring(f->kName.Get()) + L"\\";
    }
    TTree<SGui_TreeData>::CTreeKey* lpKey = f ? f->kKeys.Get(lpClick->dwPath[lpClick->dwDepth - 1]) : nullptr;
    return lpKey ? kPath + lpKey->kKeyName.Get() : L"";
}

Result CDialog_Scripts::GetRichTextFromKey(const wchar_t* lpPath)
{
    CSys_Language* lpLanguage = GetLanguage();
    if (!lpLanguage || !lpPath)
        return Res_Error;
    TTree<CSys_String>* t = lpLanguage->GetTextTree();
    // The tree keeps a current folder, so it is set back to the root before a path that starts
    // there is used.
    t->GoToRootFolder();
    CSys_String* lpText = t->CreateKey(lpPath, 0, nullptr);
    if (!lpText)
        return Res_Ok; // a folder on the way is missing
    const std::wstring kPath = lpPath; // the argument may be the edited key itself
    if (lpRichEdit)
    {
        lpRichEdit->Clear();
        // A line without a break character can be longer than one call accepts, so it is added in
        // pieces: 4,500 characters take calls with 2,000, 2,000 and 500.
        for (const std::wstring& kLine : LanguageEditorLines(lpText->Get()))
            for (size_t i = 0; i < kLine.size(); i += EditorChunk)
                lpRichEdit->AddLine(kLine.substr(i, EditorChunk).c_str());
    }
    strEditedKey = kPath.c_str();
    return Res_Ok;
}

// Joins the editor's lines into one text, stores it in the key named by strEditedKey and marks the
// key's item with Icon_Updated. A tab or line feed that was dropped at a line break on loading
// comes back as a blank. The mark lasts until UpdateTree_Language builds the items anew with icons
// chosen by their text.
Result CDialog_Scripts::GetKeyFromRichText()
{
    CSys_Language* lpLanguage = GetLanguage();
    if (!lpLanguage || strEditedKey.IsClear())
        return Res_Error;
    TTree<CSys_String>* t = lpLanguage->GetTextTree();
    t->GoToRootFolder();
    if (CSys_String* lpText = t->CreateKey(strEditedKey.Get(), 0, nullptr))
    {
        std::vector<std::wstring> kLines;
        TPArray<CSys_String, 128> kEditor;
        if (lpRichEdit && lpRichEdit->GetText(1, &kEditor) == Res_Ok)
            for (unsigned long i = 0; i < kEditor.GetNumItems(); ++i)
                kLines.push_back(kEditor[i]->Get());
        std::wstring kText = LanguageJoinLines(kLines);
        // The text is cut here, ahead of the assignment, so that the loss can be logged together
        // with the key's path.
        if (kText.size() > CSys_String::MaxLength)
        {
            if (Log)
                Log->Write(Log_Warning, L"language key %s: the text is cut at %u characters", strEditedKey.Get(),
                           static_cast<unsigned>(CSys_String::MaxLength));
            kText.resize(CSys_String::MaxLength);
        }
        *lpText = kText.c_str();
    }
    if (lpLanguageTree)
    {
        TTree<SGui_TreeData>* v = lpLanguageTree->GetTree();
        v->GoToRootFolder();
        // The flags are set along with the icon because the item may be new: Mirror leaves out
        // keys without text.
        if (SGui_TreeData* k = v->CreateKey(strEditedKey.Get(), 1, nullptr))
        {
            k->iIcon = Icon_Updated;
            k->dwFlags = KeyFlags;
        }
        lpLanguageTree->Redraw();
    }
    return Res_Ok;
}

// Closes the key without storing it, so what was typed since the last GetKeyFromRichText is lost.
// strEditedKey holds a path, not a pointer, and goes stale when a folder or key on it is renamed
// or deleted; those edits call this. Until another key is opened, GetKeyFromRichText then returns
// Res_Error.
Result CDialog_Scripts::ClearEditedKey()
{
    if (lpRichEdit)
        lpRichEdit->Clear();
    strEditedKey.Clear();
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// 3. the tree edits

Result CDialog_Scripts::Language_AddFolder(const SGui_TreeClickInfoEx* lpClick, CGui_TreeEx* lpTree, int bInto,
                                           const wchar_t* lpName)
{
    CSys_Language* lpLanguage = GetLanguage();
    if (!lpClick || !lpTree || !lpClick->dwDepth || !lpLanguage || !lpName || !*lpName)
        return Res_Error;
    // With bInto the new folder goes into the clicked folder; otherwise the last path entry is
    // left out and it goes beside the clicked item. For the path {2, 4} that is folder 4 inside
    // folder 2, or folder 2 itself.
    const unsigned long dwLevels = bInto ? lpClick->dwDepth : lpClick->dwDepth - 1;
    DbFolder* d = Walk(lpLanguage->GetTextTree()->GetRootFolder(), lpClick->dwPath, dwLevels);
    ViewFolder* v = Walk(lpTree->GetTree()->GetRootFolder(), lpClick->dwPath, dwLevels);
    if (!d || !v)
        return Res_Error;
    // Folder names have to be unique within their parent, because paths and Language_Rename find a
    // folder by its name.
    if (d->FindFolder(lpName))
    {
        Ask(lpTree->GetHwnd(), L"Unable to create folder. Folder with specified name already exists.");
        return Res_Error;
    }
    // Appending to both trees keeps the folder indexes of database and view equal.
    d->AppendFolder(lpName);
    v->AppendFolder(lpName);
    Refresh(lpTree);
    return Res_Ok;
}

Result CDialog_Scripts::Language_AddKey(const SGui_TreeClickInfoEx* lpClick, CGui_TreeEx* lpTree, const wchar_t* lpName)
{
    CSys_Language* lpLanguage = GetLanguage();
    if (!lpClick || !lpTree || !lpClick->dwDepth || !lpLanguage || !lpName || !*lpName)
        return Res_Error;
    DbFolder* d = Walk(lpLanguage->GetTextTree()->GetRootFolder(), lpClick->dwPath, lpClick->dwDepth);
    ViewFolder* v = Walk(lpTree->GetTree()->GetRootFolder(), lpClick->dwPath, lpClick->dwDepth);
    if (!d || !v)
        return Res_Error;
    // The database is searched and not the view, because a key without text has no item in the
    // view but still holds its name.
    for (unsigned long i = 0; i < d->kKeys.GetNumItems(); ++i)
        if (std::wcscmp(d->kKeys[i]->kKeyName.Get(), lpName) == 0)
        {
            Ask(lpTree->GetHwnd(), L"Unable to create key. Key with specified name already exists.");
            return Res_Error;
        }
    // The placeholder matters: a key with an empty text would be skipped by both savers, and
    // Mirror would leave it out at the next rebuild of the tree.
    if (CSys_String* lpKey = d->AppendKey(lpName))
        *lpKey = L"- empty key -";
    if (SGui_TreeData* k = v->AppendKey(lpName))
        SetKeyItem(k, L"");
    Refresh(lpTree);
    return Res_Ok;
}

Result CDialog_Scripts::Language_DeleteFolder(const SGui_TreeClickInfoEx* lpClick, CGui_TreeEx* lpTree)
{
    CSys_Language* lpLanguage = GetLanguage();
    // The depth limit is tested here although Walk has its own test, because dwPath is read at
    // dwDepth - 1 before Walk is called. A depth of zero is refused for the same reason, as the
    // subtraction would wrap around.
    if (!lpClick || !lpTree || !lpClick->dwDepth || !lpLanguage || lpClick->dwDepth > GUI_TreePathLength)
        return Res_Error;
    const unsigned long dwIndex = lpClick->dwPath[lpClick->dwDepth - 1];
    DbFolder* d = Walk(lpLanguage->GetTextTree()->GetRootFolder(), lpClick->dwPath, lpClick->dwDepth - 1);
    ViewFolder* v = Walk(lpTree->GetTree()->GetRootFolder(), lpClick->dwPath, lpClick->dwDepth - 1);
    if (!d || !v || !d->kSubFolders.Get(dwIndex))
        return Res_Error;
    d->kSubFolders.Delete(dwIndex);
    if (v->kSubFolders.Get(dwIndex))
        v->kSubFolders.Delete(dwIndex);
    // The edited key may lie inside the deleted folder. It is closed in any case, so that a later
    // update can't be aimed at a path that is gone.
    ClearEditedKey();
    Refresh(lpTree);
    return Res_Ok;
}

Result CDialog_Scripts::Language_DeleteKey(const SGui_TreeClickInfoEx* lpClick, CGui_TreeEx* lpTree)
{
    CSys_Language* lpLanguage = GetLanguage();
    if (!lpClick || !lpTree || !lpClick->dwDepth || !lpLanguage || lpClick->dwDepth > GUI_TreePathLength)
        return Res_Error;
    const unsigned long dwIndex = lpClick->dwPath[lpClick->dwDepth - 1];
    ViewFolder* v = Walk(lpTree->GetTree()->GetRootFolder(), lpClick->dwPath, lpClick->dwDepth - 1);
    TTree<SGui_TreeData>::CTreeKey* lpItem = v ? v->kKeys.Get(dwIndex) : nullptr;
    if (!lpItem)
        return Res_Error;
    // The view leaves out keys without text, so the key is found by name.
    DbFolder* d = Walk(lpLanguage->GetTextTree()->GetRootFolder(), lpClick->dwPath, lpClick->dwDepth - 1);
    // A missing database folder makes the loop end at once, and just the view's item is removed.
    for (unsigned long i = 0; d && i < d->kKeys.GetNumItems(); ++i)
        if (std::wcscmp(d->kKeys[i]->kKeyName.Get(), lpItem->kKeyName.Get()) == 0)
        {
            // Deleting changes the key list this loop runs over, so it is left right after the
            // match.
            d->kKeys.Delete(i);
            break;
        }
    // The item goes last, because the search above reads the name through lpItem, which points
    // into the view.
    v->kKeys.Delete(dwIndex);
    ClearEditedKey();
    Refresh(lpTree);
    return Res_Ok;
}

// Renames the clicked folder or key in both trees. A null lpGivenName opens a dialog that starts
// with the present name. An empty, cancelled or unchanged name closes the edited key and returns
// Res_Error with both trees as they were; a taken name shows a message and leaves the edited key
// open.
Result CDialog_Scripts::Language_Rename(const SGui_TreeClickInfoEx* lpClick, CGui_TreeEx* lpTree,
                                        const wchar_t* lpGivenName)
{
    CSys_Language* lpLanguage = GetLanguage();
    if (!lpClick || !lpTree || !lpClick->dwDepth || !lpLanguage || lpClick->dwDepth > GUI_TreePathLength)
        return Res_Error;
    const bool bFolder = lpClick->dwKind == SGui_TreeClickInfoEx::KindFolder;
    const unsigned long dwIndex = lpClick->dwPath[lpClick->dwDepth - 1];
    DbFolder* d = Walk(lpLanguage->GetTextTree()->GetRootFolder(), lpClick->dwPath, lpClick->dwDepth - 1);
    ViewFolder* v = Walk(lpTree->GetTree()->GetRootFolder(), lpClick->dwPath, lpClick->dwDepth - 1);
    if (!d || !v)
        return Res_Error;
    CSys_String* lpViewName = bFolder ? (v->kSubFolders.Get(dwIndex) ? &v->kSubFolders[dwIndex]->kName : nullptr)
                                      : (v->kKeys.Get(dwIndex) ? &v->kKeys[dwIndex]->kKeyName : nullptr);
    if (!lpViewName)
        return Res_Error;
    CSys_String kName(lpViewName->Get());
    if (lpGivenName)
        kName = lpGivenName;
    else if (!AskName(lpTree->GetHwnd(), bFolder ? Dialog_RenameFolder : Dialog_RenameKey, kName))
        kName.Clear();
    if (kName.IsClear() || std::wcscmp(kName.Get(), lpViewName->Get()) == 0)
    {
        ClearEditedKey();
        return Res_Error;
    }
    CSys_String* lpDbName = nullptr;
    bool bTaken = false;
    if (bFolder)
    {
        bTaken = d->FindFolder(kName.Get()) != nullptr;
        if (CLanguageFolder* f = d->FindFolder(lpViewName->Get()))
            lpDbName = &f->kName;
    }
    else
        for (unsigned long i = 0; i < d->kKeys.GetNumItems(); ++i)
        {
            // One pass answers two questions: whether the new name is taken and which database key
            // bears the old one. The comparison is case-sensitive, so the key "Start" can be
            // renamed to "start".
            if (std::wcscmp(d->kKeys[i]->kKeyName.Get(), kName.Get()) == 0)
                bTaken = true;
            if (std::wcscmp(d->kKeys[i]->kKeyName.Get(), lpViewName->Get()) == 0)
                lpDbName = &d->kKeys[i]->kKeyName;
        }
    if (bTaken)
    {
        Ask(lpWindow ? lpWindow->GetHwnd() : lpTree->GetHwnd(),
            bFolder ? L"Unable to rename folder. Folder with specified name already exists."
                    : L"Unable to rename key. Key with specified name already exists.");
        return Res_Error;
    }
    // Both pointers lead to the name fields inside the trees, so the assignments are the rename.
    // They come after the search, which needs the old name that lpViewName still holds.
    if (lpDbName)
        *lpDbName = kName.Get();
    *lpViewName = kName.Get();
    ClearEditedKey();
    lpTree->Redraw();
    return Res_Ok;
}

Result CDialog_Scripts::Language_CopyKeyPath(const SGui_TreeClickInfoEx* lpClick)
{
    const std::wstring kPath = lpClick ? ClickedKeyPath(lpClick) : L"";
    // The path is tested first, so a click that yields none leaves the clipboard's content alone.
    if (kPath.empty() || !OpenClipboard(lpLanguageTree ? lpLanguageTree->GetHwnd() : nullptr))
        return Res_Error;
    Result r = Res_Error;
    EmptyClipboard();
    // The extra character is the terminating zero that CF_UNICODETEXT requires: "menu\start" has
    // 10 characters and takes 22 bytes with the two-byte wchar_t of Windows.
    const size_t dwBytes = (kPath.size() + 1) * sizeof(wchar_t);
    // SetClipboardData requires movable memory, hence GMEM_MOVEABLE and the lock around the copy.
    if (HGLOBAL hMemory = GlobalAlloc(GMEM_MOVEABLE, dwBytes))
    {
        if (void* p = GlobalLock(hMemory))
        {
            std::memcpy(p, kPath.c_str(), dwBytes);
            GlobalUnlock(hMemory);
            if (SetClipboardData(CF_UNICODETEXT, hMemory))
                r = Res_Ok;
        }
        // After a successful SetClipboardData the memory belongs to the system and must not be
        // freed here. It is still ours when the lock or the hand-over failed.
        if (r != Res_Ok)
            GlobalFree(hMemory);
    }
    CloseClipboard();
    return r;
}

// ---------------------------------------------------------------------------
// 4. loading and saving

Result CDialog_Scripts::LoadLanguageDataBase(const wchar_t* lpPath)
{
    CSys_Language* lpLanguage = GetLanguage();
    if (!lpLanguage || !lpPath)
        return Res_Error;
    lpLanguage->LoadFromFile(lpPath, 0);
    // The editor's text and path date from before the load, so they are dropped before the tree is
    // built anew. Otherwise an update could write the old text over a loaded one.
    ClearEditedKey();
    UpdateTree_Language();
    return Res_Ok;
}

Result CDialog_Scripts::SaveLanguageDataBase(const wchar_t* lpPath)
{
    CSys_Language* lpLanguage = GetLanguage();
    if (!lpLanguage || !lpPath)
        return Res_Error;
    // Whatever is neither ".xls" nor ".raw" is written as text, also a path without an extension.
    switch (LanguageSaveKindOfPath(lpPath))
    {
        case LanguageSave_Spreadsheet: return SaveLanguageSpreadsheet(lpPath, lpLanguage);
        case LanguageSave_Raw: return SaveLanguageFile(lpPath, lpLanguage, LanguageSaveMode_Raw);
        default: return SaveLanguageFile(lpPath, lpLanguage, LanguageSaveMode_Text);
    }
}

// ---------------------------------------------------------------------------
// 5. the name dialogs: one layout of 455 x 185 pixels

namespace
{
// The dialog's result when cancelled (the toolkit logs -1 as a failure).
enum : unsigned long { NameConfirmed = 1, NameCancelled = 2 };

struct SNameDialogText
{
    const wchar_t* lpTitle;
    const wchar_t* lpHint;
    const wchar_t* lpLabel;
};
// Indexed by SNameDialog::dwDialog, so the rows have to stay in the order of the Dialog_ values.
const SNameDialogText kNameDialogs[] = {
    {L"Add New Folder", L"Add New Folder...", L"Folder Name"},
    {L"Add New Key", L"Add New Key...", L"Key Name"},
    {L"Rename Folder", L"Rename Folder...", L"Folder Name"},
    {L"Rename Key", L"Rename Key...", L"Key Name"},
};

// The control ids used here are known elsewhere: ConfirmName reads the name from control 2, and
// NameDialogProcedure takes 4 as Ok and 5 as Cancel. Change them together.
void BuildNameDialog(CGui_Dialog* lpDialog, const SNameDialog& kInfo)
{
    // The remainder keeps the index within the four rows; a 5, for example, would select row 1.
    const SNameDialogText& t = kNameDialogs[kInfo.dwDialog % 4];
    lpDialog->SetSize(455, 185);
    lpDialog->CenterOnPrimaryMonitor(455, 185);
    if (CGui_Static* lpHeader = AddControlToDialog<CGui_Static>(lpDialog, 0, 0x1007901, 0))
    {
        lpHeader->SetTextColor(CMath_Color(0.0f, 0.0f, 0.0f, 0.0f));
        lpHeader->SetBackColor(CMath_Color(0xD8D8D8ul));
        // The handle is tested because the picture may not have loaded; the header then goes
        // without a background picture.
        if (kInfo.kHeader.GetHandle())
            lpHeader->SetBackground(const_cast<CGui_Bitmap*>(&kInfo.kHeader));
        if (CGui_Static::SParagraph* p = lpHeader->AddParagraph())
        {
            p->dwFlags = 0x5000000;
            p->kColor = CMath_Color(0.8f, 0.8f, 0.8f, 1.0f);
            p->kText = t.lpTitle;
            p->x = 20, p->y = 26, p->iWidth = 415, p->iHeight = 16;
        }
        lpHeader->SetPosition(0, 0, 455, 62);
    }
    if (CGui_Static* lpFooter = AddControlToDialog<CGui_Static>(lpDialog, 1, 0x1007901, 0))
    {
        if (kInfo.kFooter.GetHandle())
            lpFooter->SetBackground(const_cast<CGui_Bitmap*>(&kInfo.kFooter));
        lpFooter->SetPosition(0, 145, 455, 40);
    }
    if (CGui_Edit* lpEdit = CEngine_Gui::AddDialogEdit(lpDialog, 2, 0x7901, 0, t.lpHint))
    {
        lpEdit->SetBackColor(CMath_Color(0xD8D8D8ul));
        // Just the rename dialogs start with the present name. The test relies on their values
        // coming after those of the two add dialogs.
        if (kInfo.dwDialog >= CDialog_Scripts::Dialog_RenameFolder && kInfo.lpName)
            lpEdit->SetText(kInfo.lpName->Get());
        lpEdit->SetPosition(100, 74, 345, 25);
        SetFocus(lpEdit->GetHwnd());
    }
    if (CGui_Button* lpLabel = CEngine_Gui::AddDialogButton(lpDialog, 3, 0x1007A01, 0, t.lpLabel, 0xFFFFFFFF))
    {
        lpLabel->SetBackColor(CMath_Color(0x78788Cul));
        lpLabel->SetPosition(2, 74, 90, 25);
    }
    if (CGui_Button* lpOk = CEngine_Gui::AddDialogButton(lpDialog, 4, 0x1007A01, 0, L"Ok", 0xFFFFFFFF, 1))
        lpOk->SetPosition(345, 110, 100, 25);
    if (CGui_Button* lpCancel = CEngine_Gui::AddDialogButton(lpDialog, 5, 0x1007A01, 0, L"Cancel", 0xFFFFFFFF))
        lpCancel->SetPosition(235, 110, 100, 25);
}

// Stores the name in the caller's string before the dialog ends. An empty name is confirmed as
// well; the folder and key functions that receive it refuse it.
void ConfirmName(CGui_Dialog* lpDialog)
{
    SNameDialog* lpInfo = static_cast<SNameDialog*>(lpDialog->GetUserData());
    CGui_Edit* lpEdit = dynamic_cast<CGui_Edit*>(lpDialog->GetControl(2));
    if (lpInfo && lpInfo->lpName)
        *lpInfo->lpName = lpEdit ? lpEdit->GetText() : L"";
    lpDialog->Exit(NameConfirmed);
}

INT_PTR CALLBACK NameDialogProcedure(HWND hWnd, UINT uMessage, WPARAM wParam, LPARAM lParam)
{
    if (uMessage == WM_INITDIALOG)
    {
        // For WM_INITDIALOG lParam carries the dialog object. It is tied to its window before
        // BuildNameDialog adds the controls.
        CGui_Dialog* lpDialog = reinterpret_cast<CGui_Dialog*>(lParam);
        lpDialog->SetWindow(hWnd);
        if (SNameDialog* lpInfo = static_cast<SNameDialog*>(lpDialog->GetUserData()))
            BuildNameDialog(lpDialog, *lpInfo);
        return FALSE; // the focus stays on the name field
    }
    CGui_Dialog* lpDialog = CGui_Dialog::GetDialogFromHwnd(hWnd);
    // Windows sends some messages, such as WM_SETFONT, ahead of WM_INITDIALOG. Without a dialog
    // object a message is left to the default handling.
    if (!lpDialog)
        return FALSE;
    // Command messages: only button clicks (the name field's notices carry
    // other codes). The name field counts as the default button, and its id
    // is IDCANCEL's, so Enter and Escape both arrive as its click: the
    // Escape key's state tells them apart.
    const bool bClickCommand = uMessage == WM_COMMAND && HIWORD(wParam) == BN_CLICKED;
    // 0x8000 is the bit that GetKeyState sets while the key is down.
    const bool bEscape = bClickCommand && LOWORD(wParam) == IDCANCEL && (GetKeyState(VK_ESCAPE) & 0x8000);
    if (uMessage == GWM_Click && wParam == 4)
        ConfirmName(lpDialog);
    else if ((uMessage == GWM_Click && wParam == 5) || uMessage == WM_CLOSE || bEscape)
        lpDialog->Exit(NameCancelled);
    else if (bClickCommand && lParam)
        ConfirmName(lpDialog);
    else if (bClickCommand)
        ::SendMessageW(hWnd, WM_NEXTDLGCTL, 0, FALSE);
    else
        return FALSE;
    return TRUE;
}
} // namespace

// Returns 1 when the name was confirmed and 0 for a cancel or a dialog that failed. On a cancel
// kName keeps its content, since ConfirmName is the one place in the dialog that writes to it.
int CDialog_Scripts::AskName(HWND hOwner, unsigned long dwDialog, CSys_String& kName)
{
    // Declared before kDialog and therefore destroyed after it, so the bitmaps and the name
    // pointer stay valid for as long as the dialog exists.
    SNameDialog kInfo;
    kInfo.dwDialog = dwDialog;
    kInfo.lpName = &kName;
    kInfo.kHeader.CreateFromFile(L"textures\\editor\\dialog_header.tga");
    kInfo.kFooter.CreateFromFile(L"textures\\editor\\dialog_footer.tga");
    CGui_Dialog kDialog;
    kDialog.SetUserData(&kInfo);
    const long long r = kDialog.Create(hOwner, NameDialogProcedure);
    kDialog.Destroy();
    return r == NameConfirmed ? 1 : 0;
}

// ---------------------------------------------------------------------------
// 6. menus and messages

namespace
{
// An entry with a null text becomes a separator and its number is ignored, so a separator may
// carry the same 0 as a real entry. The result is the number of the chosen entry, not its
// position; a menu that can't be created counts as dismissed.
unsigned long OpenMenu(CGui_Window* lpOwner, const wchar_t* lpTitle,
                       std::initializer_list<std::pair<unsigned long, const wchar_t*>> kItems, unsigned long dwIcon,
                       int x, int y)
{
    CGui_PopupMenu kMenu;
    if (kMenu.Create(lpOwner, lpTitle) != Res_Ok)
        return CGui_PopupMenu::Dismissed;
    for (const auto& i : kItems)
        if (i.second)
            kMenu.AddItem(i.second, nullptr, i.first, dwIcon, 0);
        else
            kMenu.AddSeparator();
    const unsigned long dwChoice = kMenu.Open(x, y, 2);
    kMenu.Destroy();
    return dwChoice;
}

// Gives the point in screen coordinates, so that a menu opens right below the button. A null
// button gives 0, 0 because the rectangle starts zeroed.
POINT LowerLeft(CGui_Window* lpButton)
{
    RECT r{};
    if (lpButton)
        GetWindowRect(lpButton->GetHwnd(), &r);
    return POINT{r.left, r.bottom};
}
} // namespace

Result CDialog_Scripts::OpenKeyOptions(CGui_Window* lpButton)
{
    const POINT p = LowerLeft(lpButton);
    const unsigned long dwChoice =
        OpenMenu(lpButton, L"KEY OPTIONS",
                 {{1, L"(Re)Load Key From DataBase..."}, {0, nullptr}, {2, L"Close Key"}, {0, nullptr},
                  {3, L"Update Selected Key In DataBase..."}},
                 61, p.x, p.y);
    // Loading the key again discards what was typed in the editor. GetRichTextFromKey assigns to
    // strEditedKey, so it is given a temporary copy, which lives until the call returns.
    if (dwChoice == 1 && !strEditedKey.IsClear())
        return GetRichTextFromKey(CSys_String(strEditedKey.Get()).Get());
    if (dwChoice == 2)
        return ClearEditedKey();
    if (dwChoice == 3)
        return GetKeyFromRichText();
    return Res_Ok;
}

Result CDialog_Scripts::OpenFileOptions(CGui_Window* lpButton)
{
    const POINT p = LowerLeft(lpButton);
    const unsigned long dwChoice = OpenMenu(
        lpButton, L"FILE OPTIONS",
        {{0, L"Load Language DataBase From File..."}, {1, L"Save Language DataBase To File..."}}, 119, p.x, p.y);
    HWND hOwner = lpWindow ? lpWindow->GetHwnd() : nullptr;
    wchar_t szPath[CFile_System::BufferSize] = L"";
    if (dwChoice == 0 && CFile_System::GetRelativeLoadName(GetRootPath(), L"Language DataBase File", L"txt",
                                                           L"languages", hOwner, szPath) == Res_Ok)
        return LoadLanguageDataBase(szPath);
    if (dwChoice == 1)
    {
        CFile_System::STypeData kTypes[3] = {};
        // The extensions have to match those that LanguageSaveKindOfPath compares, or the file
        // would be written in the text format.
        const wchar_t* const kNames[3][2] = {
            {L"Text File", L"txt"}, {L"Raw File", L"raw"}, {L"Excel Spreadsheet File", L"xls"}};
        for (int i = 0; i < 3; ++i)
        {
            wcscpy(kTypes[i].szDescription, kNames[i][0]);
            wcscpy(kTypes[i].szExtension, kNames[i][1]);
        }
        if (CFile_System::GetSaveName(kTypes, 3, L"languages", hOwner, szPath) == Res_Ok)
            return SaveLanguageDataBase(szPath);
    }
    // A cancelled file dialog ends here too and isn't reported as an error.
    return Res_Ok;
}

Result CDialog_Scripts::OpenLanguageMenu(const SGui_TreeClickInfoEx* lpClick)
{
    if (!lpClick || !lpLanguageTree || !lpClick->dwDepth || lpClick->dwDepth > GUI_TreePathLength)
        return Res_Error;
    POINT p;
    GetCursorPos(&p);
    CSys_String kName;
    if (lpClick->dwKind == SGui_TreeClickInfoEx::KindFolder)
    {
        // The numbers hold for this menu alone: 0 adds a folder here but renames the key in the
        // menu further down.
        const unsigned long dwChoice = OpenMenu(lpLanguageTree, L"FOLDER OPTIONS",
                                                {{0, L"Add New Folder..."}, {3, L"Rename Folder..."}, {0, nullptr},
                                                 {1, L"Delete Folder"}, {0, nullptr}, {2, L"Add New Key To Folder..."}},
                                                119, p.x, p.y);
        if (dwChoice == 0 && AskName(lpLanguageTree->GetHwnd(), Dialog_AddFolder, kName))
            return Language_AddFolder(lpClick, lpLanguageTree, 1, kName.Get());
        if (dwChoice == 3)
            return Language_Rename(lpClick, lpLanguageTree, nullptr);
        if (dwChoice == 1)
            return Language_DeleteFolder(lpClick, lpLanguageTree);
        if (dwChoice == 2 && AskName(lpLanguageTree->GetHwnd(), Dialog_AddKey, kName))
            return Language_AddKey(lpClick, lpLanguageTree, kName.Get());
        // When a name dialog is cancelled, none of the later tests match and the click ends here
        // without a change.
        return Res_Ok;
    }
    // The key is looked up before its menu opens, so a path that leads to no key shows no menu.
    if (lpClick->dwKind != SGui_TreeClickInfoEx::KindKey || !lpLanguageTree->GetKey(lpClick->dwDepth, lpClick->dwPath))
        return Res_Error;
    const unsigned long dwChoice =
        OpenMenu(lpLanguageTree, L"KEY OPTIONS",
                 {{0, L"Rename Key..."}, {0xFFFFFFFE, nullptr}, {1, L"Delete Key"}, {0xFFFFFFFE, nullptr},
                  {5, L"Copy Key Path To Clipboard"}, {0xFFFFFFFE, nullptr}, {6, L"Add New Folder..."}},
                 119, p.x, p.y);
    if (dwChoice == 0)
        return Language_Rename(lpClick, lpLanguageTree, nullptr);
    if (dwChoice == 1)
        return Language_DeleteKey(lpClick, lpLanguageTree);
    if (dwChoice == 5)
        return Language_CopyKeyPath(lpClick);
    // The 0 for bInto leaves out the key's own index, so the new folder is created beside the key,
    // in the folder that holds it.
    if (dwChoice == 6 && AskName(lpLanguageTree->GetHwnd(), Dialog_AddFolder, kName))
        return Language_AddFolder(lpClick, lpLanguageTree, 0, kName.Get());
    return Res_Ok;
}

// A click opens the key at once. Text of the previous key that wasn't stored with
// GetKeyFromRichText is discarded without a question.
Result CDialog_Scripts::OnLanguageKeyClick(const SGui_TreeClickInfoEx* lpClick)
{
    if (!lpClick || lpClick->dwKind != SGui_TreeClickInfoEx::KindKey || !lpClick->dwDepth)
        return Res_Error;
    const std::wstring kPath = ClickedKeyPath(lpClick);
    return kPath.empty() ? Res_Error : GetRichTextFromKey(kPath.c_str());
}

// The key's item is the tree's dragged one; its path is found by walking
// the view for it.
namespace
{
// Searches a folder's keys, then its sub-folders. The match sets kPath to the key's name, and each
// level on the way back puts its folder in front: "start", "main\start", "menu\main\start". Items
// are compared by address, so equal names in different folders aren't confused. Without a match
// kPath is left as it was.
bool FindItemPath(ViewFolder* f, const SGui_TreeData* lpItem, std::wstring& kPath)
{
    for (unsigned long i = 0; i < f->kKeys.GetNumItems(); ++i)
        if (static_cast<const SGui_TreeData*>(f->kKeys[i]) == lpItem)
        {
            kPath = f->kKeys[i]->kKeyName.Get();
            return true;
        }
    for (unsigned long i = 0; i < f->kSubFolders.GetNumItems(); ++i)
        if (FindItemPath(f->kSubFolders[i], lpItem, kPath))
        {
            kPath = std::wstring(f->kSubFolders[i]->kName.Get()) + L"\\" + kPath;
            return true;
        }
    return false;
}
} // namespace

Result CDialog_Scripts::DropLanguageKey(HWND hTarget, POINT kScreen)
{
    CGui_NodeWorkspace* w = lpScriptEditor ? lpScriptEditor->GetNodeWorkspace() : nullptr;
    SGui_TreeData* lpItem = lpLanguageTree ? lpLanguageTree->GetSelectedKey() : nullptr;
    std::wstring kPath;
    // A drop counts only on the node workspace's own window and with a dragged key that is found
    // in the view; otherwise nothing is added.
    if (!w || !lpItem || hTarget != w->GetHwnd() ||
        !FindItemPath(lpLanguageTree->GetTree()->GetRootFolder(), lpItem, kPath))
        return Res_Error;
    TPArray<CGui_Workspace2::CFragmentItem, 128>* lpTemplates = w->GetFragment();
    unsigned long dwTemplate = 0xFFFFFFFF;
    // The template is found by its title, and the loop ends at the first match; 0xFFFFFFFF means
    // none so far.
    for (unsigned long i = 0; i < lpTemplates->GetNumItems() && dwTemplate == 0xFFFFFFFF; ++i)
        if (std::wcscmp((*lpTemplates)[i]->kTitle.Get(), L"String") == 0)
            dwTemplate = i;
    if (dwTemplate == 0xFFFFFFFF)
        return Res_Error;
    POINT p = kScreen;
    // The drop point comes in screen coordinates, while the node is placed relative to the
    // workspace's window.
    ScreenToClient(w->GetHwnd(), &p);
    if (w->AddFragmentToNodeWorkspace(dwTemplate, p.x, p.y) != Res_Ok || !w->GetGraph()->GetLast())
        return Res_Error;
    // The node just added is the graph's last one. It receives the key's path, not its text, so it
    // doesn't follow when Language_Rename changes the path later.
    if (CSys_Argument* lpValue = w->GetGraph()->GetLast()->GetDataByName(L"value", 0))
        lpValue->SetString(kPath.c_str());
    if (lpWindow)
        lpWindow->Redraw();
    return Res_Ok;
}

Result CDialog_Scripts::GuiMessageCallback_LanguageEntries(HWND hWnd, unsigned int uMessage, unsigned long long wParam,
                                                           long long lParam)
{
    CGui_Window* lpPage = nullptr;
    // PageMessage comes first and supplies the page. Without a page, or for WM_SIZE, its result is
    // final and nothing below runs.
    if (const Result r = PageMessage(hWnd, uMessage, lpPage); !lpPage || uMessage == WM_SIZE)
        return r;
    if (uMessage == GWM_Click && wParam == Control_EntriesFile)
        OpenFileOptions(lpPage->GetControl(Control_EntriesFile));
    else if (uMessage == GWM_Click && wParam == Control_LanguageTree && lParam)
        OnLanguageKeyClick(reinterpret_cast<const SGui_TreeClickInfoEx*>(lParam));
    else if (uMessage == GWM_RightClick && wParam == Control_LanguageTree && lParam)
        OpenLanguageMenu(reinterpret_cast<const SGui_TreeClickInfoEx*>(lParam));
    else if (uMessage == GWM_Dropped && wParam == Control_LanguageTree)
    {
        // The drop message names only the target window in lParam, so the position is taken from
        // the cursor.
        POINT p;
        GetCursorPos(&p);
        DropLanguageKey(reinterpret_cast<HWND>(lParam), p);
    }
    // The results of the handlers aren't passed on: a message that gets this far is answered with
    // Res_Error, handled or not.
    return Res_Error;
}

Result CDialog_Scripts::GuiMessageCallback_LanguageDataBase(HWND hWnd, unsigned int uMessage, unsigned long long wParam,
                                                            long long)
{
    CGui_Window* lpPage = nullptr;
    if (const Result r = PageMessage(hWnd, uMessage, lpPage); !lpPage || uMessage == WM_SIZE)
        return r;
    // The page has two ways to store the edited text, the last entry of this menu and the update
    // button below. Both end in GetKeyFromRichText.
    if (uMessage == GWM_Click && wParam == Control_KeyFile)
        OpenKeyOptions(lpPage->GetControl(Control_KeyFile));
    else if (uMessage == GWM_Click && wParam == Control_UpdateKey)
        GetKeyFromRichText();
    return Res_Error;
}
