// Mutated block text, plain and scrambled, UTF-16 and 8-bit, read line by
// line, block by block and as bytes: the reader never crashes, never reads
// past its data, and ends within a bounded time and memory per input.
#include "core_file_parser.h"
#include "core_file_saver.h"

#include "core_test_files.h"
#include "core_test_fuzz_blocktext.h"

#include <gtest/gtest.h>

namespace
{
// A small file as the saver writes it: nested blocks, binary data between
// lines, a long line.
fuzztest::Bytes SavedText(int bScrambled)
{
    CFile_Parser kTarget;
    CFile_Saver kSaver;
    kSaver.SaveToMemory(&kTarget, bScrambled);
    kSaver.Write(0, L"addfolder: outer");
    kSaver.StartBlock();
    kSaver.Write(0, L"addkey: inner key");
    kSaver.StartBlock();
    kSaver.Write(0, L"str: %s", std::wstring(300, L'y').c_str());
    kSaver.EndBlock();
    kSaver.Write(0, L"addbnodes: 1");
    const float kRaw[5] = {1, 2, 3, 4, 5};
    kSaver.WriteBinary(kRaw, sizeof(kRaw));
    kSaver.Write(0, L"");
    kSaver.EndBlock();
    kSaver.Close();
    return fuzztest::Bytes(kTarget.GetData(), kTarget.GetData() + kTarget.GetSize());
}
} // namespace

TEST(FileFuzz, MutatedBlockTextReadsWithinItsData)
{
    const fuzztest::Bytes kPlain = SavedText(0);
    fuzztest::CMutator kMutator(9001, {kPlain, SavedText(1), fuzztest::EightBit(kPlain)},
                                fuzztest::BlockFragments({L"addkey:", L"\x0001"}));
    fuzztest::CBounds kBounds;
    CTestFiles kFiles;
    for (size_t i = 0; i < 3000; ++i)
    {
        const fuzztest::Bytes kInput = kMutator.Next();
        kBounds.Begin();
        CFile_Parser kParser;
        if (i % 10 == 0)
        {
            // Through the disk, where scrambled files are recognised.
            kFiles.WithBytes(L"fuzz_block.txt", kInput);
            kParser.Load(kFiles.Path(L"fuzz_block.txt").c_str(), 0);
        }
        else
            kParser.AddMemory(kInput.data(), static_cast<unsigned long>(kInput.size()));
        wchar_t szLine[Parser_LineSize];
        unsigned long dwLines = 0;
        while (kParser.GetLine(szLine, i % 2 ? 7 : Parser_LineSize) == Res_Ok && ++dwLines < 100000)
            ASSERT_LE(kParser.GetOffset(), kParser.GetSize()) << "input " << i;
        kParser.Reset();
        while (kParser.GetBlockLine(szLine) == Res_Ok && ++dwLines < 200000)
            ASSERT_LT(wcslen(szLine), static_cast<size_t>(Parser_LineSize)) << "input " << i;
        kParser.Reset();
        kParser.GetLineThatStartsWith(L"addkey:", 1);
        unsigned char cBytes[64];
        kParser.SetOffset(static_cast<unsigned long>(i * 7));
        kParser.Read(cBytes, sizeof(cBytes));
        ASSERT_LE(kParser.GetOffset(), kParser.GetSize()) << "input " << i;
        if (!kBounds.End(i))
            break;
    }
}
