/*
 * Copies, loads and saves a character, and supplies the block-reading helpers that record loaders
 * share. Load lets the block reader hand it one keyword line at a time, then passes the parser to
 * the matching member, which reads its own block from there. Save writes the same keywords, so the
 * two must change together. Copying rebuilds the settings tree node by node and assigns the other
 * members directly.
 */
#include "game_kyr_common_character.h"

#include "game_kyr_common_blocks.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_system_text.h"

namespace
{
typedef TTree<CSys_Argument>::CTreeFolder SFolder;

// Copies every folder and key below lpSource into lpTarget, folder by folder
// through an explicit list (deep trees need no stack).
void CopyFolderContents(const SFolder* lpSource, SFolder* lpTarget)
{
    struct SPair
    {
        const SFolder* lpFrom;
        SFolder* lpTo;
    };
    TArray<SPair> kPending;
    SPair* lpFirst = kPending.Add();
    if (!lpFirst)
        return;
    *lpFirst = {lpSource, lpTarget};
    while (kPending.GetNumItems())
    {
        // Taken by value because the entry is deleted next and its place in the list is reused by
        // later pushes.
        SPair kPair = *kPending.GetLast();
        kPending.DeleteLast();
        kPair.lpTo->dwUserData = kPair.lpFrom->dwUserData;
        for (unsigned long i = 0; i < kPair.lpFrom->kKeys.GetNumItems(); ++i)
        {
            const TTree<CSys_Argument>::CTreeKey* lpKey = kPair.lpFrom->kKeys[i];
            TTree<CSys_Argument>::CTreeKey* lpCopy = kPair.lpTo->AppendKey(lpKey->kKeyName.Get());
            // Assigns only the argument part of the key, so the name and tree links that AppendKey
            // gave the copy stay its own.
            if (lpCopy)
                static_cast<CSys_Argument&>(*lpCopy) = static_cast<const CSys_Argument&>(*lpKey);
        }
        for (unsigned long i = 0; i < kPair.lpFrom->kSubFolders.GetNumItems(); ++i)
        {
            const SFolder* lpSub = kPair.lpFrom->kSubFolders[i];
            // Siblings are appended here in source order, so the copy keeps that order although
            // the list is worked from its end: with A and B, B is filled first but still stands
            // second.
            SFolder* lpCopy = kPair.lpTo->AppendFolder(lpSub->kName.Get());
            SPair* lpNext = lpCopy ? kPending.Add() : nullptr;
            if (lpNext)
                *lpNext = {lpSub, lpCopy};
        }
    }
}

// The two configs must differ: emptying the target first would otherwise wipe the source before it
// is read.
void CopyConfig(CSys_Config& kTarget, CSys_Config& kSource)
{
    kTarget.GetTree()->DeleteAll();
    CopyFolderContents(kSource.GetTree()->GetRootFolder(), kTarget.GetTree()->GetRootFolder());
}
} // namespace

CKyrCommon_Character::CKyrCommon_Character() : qwControlledEntity(NoEntity) { kVS.Reset(); }

CKyrCommon_Character::CKyrCommon_Character(const CKyrCommon_Character& kOther)
    : CFile_IOObject(kOther), kData(kOther.kData), kPlayerData(kOther.kPlayerData), kVS(kOther.kVS),
      qwControlledEntity(kOther.qwControlledEntity)
{
    // The cast only satisfies CopyConfig's non-const parameter; the source is read, not changed.
    CopyConfig(kConfig, const_cast<CKyrCommon_Character&>(kOther).kConfig);
}

CKyrCommon_Character& CKyrCommon_Character::operator=(const CKyrCommon_Character& kOther)
{
    if (this == &kOther)
        return *this;
    CopyConfig(kConfig, const_cast<CKyrCommon_Character&>(kOther).kConfig);
    kData = kOther.kData;
    kPlayerData = kOther.kPlayerData;
    kVS = kOther.kVS;
    qwControlledEntity = kOther.qwControlledEntity;
    return *this;
}

CKyrCommon_Character::~CKyrCommon_Character() {}

Result CKyrCommon_Character::Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    if (lpParser)
    {
        wchar_t szLine[Parser_LineSize];
        CKyrCommon_BlockReader kBlock(lpParser);
        while (kBlock.Next(szLine))
        {
            if (RecognizeWord(L"addcharacterconfig:", szLine))
            {
                kConfig.GetTree()->DeleteAll(); // the tree's reader appends
                kConfig.Load(lpParser, lpCallback);
            }
            else if (RecognizeWord(L"addcreaturedata:", szLine))
                kData.Load(lpParser, lpCallback);
            else if (RecognizeWord(L"addplayerdata:", szLine))
                kPlayerData.Load(lpParser, lpCallback);
            else if (RecognizeWord(L"addvs:", szLine))
                kVS.Load(lpParser);
        }
    }
    // Reached with a null parser too, which leaves the other members as they were.
    qwControlledEntity = NoEntity;
    return Res_Ok;
}

Result CKyrCommon_Character::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver || lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    lpSaver->Write(0, L"addcharacterconfig:");
    kConfig.Save(lpSaver);
    lpSaver->Write(0, L"addcreaturedata:");
    kData.Save(lpSaver);
    lpSaver->Write(0, L"addplayerdata:");
    kPlayerData.Save(lpSaver);
    lpSaver->Write(0, L"addvs:");
    kVS.Save(lpSaver);
    if (lpSaver->EndBlock() != Res_Ok)
        return Res_Error;
    // Results of the single writes are not checked above; a failure among them is picked up here
    // from the saver.
    return lpSaver->HasWriteFailed() ? Res_Error : Res_Ok;
}

Result CKyrCommon_Character::SetVS(CMath_VectorSpace kValue)
{
    kVS = kValue;
    return Res_Ok;
}

Result CKyrCommon_Character::SetControlledEntity(unsigned long long qwValue)
{
    qwControlledEntity = qwValue;
    return Res_Ok;
}

int KyrCommon_IsOpenLine(const wchar_t* lpLine) { return lpLine && lpLine[0] == L'{' && lpLine[1] == 0; }

// Depth counts the blocks still open, starting at 1 for the one already entered. The lines "a",
// "{", "b", "}", "}" take it to 2, back to 1, then to 0, where reading stops.
void KyrCommon_SkipOpenedBlock(CFile_Parser* lpParser)
{
    wchar_t szLine[Parser_LineSize];
    unsigned long dwDepth = 1;
    while (dwDepth)
    {
        // GetBlockLine fails both at "}" and at the end of the data, and the buffer tells them
        // apart. Without this reset, a "}" left from a nested block could be counted again at the
        // end.
        szLine[0] = 0;
        if (lpParser->GetBlockLine(szLine) != Res_Ok)
        {
            if (szLine[0] != L'}')
                return; // the end of the data
            --dwDepth;
        }
        else if (KyrCommon_IsOpenLine(szLine))
            ++dwDepth;
    }
}

// Create the reader before the block's own "{" is read, or the first nested block would be taken
// for it. From "{", "foo:", "{", "x", "}", "addvs:" the caller gets just "foo:" and "addvs:".
int CKyrCommon_BlockReader::Next(wchar_t* lpLine)
{
    for (;;)
    {
        if (lpParser->GetBlockLine(lpLine) != Res_Ok)
            return 0;
        if (!KyrCommon_IsOpenLine(lpLine))
            return 1;
        if (bOpened)
            KyrCommon_SkipOpenedBlock(lpParser);
        bOpened = 1;
    }
}
