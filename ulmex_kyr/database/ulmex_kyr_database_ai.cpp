#include "ulmex_kyr_database_ai.h"

namespace
{
Result Append(TArray<CAI_Action>& kList, unsigned long dwAction, unsigned long p0, unsigned long p1, unsigned long p2,
              unsigned long p3)
{
    CAI_Action* lpAction = kList.Add();
    if (!lpAction)
        return Res_Error;
    lpAction->dwAction = dwAction;
    lpAction->dwParameters[0] = p0;
    lpAction->dwParameters[1] = p1;
    lpAction->dwParameters[2] = p2;
    lpAction->dwParameters[3] = p3;
    return Res_Ok;
}

// One row of the built-in table: state, kind, and up to two actions per
// list as (action, first parameter); an action of -1 ends a list.
struct SRow
{
    unsigned long dwState;
    unsigned long dwKind;
    unsigned long kTrue[2][2];
    unsigned long kFalse[2][2];
};

const unsigned long X = 0xFFFFFFFF;

const SRow kDefaultRows[] = {
    {1, 5, {{0, 2}, {6, 0}}, {{X, 0}, {X, 0}}},
    {0, 5, {{1, 1}, {X, 0}}, {{X, 0}, {X, 0}}},
    {0, 3, {{1, 2}, {X, 0}}, {{0, 0}, {X, 0}}},
    {0, 7, {{11, 0}, {X, 0}}, {{1, 3}, {X, 0}}},
    {0, 6, {{0, 0}, {X, 0}}, {{1, 3}, {X, 0}}},
    {3, 5, {{1, 1}, {X, 0}}, {{X, 0}, {X, 0}}},
    {3, 3, {{1, 0}, {X, 0}}, {{X, 0}, {X, 0}}},
    // The condition of row 4 again, with its true list only.
    {0, 7, {{11, 0}, {X, 0}}, {{X, 0}, {X, 0}}},
    {3, 6, {{1, 0}, {X, 0}}, {{9, 0}, {X, 0}}},
    {2, 5, {{1, 1}, {X, 0}}, {{X, 0}, {X, 0}}},
    {2, 3, {{X, 0}, {X, 0}}, {{1, 0}, {X, 0}}},
    {2, 4, {{3, 0}, {10, 0}}, {{2, 0}, {X, 0}}},
    {4, 8, {{X, 0}, {X, 0}}, {{1, 0}, {X, 0}}},
    {5, 9, {{0, 0}, {X, 0}}, {{1, 0}, {X, 0}}},
};
} // namespace

Result CAI_Action::Destroy()
{
    dwAction = 0xFFFFFFFF;
    for (unsigned long& dw : dwParameters)
        dw = 0;
    return Res_Ok;
}

Result CAI_Condition::Destroy()
{
    dwReserved = 0;
    dwState = dwKind = 0xFFFFFFFF;
    kActionsTrue.DeleteAll();
    kActionsFalse.DeleteAll();
    return Res_Ok;
}

Result CAI_Condition::AddActionTrue(unsigned long dwAction, unsigned long p0, unsigned long p1, unsigned long p2,
                                    unsigned long p3)
{
    return Append(kActionsTrue, dwAction, p0, p1, p2, p3);
}

Result CAI_Condition::AddActionFalse(unsigned long dwAction, unsigned long p0, unsigned long p1, unsigned long p2,
                                     unsigned long p3)
{
    return Append(kActionsFalse, dwAction, p0, p1, p2, p3);
}

Result CAI_ConditionTable::Destroy()
{
    kConditions.DeleteAll();
    return Res_Ok;
}

CAI_Condition* CAI_ConditionTable::AddCondition(unsigned long dwState, unsigned long dwKind)
{
    CAI_Condition* lpCondition = kConditions.Add();
    if (!lpCondition)
        return nullptr;
    // A slot of the block may hold an earlier condition's lists.
    lpCondition->Destroy();
    lpCondition->dwState = dwState;
    lpCondition->dwKind = dwKind;
    return lpCondition;
}

Result AI_FillDefaultConditionTable(CAI_ConditionTable& kTable)
{
    kTable.Destroy();
    // Blocks of the table's size: every template carries the table, and the
    // arrays' default step would make 128 conditions and 128 actions a list.
    const unsigned long dwRows = sizeof(kDefaultRows) / sizeof(kDefaultRows[0]);
    kTable.kConditions.SetGrowStep(dwRows + 1);
    for (const SRow& kRow : kDefaultRows)
    {
        CAI_Condition* lpCondition = kTable.AddCondition(kRow.dwState, kRow.dwKind);
        if (!lpCondition)
            return Res_Error;
        lpCondition->kActionsTrue.SetGrowStep(3);
        lpCondition->kActionsFalse.SetGrowStep(3);
        for (const auto& kAction : kRow.kTrue)
            if (kAction[0] != X && lpCondition->AddActionTrue(kAction[0], kAction[1], 0, 0, 0) != Res_Ok)
                return Res_Error;
        for (const auto& kAction : kRow.kFalse)
            if (kAction[0] != X && lpCondition->AddActionFalse(kAction[0], kAction[1], 0, 0, 0) != Res_Ok)
                return Res_Error;
    }
    return Res_Ok;
}
