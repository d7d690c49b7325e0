// AI decision tables of creature templates: an ordered list of conditions,
// each bound to one AI state, with the actions to run when it holds and
// when it does not. The world evaluates them (conditions in order, those of
// the creature's current state tested by kind, the true or false list run,
// an action that ends the thinking stops the scan).
//
// The numbers as the world executes them:
// - AI states: 0 idle or patrolling, 1 dying, 2 in combat, 3 returning,
//   4 spawning, 5 pausing.
// - Condition kinds: 0-2 always true, 3 has a target, 4 target attackable
//   now, 5 health 0 or less, 6 at the path node (or home), 7 near the path
//   node, 8 animation running, 9 pause time left.
// - Actions: 0 set the animation state (parameter), 1 set the AI state
//   (parameter), 2 move towards the target, 3 attack, 6 remove the AI, 9 walk
//   to the path node or home, 10 wait for the attack, 11 next path node and
//   idle.
#pragma once

#include "ulmex_kyr_api.h"

#include "core_templates.h"

class ULMEX_KYR_API CAI_Action
{
public:
    CAI_Action() { Destroy(); }
    ~CAI_Action() { Destroy(); }

    // Unset: action 0xFFFFFFFF, parameters 0. Res_Ok.
    Result Destroy();

    unsigned long dwAction;
    unsigned long dwParameters[4];
};

class ULMEX_KYR_API CAI_Condition
{
public:
    CAI_Condition() { Destroy(); }
    ~CAI_Condition() { Destroy(); }

    // Word 0, state and kind unset (0xFFFFFFFF), both lists empty. Res_Ok.
    Result Destroy();
    // Appends an action; Res_Error when the list cannot grow.
    Result AddActionTrue(unsigned long dwAction, unsigned long dwParameter0, unsigned long dwParameter1,
                         unsigned long dwParameter2, unsigned long dwParameter3);
    Result AddActionFalse(unsigned long dwAction, unsigned long dwParameter0, unsigned long dwParameter1,
                          unsigned long dwParameter2, unsigned long dwParameter3);

    unsigned long dwReserved; // kept 0
    unsigned long dwState;
    unsigned long dwKind;
    TArray<CAI_Action> kActionsTrue;
    TArray<CAI_Action> kActionsFalse;
};

class ULMEX_KYR_API CAI_ConditionTable
{
public:
    CAI_ConditionTable() : dwReserved(0) {}
    ~CAI_ConditionTable() { Destroy(); }

    // Empties the table. Res_Ok.
    Result Destroy();
    // Appends a condition (empty lists) and gives it; null when the list
    // cannot grow.
    CAI_Condition* AddCondition(unsigned long dwState, unsigned long dwKind);

    unsigned long dwReserved; // kept 0
    TArray<CAI_Condition> kConditions;
};

// Empties the table and fills it with the built-in table every creature
// template carries: 14 conditions, 22 actions. Res_Error when it could not
// be filled completely.
ULMEX_KYR_API Result AI_FillDefaultConditionTable(CAI_ConditionTable& kTable);
