// The events: the entry points of the game's scripts, fired by the world,
// the game client and some nodes. Each has one flow output "Out" and no
// input; the palette gives each handler a "state". Their order is the
// runtime's event index on a fresh script system.
#include "ulmex_kyr_scripting.h"

#define KYR_EVENT(kVariable, lpFolder, lpName)                                                                     \
    const wchar_t* kVariable[] = {L"name:\t\t" lpName, L"path:\t\tEvents/" lpFolder L"/" lpName, L"flowout:\tOut", \
                                  nullptr}

namespace
{
KYR_EVENT(kEntityActivated, L"Entity Events", L"Entity Activated");
KYR_EVENT(kEntityDeactivated, L"Entity Events", L"Entity Deactivated");
KYR_EVENT(kEntityClicked, L"Entity Events", L"Entity Clicked");
KYR_EVENT(kEntitySecondTicked, L"Entity Events", L"Entity Second Ticked");
KYR_EVENT(kEntityNotify, L"Entity Events", L"Entity Notify");
KYR_EVENT(kRegionEntered, L"Region Events", L"Region Entered");
KYR_EVENT(kRegionLeft, L"Region Events", L"Region Left");
KYR_EVENT(kRegionSongStart, L"Region Events", L"Region Song Start");
KYR_EVENT(kAreaEntered, L"Area Events", L"Area Entered");
KYR_EVENT(kAreaLeft, L"Area Events", L"Area Left");
KYR_EVENT(kAreaSecondTicked, L"Area Events", L"Area Second Ticked");
KYR_EVENT(kLevelLoaded, L"Level Events", L"Level Loaded");
KYR_EVENT(kCreatureCreated, L"Creature Events", L"Creature Created");
KYR_EVENT(kCreatureKilled, L"Creature Events", L"Creature Killed");

const wchar_t** const kEvents[] = {
    kEntityActivated, kEntityDeactivated, kEntityClicked, kEntitySecondTicked, kEntityNotify,
    kRegionEntered,   kRegionLeft,        kRegionSongStart, kAreaEntered,      kAreaLeft,
    kAreaSecondTicked, kLevelLoaded,      kCreatureCreated, kCreatureKilled,
};
} // namespace

Result RegisterScriptSystemObjects_Events(CEngine_ScriptSystem& kSystem, CGui_ScriptEditor* lpEditor, int bRegister)
{
    for (const wchar_t** lpDeclaration : kEvents)
        RegisterScriptSystemEvent(kSystem, lpEditor, lpDeclaration, bRegister);
    return Res_Ok;
}
