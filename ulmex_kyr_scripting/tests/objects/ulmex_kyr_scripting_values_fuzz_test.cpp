// Property: value objects built from any initial text, and objects loading
// any saved script section (cut at every line, then mutated), never crash
// or hang, keep String keys within their field, and leave the values whose
// lines are missing as they were.
#include "ulmex_kyr_scripting_test_objects.h"

#include "core_ggui_renderer.h"
#include "core_system_language.h"
#include "core_test_fuzz.h"

#include <gtest/gtest.h>

#include <random>

using namespace kyrscripttest;

namespace
{
typedef std::vector<std::wstring> Lines;

// One object of each value type, in a row, as a script instance holds them.
struct SRow
{
    explicit SRow(const std::vector<std::wstring>& kTexts, SScriptInitData* lpRecord = nullptr)
        : i(kTexts[0].c_str()), b(kTexts[1].c_str()), f(kTexts[2].c_str()), fi(kTexts[3].c_str()),
          s(kTexts[4].c_str(), lpRecord), o(kTexts[5].c_str()), v(kTexts[6].c_str()), c(kTexts[7].c_str())
    {
    }
    Lines Saved()
    {
        Lines k;
        for (const Lines& p : {i.Saved(), b.Saved(), f.Saved(), fi.Saved(), s.Saved(), o.Saved(), v.Saved(),
                               c.Saved()})
            k.insert(k.end(), p.begin(), p.end());
        return k;
    }
    void LoadFrom(CFile_Parser& k)
    {
        i.LoadFrom(k), b.LoadFrom(k), f.LoadFrom(k), fi.LoadFrom(k);
        s.LoadFrom(k), o.LoadFrom(k), v.LoadFrom(k), c.LoadFrom(k);
    }
    TObject<CScript_Int> i;
    TObject<CScript_Bool> b;
    TObject<CScript_Float> f;
    TObject<CScript_FloatInterval> fi;
    TObject<CScript_String> s;
    TObject<CScript_ObjectName> o;
    TObject<CScript_Vector3> v;
    TObject<CScript_Color> c;
};

const std::vector<std::wstring> kDefaults = {L"", L"", L"", L"", L"", L"", L"", L""};
const std::vector<std::wstring> kValues = {L"-7", L"1", L"2.5", L"3 4", L"key", L"gate", L"1 2 3", L"0.2 0.4 0.6"};
} // namespace

TEST(ScriptValuesFuzz, InitialTexts)
{
    std::vector<fuzztest::Bytes> kSeeds;
    for (const std::wstring& k : {std::wstring(L""), std::wstring(10000, L'9'), std::wstring(L"nan"),
                                  std::wstring(L"1e40"), std::wstring(L"-"), std::wstring(L"12garbage"),
                                  std::wstring(L"-1e40 nan inf"), std::wstring(L"0.5 0.25 0.125")})
        kSeeds.push_back(fuzztest::Wide(k, false));
    fuzztest::CMutator kMutator(5801, kSeeds, {fuzztest::Wide(L" ", false), fuzztest::Wide(L"e+", false),
                                               fuzztest::Wide(L"%s%n", false), fuzztest::Wide(L"\t-", false)});
    CSys_Language kLanguage;
    CG_Renderer kRenderer;
    kRenderer.SetLanguage(&kLanguage);
    SScriptInitData kRecord = {};
    kRecord.lpGuiRenderer = &kRenderer;
    fuzztest::CBounds kBounds;
    const int iCount = gdNumMemoryAllocations;
    for (size_t n = 0; n < 300; ++n)
    {
        fuzztest::Bytes kBytes = n < kSeeds.size() ? kSeeds[n] : kMutator.Next();
        std::wstring kText;
        for (size_t j = 0; j + 1 < kBytes.size(); j += 2)
            kText += static_cast<wchar_t>(kBytes[j] | (kBytes[j + 1] << 8));
        kText = kText.c_str(); // up to the first 0, as a node's text is
        kBounds.Begin();
        {
            SRow kRow(std::vector<std::wstring>(8, kText), &kRecord);
            EXPECT_LE(std::wcslen(kRow.s->GetKey()), 127u);
            Lines kSaved = kRow.Saved();
            EXPECT_FALSE(kSaved.empty());
            LoggedText([&] {
                kRow.i->Write(), kRow.b->Write(), kRow.f->Write(), kRow.fi->Write();
                kRow.v->Write(), kRow.c->Write();
            });
        }
        if (!kBounds.End(n))
            break;
    }
    EXPECT_EQ(gdNumMemoryAllocations, iCount);
}

// A section of eight objects cut after every line: the objects whose block
// is gone keep the values they were built with.
TEST(ScriptValuesFuzz, CutSections)
{
    SRow kSource(kValues);
    kSource.i->Set(41);
    kSource.o->Set(L"stored");
    kSource.v->Set(CMath_Vector3(5.0f, 5.0f, 5.0f));
    kSource.c->Set(CMath_Color(0.9f, 0.9f, 0.9f, 0.5f));
    const Lines kSection = kSource.Saved();
    // The first line of each object's block.
    std::vector<size_t> kStarts;
    for (size_t j = 0; j < kSection.size(); ++j)
        if (kSection[j].compare(0, 10, L"addobject:") == 0)
            kStarts.push_back(j);
    ASSERT_EQ(kStarts.size(), 8u);
    for (size_t dwCut = 0; dwCut <= kSection.size(); ++dwCut)
    {
        SCOPED_TRACE(dwCut);
        CFile_Parser kText;
        for (size_t j = 0; j < dwCut; ++j)
            kText.Write(L"%s", kSection[j].c_str());
        kText.SetOffset(0);
        SRow kRow(kValues);
        kRow.LoadFrom(kText);
        // Int is first: its value is there once its setdata line is.
        EXPECT_EQ(kRow.i->GetInt(), dwCut > 2 ? 41 : -7);
        EXPECT_EQ(kRow.v->GetVector3().z, dwCut > kStarts[6] + 2 ? 5.0f : 3.0f);
        EXPECT_FLOAT_EQ(kRow.c->GetColor().b, dwCut > kStarts[7] + 2 ? 0.9f : 0.6f);
        EXPECT_EQ(kRow.c->GetColor().a, 1.0f);
        EXPECT_STREQ(kRow.o->Get(), L"gate");
    }
}

TEST(ScriptValuesFuzz, MutatedSections)
{
    SRow kSource(kValues);
    Lines kSection = kSource.Saved();
    std::wstring kText;
    for (const std::wstring& k : kSection)
        kText += k + L"\r\n";
    fuzztest::CMutator kMutator(5802, {fuzztest::Wide(kText)},
                                {fuzztest::Wide(L"}\r\n", false), fuzztest::Wide(L"{\r\n", false),
                                 fuzztest::Wide(L"setdata: ", false), fuzztest::Wide(L"\tsetdata:\t1e40 nan\r\n", false),
                                 fuzztest::Wide(std::wstring(3000, L'8'), false)});
    fuzztest::CBounds kBounds;
    for (size_t n = 0; n < 400; ++n)
    {
        fuzztest::Bytes kBytes = kMutator.Next();
        CFile_Parser kParser;
        kParser.AddMemory(kBytes.data(), static_cast<unsigned long>(kBytes.size()));
        kParser.SetOffset(0);
        kBounds.Begin();
        {
            SRow kRow(kValues);
            kRow.LoadFrom(kParser);
            EXPECT_LE(std::wcslen(kRow.s->GetKey()), 127u);
        }
        if (!kBounds.End(n))
            break;
    }
}
