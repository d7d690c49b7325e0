// The window's adders and getters of the tab, tree and list controls, the
// image list and the tooltip.
#include "core_gui.h"

#include "core_gui_datalist.h"
#include "core_gui_imagelist.h"
#include "core_gui_list.h"
#include "core_gui_tab.h"
#include "core_gui_tooltip.h"
#include "core_gui_tree.h"
#include "core_gui_treeex.h"

// Defines one adder and one getter for a control type. The getter's dynamic_cast turns a control
// of another type into null, so a caller has to check the result even when the ID exists. The cast
// needs the complete class, hence the header of each control above.
#define GUI_CONTROL_PAIR(NAME, TYPE)                                                                                  \
    TYPE* CGui_Window::Add##NAME(unsigned long dwNewID, unsigned long dwNewRender, unsigned long dwNewFlags)           \
    {                                                                                                                  \
        return AddControlToWindow<TYPE>(this, dwNewID, dwNewRender, dwNewFlags);                                       \
    }                                                                                                                  \
    TYPE* CGui_Window::Get##NAME(unsigned long dwSearchID) { return dynamic_cast<TYPE*>(GetControl(dwSearchID)); }

// This line, for example, defines CGui_Window::AddTab and CGui_Window::GetTab; both need matching
// declarations in the class.
GUI_CONTROL_PAIR(Tab, CGui_Tab)
GUI_CONTROL_PAIR(TabLine, CGui_TabLine)
GUI_CONTROL_PAIR(Tree, CGui_Tree)
GUI_CONTROL_PAIR(TreeEx, CGui_TreeEx)
GUI_CONTROL_PAIR(List, CGui_List)
GUI_CONTROL_PAIR(ListContainer, CGui_ListContainer)
GUI_CONTROL_PAIR(DataList, CGui_DataList)
GUI_CONTROL_PAIR(ImageList, CGui_ImageList)
GUI_CONTROL_PAIR(Tooltip, CGui_Tooltip)
