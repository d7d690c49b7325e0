// The profiler zones of the level's tick in the order a tick first opens
// them (for the tests and the benchmark).
#pragma once

namespace kyrtest
{
inline constexpr const char* TickZones[] = {"LevelMoveTimePrecheck",
                                            "LevelMoveTimeSectors",
                                            "LevelMoveTimeAdditionals",
                                            "LevelMoveTimeDynamicEntities",
                                            "LevelMoveTimeDEUpdateCallback",
                                            "LevelMoveTimeDEEffects",
                                            "DEntityEffects_EX",
                                            "DEntityEffects_Setup",
                                            "DEntityEffects_Traverse",
                                            "DEntityEffects_Execute",
                                            "LevelMoveTimeDEMisc",
                                            "LevelMoveTimeDEUpdateAnim",
                                            "LevelMoveTimeDEUpdateAnims2",
                                            "LevelMoveTimeCaches",
                                            "LevelMoveTimeAnimations"};
} // namespace kyrtest
