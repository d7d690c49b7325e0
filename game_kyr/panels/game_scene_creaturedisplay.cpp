// Sections: resources and slots; the target's bar; the effect rows and
// icons; the information box; rules.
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
#include "core_system_timer.h"

#include <cmath>
#include <cwchar>
#include <string>

namespace
{
const wchar_t* const kEffectKeys[CScene_CreatureDisplay::NumEffectTexts] = {
    L"modifystrength", L"modifydexterity", L"modifyvitality", L"modifycharisma", L"modifyintelligence",
    L"modifyattack", L"modifydamage", L"modifyarmor", L"modifydefense", L"modifycoldresistance",
    L"modifyfireresistance", L"modifyelectricityresistance", L"modifyacidresistance", L"modifypoisonresistance",
    L"modifydiseaseresistance", L"modifymagicresistance", L"modifyarmorvshumanoids", L"modifyarmorvsanimals",
    L"modifyarmorvselementals", L"modifyarmorvsreptiles", L"modifyarmorvsarachnids", L"modifyarmorvsancientbeasts",
    L"modifyarmorvsinsects", L"modifyarmorvsundead", L"modifydamagevshumanoids", L"modifydamagevsanimals",
    L"modifydamagevselementals", L"modifydamagevsreptiles", L"modifydamagevsarachnids",
    L"modifydamagevsancientbeasts", L"modifydamagevsinsects", L"modifydamagevsundead", L"modifymovementspeed",
    L"stunned", L"spawncreature", L"damage", L"fear"};
const wchar_t* const kLabelKeys[CScene_CreatureDisplay::NumLabelTexts] = {
    L"hitpoints_per_sec", L"faithpoints_per_sec", L"regenerates", L"drains", L"duration", L"seconds", L"permanent"};

// Sub-effect types 2 ... 34 and 37 are signed values, 35, 36 and 38 labels
// only: the index of their text in kEffectKeys, or -1.
int EffectTextOf(unsigned long dwType)
{
    if (dwType >= 2 && dwType <= 38)
        return static_cast<int>(dwType - 2);
    return -1;
}

const float kPi = 3.14159265358979f;
} // namespace

CScene_CreatureDisplay::CScene_CreatureDisplay()
    : lpDescription(new CGraphics_FormattedText), lpTitle(new CGraphics_FormattedText), fTitleHeight(0.0f),
      fTextHeight(0.0f), lpEffectTexts{}, lpName(nullptr), lpLevel(nullptr), lpHealth(nullptr), lpMana(nullptr),
      lpLabels{}, kLastIcon{0.0f, NoFrame, -1.0f, -1.0f}, kLastBox{0.0f, NoFrame, -1.0f, -1.0f}, dwLastCount(0), fLastBoxHeight(0.0f)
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
    wchar_t szKey[128];
    for (int i = 0; i < NumEffectTexts; ++i)
    {
        _snwprintf(szKey, 127, L"game\\game_ex\\itemtooltip_effect_%s", kEffectKeys[i]);
        szKey[127] = 0;
        lpEffectTexts[i] = Text(szKey);
    }
    for (int i = 0; i < NumLabelTexts; ++i)
    {
        _snwprintf(szKey, 127, L"game\\game_ex\\creaturedisplay\\%s", kLabelKeys[i]);
        szKey[127] = 0;
        lpLabels[i] = Text(szKey);
    }
    return Res_Ok;
}

Result CScene_CreatureDisplay::Destroy()
{
    hBoxLayout.Destroy();
    for (TextureRef* h : {&hSeparatorVertical, &hSeparatorHorizontal, &hGuiTexture, &hItemsTexture, &hTimeoutTexture})
        *h = TextureRef();
    hTitleFont = FontRef();
    hTextFont = FontRef();
    return CScene_GameWindow::Destroy();
}

const wchar_t* CScene_CreatureDisplay::Text(const wchar_t* lpKey) const
{
    CSys_Language* lpLanguage = GetGuiRenderer() ? GetGuiRenderer()->GetLanguage() : nullptr;
    CSys_String* s = lpLanguage ? lpLanguage->GetText(lpKey) : nullptr;
    return s && s->Get() ? s->Get() : L"";
}

Result CScene_CreatureDisplay::InitGui(CG_Window* lpNewWindow)
{
    BindWindow(lpNewWindow);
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
    return dwMessage == Message_Clicked ? Processed : Unprocessed;
}

// ---- The target's bar ------------------------------------------------------------

void CScene_CreatureDisplay::ResetTarget(CKyr_DynamicEntity* lpPlayer)
{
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
    CKyr_DynamicEntity* t = p && qwTarget != CKyr_DynamicEntity::NoID ? l->GetDynamicEntityByID(qwTarget) : nullptr;
    if (!p || !t || !p->GetVS() || !t->GetVS())
        return Deactivate(0, nullptr);
    const CMath_Vector3 d = t->GetVS()->kPosition - p->GetVS()->kPosition;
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
    if (lpOwn->GetHealth() == 0)
        ResetTarget(p);
    return Res_Ok;
}

// ---- The effect rows and icons -------------------------------------------------

Result CScene_CreatureDisplay::RenderActiveEffects(unsigned long long qwEntityID, float x0, float y0, float* lpOutX,
                                                   float* lpOutY)
{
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
    if (l->CreateListOfActiveEffects(e, kEffects, MaxEffects, n) != Res_Ok)
        n = 0;
    if (n > MaxEffects)
        n = MaxEffects;
    dwLastCount = n;
    kLastBox = SIconDraw{0.0f, NoFrame, -1.0f, -1.0f};
    SDrawContext kContext = MakeDrawContext();
    if (kContext.lpSR)
        kContext.Bind(kContext.lpItems);
    float x = x0, y = y0;
    for (unsigned long i = 0; i < n; ++i)
    {
        if (kEffects[i])
            RenderIcon(kEffects[i]->kEffect, x, y, kContext);
        x += IconStep;
        if ((i + 1) % IconsPerRow == 0 || i + 1 == n)
        {
            x = x0;
            y += IconStep;
        }
    }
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
    if (!k.lpTimeout || !k.lpTimeout->GetTexture() || !k.lpTimeout->GetWidth() || !k.lpTimeout->GetHeight())
        k.lpTimeout = nullptr;
    k.mx = GetMouse() ? GetMouse()->GetMouseX() : -1.0f;
    k.my = GetMouse() ? GetMouse()->GetMouseY() : -1.0f;
    k.dwMilliseconds = Sys_GetTimerMilliseconds();
    k.fViewWidth = GetGraphics() ? static_cast<float>(GetGraphics()->GetViewWidth()) : 0.0f;
    return k;
}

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
    kLastIcon = SIconDraw{0.0f, NoFrame, -1.0f, -1.0f};
    CGraphics_SpriteRenderer* lpSR = d.lpSR;
    if (!lpSR)
        return Res_Error;
    const int bHovered = x < d.mx && d.mx < x + IconSize && y < d.my && d.my < y + IconSize;
    const float c = GetIconBrightness(kEffect.fTime, kEffect.fFullTime, d.dwMilliseconds, bHovered);
    kLastIcon.fBrightness = c;
    CGraphics_Texture* lpItems = d.lpItems;
    const int iIcon = d.lpClient ? d.lpClient->GetWorld()->GetRules()->GetEffectIcon(kEffect) : kEffect.iIcon;
    SIconCell k;
    if (iIcon >= 0 && IconCellInAtlas(static_cast<unsigned long>(iIcon), lpItems, k))
    {
        d.Bind(lpItems);
        const float du = k.u1 - k.u0, dv = k.v1 - k.v0;
        lpSR->AddTexturedAlphaQuad(x - 1.0f, y - 1.0f, 34.0f, 34.0f, k.u0, k.v0, du, dv, 0.95f,
                                   CMath_Color(0.0f, 0.0f, 0.0f, 1.0f));
        lpSR->AddTexturedAlphaQuad(x, y, IconSize, IconSize, k.u0, k.v0, du, dv, c);
    }
    const unsigned long dwFrame = GetTimeoutFrame(kEffect.fFullTime, kEffect.fTime);
    CGraphics_Texture* lpTimeout = d.lpTimeout;
    if (dwFrame != NoFrame && lpTimeout)
    {
        kLastIcon.dwFrame = dwFrame;
        const float tw = static_cast<float>(lpTimeout->GetWidth()), th = static_cast<float>(lpTimeout->GetHeight());
        d.Bind(lpTimeout);
        lpSR->AddTexturedAlphaQuad(x, y, IconSize, IconSize, (dwFrame % TimeoutColumns) * 64.0f / tw,
                                   (dwFrame / TimeoutColumns) * 64.0f / th, 64.0f / tw, 64.0f / th, c * 0.75f);
    }
    if (!bHovered)
        return Res_Ok;
    TRectangle<float> kBox(GetBoxX(x, d.fViewWidth), y + IconSize + 3.0f, static_cast<float>(BoxWidth), 1.0f);
    kLastIcon.fBoxX = kBox.x;
    kLastIcon.fBoxY = kBox.y;
    kLastBox = kLastIcon;
    RenderIconInfoBox(kBox, kEffect, d.lpClient ? d.lpClient->GetWorld() : nullptr);
    d.lpBound = nullptr; // the box bound textures of its own
    d.Bind(lpItems);
    return Res_Ok;
}

// ---- The information box -------------------------------------------------------

void CScene_CreatureDisplay::ComposeEffectText(const CDataBase_Effect& kEffect, std::wstring& kOut) const
{
    kOut.clear();
    wchar_t sz[512];
    int bLine = 0;
    const auto Label = [this](int i) { return lpLabels[i] ? lpLabels[i] : L""; };
    for (const CDataBase_Effect::SSubEffect& s : kEffect.kSubEffects)
    {
        sz[0] = 0;
        const int v = s.iParameter;
        if (s.dwType <= 1)
            _snwprintf(sz, 511, L"<color:#FFAAAAAA>_%s: <color:#FFFFFFFF>%d %s<reset> <newline> ",
                       Label(v > 0 ? Label_Regenerates : Label_Drains), v,
                       Label(s.dwType == 0 ? Label_HitpointsPerSec : Label_FaithpointsPerSec));
        else if (EffectTextOf(s.dwType) >= 0)
        {
            const wchar_t* lpText = lpEffectTexts[EffectTextOf(s.dwType)];
            lpText = lpText ? lpText : L"";
            if (s.dwType == 35 || s.dwType == 36 || s.dwType == 38)
                _snwprintf(sz, 511, L"<color:#FFAAAAAA>_%s<reset> <newline> ", lpText);
            else
                _snwprintf(sz, 511, L"<color:#FFAAAAAA>_%s: <color:#FFFFFFFF>%+d<reset> <newline> ", lpText, v);
        }
        sz[511] = 0;
        if (sz[0])
        {
            kOut += sz;
            bLine = 1;
        }
    }
    if (kEffect.fFullTime > 0.01f)
    {
        if (bLine)
            kOut += L"<mark:1> <newline> ";
        const float r = std::ceil(kEffect.fTime);
        const int iSeconds = std::isfinite(r) && r > -1e6f && r < 1e6f ? static_cast<int>(r) : 0;
        _snwprintf(sz, 511, L"<color:#FFAAAAAA>_%s: <color:#FFFFFFFF>%d %s<reset> <newline> ", Label(Label_Duration),
                   iSeconds, Label(Label_Seconds));
        sz[511] = 0;
        kOut += sz;
    }
}

Result CScene_CreatureDisplay::BuildEffectTitle(TRectangle<float>& kRect, const CDataBase_Effect& kEffect,
                                                int bMeasure)
{
    CGraphics_Font* f = hTitleFont;
    if (!f)
        return Res_Error;
    if (bMeasure)
    {
        wchar_t szKey[CDataBase_Effect::NameLength + 1];
        std::wcsncpy(szKey, kEffect.szName, CDataBase_Effect::NameLength);
        szKey[CDataBase_Effect::NameLength] = 0;
        // The name is a language key; a key the language lacks shows as it stands.
        const wchar_t* lpText = szKey[0] ? Text(szKey) : L"";
        if (!lpText[0] || lpText[0] == L'~')
            lpText = szKey;
        // Laid out again only when the text or the width changed.
        if (kLaidTitle != lpText || fLaidTitleWidth != kRect.width)
        {
            const int iOld = f->GetKerning();
            f->SetKerning(-2);
            lpTitle->Create(f, TRectangle<float>(0.0f, 0.0f, kRect.width - 40.0f, 400.0f), nullptr, lpText);
            f->SetKerning(iOld);
            kLaidTitle = lpText;
            fLaidTitleWidth = kRect.width;
        }
        fTitleHeight = lpTitle->GetRect().height + 20.0f;
        kRect.height = lpTitle->GetRect().height + 12.0f;
        return Res_Ok;
    }
    if (f->Begin() == Res_Ok)
    {
        f->RenderFormattedTextFaded(kRect.x + 20.0f, kRect.y + 3.0f, lpTitle, 0.8f, 0);
        f->End();
    }
    return Res_Ok;
}

Result CScene_CreatureDisplay::BuildEffectText(TRectangle<float>& kRect, const CDataBase_Effect& kEffect, int bMeasure)
{
    CGraphics_Font* f = hTextFont;
    if (!f)
        return Res_Error;
    if (bMeasure)
    {
        ComposeEffectText(kEffect, kComposed);
        if (kComposed != kLaidText || fLaidTextWidth != kRect.width)
        {
            kWork.Write(L"%s", kComposed.c_str());
            const int iOld = f->GetKerning();
            f->SetKerning(-2);
            lpDescription->Create(f, TRectangle<float>(0.0f, 0.0f, kRect.width - 20.0f, 800.0f), nullptr,
                                  kWork.Get() ? kWork.Get() : L"");
            f->SetKerning(iOld);
            kLaidText = kComposed;
            fLaidTextWidth = kRect.width;
        }
        fTextHeight = lpDescription->GetRect().height + 20.0f;
        kRect.height = lpDescription->GetRect().height + 12.0f;
        return Res_Ok;
    }
    if (f->Begin() == Res_Ok)
    {
        f->RenderFormattedTextFaded(kRect.x + 10.0f, kRect.y + 4.0f, lpDescription, 0.8f, 0);
        f->End();
    }
    return Res_Ok;
}

Result CScene_CreatureDisplay::RenderIconInfoBox(TRectangle<float>& kRect, const CDataBase_Effect& kEffect,
                                                 CKyr_World* lpWorld)
{
    CGraphics_SpriteRenderer* lpSR = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    if (!lpWorld || !lpSR)
        return Res_Error;
    TRectangle<float> kTitle(kRect.x, kRect.y, kRect.width - 80.0f, 0.0f);
    TRectangle<float> kBody(kRect.x, kRect.y, kRect.width - 80.0f, 0.0f);
    BuildEffectTitle(kTitle, kEffect, 1);
    BuildEffectText(kBody, kEffect, 1);
    float h = fTitleHeight + 21.0f + fTextHeight;
    if (!(h >= BoxMinHeight))
        h = static_cast<float>(BoxMinHeight);
    kRect.height = h;
    fLastBoxHeight = h;
    if (GetGuiRenderer() && !hBoxLayout.IsEmpty())
        GetGuiRenderer()->RenderLayout(hBoxLayout, kRect, 1.0f, 0, nullptr);
    const float X = kRect.x + 75.0f, Y = kRect.y + 7.0f;
    SIconCell k;
    CGraphics_Texture* lpItems = hItemsTexture;
    if (kEffect.iIcon >= 0 && IconCellInAtlas(static_cast<unsigned long>(kEffect.iIcon), lpItems, k))
    {
        lpSR->SetTexture(lpItems->GetTexture(), 0);
        lpSR->AddTexturedAlphaQuad(kRect.x + 9.0f, kRect.y + 12.0f, 64.0f, 64.0f, k.u0, k.v0, k.u1 - k.u0,
                                   k.v1 - k.v0, 1.0f);
    }
    CGraphics_Texture* lpVertical = hSeparatorVertical;
    if (lpVertical && lpVertical->GetTexture())
    {
        lpSR->SetTexture(lpVertical->GetTexture(), 0);
        lpSR->AddTexturedAlphaQuad(X + 3.0f, Y + 10.0f, 1.0f, h - 30.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
    }
    TRectangle<float> kAt(X, Y, kRect.width - 80.0f, 0.0f);
    BuildEffectTitle(kAt, kEffect, 0);
    const float Yb = Y + fTitleHeight + 2.0f;
    kAt.y = Yb;
    BuildEffectText(kAt, kEffect, 0);
    CGraphics_Texture* lpGui = hGuiTexture;
    CGraphics_Texture* lpHorizontal = hSeparatorHorizontal;
    for (unsigned long i = 0; i < lpDescription->GetNumMarks(); ++i)
    {
        unsigned long dwId = 0;
        float mx = 0.0f, my = 0.0f;
        lpDescription->GetMark(i, dwId, mx, my);
        if (dwId == 0 && lpGui && lpGui->GetTexture() && lpGui->GetWidth() && lpGui->GetHeight())
        {
            const float gw = static_cast<float>(lpGui->GetWidth()), gh = static_cast<float>(lpGui->GetHeight());
            lpSR->SetTexture(lpGui->GetTexture(), 0);
            lpSR->AddTexturedAlphaQuad(X + 17.0f + mx, Yb + 11.0f + my, 6.0f, 6.0f, 1031.0f / gw, 769.0f / gh,
                                       6.0f / gw, 6.0f / gh, 1.0f, CMath_Color(0.5f, 0.5f, 0.5f, 1.0f));
        }
        else if (dwId == 1 && lpHorizontal && lpHorizontal->GetTexture())
        {
            lpSR->SetTexture(lpHorizontal->GetTexture(), 0);
            lpSR->AddTexturedAlphaQuad(X + 8.0f + mx, Yb + 12.0f + my, 280.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
        }
    }
    return Res_Ok;
}

// ---- Rules --------------------------------------------------------------------------

float CScene_CreatureDisplay::GetIconBrightness(float fRemaining, float fDuration, unsigned long dwMilliseconds,
                                                int bHovered)
{
    float c = 1.0f;
    if (fRemaining < 5.0f && fDuration > 0.0f)
        c = std::sin(static_cast<float>(dwMilliseconds % 250) * kPi * 0.004f);
    if (!bHovered && c > 0.7f)
        c = 0.7f;
    return c;
}

unsigned long CScene_CreatureDisplay::GetTimeoutFrame(float fDuration, float fRemaining)
{
    if (!(fDuration > 0.0f) || !std::isfinite(fDuration))
        return NoFrame;
    const float k = std::floor((fDuration - fRemaining) / (fDuration / static_cast<float>(TimeoutFrames)));
    if (!std::isfinite(k) || k > 63.0f)
        return 63;
    if (k < 0.0f)
        return 0;
    return static_cast<unsigned long>(k);
}

float CScene_CreatureDisplay::GetBoxX(float x, float fViewWidth)
{
    return fViewWidth < x + 420.0f + 10.0f ? fViewWidth - static_cast<float>(BoxWidth + BoxMargin) : x;
}
