// The attachment panel (the ".attachment" workspace: a "Category" node
// with "Attachment" nodes holding "parent" and "entity") and the
// animated-object panel (the ".animatedentity" workspace: "Attachment"
// nodes naming ".attachment" files in "attachment").
//
// Parent messages: a change from the workspace (+106 from control 0) or an
// activation (+110) sends 2 (rebuild the preview entity) and then 1
// (refresh the tool window); a loaded or dropped graph sends 2. Drops:
// ".attachment" replaces the attachment panel's graph; on the animated
// object panel ".animatedentity" replaces the graph and ".attachment"
// becomes an "Attachment" node (AddAttachmentNode) with the path relative
// to the working folder (elsewhere: refused, with a log line).
//
// Without a workspace the file operations do nothing and answer 1. Main
// thread only.
#pragma once

#include "plugin_entity_dialogs_common.h"

class CDialog_Attachments : public CDialog_WorkspacePanel
{
public:
    CDialog_Attachments();
    explicit CDialog_Attachments(const wchar_t* lpTemplateFile) : CDialog_WorkspacePanel(lpTemplateFile) {}

    Result MessageLoop(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam) override;
    Result GuiMessageCallback(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam)
    {
        return MessageLoop(hWnd, uMessage, wParam, lParam);
    }

    // The file into the workspace, redrawn, then message 2. 1.
    Result LoadFromFile(const wchar_t* lpPath);
    // Saves under the workspace's file name or a new one: the write's
    // result (logged at level 3 on failure; the old file stays). 1 without
    // a workspace.
    Result SaveAttachment();
    Result SaveAttachmentAs(const wchar_t* lpPath);
    Graph* GetNodeWorkspaceGraph() const { return GetGraph(); }

protected:
    // A dropped file (the first of the drop, any extension).
    virtual Result _Dropped(const wchar_t* lpPath);
};

class CDialog_AnimatedObject : public CDialog_Attachments
{
public:
    CDialog_AnimatedObject();

    // An "Attachment" node (the last template of that title) at (300, 100)
    // with "attachment" = the path, redrawn, then message 2. 0 without the
    // template or a workspace.
    Result AddAttachmentNode(const wchar_t* lpPath);

protected:
    Result _Dropped(const wchar_t* lpPath) override;
};
