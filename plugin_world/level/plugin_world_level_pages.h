// The "Entity Management" tab's tables that its pages and their readers
// share: the rows of the three popup menus of the Manipulation page, and
// the number reading of its edits.
#pragma once

#include <cstddef>

namespace modelspages
{
// One menu row: its caption and value (metres, degrees or metres); a null
// caption is a separator.
struct SMenuRow
{
    const wchar_t* lpCaption;
    float fValue;
};

// The rows and title of the menu opened by a control of the Manipulation
// page (17 "GRID SIZE", 30 "ROTATION ANGLE", 39 "VERTICAL OFFSET"); null
// for another id.
const SMenuRow* Menu(unsigned long dwOpener, size_t* lpCount, const wchar_t** lpTitle);

// "%f" of the text into v; false (v kept) for no number or one that is not
// finite (also one that overflows a float).
bool ReadNumber(const wchar_t* lpText, float& v);
} // namespace modelspages
