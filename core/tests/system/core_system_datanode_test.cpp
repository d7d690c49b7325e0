/*
 * Checks a typed value, the named argument built on it and the node that holds a list of
 * arguments, first in memory and then as text blocks. An argument writes its name, type, data and
 * two user numbers between braces, and a node nests such blocks one tab deeper. The text helpers
 * save an object to a temporary file and load it into a second one, which is filled beforehand so
 * that leftovers would show. Ownership is checked through the global allocation count and the node
 * instance count.
 */
#include "core_system_argumentdata.h"
#include "core_system_datanode.h"
#include "core_system_memory.h"
#include "core_test_blocktext.h"

#include <gtest/gtest.h>

#include <string>

TEST(ArgumentData, GettersNeverConvertBetweenTypes)
{
    CSys_ArgumentData kValue;
    // A new value has no type, and both user numbers have all bits set, which stands for unset.
    EXPECT_EQ(kValue.GetType(), CSys_ArgumentData::Type_None);
    EXPECT_EQ(kValue.GetUserData(), 0xFFFFFFFFu);
    EXPECT_EQ(kValue.GetUserParam(), 0xFFFFFFFFu);
    EXPECT_EQ(kValue.GetString(), nullptr);

    kValue.SetFloat(2.5f);
    EXPECT_FLOAT_EQ(kValue.GetFloat(), 2.5f);
    // A getter of another type answers 0 or null and does not convert, so callers must check
    // GetType to tell a real 0 from a mismatch.
    EXPECT_EQ(kValue.GetInt(), 0);
    EXPECT_EQ(kValue.GetBool(), 0);
    EXPECT_EQ(kValue.GetFloatPtr(), nullptr);
    EXPECT_EQ(kValue.GetString(), nullptr);

    int iCallerValue = 4;
    kValue.SetIntPtr(&iCallerValue);
    EXPECT_EQ(kValue.GetType(), CSys_ArgumentData::Type_IntPtr);
    // The address itself is stored, so the caller's variable has to outlive its use here. GetInt
    // does not read through the pointer and gives 0, not 4.
    EXPECT_EQ(kValue.GetIntPtr(), &iCallerValue);
    EXPECT_EQ(kValue.GetBoolPtr(), nullptr);
    EXPECT_EQ(kValue.GetInt(), 0);

    // Null is refused with 0, yet the value held before is cleared as well. An empty text is
    // different: it is a real string value.
    EXPECT_EQ(kValue.SetString(nullptr), 0);
    EXPECT_EQ(kValue.GetType(), CSys_ArgumentData::Type_None);
    EXPECT_EQ(kValue.SetString(L""), 1);
    EXPECT_EQ(kValue.GetType(), CSys_ArgumentData::Type_String);
    EXPECT_STREQ(kValue.GetString(), L"");
}

TEST(ArgumentData, TextIsOwnedCopiedAndReleased)
{
    // The arguments live in the inner block, so their destructors have released the texts before
    // the count is compared.
    int iBefore = gdNumMemoryAllocations;
    {
        CSys_Argument kA;
        kA.SetName(L"label");
        kA.SetString(L"hello");
        kA.SetUserData(5);
        CSys_Argument kB;
        // Assignment returns an int success code, not a reference. Name, text and user data are
        // copied, and the text gets its own storage, so the later change to kA does not reach kB.
        EXPECT_EQ(kB = kA, 1);
        kA.SetString(L"changed");
        EXPECT_STREQ(kB.GetString(), L"hello");
        EXPECT_STREQ(kB.GetName(), L"label");
        EXPECT_EQ(kB.GetUserData(), 5u);
        CSys_Argument kC(kB);
        EXPECT_STREQ(kC.GetString(), L"hello");
        kA.SetInt(3); // replacing a text frees it
        // Assigning a value to itself must not clear it.
        kA = kA;
        EXPECT_EQ(kA.GetInt(), 3);
    }
    EXPECT_EQ(gdNumMemoryAllocations, iBefore);
}

TEST(ArgumentData, NamesLongerThanTheFieldAreRefused)
{
    CSys_Argument kArgument;
    // The name field has room for 31 characters and a terminator, so 31 is the longest name
    // accepted and 32 the first one refused.
    const std::wstring k31(31, L'n'), k32(32, L'n');
    EXPECT_EQ(kArgument.SetName(k31.c_str()), 1);
    EXPECT_EQ(kArgument.GetName(), k31);
    EXPECT_EQ(kArgument.SetName(k32.c_str()), 0);
    EXPECT_EQ(kArgument.GetName(), k31); // unchanged
    EXPECT_EQ(kArgument.SetName(nullptr), 0);
}

TEST(ArgumentText, WritesTheValueBlock)
{
    // The setters are plain function pointers, which is why the lambdas capture nothing. Unset
    // user numbers are written as signed, so 0xFFFFFFFF appears as -1. A string has the type word
    // char.
    struct Case
    {
        void (*lpSet)(CSys_Argument&);
        blocktext::Lines kLines;
    } kCases[] = {
        {[](CSys_Argument& a) { a.SetFloat(12.5f); },
         {L"{", L"setname: n", L"settype: float", L"setdata: 12.500000", L"adduserdata: -1", L"adduserparam: -1", L"}"}},
        {[](CSys_Argument& a) { a.SetInt(-42); },
         {L"{", L"setname: n", L"settype: int", L"setdata: -42", L"adduserdata: -1", L"adduserparam: -1", L"}"}},
        {[](CSys_Argument& a) { a.SetBool(1); },
         {L"{", L"setname: n", L"settype: bool", L"setdata: 1", L"adduserdata: -1", L"adduserparam: -1", L"}"}},
        {[](CSys_Argument& a) { a.SetString(L""); },
         {L"{", L"setname: n", L"settype: char", L"setdata: ", L"adduserdata: -1", L"adduserparam: -1", L"}"}},
        {[](CSys_Argument& a) {
             // Static, so the stored address stays valid after the lambda returns. Pointer values
             // have no settype or setdata line, since an address means nothing in a file.
             static float f;
             a.SetFloatPtr(&f);
             a.SetUserData(3);
         },
         {L"{", L"setname: n", L"adduserdata: 3", L"adduserparam: -1", L"}"}},
        {[](CSys_Argument&) {}, {L"{", L"setname: n", L"adduserdata: -1", L"adduserparam: -1", L"}"}},
    };
    for (const Case& c : kCases)
    {
        CSys_Argument kArgument;
        kArgument.SetName(L"n");
        c.lpSet(kArgument);
        blocktext::TempFile kFile(L"argument_form.txt");
        EXPECT_EQ(blocktext::Stripped(blocktext::Save(kArgument, kFile)), c.kLines);
    }
}

TEST(ArgumentText, RoundTrips)
{
    // Some values change on the way. Floats are saved with six decimals, so 0.0000004 comes back
    // as 0, and blanks at the start of a text are lost. A pointer comes back as a value without a
    // type.
    struct Case
    {
        void (*lpSet)(CSys_Argument&);
        unsigned long dwType;
        std::wstring kText; // the reloaded value as text
    } kCases[] = {
        {[](CSys_Argument& a) { a.SetFloat(0.0000004f); }, CSys_ArgumentData::Type_Float, L"0"},
        {[](CSys_Argument& a) { a.SetFloat(-3.25f); }, CSys_ArgumentData::Type_Float, L"-3.25"},
        {[](CSys_Argument& a) { a.SetInt(-7); }, CSys_ArgumentData::Type_Int, L"-7"},
        {[](CSys_Argument& a) { a.SetBool(1); }, CSys_ArgumentData::Type_Bool, L"1"},
        {[](CSys_Argument& a) { a.SetString(L"textures\\light 50%.dds"); }, CSys_ArgumentData::Type_String,
         L"textures\\light 50%.dds"},
        {[](CSys_Argument& a) { a.SetString(L"   lead"); }, CSys_ArgumentData::Type_String, L"lead"},
        {[](CSys_Argument& a) { a.SetString(L""); }, CSys_ArgumentData::Type_String, L""},
        {[](CSys_Argument& a) {
             static int i;
             a.SetBoolPtr(&i);
         },
         CSys_ArgumentData::Type_None, L""},
    };
    for (const Case& c : kCases)
    {
        CSys_Argument kArgument, kLoaded;
        kArgument.SetName(L"value name");
        // The highest bit is set, so the number is saved as a negative one, -2147483647, and must
        // be read back to the same bits.
        kArgument.SetUserParam(0x80000001u);
        c.lpSet(kArgument);
        // A leftover 99 would show that loading did not clear the old value, above all in the
        // pointer case, where the file has no data line.
        kLoaded.SetInt(99);
        blocktext::RoundTrip(kArgument, kLoaded, L"argument_round.txt");
        SCOPED_TRACE(c.kText);
        EXPECT_STREQ(kLoaded.GetName(), L"value name");
        EXPECT_EQ(kLoaded.GetType(), c.dwType);
        EXPECT_EQ(kLoaded.GetUserData(), 0xFFFFFFFFu);
        EXPECT_EQ(kLoaded.GetUserParam(), 0x80000001u);
        std::wstring kValue;
        switch (c.dwType)
        {
        case CSys_ArgumentData::Type_Float:
        {
            wchar_t sz[32];
            // %g drops trailing zeros, so a float can be compared with short text such as -3.25.
            _snwprintf(sz, 32, L"%g", kLoaded.GetFloat());
            kValue = sz;
            break;
        }
        case CSys_ArgumentData::Type_Int: kValue = std::to_wstring(kLoaded.GetInt()); break;
        case CSys_ArgumentData::Type_Bool: kValue = std::to_wstring(kLoaded.GetBool()); break;
        case CSys_ArgumentData::Type_String:
            // Stops here on null, because building a std::wstring from a null pointer is
            // undefined.
            ASSERT_NE(kLoaded.GetString(), nullptr);
            kValue = kLoaded.GetString();
            break;
        // A value without a type leaves the text empty, as the table expects.
        default: break;
        }
        EXPECT_EQ(kValue, c.kText);
    }
}

TEST(ArgumentText, BadLinesAreIgnoredAndTheRestIsKept)
{
    const std::wstring kLongName(40, L'q');
    // Has to exist before the load, so that the messages written during it are caught.
    blocktext::LogCapture kLog;
    CSys_Argument kArgument;
    kArgument.SetName(L"kept");
    blocktext::LoadLines(kArgument,
                         {L"{", L"setdata: 5", // before any settype: ignored
                          L"setname: " + kLongName, L"settype: double", L"setdata: 6", L"settype: int", L"setdata: 7",
                          L"adduserdata: nope", L"adduserparam: 4294967295", L"garbage", L"}"},
                         L"argument_bad.txt");
    EXPECT_STREQ(kArgument.GetName(), L"kept");
    // A data line counts only under a known type: 5 comes before any type, 6 follows the unknown
    // word double, and 7 follows int and is kept.
    EXPECT_EQ(kArgument.GetType(), CSys_ArgumentData::Type_Int);
    EXPECT_EQ(kArgument.GetInt(), 7);
    // The word nope is not a number, so the user data keeps its unset value.
    EXPECT_EQ(kArgument.GetUserData(), 0xFFFFFFFFu);
    EXPECT_EQ(kArgument.GetUserParam(), 0xFFFFFFFFu);
    // The refused name is quoted in the log, while the argument keeps the name it had.
    EXPECT_TRUE(kLog.Has(kLongName.c_str()));
    EXPECT_TRUE(kLog.Has(L"unknown value type 'double'"));

    // An unknown type word leaves the value empty.
    CSys_Argument kUnknown;
    blocktext::LoadLines(kUnknown, {L"{", L"settype: vector", L"setdata: 1 2 3", L"}"}, L"argument_unknown.txt");
    EXPECT_EQ(kUnknown.GetType(), CSys_ArgumentData::Type_None);
}

namespace
{
// Gives a node with two arguments in a fixed order, range and then texture, which the expected
// text further down depends on. The 1 passed to GetDataByName asks for a missing entry to be
// created.
CSys_DataNode MakeLight()
{
    CSys_DataNode kNode;
    *kNode.GetName() = L"Light";
    kNode.GetDataByName(L"range", 1)->SetFloat(12.5f);
    kNode.GetDataByName(L"texture", 1)->SetString(L"textures\\light.dds");
    return kNode;
}
} // namespace

TEST(DataNode, LookupByNameAndDeletion)
{
    CSys_DataNode kNode;
    // With 0 as the second argument a lookup only searches and adds nothing to the node.
    EXPECT_EQ(kNode.GetDataByName(L"colour", 0), nullptr);
    EXPECT_EQ(kNode.DeleteDataByName(L"colour"), 0);
    kNode.GetDataByName(L"colour", 1)->SetInt(1);
    kNode.GetDataByName(L"size", 1)->SetInt(2);
    kNode.GetDataByName(L"alpha", 1)->SetString(L"third");
    EXPECT_EQ(kNode.GetNumData(), 3u);
    // Lookup needs the complete name in the same case, so neither "col" nor "Size" finds an entry.
    // Deletion is looser and accepts the start of a name.
    EXPECT_EQ(kNode.GetDataByName(L"col", 0), nullptr);
    EXPECT_EQ(kNode.GetDataByName(L"Size", 0), nullptr);
    EXPECT_EQ(kNode.GetDataByIndex(3), nullptr);

    // Deleting the first by prefix moves the last into its place.
    EXPECT_EQ(kNode.DeleteDataByName(L"col"), 1);
    // The list colour, size, alpha becomes alpha, size. Order is not kept, so an index or pointer
    // taken before a deletion may refer to another entry afterwards.
    EXPECT_EQ(kNode.GetNumData(), 2u);
    EXPECT_STREQ(kNode.GetDataByIndex(0)->GetName(), L"alpha");
    EXPECT_STREQ(kNode.GetDataByIndex(0)->GetString(), L"third");
    // A slot left behind is clean when it is reused.
    CSys_Argument* lpNew = kNode.AddData();
    // The new entry takes the third slot, which alpha held before it was moved, so no trace of its
    // name or text may remain.
    ASSERT_NE(lpNew, nullptr);
    EXPECT_EQ(lpNew->GetType(), CSys_ArgumentData::Type_None);
    EXPECT_STREQ(lpNew->GetName(), L"");

    // A name too long for the field is neither found nor appended.
    const std::wstring kLong(32, L'z');
    EXPECT_EQ(kNode.GetDataByName(kLong.c_str(), 1), nullptr);
    // Two entries after the deletion and one from AddData make 3, so the refused name added
    // nothing.
    EXPECT_EQ(kNode.GetNumData(), 3u);
}

TEST(DataNode, CopiesCountInstancesAndKeepTheType)
{
    // The counters are shared by all nodes in the program, so the test compares with a starting
    // value and not with zero.
    unsigned long dwAlive = CSys_DataNode::dwNumInstances;
    int iBefore = gdNumMemoryAllocations;
    {
        CSys_DataNode kLight = MakeLight();
        kLight.SetType(5);
        CSys_DataNode kCopy(kLight);
        // The copy constructor takes name and data but not the type, which starts out unset in the
        // copy.
        EXPECT_EQ(kCopy.GetType(), 0xFFFFFFFFu);
        EXPECT_EQ(CSys_DataNode::dwNumInstances, dwAlive + 2);
        // This is a highest mark that does not fall when nodes die, so earlier tests may have
        // pushed it above the present count.
        EXPECT_GE(CSys_DataNode::dwMaxInstances, dwAlive + 2);
        CSys_DataNode kAssigned;
        kAssigned.SetType(9);
        kAssigned.GetDataByName(L"old", 1);
        kAssigned = kLight;
        // Assignment keeps the target's own type, 9, while its name and data are replaced. The
        // entry "old" is gone, which leaves the two from the light.
        EXPECT_EQ(kAssigned.GetType(), 9u);
        EXPECT_STREQ(kAssigned.GetName()->Get(), L"Light");
        ASSERT_EQ(kAssigned.GetNumData(), 2u);
        EXPECT_STREQ(kAssigned.GetDataByName(L"texture", 0)->GetString(), L"textures\\light.dds");
    }
    EXPECT_EQ(CSys_DataNode::dwNumInstances, dwAlive);
    EXPECT_EQ(gdNumMemoryAllocations, iBefore);
}

TEST(DataNodeText, WritesAndReadsTheNodeBlock)
{
    CSys_DataNode kLight = MakeLight();
    CSys_DataNode kLoaded;
    // The type is not part of the text, so the 3 set here must still be there after loading.
    kLoaded.SetType(3);
    kLoaded.GetDataByName(L"replaced", 1)->SetInt(1);
    blocktext::Lines kLines = blocktext::RoundTrip(kLight, kLoaded, L"datanode_round.txt");
    // Tabs are kept in this comparison, so it fixes the nesting as well as the words. The number
    // of arguments comes before the blocks themselves.
    const blocktext::Lines kExpected = {
        L"\t{",
        L"\tname: Light",
        L"\targuments: 2",
        L"\taddarg:",
        L"\t\t{",
        L"\t\tsetname: range",
        L"\t\tsettype: float",
        L"\t\tsetdata: 12.500000",
        L"\t\tadduserdata: -1",
        L"\t\tadduserparam: -1",
        L"\t\t}",
        L"\taddarg:",
        L"\t\t{",
        L"\t\tsetname: texture",
        L"\t\tsettype: char",
        L"\t\tsetdata: textures\\light.dds",
        L"\t\tadduserdata: -1",
        L"\t\tadduserparam: -1",
        L"\t\t}",
        L"\t}",
    };
    EXPECT_EQ(kLines, kExpected);
    EXPECT_EQ(kLoaded.GetType(), 3u);
    EXPECT_STREQ(kLoaded.GetName()->Get(), L"Light");
    ASSERT_EQ(kLoaded.GetNumData(), 2u);
    // Loading replaces the list of arguments and does not add to it.
    EXPECT_EQ(kLoaded.GetDataByName(L"replaced", 0), nullptr);
    EXPECT_FLOAT_EQ(kLoaded.GetDataByName(L"range", 0)->GetFloat(), 12.5f);

    // An empty name is the keyword and one blank.
    CSys_DataNode kEmpty, kEmptyLoaded;
    *kEmptyLoaded.GetName() = L"x";
    blocktext::Lines kEmptyLines = blocktext::RoundTrip(kEmpty, kEmptyLoaded, L"datanode_empty.txt");
    // Guards the access to the second line below.
    ASSERT_GE(kEmptyLines.size(), 2u);
    EXPECT_EQ(kEmptyLines[1], L"\tname: ");
    EXPECT_STREQ(kEmptyLoaded.GetName()->Get(), L"");
}

TEST(DataNodeText, AMultiLineTextIsCutAtTheBreak)
{
    // The part after the break looks like a keyword line of its own, "second: x". It must be
    // skipped without ending the block early, so that argument b still loads.
    CSys_DataNode kNode, kLoaded;
    kNode.GetDataByName(L"a", 1)->SetString(L"first\nsecond: x");
    kNode.GetDataByName(L"b", 1)->SetInt(2);
    blocktext::RoundTrip(kNode, kLoaded, L"datanode_break.txt");
    ASSERT_EQ(kLoaded.GetNumData(), 2u);
    EXPECT_STREQ(kLoaded.GetDataByName(L"a", 0)->GetString(), L"first");
    EXPECT_EQ(kLoaded.GetDataByName(L"b", 0)->GetInt(), 2);
}
