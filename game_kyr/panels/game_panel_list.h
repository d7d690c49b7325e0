// The collapsible lists of the character panels (journal and skills): a
// control holder filling a host window, with the holder's and the scroll
// bar's looks, groups with a title toggle, rows of buttons whose copies go
// to the host, and a render callback that clips the rows to the holder.
// Also the panels' language lookup. Main thread only.
#pragma once

#include "core_api.h"

class CEngine_Scene;
class CKyrClient_Client;
class CKyr_DynamicEntity;
class CG_Button;
class CG_ControlHolder;
class CG_Renderer;
class CG_Window;

// The text of a language key, or "" without the renderer's language or for a
// missing key (the language's "~" marker).
const wchar_t* PanelList_Text(CG_Renderer* lpRenderer, const wchar_t* lpKey);

// A holder at (0, 0) with the host's width and its height - 8, shown, with
// the box look, the scroll bar's looks, title height 28, row height 56 and
// row offsets 5 and 8. Null without a host or renderer.
CG_ControlHolder* PanelList_CreateHolder(CG_Renderer* lpRenderer, CG_Window* lpHost);
// A group with its title and looks; the toggle (the title check box) goes to
// lpToggle. Null when the holder gives none.
CG_Window* PanelList_AddGroup(CG_Renderer* lpRenderer, CG_ControlHolder* lpHolder, const wchar_t* lpTitle,
                              CG_Window** lpToggle);
// A row button (no look of its own: the panel draws it) with the id, whose
// copies go to lpHost.
CG_Button* PanelList_AddRow(CG_ControlHolder* lpHolder, CG_Window* lpGroup, const wchar_t* lpCaption,
                            unsigned long dwID, CG_Window* lpHost);
// Sets the toggle's state and tells the holder (the group opens or closes).
void PanelList_SetOpen(CG_Window* lpToggle, int bOpen);
// Installs PanelList_ClipRender with the scene and lays the holder out.
void PanelList_Finish(CG_ControlHolder* lpHolder, CEngine_Scene* lpScene);
// The holder's render callback (data: the scene): a sprite clip rectangle
// of the holder's screen rectangle before its children, ended after them.
Result PanelList_ClipRender(CG_Window* lpWindow, unsigned long dwFlags, unsigned long dwPhase, void* lpNull,
                            void* lpData);

// A casting effect at the entity: the entity file's graph as a dynamic
// entity at the entity's place with the animation (timed with bTimed), not
// moving, made at once, destroyed at its animation's end and updated every
// frame. Null when the file does not load or the level makes none.
CKyr_DynamicEntity* PanelList_AddCasting(CKyrClient_Client* c, CKyr_DynamicEntity* lpAt, const wchar_t* lpEntity,
                                         const wchar_t* lpAnimation, int bTimed);
