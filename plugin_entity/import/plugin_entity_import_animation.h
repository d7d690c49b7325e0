// The ASE animation import of the entity design panel: the transform tracks
// of a scene export become keyed lines of the plug-in's sequencer, one group
// per geometry object; a folder of exports becomes ".animation" files.
//
// CDialog_EntityDesign members (declared with the class):
//
// AseNodeNameCallback (name, kind, reserved, user): the clean-up that
//   ParseNodeNames runs on every name before an import. "right" becomes "r"
//   and "left" becomes "l" wherever they stand (no word test: "upright"
//   gives "upr"), double quotes are dropped, then trailing decimal digits
//   are cut ("leg_left_up02" gives "leg_l_up"). A non-empty result is logged
//   as "ase node: [%s]" (level 1), before the digits are cut. An empty name
//   stays empty. At most 2,047 characters are kept. Always 1.
//
// ImportAnimationFromAse (scene, sequencer, flip): 0 for a null sequencer
//   or one without set data (not created).
//   A scene whose frame speed or frame speed x ticks per frame is 0 (the
//   product formed in 32-bit integers) cannot give times: nothing is
//   imported, the sequencer keeps what it held, a level-3 line, 0.
//   Otherwise the set is emptied, then per geometry object i, group i: its
//   name, "Imported mesh animation track.", icon 11, skin 1, type ENTT, with
//   the lines "position_x" ... "vs_front_z" (position, right, up, front; x,
//   y, z), controller 0 (TCB) and skin 1. Keys: time = ticks / (frame speed
//   x ticks per frame) seconds; a scalar value in component 3, the first
//   three 0. Positions (x, y, z) give (x, z, y) x 0.01 as the samples give
//   them; rotations accumulate A = A x R(axis in engine axes, angle) and the
//   axes are A's rows taken into the base frame. With flip 1 a parentless
//   object has the base frame right (-1, 0, 0), up (0, 1, 0), front
//   (0, 0, -1) and its position x and z negated. The maximum range becomes
//   last frame / frame speed. The scroll bar is synchronised. 1.
//
// ConvertAseFilesToAnimations (path of a file in the folder, sequencer):
//   every ".ase" file (case ignored) of the path's folder and its
//   sub-folders is loaded, its names cleaned, imported without flip, its
//   keys moved to start at 0, the range set to the set's length, and saved
//   beside the source as "<title>.animation" (replaced only by a complete
//   write; a failed one keeps the old file and is logged at level 3). Files of other extensions, and scenes that do not load or
//   import, are passed over. Log: "Converting ASE Animations" (6), "ase file
//   loaded: [%s]" (6), "...converted animation: [%s]" (1). A path without a
//   folder part does nothing. Always 1.
//
// AddKeysToEmptyLines (text, ignored; sequencer): 0 without set data. Logs
//   "group %d [%s] line %d [%s] keys %d" (1) for every line; a keyless line
//   named "position", "vs_right", "vs_up" or "vs_front" gets one key at time
//   0 with (x, y, z, 0) from every "Entity" node of the workspace whose
//   "nodename" is the group's name ("vs_position_*" for "position", the
//   axis's own three arguments for the others). Not redrawn. 1.
//
// Main thread only; the sequencer's set data is the working buffer.
#pragma once

#include "plugin_entity_dialogs_design.h"

#include "core_file_virtualmemory.h"

#include <string>

class CGui_Sequencer;

// Seconds of a tick time: ticks / (frame speed x ticks per frame), the
// product in 32-bit integers, the division in single precision. The caller
// makes sure the product is not 0.
float AseTicksToSeconds(unsigned long dwTicks, unsigned long dwFrameSpeed, unsigned long dwTicksPerFrame);

// The folder part of a chosen file's path without its final separator, as
// the batch and the optimisation walk it; empty when the path has none.
std::wstring AnimationFolderOf(const wchar_t* lpPath);

// The batch walk of ConvertAseFilesToAnimations: converts every ".ase" file
// it is handed (user data: an SUserData).
class CTree : public CFile_TreeParser
{
public:
    struct SUserData
    {
        CGui_Sequencer* lpSequencer;
        CDialog_EntityDesign* lpPanel;
    };
    Result OnFile(const wchar_t* lpFolder, const wchar_t* lpName, const wchar_t* lpExtension,
                  void* lpUserData) override;
};
