// Character appearance: the head and hair tables, the bone rule of items,
// and the rebuild of a character's tree from the sample templates
// (tools/make_sample_entities.py: a body with the bones head, back_r,
// back_l, weapon_l, arm_l_hand, arm_r_hand, spell_l_hand, spell_r_hand; a
// few heads, hair and the first one-handed sword).
#include "ulmex_kyr_level_appearance.h"
#include "ulmex_kyr_test_dynamic.h"
#include "ulmex_kyr_test_pixels.h"
#include "ulmex_kyr_test_rules.h"

#include "core_graphics_camera.h"
#include "core_graphics_material.h"
#include "core_test_files.h"
#include "core_test_graphics.h"
#include "core_test_log.h"
#include "core_test_rendermaterials.h"
#include "ulmex_kyr_database_names.h"
#include "ulmex_kyr_world.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace kyrtest;
using graphics_test::ReadBackBufferPixel;

namespace
{
typedef CEngine_EntityManager EM;
typedef TNode<EM::CEM_Entity> EntityNode;

// Returns the path, or an empty text on an error. The buffer starts as "x" so that a call which
// fails without writing to it is caught: the text would then not be empty while the result is not
// Res_Ok. Callers can therefore test for an error by comparing with L"".
std::wstring HeadPath(unsigned long dwRace, unsigned long dwGender, unsigned long dwNumber)
{
    wchar_t szPath[Kyr_CharacterPathLength] = L"x";
    const Result r = Kyr_GetCharacterHeadPath(dwRace, dwGender, dwNumber, szPath, Kyr_CharacterPathLength);
    EXPECT_EQ(r == Res_Ok, szPath[0] != 0) << "an error leaves an empty text";
    return szPath;
}

// Works like HeadPath, with the same "x" in the buffer, so each hair test also checks that the
// result code and the text agree.
std::wstring HairPath(unsigned long dwRace, unsigned long dwGender, unsigned long dwNumber)
{
    wchar_t szPath[Kyr_CharacterPathLength] = L"x";
    const Result r = Kyr_GetCharacterHairPath(dwRace, dwGender, dwNumber, szPath, Kyr_CharacterPathLength);
    EXPECT_EQ(r == Res_Ok, szPath[0] != 0) << "an error leaves an empty text";
    return szPath;
}

const std::wstring Prefix = L"entities\\kyr\\characters\\";

// The female-style head names: head_a, head_ab, head_b, head_bb, ...
std::wstring PairedName(unsigned long i)
{
    // The letter advances every second number and odd numbers add a b. For i = 5 the letter is 'a'
    // + 2 = c and 5 % 2 is 1, which gives head_cb.entity.
    std::wstring k = L"head_";
    k += static_cast<wchar_t>(L'a' + i / 2);
    if (i % 2)
        k += L'b';
    return k + L".entity";
}

// Exact comparison without a tolerance. It suits colours that are handed through unchanged; for
// colours read back from a drawn frame the tests use ColorClose.
bool Same(const CMath_Color& a, const CMath_Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// Three parallel lists filled by CollectMesh: the same index in each describes the same mesh, in
// the order the walk met them.
struct SMeshes
{
    std::vector<std::wstring> kNames;
    std::vector<CMath_Color> kColors;
    std::vector<CMath_Vector3> kScales;
};

// Callback for Parse; lpUser must point to an SMeshes. The code has to be tested first, because
// the cast of lpNode to a mesh is valid for Code_Mesh alone.
Result CollectMesh(DWORD dwCode, EM::CEM_EntityNode* lpNode, void* lpUser)
{
    if (dwCode != EM::Code_Mesh)
        return Res_Ok;
    SMeshes& k = *static_cast<SMeshes*>(lpUser);
    EM::CEM_Entity_Mesh* lpMesh = static_cast<EM::CEM_Entity_Mesh*>(lpNode);
    k.kNames.push_back(lpNode->GetName());
    // Slots 1 to 5 are compared with slot 0, so that recording slot 0 below is enough to stand for
    // the whole mesh.
    for (int i = 1; i < 6; ++i)
        EXPECT_TRUE(Same(lpMesh->clMaterialColor[i], lpMesh->clMaterialColor[0])) << "all six slots alike";
    k.kColors.push_back(lpMesh->clMaterialColor[0]);
    k.kScales.push_back(lpMesh->vScale);
    return Res_Ok;
}

// Collects from the given node and from its siblings along lpNext, since Parse is called on one
// node at a time. A null root gives empty lists.
SMeshes Meshes(EntityNode* lpRoot)
{
    SMeshes k;
    for (EntityNode* n = lpRoot; n; n = n->lpNext)
        n->Parse(&CollectMesh, &k, EM::Kind_All);
    return k;
}

// Each comparison adds 0 or 1, so the result is the number of meshes with exactly this name.
unsigned long Count(const SMeshes& k, const wchar_t* lpName)
{
    unsigned long n = 0;
    for (const std::wstring& s : k.kNames)
        n += s == lpName;
    return n;
}

// A human male with head 5 (head_b_b), hair 0, the colours, scale 1, the
// weapons sheathed and nothing equipped.
void HumanMale(CDataBase_CreatureData& k, const CMath_Color& kSkin, const CMath_Color& kHair)
{
    k.cRace = Kyr_Race_Human;
    k.cGender = Kyr_Gender_Male;
    k.iHead = 5;
    k.iHair = 0;
    k.kHeadColor = kSkin;
    k.kHairColor = kHair;
    k.fScale = 1.0f;
    k.bWeaponsSheathed = 1;
    // Every slot is emptied so that nothing the creature already wore can hide the hair or add a
    // part to the counts.
    for (CDataBase_ItemInstance& kItem : k.kActiveItems)
        kItem.Reset();
}

// Gives each test a creature with id 1 and a rule set in which a few item templates have
// attachments. A test edits the creature's data through lpData, calls Update() to rebuild the
// tree, and then looks at which part hangs under which bone.
class Appearance : public DynamicLevelTest
{
protected:
    void SetUp() override
    {
        FillEmptyCategories(kRules);
        // Template 7 is the one that gets both a male and a female path here. The templates below
        // get a male path alone, which the test with the female character relies on.
        CDataBase_ItemCategory::CItem* lpSword = AddVariation(*kRules.GetBasicItemTemplate().Get(7), 1, 10);
        lpSword->kAttachmentMale = L"entities\\kyr\\items\\1handedswords_0_male.attachment";
        lpSword->kAttachmentFemale = L"entities\\kyr\\items\\1handedswords_0_female.attachment";
        // Templates 9 and 14 use the same sword file; 15 names a missing one.
        for (unsigned long t : {9ul, 14ul, 8ul})
            AddVariation(*kRules.GetBasicItemTemplate().Get(t), 1, 10)->kAttachmentMale = lpSword->kAttachmentMale;
        AddVariation(*kRules.GetBasicItemTemplate().Get(15), 1, 10)->kAttachmentMale = L"entities\\missing.attachment";
        lpLevel->SetRules(&kRules);
        // The level owns the creature; lpMan and lpData are borrowed pointers into it and stay in
        // use across the rebuilds, while lpMan->lpEntity changes.
        lpMan = Creature(MaleCreature, 1);
        ASSERT_NE(lpMan, nullptr);
        lpData = lpMan->GetCreatureData();
        HumanMale(*lpData, CMath_Color(0.8f, 0.6f, 0.4f, 0.2f), CMath_Color(0.1f, 0.2f, 0.3f, 0.0f));
    }
    // Changes the data and nothing else: the tree shows the item after the next Update().
    // Variation 0 is chosen each time, so a test that wants another one has to set it after this
    // call.
    void Wear(unsigned long dwSlot, unsigned short wTemplate)
    {
        lpData->kActiveItems[dwSlot].wItemTemplate = wTemplate;
        lpData->kActiveItems[dwSlot].wVariation = 0;
    }
    // Passes the address of the root pointer because a successful rebuild replaces the tree. Node
    // pointers taken before the call must not be followed afterwards; read lpMan->lpEntity again.
    Result Update() { return lpLevel->UpdateEntity(lpData, &lpMan->lpEntity, lpMan, lpMan->hCreature); }
    // Whether the part named lpPart hangs under the bone lpBone.
    bool HangsOn(const wchar_t* lpBone, const wchar_t* lpPart)
    {
        // The search for the bone starts at the root's first child, so the tree must have at least
        // one. A bone that is not found counts as "does not hang there" and is no test failure in
        // itself.
        EM::CEM_Entity* lpBoneNode = lpMan->lpEntity->lpEntities->GetEntityComponentByName(lpBone);
        if (!lpBoneNode)
            return false;
        // The search for the part starts below the bone, so the bone's own name can't be taken for
        // the part.
        for (EntityNode* n = lpBoneNode->lpEntities; n; n = n->lpNext)
            if (n->GetEntityComponentByName(lpPart))
                return true;
        return false;
    }
    // Counts the listed bones that carry the part, not the copies of it: two copies under one bone
    // add 1. A result of 0 means that it hangs on none of these bones.
    unsigned long Parts(const wchar_t* lpPart)
    {
        unsigned long n = 0;
        for (const wchar_t* lpBone :
             {L"head", L"back_r", L"back_l", L"weapon_l", L"arm_l_hand", L"arm_r_hand", L"spell_l_hand"})
            n += HangsOn(lpBone, lpPart);
        return n;
    }

    CDataBase_Rules kRules;
    CKyr_DynamicEntity* lpMan = nullptr;
    CDataBase_CreatureData* lpData = nullptr;
};
} // namespace

TEST(AppearanceTables, HeadsByRaceGenderAndNumber)
{
    const wchar_t* lpRaces[3] = {L"human\\", L"danian\\", L"elf\\"};
    for (unsigned long i = 0; i < 40; ++i)
    {
        // The human male table runs in blocks of four: i / 4 picks the first letter and i % 4 the
        // second. Number 39 gives 'a' + 9 = j and 'a' + 3 = d, so the last name is head_j_d.
        std::wstring k = L"head_";
        k += static_cast<wchar_t>(L'a' + i / 4);
        k += L'_';
        k += static_cast<wchar_t>(L'a' + i % 4);
        EXPECT_EQ(HeadPath(0, 0, i), Prefix + L"human\\male\\head\\normal\\" + k + L".entity") << i;
    }
    EXPECT_EQ(HeadPath(0, 0, 5), Prefix + L"human\\male\\head\\normal\\head_b_b.entity");
    // These three tables share the paired names. The last number, 19, gives 'a' + 9 = j and, being
    // odd, a b: head_jb.
    for (unsigned long i = 0; i < 20; ++i)
    {
        EXPECT_EQ(HeadPath(0, 1, i), Prefix + L"human\\female\\head\\normal\\" + PairedName(i)) << i;
        EXPECT_EQ(HeadPath(2, 0, i), Prefix + L"elf\\male\\head\\normal\\" + PairedName(i)) << i;
        EXPECT_EQ(HeadPath(2, 1, i), Prefix + L"elf\\female\\head\\normal\\" + PairedName(i)) << i;
    }
    for (unsigned long i = 0; i < 10; ++i)
        for (unsigned long g = 0; g < 2; ++g)
        {
            // The danian heads use one letter per number, a to j, and the two genders differ in
            // the folder alone.
            std::wstring k = L"head_";
            k += static_cast<wchar_t>(L'a' + i);
            EXPECT_EQ(HeadPath(1, g, i),
                      Prefix + L"danian\\" + (g ? L"female" : L"male") + L"\\head\\normal\\" + k + L".entity");
        }
    // Past the ends, other genders and races: nothing.
    const unsigned long kCounts[3][2] = {{40, 20}, {10, 10}, {20, 20}};
    for (unsigned long r = 0; r < 3; ++r)
    {
        SCOPED_TRACE(lpRaces[r]);
        for (unsigned long g = 0; g < 2; ++g)
        {
            // Each count is also the first number past its table, so this checks the exact end.
            // The next line takes the largest 32-bit number, which is what a stored -1 turns into
            // when it is passed as unsigned.
            EXPECT_EQ(HeadPath(r, g, kCounts[r][g]), L"");
            EXPECT_EQ(HeadPath(r, g, 0xFFFFFFFF), L"");
        }
        EXPECT_EQ(HeadPath(r, 2, 0), L"");
    }
    // Race 3 is the undead, checked below, so 4 is the first race number after the known ones.
    EXPECT_EQ(HeadPath(4, 0, 0), L"");
    // The undead have one head for every number and either gender.
    for (unsigned long n : {0ul, 7ul, 1000ul, 0xFFFFFFFFul})
        for (unsigned long g = 0; g < 2; ++g)
            EXPECT_EQ(HeadPath(3, g, n), Prefix + L"undead\\skeleton\\head.entity");
    // A short buffer is cut and stays terminated.
    wchar_t szShort[8];
    // Eight characters leave room for seven and the terminator, so "entities..." is cut to
    // "entitie". The result code is not checked for this case.
    Kyr_GetCharacterHeadPath(3, 0, 0, szShort, 8);
    EXPECT_EQ(std::wstring(szShort), L"entitie");
    EXPECT_EQ(Kyr_GetCharacterHeadPath(3, 0, 0, nullptr, 8), Res_Error);
}

TEST(AppearanceTables, HairByRaceGenderAndNumber)
{
    struct SRow
    {
        // One row per table. The position of a letter in lpLetters is the hair number, so the
        // length of the string is also the first number that must fail.
        unsigned long dwRace, dwGender;
        const wchar_t* lpFolder;
        const wchar_t* lpLetters;
    } kRows[] = {
        {0, 0, L"human\\male\\", L"abcdefghijklmnoprs"}, {1, 0, L"danian\\male\\", L"abc"},
        {2, 0, L"elf\\male\\", L"abcdefghijkl"},         {0, 1, L"human\\female\\", L"abcdefghijklmhopr"},
        {1, 1, L"danian\\female\\", L"abcdefg"},         {2, 1, L"elf\\female\\", L"abcdefghijkl"},
    };
    for (const SRow& k : kRows)
    {
        SCOPED_TRACE(k.lpFolder);
        // The letters are not a plain run of the alphabet: the human male row skips q, so number
        // 15 is p and number 16 is r. This is why the names come from a string and not from 'a' +
        // i.
        const std::wstring kLetters = k.lpLetters;
        for (unsigned long i = 0; i < kLetters.size(); ++i)
            EXPECT_EQ(HairPath(k.dwRace, k.dwGender, i),
                      Prefix + k.lpFolder + L"hair\\hair_" + kLetters[i] + L".entity");
        EXPECT_EQ(HairPath(k.dwRace, k.dwGender, static_cast<unsigned long>(kLetters.size())), L"");
    }
    // The human female row has h twice, at 7 and at 13, where n would follow m. Both numbers must
    // therefore lead to the same file.
    EXPECT_EQ(HairPath(0, 1, 13), Prefix + L"human\\female\\hair\\hair_h.entity");
    EXPECT_EQ(HairPath(0, 1, 13), HairPath(0, 1, 7));
    for (unsigned long n : {0ul, 1ul, 0xFFFFFFFFul})
        EXPECT_EQ(HairPath(3, 0, n), L"") << "the undead have no hair";
}

TEST(AppearanceTables, TheBoneOfAnItem)
{
    // Templates 0 to 19 reach past both ends of the range 7 to 17 that is treated differently when
    // sheathed, and the slots include 8, the off hand, along with its neighbour 7.
    for (unsigned long t = 0; t < 20; ++t)
        for (unsigned long dwSlot : {0ul, 7ul, 8ul, 19ul})
            for (int bSheathed = 0; bSheathed < 2; ++bSheathed)
            {
                SCOPED_TRACE(testing::Message() << "template " << t << " slot " << dwSlot << " sheathed " << bSheathed);
                const wchar_t* lpExpected = nullptr;
                // A null bone has two meanings, told apart by this flag: with 1 the item is
                // attached at the place its own file names, with 0 it is not attached at all. The
                // second occurs for template 14 while sheathed.
                int bExpected = 1;
                const bool bOneSide = t == 7 || t == 9 || t == 11 || t == 13;
                // Sheathing is decided before the slot. Template 7 in slot 8 goes to back_r while
                // sheathed and to weapon_l once drawn; outside 7 to 17 the sheathed flag changes
                // nothing.
                if (bSheathed && t >= 7 && t <= 17)
                {
                    lpExpected = bOneSide ? L"back_r" : t == 14 ? nullptr : L"back_l";
                    bExpected = t != 14;
                }
                else if (t == 14)
                    lpExpected = L"arm_l_hand";
                else if (dwSlot == 8 && bOneSide)
                    lpExpected = L"weapon_l";
                // Starts at a value that is neither answer, so a call that leaves the flag
                // unwritten fails the check below.
                int bAttach = -1;
                const wchar_t* lpBone = Kyr_GetItemBone(t, dwSlot, bSheathed, &bAttach);
                if (lpExpected)
                    EXPECT_STREQ(lpBone, lpExpected);
                else
                    EXPECT_EQ(lpBone, nullptr);
                EXPECT_EQ(bAttach, bExpected);
                // The flag is optional. This compares addresses, not texts, so repeated calls with
                // the same arguments must return the very same string.
                EXPECT_EQ(Kyr_GetItemBone(t, dwSlot, bSheathed, nullptr), lpBone);
            }
}

TEST_F(Appearance, HeadHairColoursAndTags)
{
    ASSERT_EQ(Update(), Res_Ok);
    EXPECT_TRUE(HangsOn(L"head", L"headpart")) << "head 5 is head_b_b, a sample head";
    EXPECT_TRUE(HangsOn(L"head", L"hairpart"));
    const SMeshes k = Meshes(lpMan->lpEntity);
    // Body and head are skin, the hair is the rest.
    ASSERT_EQ(k.kNames.size(), 3u);
    EXPECT_EQ(Count(k, L"-skin"), 2u);
    EXPECT_EQ(Count(k, L"-hair"), 1u);
    // SetUp gave the skin an alpha of 0.2 and the hair 0.0, and both must arrive as 1. The red,
    // green and blue parts must be unchanged.
    for (size_t i = 0; i < k.kNames.size(); ++i)
    {
        const CMath_Color kExpected =
            k.kNames[i] == L"-skin" ? CMath_Color(0.8f, 0.6f, 0.4f, 1.0f) : CMath_Color(0.1f, 0.2f, 0.3f, 1.0f);
        EXPECT_TRUE(Same(k.kColors[i], kExpected)) << "alpha 1";
    }
    // The rebuild swapped the root, so the level's own record and the owner of the new root have
    // to point to the same creature as before.
    EXPECT_EQ(lpMan->lpEntity, lpLevel->GetDynamicEntityByID(1)->lpEntity);
    EXPECT_EQ(lpLevel->GetRootOwner(lpMan->lpEntity), static_cast<void*>(lpMan));
    EXPECT_TRUE(lpMan->IsActive());
}

TEST_F(Appearance, NoHairUnderAHelmetWithoutAHeadOrWithoutHair)
{
    Wear(1, 30);
    ASSERT_EQ(Update(), Res_Ok);
    EXPECT_TRUE(HangsOn(L"head", L"headpart"));
    EXPECT_FALSE(HangsOn(L"head", L"hairpart")) << "slot 1 is worn";
    EXPECT_EQ(Count(Meshes(lpMan->lpEntity), L"-hair"), 0u);
    // The helmet is taken off before the head is removed. Otherwise slot 1 would still explain the
    // missing hair and the second case would prove nothing.
    lpData->kActiveItems[1].Reset();
    lpData->iHead = -1;
    ASSERT_EQ(Update(), Res_Ok);
    EXPECT_FALSE(HangsOn(L"head", L"headpart"));
    EXPECT_FALSE(HangsOn(L"head", L"hairpart")) << "no head, no hair";
    // The head returns and the hair goes, which shows that a head doesn't depend on hair, while
    // the case before showed that hair depends on a head.
    lpData->iHead = 0;
    lpData->iHair = -1;
    ASSERT_EQ(Update(), Res_Ok);
    EXPECT_TRUE(HangsOn(L"head", L"headpart"));
    EXPECT_FALSE(HangsOn(L"head", L"hairpart"));
    // A number beyond the table attaches nothing and is no error.
    lpData->iHead = 40;
    // The human male tables hold 40 heads and 18 hair styles, so 40 and 18 are the first numbers
    // past their ends. The body is still rebuilt, unlike with an unknown race, where Update()
    // fails.
    lpData->iHair = 18;
    ASSERT_EQ(Update(), Res_Ok);
    EXPECT_EQ(Parts(L"headpart") + Parts(L"hairpart"), 0u);
}

TEST_F(Appearance, ItemsHangOnTheirBones)
{
    Wear(7, 7);
    ASSERT_EQ(Update(), Res_Ok);
    EXPECT_TRUE(HangsOn(L"back_r", L"sword")) << "sheathed";
    EXPECT_EQ(Parts(L"sword"), 1u);
    EXPECT_EQ(Count(Meshes(lpMan->lpEntity), L"blade"), 1u) << "items keep their names and colours";
    // The same item in the same slot now gets no bone from the rule, so the place named in the
    // attachment file decides.
    lpData->bWeaponsSheathed = 0;
    ASSERT_EQ(Update(), Res_Ok);
    EXPECT_TRUE(HangsOn(L"arm_r_hand", L"sword")) << "drawn: the attachment's own place";
    lpData->kActiveItems[7].Reset();
    Wear(8, 9);
    ASSERT_EQ(Update(), Res_Ok);
    EXPECT_TRUE(HangsOn(L"weapon_l", L"sword")) << "the off hand";
    // Template 8 is not one of the one-sided templates 7, 9, 11 and 13, so slot 8 doesn't move it
    // to weapon_l and it stays at the file's own place.
    Wear(8, 8);
    ASSERT_EQ(Update(), Res_Ok);
    EXPECT_TRUE(HangsOn(L"arm_r_hand", L"sword"));
    // Template 14 (a shield's place) on the arm in every slot, and not at
    // all while sheathed.
    for (unsigned long dwSlot : {7ul, 8ul, 12ul})
    {
        // Emptied on every pass, so that an item left in the slot of the pass before can't satisfy
        // the check for this one.
        for (CDataBase_ItemInstance& kItem : lpData->kActiveItems)
            kItem.Reset();
        Wear(dwSlot, 14);
        lpData->bWeaponsSheathed = 0;
        ASSERT_EQ(Update(), Res_Ok);
        EXPECT_TRUE(HangsOn(L"arm_l_hand", L"sword")) << dwSlot;
        lpData->bWeaponsSheathed = 1;
        ASSERT_EQ(Update(), Res_Ok);
        EXPECT_EQ(Parts(L"sword"), 0u) << dwSlot;
    }
    // Nothing for a missing file, an unknown template or variation, the
    // other gender's empty path, or without rules.
    for (CDataBase_ItemInstance& kItem : lpData->kActiveItems)
        kItem.Reset();
    lpData->bWeaponsSheathed = 0;
    Wear(0, 15);
    Wear(2, 36);
    Wear(3, 200);
    Wear(4, 7);
    // Has to follow Wear, which sets the variation back to 0.
    lpData->kActiveItems[4].wVariation = 1;
    // The rebuild succeeds although some of these items can't be attached: the direct calls below
    // return an error for slots 3 and 4, and Update() doesn't pass it on.
    ASSERT_EQ(Update(), Res_Ok);
    EXPECT_EQ(Parts(L"sword"), 0u);
    // A missing file is not an error for the attach step, whereas an unknown template, an unknown
    // variation and an empty slot (the last call) are.
    EXPECT_EQ(lpLevel->_AttachItem(lpData, lpData->kActiveItems[0], lpMan->lpEntity, 0), Res_Ok);
    EXPECT_EQ(lpLevel->_AttachItem(lpData, lpData->kActiveItems[3], lpMan->lpEntity, 3), Res_Error);
    EXPECT_EQ(lpLevel->_AttachItem(lpData, lpData->kActiveItems[4], lpMan->lpEntity, 4), Res_Error);
    EXPECT_EQ(lpLevel->_AttachItem(lpData, lpData->kActiveItems[5], lpMan->lpEntity, 5), Res_Error);
    Wear(9, 9);
    lpData->cGender = Kyr_Gender_Female;
    // Numbers are looked up in the table of the new gender: female head 1 has letter 'a' + 0 and
    // is odd, which gives head_ab, and hair 7 is h.
    lpData->iHead = 1;
    lpData->iHair = 7;
    ASSERT_EQ(Update(), Res_Ok);
    EXPECT_EQ(Parts(L"sword"), 0u) << "template 9 has no female path";
    EXPECT_TRUE(HangsOn(L"head", L"headpart")) << "head_ab";
    EXPECT_TRUE(HangsOn(L"head", L"hairpart")) << "hair_h";
    lpLevel->SetRules(nullptr);
    EXPECT_EQ(lpLevel->_AttachItem(lpData, lpData->kActiveItems[9], lpMan->lpEntity, 9), Res_Error);
}

TEST_F(Appearance, ScaleReachesEveryMesh)
{
    lpData->fScale = 2.0f;
    ASSERT_EQ(Update(), Res_Ok);
    for (const CMath_Vector3& v : Meshes(lpMan->lpEntity).kScales)
        EXPECT_TRUE(Near(v, CMath_Vector3(2, 2, 2)));
    // The factor replaces the earlier one and doesn't multiply it: after a scale of 2, a call with
    // 0.5 leaves 0.5 on each mesh, not 1.
    EXPECT_EQ(lpLevel->ScaleEntity(0.5f, &lpMan->lpEntity), Res_Ok);
    for (const CMath_Vector3& v : Meshes(lpMan->lpEntity).kScales)
        EXPECT_TRUE(Near(v, CMath_Vector3(0.5f, 0.5f, 0.5f)));
    EXPECT_EQ(lpLevel->ScaleEntity(1.0f, nullptr), Res_Error);
    // A null address is an error, but the address of a null root is accepted as an empty tree.
    EntityNode* lpNone = nullptr;
    EXPECT_EQ(lpLevel->ScaleEntity(1.0f, &lpNone), Res_Ok);
}

TEST_F(Appearance, RebuildsKeepThePlacementAndThePools)
{
    ASSERT_EQ(Update(), Res_Ok);
    // Placement and animation set are put on the root itself and not into the creature's data, so
    // they survive only if the rebuild carries them over to the new root.
    CMath_VectorSpace vs = CDynamicLevel::At(3.0f, 1.0f, -2.0f);
    lpMan->lpEntity->vsLocal = vs;
    CEngine_AnimationSetRef hSet;
    ASSERT_EQ(kAnimations.CreateResource(hSet, L"animations\\prop.animation", 0, 3), Res_Ok);
    lpLevel->SetEntityAnimation(lpMan->lpEntity, hSet);
    Wear(7, 7);
    ASSERT_EQ(Update(), Res_Ok);
    // Measured after the sword is on, because the rebuilds in the loop produce the same dressed
    // tree. Any node that a rebuild failed to give back would lower these numbers from one pass to
    // the next.
    const unsigned long dwRoots = lpLevel->FreeRoots(), dwMeshes = lpLevel->FreeMeshes();
    for (int i = 0; i < 5; ++i)
    {
        EntityNode* lpBefore = lpMan->lpEntity;
        ASSERT_EQ(Update(), Res_Ok);
        EXPECT_NE(lpMan->lpEntity, lpBefore) << "a new tree";
        EXPECT_TRUE(Near(lpMan->lpEntity->vsLocal.kPosition, CMath_Vector3(3, 1, -2)));
        EXPECT_EQ(lpMan->lpEntity->hAnimationSet, static_cast<CEngine_AnimationSet*>(hSet));
        EXPECT_EQ(lpLevel->FreeRoots(), dwRoots) << "the old tree went back";
        EXPECT_EQ(lpLevel->FreeMeshes(), dwMeshes);
        EXPECT_EQ(Parts(L"sword"), 1u) << "dressed once";
    }
}

TEST_F(Appearance, AFailedRebuildKeepsTheOldTree)
{
    ASSERT_EQ(Update(), Res_Ok);
    // Kept as a pointer on purpose: the failed calls below must leave this tree alive and in
    // place, so it is still read after them.
    EntityNode* lpOld = lpMan->lpEntity;
    const SMeshes kBefore = Meshes(lpOld);
    const unsigned long dwRoots = lpLevel->FreeRoots();
    CTestFiles kFiles;
    for (unsigned long dwCase = 0; dwCase < 3; ++dwCase)
    {
        SCOPED_TRACE(dwCase);
        logtest::CScratchLog kLog(kFiles.Path(L"appearance.log").c_str());
        if (dwCase == 0)
            lpData->cRace = 7; // not a race of the tables, and no template
        else if (dwCase == 1)
            lpData->cGender = 2; // no graph for the gender
        else
            lpData->cRace = Kyr_Race_Undead;
        // The creature handle is null here, so there is no template to fall back on. That makes
        // the undead case fail too; with the creature's own handle the same race can be built, as
        // a later test shows.
        EXPECT_EQ(lpLevel->UpdateEntity(lpData, &lpMan->lpEntity, lpMan, nullptr), Res_Error);
        EXPECT_EQ(lpMan->lpEntity, lpOld);
        // Checks that a tree begun before the failure was returned to the pool.
        EXPECT_EQ(lpLevel->FreeRoots(), dwRoots);
        EXPECT_EQ(Meshes(lpOld).kNames, kBefore.kNames) << "not dressed twice";
        EXPECT_NE(kLog.Text().find(L"failed to update entity"), std::wstring::npos);
        // Each case spoils one field, so both are restored to keep the next case down to a single
        // cause.
        lpData->cRace = Kyr_Race_Human;
        lpData->cGender = Kyr_Gender_Male;
    }
    EXPECT_EQ(lpLevel->UpdateEntity(nullptr, &lpMan->lpEntity, lpMan, nullptr), Res_Error);
    EXPECT_EQ(lpLevel->UpdateEntity(lpData, nullptr, lpMan, nullptr), Res_Error);
    EXPECT_EQ(lpLevel->_AddAttachments_Head(nullptr, lpOld), Res_Error);
    EXPECT_EQ(lpLevel->_AddAttachments_Hair(nullptr, lpOld), Res_Error);
    EXPECT_EQ(lpLevel->_ChangeModelColors(CMath_Color(), CMath_Color(), nullptr), Res_Error);
}

TEST_F(Appearance, TheUndeadAreBuiltFromTheirCreatureTemplate)
{
    lpData->cRace = Kyr_Race_Undead;
    // The undead have one head for all numbers, so 3 is as good as any. Hair 0 is a valid number
    // for the other races, which makes its absence here a matter of race.
    lpData->iHead = 3;
    lpData->iHair = 0;
    ASSERT_EQ(Update(), Res_Ok);
    ASSERT_NE(lpMan->lpEntity, nullptr);
    EXPECT_EQ(Parts(L"hairpart"), 0u) << "no hair";
    // The head is checked only if the body built from the template has a bone of that name;
    // without one there is no place for it to hang.
    if (lpMan->lpEntity->lpEntities->GetEntityComponentByName(L"head"))
    {
        EXPECT_TRUE(HangsOn(L"head", L"headpart")) << "the skeleton head";
    }
}

// ---------------------------------------------------------------------------
// Drawn: a dressed character through the level's dynamic pass on a device
// ---------------------------------------------------------------------------
namespace
{
// Gathers the meshes themselves, so that the test can change their materials. The tree still owns
// them, and the pointers end with the next rebuild.
Result CollectMeshPointer(DWORD dwCode, EM::CEM_EntityNode* lpNode, void* lpUser)
{
    if (dwCode == EM::Code_Mesh)
        static_cast<std::vector<EM::CEM_Entity_Mesh*>*>(lpUser)->push_back(static_cast<EM::CEM_Entity_Mesh*>(lpNode));
    return Res_Ok;
}

// Sets up a device, a level on a flat test scene and a fixed camera, plus a material that paints
// each mesh in its own colour, so that a single pixel tells which colour a mesh received.
class AppearanceDraw : public graphics_test::CGraphicsFixture
{
protected:
    void SetUp() override
    {
        graphics_test::CGraphicsFixture::SetUp();
        // The flag is global and outlives the fixture, so its old value is kept here and put back
        // in TearDown. It must be cleared before any model is requested, since the test expects
        // the models to be loaded right after the rebuild.
        bHeavy = gbUseHeavyStreaming;
        gbUseHeavyStreaming = 0; // models load at once
        kCreatures.SetAnimationSystem(&kAnimations);
        terraintest::MakeMap(kInit, 32, 32, 3.0f, 16);
        lpLevel.reset(new CTestLevel);
        ASSERT_EQ(
            lpLevel->Create(lpSystem, nullptr, nullptr, nullptr, nullptr, &kAnimations, nullptr, &kInit, &kCreatures),
            Res_Ok);
        lpLevel->SetParent(&kParent);
        kView.SetViewport(static_cast<float>(Width), static_cast<float>(Height));
        kView.Set3D(1);
        kView.SetFOV(0.9f);
        kView.SetNearDistance(0.5f);
        kView.SetFarDistance(50.0f);
        // The camera looks straight along z at the height 2.5, so x = 8 is the middle of the
        // picture and the character at (8, 0, 8) stands in it.
        kView.LookAt(CMath_Vector3(8, 2.5f, -4), CMath_Vector3(8, 2.5f, 8));
        kView.SetupCamera();
        kScene.lpCamera = &kView;
        // Each mesh shows its own first material colour.
        ASSERT_EQ(rendermaterials::LoadMaterial(
                      lpSystem, kFiles, hMaterial,
                      rendermaterials::MaterialText("float4 diffuse_color;", "return diffuse_color;")),
                  1);
    }
    void TearDown() override
    {
        lpLevel.reset();
        hMaterial.Destroy();
        gbUseHeavyStreaming = bHeavy;
    }
    // Finds the pixel that shows a world point, which must lie in view. The projected x and y run
    // from -1 to 1, and y is flipped because pixel rows count downwards: y = 1 becomes row 0, and
    // x = 0 becomes column Width / 2.
    DWORD PixelAt(const CMath_Vector3& v)
    {
        const CMath_Vector3 p = v * kView.GetCameraMatrix();
        const UINT x = static_cast<UINT>((p.x + 1.0f) * 0.5f * Width);
        const UINT y = static_cast<UINT>((1.0f - p.y) * 0.5f * Height);
        return ReadBackBufferPixel(lpDevice, x, y);
    }

    CScopedFileManager kFileManager;
    CTestFiles kFiles;
    CEngine_Animation_System kAnimations;
    CDataBase_CreatureManager kCreatures;
    CKyr_WorldInitData kInit;
    CRecordingParent kParent;
    // Declared after the animation system, the creature manager, the map data and the parent,
    // which it is given by pointer, so that it can't outlive them.
    std::unique_ptr<CTestLevel> lpLevel;
    CGraphics_Camera kView;
    SSceneRenderData kScene;
    TResourceManager<CGraphics_Material>::THandleR hMaterial;
    int bHeavy = 0;
};
} // namespace

TEST_F(AppearanceDraw, SkinAndHairColoursOnTheirMeshes)
{
    CMath_VectorSpace vs;
    vs.Reset();
    vs.kPosition = CMath_Vector3(8, 0, 8);
    ASSERT_EQ(lpLevel->AddDynamicEntityFromDataBase(MaleCreature, 1, vs), Res_Ok);
    CKyr_DynamicEntity* lpMan = lpLevel->GetDynamicEntityByID(1);
    ASSERT_NE(lpMan, nullptr);
    CDataBase_CreatureData* lpData = lpMan->GetCreatureData();
    HumanMale(*lpData, CMath_Color(1, 0, 0, 0), CMath_Color(0, 1, 0, 0));
    // Needed because HumanMale changes the data alone; the tree made when the entity was added
    // doesn't have these colours yet.
    ASSERT_EQ(lpLevel->UpdateEntity(lpData, &lpMan->lpEntity, lpMan, lpMan->hCreature), Res_Ok);
    std::vector<EM::CEM_Entity_Mesh*> kMeshes;
    for (EntityNode* n = lpMan->lpEntity; n; n = n->lpNext)
        n->Parse(&CollectMeshPointer, &kMeshes, EM::Kind_All);
    ASSERT_EQ(kMeshes.size(), 3u);
    for (EM::CEM_Entity_Mesh* lpMesh : kMeshes)
    {
        ASSERT_TRUE(lpMesh->IsModelLoaded());
        // Has to come after the rebuild, which creates new meshes. The material is replaced in the
        // model's own set, while the colour comes from each mesh, so the same material can show
        // red and green.
        lpMesh->hModel->GetMaterialSet(lpMesh->dwMaterialSet)->kMaterials[0]->kMaterial = hMaterial;
        for (int k = 0; k < 6; ++k)
            lpMesh->bMaterialVisible[k] = 1;
    }
    CMath_VectorSpace vsWorld;
    vsWorld.Reset();
    // The new tree is stepped once under a freshly reset parent space before it is drawn.
    lpMan->lpEntity->MoveTime(0.016f, &vsWorld);
    ASSERT_TRUE(Frame(0xFF000040, [&] { EXPECT_EQ(lpLevel->Render(&kScene, nullptr, 2), Res_Ok); }));
    // The body (at 1 above the root) and the head (2 above the body) are
    // skin, the hair (1.5 above the head) is hair; beside them the clear.
    const CMath_Vector3 kBody(8, 1, 7.4f), kHead(8, 3, 7.4f), kHair(8, 4.5f, 7.4f), kAside(3, 1, 8);
    // The points lie at z = 7.4, 0.6 nearer to the camera than the character's axis at z = 8.
    // Their heights add up along the tree: 0 + 1 for the body, 1 + 2 for the head and 3 + 1.5 for
    // the hair.
    EXPECT_TRUE(ColorClose(PixelAt(kBody), 0xFF0000)) << std::hex << PixelAt(kBody);
    EXPECT_TRUE(ColorClose(PixelAt(kHead), 0xFF0000)) << std::hex << PixelAt(kHead);
    EXPECT_TRUE(ColorClose(PixelAt(kHair), 0x00FF00)) << std::hex << PixelAt(kHair);
    EXPECT_TRUE(ColorClose(PixelAt(kAside), 0x000040)) << std::hex << PixelAt(kAside);
}

// The world's service: the entity found by id, dressed, blending reset.
TEST(AppearanceWorld, UpdateDynamicEntityAttachmentsDressesTheEntityOfTheID)
{
    CScopedFileManager kFiles;
    CEngine_Animation_System kAnimations;
    CDataBase_CreatureManager kCreatures;
    kCreatures.SetAnimationSystem(&kAnimations);
    CRecordingParent kParent;
    std::unique_ptr<CKyr_World> lpWorld(new CKyr_World);
    // The map goes into the world's own init data before Create, which is handed the same object.
    terraintest::MakeMap(*lpWorld->GetWorldInitData(), 32, 32, 3.0f, 16);
    CKyr_Level& kLevel = *lpWorld->GetLevel();
    // There is no graphics system in this test: the tree is built and searched, but not drawn.
    ASSERT_EQ(kLevel.Create(nullptr, nullptr, nullptr, nullptr, nullptr, &kAnimations, nullptr,
                            lpWorld->GetWorldInitData(), &kCreatures),
              Res_Ok);
    kLevel.SetParent(&kParent);
    CMath_VectorSpace vs = CDynamicLevel::At(4.0f, 0.0f, 4.0f);
    ASSERT_EQ(kLevel.AddDynamicEntityFromDataBase(MaleCreature, 7, vs), Res_Ok);
    CKyr_DynamicEntity* lpMan = kLevel.GetDynamicEntityByID(7);
    ASSERT_NE(lpMan, nullptr);
    HumanMale(*lpMan->GetCreatureData(), CMath_Color(1, 0, 0), CMath_Color(0, 1, 0));
    // Used only as an address to compare with. The tree behind it is replaced by the call below
    // and must not be read afterwards.
    EntityNode* lpBefore = lpMan->lpEntity;
    EXPECT_EQ(lpWorld->UpdateDynamicEntityAttachments(7), Res_Ok);
    EXPECT_NE(lpMan->lpEntity, lpBefore);
    ASSERT_NE(lpMan->lpEntity->lpEntities, nullptr);
    EM::CEM_Entity* lpHead = lpMan->lpEntity->lpEntities->GetEntityComponentByName(L"head");
    ASSERT_NE(lpHead, nullptr);
    EXPECT_NE(lpHead->GetEntityComponentByName(L"headpart"), nullptr);
    EXPECT_NE(lpHead->GetEntityComponentByName(L"hairpart"), nullptr);
    EXPECT_EQ(lpWorld->UpdateDynamicEntityAttachments(8), Res_Error) << "no entity of that id";
    EXPECT_EQ(lpWorld->UpdateDynamicEntityAttachments(CKyr_DynamicEntity::NoID), Res_Error);
    // This entity is made from a loaded graph and not from the creature database, so the id is
    // found and the call still fails.
    TGraph<CSys_DataNode> kGem;
    ASSERT_EQ(kGem.LoadFromFile(L"entities\\gem.entity", nullptr), Res_Ok);
    ASSERT_NE(kLevel.AddDynamicEntity(kGem, 9, vs, 0), nullptr);
    EXPECT_EQ(lpWorld->UpdateDynamicEntityAttachments(9), Res_Error) << "no creature template";
    // kGem is declared after lpWorld and is therefore destroyed before it. Emptying the level here
    // ends its entities while everything they were made from still exists.
    kLevel.Destroy();
}
