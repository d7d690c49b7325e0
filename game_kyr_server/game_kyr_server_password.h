// Stored passwords: a salted one-way hash, never the clear text. The stored
// form is one token
//
//     pbkdf2-sha256$100000$<32 hex digits of salt>$<64 hex digits of hash>
//
// PBKDF2 with HMAC-SHA-256 (Windows CNG), 100,000 iterations, a random salt
// of 16 bytes and a hash of 32; hex digits in lower case; the clear text is
// hashed as its UTF-8 bytes. An empty password is stored as an empty value.
// Nothing here compares passwords.
#pragma once

#include "game_kyr_server_api.h"

enum
{
    KyrServer_PasswordIterations = 100000,
    KyrServer_PasswordSaltBytes = 16,
    KyrServer_PasswordHashBytes = 32,
    // The token's characters, terminator included.
    KyrServer_PasswordTokenLength = 14 + 7 + 2 * KyrServer_PasswordSaltBytes + 1 + 2 * KyrServer_PasswordHashBytes + 1,
};

// The token's text before the iteration count.
#define KYR_SERVER_PASSWORD_PREFIX L"pbkdf2-sha256$"

// 1 when the text is exactly a stored token: the prefix, the count 100000,
// "$", 32 hex digits, "$", 64 hex digits and nothing more; else 0 (an old
// clear password). An empty text is not a token.
GAME_KYR_SERVER_API int KyrServer_IsPasswordHash(const wchar_t* lpValue);

// The stored value of a clear password into lpOutput (dwSize characters,
// terminator included; at least KyrServer_PasswordTokenLength): empty for an
// empty or null text, else a token with a fresh salt. Res_Error (and an empty
// output) when the system's random source or hash fails or the output is too
// small.
GAME_KYR_SERVER_API Result KyrServer_HashPassword(const wchar_t* lpClear, wchar_t* lpOutput, unsigned long dwSize);

// The token for a given salt: the same as above with the salt chosen by the
// caller.
GAME_KYR_SERVER_API Result KyrServer_HashPasswordWithSalt(const wchar_t* lpClear, const unsigned char* lpSalt,
                                                          wchar_t* lpOutput, unsigned long dwSize);
