// The value nodes: comparisons and arithmetic of Int and Float objects (each
// Int node has a Float twin: "Float" for "Int" in its name and labels) and
// the eight Boolean nodes.
//
// Logic nodes read a missing input, or one of another type, as 0 and need
// no host record; they continue at "True" (0) or "False" (1). Arithmetic
// nodes change their objects only with the host's record present and every
// input an object of their type; they always continue at "Out". Int
// arithmetic wraps around (computed in 32 unsigned bits) and a division
// truncates toward zero; a division by 0 leaves Result as it was and
// INT_MIN / -1 gives INT_MIN. Float arithmetic is the hardware's, a
// division by 0 included.
#include "ulmex_kyr_scripting_nodes_access.h"
#include "ulmex_kyr_scripting_nodes_declaration.h"

#include "core_math_tables.h"

#include <climits>
#include <cmath>
#include <cstdlib>

using namespace kyrnodes;

namespace
{
// The number a value object holds, and how to store one.
int ValueOf(const CScript_Int& k) { return k.GetInt(); }
// The overload also fixes the number type: Read, Divide and Increment take it from
// decltype(ValueOf(T())), so a further value type needs its ValueOf above them.
float ValueOf(const CScript_Float& k) { return k.GetFloat(); }

// The return type follows T, int for CScript_Int and float for CScript_Float, so the comparison
// nodes work in the object's own type without conversion.
template <class T> auto Read(CEngine_ScriptExecutionData& kData, unsigned long dwParam) -> decltype(ValueOf(T()))
{
    T* lpObject = GetScriptObject<T>(kData, dwParam);
    return lpObject ? ValueOf(*lpObject) : 0;
}

// The outputs are numbered the other way round from a C++ bool: True is 0 and False is 1, so
// returning bTrue itself would swap the branches.
int Branch(bool bTrue) { return bTrue ? True : False; }

// Int results wrap: signed overflow has no defined result in C++.
int Wrap(unsigned int dwValue) { return static_cast<int>(dwValue); }
// The conversion is modulo 2^32, so -1 becomes 4294967295 and Wrap turns it back into -1.
unsigned int Bits(int iValue) { return static_cast<unsigned int>(iValue); }

// 2147483647 + 1 is 2147483648 in unsigned bits and comes back as INT_MIN.
int Sum(int a, int b) { return Wrap(Bits(a) + Bits(b)); }
// INT_MIN - 1 comes back as 2147483647.
int Difference(int a, int b) { return Wrap(Bits(a) - Bits(b)); }
// Only the low 32 bits stay: 65536 * 65536 is 2^32 and gives 0.
int Product(int a, int b) { return Wrap(Bits(a) * Bits(b)); }
// The float overloads share the names of the Int ones, so the argument type alone decides between
// wrapping and hardware arithmetic.
float Sum(float a, float b) { return a + b; }
float Difference(float a, float b) { return a - b; }
float Product(float a, float b) { return a * b; }

// False when there is no result to store: integer division by 0 traps.
bool Quotient(int a, int b, int& iOut)
{
    // Tested before the division below; iOut stays unwritten here, so the caller may use it only
    // after a true return.
    if (b == 0)
        return false;
    // The exact quotient 2147483648 does not fit an int and the plain division would be undefined,
    // so this one pair is answered directly. Other pairs truncate: -7 / 2 gives -3.
    iOut = (a == INT_MIN && b == -1) ? INT_MIN : a / b;
    return true;
}
// Always has a result to store, so Divide writes infinity for 1 / 0 and not-a-number for 0 / 0.
bool Quotient(float a, float b, float& fOut)
{
    fOut = a / b;
    return true;
}

// rand() % (B + 1) with B + 1 formed in 64 bits; B < 1 gives 0.
int RandomUpTo(int iBound) { return iBound < 1 ? 0 : static_cast<int>(rand() % (static_cast<long long>(iBound) + 1)); }
// A bound that is not a number fails the comparison too and gives 0, as negative bounds do.
float RandomUpTo(float fBound) { return fBound > 0.0f ? Math_GetRand() * fBound : 0.0f; }

int Equal(int a, int b) { return a == b; }
// The tolerance is absolute: 1.0 and 1.000005 count as equal. From 128 upward neighbouring floats
// lie further apart than that, so only identical values match. Not-a-number equals nothing, itself
// included.
int Equal(float a, float b) { return std::fabs(a - b) < 0.00001f; }

// The objects of the first n parameters, all of type T, with the host's
// record; false otherwise.
template <class T, unsigned long N> bool Operands(CEngine_ScriptExecutionData& kData, T* (&lpObjects)[N])
{
    if (!kData.GetUserData())
        return false;
    // Stops at the first unusable input and leaves the later slots unset, so callers may touch the
    // array only after true.
    for (unsigned long i = 0; i < N; ++i)
        if (!(lpObjects[i] = GetScriptObject<T>(kData, i)))
            return false;
    return true;
}

// Result = A op B.
template <class T, class F> int Arithmetic(CEngine_ScriptExecutionData& kData, F kOperation)
{
    T* lpObjects[3];
    // Both operands are read before Set runs, so Result may be the same object as A or B: with A =
    // 3, B = 4 and Result bound to A, A becomes 7.
    if (Operands(kData, lpObjects))
        lpObjects[2]->Set(kOperation(ValueOf(*lpObjects[0]), ValueOf(*lpObjects[1])));
    return Out;
}

// Apart from Arithmetic because a quotient may not exist, and then Result has to keep its old
// value.
template <class T> int Divide(CEngine_ScriptExecutionData& kData)
{
    T* lpObjects[3];
    decltype(ValueOf(T())) kResult;
    // The order matters: Operands fills the pointers that Quotient's arguments dereference, and
    // kResult holds a value only once Quotient has returned true.
    if (Operands(kData, lpObjects) && Quotient(ValueOf(*lpObjects[0]), ValueOf(*lpObjects[1]), kResult))
        lpObjects[2]->Set(kResult);
    return Out;
}

// A = B: parameter 0 is the target and parameter 1 the source, unlike Arithmetic, where the target
// comes last.
template <class T> int Assign(CEngine_ScriptExecutionData& kData)
{
    T* lpObjects[2];
    if (Operands(kData, lpObjects))
        lpObjects[0]->Set(ValueOf(*lpObjects[1]));
    return Out;
}

// A = a random number up to B. An Int bound of 5 draws from 0 to 5 inclusive; a bound of 0 or less
// stores 0.
template <class T> int AssignRandom(CEngine_ScriptExecutionData& kData)
{
    T* lpObjects[2];
    if (Operands(kData, lpObjects))
        lpObjects[0]->Set(RandomUpTo(ValueOf(*lpObjects[1])));
    return Out;
}

// A = A + 1 in place. The 1 is cast to the object's number type because Sum(float, int) would be
// ambiguous between the two overloads. An Int at 2147483647 wraps to INT_MIN.
template <class T> int Increment(CEngine_ScriptExecutionData& kData)
{
    T* lpObjects[1];
    if (Operands(kData, lpObjects))
        lpObjects[0]->Set(Sum(ValueOf(*lpObjects[0]), static_cast<decltype(ValueOf(T()))>(1)));
    return Out;
}

// ---------------------------------------------------------------------------
// Int
// ---------------------------------------------------------------------------
int Int_A_Less_B(CEngine_ScriptExecutionData& k) { return Branch(Read<CScript_Int>(k, 0) < Read<CScript_Int>(k, 1)); }
int Int_A_Equal_B(CEngine_ScriptExecutionData& k)
{
    // Two missing inputs both read as 0 and so continue at True.
    return Branch(Equal(Read<CScript_Int>(k, 0), Read<CScript_Int>(k, 1)));
}
int Int_A_LessEqual_B(CEngine_ScriptExecutionData& k)
{
    return Branch(Read<CScript_Int>(k, 0) <= Read<CScript_Int>(k, 1));
}
int Int_A_Greater_B(CEngine_ScriptExecutionData& k)
{
    return Branch(Read<CScript_Int>(k, 0) > Read<CScript_Int>(k, 1));
}
int Int_A_GreaterEqual_B(CEngine_ScriptExecutionData& k)
{
    return Branch(Read<CScript_Int>(k, 0) >= Read<CScript_Int>(k, 1));
}
int Int_A_NotEqual_B(CEngine_ScriptExecutionData& k)
{
    // The exact opposite of the Equal node, since both go through the same Equal.
    return Branch(!Equal(Read<CScript_Int>(k, 0), Read<CScript_Int>(k, 1)));
}
int Int_Set(CEngine_ScriptExecutionData& k) { return Assign<CScript_Int>(k); }
int Int_SetRandom(CEngine_ScriptExecutionData& k) { return AssignRandom<CScript_Int>(k); }
int Int_Add(CEngine_ScriptExecutionData& k)
{
    // Sum is overloaded, so its bare name could not be deduced as F; the lambda picks the int
    // version.
    return Arithmetic<CScript_Int>(k, [](int a, int b) { return Sum(a, b); });
}
int Int_Subtract(CEngine_ScriptExecutionData& k)
{
    return Arithmetic<CScript_Int>(k, [](int a, int b) { return Difference(a, b); });
}
int Int_Multiply(CEngine_ScriptExecutionData& k)
{
    return Arithmetic<CScript_Int>(k, [](int a, int b) { return Product(a, b); });
}
int Int_Divide(CEngine_ScriptExecutionData& k) { return Divide<CScript_Int>(k); }
int Int_Increment(CEngine_ScriptExecutionData& k) { return Increment<CScript_Int>(k); }

// ---------------------------------------------------------------------------
// Float
// ---------------------------------------------------------------------------
int Float_A_Less_B(CEngine_ScriptExecutionData& k)
{
    return Branch(Read<CScript_Float>(k, 0) < Read<CScript_Float>(k, 1));
}
int Float_A_Equal_B(CEngine_ScriptExecutionData& k)
{
    // Uses the tolerance of Equal, whereas the ordering nodes around it compare the plain values.
    return Branch(Equal(Read<CScript_Float>(k, 0), Read<CScript_Float>(k, 1)));
}
int Float_A_LessEqual_B(CEngine_ScriptExecutionData& k)
{
    // No tolerance here: A = 1.000005 and B = 1.0 continue at False, though the Equal node gives
    // True for them.
    return Branch(Read<CScript_Float>(k, 0) <= Read<CScript_Float>(k, 1));
}
int Float_A_Greater_B(CEngine_ScriptExecutionData& k)
{
    return Branch(Read<CScript_Float>(k, 0) > Read<CScript_Float>(k, 1));
}
int Float_A_GreaterEqual_B(CEngine_ScriptExecutionData& k)
{
    return Branch(Read<CScript_Float>(k, 0) >= Read<CScript_Float>(k, 1));
}
int Float_A_NotEqual_B(CEngine_ScriptExecutionData& k)
{
    // Continues at True when either value is not a number, because Equal is false then.
    return Branch(!Equal(Read<CScript_Float>(k, 0), Read<CScript_Float>(k, 1)));
}
int Float_Set(CEngine_ScriptExecutionData& k) { return Assign<CScript_Float>(k); }
int Float_SetRandom(CEngine_ScriptExecutionData& k) { return AssignRandom<CScript_Float>(k); }
int Float_Add(CEngine_ScriptExecutionData& k)
{
    // The lambda selects the float overload, so nothing wraps and overflow gives infinity.
    return Arithmetic<CScript_Float>(k, [](float a, float b) { return Sum(a, b); });
}
int Float_Subtract(CEngine_ScriptExecutionData& k)
{
    return Arithmetic<CScript_Float>(k, [](float a, float b) { return Difference(a, b); });
}
int Float_Multiply(CEngine_ScriptExecutionData& k)
{
    return Arithmetic<CScript_Float>(k, [](float a, float b) { return Product(a, b); });
}
int Float_Divide(CEngine_ScriptExecutionData& k) { return Divide<CScript_Float>(k); }
int Float_Increment(CEngine_ScriptExecutionData& k) { return Increment<CScript_Float>(k); }

// ---------------------------------------------------------------------------
// Boolean: "true" is exactly 1 for And, Or and Xor with one input; Xor with
// both and Compare compare the raw values.
// ---------------------------------------------------------------------------
CScript_Bool* BoolOf(CEngine_ScriptExecutionData& k, unsigned long dwParam)
{
    return GetScriptObject<CScript_Bool>(k, dwParam);
}
// A missing Bool is not one, and neither is a raw value such as 2.
bool IsOne(const CScript_Bool* lpBool) { return lpBool && lpBool->Get() == 1; }

int Boolean_Switch(CEngine_ScriptExecutionData& k)
{
    CScript_Bool* lpBool = BoolOf(k, 0);
    // A missing Bool continues at True, and so does any value but 0: a 2 is true here but not for
    // And or Or.
    return Branch(!lpBool || lpBool->Get() != 0);
}

// Needs no host record, unlike the Set nodes of Int and Float; without a Bool nothing is stored
// and the flow still goes on at Out.
int SetBool(CEngine_ScriptExecutionData& k, int bValue)
{
    if (CScript_Bool* lpBool = BoolOf(k, 0))
        lpBool->Set(bValue);
    return Out;
}
int Boolean_Toggle(CEngine_ScriptExecutionData& k)
{
    CScript_Bool* lpBool = BoolOf(k, 0);
    // Any value but 0 turns into 0, so a raw 2 goes to 0 and then to 1 on the next call. The null
    // test comes first because the value is read before SetBool looks the object up again.
    return lpBool ? SetBool(k, lpBool->Get() == 0 ? 1 : 0) : Out;
}
int Boolean_Set_To_True(CEngine_ScriptExecutionData& k) { return SetBool(k, 1); }
int Boolean_Set_To_False(CEngine_ScriptExecutionData& k) { return SetBool(k, 0); }

int Boolean_And(CEngine_ScriptExecutionData& k) { return Branch(IsOne(BoolOf(k, 0)) && IsOne(BoolOf(k, 1))); }
int Boolean_Or(CEngine_ScriptExecutionData& k) { return Branch(IsOne(BoolOf(k, 0)) || IsOne(BoolOf(k, 1))); }
int Boolean_Xor(CEngine_ScriptExecutionData& k)
{
    CScript_Bool *a = BoolOf(k, 0), *b = BoolOf(k, 1);
    // With both present the raw values decide: 1 and 2 differ and give True, although 2 alone
    // would not count as true.
    if (a && b)
        return Branch(a->Get() != b->Get());
    // At least one pointer is null here and adds false, so the result is whether the remaining
    // Bool is exactly 1.
    return Branch(IsOne(a) || IsOne(b));
}
int Boolean_Compare(CEngine_ScriptExecutionData& k)
{
    CScript_Bool *a = BoolOf(k, 0), *b = BoolOf(k, 1);
    // A missing Bool counts as 0, so it matches a Bool holding 0, and two missing ones continue at
    // True.
    return Branch((a ? a->Get() : 0) == (b ? b->Get() : 0));
}

// ---------------------------------------------------------------------------
// Declarations
// ---------------------------------------------------------------------------
enum EShape
{
    Shape_Logic,     // "<Type> A", "<Type> B"; "True", "False"
    Shape_Set,       // "A", "B"; "Out"
    Shape_Operation, // "A", "B", "Result"; "Out"
    Shape_Increment, // "A"; "Out"
};

// One row declares two nodes, the Int one and its Float twin, which share suffix and shape.
struct SValueNode
{
    const wchar_t* lpSuffix; // the name after "Int_" or "Float_"
    EShape eShape;
    // Both functions must read the parameters in the order the shape declares them, since they
    // find them by index.
    PFN_ScriptFunction lpInt, lpFloat;
};

// Rows are registered from top to bottom. The shape has to fit the function: a Shape_Operation
// function looks for its Result at parameter 2, which the other shapes do not declare.
const SValueNode kValueNodes[] = {
    {L"A_<_B", Shape_Logic, Int_A_Less_B, Float_A_Less_B},
    {L"A_=_B", Shape_Logic, Int_A_Equal_B, Float_A_Equal_B},
    {L"A_<=_B", Shape_Logic, Int_A_LessEqual_B, Float_A_LessEqual_B},
    {L"A_>_B", Shape_Logic, Int_A_Greater_B, Float_A_Greater_B},
    {L"A_>=_B", Shape_Logic, Int_A_GreaterEqual_B, Float_A_GreaterEqual_B},
    {L"A_!=_B", Shape_Logic, Int_A_NotEqual_B, Float_A_NotEqual_B},
    {L"Set", Shape_Set, Int_Set, Float_Set},
    {L"SetRandom", Shape_Set, Int_SetRandom, Float_SetRandom},
    {L"Add", Shape_Operation, Int_Add, Float_Add},
    {L"Subtract", Shape_Operation, Int_Subtract, Float_Subtract},
    {L"Multiply", Shape_Operation, Int_Multiply, Float_Multiply},
    {L"Divide", Shape_Operation, Int_Divide, Float_Divide},
    {L"Increment", Shape_Increment, Int_Increment, Float_Increment},
};

// Builds names and folder from the type: "Int" with the suffix "Add" gives the node "Int_Add" in
// "Functions/Objects/Basic/Int/Arithmetic".
CKyr_NodeDeclaration ValueDeclaration(const std::wstring& kType, const SValueNode& kNode)
{
    const bool bLogic = kNode.eShape == Shape_Logic;
    CKyr_NodeDeclaration k(kType + L"_" + kNode.lpSuffix,
                           L"Functions/Objects/Basic/" + kType + (bLogic ? L"/Logic" : L"/Arithmetic"));
    if (bLogic)
    {
        // True is declared before False to agree with the outputs 0 and 1 that Branch returns, and
        // A before B because Read takes them as parameters 0 and 1.
        k.FlowOut(L"True").FlowOut(L"False").Input(kType + L" A", kType).Input(kType + L" B", kType);
        return k;
    }
    // The inputs are added in parameter order A, B, Result: Increment stops after A, Set after B,
    // and only the operations go on to Result.
    k.FlowOut(L"Out").Input(L"A", kType);
    if (kNode.eShape != Shape_Increment)
        k.Input(L"B", kType);
    if (kNode.eShape == Shape_Operation)
        k.Input(L"Result", kType);
    return k;
}

// bInt picks the type name and the function column together, so a declaration never gets the
// function of the other type.
Result RegisterValueGroup(CEngine_ScriptSystem& kSystem, CGui_ScriptEditor* lpEditor, int bRegister, bool bInt)
{
    for (const SValueNode& kNode : kValueNodes)
        ValueDeclaration(bInt ? L"Int" : L"Float", kNode)
            .Register(kSystem, lpEditor, bInt ? kNode.lpInt : kNode.lpFloat, bRegister);
    return Res_Ok;
}

struct SBooleanNode
{
    const wchar_t* lpName;
    PFN_ScriptFunction lpFunction;
    // bBranches must agree with what the function returns: True or False when set, Out otherwise.
    // bTwoInputs must be set for a function that reads parameter 1.
    bool bTwoInputs, bBranches;
};

// Registered in this order; the flags follow the functions, so Switch takes one Bool but still
// branches.
const SBooleanNode kBooleanNodes[] = {
    {L"Boolean_Switch", Boolean_Switch, false, true},
    {L"Boolean_Toggle", Boolean_Toggle, false, false},
    {L"Boolean_Set_To_True", Boolean_Set_To_True, false, false},
    {L"Boolean_Set_To_False", Boolean_Set_To_False, false, false},
    {L"Boolean_And", Boolean_And, true, true},
    {L"Boolean_Or", Boolean_Or, true, true},
    {L"Boolean_Xor", Boolean_Xor, true, true},
    {L"Boolean_Compare", Boolean_Compare, true, true},
};
} // namespace

Result RegisterScriptSystemObjects_IntFunctions(CEngine_ScriptSystem& kSystem, CGui_ScriptEditor* lpEditor,
                                                int bRegister)
{
    return RegisterValueGroup(kSystem, lpEditor, bRegister, true);
}

// The same table as the Int group, read through its Float column.
Result RegisterScriptSystemObjects_FloatFunctions(CEngine_ScriptSystem& kSystem, CGui_ScriptEditor* lpEditor,
                                                  int bRegister)
{
    return RegisterValueGroup(kSystem, lpEditor, bRegister, false);
}

Result RegisterScriptSystemObjects_BooleanFunctions(CEngine_ScriptSystem& kSystem, CGui_ScriptEditor* lpEditor,
                                                    int bRegister)
{
    for (const SBooleanNode& kNode : kBooleanNodes)
    {
        CKyr_NodeDeclaration k(kNode.lpName, L"Functions/Objects/Basic/Boolean");
        // The True output comes first, as in the Int and Float logic nodes, because Branch serves
        // all three groups.
        if (kNode.bBranches)
            k.FlowOut(L"True").FlowOut(L"False");
        else
            k.FlowOut(L"Out");
        // "Bool A" becomes parameter 0 and "Bool B" parameter 1, the indexes the two-input
        // functions pass to BoolOf.
        if (kNode.bTwoInputs)
            k.Input(L"Bool A", L"Bool").Input(L"Bool B", L"Bool");
        else
            k.Input(L"Bool", L"Bool");
        k.Register(kSystem, lpEditor, kNode.lpFunction, bRegister);
    }
    return Res_Ok;
}
