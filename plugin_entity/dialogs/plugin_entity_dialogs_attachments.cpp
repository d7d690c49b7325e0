// The attachment and animated-object panels: messages, drops, loading,
// saving and attachment nodes.
#include "plugin_entity_dialogs_attachments.h"

#include "plugin_entity_dialogs_support.h"

#include "core_file_system.h"
#include "core_gui_window.h"

using namespace entitypanels;

namespace
{
const wchar_t* const kAttachmentTemplates = L"plugins\\plugin_entity\\nwinitdata_attachments.nwscript";
const wchar_t* const kAnimatedObjectTemplates = L"plugins\\plugin_entity\\nwinitdata_animatedobject.nwscript";
const int AttachmentX = 300, AttachmentY = 100;
} // namespace

CDialog_Attachments::CDialog_Attachments() : CDialog_WorkspacePanel(kAttachmentTemplates) {}

// Unlike the base panel, an activation counts from any control, while a change counts only from
// control 0; other changes are answered Res_Ok without telling the parent.
Result CDialog_Attachments::MessageLoop(HWND hWnd, unsigned int uMessage, unsigned long long wParam,
                                        long long lParam)
{
    if (!CGui_Window::GetWindowFromHwnd(hWnd))
        return Res_Error;
    switch (uMessage)
    {
        case WM_SIZE: return CDialog_Panel::MessageLoop(hWnd, uMessage, wParam, lParam);
        case GWM_Changed:
        case GWM_NodeActivated:
            if (uMessage == GWM_NodeActivated || wParam == 0)
            {
                // Message 2 goes before 1, the reverse of CDialog_WorkspacePanel::MessageLoop, so
                // the rebuild is requested ahead of the refresh.
                SendMessageToParent(2, 0, nullptr);
                SendMessageToParent(1, 0, nullptr);
            }
            return Res_Ok;
        case GWM_Dropped:
        {
            wchar_t szPath[DropPathSize];
            // The workspace is checked here because the _Dropped overrides load into it without a
            // check of their own. The call is virtual, so the animated-object panel applies its
            // own extension rules. The message answers Res_Error whether or not the file was
            // taken.
            if (wParam == 0 && lpWorkspace && GetFirstDroppedFile(lParam, szPath))
                _Dropped(szPath);
            return Res_Error;
        }
        default: return Res_Error;
    }
}

Result CDialog_Attachments::_Dropped(const wchar_t* lpPath)
{
    if (!HasExtension(lpPath, L".attachment"))
        return Res_Error;
    LoadGraphFile(lpWorkspace, lpPath);
    SendMessageToParent(2, 0, nullptr);
    return Res_Ok;
}

Result CDialog_Attachments::LoadFromFile(const wchar_t* lpPath)
{
    // A missing workspace counts as success, and the parent is then not told to rebuild.
    if (!lpWorkspace)
        return Res_Ok;
    LoadGraphFile(lpWorkspace, lpPath);
    SendMessageToParent(2, 0, nullptr);
    return Res_Ok;
}

Result CDialog_Attachments::SaveAttachment()
{
    return lpWorkspace ? SaveSameReported(lpWorkspace) : Res_Ok;
}

Result CDialog_Attachments::SaveAttachmentAs(const wchar_t* lpPath)
{
    return lpWorkspace ? lpWorkspace->SaveAs(lpPath) : Res_Ok;
}

CDialog_AnimatedObject::CDialog_AnimatedObject() : CDialog_Attachments(kAnimatedObjectTemplates) {}

Result CDialog_AnimatedObject::_Dropped(const wchar_t* lpPath)
{
    // This type replaces the whole graph, whereas an ".attachment" below only adds a node to it.
    // Any other extension is refused before the graph is touched.
    if (HasExtension(lpPath, L".animatedentity"))
    {
        LoadGraphFile(lpWorkspace, lpPath);
        SendMessageToParent(2, 0, nullptr);
        return Res_Ok;
    }
    if (!HasExtension(lpPath, L".attachment"))
        return Res_Error;
    wchar_t szFolder[CFile_System::BufferSize];
    const wchar_t* lpRelative = GetPathInWorkingFolder(lpPath, szFolder);
    // A null relative path means the file lies outside the working folder, and no node is made.
    // Otherwise a file in the subfolder entities is stored as entities\name.attachment.
    return lpRelative ? AddAttachmentNode(lpRelative) : Res_Error;
}

Result CDialog_AnimatedObject::AddAttachmentNode(const wchar_t* lpPath)
{
    // A missing workspace and a missing template both end up as NoTemplate, so the single test
    // below covers both and the workspace is known to exist after it.
    const unsigned long dwNode =
        lpWorkspace ? AddTemplateNode(lpWorkspace, L"Attachment", AttachmentX, AttachmentY) : NoTemplate;
    if (dwNode == NoTemplate)
        return Res_Error;
    // The path is written before the parent hears message 2, so a rebuild started by it already
    // finds the node complete.
    SetNodeText(lpWorkspace, dwNode, L"attachment", lpPath);
    lpWorkspace->ForceRedraw();
    SendMessageToParent(2, 0, nullptr);
    return Res_Ok;
}
