/*
 * Measures and paints the tooltip of one item. A caller hands LayoutTooltip a rectangle with
 * position and width; it resolves the item through the world's rules, lays out title and body to
 * learn their heights, writes the box height back and, when asked to draw, paints frame, icon,
 * divider and both texts. The body's markup leaves numbered marks in the laid-out text, and the
 * later passes read them back to place bullets, separators, icons and bars, so they must run after
 * the body's latest layout. Create comes first: until then fonts, textures, layouts and text
 * tables are empty.
 */
#include "game_scene_itemtooltip.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_database_config.h"
#include "ulmex_kyr_database_creaturedata.h"
#include "ulmex_kyr_database_iteminstance.h"
#include "ulmex_kyr_rules.h"
#include "ulmex_kyr_world.h"

#include "core_ggui_button.h"
#include "core_ggui_progress.h"
#include "core_ggui_renderer.h"
#include "core_graphics_font.h"
#include "core_graphics_formattedtext.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"
#include "core_system_language.h"
#include "core_system_timer.h"

#include <string>

using namespace ItemTooltip;

CScene_ItemTooltip::CScene_ItemTooltip()
    : lpTitleText(new CGraphics_FormattedText), lpBodyText(new CGraphics_FormattedText), lpSlotTexts{}, lpTexts{}
{
}

CScene_ItemTooltip::~CScene_ItemTooltip()
{
    // The two text objects live as long as the scene; Place refills or empties them but does not
    // replace them.
    delete lpTitleText;
    delete lpBodyText;
}

Result CScene_ItemTooltip::Create()
{
    CG_Renderer* lpGui = GetGuiRenderer();
    if (lpGui)
    {
        lpGui->CreateResource(hFrameLayout, L"gamedata\\kyr\\guielements\\2x2_store_box_c.guielement", 0);
        lpGui->CreateResource(hProgressLayout,
                              L"gamedata\\kyr\\guielements\\progress\\experience_progress_small.guielement", 0);
    }
    // Without a graphics system both managers are null and the handles stay empty; the drawing
    // code tests its textures and fonts before use.
    auto* lpFonts = GetGraphics() ? GetGraphics()->GetFontManager() : nullptr;
    auto* lpTextures = GetGraphics() ? GetGraphics()->GetTextureManager() : nullptr;
    if (lpFonts)
    {
        lpFonts->CreateResource(hTitleFont, L">fonts\\minion_13.txt", 0, 3);
        lpFonts->CreateResource(hBodyFont, L">fonts\\minion_13.txt", 0, 3);
    }
    if (lpTextures)
    {
        lpTextures->CreateResource(hItemsTexture, L">textures\\kyr\\items.dds", 0, 3);
        lpTextures->CreateResource(hSeparatorVertical, L">textures\\kyr\\separator_vertical.tga", 0, 3);
        lpTextures->CreateResource(hSeparatorHorizontal, L">textures\\kyr\\separator_horizontal.tga", 0, 3);
        lpTextures->CreateResource(hGuiTexture, L">textures\\kyr\\gui.dds", 0, 3);
    }
    CSys_Language* lpLanguage = lpGui ? lpGui->GetLanguage() : nullptr;
    // One running index fills two arrays: the first NumSlotTexts entries go to lpSlotTexts, the
    // rest to lpTexts counted from 0, so index NumSlotTexts + 2 lands in lpTexts[2]. Without a
    // language the loop does not run and the pointers stay null from the constructor.
    for (unsigned long i = 0; lpLanguage && i < NumTexts; ++i)
    {
        const std::wstring kKey = std::wstring(KeyPrefix()) + GetTextKey(i);
        const CSys_String* p = lpLanguage->GetText(kKey.c_str());
        if (i < NumSlotTexts)
            lpSlotTexts[i] = p;
        else
            lpTexts[i - NumSlotTexts] = p;
    }
    return Res_Ok;
}

// ---- Composition -----------------------------------------------------------------

STooltipInput CScene_ItemTooltip::MakeInput(CDataBase_ItemInstance* lpItem, CDataBase_ItemCategory::CItem* lpVariation,
                                            CDataBase_ItemTemplate_RacialMaterial* lpRacial,
                                            CDataBase_ItemTemplate_Special* lpSpecial,
                                            CDataBase_ItemTemplate_Set* lpSet, CKyr_World* lpWorld,
                                            CDataBase_CreatureData* lpPlayer) const
{
    STooltipInput k;
    k.lpItem = lpItem;
    k.lpVariation = lpVariation;
    k.lpRacial = lpRacial;
    k.lpSpecial = lpSpecial;
    k.lpSet = lpSet;
    k.lpWorld = lpWorld;
    k.lpPlayer = lpPlayer;
    k.kTexts = GetTexts();
    // Read at each call, unlike the texts, which were looked up once in Create.
    k.lpLanguage = GetGuiRenderer() ? GetGuiRenderer()->GetLanguage() : nullptr;
    // Crafting components are shown when there is no configuration to ask.
    k.bShowCraftingComponents = GlobalConfig ? GlobalConfig->bShowCraftingComponentsInTooltip : 1;
    return k;
}

// Both modes lay the text out again, so drawing does not depend on an earlier measuring call, and
// the marks found in lpText belong to the latest call. The layout rectangle gets a height of 1;
// the real height is read back from the text afterwards.
Result CScene_ItemTooltip::Place(const STextLook& kLook, CGraphics_Font* lpFont, CGraphics_FormattedText* lpText,
                                 TRectangle<float>& kRect, const wchar_t* lpMarkup, int iMode)
{
    SFormattedTextData kData;
    kData.dwFlags = kLook.dwFlags;
    kData.fLineSpacing = kLook.fLineSpacing;
    // With no font the old layout is dropped, so a stale text cannot be measured, and the drawing
    // branch below is skipped.
    if (!lpFont)
        lpText->Destroy();
    else
    {
        const int iKerning = lpFont->GetKerning();
        lpFont->SetKerning(-2);
        lpText->Create(lpFont, TRectangle<float>(0.0f, 0.0f, kRect.width - kLook.fInset, 1.0f), &kData,
                       lpMarkup ? lpMarkup : L"");
        lpFont->SetKerning(iKerning);
    }
    // A text 40 high gives a rectangle height of 52. When drawing, End is called only after a
    // Begin that succeeded.
    if (iMode == 1)
        kRect.height = lpText->GetRect().height + 12.0f;
    else if (lpFont && lpFont->Begin() == Res_Ok)
    {
        lpFont->RenderFormattedTextFaded(kRect.x + kLook.dx, kRect.y + kLook.dy, lpText, 0.8f, 0);
        lpFont->End();
    }
    return Res_Ok;
}

Result CScene_ItemTooltip::_ComposeTitle(TRectangle<float>& kRect, CDataBase_ItemInstance* lpItem, int iMode,
                                         CKyr_World* lpWorld)
{
    // ComposeTooltipTitle takes a reference, so a null item becomes an empty title here. kName has
    // to stay alive until Place returns, because Place gets a pointer to its characters.
    const CSys_String kName = lpItem ? ComposeTooltipTitle(lpWorld, *lpItem) : CSys_String();
    // In field order: flags, line spacing, inset, dx, dy. The inset of 40 is twice the dx of 20,
    // which leaves equal margins left and right; the body does the same with 20 and 10.
    return Place({17, 0.0f, 40.0f, 20.0f, 3.0f}, hTitleFont, lpTitleText, kRect, kName.Get(), iMode);
}

Result CScene_ItemTooltip::_ComposeBody(TRectangle<float>& kRect, CDataBase_ItemInstance* lpItem,
                                        CDataBase_ItemCategory::CItem* lpVariation,
                                        CDataBase_ItemTemplate_RacialMaterial* lpRacial,
                                        CDataBase_ItemTemplate_Special* lpSpecial, CDataBase_ItemTemplate_Set* lpSet,
                                        CKyr_World* lpWorld, int iMode, CDataBase_CreatureData* lpPlayer)
{
    kBodyMarkup.Clear();
    // The markup is composed from scratch on each call, measuring as well as drawing, with the
    // current timer value as input. It is kept in a member, so GetBodyMarkup returns what was laid
    // out last.
    kBodyMarkup = ComposeTooltipBody(MakeInput(lpItem, lpVariation, lpRacial, lpSpecial, lpSet, lpWorld, lpPlayer),
                                     Sys_GetTimerMilliseconds());
    return Place({3, 2.0f, 20.0f, 10.0f, 4.0f}, hBodyFont, lpBodyText, kRect, kBodyMarkup.Get(), iMode);
}

// ---- Layout ----------------------------------------------------------------------

Result CScene_ItemTooltip::LayoutTooltip(TRectangle<float>& kRect, CDataBase_ItemInstance* lpItem,
                                         CKyr_World* lpWorld, int iMode, CDataBase_CreatureData* lpPlayer)
{
    // The mode numbers are opposed: here 1 means draw, while for _ComposeTitle and _ComposeBody 1
    // means measure. A drawing call therefore runs each of them twice, first with 1 for the height
    // and then with 0 at the final place.
    CDataBase_Rules* lpRules = lpWorld ? lpWorld->GetRules() : nullptr;
    CDataBase_ItemCategory* lpCategory = nullptr;
    CDataBase_ItemCategory::CItem* lpVariation = nullptr;
    CDataBase_ItemTemplate_RacialMaterial* lpRacial = nullptr;
    CDataBase_ItemTemplate_Special* lpSpecial = nullptr;
    CDataBase_ItemTemplate_Set* lpSet = nullptr;
    // The order of the tests matters: GetItemData gets the item by reference and may be called
    // only once item and rules are known to exist. The racial, special and set templates may stay
    // null; category and variation may not.
    if (!lpItem || !lpRules || !lpPlayer ||
        lpRules->GetItemData(*lpItem, &lpCategory, &lpVariation, &lpRacial, &lpSpecial, &lpSet) != Res_Ok ||
        !lpCategory || !lpVariation)
        return Res_Error;
    const float x = kRect.x, y = kRect.y, w = kRect.width;
    TRectangle<float> kTitle(0.0f, 0.0f, w - 80.0f, 0.0f);
    _ComposeTitle(kTitle, lpItem, 1, lpWorld);
    TRectangle<float> kBody(0.0f, 0.0f, w - 80.0f, 0.0f);
    _ComposeBody(kBody, lpItem, lpVariation, lpRacial, lpSpecial, lpSet, lpWorld, 1, lpPlayer);
    const float T = kTitle.height, B = kBody.height;
    // The 21 is made of 7 above the title, 2 between title and body and 12 below the body. With T
    // = 28 and B = 60 the box is 109 high; with B = 30 the sum is 79 and the minimum of 90
    // applies.
    const float H = T + 21.0f + B > static_cast<float>(MinHeight) ? T + 21.0f + B : static_cast<float>(MinHeight);
    kRect.height = H;
    if (iMode != 1)
        return Res_Ok;

    // Painted first so that the texts and marks come out on top of the frame.
    DrawFrameIconAndDivider(kRect, lpItem, lpWorld);
    const float X = x + 75.0f, Y0 = y + 7.0f;
    TRectangle<float> kTitleAt(X, Y0, w - 80.0f, T);
    _ComposeTitle(kTitleAt, lpItem, 0, lpWorld);
    const float Y = Y0 + T + 2.0f;
    TRectangle<float> kBodyAt(X, Y, w - 80.0f, T);
    _ComposeBody(kBodyAt, lpItem, lpVariation, lpRacial, lpSpecial, lpSet, lpWorld, 0, lpPlayer);
    // The marks come from the layout made by the call just above. This test also covers the mark
    // passes, which use the graphics system and sprite renderer without checking them again.
    if (GetGraphics() && GetGraphics()->GetSpriteRenderer() && lpBodyText->GetNumMarks() > 0)
        DrawMarks(X, Y, lpItem, lpVariation, lpWorld);
    return Res_Ok;
}

// The caller must have set the items texture on the sprite renderer and made sure there is a
// graphics system; this adds just the quad. An icon stored in the item's spell data wins, and the
// rules are asked only when it is NoIcon, so iRecipeIcon matters in that case alone. An icon
// number without a cell draws nothing.
void CScene_ItemTooltip::DrawIcon(CDataBase_Rules* lpRules, const CDataBase_ItemInstance& kItem, int iRecipeIcon,
                                  float x, float y, float fSize)
{
    CGraphics_SpriteRenderer* lpSR = GetGraphics()->GetSpriteRenderer();
    CGraphics_Texture* lpItems = hItemsTexture;
    unsigned long dwIcon = kItem.kSpellData.wIcon;
    if (dwIcon == NoIcon)
        dwIcon = lpRules->GetItemIcon(kItem, iRecipeIcon);
    SIconCell k;
    if (lpItems && lpItems->GetTexture() &&
        GetIconCell(dwIcon, static_cast<float>(lpItems->GetWidth()), static_cast<float>(lpItems->GetHeight()), k))
        lpSR->AddTexturedAlphaQuad(x, y, fSize, fSize, k.u0, k.v0, k.u1 - k.u0, k.v1 - k.v0, 1.0f);
}

void CScene_ItemTooltip::DrawFrameIconAndDivider(const TRectangle<float>& kBox, CDataBase_ItemInstance* lpItem,
                                                 CKyr_World* lpWorld)
{
    const float x = kBox.x, y = kBox.y;
    if (GetGuiRenderer() && !hFrameLayout.IsEmpty())
    {
        CG_Button kFrame;
        TRectangle<float> kAt = kBox;
        GetGuiRenderer()->RenderLayout(hFrameLayout, kAt, 1.0f, 0, L"", &kFrame);
    }
    CGraphics_SpriteRenderer* lpSR = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    // The frame goes through the GUI renderer and is drawn even without a sprite renderer; the
    // steps below need one.
    if (!lpSR)
        return;
    CGraphics_Texture* lpItems = hItemsTexture;
    if (lpItems && lpItems->GetTexture())
    {
        lpSR->SetTexture(lpItems->GetTexture(), 0);
        DrawIcon(lpWorld->GetRules(), *lpItem, 1, x + 9.0f, y + 12.0f, 64.0f);
    }
    if (CKyrClient_Client* c = GetClient())
    {
        // The glow covers the same 64 x 64 square as the icon and follows it, so it lies over the
        // icon.
        float fTime = 0.0f, fAlpha = 0.0f;
        c->BeginItemGlowRender(fTime, fAlpha);
        c->ItemGlowRender(x + 9.0f, y + 12.0f, 64.0f, 64.0f, fTime, fAlpha, lpItem, 0);
        c->EndItemGlowRender();
    }
    CGraphics_Texture* lpDivider = hSeparatorVertical;
    if (lpDivider && lpDivider->GetTexture())
    {
        // Each textured step sets its own texture again, since the icon step used a different one.
        // For the smallest box of 90 the divider is 60 long, from y + 17 to y + 77.
        lpSR->SetTexture(lpDivider->GetTexture(), 0);
        lpSR->RenderBitmap1x2(lpDivider, x + 78.0f, y + 17.0f, 1.0f, kBox.height - 30.0f, 0.0f, 0.0f, 1.0f, 1.0f,
                              32.0f, 32.0f, CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
    }
}

// ---- Marks -----------------------------------------------------------------------

void CScene_ItemTooltip::DrawMarks(float X, float Y, CDataBase_ItemInstance* lpItem,
                                   CDataBase_ItemCategory::CItem* lpVariation, CKyr_World* lpWorld)
{
    DrawBulletsAndSeparators(X, Y);
    DrawMarkIcons(X, Y, lpItem, lpVariation, lpWorld->GetRules());
    DrawBars(X, Y, lpItem);
}

// Mark ids handled here: 0 is a bullet, 1 a separator, 2 to 4 a small icon. The marks are walked
// once per texture, so the texture is set once for each walk and not for each mark.
void CScene_ItemTooltip::DrawBulletsAndSeparators(float X, float Y)
{
    CGraphics_SpriteRenderer* lpSR = GetGraphics()->GetSpriteRenderer();
    const unsigned long n = lpBodyText->GetNumMarks();
    unsigned long id = 0;
    float mx = 0.0f, my = 0.0f;
    CGraphics_Texture* lpGui = hGuiTexture;
    if (lpGui && lpGui->GetTexture() && lpGui->GetWidth() && lpGui->GetHeight())
    {
        // Source positions are given in texture pixels and divided by the texture size to get the
        // 0 to 1 coordinates the quad call takes.
        const float tw = static_cast<float>(lpGui->GetWidth()), th = static_cast<float>(lpGui->GetHeight());
        static const float s_fIconX[3] = {1463.0f, 1494.0f, 1524.0f};
        lpSR->SetTexture(lpGui->GetTexture(), 0);
        for (unsigned long i = 0; i < n; ++i)
        {
            lpBodyText->GetMark(i, id, mx, my);
            if (id == 0)
                lpSR->AddTexturedAlphaQuad(X + 17.0f + mx, Y + 11.0f + my, 6.0f, 6.0f, 1031.0f / tw, 769.0f / th,
                                           6.0f / tw, 6.0f / th, 1.0f, CMath_Color(0.5f, 0.5f, 0.5f, 1.0f));
            else if (id >= 2 && id <= 4)
                lpSR->AddTexturedAlphaQuad(X + 17.0f + mx, Y + 11.0f + my, 23.0f, 19.0f, s_fIconX[id - 2] / tw,
                                           135.0f / th, 23.0f / tw, 19.0f / th, 1.0f,
                                           CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
        }
    }
    CGraphics_Texture* lpLine = hSeparatorHorizontal;
    // A missing GUI texture skips only the bullets and small icons; separators depend on their own
    // texture alone.
    if (!lpLine || !lpLine->GetTexture())
        return;
    lpSR->SetTexture(lpLine->GetTexture(), 0);
    for (unsigned long i = 0; i < n; ++i)
        if (lpBodyText->GetMark(i, id, mx, my) && id == 1)
            lpSR->RenderBitmap2x1(lpLine, X + 8.0f + mx, Y + 12.0f + my, static_cast<float>(SeparatorLength), 1.0f,
                                  0.0f, 0.0f, 1.0f, 32.0f, 32.0f, 1.0f, CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
}

void CScene_ItemTooltip::DrawMarkIcons(float X, float Y, CDataBase_ItemInstance* lpItem,
                                       CDataBase_ItemCategory::CItem* lpVariation, CDataBase_Rules* lpRules)
{
    CGraphics_Texture* lpItems = hItemsTexture;
    if (!lpItems || !lpItems->GetTexture())
        return;
    // Set once here for all the DrawIcon calls below, which do not set it themselves.
    GetGraphics()->GetSpriteRenderer()->SetTexture(lpItems->GetTexture(), 0);
    const unsigned long n = lpBodyText->GetNumMarks();
    unsigned long id = 0;
    float mx = 0.0f, my = 0.0f;
    // A temporary item of that category and variation, drawn when it resolves.
    const auto DrawOf = [&](unsigned long dwCategory, unsigned long dwVariation, float x, float y) {
        CDataBase_ItemInstance kTemp;
        kTemp.wItemTemplate = static_cast<unsigned short>(dwCategory);
        kTemp.wVariation = static_cast<unsigned short>(dwVariation);
        CDataBase_ItemCategory* c = nullptr;
        CDataBase_ItemCategory::CItem* v = nullptr;
        // The range test looks at the full values because the item fields hold 16 bits: a category
        // of 0x10005 would be cut to 5 and show an unrelated item.
        if (dwCategory < 0xFFFF && dwVariation < 0xFFFF &&
            lpRules->GetItemData(kTemp, &c, &v, nullptr, nullptr, nullptr) == Res_Ok && c && v)
            DrawIcon(lpRules, kTemp, 1, x, y, 32.0f);
    };
    const CDataBase_ItemInstance::CSpellData& s = lpItem->kSpellData;
    for (unsigned long i = 0; i < n; ++i)
    {
        lpBodyText->GetMark(i, id, mx, my);
        // Ids 100 to 199 are requirement indices, so id 102 asks for entry 2. An index without an
        // entry gives null and no icon.
        const auto* q = id >= 100 && id < 200 ? lpVariation->kCreationRequirements.Get(id - 100) : nullptr;
        if (q)
            DrawOf(q->wItemType, q->wItemVariation, X + 13.0f + mx, Y + 12.0f + my);
        // Pairs 0-1 are the level links, 2-7 the effect slots; past 7 nothing.
        const unsigned long p = id - 400;
        // p wraps to a huge number for ids below 400, so the id range is tested as well. Id 401
        // reads kLevelLinks[1], id 404 reads kEffectLinks[2].
        if (id >= 400 && id < 500 && p < 8)
        {
            const auto& kPair = p < 2 ? s.kLevelLinks[p] : s.kEffectLinks[p - 2];
            // Only the mark's height is used here; the horizontal place is fixed, unlike for the
            // other icons.
            DrawOf(kPair.dwCategory, kPair.dwVariation + 38, X + 18.0f, Y + 12.0f + my - 14.0f);
        }
    }
    for (unsigned long i = 0; i < n; ++i)
        if (lpBodyText->GetMark(i, id, mx, my) && id == 300)
            DrawIcon(lpRules, *lpItem, 0, X + 13.0f + mx, Y + 12.0f + my, 32.0f);
    const unsigned long dwSkill = lpVariation->dwCreationSkill;
    // This return must stay below the passes above, which do not depend on the variation having a
    // skill.
    if (dwSkill >= NumSkills)
        return;
    CDataBase_ItemInstance kSkill;
    // The item is just a carrier for the icon number, which DrawIcon reads first. Skill 5 gives
    // 917; 20 gives 932 and so does 21, after which the numbers run on with 933 for 22.
    kSkill.kSpellData.wIcon = static_cast<unsigned short>(dwSkill <= 20 ? 912 + dwSkill : 911 + dwSkill);
    for (unsigned long i = 0; i < n; ++i)
        if (lpBodyText->GetMark(i, id, mx, my) && id >= 200 && id < 300)
            DrawIcon(lpRules, kSkill, 0, X + 13.0f + mx, Y + 12.0f + my, 32.0f);
}

void CScene_ItemTooltip::DrawBars(float X, float Y, CDataBase_ItemInstance* lpItem)
{
    CG_Renderer* lpGui = GetGuiRenderer();
    if (!lpGui || hProgressLayout.IsEmpty())
        return;
    const unsigned long n = lpBodyText->GetNumMarks();
    unsigned long id = 0;
    float mx = 0.0f, my = 0.0f;
    for (unsigned long i = 0; i < n; ++i)
    {
        lpBodyText->GetMark(i, id, mx, my);
        unsigned long dwNum = 0, dwCurrent = 0;
        // A charge mark on an item without a maximum charge falls through to the continue, so no
        // bar with zero steps is set up.
        if (id == 5 && lpItem->dwMaxCharge > 0)
        {
            dwNum = lpItem->dwMaxCharge;
            dwCurrent = lpItem->dwCharge;
        }
        else if (id == 6)
            CDataBase_Rules::GetSpellLevel(lpItem->dwNumTimesUsed, dwCurrent, dwNum);
        else
            continue;
        // A fresh control for each bar carries its count and position into the shared layout, so
        // one bar's values cannot reach the next.
        CG_Progress kBar;
        kBar.SetNumItems(dwNum);
        kBar.SetCurrentItem(dwCurrent);
        TRectangle<float> kAt(X + 28.0f + mx, Y + 11.0f + my, static_cast<float>(BarWidth),
                              static_cast<float>(BarHeight));
        lpGui->RenderLayout(hProgressLayout, kAt, 1.0f, 0, L"", &kBar);
    }
}
