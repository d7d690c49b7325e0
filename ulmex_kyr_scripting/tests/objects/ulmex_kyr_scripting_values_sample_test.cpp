// values.script through the script manager: its objects as the sample's
// texts make them, a save of its section (message 5) loaded into a fresh
// instance (message 4), and the memory the instance's objects take.
#include "ulmex_kyr_scripting_test_objects.h"
#include "ulmex_kyr_scripting_test_run.h"

#include "core_system_memory.h"

#include <gtest/gtest.h>

using namespace kyrscripttest;

namespace
{
// Runs one script on the script system of a CNodeRun and checks the instance's objects by their
// position. Indexes 0 to 7 hold the value objects under test, and the rest belong to the script's
// arithmetic nodes. ObjectAt turns an index into a typed object, CSampleScript builds and holds an
// instance, and messages 5 and 4 save and load its section. The positions, the saved blocks and
// the log lines follow the same order, so a change to the script's objects shifts the expectations
// in several tests.
const wchar_t* const kValuesScript = L"scripts\\kyr\\tests\\values.script";

// Compares the slot's type ID before the cast, so an object of another type gives null and is
// never read as a T. Null data and an empty slot give null too.
template <class T> T* ObjectAt(CEngine_ScriptData* lpData, unsigned long i)
{
    void* lpSlot = lpData ? lpData->GetObjectW(i, nullptr) : nullptr;
    if (!lpSlot || static_cast<CEngine_ScriptObjectType*>(lpSlot)->GetTypeID() != T::dwTypeID)
        return nullptr;
    return ScriptObjectFromSlot<T>(lpSlot);
}

// GoogleTest constructs the fixture anew for each test, so every test has its own script system
// and no instance carries over.
class ValuesScript : public ::testing::Test
{
protected:
    // The system must have the init data before a test builds a script, because the String object
    // needs it to find its text.
    ValuesScript() { kRun.kSystem.SetUserData(&kRun.kInitData); }
    CNodeRun kRun;
};
} // namespace

TEST_F(ValuesScript, ObjectsFromTheTexts)
{
    CSampleScript kSample(kRun.kSystem, kValuesScript);
    CEngine_ScriptData* d = kSample.Data();
    ASSERT_NE(d, nullptr);
    // Eight value objects, eight for the arithmetic chain and thirteen typed arguments make 29.
    ASSERT_EQ(d->GetNumObjects(), 29u);
    ASSERT_TRUE(ObjectAt<CScript_Int>(d, 0));
    EXPECT_EQ(ObjectAt<CScript_Int>(d, 0)->GetInt(), -7);
    EXPECT_EQ(ObjectAt<CScript_Bool>(d, 1)->Get(), 1);
    EXPECT_FLOAT_EQ(ObjectAt<CScript_Float>(d, 2)->GetFloat(), 2.5f);
    // The upper end lies 0.01 above the lower end, which is 3.
    EXPECT_FLOAT_EQ(ObjectAt<CScript_FloatInterval>(d, 3)->GetHigh(), 3.01f);
    EXPECT_STREQ(ObjectAt<CScript_String>(d, 4)->GetKey(), L"scripts\\tests\\greeting");
    // Stops the test if the key found no text, since the next line reads through the pointer.
    ASSERT_NE(ObjectAt<CScript_String>(d, 4)->Get(), nullptr);
    EXPECT_STREQ(ObjectAt<CScript_String>(d, 4)->Get()->Get(), L"Greetings from the script tests");
    EXPECT_STREQ(ObjectAt<CScript_ObjectName>(d, 5)->Get(), L"gate");
    EXPECT_EQ(ObjectAt<CScript_Vector3>(d, 6)->GetVector3().y, 2.0f);
    EXPECT_FLOAT_EQ(ObjectAt<CScript_Color>(d, 7)->GetColor().g, 0.4f);
}

TEST_F(ValuesScript, SavedAndLoadedIntoAFreshInstance)
{
    CSampleScript kSaved(kRun.kSystem, kValuesScript);
    CEngine_ScriptData* d = kSaved.Data();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->GetNumObjects(), 29u);
    // Each new value differs from the script's text, so a fresh instance can show it only by
    // loading it. The String at index 4 is left alone.
    ObjectAt<CScript_Int>(d, 0)->Set(41);
    ObjectAt<CScript_Bool>(d, 1)->Set(0);
    ObjectAt<CScript_Float>(d, 2)->Set(-1.25f);
    ObjectAt<CScript_FloatInterval>(d, 3)->Set(0.5f, 2.0f);
    ObjectAt<CScript_ObjectName>(d, 5)->Set(L"changed");
    ObjectAt<CScript_Vector3>(d, 6)->Set(CMath_Vector3(4.0f, 5.0f, 6.0f));
    // The alpha of 0.75 is there to be lost: the saved block has three numbers, and the loaded
    // colour comes back with 1.
    ObjectAt<CScript_Color>(d, 7)->Set(CMath_Color(0.5f, 0.25f, 0.125f, 0.75f));

    CFile_Parser kText;
    CFile_Saver kSaver;
    kSaver.SaveToMemory(&kText, 0);
    ASSERT_EQ(kRun.kSystem.SendMessageToObjects(d, 5, 0, &kSaver), Res_Ok);
    kSaver.Close();
    // A block is a header, a brace, an optional setdata line and a closing brace. The String at 4
    // and the ObjectName at 5 both save as objectname without data. Floats are written with six
    // decimals, and the chosen ones, such as -1.25, are exact in binary, so they come back
    // unchanged.
    const Lines kValueBlocks = {
        L"addobject: int",           L"\t{", L"\tsetdata: 41", L"\t}",
        L"addobject: bool",          L"\t{", L"\tsetdata: 0", L"\t}",
        L"addobject: float",         L"\t{", L"\tsetdata: -1.250000", L"\t}",
        L"addobject: floatinterval", L"\t{", L"\tsetdata: 0.500000 2.000000", L"\t}",
        L"addobject: objectname",    L"\t{", L"\t}",
        L"addobject: objectname",    L"\t{", L"\t}",
        L"addobject: vector3",       L"\t{", L"\tsetdata: 4.000000 5.000000 6.000000", L"\t}",
        L"addobject: color",         L"\t{", L"\tsetdata: 0.500000 0.250000 0.125000", L"\t}",
    };
    Lines kExpected = kValueBlocks;
    // The arithmetic chain's objects follow, as their texts made them.
    for (const wchar_t* lpValue : {L"2", L"3", L"0", L"0", L"0", L"2"})
        for (const std::wstring& kLine : {std::wstring(L"addobject: int"), std::wstring(L"\t{"),
                                          L"\tsetdata: " + std::wstring(lpValue), std::wstring(L"\t}")})
            kExpected.push_back(kLine);
    for (const wchar_t* lpValue : {L"1.500000", L"0.000000"})
        for (const std::wstring& kLine : {std::wstring(L"addobject: float"), std::wstring(L"\t{"),
                                          L"\tsetdata: " + std::wstring(lpValue), std::wstring(L"\t}")})
            kExpected.push_back(kLine);
    // Then the typed arguments of its nodes: Int_Increment's Int, Float_Multiply's
    // three Floats, the nine Ints of Int_Divide, Int_Multiply and Int_Add.
    for (int i = 0; i < 13; ++i)
    {
        // Index 0 is the one Int, 1 to 3 are the three Floats and 4 to 12 the nine Ints, which
        // makes 13.
        const bool bFloat = i >= 1 && i <= 3;
        for (const std::wstring& kLine :
             {std::wstring(bFloat ? L"addobject: float" : L"addobject: int"), std::wstring(L"\t{"),
              std::wstring(bFloat ? L"\tsetdata: 0.000000" : L"\tsetdata: 0"), std::wstring(L"\t}")})
            kExpected.push_back(kLine);
    }
    // The whole text is compared: 27 blocks of four lines and two of three, 114 lines in all, so
    // an extra or misplaced line fails as well.
    EXPECT_EQ(TObject<CScript_Int>::LinesOf(kText), kExpected);

    CSampleScript kLoaded(kRun.kSystem, kValuesScript);
    CEngine_ScriptData* e = kLoaded.Data();
    ASSERT_NE(e, nullptr);
    kText.SetOffset(0);
    // Loading works because the second instance comes from the same script, so its objects meet
    // their blocks in the order they were saved.
    ASSERT_EQ(kRun.kSystem.SendMessageToObjects(e, 4, 0, &kText), Res_Ok);
    EXPECT_EQ(ObjectAt<CScript_Int>(e, 0)->GetInt(), 41);
    EXPECT_EQ(ObjectAt<CScript_Bool>(e, 1)->Get(), 0);
    EXPECT_FLOAT_EQ(ObjectAt<CScript_Float>(e, 2)->GetFloat(), -1.25f);
    EXPECT_FLOAT_EQ(ObjectAt<CScript_FloatInterval>(e, 3)->GetLow(), 0.5f);
    EXPECT_FLOAT_EQ(ObjectAt<CScript_FloatInterval>(e, 3)->GetHigh(), 2.0f);
    EXPECT_STREQ(ObjectAt<CScript_String>(e, 4)->GetKey(), ObjectAt<CScript_String>(d, 4)->GetKey());
    // The name is not stored: it comes from the node's text again.
    EXPECT_STREQ(ObjectAt<CScript_ObjectName>(e, 5)->Get(), L"gate");
    EXPECT_EQ(ObjectAt<CScript_Vector3>(e, 6)->GetVector3().z, 6.0f);
    CMath_Color c = ObjectAt<CScript_Color>(e, 7)->GetColor();
    EXPECT_FLOAT_EQ(c.b, 0.125f);
    EXPECT_EQ(c.a, 1.0f); // alpha is not stored
}

// Building the instance counts its objects; destroying it gives every count
// and every tracker record back.
TEST_F(ValuesScript, MemoryBackAfterDestroy)
{
    CSys_MemoryManager kManager;
    CSys_MemoryManager* lpPrevious = MM;
    CSampleScript kSample(kRun.kSystem, kValuesScript);
    // The constructor has already built an instance under the previous manager. It is destroyed
    // before MM changes, so its memory is given back to the manager that handed it out.
    kSample.kObject.DestroyScriptData();
    MM = &kManager;
    const int iCount = gdNumMemoryAllocations;
    const unsigned long dwRecords = kManager.GetNumAllocations();
    // Each round is measured against the same starting counts, so even one allocation kept per
    // round would show.
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_EQ(kSample.kObject.CreateScriptData(&kRun.kSystem), Res_Ok);
        ASSERT_NE(kSample.Data(), nullptr);
        // A lower bound only, not the exact number: building may allocate more than one block per
        // object.
        EXPECT_GE(kManager.GetNumAllocations(), dwRecords + 8);
        EXPECT_GE(gdNumMemoryAllocations, iCount + 8);
        kSample.kObject.DestroyScriptData();
        EXPECT_EQ(gdNumMemoryAllocations, iCount);
        EXPECT_EQ(kManager.GetNumAllocations(), dwRecords);
    }
    MM = lpPrevious;
}

// Operation 3 for the whole instance: one log line per value type that
// writes one, in the instance's order.
TEST_F(ValuesScript, WriteInfoToTheLog)
{
    CSampleScript kSample(kRun.kSystem, kValuesScript);
    ASSERT_NE(kSample.Data(), nullptr);
    // Collects the lines logged while the lambda runs, so the instance must be built beforehand to
    // keep its own messages out.
    Lines kLines = LoggedText([&] { kRun.kSystem.WriteScriptDataInfo(kSample.Data()); });
    // 27 lines for 29 objects, because the String and the ObjectName write none. The interval logs
    // under the float label, with both of its ends on one line.
    const Lines kExpected = {L"...int:   -7", L"...bool:  1", L"...float: 2.500000", L"...float: 3.000000 3.010000",
                             L"...vector3: 1.000000 2.000000 3.000000", L"...Color: 0.200000 0.400000 0.600000",
                             // the arithmetic chain's objects
                             L"...int:   2", L"...int:   3", L"...int:   0", L"...int:   0", L"...int:   0",
                             L"...int:   2", L"...float: 1.500000", L"...float: 0.000000",
                             // and its nodes' typed arguments
                             L"...int:   0", L"...float: 0.000000", L"...float: 0.000000", L"...float: 0.000000",
                             L"...int:   0", L"...int:   0", L"...int:   0", L"...int:   0", L"...int:   0",
                             L"...int:   0", L"...int:   0", L"...int:   0", L"...int:   0"};
    EXPECT_EQ(kLines, kExpected);
}
