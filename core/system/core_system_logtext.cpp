/*
 * Escapes text for the HTML log in one pass over the characters, stopping at the first piece that
 * no longer fits.
 */
#include "core_system_logtext.h"

#include <cwchar>

unsigned long EscapeHtml(const wchar_t* lpText, wchar_t* lpBuffer, unsigned long dwBufferSize)
{
    if (!lpBuffer || dwBufferSize == 0)
        return 0;
    unsigned long dwLength = 0;
    for (const wchar_t* p = lpText ? lpText : L""; *p; ++p)
    {
        const wchar_t* lpPiece = nullptr;
        switch (*p)
        {
        case L'<': lpPiece = L"&lt;"; break;
        case L'>': lpPiece = L"&gt;"; break;
        case L'&': lpPiece = L"&amp;"; break;
        default: break;
        }
        unsigned long dwPiece = lpPiece ? static_cast<unsigned long>(wcslen(lpPiece)) : 1;
        // The comparison keeps one unit for the terminator: with a buffer of 5, "a<" ends after
        // "a", since 1 + 4 >= 5.
        if (dwLength + dwPiece >= dwBufferSize)
            break;
        if (lpPiece)
            for (unsigned long i = 0; i < dwPiece; ++i)
                lpBuffer[dwLength++] = lpPiece[i];
        else
            lpBuffer[dwLength++] = *p;
    }
    lpBuffer[dwLength] = 0;
    return dwLength;
}
