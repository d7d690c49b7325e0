// The keyboard picture's data: the 105 keys in key order (title, virtual
// key, row, offset from the row's origin, drawn size, base colour) and the
// names of the virtual keys.
#include "game_kyr_client_keyboard.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Builds the table of keys that the renderer walks, and turns virtual keys into readable names.
// MainBlock and then RightBlocks append their entries through Run and One, and the position of an
// entry in the resulting vector is its key number. Layout builds that vector once, on first use,
// and GetLayout hands out its data as a bare pointer, so the number of entries must stay equal to
// NumKeys. GetVirtualKeyDescription works apart from the layout, joining computed names with those
// of kNames.
const float kRowWidth = 403.0f; // the Backspace key's right edge: 351 + 52
const unsigned long None = CKeyboardRenderer::NoKey;

// Gap between the function-key groups and after Escape, so that F12 ends at
// the row width (13 keys of 26 and 9 one-pixel spaces fill 347).
const float kGroupGap = (kRowWidth - 347.0f) * 0.33333334f;
// Taken as the remainder instead of a third equal share, so the rounding of kGroupGap does not
// move the right edge. Both gaps come to about 18.67.
const float kEscapeGap = kRowWidth - 2.0f * kGroupGap - 347.0f;

// The wide keys of the main block, from the row width and the fixed widths
// of Backspace 52, Tab 39, Caps Lock 52 and left Shift 39.
const float kBackslashWidth = kRowWidth - 39.0f - 312.0f - 13.0f;
// Eleven keys (286) and 12 spaces after Caps Lock leave 53, from 350 to 403.
const float kEnterWidth = kRowWidth - 52.0f - 286.0f - 12.0f;
// Eleven keys and 12 spaces after the left Shift leave 66, from 337 to 403.
const float kRightShiftWidth = kRowWidth - 39.0f - 286.0f - 12.0f;
// Seven 26-pixel keys (182) and 7 spaces share the row with the space bar, which leaves 214. It
// runs from 81 to 295, one pixel before the right Alt at 296.
const float kSpaceWidth = kRowWidth - 182.0f - 7.0f;

typedef CKeyboardRenderer::SLayoutKey SLayoutKey;

// Appends a run of 26 x 26 keys, each 27 to the right of the one before. The codes drive the loop
// and the titles are only stepped along, so both lists must have the same length: a missing title
// would read past the end of kTitles.
void Run(std::vector<SLayoutKey>& k, unsigned long dwRow, std::initializer_list<const wchar_t*> kTitles,
         std::initializer_list<unsigned long> kKeys, float x, float y, unsigned long dwColor)
{
    const wchar_t* const* lpTitle = kTitles.begin();
    for (unsigned long dwKey : kKeys)
    {
        k.push_back({*lpTitle++, dwKey, dwRow, x, y, 26.0f, 26.0f, dwColor});
        x += 27.0f;
    }
}

void One(std::vector<SLayoutKey>& k, unsigned long dwRow, const wchar_t* lpTitle, unsigned long dwKey, float x, float y,
         float w, float h, unsigned long dwColor)
{
    k.push_back({lpTitle, dwKey, dwRow, x, y, w, h, dwColor});
}

// Appends keys 0 to 74. The order matters beyond the picture: the renderer's alias table keeps the
// last key that carries a code, so the right Shift and right Ctrl win because they are appended
// after the left ones.
void MainBlock(std::vector<SLayoutKey>& k)
{
    One(k, 0, L"Esc", 0x1B, 0, 0, 26, 26, 0x400000);
    Run(k, 0, {L"F1", L"F2", L"F3", L"F4"}, {0x70, 0x71, 0x72, 0x73}, 26 + kEscapeGap, 0, 0xFF0000);
    // A group of four is 4 x 26 + 3 = 107 wide, so the fixed parts of the offsets are 26, 26 + 107
    // = 133 and 133 + 107 = 240. F9 lands at 296 and F12 ends at 403.
    Run(k, 0, {L"F5", L"F6", L"F7", L"F8"}, {0x74, 0x75, 0x76, 0x77}, 133 + kEscapeGap + kGroupGap, 0, 0xFF0000);
    Run(k, 0, {L"F9", L"F10", L"F11", L"F12"}, {0x78, 0x79, 0x7A, 0x7B}, 240 + kEscapeGap + 2 * kGroupGap, 0, 0xFF0000);
    Run(k, 1, {L"`", L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9", L"0", L"-", L"="},
        {0xC0, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x30, 0xBD, 0xBB}, 0, 0, 0xFFFFFF);
    One(k, 1, L"Back", 0x08, 351, 0, 52, 26, 0x00FF00);
    One(k, 2, L"Tab", 0x09, 0, 0, 39, 26, 0x00FF00);
    Run(k, 2, {L"Q", L"W", L"E", L"R", L"T", L"Y", L"U", L"I", L"O", L"P", L"[", L"]"},
        {0x51, 0x57, 0x45, 0x52, 0x54, 0x59, 0x55, 0x49, 0x4F, 0x50, 0xDB, 0xDD}, 40, 0, 0xFFFFFF);
    One(k, 2, L"\\", 0xDC, 364, 0, kBackslashWidth, 26, 0xFFFFFF);
    One(k, 3, L"Caps", 0x14, 0, 0, 52, 26, 0x00FF00);
    Run(k, 3, {L"A", L"S", L"D", L"F", L"G", L"H", L"J", L"K", L"L", L";", L"'"},
        {0x41, 0x53, 0x44, 0x46, 0x47, 0x48, 0x4A, 0x4B, 0x4C, 0xBA, 0xDE}, 53, 0, 0xFFFFFF);
    One(k, 3, L"Enter", 0x0D, 350, 0, kEnterWidth, 26, 0x00FF00);
    One(k, 4, L"Shift", 0x10, 0, 0, 39, 26, 0x00FF00);
    Run(k, 4, {L"\\", L"Z", L"X", L"C", L"V", L"B", L"N", L"M", L",", L".", L"/"},
        {0xE2, 0x5A, 0x58, 0x43, 0x56, 0x42, 0x4E, 0x4D, 0xBC, 0xBE, 0xBF}, 40, 0, 0xFFFFFF);
    One(k, 4, L"Shift", 0x10, 337, 0, kRightShiftWidth, 26, 0x00FF00);
    Run(k, 5, {L"Ctl", L"Wn", L"Alt"}, {0x11, 0x5B, None}, 0, 0, 0x00FF00);
    One(k, 5, L"Space", 0x20, 81, 0, kSpaceWidth, 26, 0xFFFF00);
    Run(k, 5, {L"Alt", L"Wn", L"Mn", L"Ctl"}, {None, 0x5C, 0x5D, 0x11}, 296, 0, 0x00FF00);
}

// Appends keys 75 to 104. Rows 6 and 8 are drawn from the top of the picture, so their y offsets
// of 29, 57, 85, 113 and 141 repeat the tops of main rows 1 to 5. Row 7 is drawn from the top of
// the Shift row, so its offsets start at 0 again.
void RightBlocks(std::vector<SLayoutKey>& k)
{
    Run(k, 6, {L"Pr", L"Sc", L"Br"}, {0x2C, 0x91, 0x13}, 0, 0, 0x80FF00);
    Run(k, 6, {L"In", L"Hm", L"PU"}, {0x2D, 0x24, 0x21}, 0, 29, 0x80FF00);
    Run(k, 6, {L"Del", L"End", L"PD"}, {0x2E, 0x23, 0x22}, 0, 57, 0x80FF00);
    One(k, 7, L"Up", 0x26, 27, 0, 26, 26, 0xFFFF00);
    Run(k, 7, {L"<-", L"Down", L"->"}, {0x25, 0x28, 0x27}, 0, 28, 0xFFFF00);
    Run(k, 8, {L"NL", L"/", L"*", L"-"}, {0x90, 0x6F, 0x6A, 0x6D}, 0, 29, 0x800000);
    Run(k, 8, {L"7", L"8", L"9"}, {0x67, 0x68, 0x69}, 0, 57, 0x800000);
    // 54 is two keys and the 2-pixel space between rows, so the cap covers 57 to 111, beside both
    // the 7-8-9 and the 4-5-6 lines.
    One(k, 8, L"+", 0x6B, 81, 57, 26, 54, 0x800000);
    Run(k, 8, {L"4", L"5", L"6"}, {0x64, 0x65, 0x66}, 0, 85, 0x800000);
    Run(k, 8, {L"1", L"2", L"3"}, {0x61, 0x62, 0x63}, 0, 113, 0x800000);
    One(k, 8, L"Ent", None, 81, 113, 26, 54, 0x800000);
    // 53 is two keys and the one-pixel space between them; the "." key follows at 54.
    One(k, 8, L"0", 0x60, 0, 141, 53, 26, 0x800000);
    One(k, 8, L".", 0x6E, 54, 141, 26, 26, 0x800000);
}

const std::vector<SLayoutKey>& Layout()
{
    // The vector is not changed after this initialiser, so the pointer from GetLayout stays valid
    // between calls.
    static const std::vector<SLayoutKey> s_kLayout = [] {
        std::vector<SLayoutKey> k;
        MainBlock(k);
        RightBlocks(k);
        return k;
    }();
    return s_kLayout;
}

struct SName
{
    unsigned long dwKey;
    const wchar_t* lpName;
};
// Names for codes that GeneratedName does not cover. The table is not tied to the layout: 0x12 has
// a name here although the Alt keys carry no code.
const SName kNames[] = {
    {0x08, L"Backspace"},
    {0x09, L"Tab"},
    {0x0D, L"Enter"},
    {0x10, L"Shift"},
    {0x11, L"Control"},
    {0x12, L"Alt"},
    {0x13, L"Pause/Break"},
    {0x14, L"Caps Lock"},
    {0x1B, L"Escape"},
    {0x20, L"Space"},
    {0x21, L"Page Up"},
    {0x22, L"Page Down"},
    {0x23, L"End"},
    {0x24, L"Home"},
    {0x25, L"Left"},
    {0x26, L"Up"},
    {0x27, L"Right"},
    {0x28, L"Down"},
    {0x2B, L"Execute Key"},
    {0x2C, L"Print Screen"},
    {0x2D, L"Insert"},
    {0x2E, L"Delete"},
    {0x5B, L"Left Win Key"},
    {0x5C, L"Right Win Key"},
    {0x5D, L"Menu Key"},
    {0x6A, L"Numpad *"},
    {0x6B, L"Numpad +"},
    {0x6D, L"Numpad -"},
    {0x6E, L"Numpad ."},
    {0x6F, L"Numpad /"},
    {0x90, L"Num Lock"},
    {0x91, L"Scroll Lock"},
    {0xBA, L";"},
    {0xBB, L"="},
    {0xBC, L","},
    {0xBD, L"-"},
    {0xBE, L"."},
    {0xBF, L"/"},
    {0xC0, L"`"},
    {0xDB, L"["},
    {0xDC, L"\\"},
    {0xDD, L"]"},
    {0xDE, L"'"},
    {0xE2, L"\\"},
};
} // namespace

const CKeyboardRenderer::SLayoutKey* CKeyboardRenderer::GetLayout() { return Layout().data(); }

float CKeyboardRenderer::GetGroupGap() { return kGroupGap; }

float CKeyboardRenderer::GetEscapeGap() { return kEscapeGap; }

// The generated names: digits, letters, the numeric pad's digits, F1 ... F12.
static std::wstring GeneratedName(unsigned long vk)
{
    // For digits and letters the virtual key equals the character code, so 0x41 becomes "A"
    // directly.
    if ((vk >= 0x30 && vk <= 0x39) || (vk >= 0x41 && vk <= 0x5A))
        return std::wstring(1, static_cast<wchar_t>(vk));
    // 0x65 gives L'0' + 5, hence "Numpad 5".
    if (vk >= 0x60 && vk <= 0x69)
        return L"Numpad " + std::wstring(1, static_cast<wchar_t>(L'0' + vk - 0x60));
    // 0x7B - 0x70 + 1 is 12, hence "F12".
    if (vk >= 0x70 && vk <= 0x7B)
        return L"F" + std::to_wstring(vk - 0x70 + 1);
    // An empty string means no generated name; the caller then depends on kNames.
    return std::wstring();
}

Result CKeyboardRenderer::GetVirtualKeyDescription(unsigned long vk, wchar_t* lpBuffer, unsigned long dwSize) const
{
    if (!lpBuffer || dwSize < 1)
        return Res_Error;
    std::wstring kName = GeneratedName(vk);
    // An entry here would replace a generated name for the same code, though at present the two
    // sets do not overlap.
    for (const SName& k : kNames)
        if (k.dwKey == vk)
            kName = k.lpName;
    // A name that does not fit with its terminator leaves the buffer as it was.
    if (kName.empty() || kName.size() + 1 > dwSize)
        return Res_Error;
    // memcpy counts bytes, hence the factor sizeof(wchar_t); the extra character is the
    // terminator. "F12" needs a dwSize of at least 4.
    std::memcpy(lpBuffer, kName.c_str(), (kName.size() + 1) * sizeof(wchar_t));
    return Res_Ok;
}
