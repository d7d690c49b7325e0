// Account files for the tests: text to bytes, a loaded record, and the
// committed sample profiles.
#pragma once

#include "game_kyr_server_user.h"

#include "core_file_parser.h"
#include "core_file_saver.h"

#include "core_test_fuzz_blocktext.h"

#include <memory>
#include <string>
#include <vector>

namespace kyrservertest
{
typedef std::vector<unsigned char> Bytes;

// UTF-16 with its mark; "\n" becomes CR LF.
inline Bytes FileBytes(const std::wstring& kText)
{
    Bytes k = {0xFF, 0xFE};
    for (wchar_t c : kText)
    {
        if (c == L'\n')
            k.insert(k.end(), {'\r', 0});
        k.push_back(static_cast<unsigned char>(c & 0xFF));
        k.push_back(static_cast<unsigned char>(c >> 8));
    }
    return k;
}

inline std::unique_ptr<CKyrServer_User> LoadedUser(const Bytes& kBytes)
{
    std::unique_ptr<CKyrServer_User> lpUser(new CKyrServer_User);
    CFile_Parser kParser;
    kParser.AddMemory(kBytes.data(), static_cast<unsigned long>(kBytes.size()));
    lpUser->Load(&kParser, nullptr);
    return lpUser;
}

inline std::unique_ptr<CKyrServer_User> LoadedUser(const std::wstring& kText) { return LoadedUser(FileBytes(kText)); }

// What the game writes when it creates a profile: "adduser:", then the record.
inline Bytes ProfileBytes(CKyrServer_User& kUser)
{
    CFile_Parser kTarget;
    CFile_Saver kSaver;
    kSaver.SaveToMemory(&kTarget, 0);
    kSaver.Write(0, L"adduser:");
    kUser.Save(&kSaver);
    kSaver.Close();
    return Bytes(kTarget.GetData(), kTarget.GetData() + kTarget.GetSize());
}

// What Save writes of the record alone.
inline Bytes SavedBytes(CKyrServer_User& kUser) { return fuzztest::Written(kUser); }

inline std::wstring SampleDir() { return std::wstring(KYR_DATA_SOURCE_DIR) + L"/samples/kyr/"; }
} // namespace kyrservertest
