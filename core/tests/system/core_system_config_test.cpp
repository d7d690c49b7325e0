/*
 * Writes typed values under backslash paths, reads them back through a table of cases, and sends a
 * configuration through a file. The last part of a path names the key and the parts before it name
 * folders. Writing creates missing folders, while reading creates at most the key itself.
 */
#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_system_config.h"
#include "core_test_files.h"

#include <gtest/gtest.h>

#include <string>

TEST(CSysConfigTest, TypedReadsAndWrites)
{
    CSys_Config c;
    EXPECT_EQ(c.WriteFloat(L"video\\gamma", 1.5f), 1);
    EXPECT_EQ(c.WriteInt(L"video\\modes\\width", 1280), 1);
    // The leading '>' is not part of the name: this value is read below as sound\on, and the width
    // is read with the mark though it was written without.
    EXPECT_EQ(c.WriteBool(L">sound\\on", 1), 1);
    // An empty path names no key, so the write is refused.
    EXPECT_EQ(c.WriteInt(L"", 1), 0);

    struct Case { const wchar_t* path; int type; int result; double value; };
    // type: 0 bool, 1 int, 2 float
    const Case cases[] = {
        {L"video\\gamma", 2, 1, 1.5},
        {L"video\\gamma", 1, 1, 0},           // another type reads as 0
        {L"video\\modes\\width", 1, 1, 1280},
        {L">video\\modes\\width", 0, 1, 0},
        {L"sound\\on", 0, 1, 1},
        {L"sound\\missing", 0, 1, 0},         // created empty
        {L"nowhere\\gamma", 2, 0, -7},        // folder missing: value untouched
        {L"video\\none\\x", 1, 0, -7},
    };
    for (const Case& k : cases)
    {
        // Starting at -7, a value no write here uses, tells an output left alone from one set to
        // 0. A missing folder gives result 0 and keeps -7; a wrong type or a missing key gives
        // result 1 and the value 0.
        int b = -7, i = -7;
        float f = -7;
        int r = k.type == 0 ? c.ReadBool(k.path, b) : k.type == 1 ? c.ReadInt(k.path, i) : c.ReadFloat(k.path, f);
        double v = k.type == 0 ? b : k.type == 1 ? i : f;
        EXPECT_EQ(r, k.result) << k.path;
        EXPECT_EQ(v, k.value) << k.path;
    }
    EXPECT_NE(c.GetTree()->CreateKey(L"sound\\missing", 0, nullptr), nullptr);
}

TEST(CSysConfigTest, SaveAndLoad)
{
    CTestFiles files;
    std::wstring path = files.Path(L"config.txt");
    CSys_Config c;
    c.WriteInt(L"game\\level", 7);
    c.WriteFloat(L"game\\speed", 0.25f);
    int b = 5;
    c.ReadBool(L"game\\empty", b); // leaves an empty key, which is saved too
    {
        CFile_Saver s;
        ASSERT_EQ(s.Save(path.c_str(), 0), Res_Ok);
        EXPECT_EQ(c.Save(&s), Res_Ok);
        s.Close();
    }
    CFile_Parser p;
    ASSERT_EQ(p.Load(path.c_str(), 0), Res_Ok);
    CSys_Config back;
    EXPECT_EQ(back.Load(&p, nullptr), Res_Ok);
    int i = 0;
    float f = 0;
    EXPECT_EQ(back.ReadInt(L"game\\level", i), 1);
    EXPECT_EQ(i, 7);
    EXPECT_EQ(back.ReadFloat(L"game\\speed", f), 1);
    // An exact compare works because 0.25 has an exact binary form and fits in few decimals.
    EXPECT_EQ(f, 0.25f);
    CSys_Argument* lpEmpty = back.GetTree()->CreateKey(L"game\\empty", 0, nullptr);
    ASSERT_NE(lpEmpty, nullptr);
    // The empty key must come back without a type, not as a bool of 0.
    EXPECT_EQ(lpEmpty->GetType(), static_cast<unsigned long>(CSys_ArgumentData::Type_None));
}
