// Animation optimisation: the scalar lines of a vector ("position_x",
// "position_y", "position_z"; likewise "vs_right", "vs_up", "vs_front"), as
// the ASE animation import writes them, merged into one linear line of
// three components named after the vector. No key is dropped.
//
// CDialog_EntityDesign::OptimizeAnimations (path of a file in the folder,
// sequencer): every ".animation" file (case ignored) of the path's folder
// and its sub-folders is loaded into the sequencer's set data and, per
// group, each line whose name ends in "_x" becomes linear (controller 1)
// and loses the "_x" (a line named "_x" alone keeps its name); its keys
// take component 3 of its own keys in component 0 and, when the group has
// them, of the "_y" and "_z" lines in components 1 and 2. The merged
// component lines are removed in order, and the line that took each one's
// place moves to the end of the group. A vector whose "_y" or "_z" line has
// another key count than its "_x" line is left as it was (for the axes all
// three of vs_right, vs_up and vs_front, which the engine takes only
// together), with a level-2 line naming the file and the line. The file is
// written back only when something was merged, and replaced only by a
// complete write. Files that do not load are passed over. Log "Optimizing
// Animations" (6). A path without a folder part does nothing. Always 1.
//
// Main thread only.
#pragma once

#include "plugin_entity_dialogs_design.h"

#include "core_file_virtualmemory.h"
#include "core_system_channelset.h"
#include "core_system_string.h"
#include "core_templates.h"

// Gathers the paths (folder, separator, name) of the ".animation" files of
// a walk, in walk order.
class CTreeOptimize : public CFile_TreeParser
{
public:
    CTreeOptimize();
    Result OnFile(const wchar_t* lpFolder, const wchar_t* lpName, const wchar_t* lpExtension,
                  void* lpUserData) override;

    TArray<CSys_String> aFiles; // grow step 128
};

// Key k of the target line gets, in its component dwTargetComponent, the
// component dwSourceComponent of key k of the source line, for every k; 1.
// 0 (nothing copied) for a null group, a line index out of range, a missing
// line, a component index of 4 or more, or two lines of different key
// counts.
Result CopyLineComponent(CSys_ChannelSetData::CGroup* lpGroup, unsigned long dwTargetLine,
                         unsigned long dwTargetComponent, unsigned long dwSourceLine, unsigned long dwSourceComponent);
