// The object types. The runtime numbers them in the order they are
// registered here, which every saved script relies on: Int 0, Bool 1,
// Float 2, Float_Interval 3, String 4, ObjectName 5, Vector3 6, Color 7,
// then the resource and holder types up to Sound_List 15. Object types
// write "Out" as their flow input.
#include "ulmex_kyr_scripting.h"

// Pairs a constructor callback with a null-ended list of declaration lines for each object type,
// and registers the pairs in table order. The macros build the lists by joining adjacent string
// literals, so lpName and lpFile have to be literals and not variables. The loop at the end is the
// only place that uses the table, which makes the table's order the order of the type numbers.
#define KYR_BASIC_OBJECT(kVariable, lpName)                                                                        \
    const wchar_t* kVariable[] = {L"name:\t\t" lpName, L"path:\t\tObjects/Basic Objects/" lpName, L"flowin:\tOut", \
                                  nullptr}

namespace
{
KYR_BASIC_OBJECT(kInt, L"Int");
KYR_BASIC_OBJECT(kBool, L"Bool");
KYR_BASIC_OBJECT(kFloat, L"Float");
KYR_BASIC_OBJECT(kFloatInterval, L"Float_Interval");
KYR_BASIC_OBJECT(kString, L"String");
KYR_BASIC_OBJECT(kObjectName, L"ObjectName");
KYR_BASIC_OBJECT(kVector3, L"Vector3");
KYR_BASIC_OBJECT(kColor, L"Color");

// Differs from the basic macro in the palette path alone.
#define KYR_ADVANCED_OBJECT(kVariable, lpName)                                                                     \
    const wchar_t* kVariable[] = {L"name:\t\t" lpName, L"path:\t\tObjects/Advanced Objects/" lpName,               \
                                  L"flowin:\tOut", nullptr}
// Adds a "file:" line for types that refer to a file; its text names a folder and a file
// extension, such as "sounds wav". The null must stay last, as it ends the list.
#define KYR_FILE_OBJECT(kVariable, lpName, lpFile)                                                                 \
    const wchar_t* kVariable[] = {L"name:\t\t" lpName, L"path:\t\tObjects/Advanced Objects/" lpName,               \
                                  L"flowin:\tOut", L"file:\t" lpFile, nullptr}

KYR_ADVANCED_OBJECT(kEntity, L"Entity");
KYR_ADVANCED_OBJECT(kDocument, L"Document");
KYR_FILE_OBJECT(kAnimation, L"Animation", L"animations animation");
KYR_ADVANCED_OBJECT(kItemHolder, L"ItemHolder");
KYR_FILE_OBJECT(kMusic, L"Music", L"music ogg");
KYR_ADVANCED_OBJECT(kShopHolder, L"ShopHolder");
KYR_FILE_OBJECT(kSound, L"Sound", L"sounds wav");
KYR_ADVANCED_OBJECT(kSoundList, L"Sound_List");

struct SObjectType
{
    PFN_ScriptObjectCallback lpCallback;
    // Points at one of the arrays above, which live as long as the program. No length is stored,
    // so the end is known by the null entry.
    const wchar_t** lpDeclaration;
};

// A new type belongs at the end: an entry inserted or moved further up would shift the numbers of
// those after it.
const SObjectType kObjectTypes[] = {
    {ObjectConstructor<CScript_Int>, kInt},
    {ObjectConstructor<CScript_Bool>, kBool},
    {ObjectConstructor<CScript_Float>, kFloat},
    {ObjectConstructor<CScript_FloatInterval>, kFloatInterval},
    {ObjectConstructor<CScript_String>, kString},
    {ObjectConstructor<CScript_ObjectName>, kObjectName},
    {ObjectConstructor<CScript_Vector3>, kVector3},
    {ObjectConstructor<CScript_Color>, kColor},
    {ObjectConstructor<CScript_Entity>, kEntity},
    {ObjectConstructor<CScript_Document>, kDocument},
    {ObjectConstructor<CScript_Animation>, kAnimation},
    {ObjectConstructor<CScript_ItemHolder>, kItemHolder},
    {ObjectConstructor<CScript_Music>, kMusic},
    {ObjectConstructor<CScript_ShopHolder>, kShopHolder},
    {ObjectConstructor<CScript_Sound>, kSound},
    {ObjectConstructor<CScript_SoundList>, kSoundList},
};
} // namespace

Result RegisterScriptSystemObjects_Objects(CEngine_ScriptSystem& kSystem, CGui_ScriptEditor* lpEditor, int bRegister)
{
    // Walks the table from front to back, so Int is registered first and gets number 0.
    for (const SObjectType& kType : kObjectTypes)
        RegisterScriptSystemObject(kSystem, lpEditor, kType.lpCallback, kType.lpDeclaration, bRegister);
    return Res_Ok;
}
