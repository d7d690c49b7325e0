// A player's account (profile): one ".netuser" file with an account name, a
// stored password and the account's characters. The file's block:
//
//     {
//         account: <name>
//         password: <stored value: empty or a hash token>
//         addcharacter:       once per character, each with its block
//     }
//
// The game writes "adduser:" in front of the block when it creates a file;
// Save does not write it and Load skips it. The record owns its characters;
// the first is the account's current character. Records are not copyable:
// two records must never own the same characters.
#pragma once

#include "game_kyr_server_api.h"

#include "game_kyr_common_character.h"

#include "core_file_ioobject.h"
#include "core_templates.h"

// The Windows FILETIME, kept opaque so that this header needs no windows.h.
struct _FILETIME;

class GAME_KYR_SERVER_API CKyrServer_User : public CFile_IOObject
{
public:
    enum
    {
        LoginLength = 64,      // terminator included
        FileNameLength = 2048, // terminator included
        // Characters a loaded file may give; further blocks are read and
        // dropped with a log line (a character holds about 0.5 MB).
        MaxLoadedCharacters = 256,
    };

    // Exists 1, empty login, password and file name, file time 0, no characters.
    CKyrServer_User();
    CKyrServer_User(const CKyrServer_User&) = delete;
    CKyrServer_User& operator=(const CKyrServer_User&) = delete;
    ~CKyrServer_User() override;

    // Empties login and password and deletes every character, then reads the
    // block's lines up to its "}" (or the end of the data): "account:" and
    // "password:" take the rest of the line (leading blanks dropped, inner
    // ones kept; the last line wins; a name is cut at 63 characters), each
    // "addcharacter:" adds a character that loads the next block (at most
    // MaxLoadedCharacters), other lines and blocks are skipped. A password value that is not a hash token is an old
    // clear password: it is hashed at once and wiped from the line buffer. Res_Ok.
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
    // "account:", "password:" and one "addcharacter:" block per character in
    // list order. Res_Error when the block cannot be opened or a write failed.
    Result Save(CFile_Saver* lpSaver) override;

    const wchar_t* GetLogin() const { return szLogin; }
    // Copies at most 63 characters (null: empty). Res_Ok.
    Result SetLogin(const wchar_t* lpLogin);
    // The stored value: empty or a hash token (game_kyr_server_password.h).
    const wchar_t* GetPassword() const { return szPassword; }
    // Stores the hash of the clear text (empty for an empty text). Res_Error,
    // and an empty value, when hashing failed.
    Result SetPassword(const wchar_t* lpClear);
    const wchar_t* GetFileName() const { return szFileName; }
    // Copies at most 2047 characters (null: empty). Res_Ok.
    Result SetFileName(const wchar_t* lpFileName);
    _FILETIME GetFileTime() const;
    Result SetFileTime(_FILETIME kTime);
    int GetExist() const { return bExist; }
    Result SetExist(int bValue);

    // The first character; null when the account has none.
    CKyrCommon_Character* GetCurrentCharacter() const { return kCharacters.Get(0); }

    // The character list: Add appends a new empty character (null when out
    // of memory).
    CKyrCommon_Character* Add() { return kCharacters.Add(); }
    Result Delete(unsigned long dwIndex) { return kCharacters.Delete(dwIndex); }
    Result DeleteAll() { return kCharacters.DeleteAll(); }
    CKyrCommon_Character* Get(unsigned long dwIndex) const { return kCharacters.Get(dwIndex); }
    unsigned long GetNumItems() const { return kCharacters.GetNumItems(); }
    TPArray<CKyrCommon_Character, 128>& GetCharacters() { return kCharacters; }

private:
    enum
    {
        PasswordLength = 128
    }; // a hash token and its terminator fit
    void LoadCharacter(CFile_Parser* lpParser, CFile_IOCallback* lpCallback);
    void StorePasswordValue(wchar_t* lpValue, CFile_Parser* lpParser);

    int bExist;
    wchar_t szLogin[LoginLength];
    wchar_t szPassword[PasswordLength];
    wchar_t szFileName[FileNameLength];
    unsigned long dwFileTime[2]; // the FILETIME: low, high
    TPArray<CKyrCommon_Character, 128> kCharacters;
    int bWarnedFull; // this load has reported dropped characters
};
