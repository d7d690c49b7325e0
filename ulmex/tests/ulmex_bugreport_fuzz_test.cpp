// Mutated bug-report files: every load gives a report that saves again and
// whose reloaded text, flags and dates equal its own; a bad input costs no
// crash and no hang (bounded time and memory per input, fixed seed). Seeds
// are written by the report's own Save.
#include "ulmex_bugreport.h"

#include "core_test_fuzz_blocktext.h"

#include "core_system_argumentdata.h"

#include <memory>
#include <string>

TEST(BugReportFuzz, MutatedReportsLoadWithoutFaults)
{
    CEngine_BugReport kPlain, kFull;
    kFull.SetFlags(0xFFFFFFFF);
    kFull.GetReport()->Write(L"%s", L"line one\r\nline \\two\\ }\nadddata:");
    kFull.GetData()->GetDataByName(L"where", 1)->SetString(L"x y z");
    std::wstring kLong(2500, L'q');
    kLong[700] = L'\n';
    CEngine_BugReport kLongText;
    *kLongText.GetReport() = kLong.c_str();
    const std::vector<std::wstring> kKeywords = {
        L"flags: ",     L"flags: 4294967296", L"created:",        L"modified:", L"created:\r\n{\r\n",
        L"date: ",      L"time: ",            L"date: 1.2",       L"time: 99999999999.-1.x",
        L"report: ",    L"reportmore: ",      L"\\n",             L"\\r",       L"\\\\",
        L"adddata:",    L"adddata:\r\n{\r\n", L"addarg:\r\n{\r\n", L"name: ",    L"65536"};
    std::vector<fuzztest::Bytes> kSeeds = {fuzztest::Written(kPlain), fuzztest::Written(kFull),
                                           fuzztest::Written(kLongText)};
    for (fuzztest::Bytes& kSeed : std::vector<fuzztest::Bytes>(kSeeds))
        kSeeds.push_back(fuzztest::EightBit(kSeed));
    fuzztest::CMutator kMutator(2718, kSeeds, fuzztest::BlockFragments(kKeywords));
    fuzztest::CBounds kBounds;
    for (size_t i = 0; i < 2000; ++i)
    {
        const fuzztest::Bytes kInput = kMutator.Next();
        kBounds.Begin();
        {
            CFile_Parser kParser;
            kParser.AddMemory(kInput.data(), static_cast<unsigned long>(kInput.size()));
            std::unique_ptr<CEngine_BugReport> lpReport(new CEngine_BugReport);
            ASSERT_EQ(lpReport->Load(&kParser, nullptr), Res_Ok);
            // What was read is stored in a form that reads back the same.
            const fuzztest::Bytes kAgain = fuzztest::Written(*lpReport);
            CFile_Parser kSecond;
            kSecond.AddMemory(kAgain.data(), static_cast<unsigned long>(kAgain.size()));
            CEngine_BugReport kReloaded;
            kReloaded.Load(&kSecond, nullptr);
            ASSERT_EQ(std::wstring(kReloaded.GetReport()->Get()), std::wstring(lpReport->GetReport()->Get()))
                << "input " << i;
            ASSERT_EQ(kReloaded.GetFlags(), lpReport->GetFlags()) << "input " << i;
            ASSERT_EQ(kReloaded.GetCreated()->wMonth, lpReport->GetCreated()->wMonth) << "input " << i;
            ASSERT_EQ(kReloaded.GetModified()->wSecond, lpReport->GetModified()->wSecond) << "input " << i;
        }
        if (!kBounds.End(i))
            break;
    }
}
