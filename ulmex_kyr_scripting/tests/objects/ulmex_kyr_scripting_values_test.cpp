// The value types through their constructor callback: initial texts, the
// stored form and its reading back, the log lines, the callback's
// operations and their memory accounting, and String keys with the
// language.
#include "ulmex_kyr_scripting_test_objects.h"
#include "ulmex_kyr_scripting_test_run.h"

#include "core_system_memory.h"
#include "core_test_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <type_traits>

using namespace kyrscripttest;

namespace
{
// The same shape as TObject::Saved() returns, so a stored block is compared line by line with a
// plain EXPECT_EQ.
typedef std::vector<std::wstring> Lines;

// A block as the saver writes it at depth 0 (braces at the depth of the
// block's lines).
Lines Block(const wchar_t* lpWord, const wchar_t* lpSetData)
{
    // The word line has no indentation, the braces one tab: Block(L"int", L"-7") gives "addobject:
    // int", "\t{", "\tsetdata: -7" and "\t}".
    Lines k = {std::wstring(L"addobject: ") + lpWord, L"\t{"};
    // Null stands for a block without data, three lines long; an empty text would still add a
    // setdata line.
    if (lpSetData)
        k.push_back(std::wstring(L"\tsetdata: ") + lpSetData);
    k.push_back(L"\t}");
    return k;
}
} // namespace

// The initial texts of object nodes, and the fields they leave alone.
TEST(ScriptValues, InitialTexts)
{
    // All cases share one test body, so the name is what tells a reader of a failure which text
    // was being tried.
    struct SCase
    {
        const char* lpName;
        std::function<void()> kCheck;
    };
    const SCase kCases[] = {
        {"int", [] { EXPECT_EQ(TObject<CScript_Int>(L"-7")->GetInt(), -7); }},
        {"int with garbage after digits", [] { EXPECT_EQ(TObject<CScript_Int>(L"12abc")->GetInt(), 12); }},
        {"int empty and null", [] {
             EXPECT_EQ(TObject<CScript_Int>(L"")->GetInt(), 0);
             EXPECT_EQ(TObject<CScript_Int>(nullptr)->GetInt(), 0);
         }},
        {"bool", [] { EXPECT_EQ(TObject<CScript_Bool>(L"1")->Get(), 1); }},
        {"float", [] { EXPECT_FLOAT_EQ(TObject<CScript_Float>(L"2.5")->GetFloat(), 2.5f); }},
        {"interval 5 5 gets the gap", [] {
             // A high that is not above the low is replaced by the low plus 0.01, so 5 and 5
             // become 5 and 5.01.
             TObject<CScript_FloatInterval> k(L"5 5");
             EXPECT_FLOAT_EQ(k->GetLow(), 5.0f);
             EXPECT_FLOAT_EQ(k->GetHigh(), 5.01f);
         }},
        {"interval 3 1 gets the gap", [] {
             // Reversed bounds are not swapped: the low 3 stays, and the high 1 gives way to 3.01.
             TObject<CScript_FloatInterval> k(L"3 1");
             EXPECT_FLOAT_EQ(k->GetLow(), 3.0f);
             EXPECT_FLOAT_EQ(k->GetHigh(), 3.01f);
         }},
        {"interval keeps a wide gap", [] {
             TObject<CScript_FloatInterval> k(L"0.5 2");
             EXPECT_FLOAT_EQ(k->GetHigh(), 2.0f);
         }},
        {"interval empty is 0 1", [] {
             // The defaults are 0 and 1, not 0 and 0.01: the gap rule has nothing to correct here.
             TObject<CScript_FloatInterval> k(L"");
             EXPECT_FLOAT_EQ(k->GetLow(), 0.0f);
             EXPECT_FLOAT_EQ(k->GetHigh(), 1.0f);
         }},
        {"interval low only", [] {
             // With the high left out, the result is 2.51 and not the default 1, which would lie
             // below the low.
             TObject<CScript_FloatInterval> k(L"2.5");
             EXPECT_FLOAT_EQ(k->GetHigh(), 2.51f);
         }},
        {"interval set applies the gap", [] {
             TObject<CScript_FloatInterval> k(L"");
             // Set corrects its arguments as the initial text does; loading a stored block does
             // not (see StoredForms).
             k->Set(4.0f, 4.0f);
             EXPECT_FLOAT_EQ(k->GetHigh(), 4.01f);
         }},
        {"vector3", [] {
             // The TObject is a temporary that destroys its script object at the end of this
             // statement, so the vector has to be taken by value.
             CMath_Vector3 v = TObject<CScript_Vector3>(L"1 2 3")->GetVector3();
             EXPECT_EQ(v.x, 1.0f);
             EXPECT_EQ(v.y, 2.0f);
             EXPECT_EQ(v.z, 3.0f);
         }},
        {"vector3 partly given", [] {
             CMath_Vector3 v = TObject<CScript_Vector3>(L"1 2")->GetVector3();
             EXPECT_EQ(v.y, 2.0f);
             EXPECT_EQ(v.z, 0.0f);
         }},
        {"color keeps alpha 1", [] {
             CMath_Color c = TObject<CScript_Color>(L"0.2 0.4 0.6")->GetColor();
             EXPECT_FLOAT_EQ(c.r, 0.2f);
             EXPECT_FLOAT_EQ(c.b, 0.6f);
             EXPECT_EQ(c.a, 1.0f);
         }},
        {"object name takes the whole text", [] {
             EXPECT_STREQ(TObject<CScript_ObjectName>(L"gate of the north")->Get(), L"gate of the north");
         }},
        {"string without a record stays empty", [] {
             // The second constructor argument is left at null, so the String has no way to a
             // language. It then drops the key as well, although the text named one.
             TObject<CScript_String> k(L"some\\key");
             EXPECT_EQ(k->Get(), nullptr);
             EXPECT_STREQ(k->GetKey(), L"");
         }},
        {"float rounds down", [] {
             // The conversion is a floor and not a cast: -0.5 gives -1 where truncation would give
             // 0. For positive values such as 2.9 both give 2.
             EXPECT_EQ(TObject<CScript_Float>(L"-0.5")->GetInt(), -1);
             EXPECT_EQ(TObject<CScript_Float>(L"2.9")->GetInt(), 2);
         }},
        {"int, colour and vector views", [] {
             EXPECT_EQ(TObject<CScript_Int>(L"-3")->GetFloat(), -3.0f);
             // An Int seen as a vector carries its value in z too.
             EXPECT_EQ(TObject<CScript_Int>(L"4")->GetVector3().z, 4.0f);
             EXPECT_EQ(TObject<CScript_Color>(L"1.5 0 0")->GetInt(), 1);
             // Vectors follow the floor rule of Float: -1.5 becomes -2, not -1.
             EXPECT_EQ(TObject<CScript_Vector3>(L"-1.5 0 0")->GetInt(), -2);
         }},
    };
    for (const SCase& k : kCases)
    {
        SCOPED_TRACE(k.lpName);
        k.kCheck();
    }
}

// Save writes its block; Load reads it back and stops after its "}".
TEST(ScriptValues, StoredForms)
{
    {
        // The text "1 2 3" comes back with six decimals, because the block is written from the
        // parsed numbers and not from the original text.
        TObject<CScript_Vector3> k(L"1 2 3");
        EXPECT_EQ(k.Saved(), Block(L"vector3", L"1.000000 2.000000 3.000000"));
        TObject<CScript_Vector3> kLoaded(L"");
        kLoaded.Load(k.Saved());
        EXPECT_EQ(kLoaded->GetVector3().z, 3.0f);
    }
    {
        TObject<CScript_FloatInterval> k(L"0.5 2");
        EXPECT_EQ(k.Saved(), Block(L"floatinterval", L"0.500000 2.000000"));
        // A loaded interval keeps what was stored, gap or none.
        TObject<CScript_FloatInterval> kLoaded(L"");
        kLoaded.Load(Block(L"floatinterval", L"3 1"));
        EXPECT_FLOAT_EQ(kLoaded->GetLow(), 3.0f);
        // As an initial text the same "3 1" would give a high of 3.01, so this value shows that
        // loading bypasses the gap rule.
        EXPECT_FLOAT_EQ(kLoaded->GetHigh(), 1.0f);
    }
    {
        TObject<CScript_Color> k(L"");
        // The alpha of 0.5 is set on purpose: the expected block has three numbers, so alpha is
        // lost on saving.
        k->Set(CMath_Color(0.2f, 0.4f, 0.6f, 0.5f));
        EXPECT_EQ(k.Saved(), Block(L"color", L"0.200000 0.400000 0.600000"));
        TObject<CScript_Color> kLoaded(L"");
        // A distinctive alpha in the target tells the outcomes apart: 0.25 afterwards means
        // loading left it alone, while 1 would mean a reset and 0.5 a stored value.
        kLoaded->Set(CMath_Color(0.0f, 0.0f, 0.0f, 0.25f));
        kLoaded.Load(k.Saved());
        EXPECT_FLOAT_EQ(kLoaded->GetColor().g, 0.4f);
        EXPECT_FLOAT_EQ(kLoaded->GetColor().a, 0.25f);
    }
    {
        TObject<CScript_Int> k(L"-7");
        EXPECT_EQ(k.Saved(), Block(L"int", L"-7"));
        TObject<CScript_Bool> b(L"1");
        EXPECT_EQ(b.Saved(), Block(L"bool", L"1"));
        TObject<CScript_Float> f(L"2.5");
        EXPECT_EQ(f.Saved(), Block(L"float", L"2.500000"));
    }
    {
        // The name lives only in the node's text: its block is empty, and a
        // fresh object loading it stays empty.
        TObject<CScript_ObjectName> k(L"gate");
        EXPECT_EQ(k.Saved(), Block(L"objectname", nullptr));
        TObject<CScript_ObjectName> kLoaded(L"");
        kLoaded.Load(k.Saved());
        EXPECT_STREQ(kLoaded->Get(), L"");
        // The reader does accept a setdata line for a name, and takes all of it, blank included.
        kLoaded.Load(Block(L"objectname", L"north gate"));
        EXPECT_STREQ(kLoaded->Get(), L"north gate");
        TObject<CScript_String> s(L"key");
        // A String is stored under the word objectname, also without data, so neither key nor text
        // is in its block.
        EXPECT_EQ(s.Saved(), Block(L"objectname", nullptr));
    }
}

// Each object reads exactly its own block: three in a row come back in
// order, and the line after them is still there.
TEST(ScriptValues, LoadConsumesItsOwnLines)
{
    TObject<CScript_Int> a(L"1"), c(L"3");
    TObject<CScript_String> b(L"key");
    Lines kSection = a.Saved();
    // The String's block has no setdata line and sits between two Ints. A reader that ran past its
    // "}" would swallow the start of the third block, and z would not become 3.
    for (const Lines& k : {b.Saved(), c.Saved()})
        kSection.insert(kSection.end(), k.begin(), k.end());
    kSection.push_back(L"after");
    CFile_Parser kText;
    // The line goes through "%s" so that a percent sign in it could not be taken for a format.
    for (const std::wstring& kLine : kSection)
        kText.Write(L"%s", kLine.c_str());
    // Writing and reading share one position, so it must return to the start before the first
    // load.
    kText.SetOffset(0);
    TObject<CScript_Int> x(L""), z(L"");
    TObject<CScript_String> y(L"");
    // The three loads share one parser and each begins where the one before stopped; their order
    // has to be that of the blocks.
    EXPECT_EQ(x.LoadFrom(kText), Res_Ok);
    EXPECT_EQ(y.LoadFrom(kText), Res_Ok);
    EXPECT_EQ(z.LoadFrom(kText), Res_Ok);
    EXPECT_EQ(x->GetInt(), 1);
    EXPECT_EQ(z->GetInt(), 3);
    wchar_t szLine[Parser_LineSize] = L"";
    // Empty pieces are skipped, since the reader ends a line at CR and again at LF. The loop ends
    // at the first line with text, or when the reader fails.
    while (kText.GetBlockLine(szLine) == Res_Ok && !szLine[0])
        ;
    EXPECT_STREQ(szLine, L"after");
}

// Operation 3 takes the object's slot itself, not an SObjectInit. Eight objects are asked to log
// but six lines are expected: String and ObjectName write none. The interval logs under the word
// "float:", just like Float.
TEST(ScriptValues, WriteLines)
{
    TObject<CScript_Int> i(L"-7");
    TObject<CScript_Bool> b(L"1");
    TObject<CScript_Float> f(L"2.5");
    TObject<CScript_FloatInterval> fi(L"0.5 2");
    TObject<CScript_Vector3> v(L"1 2 3");
    TObject<CScript_Color> c(L"0.2 0.4 0.6");
    TObject<CScript_String> s(L"key");
    TObject<CScript_ObjectName> o(L"gate");
    // The objects are made before the capture starts, so nothing that creation might log can mix
    // with these lines.
    Lines kLines = LoggedText([&] {
        ObjectConstructor<CScript_Int>(3, 0, i.lpSlot);
        ObjectConstructor<CScript_Bool>(3, 0, b.lpSlot);
        ObjectConstructor<CScript_Float>(3, 0, f.lpSlot);
        ObjectConstructor<CScript_FloatInterval>(3, 0, fi.lpSlot);
        ObjectConstructor<CScript_Vector3>(3, 0, v.lpSlot);
        ObjectConstructor<CScript_Color>(3, 0, c.lpSlot);
        ObjectConstructor<CScript_String>(3, 0, s.lpSlot);
        ObjectConstructor<CScript_ObjectName>(3, 0, o.lpSlot);
    });
    const Lines kExpected = {L"...int:   -7",
                             L"...bool:  1",
                             L"...float: 2.500000",
                             L"...float: 0.500000 2.000000",
                             L"...vector3: 1.000000 2.000000 3.000000",
                             L"...Color: 0.200000 0.400000 0.600000"};
    EXPECT_EQ(kLines, kExpected);
}

// The callback's operations at their edges.
TEST(ScriptValues, ConstructorOperations)
{
    // Operation 0 stores its second argument as the class's type ID. That ID is static and shared
    // by the whole process, so it is kept here and put back after the check; other code compares
    // slots against it.
    const unsigned long dwKept = CScript_Float::dwTypeID;
    EXPECT_EQ(ObjectConstructor<CScript_Float>(0, 42, nullptr), Res_Ok);
    EXPECT_EQ(CScript_Float::dwTypeID, 42u);
    CScript_Float::dwTypeID = dwKept;

    // A null argument is an error for creation, while destruction and logging accept it and do
    // nothing that fails.
    EXPECT_EQ(ObjectConstructor<CScript_Int>(1, 0, nullptr), Res_Error);
    EXPECT_EQ(ObjectConstructor<CScript_Int>(2, 0, nullptr), Res_Ok);
    EXPECT_EQ(ObjectConstructor<CScript_Int>(3, 0, nullptr), Res_Ok);
    TObject<CScript_Int> k(L"5");
    // The address of this variable is a valid slot pointer whose slot holds no object, which
    // differs from having no slot pointer at all.
    void* lpEmpty = nullptr;
    CFile_Parser kParser;
    CFile_Saver kSaver;
    // Each of the three records lacks one thing: the parser or saver, the object, or the slot
    // pointer.
    CEngine_ScriptSystem::SObjectInit kNoParser = {nullptr, nullptr, &k.lpSlot, nullptr};
    CEngine_ScriptSystem::SObjectInit kNoObject = {nullptr, nullptr, &lpEmpty, &kParser};
    CEngine_ScriptSystem::SObjectInit kNoSlot = {nullptr, nullptr, nullptr, &kSaver};
    // Both operations run over the same records, so loading meets a saver in kNoSlot and saving a
    // parser in kNoObject. The callback must therefore refuse the missing slot or object before it
    // uses the user data as its own type.
    for (unsigned long dwOperation : {4ul, 5ul})
    {
        EXPECT_EQ(ObjectConstructor<CScript_Int>(dwOperation, 0, nullptr), Res_Error);
        EXPECT_EQ(ObjectConstructor<CScript_Int>(dwOperation, 0, &kNoParser), Res_Error);
        EXPECT_EQ(ObjectConstructor<CScript_Int>(dwOperation, 0, &kNoObject), Res_Error);
        EXPECT_EQ(ObjectConstructor<CScript_Int>(dwOperation, 0, &kNoSlot), Res_Error);
    }
    // Operation 7 does nothing.
    CEngine_ScriptSystem::SObjectInit kAny = {nullptr, nullptr, &k.lpSlot, nullptr};
    EXPECT_EQ(ObjectConstructor<CScript_Int>(7, 0, &kAny), Res_Ok);
    EXPECT_EQ(ObjectConstructor<CScript_String>(7, 3, nullptr), Res_Ok);
    // The value still being 5 covers the refused loads above as well as operation 7.
    EXPECT_EQ(k->GetInt(), 5);

    // Copies carry every value.
    TObject<CScript_Color> c(L"0.1 0.2 0.3");
    CScript_Color kCopy(*c);
    kCopy = *c;
    EXPECT_FLOAT_EQ(kCopy.GetColor().g, 0.2f);
    TObject<CScript_ObjectName> n(L"gate");
    CScript_ObjectName kName(*n);
    EXPECT_STREQ(kName.Get(), L"gate");
}

// Creation reports to the tracker and the count; destruction takes both back.
TEST(ScriptValues, MemoryAccounting)
{
    CSys_MemoryManager kManager;
    CSys_MemoryManager* lpPrevious = MM;
    // The tracker has to be in place before the object is made, and stay there until it is
    // destroyed, so that both reports reach the same manager.
    MM = &kManager;
    // Other objects may be alive already, so the checks compare against these starting values and
    // not against zero.
    const int iCount = gdNumMemoryAllocations;
    const unsigned long dwRecords = kManager.GetNumAllocations();
    {
        // The braces around this object matter: its destructor must run before the counts are read
        // again below.
        TObject<CScript_Vector3> k(L"1 2 3");
        EXPECT_EQ(gdNumMemoryAllocations, iCount + 1);
        EXPECT_EQ(kManager.GetNumAllocations(), dwRecords + 1);
        EXPECT_EQ(kManager.GetAllocatedMemory() >= sizeof(CScript_Vector3), true);
    }
    EXPECT_EQ(gdNumMemoryAllocations, iCount);
    EXPECT_EQ(kManager.GetNumAllocations(), dwRecords);
    // kManager is local, so the global pointer must let go of it before the test returns.
    MM = lpPrevious;
    // Without a tracker only the count moves.
    {
        TObject<CScript_Int> k(L"1");
        EXPECT_EQ(gdNumMemoryAllocations, iCount + 1);
    }
    EXPECT_EQ(gdNumMemoryAllocations, iCount);
}

// String keys with a language: a key of 127 characters is kept whole; a
// longer one is cut to 127 in the key field, and its text is looked up with
// the whole key (so the cut key's text is not taken by mistake).
TEST(ScriptValues, StringKeysAndLanguage)
{
    const std::wstring kKey127(127, L'k');
    CTestFiles kFiles;
    std::wstring kPath = kFiles.Path(L"keys.txt");
    {
        // The file is written in the language format, an addkey line followed by a block with the
        // text, and closed before the language reads it.
        CFile_Saver kSaver;
        ASSERT_EQ(kSaver.Save(kPath.c_str(), 0), Res_Ok);
        kSaver.Write(0, L"addkey: %s", kKey127.c_str());
        kSaver.StartBlock();
        kSaver.Write(0, L"seven score less thirteen");
        kSaver.EndBlock();
        kSaver.Write(0, L"addkey: test\\greeting");
        kSaver.StartBlock();
        kSaver.Write(0, L"Hello");
        kSaver.EndBlock();
        kSaver.Close();
    }
    // The order of declaration counts: the renderer holds a pointer to the language and the record
    // one to the renderer. Destruction runs backwards, so the Strings go first and the language
    // last.
    CSys_Language kLanguage;
    ASSERT_EQ(kLanguage.AppendFromFile(kPath.c_str(), 0), Res_Ok);
    CG_Renderer kRenderer;
    kRenderer.SetLanguage(&kLanguage);
    // All other pointers stay null; a String finds its language through the renderer alone.
    SScriptInitData kRecord = {};
    kRecord.lpGuiRenderer = &kRenderer;

    TObject<CScript_String> kGreeting(L"test\\greeting", &kRecord);
    ASSERT_NE(kGreeting->Get(), nullptr);
    EXPECT_STREQ(kGreeting->Get()->Get(), L"Hello");
    EXPECT_STREQ(kGreeting->GetKey(), L"test\\greeting");

    TObject<CScript_String> k127(kKey127.c_str(), &kRecord);
    EXPECT_EQ(k127->GetKey(), kKey127);
    ASSERT_NE(k127->Get(), nullptr);
    EXPECT_STREQ(k127->Get()->Get(), L"seven score less thirteen");
    // 128 is the first length that is cut, 3000 lies far beyond the field.
    for (size_t dwLength : {128u, 3000u})
    {
        SCOPED_TRACE(dwLength);
        std::wstring kLong(dwLength, L'k');
        TObject<CScript_String> k(kLong.c_str(), &kRecord);
        EXPECT_EQ(k->GetKey(), kKey127);
        ASSERT_NE(k->Get(), nullptr);
        // This compares pointers: the String must hold the very text object that the language
        // returns for the uncut key.
        EXPECT_EQ(k->Get(), kLanguage.GetText(kLong.c_str()));
        // This is the text of the 127-character key, which a lookup with the cut key would have
        // found.
        EXPECT_STRNE(k->Get()->Get(), L"seven score less thirteen");
    }
    // The world editor's record: no renderer, no text, no key.
    SScriptInitData kEditor = {};
    // The same key was found above with a renderer, so the missing renderer is the only
    // difference.
    TObject<CScript_String> kNone(L"test\\greeting", &kEditor);
    EXPECT_EQ(kNone->Get(), nullptr);
    EXPECT_STREQ(kNone->GetKey(), L"");
}

// The host's record: eight pointers in order, copied as a whole.
TEST(ScriptInitData, EightPointersCopiedWhole)
{
    static_assert(sizeof(SScriptInitData) == 8 * sizeof(void*), "eight pointers");
    static_assert(std::is_trivially_copyable<SScriptInitData>::value, "copied as a whole");
    // Offsets count from 0, so the fourth field lies behind three pointers: byte 24 where a
    // pointer has 8 bytes. A field added, removed or moved ahead of it stops the build.
    static_assert(offsetof(SScriptInitData, lpGuiRenderer) == 3 * sizeof(void*), "field 4");
    static_assert(offsetof(SScriptInitData, lpScriptEntity) == 6 * sizeof(void*), "field 7");
    SScriptInitData a = {};
    int iHost = 0;
    a.lpHostData = &iHost;
    // The address serves only as a non-null value; nothing follows it as a world.
    a.lpWorld = reinterpret_cast<CKyr_World*>(&iHost);
    SScriptInitData b = {};
    b = a;
    // Comparing raw bytes is valid because eight pointers fill the whole size, leaving no padding
    // with undefined content.
    EXPECT_EQ(std::memcmp(&a, &b, sizeof(a)), 0);
}
