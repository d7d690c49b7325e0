/*
 * Keeps one player account in memory and moves it to and from the block text of its file. Load
 * empties the login, the password and the characters, then sends each line it recognizes to its
 * own step; a character reads its block from the same parser, so it must consume exactly that
 * block. An old clear password is hashed on the way in through the same SetPassword that callers
 * use, so Save can write the stored value as it stands. File name, file time and the exist flag
 * are plain values that neither Load nor Save touches.
 */
#include "game_kyr_server_user.h"

#include "game_kyr_server_password.h"

#include "game_kyr_common_blocks.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_system_log.h"
#include "core_system_text.h"

#include <windows.h>

#include <cwchar>

namespace
{
// Copies at most dwSize - 1 characters and terminates.
void CopyCut(wchar_t* lpTarget, unsigned long dwSize, const wchar_t* lpSource)
{
    // dwSize must be at least 1: the arithmetic is unsigned, so dwSize - 1 would wrap at 0. With a
    // size of 64, a name of 100 characters keeps its first 63.
    size_t n = lpSource ? std::wcslen(lpSource) : 0;
    if (n > dwSize - 1)
        n = dwSize - 1;
    if (n)
        std::wmemcpy(lpTarget, lpSource, n);
    lpTarget[n] = 0;
}

// The line's value after its keyword and the blanks that follow, moved to
// the line's start (inner blanks kept); empty when the line is the keyword
// alone. The keyword is written into lpWord (as long as the line).
wchar_t* TakeValue(wchar_t* lpLine, wchar_t* lpWord)
{
    if (MoveString(lpLine, lpWord) != Res_Ok)
        lpLine[0] = 0;
    return lpLine;
}
} // namespace

CKyrServer_User::CKyrServer_User() : bExist(1), bWarnedFull(0)
{
    szLogin[0] = 0;
    szPassword[0] = 0;
    szFileName[0] = 0;
    dwFileTime[0] = dwFileTime[1] = 0;
}

CKyrServer_User::~CKyrServer_User() {}

Result CKyrServer_User::Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    // The reset comes before the parser check, so a null parser still yields an emptied record and
    // Res_Ok.
    szLogin[0] = 0;
    szPassword[0] = 0;
    kCharacters.DeleteAll();
    bWarnedFull = 0;
    if (!lpParser)
        return Res_Ok;
    wchar_t szLine[Parser_LineSize];
    wchar_t szWord[Parser_LineSize];
    CKyrCommon_BlockReader kBlock(lpParser);
    while (kBlock.Next(szLine))
    {
        if (RecognizeWord(L"account:", szLine))
            CopyCut(szLogin, LoginLength, TakeValue(szLine, szWord));
        else if (RecognizeWord(L"password:", szLine))
        {
            StorePasswordValue(TakeValue(szLine, szWord), lpParser);
            SecureZeroMemory(szLine, sizeof(szLine)); // the value moved forward: its old copy is behind it
        }
        else if (RecognizeWord(L"addcharacter:", szLine))
            LoadCharacter(lpParser, lpCallback);
    }
    return Res_Ok;
}

void CKyrServer_User::LoadCharacter(CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    // The limit is tested before Add, so no character is allocated beyond it. A null pointer
    // stands for both a full list and a failed Add.
    CKyrCommon_Character* lpCharacter = kCharacters.GetNumItems() < MaxLoadedCharacters ? kCharacters.Add() : nullptr;
    if (lpCharacter)
    {
        lpCharacter->Load(lpParser, lpCallback);
        return;
    }
    // Too many characters, or out of memory: the block is read and dropped.
    if (Log && kCharacters.GetNumItems() == MaxLoadedCharacters && !bWarnedFull)
        Log->Write(Log_Warning, L"KyrServer_User: \"%s\" holds more than %d characters; the rest are skipped",
                   lpParser->GetFilename(), static_cast<int>(MaxLoadedCharacters));
    bWarnedFull = 1;
    wchar_t szLine[Parser_LineSize];
    // Skips blank lines up to the first line with text. The buffer is cleared before each read, so
    // a failed read does not leave the previous line to be taken for an opening brace.
    do
        szLine[0] = 0;
    while (lpParser->GetBlockLine(szLine) == Res_Ok && !KyrCommon_IsOpenLine(szLine) && !szLine[0]);
    if (KyrCommon_IsOpenLine(szLine))
        KyrCommon_SkipOpenedBlock(lpParser);
}

void CKyrServer_User::StorePasswordValue(wchar_t* lpValue, CFile_Parser* lpParser)
{
    // A token must not reach SetPassword, which would hash the token itself and lose the password.
    // Its 118 characters fit into szPassword uncut.
    if (!lpValue[0] || KyrServer_IsPasswordHash(lpValue))
    {
        CopyCut(szPassword, PasswordLength, lpValue);
        return;
    }
    // An old clear password: only the fact is logged, never the text.
    const Result eHashed = SetPassword(lpValue);
    // After a failure szPassword is already empty, because the hash function clears its output
    // first; the clear text is not kept as a fallback.
    if (Log)
        Log->Write(eHashed == Res_Ok ? Log_Normal : Log_Warning,
                   eHashed == Res_Ok ? L"KyrServer_User: an old clear password in \"%s\" was hashed; the next save "
                                       L"stores the hash"
                                     : L"KyrServer_User: an old clear password in \"%s\" could not be hashed; it is "
                                       L"dropped",
                   lpParser->GetFilename());
}

Result CKyrServer_User::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver || lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    lpSaver->Write(0, L"account: %s", szLogin);
    lpSaver->Write(0, L"password: %s", szPassword);
    // A character that fails to save does not end the loop: the others are still written and the
    // block is still closed, and the error is returned at the end.
    Result eResult = Res_Ok;
    for (unsigned long i = 0; i < kCharacters.GetNumItems(); ++i)
    {
        lpSaver->Write(0, L"addcharacter:");
        if (kCharacters[i]->Save(lpSaver) != Res_Ok)
            eResult = Res_Error;
    }
    // The results of the single Write calls are not looked at; HasWriteFailed reports them here
    // together.
    if (lpSaver->EndBlock() != Res_Ok || lpSaver->HasWriteFailed())
        return Res_Error;
    return eResult;
}

Result CKyrServer_User::SetLogin(const wchar_t* lpLogin)
{
    CopyCut(szLogin, LoginLength, lpLogin);
    return Res_Ok;
}

Result CKyrServer_User::SetPassword(const wchar_t* lpClear)
{
    // Writes straight into szPassword, whose 128 characters exceed the 119 a token needs, so the
    // size check there cannot fail.
    return KyrServer_HashPassword(lpClear, szPassword, PasswordLength);
}

Result CKyrServer_User::SetFileName(const wchar_t* lpFileName)
{
    CopyCut(szFileName, FileNameLength, lpFileName);
    return Res_Ok;
}

// The class header only declares _FILETIME, so code that calls this must include windows.h itself.
_FILETIME CKyrServer_User::GetFileTime() const
{
    FILETIME kTime;
    kTime.dwLowDateTime = dwFileTime[0];
    kTime.dwHighDateTime = dwFileTime[1];
    return kTime;
}

Result CKyrServer_User::SetFileTime(_FILETIME kTime)
{
    dwFileTime[0] = kTime.dwLowDateTime;
    dwFileTime[1] = kTime.dwHighDateTime;
    return Res_Ok;
}

Result CKyrServer_User::SetExist(int bValue)
{
    bExist = bValue;
    return Res_Ok;
}
