// The track view: its sequencer on the page.
#include "plugin_entity_dialogs_trackview.h"

#include "core_gui_sequencer.h"
#include "core_gui_window.h"

Result CDialog_TrackView::InitGui(CGui_Window* lpNewPage)
{
    CDialog_Panel::InitGui(lpNewPage);
    lpSequencer = lpPage ? lpPage->AddSequencer(0, 0x100FB01, 0) : nullptr;
    return Res_Ok;
}
