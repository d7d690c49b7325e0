// Sections: resources and slots; the target's bar; the effect rows and
// icons; rules. The information box is in game_scene_creaturedisplay_infobox.cpp.
#include "game_scene_creaturedisplay.h"

#include "game_gui_controls.h"
#include "game_systemdata_client.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_database_creaturedata.h"
#include "ulmex_kyr_database_effect.h"
#include "ulmex_kyr_level.h"
#include "ulmex_kyr_level_entity_dynamic.h"
#include "ulmex_kyr_level_nodes.h"
#include "ulmex_kyr_rules.h"
#include "ulmex_kyr_world.h"

#include "core_ggui_progress.h"
#include "core_ggui_window.h"
#include "core_graphics_font.h"
#include "core_graphics_formattedtext.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"
#include "core_system_keys.h"
#include "core_system_language.h"
#include "core_system_string.h"
#include "core_system_timer.h"

#include <cmath>
#include <cwchar>
#include <string>

namespace
{
const float kPi = 3.14159265358979f;
} // namespace

// The two formatted texts belong to this object from here to the destructor. Destroy merely
// empties them, so Create can follow it again. NoFrame and the -1 positions in the last-drawn
// records mean that nothing has been drawn yet.
CScene_CreatureDisplay::CScene_CreatureDisplay()
    : lpDescription(new CGraphics_FormattedText), lpTitle(new CGraphics_FormattedText), fTitleHeight(0.0f),
      fTextHeight(0.0f), lpName(nullptr), lpLevel(nullptr), lpHealth(nullptr),
      lpMana(nullptr), kLastIcon{0.0f, NoFrame, -1.0f, -1.0f}, kLastBox{0.0f, NoFrame, -1.0f, -1.0f}, dwLastCount(0),
      fLastBoxHeight(0.0f)
{
}

CScene_CreatureDisplay::~CScene_CreatureDisplay()
{
    delete lpDescription;
    delete lpTitle;
}

// ---- Resources and slots ---------------------------------------------------------

Result CScene_CreatureDisplay::Create()
{
    if (GetGuiRenderer())
        GetGuiRenderer()->CreateResource(hBoxLayout, L"gamedata\\kyr\\guielements\\2x2_store_box_d.guielement", 0);
    auto* lpTextures = GetGraphics() ? GetGraphics()->GetTextureManager() : nullptr;
    auto* lpFonts = GetGraphics() ? GetGraphics()->GetFontManager() : nullptr;
    if (lpFonts)
    {
        lpFonts->CreateResource(hTitleFont, L">fonts\\minion_16.txt", 0, 3);
        lpFonts->CreateResource(hTextFont, L">fonts\\minion_13.txt", 0, 3);
    }
    if (lpTextures)
    {
        lpTextures->CreateResource(hSeparatorVertical, L">textures\\kyr\\separator_vertical.tga", 0, 3);
        lpTextures->CreateResource(hSeparatorHorizontal, L">textures\\kyr\\separator_horizontal.tga", 0, 3);
        lpTextures->CreateResource(hGuiTexture, L">textures\\kyr\\gui.dds", 0, 3);
        lpTextures->CreateResource(hItemsTexture, L">textures\\kyr\\items.dds", 0, 3);
        lpTextures->CreateResource(hTimeoutTexture, L">textures\\kyr\\timeout.tga", 1024, 3);
    }
    return Res_Ok;
}

Result CScene_CreatureDisplay::Destroy()
{
    hBoxLayout.Destroy();
    // The laid-out texts go with their fonts; the next measure lays them out again.
    lpTitle->Destroy();
    lpDescription->Destroy();
    kLaidTitle.clear();
    kLaidText.clear();
    fLaidTitleWidth = fLaidTextWidth = -1.0f;
    // Empty handles replace the five textures before the base class is destroyed; the fonts follow
    // in the same way.
    for (TextureRef* h : {&hSeparatorVertical, &hSeparatorHorizontal, &hGuiTexture, &hItemsTexture, &hTimeoutTexture})
        *h = TextureRef();
    hTitleFont = FontRef();
    hTextFont = FontRef();
    return CScene_GameWindow::Destroy();
}

// Never returns null: a missing language, key or text yields an empty string, so callers can read
// the first character without a test. The pointer refers to the language's own text and is not to
// be freed.
const wchar_t* CScene_CreatureDisplay::Text(const wchar_t* lpKey) const
{
    CSys_Language* lpLanguage = GetGuiRenderer() ? GetGuiRenderer()->GetLanguage() : nullptr;
    CSys_String* s = lpLanguage ? lpLanguage->GetText(lpKey) : nullptr;
    return s && s->Get() ? s->Get() : L"";
}

Result CScene_CreatureDisplay::InitGui(CG_Window* lpNewWindow)
{
    BindWindow(lpNewWindow);
    // The bar starts hidden, and MoveTime skips UpdateTarget while it is, so no target is followed
    // until something shows the window, as Activate does.
    if (lpWindow)
        lpWindow->Hide();
    lpName = FindControl<CG_Window>(L"name");
    lpLevel = FindControl<CG_Window>(L"level");
    lpHealth = FindControl<CG_Progress>(L"health");
    lpMana = FindControl<CG_Progress>(L"mana");
    return Res_Ok;
}

Result CScene_CreatureDisplay::MoveTime(float, DWORD)
{
    if (lpWindow && lpWindow->IsVisible())
        UpdateTarget();
    return Res_Ok;
}

Result CScene_CreatureDisplay::Activate(DWORD, void*)
{
    if (lpWindow)
        lpWindow->Show();
    return Res_Ok;
}

Result CScene_CreatureDisplay::Deactivate(DWORD, void*)
{
    if (lpWindow)
        lpWindow->Hide();
    return Res_Ok;
}

GuiResult CScene_CreatureDisplay::GuiMessageCallback(CG_Window*, CG_Window*, unsigned long dwMessage, unsigned long,
                                                     void*)
{
    // Clicks are reported as handled although nothing is done with them; other messages stay
    // Unprocessed.
    return dwMessage == Message_Clicked ? Processed : Unprocessed;
}

// ---- The target's bar ------------------------------------------------------------

void CScene_CreatureDisplay::ResetTarget(CKyr_DynamicEntity* lpPlayer)
{
    // Hiding alone would leave the reference in place, and the next Activate would bring the same
    // target back. Clearing the player's reference ID makes UpdateTarget find none.
    Deactivate(0, nullptr);
    if (lpPlayer)
        lpPlayer->SetReferenceID(CKyr_DynamicEntity::NoID);
}

Result CScene_CreatureDisplay::UpdateTarget()
{
    CKyrClient_Client* c = GetClient();
    if (!c)
        return Res_Ok;
    CKyr_World* w = c->GetWorld();
    CKyr_Level* l = w->GetLevel();
    CKyr_DynamicEntity* p = l ? l->GetDynamicEntityByID(c->GetControlledEntityID()) : nullptr;
    const unsigned long long qwTarget = p ? p->GetReferenceID() : CKyr_DynamicEntity::NoID;
    // The target is whatever entity the controlled player's reference ID names. The lookup is
    // repeated on each update and no pointer is kept, so a target that has left the level comes
    // back as null and hides the bar.
    CKyr_DynamicEntity* t = p && qwTarget != CKyr_DynamicEntity::NoID ? l->GetDynamicEntityByID(qwTarget) : nullptr;
    if (!p || !t || !p->GetVS() || !t->GetVS())
        return Deactivate(0, nullptr);
    const CMath_Vector3 d = t->GetVS()->kPosition - p->GetVS()->kPosition;
    // Compares squared distances, so the limit is 20 units: an offset of 12, 0, 16 gives 144 + 256
    // = 400 and still shows. The negated form also hides the bar when a position is not a number.
    // The reference ID stays set, but MoveTime stops updating until the window is shown again.
    if (!(d.x * d.x + d.y * d.y + d.z * d.z <= 400.0f))
        return Deactivate(0, nullptr);
    CDataBase_CreatureData* lpOwn = t->GetCreatureData();
    if (!lpOwn)
        return Res_Ok;
    CDataBase_CreatureData kModified;
    if (l->GetModifiedCreatureData(t, kModified, nullptr, *w->GetPlayerData()) != Res_Ok)
        kModified = *lpOwn;
    wchar_t sz[160];
    if (lpName)
    {
        wchar_t szKey[CDataBase_CreatureData::NameLength + 1];
        // The creature's name serves as a language key. wcsncpy leaves the copy unterminated when
        // the name fills NameLength, hence the explicit zero below.
        std::wcsncpy(szKey, lpOwn->szName, CDataBase_CreatureData::NameLength);
        szKey[CDataBase_CreatureData::NameLength] = 0;
        // A key the language lacks ("~" first) leaves the caption.
        const wchar_t* lpText = szKey[0] ? Text(szKey) : L"";
        if (lpText[0] && lpText[0] != L'~')
        {
            _snwprintf(sz, 159, L"%s", lpText);
            sz[159] = 0;
            GameGui_SetCaption(lpName, sz);
        }
    }
    if (lpLevel)
    {
        _snwprintf(sz, 159, L"%d", lpOwn->iLevel);
        sz[159] = 0;
        GameGui_SetCaption(lpLevel, sz);
    }
    // The progress bars take unsigned counts, so negative values are cut to 0 instead of wrapping
    // to huge ones.
    const auto Count = [](int v) { return static_cast<unsigned long>(v > 0 ? v : 0); };
    if (lpHealth)
    {
        lpHealth->SetNumItems(Count(kModified.iHealthMax));
        lpHealth->SetCurrentItem(Count(kModified.iHealth));
    }
    if (lpMana)
    {
        lpMana->SetNumItems(Count(kModified.iManaMax));
        lpMana->SetCurrentItem(Count(kModified.iMana));
    }
    // Tested last, so the empty health bar has been set before a dead target is dropped and the
    // window hidden.
    if (lpOwn->GetHealth() == 0)
        ResetTarget(p);
    return Res_Ok;
}

// ---- The effect rows and icons -------------------------------------------------

Result CScene_CreatureDisplay::RenderActiveEffects(unsigned long long qwEntityID, float x0, float y0, float* lpOutX,
                                                   float* lpOutY)
{
    // The outputs are set before anything can fail, so a caller that places more below the icons
    // gets the starting position even on Res_Error.
    if (lpOutX)
        *lpOutX = x0;
    if (lpOutY)
        *lpOutY = y0;
    dwLastCount = 0;
    CKyrClient_Client* c = GetClient();
    CKyr_Level* l = c ? c->GetWorld()->GetLevel() : nullptr;
    CKyr_DynamicEntity* e = l ? l->GetDynamicEntityByID(qwEntityID) : nullptr;
    CDataBase_CreatureData* d = e ? e->GetCreatureData() : nullptr;
    if (!d || d->GetHealth() == 0 || !lpWindow)
        return Res_Error;
    CKyr_Entity_Effect* kEffects[MaxEffects];
    unsigned long n = 0;
    // A failed listing counts as no effects: nothing is drawn, the outputs stay at the start and
    // the call still succeeds.
    if (l->CreateListOfActiveEffects(e, kEffects, MaxEffects, n) != Res_Ok)
        n = 0;
    if (n > MaxEffects)
        n = MaxEffects;
    dwLastCount = n;
    // Cleared once per pass, while kLastIcon is reset for each icon. The box of a hovered icon
    // thus stays on record after later icons are drawn.
    kLastBox = SIconDraw{0.0f, NoFrame, -1.0f, -1.0f};
    SDrawContext kContext = MakeDrawContext();
    if (kContext.lpSR)
        kContext.Bind(kContext.lpItems);
    float x = x0, y = y0;
    for (unsigned long i = 0; i < n; ++i)
    {
        if (kEffects[i])
            RenderIcon(kEffects[i]->kEffect, x, y, kContext);
        // The position advances for a null entry too, which leaves a gap and keeps the other icons
        // in their cells.
        x += IconStep;
        // A row ends when it is full or when the list does. Both can hold for the same icon, and
        // the shared branch then moves down just once. After the loop, x is back at x0 and y is
        // one step below the last row.
        if ((i + 1) % IconsPerRow == 0 || i + 1 == n)
        {
            x = x0;
            y += IconStep;
        }
    }
    // The last icon may have left the timeout texture bound, so the pass ends on the items texture
    // as it began.
    if (kContext.lpSR)
        kContext.Bind(kContext.lpItems);
    if (lpOutX)
        *lpOutX = x;
    if (lpOutY)
        *lpOutY = y;
    return Res_Ok;
}

int CScene_CreatureDisplay::IconCellInAtlas(unsigned long dwIcon, CGraphics_Texture* lpTexture, SIconCell& kCell) const
{
    if (!lpTexture || !lpTexture->GetTexture())
        return 0;
    if (!GetIconCell(dwIcon, static_cast<float>(lpTexture->GetWidth()), static_cast<float>(lpTexture->GetHeight()),
                     kCell))
        return 0;
    // A cell past the atlas's edge is no icon (nothing is drawn from outside).
    return kCell.u1 <= 1.0f && kCell.v1 <= 1.0f;
}

// Gathers what drawing needs once per pass, so all icons of a pass share one mouse position and
// one time, and expiring ones pulse in step.
CScene_CreatureDisplay::SDrawContext CScene_CreatureDisplay::MakeDrawContext() const
{
    SDrawContext k;
    k.lpSR = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    k.lpBound = nullptr;
    k.lpClient = GetClient();
    k.lpItems = hItemsTexture;
    k.lpTimeout = hTimeoutTexture;
    if (!k.lpItems || !k.lpItems->GetTexture())
        k.lpItems = nullptr;
    // A texture without width or height is refused as well, because RenderIcon divides by both.
    if (!k.lpTimeout || !k.lpTimeout->GetTexture() || !k.lpTimeout->GetWidth() || !k.lpTimeout->GetHeight())
        k.lpTimeout = nullptr;
    k.mx = GetMouse() ? GetMouse()->GetMouseX() : -1.0f;
    k.my = GetMouse() ? GetMouse()->GetMouseY() : -1.0f;
    k.dwMilliseconds = Sys_GetTimerMilliseconds();
    // The fallback of 0 does not reach the box placement: without graphics there is no sprite
    // renderer either, and RenderIcon returns before it.
    k.fViewWidth = GetGraphics() ? static_cast<float>(GetGraphics()->GetViewWidth()) : 0.0f;
    return k;
}

// Draws one icon outside a list. The fresh context has nothing bound, so the first texture is set
// for certain; kLastBox is not cleared beforehand.
Result CScene_CreatureDisplay::RenderEffectIcon(const CDataBase_Effect& kEffect, float x, float y)
{
    SDrawContext k = MakeDrawContext();
    return RenderIcon(kEffect, x, y, k);
}

void CScene_CreatureDisplay::SDrawContext::Bind(CGraphics_Texture* lpTexture)
{
    // The batch gets a texture command only when the texture changes.
    if (lpTexture && lpTexture != lpBound)
    {
        lpSR->SetTexture(lpTexture->GetTexture(), 0);
        lpBound = lpTexture;
    }
}

Result CScene_CreatureDisplay::RenderIcon(const CDataBase_Effect& kEffect, float x, float y, SDrawContext& d)
{
    // Reset before the first return, so a call that draws nothing does not leave the previous
    // icon's data behind.
    kLastIcon = SIconDraw{0.0f, NoFrame, -1.0f, -1.0f};
    CGraphics_SpriteRenderer* lpSR = d.lpSR;
    if (!lpSR)
        return Res_Error;
    // The comparisons are strict, so a mouse exactly on an edge hovers nothing, and two touching
    // icons are never hovered at once.
    const int bHovered = x < d.mx && d.mx < x + IconSize && y < d.my && d.my < y + IconSize;
    const float c = GetIconBrightness(kEffect.fTime, kEffect.fFullTime, d.dwMilliseconds, bHovered);
    kLastIcon.fBrightness = c;
    CGraphics_Texture* lpItems = d.lpItems;
    const int iIcon = d.lpClient ? d.lpClient->GetWorld()->GetRules()->GetEffectIcon(kEffect) : kEffect.iIcon;
    SIconCell k;
    // A negative icon number or a cell outside the atlas skips the picture alone; the timeout
    // overlay and the information box can still appear.
    if (iIcon >= 0 && IconCellInAtlas(static_cast<unsigned long>(iIcon), lpItems, k))
    {
        d.Bind(lpItems);
        const float du = k.u1 - k.u0, dv = k.v1 - k.v0;
        // The same picture in black, starting one unit further up and left. It must be drawn
        // before the coloured one, which covers its middle and leaves a dark rim.
        lpSR->AddTexturedAlphaQuad(x - 1.0f, y - 1.0f, 34.0f, 34.0f, k.u0, k.v0, du, dv, 0.95f,
                                   CMath_Color(0.0f, 0.0f, 0.0f, 1.0f));
        lpSR->AddTexturedAlphaQuad(x, y, IconSize, IconSize, k.u0, k.v0, du, dv, c);
    }
    // Takes the duration first and the remaining time second, the reverse of GetIconBrightness
    // above. Both are floats, so swapped arguments would compile.
    const unsigned long dwFrame = GetTimeoutFrame(kEffect.fFullTime, kEffect.fTime);
    CGraphics_Texture* lpTimeout = d.lpTimeout;
    if (dwFrame != NoFrame && lpTimeout)
    {
        kLastIcon.dwFrame = dwFrame;
        const float tw = static_cast<float>(lpTimeout->GetWidth()), th = static_cast<float>(lpTimeout->GetHeight());
        d.Bind(lpTimeout);
        // Frames are cells of 64 by 64 texels counted row by row: the remainder gives the column,
        // the quotient the row. In a texture 512 wide, one column is 64 / 512 = 0.125. An icon at
        // brightness 0.7 gets its overlay at 0.525.
        lpSR->AddTexturedAlphaQuad(x, y, IconSize, IconSize, (dwFrame % TimeoutColumns) * 64.0f / tw,
                                   (dwFrame / TimeoutColumns) * 64.0f / th, 64.0f / tw, 64.0f / th, c * 0.75f);
    }
    if (!bHovered)
        return Res_Ok;
    TRectangle<float> kBox(GetBoxX(x, d.fViewWidth), y + IconSize + 3.0f, static_cast<float>(BoxWidth), 1.0f);
    kLastIcon.fBoxX = kBox.x;
    kLastIcon.fBoxY = kBox.y;
    // Copied after the box position is filled in, so kLastBox holds brightness, frame and position
    // of the hovered icon together.
    kLastBox = kLastIcon;
    RenderIconInfoBox(kBox, SEffectInfo::From(kEffect), d.lpClient ? lpWindow : nullptr);
    d.lpBound = nullptr; // the box bound textures of its own
    d.Bind(lpItems);
    return Res_Ok;
}

// ---- Rules --------------------------------------------------------------------------

float CScene_CreatureDisplay::GetIconBrightness(float fRemaining, float fDuration, unsigned long dwMilliseconds,
                                                int bHovered)
{
    float c = 1.0f;
    // In its last five seconds an effect pulses: the sine runs from 0 up to 1 and back within 250
    // ms, four times a second. At 1125 ms the remainder is 125, the angle half of pi and the sine
    // 1, which the cap below cuts to 0.7 unless hovered. Effects without a duration do not pulse.
    if (fRemaining < 5.0f && fDuration > 0.0f)
        c = std::sin(static_cast<float>(dwMilliseconds % 250) * kPi * 0.004f);
    if (!bHovered && c > 0.7f)
        c = 0.7f;
    return c;
}

unsigned long CScene_CreatureDisplay::GetTimeoutFrame(float fDuration, float fRemaining)
{
    // Written as a negation so that a duration that is not a number is refused along with zero and
    // negative ones.
    if (!(fDuration > 0.0f) || !std::isfinite(fDuration))
        return NoFrame;
    // Divides the elapsed time by the length of one frame. With a duration of 10 and 5 remaining,
    // half of TimeoutFrames has passed.
    const float k = std::floor((fDuration - fRemaining) / (fDuration / static_cast<float>(TimeoutFrames)));
    // An effect at or past its end can step beyond the last frame, so the result stops at 63. The
    // test must precede the cast, since converting a value that is not finite or does not fit is
    // undefined.
    if (!std::isfinite(k) || k > 63.0f)
        return 63;
    // More time remaining than the full duration gives a negative quotient, which counts as the
    // first frame.
    if (k < 0.0f)
        return 0;
    return static_cast<unsigned long>(k);
}

float CScene_CreatureDisplay::GetBoxX(float x, float fViewWidth)
{
    // The box stays at the icon's x while 430 units fit to its right; otherwise it moves to a
    // fixed place at the right edge. In a view 800 wide, x = 370 stays and x = 371 moves.
    return fViewWidth < x + 420.0f + 10.0f ? fViewWidth - static_cast<float>(BoxWidth + BoxMargin) : x;
}
