// PBKDF2-HMAC-SHA-256 through Windows CNG. Keys and intermediate buffers that
// hold the clear text are wiped before they are released.
#include "game_kyr_server_password.h"

#include <windows.h>

#include <bcrypt.h>

#include <cstring>
#include <cwchar>
#include <new>

namespace
{
// WriteHex indexes this table by a value of 0 to 15 and IsHexDigits searches it, so the digits
// written and the digits accepted cannot drift apart.
const wchar_t kHexDigits[] = L"0123456789abcdef";

bool IsHexDigits(const wchar_t* lpText, unsigned long dwCount)
{
    // wcschr also finds the table's own terminator, so a null character needs the second test.
    // With it, a text shorter than dwCount ends the loop at its terminator and nothing behind it
    // is read.
    for (unsigned long i = 0; i < dwCount; ++i)
        if (!std::wcschr(kHexDigits, lpText[i]) || !lpText[i])
            return false;
    return true;
}

// Fills exactly 2 * dwCount characters and adds no terminator; the caller places what follows. The
// byte 0x3c gives "3" (0x3c >> 4) and then "c" (0x3c & 15 = 12).
void WriteHex(const unsigned char* lpBytes, unsigned long dwCount, wchar_t* lpOutput)
{
    for (unsigned long i = 0; i < dwCount; ++i)
    {
        lpOutput[2 * i] = kHexDigits[lpBytes[i] >> 4];
        lpOutput[2 * i + 1] = kHexDigits[lpBytes[i] & 15];
    }
}

// The UTF-8 bytes of the clear text in a buffer the caller frees with
// WipeAndFree; null when out of memory or the text does not convert.
char* ToUtf8(const wchar_t* lpClear, int& iBytes)
{
    // The length -1 makes the count include the terminator, so a converted text gives at least 1
    // and 0 can only mean failure.
    iBytes = WideCharToMultiByte(CP_UTF8, 0, lpClear, -1, nullptr, 0, nullptr, nullptr);
    if (iBytes <= 0)
        return nullptr;
    char* lpBytes = new (std::nothrow) char[iBytes];
    if (lpBytes && WideCharToMultiByte(CP_UTF8, 0, lpClear, -1, lpBytes, iBytes, nullptr, nullptr) != iBytes)
    {
        delete[] lpBytes;
        return nullptr;
    }
    // From here the buffer is one byte longer than iBytes says, which is why WipeAndFree adds that
    // byte back.
    --iBytes; // without the terminator
    return lpBytes;
}

void WipeAndFree(char* lpBytes, int iBytes)
{
    if (!lpBytes)
        return;
    // Unlike a memset just before delete, SecureZeroMemory is not dropped by the optimizer.
    SecureZeroMemory(lpBytes, static_cast<size_t>(iBytes) + 1);
    delete[] lpBytes;
}

bool DeriveKey(const char* lpBytes, int iBytes, const unsigned char* lpSalt, unsigned char* lpHash)
{
    BCRYPT_ALG_HANDLE hAlgorithm = nullptr;
    if (BCryptOpenAlgorithmProvider(&hAlgorithm, BCRYPT_SHA256_ALGORITHM, nullptr, BCRYPT_ALG_HANDLE_HMAC_FLAG) != 0)
        return false;
    // The status is kept so that the handle is closed on success and failure alike. CNG needs the
    // provider opened with the HMAC flag to use it for PBKDF2.
    NTSTATUS iStatus =
        BCryptDeriveKeyPBKDF2(hAlgorithm, reinterpret_cast<PUCHAR>(const_cast<char*>(lpBytes)),
                              static_cast<ULONG>(iBytes), const_cast<PUCHAR>(lpSalt), KyrServer_PasswordSaltBytes,
                              KyrServer_PasswordIterations, lpHash, KyrServer_PasswordHashBytes, 0);
    BCryptCloseAlgorithmProvider(hAlgorithm, 0);
    return iStatus == 0;
}
} // namespace

int KyrServer_IsPasswordHash(const wchar_t* lpValue)
{
    if (!lpValue)
        return 0;
    // The count stands here and in KyrServer_HashPasswordWithSalt as text; both must change
    // together with KyrServer_PasswordIterations, or tokens would name a count other than the one
    // used.
    static const wchar_t kPrefix[] = KYR_SERVER_PASSWORD_PREFIX L"100000$";
    const size_t dwPrefix = std::wcslen(kPrefix);
    if (std::wcsncmp(lpValue, kPrefix, dwPrefix) != 0)
        return 0;
    const wchar_t* lpSalt = lpValue + dwPrefix;
    const unsigned long dwSalt = 2 * KyrServer_PasswordSaltBytes, dwHash = 2 * KyrServer_PasswordHashBytes;
    // The order matters: only after 32 digits are confirmed is index 32 known to lie within the
    // text.
    if (!IsHexDigits(lpSalt, dwSalt) || lpSalt[dwSalt] != L'$')
        return 0;
    const wchar_t* lpHash = lpSalt + dwSalt + 1;
    return IsHexDigits(lpHash, dwHash) && lpHash[dwHash] == 0;
}

Result KyrServer_HashPasswordWithSalt(const wchar_t* lpClear, const unsigned char* lpSalt, wchar_t* lpOutput,
                                      unsigned long dwSize)
{
    if (!lpOutput || !dwSize)
        return Res_Error;
    lpOutput[0] = 0;
    if (!lpClear || !lpClear[0])
        return Res_Ok;
    // Checked after the empty case, so an empty password needs room for just one character.
    if (!lpSalt || dwSize < KyrServer_PasswordTokenLength)
        return Res_Error;
    int iBytes = 0;
    char* lpBytes = ToUtf8(lpClear, iBytes);
    if (!lpBytes)
        return Res_Error;
    unsigned char kHash[KyrServer_PasswordHashBytes];
    bool bDerived = DeriveKey(lpBytes, iBytes, lpSalt, kHash);
    WipeAndFree(lpBytes, iBytes);
    if (!bDerived)
        return Res_Error;
    wchar_t* p = lpOutput;
    // Positions in the token: prefix and count 0 to 20, salt 21 to 52, "$" at 53, hash 54 to 117,
    // terminator at 118, which makes 119 characters.
    std::wcscpy(p, KYR_SERVER_PASSWORD_PREFIX L"100000$");
    p += std::wcslen(p);
    WriteHex(lpSalt, KyrServer_PasswordSaltBytes, p);
    p += 2 * KyrServer_PasswordSaltBytes;
    *p++ = L'$';
    WriteHex(kHash, KyrServer_PasswordHashBytes, p);
    p[2 * KyrServer_PasswordHashBytes] = 0;
    SecureZeroMemory(kHash, sizeof(kHash));
    return Res_Ok;
}

Result KyrServer_HashPassword(const wchar_t* lpClear, wchar_t* lpOutput, unsigned long dwSize)
{
    if (!lpOutput || !dwSize)
        return Res_Error;
    lpOutput[0] = 0;
    if (!lpClear || !lpClear[0])
        return Res_Ok;
    unsigned char kSalt[KyrServer_PasswordSaltBytes];
    // A null algorithm handle is allowed only together with this flag.
    if (BCryptGenRandom(nullptr, kSalt, sizeof(kSalt), BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0)
        return Res_Error;
    return KyrServer_HashPasswordWithSalt(lpClear, kSalt, lpOutput, dwSize);
}
