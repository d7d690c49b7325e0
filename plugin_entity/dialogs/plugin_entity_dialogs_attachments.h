// The attachment panel (the ".attachment" workspace: a "Category" node
// with "Attachment" nodes holding "parent" and "entity") and the
// animated-object panel (the ".animatedentity" workspace: "Attachment"
// nodes naming ".attachment" files in "attachment").
#pragma once

#include "plugin_entity_dialogs_common.h"

class CDialog_Attachments : public CDialog_WorkspacePanel
{
public:
    CDialog_Attachments() : CDialog_WorkspacePanel(L"plugins\\plugin_entity\\nwinitdata_attachment.nwscript") {}
};

class CDialog_AnimatedObject : public CDialog_WorkspacePanel
{
public:
    CDialog_AnimatedObject() : CDialog_WorkspacePanel(L"plugins\\plugin_entity\\nwinitdata_animatedobject.nwscript")
    {
    }
};
