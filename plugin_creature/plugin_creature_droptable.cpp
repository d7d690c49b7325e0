// The item database viewer's three tables beside the items: the racial
// (crafting) modifiers, the special modifiers, and the fixed table of what
// creatures drop. Each refresh appends rows to a grid whose columns the
// matching Add...Columns gave it.
#include "plugin_creature_system.h"

#include "ulmex_kyr_database_names.h"

#include "core_gui_grid.h"
#include "core_system_text.h"

#include <cwchar>

namespace
{
// A creature row (lpCreature set) or one of its drop rows (lpWord set). The
// first rows of creatures 1 and 6 are the reference drops; the rest of the
// drops is sample data over the food, leather and bones templates.
struct SDropEntry
{
    int iCreature;
    const wchar_t* lpCreature;
    unsigned long dwChance;
    const wchar_t* lpWord;
    unsigned long dwTemplate;
    unsigned long dwLower;
    unsigned long dwUpper;
};

const SDropEntry kDropTable[] = {
    {1, L"White Widow Spider (level 1 Arachnid)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 60, L"food", 12, 1, 4},
    {0, nullptr, 25, L"bones", 0, 1, 2},
    {2, L"Tiny White Spider (level 1 Arachnid)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 30, L"food", 20, 3, 3},
    {0, nullptr, 40, L"leather", 0, 1, 5},
    {0, nullptr, 40, L"bones", 0, 1, 5},
    {0, nullptr, 80, L"bones", 0, 3, 4},
    {2, L"Tiny White Spider (level 1 Arachnid)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 55, L"food", 15, 3, 5},
    {3, L"Skittler (level 2 Reptile)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 30, L"food", 6, 1, 4},
    {0, nullptr, 35, L"leather", 0, 2, 5},
    {0, nullptr, 85, L"bones", 1, 3, 6},
    {0, nullptr, 60, L"bones", 1, 1, 6},
    {4, L"Young Skittler (level 2 Reptile)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 80, L"food", 10, 3, 6},
    {0, nullptr, 60, L"leather", 0, 1, 4},
    {0, nullptr, 80, L"bones", 1, 3, 3},
    {0, nullptr, 35, L"food", 0, 1, 5},
    {5, L"Spiny Skittler (level 2 Reptile)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 30, L"food", 18, 1, 3},
    {0, nullptr, 70, L"leather", 0, 1, 4},
    {0, nullptr, 65, L"bones", 1, 2, 2},
    {0, nullptr, 35, L"leather", 0, 3, 3},
    {6, L"Wolf (level 2 Animal)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 50, L"food", 21, 1, 6},
    {0, nullptr, 25, L"bones", 1, 1, 2},
    {0, nullptr, 65, L"leather", 0, 1, 4},
    {0, nullptr, 55, L"leather", 1, 1, 3},
    {7, L"Varr (level 3 Ancient Beast)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 25, L"food", 13, 2, 2},
    {0, nullptr, 35, L"leather", 1, 3, 5},
    {0, nullptr, 30, L"bones", 0, 3, 4},
    {0, nullptr, 65, L"food", 5, 3, 3},
    {8, L"Varrca (level 3 Ancient Beast)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 35, L"food", 14, 2, 6},
    {0, nullptr, 80, L"leather", 1, 3, 3},
    {0, nullptr, 25, L"bones", 1, 2, 5},
    {0, nullptr, 40, L"food", 1, 2, 4},
    {9, L"Varride (level 3 Ancient Beast)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 90, L"food", 14, 3, 5},
    {0, nullptr, 30, L"leather", 1, 1, 5},
    {0, nullptr, 70, L"bones", 1, 3, 4},
    {10, L"Varrlus (level 3 Ancient Beast)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 35, L"food", 15, 3, 5},
    {0, nullptr, 65, L"leather", 0, 2, 2},
    {0, nullptr, 40, L"bones", 0, 3, 5},
    {0, nullptr, 55, L"leather", 0, 2, 3},
    {11, L"Ancient Varr (level 3 Ancient Beast)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 85, L"food", 6, 1, 1},
    {0, nullptr, 50, L"leather", 0, 1, 4},
    {0, nullptr, 55, L"bones", 0, 2, 4},
    {0, nullptr, 40, L"bones", 1, 2, 4},
    {12, L"Ananta (level 3 Arachnid)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 50, L"food", 19, 1, 5},
    {0, nullptr, 75, L"leather", 1, 2, 4},
    {0, nullptr, 80, L"bones", 1, 3, 5},
    {0, nullptr, 70, L"leather", 1, 2, 4},
    {13, L"Avanantar (level 3 Arachnid)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 85, L"food", 16, 2, 6},
    {0, nullptr, 30, L"leather", 0, 2, 3},
    {0, nullptr, 40, L"bones", 1, 3, 6},
    {0, nullptr, 35, L"bones", 1, 1, 4},
    {14, L"Suraia Ananta (level 3 Arachnid)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 35, L"food", 11, 1, 3},
    {0, nullptr, 35, L"leather", 1, 2, 5},
    {0, nullptr, 80, L"bones", 0, 3, 3},
    {15, L"Acid Ananta (level 3 Arachnid)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 20, L"food", 9, 3, 4},
    {0, nullptr, 25, L"leather", 0, 3, 4},
    {0, nullptr, 55, L"bones", 0, 3, 6},
    {16, L"Cave Spider (level 3 Arachnid)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 55, L"food", 13, 3, 5},
    {0, nullptr, 60, L"leather", 1, 3, 6},
    {0, nullptr, 75, L"bones", 1, 2, 5},
    {17, L"Cave Spiderling (level 3 Arachnid)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 80, L"food", 9, 3, 5},
    {0, nullptr, 35, L"leather", 0, 2, 5},
    {0, nullptr, 90, L"bones", 1, 1, 4},
    {0, nullptr, 35, L"leather", 1, 3, 3},
    {18, L"Deep Cave Spider (level 3 Arachnid)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 65, L"food", 20, 2, 4},
    {0, nullptr, 80, L"leather", 0, 2, 3},
    {0, nullptr, 20, L"bones", 1, 2, 6},
    {0, nullptr, 60, L"leather", 1, 2, 6},
    {19, L"Stone Elemental (level 3 Elemental)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 80, L"food", 9, 1, 4},
    {0, nullptr, 85, L"leather", 0, 1, 5},
    {0, nullptr, 75, L"bones", 0, 1, 6},
    {20, L"Great Deert (level 4 Animal)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 30, L"food", 2, 3, 6},
    {0, nullptr, 25, L"leather", 0, 3, 6},
    {0, nullptr, 80, L"bones", 0, 3, 5},
    {0, nullptr, 85, L"leather", 0, 3, 5},
    {21, L"Deert (level 4 Animal)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 60, L"food", 11, 1, 1},
    {0, nullptr, 85, L"leather", 0, 1, 4},
    {0, nullptr, 65, L"bones", 0, 1, 4},
    {22, L"Deertling (level 4 Animal)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 80, L"food", 3, 1, 5},
    {0, nullptr, 45, L"leather", 0, 3, 3},
    {0, nullptr, 25, L"bones", 0, 2, 6},
    {23, L"Big Vampire Nightrider (level 4 Ancient Beast)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 30, L"food", 17, 3, 4},
    {0, nullptr, 60, L"leather", 0, 3, 6},
    {0, nullptr, 70, L"bones", 1, 2, 2},
    {0, nullptr, 55, L"food", 15, 3, 6},
    {24, L"Vampire Nightrider (level 4 Ancient Beast)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 50, L"food", 21, 2, 5},
    {0, nullptr, 65, L"leather", 0, 3, 5},
    {0, nullptr, 40, L"bones", 0, 3, 6},
    {0, nullptr, 70, L"bones", 0, 2, 2},
    {25, L"Great Vampire Flyer (level 4 Ancient Beast)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 30, L"food", 19, 2, 4},
    {0, nullptr, 60, L"leather", 0, 3, 3},
    {0, nullptr, 45, L"bones", 1, 1, 3},
    {26, L"Vampire Flyer (level 4 Ancient Beast)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 80, L"food", 15, 1, 1},
    {0, nullptr, 70, L"leather", 0, 2, 3},
    {0, nullptr, 40, L"bones", 1, 3, 6},
    {27, L"Vampire Echorider (level 4 Ancient Beast)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 50, L"food", 11, 1, 6},
    {0, nullptr, 80, L"leather", 0, 2, 6},
    {0, nullptr, 35, L"bones", 0, 1, 1},
    {0, nullptr, 85, L"food", 8, 2, 3},
    {28, L"Bloodling (level 4 Ancient Beast)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 65, L"food", 13, 1, 6},
    {0, nullptr, 65, L"leather", 0, 3, 3},
    {0, nullptr, 50, L"bones", 0, 2, 6},
    {29, L"Big Rakhean (level 5 Reptile)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 40, L"food", 9, 1, 4},
    {0, nullptr, 40, L"leather", 1, 3, 3},
    {0, nullptr, 65, L"bones", 0, 1, 5},
    {30, L"Korovia Rakhean (level 5 Reptile)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 30, L"food", 11, 3, 4},
    {0, nullptr, 85, L"leather", 0, 1, 3},
    {0, nullptr, 25, L"bones", 1, 1, 5},
    {31, L"Rakhean (level 5 Reptile)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 75, L"food", 21, 1, 3},
    {0, nullptr, 45, L"leather", 1, 3, 5},
    {0, nullptr, 55, L"bones", 0, 3, 4},
    {0, nullptr, 80, L"leather", 0, 2, 2},
    {32, L"Rakhean (level 5 Reptile)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 30, L"food", 6, 3, 4},
    {0, nullptr, 45, L"leather", 1, 1, 6},
    {0, nullptr, 25, L"bones", 0, 2, 6},
    {33, L"Rakhean (level 5 Reptile)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 30, L"food", 17, 1, 2},
    {0, nullptr, 25, L"leather", 0, 1, 1},
    {0, nullptr, 55, L"bones", 1, 1, 3},
    {34, L"Rakheano (level 5 Reptile)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 60, L"food", 17, 2, 5},
    {0, nullptr, 45, L"leather", 0, 3, 4},
    {0, nullptr, 50, L"bones", 1, 1, 2},
    {35, L"Brown Bear (level 5 Animal)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 80, L"food", 18, 1, 3},
    {0, nullptr, 65, L"leather", 1, 2, 6},
    {0, nullptr, 50, L"bones", 1, 3, 5},
    {0, nullptr, 50, L"leather", 1, 1, 5},
    {36, L"Ironavanantar (level 6 Arachnid)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 45, L"food", 11, 1, 3},
    {0, nullptr, 35, L"leather", 0, 3, 3},
    {0, nullptr, 55, L"bones", 1, 3, 3},
    {37, L"Lake Ironanta (level 6 Arachnid)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 70, L"food", 13, 1, 6},
    {0, nullptr, 70, L"leather", 0, 1, 3},
    {0, nullptr, 60, L"bones", 0, 3, 4},
    {0, nullptr, 85, L"bones", 1, 3, 5},
    {38, L"Ironanta (level 6 Arachnid)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 85, L"food", 9, 2, 2},
    {0, nullptr, 40, L"leather", 1, 3, 6},
    {0, nullptr, 20, L"bones", 1, 2, 2},
    {0, nullptr, 55, L"food", 7, 2, 6},
    {39, L"Water Elemental (level 6 Elemental)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 40, L"food", 1, 1, 4},
    {0, nullptr, 20, L"leather", 1, 1, 3},
    {0, nullptr, 65, L"bones", 0, 3, 5},
    {40, L"Great Skittler (level 7 Reptile)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 85, L"food", 1, 1, 5},
    {0, nullptr, 80, L"leather", 0, 1, 4},
    {0, nullptr, 40, L"bones", 0, 1, 3},
    {41, L"Young Great Skittle (level 7 Reptile)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 85, L"food", 3, 3, 3},
    {0, nullptr, 75, L"leather", 0, 1, 1},
    {0, nullptr, 90, L"bones", 0, 2, 2},
    {0, nullptr, 25, L"food", 11, 1, 4},
    {42, L"Spiny Great Skittle (level 7 Reptile)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 20, L"food", 19, 3, 5},
    {0, nullptr, 50, L"leather", 0, 1, 4},
    {0, nullptr, 35, L"bones", 1, 2, 2},
    {43, L"Black Widow Spider (level 7 Arachnid)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 60, L"food", 7, 2, 6},
    {0, nullptr, 60, L"leather", 0, 2, 6},
    {0, nullptr, 90, L"bones", 1, 1, 3},
    {0, nullptr, 25, L"bones", 0, 1, 4},
    {44, L"Tiny Black Spider (level 7 Arachnid)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 75, L"food", 5, 1, 2},
    {0, nullptr, 55, L"leather", 0, 3, 6},
    {0, nullptr, 50, L"bones", 0, 2, 5},
    {0, nullptr, 25, L"bones", 1, 3, 4},
    {45, L"Black Bear (level 8 Animal)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 90, L"food", 12, 3, 4},
    {0, nullptr, 25, L"leather", 1, 1, 5},
    {0, nullptr, 40, L"bones", 1, 2, 6},
    {46, L"Big Mountain Deert (level 8 Animal)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 90, L"food", 20, 3, 4},
    {0, nullptr, 60, L"leather", 0, 1, 6},
    {0, nullptr, 90, L"bones", 0, 2, 6},
    {0, nullptr, 45, L"bones", 1, 3, 6},
    {47, L"Mountain Deert (level 8 Animal)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 80, L"food", 19, 1, 6},
    {0, nullptr, 80, L"leather", 1, 2, 4},
    {0, nullptr, 35, L"bones", 1, 2, 2},
    {0, nullptr, 45, L"leather", 1, 3, 4},
    {48, L"Mountain Deertling (level 8 Animal)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 40, L"food", 8, 2, 3},
    {0, nullptr, 20, L"leather", 1, 3, 5},
    {0, nullptr, 25, L"bones", 1, 2, 3},
    {0, nullptr, 55, L"leather", 1, 1, 4},
    {49, L"Deliric Rakhean (level 8 Reptile)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 35, L"food", 8, 2, 6},
    {0, nullptr, 50, L"leather", 1, 2, 2},
    {0, nullptr, 75, L"bones", 0, 3, 5},
    {50, L"Fire Elemental (level 9 Elemental)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 50, L"food", 2, 1, 4},
    {0, nullptr, 85, L"leather", 1, 2, 5},
    {0, nullptr, 25, L"bones", 0, 1, 6},
    {0, nullptr, 75, L"bones", 0, 3, 4},
    {51, L"Flame Elemental (level 9 Elemental)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 90, L"food", 20, 2, 5},
    {0, nullptr, 70, L"leather", 1, 2, 2},
    {0, nullptr, 65, L"bones", 0, 1, 2},
    {0, nullptr, 70, L"bones", 1, 1, 1},
    {52, L"Glow Elemental (level 9 Elemental)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 55, L"food", 13, 3, 6},
    {0, nullptr, 70, L"leather", 0, 1, 6},
    {0, nullptr, 80, L"bones", 1, 2, 4},
    {53, L"Vampire Darkrider (level 9 Ancient Beast)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 70, L"food", 7, 2, 2},
    {0, nullptr, 35, L"leather", 1, 2, 5},
    {0, nullptr, 30, L"bones", 0, 3, 4},
    {0, nullptr, 85, L"leather", 0, 1, 6},
    {54, L"Vampire Darkrider (level 9 Ancient Beast)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 25, L"food", 14, 2, 6},
    {0, nullptr, 80, L"leather", 0, 1, 4},
    {0, nullptr, 75, L"bones", 0, 3, 3},
    {55, L"Great Vampire Flyer (level 9 Ancient Beast)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 30, L"food", 9, 3, 4},
    {0, nullptr, 45, L"leather", 1, 2, 6},
    {0, nullptr, 70, L"bones", 0, 3, 5},
    {0, nullptr, 45, L"leather", 1, 3, 6},
    {56, L"Great Vampire Flyer (level 9 Ancient Beast)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 45, L"food", 4, 3, 6},
    {0, nullptr, 65, L"leather", 1, 3, 5},
    {0, nullptr, 70, L"bones", 0, 3, 3},
    {0, nullptr, 80, L"bones", 1, 1, 6},
    {57, L"Spectre (level 9 Undead)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 50, L"food", 16, 3, 3},
    {0, nullptr, 75, L"leather", 0, 1, 6},
    {0, nullptr, 90, L"bones", 0, 1, 6},
    {0, nullptr, 20, L"food", 10, 3, 4},
    {58, L"Ghoul (level 9 Undead)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 50, L"food", 9, 1, 3},
    {0, nullptr, 50, L"leather", 0, 1, 2},
    {0, nullptr, 85, L"bones", 0, 3, 4},
    {0, nullptr, 90, L"food", 9, 3, 4},
    {59, L"Krann (level 10 Undead)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 90, L"food", 20, 3, 5},
    {0, nullptr, 50, L"leather", 1, 3, 6},
    {0, nullptr, 35, L"bones", 0, 1, 1},
    {60, L"Tormentor Spider (level 10 Arachnid)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 60, L"food", 15, 1, 3},
    {0, nullptr, 45, L"leather", 1, 2, 2},
    {0, nullptr, 40, L"bones", 0, 3, 3},
    {61, L"Storm Tormentor (level 10 Arachnid)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 75, L"food", 20, 1, 4},
    {0, nullptr, 90, L"leather", 1, 3, 3},
    {0, nullptr, 50, L"bones", 1, 1, 5},
    {62, L"Sabre Bear (level 10 Animal)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 45, L"food", 20, 1, 3},
    {0, nullptr, 65, L"leather", 0, 2, 3},
    {0, nullptr, 75, L"bones", 1, 2, 3},
    {1, L"Kolpia (level 12 Arachnid)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 20, L"food", 15, 1, 3},
    {0, nullptr, 25, L"leather", 0, 3, 3},
    {0, nullptr, 85, L"bones", 1, 1, 3},
    {0, nullptr, 45, L"leather", 0, 2, 5},
    {2, L"Tiny Kolpia (level 12 Arachnid)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 35, L"food", 8, 1, 4},
    {0, nullptr, 65, L"leather", 1, 1, 6},
    {0, nullptr, 55, L"bones", 1, 3, 6},
    {3, L"Kogon (level 13 Reptile)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 85, L"food", 7, 3, 3},
    {0, nullptr, 85, L"leather", 0, 1, 2},
    {0, nullptr, 30, L"bones", 1, 2, 2},
    {0, nullptr, 70, L"leather", 1, 1, 2},
    {4, L"Kogonea ( m.boss) (level 13 Reptile)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 60, L"food", 2, 1, 6},
    {0, nullptr, 85, L"leather", 0, 3, 5},
    {0, nullptr, 20, L"bones", 1, 1, 6},
    {5, L"Aghul (level 13 Ancient Beast)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 60, L"food", 9, 1, 5},
    {0, nullptr, 50, L"leather", 1, 2, 2},
    {0, nullptr, 60, L"bones", 0, 2, 5},
    {6, L"Stumbler Zombie (level 13 Undead)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 85, L"food", 5, 2, 5},
    {0, nullptr, 25, L"leather", 0, 3, 5},
    {0, nullptr, 50, L"bones", 1, 3, 3},
    {0, nullptr, 30, L"leather", 0, 3, 5},
    {7, L"Rancid Zombie (level 13 Undead)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 60, L"food", 16, 2, 3},
    {0, nullptr, 30, L"leather", 1, 3, 5},
    {0, nullptr, 80, L"bones", 1, 1, 6},
    {8, L"Phrynx (level 14 Ancient Beast)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 20, L"food", 17, 3, 6},
    {0, nullptr, 35, L"leather", 0, 1, 2},
    {0, nullptr, 25, L"bones", 1, 2, 4},
    {0, nullptr, 55, L"food", 16, 2, 6},
    {9, L"Venom Aghul (level 14 Ancient Beast)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 70, L"food", 16, 2, 5},
    {0, nullptr, 35, L"leather", 1, 3, 4},
    {0, nullptr, 70, L"bones", 1, 1, 5},
    {10, L"Crumbling Zombie (level 14 Undead)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 80, L"food", 10, 1, 5},
    {0, nullptr, 25, L"leather", 1, 2, 5},
    {0, nullptr, 70, L"bones", 1, 2, 3},
    {0, nullptr, 60, L"leather", 0, 3, 6},
    {11, L"Decaying Zombie (level 14 Undead)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 45, L"food", 14, 2, 3},
    {0, nullptr, 40, L"leather", 0, 1, 4},
    {0, nullptr, 20, L"bones", 1, 1, 2},
    {12, L"Moesmin (level 15 Animal)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 40, L"food", 21, 3, 6},
    {0, nullptr, 45, L"leather", 1, 2, 2},
    {0, nullptr, 65, L"bones", 0, 3, 4},
    {0, nullptr, 25, L"bones", 1, 3, 6},
    {13, L"Moesar ( m.boss) (level 15 Animal)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 75, L"food", 2, 3, 5},
    {0, nullptr, 80, L"leather", 0, 1, 5},
    {0, nullptr, 30, L"bones", 1, 2, 5},
    {0, nullptr, 90, L"food", 17, 1, 4},
    {14, L"Moesar ( m.boss) (level 15 Animal)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 85, L"food", 8, 1, 4},
    {0, nullptr, 30, L"leather", 0, 2, 3},
    {0, nullptr, 70, L"bones", 1, 1, 3},
    {0, nullptr, 85, L"bones", 0, 2, 5},
    {15, L"Fetid Zombie (level 15 Undead)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 50, L"food", 20, 2, 6},
    {0, nullptr, 85, L"leather", 0, 2, 3},
    {0, nullptr, 55, L"bones", 1, 1, 6},
    {0, nullptr, 75, L"bones", 0, 2, 4},
    {16, L"Lumbering Zombie (level 15 Undead)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 55, L"food", 17, 2, 3},
    {0, nullptr, 25, L"leather", 1, 2, 5},
    {0, nullptr, 75, L"bones", 0, 1, 4},
    {0, nullptr, 60, L"food", 19, 1, 1},
    {17, L"Nynt (Zombie m.boss) (level 15 Undead)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 80, L"food", 15, 2, 5},
    {0, nullptr, 70, L"leather", 1, 3, 5},
    {0, nullptr, 70, L"bones", 1, 2, 3},
    {0, nullptr, 50, L"leather", 0, 1, 2},
    {18, L"Brackish Rakhean (level 16 Reptile)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 50, L"food", 0, 1, 3},
    {0, nullptr, 80, L"leather", 0, 3, 6},
    {0, nullptr, 35, L"bones", 0, 1, 3},
    {19, L"Nekrach (level 16 Reptile)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 85, L"food", 2, 2, 6},
    {0, nullptr, 45, L"leather", 0, 3, 4},
    {0, nullptr, 65, L"bones", 1, 3, 4},
    {20, L"Putrid Zombie (level 16 Undead)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 45, L"food", 18, 2, 6},
    {0, nullptr, 20, L"leather", 1, 3, 4},
    {0, nullptr, 35, L"bones", 0, 1, 2},
    {21, L"Rotting Zombie (level 16 Undead)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 25, L"food", 17, 1, 3},
    {0, nullptr, 60, L"leather", 1, 1, 1},
    {0, nullptr, 40, L"bones", 1, 2, 4},
    {0, nullptr, 20, L"leather", 0, 3, 5},
    {22, L"Sull (Zombie m.boss) (level 16 Undead)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 30, L"food", 1, 2, 3},
    {0, nullptr, 30, L"leather", 1, 3, 3},
    {0, nullptr, 90, L"bones", 0, 3, 3},
    {0, nullptr, 75, L"bones", 1, 1, 1},
    {23, L"Spinadif (level 17 Ancient Beast)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 90, L"food", 10, 2, 4},
    {0, nullptr, 55, L"leather", 0, 2, 5},
    {0, nullptr, 90, L"bones", 1, 2, 6},
    {0, nullptr, 75, L"leather", 1, 2, 3},
    {24, L"Gorg (level 17 Animal)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 85, L"food", 19, 3, 6},
    {0, nullptr, 25, L"leather", 0, 3, 3},
    {0, nullptr, 55, L"bones", 0, 2, 2},
    {0, nullptr, 85, L"leather", 0, 2, 5},
    {25, L"Garouar (level 18 Animal)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 85, L"food", 17, 1, 6},
    {0, nullptr, 30, L"leather", 1, 2, 2},
    {0, nullptr, 70, L"bones", 0, 3, 5},
    {26, L"Red Garouar (level 18 Animal)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 50, L"food", 2, 1, 2},
    {0, nullptr, 35, L"leather", 0, 1, 4},
    {0, nullptr, 90, L"bones", 0, 2, 3},
    {0, nullptr, 25, L"leather", 1, 3, 6},
    {27, L"Great Phrynx(m.boss) (level 18 Ancient Beast)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 85, L"food", 9, 3, 4},
    {0, nullptr, 60, L"leather", 0, 2, 4},
    {0, nullptr, 30, L"bones", 0, 2, 5},
    {28, L"Mugadif (level 19 Ancient Beast)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 60, L"food", 6, 3, 4},
    {0, nullptr, 45, L"leather", 0, 2, 2},
    {0, nullptr, 85, L"bones", 0, 3, 6},
    {29, L"Demon Wolf (level 19 Animal)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 80, L"food", 4, 1, 4},
    {0, nullptr, 45, L"leather", 1, 2, 5},
    {0, nullptr, 60, L"bones", 1, 2, 6},
    {0, nullptr, 35, L"bones", 0, 1, 2},
    {30, L"Zombie (level 19 Undead)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 75, L"food", 12, 3, 6},
    {0, nullptr, 90, L"leather", 1, 1, 1},
    {0, nullptr, 25, L"bones", 0, 1, 6},
    {0, nullptr, 20, L"leather", 0, 1, 5},
    {31, L"Varrlo (m.boss) (level 20 Ancient Beast)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 80, L"food", 3, 3, 4},
    {0, nullptr, 90, L"leather", 0, 1, 5},
    {0, nullptr, 85, L"bones", 0, 2, 6},
    {32, L"Ancient Varr (level 20 Ancient Beast)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 60, L"food", 19, 3, 6},
    {0, nullptr, 80, L"leather", 1, 3, 4},
    {0, nullptr, 60, L"bones", 0, 2, 6},
    {33, L"Great Aghul (level 20 Ancient Beast)", 0, nullptr, 0, 0, 0},
    {0, nullptr, 25, L"food", 3, 3, 4},
    {0, nullptr, 60, L"leather", 0, 3, 5},
    {0, nullptr, 50, L"bones", 0, 3, 6},
};
const unsigned long kNumDropEntries = sizeof(kDropTable) / sizeof(kDropTable[0]);

const wchar_t* const kRacialColumns[][2] = {
    {L"id", L"60"},     {L"Prefix", L"150"}, {L"applies to", L"150"}, {L"armor", L"100"},
    {L"defense", L"100"}, {L"attack", L"100"}, {L"damage", L"100"},   {L"works for levels", L"120"},
};
const wchar_t* const kSpecialColumns[][2] = {
    {L"id", L"60"},
    {L"Sufix", L"150"},
    {L"applies to", L"150"},
    {L"strength", L"60"},
    {L"dexterity", L"60"},
    {L"vitality", L"60"},
    {L"intelligence", L"60"},
    {L"charisma", L"60"},
    {L"cold_resistance", L"60"},
    {L"fire_resistance", L"60"},
    {L"electricity_resistance", L"60"},
    {L"acid_resistance", L"60"},
    {L"poison_resistance", L"60"},
    {L"disease_resistance", L"60"},
    {L"magic_resistance", L"60"},
    {L"works for levels", L"120"},
};
const wchar_t* const kDropColumns[][2] = {{L"id", L"60"}, {L"creature", L"300"}, {L"drop", L"500"}};

template <size_t N>
Result AddColumns(CGui_Grid* lpGrid, const wchar_t* const (&kColumns)[N][2])
{
    if (!lpGrid)
        return Res_Error;
    for (const auto& c : kColumns)
        lpGrid->AddColumn(0xFFFFFFFF, c[0], static_cast<unsigned long>(std::wcstoul(c[1], nullptr, 10)));
    return Res_Ok;
}

void AddCell(CGui_Grid::SRow* lpRow, const wchar_t* lpText)
{
    if (CGui_Grid::SCell* lpCell = lpRow->kCells.Add())
    {
        lpCell->kText.Write(L"%s", lpText ? lpText : L"");
        lpCell->dwIcon = 0xFFFFFFFF;
    }
}

void AddNumberCell(CGui_Grid::SRow* lpRow, int iValue)
{
    wchar_t sz[32] = L"";
    if (iValue != 0)
        _snwprintf(sz, 32, L"%d", iValue);
    AddCell(lpRow, sz);
}

// "%d-%d", or "%d" when both ends are the same.
void FormatRange(wchar_t* lpText, size_t dwSize, unsigned long dwLower, unsigned long dwUpper)
{
    if (dwLower != dwUpper)
        _snwprintf(lpText, dwSize, L"%lu-%lu", dwLower, dwUpper);
    else
        _snwprintf(lpText, dwSize, L"%lu", dwLower);
    lpText[dwSize - 1] = 0;
}

// The names of the categories the modifier applies to, in category order.
void FormatAppliesTo(CSys_String& kText, const CDataBase_Flags& kAppliesTo)
{
    kText.Write(L"");
    for (unsigned long c = 0; c < Kyr_NumItemCategories; ++c)
        if (kAppliesTo.GetBit(c))
        {
            if (kText.Get() && *kText.Get())
                kText.Append(L", ");
            kText.Append(Kyr_ItemCategoryNames[c]);
        }
}

const wchar_t* TextOf(CSys_Language* lpLanguage, const CSys_String& kKey)
{
    CSys_String* lpText = lpLanguage && kKey.Get() && *kKey.Get() ? lpLanguage->GetText(kKey.Get()) : nullptr;
    return lpText && lpText->Get() ? lpText->Get() : (kKey.Get() ? kKey.Get() : L"");
}

// The first row of a modifier: id, name, applies to.
CGui_Grid::SRow* AddModifierRow(CGui_Grid* lpGrid, unsigned long dwIndex, CDataBase_ItemTemplate_Modifier* lpModifier,
                                CSys_Language* lpLanguage)
{
    CGui_Grid::SRow* lpRow = lpGrid->AddRow();
    if (!lpRow)
        return nullptr;
    wchar_t sz[32];
    _snwprintf(sz, 32, L"%lu", dwIndex);
    AddCell(lpRow, sz);
    AddCell(lpRow, TextOf(lpLanguage, lpModifier->kName));
    CSys_String kApplies;
    FormatAppliesTo(kApplies, lpModifier->kAppliesTo);
    AddCell(lpRow, kApplies.Get());
    return lpRow;
}

void AddLevelsCell(CGui_Grid::SRow* lpRow, const CDataBase_ItemTemplate_Modifier* lpModifier)
{
    wchar_t sz[64];
    FormatRange(sz, 64, lpModifier->dwMinLevel, lpModifier->dwMaxLevel);
    AddCell(lpRow, sz);
}
} // namespace

Result CPluginSystem::AddRacialColumns(CGui_Grid* lpGrid) { return AddColumns(lpGrid, kRacialColumns); }
Result CPluginSystem::AddSpecialColumns(CGui_Grid* lpGrid) { return AddColumns(lpGrid, kSpecialColumns); }
Result CPluginSystem::AddCreatureDropColumns(CGui_Grid* lpGrid) { return AddColumns(lpGrid, kDropColumns); }

Result CPluginSystem::RefreshRacialGrid(CGui_Grid* lpGrid)
{
    if (!lpGrid)
        return Res_Error;
    TPArray<CDataBase_ItemTemplate_RacialMaterial>& kList = Rules.GetRacialMaterialItemTemplate();
    for (unsigned long i = 0; i < kList.GetNumItems(); ++i)
    {
        CDataBase_ItemTemplate_RacialMaterial* m = kList.Get(i);
        CGui_Grid::SRow* lpRow = m ? AddModifierRow(lpGrid, i, m, &Language) : nullptr;
        if (!lpRow)
            continue;
        for (unsigned long v = CDataBase_ItemTemplate_Modifier::Value_Armor;
             v <= CDataBase_ItemTemplate_Modifier::Value_Damage; ++v)
            AddNumberCell(lpRow, m->iValues[v]);
        AddLevelsCell(lpRow, m);
    }
    return Res_Ok;
}

Result CPluginSystem::RefreshSpecialGrid(CGui_Grid* lpGrid)
{
    if (!lpGrid)
        return Res_Error;
    TPArray<CDataBase_ItemTemplate_Special>& kList = Rules.GetSpecialItemTemplate();
    for (unsigned long i = 0; i < kList.GetNumItems(); ++i)
    {
        CDataBase_ItemTemplate_Special* m = kList.Get(i);
        CGui_Grid::SRow* lpRow = m ? AddModifierRow(lpGrid, i, m, &Language) : nullptr;
        if (!lpRow)
            continue;
        // Strength ... charisma, then the seven resistances.
        for (unsigned long v = CDataBase_ItemTemplate_Modifier::Value_Strength;
             v < CDataBase_ItemTemplate_Modifier::Value_ColdResistance + 7; ++v)
            AddNumberCell(lpRow, m->iValues[v]);
        AddLevelsCell(lpRow, m);
    }
    return Res_Ok;
}

Result CPluginSystem::AddCreatureRow(CGui_Grid* lpGrid, int iId, const wchar_t* lpText)
{
    CGui_Grid::SRow* lpRow = lpGrid ? lpGrid->AddRow() : nullptr;
    if (!lpRow)
        return Res_Error;
    wchar_t sz[32];
    _snwprintf(sz, 32, L"%d", iId);
    AddCell(lpRow, sz);
    AddCell(lpRow, lpText);
    AddCell(lpRow, L"");
    return Res_Ok;
}

Result CPluginSystem::AddDropRow(CGui_Grid* lpGrid, CDataBase_Rules* lpRules, CSys_Language* lpLanguage,
                                 unsigned long dwChance, const wchar_t* lpWord, unsigned long dwTemplate,
                                 unsigned long dwLower, unsigned long dwUpper)
{
    CGui_Grid::SRow* lpRow = lpGrid ? lpGrid->AddRow() : nullptr;
    if (!lpRow)
        return Res_Error;
    AddCell(lpRow, L"");
    AddCell(lpRow, L"");
    // The last category whose name the word begins with.
    unsigned long dwCategory = Kyr_NumItemCategories;
    for (unsigned long c = 0; lpWord && c < Kyr_NumItemCategories; ++c)
        if (RecognizeWord(Kyr_ItemCategoryNames[c], lpWord))
            dwCategory = c;
    if (dwCategory == Kyr_NumItemCategories)
    {
        AddCell(lpRow, L"--- unknown type ---");
        return Res_Ok;
    }
    // A template the rules do not hold (missing or changed rules) shows "?".
    const wchar_t* lpName = L"?";
    CDataBase_ItemCategory* lpCategory =
        lpRules && dwCategory < lpRules->GetBasicItemTemplate().GetNumItems()
            ? lpRules->GetBasicItemTemplate().Get(dwCategory)
            : nullptr;
    if (lpCategory && dwTemplate < lpCategory->GetNumVariations())
        if (CDataBase_ItemCategory::CItem* lpItem = lpCategory->kVariations.Get(dwTemplate))
            lpName = TextOf(lpLanguage, lpItem->kName);
    wchar_t szCount[64];
    FormatRange(szCount, 64, dwLower, dwUpper);
    CSys_String kCell;
    kCell.Write(L"%lu%% chance to drop %s %s (%s %lu)", dwChance, szCount, lpName, lpWord, dwTemplate);
    AddCell(lpRow, kCell.Get());
    return Res_Ok;
}

Result CPluginSystem::RefreshCreatureDropGrid(CGui_Grid* lpGrid)
{
    if (!lpGrid)
        return Res_Error;
    for (const SDropEntry& e : kDropTable)
    {
        if (e.lpCreature)
            AddCreatureRow(lpGrid, e.iCreature, e.lpCreature);
        else
            AddDropRow(lpGrid, &Rules, &Language, e.dwChance, e.lpWord, e.dwTemplate, e.dwLower, e.dwUpper);
    }
    return Res_Ok;
}

unsigned long CPluginSystem::GetNumDropTableEntries() { return kNumDropEntries; }
