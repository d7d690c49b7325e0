// The options screen on an engine, with a client and the confirm box: the
// video rows' effects and stored keys, the exposure sliders, the refresh
// tables (values outside the offered range included), the interface page,
// the window's messages, the resolution row, the gamma ramp, the language
// panel in temp run folders, the key page and its file, the resolution
// format, and the drawn page read back.
//
// Sections (by their "// ----" lines): Video (choices, shadow switch, apply,
// exposure, refresh, interface, the settings file), The window (messages,
// resolution), Gamma, Language panel, Key page, The resolution text,
// Drawing.
#include "ulmex_frame_test_system.h"

#include "game_kyr_test_gui.h"

#include "game_gui_controls.h"
#include "game_scene_confirm.h"
#include "game_scene_options.h"
#include "game_systemdata_client.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_database_config.h"
#include "ulmex_shadowrenderer.h"

#include "core_effects_system.h"
#include "core_file_parser.h"
#include "core_ggui_button.h"
#include "core_ggui_controlholder.h"
#include "core_ggui_popup.h"
#include "core_ggui_slider.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_system_keys.h"
#include "core_system_log.h"
#include "core_test_log.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The short name is what the tests use to reach the screen's page and row numbers and its static
// functions, as in O::Page_Video, O::Whole or O::IsResolutionFormat.
typedef CScene_Options O;

// The owner of the screen: it records what the screen sends it and destroys
// the screen and the box as the menu does.
class CParentScene : public frame_test::CRecordingScene
{
public:
    CScene_Options kOptions;
    CScene_Confirm kConfirm;
    // Pairs of message type and parameter in the order they arrived. Tests clear the list before a
    // click and compare the whole vector, so a surplus message fails a test just as a missing one
    // does.
    std::vector<std::pair<unsigned long, unsigned long>> kMessages;

    // Messages from the confirm box and from other senders are answered with Res_Ok but not
    // recorded, so kMessages holds what the options screen itself sent. The data pointer is not
    // kept.
    Result HandleMessage(CSys_NodeObject* lpSender, unsigned long dwType, unsigned long dwParam, void*) override
    {
        if (lpSender == &kOptions)
            kMessages.push_back({dwType, dwParam});
        return Res_Ok;
    }
    // Both child scenes go before the base class takes down the parent they were initialized from.
    Result Destroy() override
    {
        kOptions.Destroy();
        kConfirm.Destroy();
        return CRecordingScene::Destroy();
    }
    // The device's invalidate and restore reach the client, as the game's
    // owners of the screen (the main menu, the game scene) pass them on.
    CSystemData* lpSystemData = nullptr;
    // Both pointers are tested because each can be null while the scene lives: lpSystemData is set
    // late in RunOptions and cleared before the system data is deleted, and one test deletes its
    // client early. The client lets go of its device objects before the base class does its part.
    Result Invalidate() override
    {
        if (lpSystemData && lpSystemData->lpClient)
            lpSystemData->lpClient->Invalidate();
        return CRecordingScene::Invalidate();
    }
    Result Restore() override
    {
        if (lpSystemData && lpSystemData->lpClient)
            lpSystemData->lpClient->Restore();
        return CRecordingScene::Restore();
    }
};

// What a test body gets from RunOptions. The pointers are borrowed and are good only until the
// body returns, since RunOptions deletes the client and the system data right after it.
struct SRun
{
    frame_test::CFrameSystem* lpSystem;
    CParentScene* lpParent;
    CScene_Options* lpOptions;
    CSystemData* lpData;
    // The pointer is read from the system data at each call, so no second copy of it can go stale
    // in here when a test deletes the client.
    CKyrClient_Client* Client() const { return lpData->lpClient; }
};

// A folder of its own as the working folder for the life of the object
// (the key file and the language probes go there); the run folder after.
class CTempFolder
{
public:
    // The process id in the name keeps two runs at the same time apart. A folder left by an
    // earlier run with the same id is wiped first, so a test does not start with old files in it.
    // The config folder is made here, while the language folders come from Write when a test needs
    // them.
    explicit CTempFolder(const wchar_t* lpName)
    {
        wchar_t szTemp[MAX_PATH];
        GetTempPathW(MAX_PATH, szTemp);
        // The old working folder has to be noted before it is changed, because the destructor
        // returns to it.
        GetCurrentDirectoryW(MAX_PATH, szOld);
        kPath = std::wstring(szTemp) + lpName + std::to_wstring(GetCurrentProcessId());
        Wipe();
        CreateDirectoryW(kPath.c_str(), nullptr);
        CreateDirectoryW((kPath + L"\\config").c_str(), nullptr);
        SetCurrentDirectoryW(kPath.c_str());
    }
    // The order matters: Windows does not remove a folder that is the working folder of a process,
    // so the object steps out of it before wiping it.
    ~CTempFolder()
    {
        SetCurrentDirectoryW(szOld);
        Wipe();
    }
    // A copy would restore the working folder and wipe the files a second time when it is
    // destroyed, so copying is ruled out.
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;
    // Writes a file below the folder (its folders made), UTF-16 with a mark.
    void Write(const std::wstring& kFile, const std::wstring& kText) const
    {
        std::wstring kFull = kPath + L"\\" + kFile;
        // Each backslash after the temporary folder's own path ends one folder to make. For
        // languages\kyr\english\language_reference.txt the loop makes languages, then
        // languages\kyr, then languages\kyr\english, since CreateDirectoryW makes one level at a
        // time. A folder that exists already makes the call fail, which does no harm here.
        for (size_t i = kPath.size() + 1; i < kFull.size(); ++i)
            if (kFull[i] == L'\\')
                CreateDirectoryW(kFull.substr(0, i).c_str(), nullptr);
        std::ofstream f(kFull.c_str(), std::ios::binary);
        // The bytes FF FE are the little-endian UTF-16 mark. The text follows at two bytes for
        // each wchar_t, and without its terminating zero.
        f.write("\xff\xfe", 2);
        f.write(reinterpret_cast<const char*>(kText.c_str()), static_cast<std::streamsize>(kText.size() * 2));
    }
    // The file's bytes.
    std::string Read(const std::wstring& kFile) const
    {
        std::ifstream f((kPath + L"\\" + kFile).c_str(), std::ios::binary);
        std::stringstream k;
        // A file that cannot be opened yields no characters, so a missing file reads as an empty
        // string. Tests that need the file must check for that, as the key file test does before
        // it compares contents.
        k << f.rdbuf();
        return k.str();
    }
    // A UTF-16 file as text (without its mark).
    std::wstring ReadText(const std::wstring& kFile) const
    {
        const std::string k = Read(kFile);
        // The division drops an odd last byte. An empty file gives an empty string, and the copy
        // then moves zero bytes. A first unit of 0xFEFF is the mark and is cut off, and text
        // without one is returned whole.
        std::wstring w(k.size() / 2, L' ');
        std::memcpy(&w[0], k.data(), w.size() * 2);
        return !w.empty() && w[0] == 0xFEFF ? w.substr(1) : w;
    }
    std::wstring kPath;

private:
    void Wipe() const
    {
        // The shell takes a list of paths that ends in two zeros. One is appended here and the
        // string's own terminator is the second.
        std::wstring kFrom = kPath + L'\0';
        SHFILEOPSTRUCTW k = {};
        k.wFunc = FO_DELETE;
        k.pFrom = kFrom.c_str();
        // These flags keep the shell from asking or showing an error box, which would stop an
        // unattended run. That also covers the constructor's call, where the folder normally does
        // not exist yet. The result is not looked at.
        k.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
        SHFileOperationW(&k);
    }
    wchar_t szOld[MAX_PATH];
};

// Finds the loaded window by comparing the number of children before and after: if the count grew,
// the last child is the new one. A layout that added nothing gives null instead of some older
// child of the desktop.
CG_Window* Load(CG_Renderer* lpRenderer, CG_Window* lpParent, const wchar_t* lpPath)
{
    const unsigned long n = lpParent->GetNumChildren();
    lpRenderer->CreateControlTreeFromFile(lpParent, lpPath);
    return lpParent->GetNumChildren() > n ? lpParent->GetControlFromIndex(lpParent->GetNumChildren() - 1) : nullptr;
}

// An engine with the screen (and its box) bound to their layouts under the
// GUI desktop, the system data given and a client made. The settings are
// put back afterwards.
void RunOptions(const std::function<void(SRun&)>& kBody)
{
    frame_test::RunEngine(800, 600, [&](frame_test::CFrameSystem& s, frame_test::CRecordingScene&) {
        // Just the values part of the configuration is copied. The cast near the end assigns the
        // same part back, so a test may leave any value in the settings without changing what the
        // next test sees.
        const SDataBase_ConfigValues kSaved = *GlobalConfig;
        CSystemData* lpData = new CSystemData;
        lpData->lpSystem = &s;
        CG_Renderer* lpRenderer = s.GetGuiRenderer();
        ASSERT_NE(lpRenderer, nullptr);
        // The renderer needs its language before the layouts are bound, because the screen decides
        // while being built which optional key rows it makes, and it does so by the texts it
        // finds. The key row test relies on this with a smaller language.
        lpRenderer->SetLanguage(&lpData->kLanguage);
        CParentScene* p = new CParentScene;
        s.AddScene(p);
        p->InitializeScene(p->kConfirm);
        p->InitializeScene(p->kOptions);
        p->kConfirm.InitGui(
            Load(lpRenderer, p->GetGuiDesktop(), L"gamedata\\kyr\\guiscripts\\game\\confirm_panel.guiscript"));
        p->kOptions.InitGui(
            Load(lpRenderer, p->GetGuiDesktop(), L"gamedata\\kyr\\guiscripts\\game\\options_b.guiscript"));
        p->kOptions.SetConfirm(&p->kConfirm);
        // From here on a device reset reaches the client through the parent scene. It is set
        // before the client is made, so there is no moment when a client exists and is left out.
        p->lpSystemData = lpData;
        p->kOptions.HandleSystemMessage(0, 0, lpData);
        p->kConfirm.HandleSystemMessage(0, 0, lpData);
        lpData->CreateClient();
        SRun r{&s, p, &p->kOptions, lpData};
        // A missing client is reported without leaving the callback, so the teardown below still
        // runs. The same holds for an ASSERT that fails within a body, which returns from the
        // body's lambda alone.
        if (lpData->lpClient)
            kBody(r);
        else
            ADD_FAILURE() << "no client";
        lpData->DeleteClient();
        // The renderer points at the language inside the system data, and the parent scene, which
        // the engine still holds, points at the system data itself. Both pointers must be cleared
        // before the delete or they would dangle.
        lpRenderer->SetLanguage(nullptr);
        p->lpSystemData = nullptr;
        delete lpData;
        static_cast<SDataBase_ConfigValues&>(*GlobalConfig) = kSaved;
    });
}

// What the GUI sends when a row's control is used.
void ClickRow(O& o, unsigned long dwPage, unsigned long dwRow)
{
    CG_Window* lp = o.GetRowControl(dwPage, dwRow);
    ASSERT_NE(lp, nullptr) << dwRow;
    lp->SendMessageToParent(Message_Clicked, 0, nullptr);
}
void CheckRow(O& o, unsigned long dwPage, unsigned long dwRow, int bState)
{
    CG_Window* lp = o.GetRowControl(dwPage, dwRow);
    ASSERT_TRUE(lp && lp->GetType() == GuiType_CheckBox) << dwRow;
    // The message carries no value, so the screen can learn the new state only from the control.
    // The state therefore has to be set before the message is sent.
    static_cast<CG_CheckBox*>(lp)->SetPressed(bState);
    lp->SendMessageToParent(Message_DataChanged, 0, nullptr);
}
// Works like CheckRow: the slider gets its value first, and the empty message then tells the page
// to read it.
void SlideRow(O& o, unsigned long dwPage, unsigned long dwRow, unsigned long dwValue)
{
    CG_Window* lp = o.GetRowControl(dwPage, dwRow);
    ASSERT_TRUE(lp && lp->GetType() == GuiType_Slider) << dwRow;
    static_cast<CG_Slider*>(lp)->SetCurrent(dwValue);
    lp->SendMessageToParent(Message_DataChanged, 0, nullptr);
}
// A popup choice as the popup sends it to the page window.
void Choose(O& o, unsigned long dwPage, unsigned long dwRow, unsigned long dwItem, float x = 0, float y = 0)
{
    CG_Popup::SPopupItem k = {};
    k.dwID = dwItem;
    k.fPointerX = x;
    k.fPointerY = y;
    CG_Window* lpPage = o.GetPageWindow(dwPage);
    ASSERT_NE(lpPage, nullptr);
    lpPage->SendMessage(lpPage, Message_PopupItemSelected, dwRow, &k);
}
std::wstring Value(O& o, unsigned long dwPage, unsigned long dwRow)
{
    return GameGui_GetCaption(o.GetRowControl(dwPage, dwRow));
}
// A missing row or one of another type gives -1, a number that none of the tests expects, so it
// shows up as a failed comparison and not as a crash.
int Slider(O& o, unsigned long dwPage, unsigned long dwRow)
{
    CG_Window* lp = o.GetRowControl(dwPage, dwRow);
    return lp && lp->GetType() == GuiType_Slider ? static_cast<int>(static_cast<CG_Slider*>(lp)->GetCurrent()) : -1;
}
// The shared popup of the GUI desktop.
CG_Popup* Popup(SRun& r)
{
    CG_Window* d = r.lpParent->GetGuiDesktop();
    for (unsigned long i = 0; i < d->GetNumChildren(); ++i)
        if (d->GetControlFromIndex(i)->GetType() == GuiType_Popup)
            return static_cast<CG_Popup*>(d->GetControlFromIndex(i));
    return nullptr;
}
// An empty result can mean that there is no popup or that it has no items. Tests that need to tell
// these apart check Popup for null first.
std::vector<std::wstring> PopupTexts(SRun& r)
{
    std::vector<std::wstring> k;
    for (unsigned long i = 0; Popup(r) && i < Popup(r)->GetNumItems(); ++i)
        k.push_back(Popup(r)->GetItem(i)->szText);
    return k;
}
// The tests compare against the screen's own texts where a caption is translated, so a changed
// wording in the language file does not break them.
const wchar_t* T(O& o, const wchar_t* lpName) { return o.Text(lpName); }
size_t Count(const std::wstring& kText, const std::wstring& kWhat)
{
    size_t n = 0;
    // The search goes on one character after the start of each hit, so overlapping hits count too:
    // "aa" is found twice in "aaa".
    for (size_t i = kText.find(kWhat); i != std::wstring::npos; i = kText.find(kWhat, i + 1))
        ++n;
    return n;
}
} // namespace

// ---- Video ------------------------------------------------------------------

TEST(Options, EveryVideoChoiceCallsItsSystemAndStoresItsKey)
{
    RunOptions([](SRun& r) {
        O& o = *r.lpOptions;
        CKyr_World* w = r.Client()->GetWorld();
        CEffects_System* e = r.lpSystem->GetGraphics()->GetEffectsSystem();
        ASSERT_NE(e, nullptr);
        // The shadow texture cases read the renderer's width and height, so it has to be created
        // before the first choice is made.
        w->GetShadowRenderer()->Create(r.lpSystem->GetGraphics());
        // The expected distances are measured on the world itself, at level 2 and at level 0, so
        // the cases need no fixed numbers. If the two were equal, the cases could not tell one
        // level from the other, which is what the ASSERT guards against.
        w->SetObjectLevelOfDetail(2);
        const float fLowDetail = w->GetObjectLevelOfDetailDistance(0);
        w->SetObjectLevelOfDetail(0);
        const float fFullDetail = w->GetObjectLevelOfDetailDistance(0);
        ASSERT_NE(fLowDetail, fFullDetail);
        const SDataBase_ConfigValues& k = *GlobalConfig;
        // A case passes only if its function finds both halves of the choice: the stored key and
        // the effect in the world, the terrain, the shadow renderer or the effects system. For the
        // rendering distance the item and the key run in opposite directions: item 0 stores 2,
        // which is the low level, and item 2 stores 0, the full one.
        struct SCase
        {
            unsigned long dwRow, dwItem;
            std::function<bool()> kDone;
        };
        const SCase kCases[] = {
            {O::Row_RenderingDistance, 0,
             [&] { return k.dwGenericRenderingDistance == 2 && w->GetObjectLevelOfDetailDistance(0) == fLowDetail; }},
            {O::Row_RenderingDistance, 2,
             [&] { return k.dwGenericRenderingDistance == 0 && w->GetObjectLevelOfDetailDistance(0) == fFullDetail; }},
            {O::Row_GrassDensity, 0, [&] { return k.dwGrassDensity == 0 && w->GetTerrain()->GetDensity() == 20.0f; }},
            {O::Row_GrassDensity, 3, [&] { return k.dwGrassDensity == 3 && w->GetTerrain()->GetDensity() == 80.0f; }},
            {O::Row_GrassDistance, 1,
             [&] { return k.dwGrassRenderingDistance == 1 && w->GetTerrain()->GetRenderDistance() == 35.0f; }},
            {O::Row_ShadowType, 2,
             [&] { return k.dwShadowQuality == 2 && w->GetShadowType() == 2 && w->GetForceShadowRender() == 1; }},
            {O::Row_ShadowTexture, 0,
             [&] {
                 return k.dwShadowTextureSize == 0 && w->GetShadowRenderer()->GetWidth() == 1024 &&
                        w->GetShadowRenderer()->GetHeight() == 512;
             }},
            {O::Row_ShadowTexture, 2,
             [&] { return k.dwShadowTextureSize == 2 && w->GetShadowRenderer()->GetWidth() == 4096; }},
            {O::Row_EffectsDistance, 1,
             [&] {
                 return k.dwEffectsRenderingDistance == 1 && e->GetMinFadeRange() == 70.0f &&
                        e->GetMaxFadeRange() == 90.0f;
             }},
            {O::Row_EffectsDetail, 0, [&] { return k.dwEffectsRenderingDetail == 0 && e->GetMinCullSize() == 10.0f; }},
            {O::Row_EffectsDetail, 2, [&] { return k.dwEffectsRenderingDetail == 2 && e->GetMinCullSize() == 500.0f; }},
        };
        for (const SCase& c : kCases)
        {
            // Cleared before each case, so when the shadow type case finds the flag at 1, it was
            // that choice that set it and not an earlier one.
            w->SetForceShadowRender(0);
            Choose(o, O::Page_Video, c.dwRow, c.dwItem);
            EXPECT_TRUE(c.kDone()) << "row " << c.dwRow << " item " << c.dwItem;
        }
        // No choice (-1) and items past the row's list change nothing.
        const SDataBase_ConfigValues kBefore = k;
        Choose(o, O::Page_Video, O::Row_GrassDensity, 0xFFFFFFFF);
        Choose(o, O::Page_Video, O::Row_GrassDensity, 5);
        Choose(o, O::Page_Video, O::Row_EffectsDetail, 3);
        EXPECT_EQ(std::memcmp(&kBefore, &k, sizeof(kBefore)), 0);
        // The item's text becomes the row's value.
        Choose(o, O::Page_Video, O::Row_GrassDensity, 1);
        EXPECT_EQ(Value(o, O::Page_Video, O::Row_GrassDensity), T(o, L"grassdensity_low"));

        // Check boxes: the world's switches and the keys.
        const struct
        {
            unsigned long dwRow;
            const int* lpKey;
            // The exposure lock has no switch in the world to ask, so its function returns the key
            // itself and the second check repeats the first.
            std::function<int()> kSwitch;
        } kChecks[] = {
            {O::Row_RenderSelections, &k.bRenderSelections, [&] { return w->GetRenderSelections(); }},
            {O::Row_RenderGrass, &k.bRenderGrass, [&] { return w->GetRenderProcedurals(); }},
            {O::Row_AnimateGrass, &k.bAnimateGrass, [&] { return w->GetTerrain()->GetAnimatedProcedurals(); }},
            {O::Row_ExposureLock, &k.bExposureLock, [&] { return k.bExposureLock; }},
        };
        for (const auto& c : kChecks)
            for (int b : {0, 1})
            {
                CheckRow(o, O::Page_Video, c.dwRow, b);
                EXPECT_EQ(*c.lpKey, b) << c.dwRow;
                EXPECT_EQ(c.kSwitch(), b) << c.dwRow;
            }
    });
}

TEST(Options, TheShadowSwitchPresentsOneBlankFrameThenRebuildsTheMaterials)
{
    RunOptions([](SRun& r) {
        O& o = *r.lpOptions;
        CGraphics_System* g = r.lpSystem->GetGraphics();
        IDirect3DDevice9* d = g->GetDevice();
        for (int b : {0, 1})
        {
            // A white frame first, so the blank one shows.
            d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
            // Proves that the white frame is really there and that the read back sees it. Without
            // this, a black result below could come from a buffer that was black all along.
            ASSERT_EQ(frame_test::ReadBackBufferPixel(*r.lpSystem, 400, 300), 0xFFFFFFu);
            CheckRow(o, O::Page_Video, O::Row_Shadows, b);
            // One point is the centre of the 800 x 600 picture and the other is close to the lower
            // left corner, so a blank that covers only part of the frame would be noticed.
            EXPECT_EQ(frame_test::ReadBackBufferPixel(*r.lpSystem, 400, 300), 0u) << b;
            EXPECT_EQ(frame_test::ReadBackBufferPixel(*r.lpSystem, 10, 590), 0u) << b;
            EXPECT_EQ(g->GetMaterialCreationData().dShadowType, b);
            EXPECT_EQ(GlobalConfig->bShadowsOn, b);
            EXPECT_EQ(r.Client()->GetWorld()->GetRenderShadows(), b);
        }
    });
}

TEST(Options, ApplyVideoSettingsTakesTheConfiguredSizeThreeAndSkipsValuesOutOfRange)
{
    RunOptions([](SRun& r) {
        O& o = *r.lpOptions;
        CKyr_World* w = r.Client()->GetWorld();
        CGraphics_System* g = r.lpSystem->GetGraphics();
        w->GetShadowRenderer()->Create(g);
        SDataBase_ConfigValues& k = *GlobalConfig;
        // Index 3 is not among the cases of the row test above, but the settings may hold it and
        // it must work. The widths the tests expect follow 1024 << index, so 3 gives 1024 << 3 =
        // 8192, and the height is half of that, 4096.
        k.dwShadowTextureSize = 3;
        k.dwGrassDensity = 2;
        k.dwGrassRenderingDistance = 0;
        k.fExposureRed = 150;
        k.bShadowsOn = 0;
        EXPECT_EQ(o.ApplyVideoSettings(), Res_Ok);
        EXPECT_EQ(w->GetShadowRenderer()->GetWidth(), 8192u);
        EXPECT_EQ(w->GetShadowRenderer()->GetHeight(), 4096u);
        EXPECT_EQ(w->GetTerrain()->GetDensity(), 60.0f);
        EXPECT_EQ(w->GetTerrain()->GetRenderDistance(), 20.0f);
        // The exposure settings become gamma as 0.2 + value / 50, so 150 gives 3.2. The fourth
        // component has no slider and stays at 2.2.
        EXPECT_NEAR(o.GetExposureGamma().x, 3.2f, 1e-5f);
        EXPECT_EQ(o.GetExposureGamma().w, 2.2f);
        EXPECT_EQ(g->GetMaterialCreationData().dShadowType, 0);
        // Values past every table: nothing applied from them, no fault.
        k.dwShadowTextureSize = 0xFFFFFFFF;
        k.dwGrassDensity = 5;
        k.dwGrassRenderingDistance = 0x7FFFFFFF;
        k.dwGenericRenderingDistance = 3;
        k.dwEffectsRenderingDistance = 9;
        k.dwEffectsRenderingDetail = 0xFFFFFFFF;
        k.dwShadowQuality = 7;
        EXPECT_EQ(o.ApplyAll(), Res_Ok);
        // The expected numbers are those applied a few lines above. A bad value has to leave the
        // last good one in force here, while refreshing the page shows a fallback text for it.
        EXPECT_EQ(w->GetShadowRenderer()->GetWidth(), 8192u);
        EXPECT_EQ(w->GetTerrain()->GetDensity(), 60.0f);
        EXPECT_EQ(w->GetTerrain()->GetRenderDistance(), 20.0f);
        // Without a client nothing is applied.
        r.lpData->DeleteClient();
        EXPECT_EQ(o.ApplyVideoSettings(), Res_Error);
        EXPECT_EQ(o.ApplyAudioSettings(), Res_Error);
        EXPECT_EQ(o.ApplyMouseSettings(), Res_Error);
        EXPECT_EQ(o.LoadKeyBindings(), Res_Error);
    });
}

TEST(Options, LockedExposureMovesAllThreeChannelsAndTheResetRowRestoresThem)
{
    RunOptions([](SRun& r) {
        O& o = *r.lpOptions;
        // The lock goes on before the slider is moved, because it is the slider's message that
        // carries the value over to the other two channels.
        CheckRow(o, O::Page_Video, O::Row_ExposureLock, 1);
        SlideRow(o, O::Page_Video, O::Row_ExposureGreen, 150);
        const CMath_Vector4 v = o.GetExposureGamma();
        // x, y and z are red, green and blue. A setting of 150 gives 0.2 + 150 / 50 = 3.2 for each
        // of them, although only green was moved.
        for (float f : {v.x, v.y, v.z})
            EXPECT_NEAR(f, 3.2f, 1e-5f);
        EXPECT_EQ(v.w, 2.2f);
        for (unsigned long dwRow : {O::Row_ExposureRed, O::Row_ExposureGreen, O::Row_ExposureBlue})
            EXPECT_EQ(Slider(o, O::Page_Video, dwRow), 150) << dwRow;
        EXPECT_EQ(GlobalConfig->fExposureRed, 150.0f);
        EXPECT_EQ(GlobalConfig->fExposureGreen, 150.0f);
        EXPECT_EQ(GlobalConfig->fExposureBlue, 150.0f);
        // Unlocked, a slider moves its own channel only.
        CheckRow(o, O::Page_Video, O::Row_ExposureLock, 0);
        SlideRow(o, O::Page_Video, O::Row_ExposureBlue, 0);
        // The lowest slider position gives 0.2 and not 0, so the exposure gamma of a channel does
        // not reach zero.
        EXPECT_NEAR(o.GetExposureGamma().z, 0.2f, 1e-5f);
        EXPECT_NEAR(o.GetExposureGamma().x, 3.2f, 1e-5f);
        EXPECT_EQ(Slider(o, O::Page_Video, O::Row_ExposureRed), 150);
        // The lock is off at this point, so the reset has to put back each channel by itself. A
        // setting of 100 gives 0.2 + 100 / 50 = 2.2, and the comparison is exact, so x, y and z
        // must equal the untouched w.
        ClickRow(o, O::Page_Video, O::Row_ResetExposure);
        const CMath_Vector4 n = o.GetExposureGamma();
        for (float f : {n.x, n.y, n.z, n.w})
            EXPECT_EQ(f, 2.2f);
        for (unsigned long dwRow : {O::Row_ExposureRed, O::Row_ExposureGreen, O::Row_ExposureBlue})
            EXPECT_EQ(Slider(o, O::Page_Video, dwRow), 100) << dwRow;
        EXPECT_EQ(GlobalConfig->fExposureGreen, 100.0f);
    });
}

TEST(Options, RefreshShowsTheStoredChoiceAndFallsBackForValuesOutOfRange)
{
    RunOptions([](SRun& r) {
        O& o = *r.lpOptions;
        SDataBase_ConfigValues& k = *GlobalConfig;
        struct SCase
        {
            unsigned long* lpKey;
            unsigned long dwRow, dwValue;
            const wchar_t* lpShown;
        };
        // Each key is written directly, as if read from a file, and the page then has to show its
        // text. A value outside the table shows a fixed choice: 77 for the grass density shows
        // very high, 4 for the shadow texture shows medium. The effects detail row takes its text
        // from the effects distance names.
        const SCase kCases[] = {
            {&k.dwGenericRenderingDistance, O::Row_RenderingDistance, 1, L"genericrenderingdistance_medium"},
            {&k.dwGenericRenderingDistance, O::Row_RenderingDistance, 2, L"genericrenderingdistance_low"},
            {&k.dwGenericRenderingDistance, O::Row_RenderingDistance, 0xFFFFFFFF, L"genericrenderingdistance_high"},
            {&k.dwGrassDensity, O::Row_GrassDensity, 3, L"grassdensity_high"},
            {&k.dwGrassDensity, O::Row_GrassDensity, 77, L"grassdensity_veryhigh"},
            {&k.dwGrassRenderingDistance, O::Row_GrassDistance, 1, L"grassrenderingdistance_medium"},
            {&k.dwGrassRenderingDistance, O::Row_GrassDistance, 0x80000000, L"grassrenderingdistance_high"},
            {&k.dwShadowQuality, O::Row_ShadowType, 2, L"shadowstype_dynamic_objects"},
            {&k.dwShadowQuality, O::Row_ShadowType, 9, L"shadowstype_static_objects"},
            {&k.dwShadowTextureSize, O::Row_ShadowTexture, 3, L"shadowstexturesize_veryhigh"},
            {&k.dwShadowTextureSize, O::Row_ShadowTexture, 4, L"shadowstexturesize_medium"},
            {&k.dwEffectsRenderingDistance, O::Row_EffectsDistance, 0, L"effectsrenderingdistance_low"},
            {&k.dwEffectsRenderingDetail, O::Row_EffectsDetail, 0xFFFFFFFF, L"effectsrenderingdistance_high"},
        };
        for (const SCase& c : kCases)
        {
            *c.lpKey = c.dwValue;
            EXPECT_EQ(o.RefreshVideoPage(), Res_Ok);
            EXPECT_EQ(Value(o, O::Page_Video, c.dwRow), std::wstring(T(o, c.lpShown))) << c.dwRow << " " << c.dwValue;
        }
        // Sliders take whole numbers; negative and huge values stay inside.
        k.fExposureRed = 123.9f;
        k.fExposureGreen = -40.0f;
        k.fExposureBlue = 1e30f;
        k.fSoundVolume = 55.5f;
        k.bSoundsOn = 0;
        o.RefreshVideoPage();
        o.RefreshAudioPage();
        EXPECT_EQ(Slider(o, O::Page_Video, O::Row_ExposureRed), 123);
        EXPECT_EQ(Slider(o, O::Page_Video, O::Row_ExposureGreen), 0);
        EXPECT_EQ(O::Whole(1e30f), 0xFFFFFFFFul);
        EXPECT_EQ(Slider(o, O::Page_Audio, O::Row_SoundVolume), 55);
        CG_Window* lpSound = o.GetRowControl(O::Page_Audio, O::Row_SoundOn);
        ASSERT_NE(lpSound, nullptr);
        EXPECT_EQ(static_cast<CG_CheckBox*>(lpSound)->GetPressed(), 0);
        // The interface rows keep their text for values they do not offer.
        k.dwNumQuickSaves = 2;
        o.RefreshInterfacePage();
        k.dwNumQuickSaves = 6;
        o.RefreshInterfacePage();
        EXPECT_EQ(Value(o, O::Page_Interface, O::Row_QuickSaves), L"5");
    });
}

TEST(Options, FifteenQuickSavesIsStoredAsFourAndShownAgainAfterReopening)
{
    RunOptions([](SRun& r) {
        O& o = *r.lpOptions;
        CTempFolder kFolder(L"kyr_options_interface");
        o.Activate(0, nullptr);
        ClickRow(o, O::Page_Interface, O::Row_QuickSaves);
        const std::vector<std::wstring> kOffered = {T(o, L"interface_unlimited"), L"3", L"5", L"10", L"15", L"20"};
        EXPECT_EQ(PopupTexts(r), kOffered);
        // The key keeps the position in the list and not the number shown: counted from 0, item 4
        // of unlimited, 3, 5, 10, 15, 20 is 15. Code that reads dwNumQuickSaves as a number of
        // saves would get 4.
        Choose(o, O::Page_Interface, O::Row_QuickSaves, 4);
        EXPECT_EQ(GlobalConfig->dwNumQuickSaves, 4u);
        Choose(o, O::Page_Interface, O::Row_Autosave, 2);
        EXPECT_EQ(GlobalConfig->dwAutosaveInterval, 2u);
        // Closing and opening makes the page fill its rows again from the keys, so the captions
        // checked next do not simply remain from the choice.
        o.Deactivate(0, nullptr);
        o.Activate(0, nullptr);
        EXPECT_EQ(Value(o, O::Page_Interface, O::Row_QuickSaves), L"15");
        EXPECT_EQ(Value(o, O::Page_Interface, O::Row_Autosave), L"20 min");
        o.Deactivate(0, nullptr);
    });
}

// Edited, applied, saved, then read by the game's own configuration reader.
TEST(Options, EditedSettingsSaveAndReadBackThroughTheConfigurationFile)
{
    RunOptions([](SRun& r) {
        O& o = *r.lpOptions;
        CTempFolder kFolder(L"kyr_options_config");
        o.Activate(0, nullptr);
        Choose(o, O::Page_Video, O::Row_GrassDensity, 3);
        CheckRow(o, O::Page_Video, O::Row_AnimateGrass, 1);
        CheckRow(o, O::Page_Audio, O::Row_MusicOn, 0);
        SlideRow(o, O::Page_Audio, O::Row_SoundVolume, 42);
        SlideRow(o, O::Page_Keys, O::Row_MouseVertical, 77);
        // A key sensitivity of 0 does not last: the client ends up with 1.0 once everything is
        // applied, and the saved file holds 1.0 as well.
        SlideRow(o, O::Page_Keys, O::Row_KeyHorizontal, 0);
        Choose(o, O::Page_Interface, O::Row_Autosave, 3);
        EXPECT_EQ(o.ApplyAll(), Res_Ok);
        EXPECT_EQ(r.Client()->GetCameraKeyRotationSensitivity().x, 1.0f);
        // The mouse setting is divided by 10000 on its way to the camera, so 77 becomes 0.0077.
        EXPECT_NEAR(r.Client()->GetCameraRotationSensitivity().y, 0.0077f, 1e-6f);
        ASSERT_EQ(GlobalConfig->SaveToFile(KYR_CONFIG_FILE), Res_Ok);
        // A separate object reads the file, so the values compared below come from disk and cannot
        // be left over from GlobalConfig.
        CDataBase_Config kRead;
        ASSERT_EQ(kRead.LoadFromFile(KYR_CONFIG_FILE, nullptr), Res_Ok);
        EXPECT_EQ(kRead.dwGrassDensity, 3u);
        EXPECT_EQ(kRead.bAnimateGrass, 1);
        EXPECT_EQ(kRead.bMusicOn, 0);
        EXPECT_EQ(kRead.fSoundVolume, 42.0f);
        EXPECT_EQ(kRead.fMouseSensitivityVer, 77.0f);
        EXPECT_EQ(kRead.fKeySensitivityHor, 1.0f);
        EXPECT_EQ(kRead.dwAutosaveInterval, 3u);
        o.Deactivate(0, nullptr);
    });
}

// ---- The window ---------------------------------------------------------

TEST(Options, WindowMessagesReachTheOwnerAndTheTabsSwitchPages)
{
    RunOptions([](SRun& r) {
        O& o = *r.lpOptions;
        CParentScene& p = *r.lpParent;
        CG_Window* w = o.GetWindow();
        ASSERT_NE(w, nullptr);
        CTempFolder kFolder(L"kyr_options_window");
        o.Activate(0, nullptr);
        EXPECT_EQ(w->GetWindowState(), static_cast<unsigned long>(CG_Window::State_Showing));
        // The window is centred on whole pixels, with both halves rounded down. In a picture 800
        // wide, a window of 701 would start at 400 - 350 = 50. The 800 is the width that
        // RunOptions gives the engine.
        EXPECT_EQ(w->GetX(), std::floor(800 / 2) - std::floor(w->GetWidth() / 2));
        // Each button with the messages it must send, an empty list meaning none. The order
        // counts: exitgame brings up the confirm box that is checked after the loop, and button3
        // behind it only switches the page and leaves the box open.
        const struct
        {
            const wchar_t* lpButton;
            std::vector<std::pair<unsigned long, unsigned long>> kSent;
        } kCases[] = {
            {L"savegame", {{1, 0}}}, {L"loadgame", {{2, 0}}}, {L"x", {{3, 0}}},
            {L"exitgame", {{3, 0}}}, {L"button3", {}},
        };
        for (const auto& c : kCases)
        {
            p.kMessages.clear();
            gui_test::Click(gui_test::Named(w, c.lpButton));
            EXPECT_EQ(p.kMessages, c.kSent) << std::string(c.lpButton, c.lpButton + wcslen(c.lpButton));
        }
        // The close button hides; exit asks the confirm box.
        EXPECT_TRUE(p.kConfirm.GetWindow()->IsVisible());
        EXPECT_EQ(p.kConfirm.GetOwner(), w);
        EXPECT_EQ(std::wstring(GameGui_GetCaption(gui_test::Named(p.kConfirm.GetWindow(), L"title_top"))),
                  T(o, L"confirm_top_line"));
        // Tabs are numbered from 1 and pages from 0, so button1 opens page 0. After each click all
        // pages are looked at, which also shows that the page before was hidden.
        for (unsigned long n = 0; n < O::NumPages; ++n)
        {
            gui_test::Click(gui_test::Named(w, (L"button" + std::to_wstring(n + 1)).c_str()));
            for (unsigned long m = 0; m < O::NumPages; ++m)
                EXPECT_EQ(o.GetPageWindow(m)->IsVisible(), m == n ? 1 : 0) << n << " " << m;
        }
        // "No" changes nothing; "yes" stores the cursor flag and quits.
        const int bCursor = GlobalConfig->bUseHardwareMouseCursor;
        gui_test::Click(gui_test::Named(p.kConfirm.GetWindow(), L"no"));
        MSG k;
        // The filter lets only WM_QUIT through, so other waiting messages stay in the queue and do
        // not disturb the result.
        EXPECT_FALSE(PeekMessageW(&k, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
        EXPECT_EQ(GlobalConfig->bUseHardwareMouseCursor, bCursor);
        gui_test::Click(gui_test::Named(w, L"exitgame"));
        // 7 serves as a marker. "Yes" has to write over it, so the test notices the store even
        // when the new flag equals the old one, which comparing with bCursor could not show.
        GlobalConfig->bUseHardwareMouseCursor = 7;
        gui_test::Click(gui_test::Named(p.kConfirm.GetWindow(), L"yes"));
        EXPECT_NE(GlobalConfig->bUseHardwareMouseCursor, 7);
        // The quit message is taken out of the queue here. Left there, it would be seen by the
        // next message loop on this thread.
        EXPECT_TRUE(PeekMessageW(&k, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
        // Back to the main menu: hidden, scene 1 activated, (3, 1).
        p.kMessages.clear();
        gui_test::Click(gui_test::Named(w, L"mainmenu"));
        // Closing the window sends 3 with parameter 0, and the way back to the main menu sends the
        // same 3 with parameter 1, so the owner tells the two apart by the parameter.
        EXPECT_EQ(p.kMessages, (std::vector<std::pair<unsigned long, unsigned long>>{{3, 1}}));
        EXPECT_EQ(w->GetWindowState(), static_cast<unsigned long>(CG_Window::State_Hiding));
        // In the main menu the in-game buttons go and "mainmenu" moves down.
        o.HideInGameButtons();
        EXPECT_FALSE(gui_test::Named(w, L"savegame")->IsVisible());
        EXPECT_FALSE(gui_test::Named(w, L"exitgame")->IsVisible());
        EXPECT_EQ(gui_test::Named(w, L"mainmenu")->GetY(), 446.0f);
    });
}

TEST(Options, ResolutionRowDoesNothingWindowedAndListsTheModesFullScreen)
{
    RunOptions([](SRun& r) {
        O& o = *r.lpOptions;
        CGraphics_System* g = r.lpSystem->GetGraphics();
        // The first half of the test depends on a windowed device, where a choice in this row must
        // leave the settings alone.
        ASSERT_TRUE(g->GetPP().Windowed);
        const SDataBase_ConfigValues kBefore = *GlobalConfig;
        Choose(o, O::Page_Video, O::Row_Resolution, 0);
        EXPECT_EQ(std::memcmp(&kBefore, static_cast<SDataBase_ConfigValues*>(GlobalConfig), sizeof(kBefore)), 0);
        // The popup lists the enumerated modes of at least 1024 x 720.
        ClickRow(o, O::Page_Video, O::Row_Resolution);
        unsigned long dwLarge = 0, dwLast = 0;
        // dwLarge counts the modes that belong in the popup, and dwLast keeps the index of the
        // last of them in the device's full list.
        for (unsigned long i = 0; i < g->GetNumEnumeratedModes(); ++i)
            if (g->GetEnumeratedMode(i)->GetWidth() > 1023 && g->GetEnumeratedMode(i)->GetHeight() > 719)
                ++dwLarge, dwLast = i;
        ASSERT_NE(Popup(r), nullptr);
        ASSERT_EQ(Popup(r)->GetNumItems(), dwLarge);
        ASSERT_GT(dwLarge, 0u) << "Xvfb offers its screen size";
        const CGraphics_DisplayMode* m = g->GetEnumeratedMode(dwLast);
        wchar_t szText[256];
        o.FormatResolution(szText, 256, m->GetWidth(), m->GetHeight(), m->GetBpp(), m->GetRefreshRate());
        EXPECT_EQ(std::wstring(Popup(r)->GetItem(dwLarge - 1)->szText), szText);
        // An item's id is the mode's index in the full list and not its place in the popup. If
        // modes 0 to 2 were too small and 3 and 4 large enough, the popup would have two items
        // with the ids 3 and 4.
        EXPECT_EQ(Popup(r)->GetItem(dwLarge - 1)->dwID, dwLast);
        // Full screen: the mode is taken and stored.
        if (g->ToggleWindowedMode(m->GetWidth(), m->GetHeight()) != Res_Ok || g->GetPP().Windowed)
            GTEST_SKIP() << "no full-screen device here";
        Choose(o, O::Page_Video, O::Row_Resolution, dwLast);
        EXPECT_EQ(GlobalConfig->dwDisplayWidth, m->GetWidth());
        EXPECT_EQ(GlobalConfig->dwDisplayHeight, m->GetHeight());
        EXPECT_EQ(GlobalConfig->dwFullscreenBpp, m->GetBpp());
        EXPECT_EQ(GlobalConfig->dwFullscreenRefreshRate, m->GetRefreshRate());
        EXPECT_EQ(Value(o, O::Page_Video, O::Row_Resolution), std::wstring(szText));
        // Back to the window and size that the engine was started with before RunOptions takes it
        // down.
        g->ToggleWindowedMode(800, 600);
    });
}

// ---- Gamma ------------------------------------------------------------------

namespace
{
// The two ramp functions below get no pointer to a test's own data, so the ramps and the write
// count live at file scope. A test must set gWrites to 0 itself before it counts.
D3DGAMMARAMP gGiven, gWritten;
int gWrites = 0;
Result GivenRamp(CGraphics_System*, D3DGAMMARAMP& k)
{
    k = gGiven;
    return Res_Ok;
}
Result RecordRamp(CGraphics_System*, const D3DGAMMARAMP& k)
{
    gWritten = k;
    ++gWrites;
    return Res_Ok;
}
} // namespace

TEST(Options, TheGammaRampIsRestoredExactlyAndAZeroRampIsNeverWritten)
{
    RunOptions([](SRun& r) {
        // What the device gave (Xvfb: zeros) is not written back.
        gWrites = 0;
        // A null reader leaves reading to the real device, while writes go to the recorder, so the
        // screen's ramp is not changed by the test.
        O::SetGammaDevice(nullptr, RecordRamp);
        // A second screen without a layout is enough: the ramp is taken while it is set up and put
        // back by Destroy.
        CScene_Options kDevice;
        r.lpParent->InitializeScene(kDevice);
        kDevice.Destroy();
        int bZero = 1;
        for (int i = 0; i < 256; ++i)
            bZero &= kDevice.GetSavedGammaRamp().red[i] == 0 && kDevice.GetSavedGammaRamp().blue[i] == 0;
        // What the real device reports depends on the machine. With a ramp that is not zero
        // nothing is claimed about the writes, and the part below covers that case with known
        // numbers.
        if (bZero)
            EXPECT_EQ(gWrites, 0);
        // A ramp given through the seam comes back bit for bit.
        for (int i = 0; i < 256; ++i)
        {
            // The three channels differ, so swapped or shared ones would be noticed, and all
            // values fit 16 bits: red rises to 255 * 257 = 65535, green falls to 65535 - 255 * 200
            // = 14535, and blue runs from 7 to 255 * 31 + 7 = 7912.
            gGiven.red[i] = static_cast<WORD>(i * 257);
            gGiven.green[i] = static_cast<WORD>(65535 - i * 200);
            gGiven.blue[i] = static_cast<WORD>(i * 31 + 7);
        }
        gWrites = 0;
        O::SetGammaDevice(GivenRamp, RecordRamp);
        CScene_Options kSeam;
        r.lpParent->InitializeScene(kSeam);
        kSeam.Destroy();
        EXPECT_EQ(gWrites, 1);
        EXPECT_EQ(std::memcmp(&gWritten, &gGiven, sizeof(gGiven)), 0);
        // The functions are static and outlast this test. They are reset inside the body, before
        // the engine takes down the main screen, whose own ramp would otherwise go to the
        // recorder.
        O::SetGammaDevice(nullptr, nullptr);
    });
}

// ---- Language panel -----------------------------------------------------------

TEST(Options, LanguagePanelListsTheFoldersAndStoresTheChoices)
{
    RunOptions([](SRun& r) {
        O& o = *r.lpOptions;
        CParentScene& p = *r.lpParent;
        CG_Window* lpPanel = o.GetPageWindow(O::Page_Language);
        ASSERT_NE(lpPanel, nullptr);
        // Declared outside the block because the texts are compared after the temporary folder is
        // gone.
        std::vector<std::wstring> kText, kVoice;
        {
            CTempFolder kFolder(L"kyr_options_languages");
            kFolder.Write(L"languages\\kyr\\english\\language_reference.txt", L"// en");
            kFolder.Write(L"languages\\kyr\\english\\voiceover\\info.txt", L"// en");
            kFolder.Write(L"languages\\kyr\\german\\language_reference.txt", L"// de");
            kFolder.Write(L"languages\\kyr\\german\\voiceover\\info.txt", L"// de");
            // French has no voice file, so it must appear in the list of texts and be missing from
            // the list of voices.
            kFolder.Write(L"languages\\kyr\\french\\language_reference.txt", L"// fr, text only");
            // Filling the popups has to leave this switch as it was, so it is set to 1 here and
            // read again after both lists were built.
            CFile_Parser::SetFailedToOpenFilesLogging(1);
            ClickRow(o, O::Page_Language, O::Row_TextLanguage);
            kText = PopupTexts(r);
            ClickRow(o, O::Page_Language, O::Row_VoiceLanguage);
            kVoice = PopupTexts(r);
            EXPECT_EQ(CFile_Parser::bLogFailedToOpenFiles, 1);
        }
        // French was written last and still stands in the middle, so the list does not follow the
        // order in which the folders were made.
        EXPECT_EQ(kText, (std::vector<std::wstring>{L"English", L"French", L"German"}));
        EXPECT_EQ(kVoice, (std::vector<std::wstring>{L"English", L"German"}));
        // Both rows use the same popup. Its id names the row that opened it last, and that is how
        // a choice finds its way back to the right row.
        EXPECT_EQ(Popup(r)->GetPopupID(), static_cast<unsigned long>(O::Row_VoiceLanguage));

        // A voice choice changes only voice_language, with no box.
        GlobalConfig->dwLanguage = 0;
        Choose(o, O::Page_Language, O::Row_VoiceLanguage, 31);
        EXPECT_EQ(GlobalConfig->dwVoiceLanguage, 31u);
        EXPECT_EQ(GlobalConfig->dwLanguage, 0u);
        EXPECT_FALSE(p.kConfirm.GetWindow()->IsVisible());
        EXPECT_EQ(Value(o, O::Page_Language, O::Row_VoiceLanguage), L"German");
        // A text choice stores language and asks, even for the same one.
        for (unsigned long n : {26ul, 26ul})
        {
            // The box is closed before each choice, so when it is visible afterwards, that choice
            // opened it. The second pass picks the language already stored.
            p.kConfirm.Deactivate(0, nullptr);
            Choose(o, O::Page_Language, O::Row_TextLanguage, n);
            EXPECT_EQ(GlobalConfig->dwLanguage, n);
            EXPECT_TRUE(p.kConfirm.GetWindow()->IsVisible());
            EXPECT_EQ(std::wstring(GameGui_GetCaption(gui_test::Named(p.kConfirm.GetWindow(), L"title"))),
                      T(o, L"button_language_change_b"));
        }
        EXPECT_EQ(GlobalConfig->dwVoiceLanguage, 31u);
        // No choice does nothing.
        p.kConfirm.Deactivate(0, nullptr);
        Choose(o, O::Page_Language, O::Row_TextLanguage, 0xFFFFFFFF);
        EXPECT_FALSE(p.kConfirm.GetWindow()->IsVisible());
        EXPECT_EQ(GlobalConfig->dwLanguage, 26u);
    });
}

// The probes open files that are missing: none of them is logged.
TEST(Options, FillingTheLanguagePopupLogsNoFailedOpens)
{
    RunOptions([](SRun& r) {
        O& o = *r.lpOptions;
        // The log gets a relative name while the run folder is still the working folder, and it is
        // read after the temporary folder is gone, so the name means the same place both times.
        logtest::CScratchLog kLog(L"kyr_options_probes_log.txt");
        {
            CTempFolder kFolder(L"kyr_options_nolog");
            kFolder.Write(L"languages\\kyr\\english\\language_reference.txt", L"// en");
            CFile_Parser::SetFailedToOpenFilesLogging(1);
            ClickRow(o, O::Page_Language, O::Row_TextLanguage);
            EXPECT_EQ(PopupTexts(r), std::vector<std::wstring>{L"English"});
            ClickRow(o, O::Page_Language, O::Row_VoiceLanguage);
            // English has a text file here but no voice file, so the second popup has nothing to
            // offer and must not keep the items of the first.
            EXPECT_TRUE(PopupTexts(r).empty());
            // The switch is back on: a missing file is logged again.
            CFile_Parser kParser;
            kParser.Load(L"languages\\kyr\\nowhere.txt", 1);
        }
        const std::wstring kText = kLog.Text();
        // Exactly one entry is expected, and it belongs to the file loaded on purpose above. A
        // second would mean that a probe was logged, and none at all that the switch stayed off
        // after the popups were filled.
        EXPECT_EQ(Count(kText, L"invalid file handle"), 1u) << std::string(kText.begin(), kText.end());
        EXPECT_EQ(kText.find(L"failed to open"), std::wstring::npos);
    });
}

// ---- Key page -----------------------------------------------------------------

namespace
{
// The plain-table key bound to the action, or Unbound.
unsigned long PlainKey(CKyrClient_Client* c, unsigned long dwAction)
{
    for (unsigned long k = 0; k < CSys_KeyAliasTable::NumKeys; ++k)
        if (c->GetKeyTable()->GetKeyAlias(0, 0, k) == dwAction)
            return k;
    return CSys_KeyAliasTable::Unbound;
}
// The centre of a key of the keyboard picture drawn at (x, y).
void KeyCentre(CKyrClient_Client* c, unsigned long dwVirtualKey, float& x, float& y)
{
    const CKeyboardRenderer::SKey& k =
        c->GetKeyboardRenderer()->GetKey(c->GetKeyboardRenderer()->GetKeyForVirtualKey(dwVirtualKey));
    x = k.x + k.width / 2;
    y = k.y + k.height / 2;
}
} // namespace

TEST(Options, KeyRowsFollowTheActionsAndTheOptionalOnesNeedTheirTexts)
{
    RunOptions([](SRun& r) {
        O& o = *r.lpOptions;
        for (unsigned long a = 0; a < O::NumKeyActions; ++a)
        {
            // On the key page the row number is the action number. These five actions have no row,
            // so their numbers are gaps, and code that walks the rows must accept a null control
            // there.
            const bool bNoRow = a == 4 || a == 5 || a == 13 || a == 14 || a == 20;
            EXPECT_EQ(o.GetRowControl(O::Page_Keys, a) == nullptr, bNoRow) << a;
        }
        for (unsigned long dwRow : {O::Row_MouseHorizontal, O::Row_MouseVertical, O::Row_KeyHorizontal})
        {
            CG_Window* lp = o.GetRowControl(O::Page_Keys, dwRow);
            ASSERT_TRUE(lp && lp->GetType() == GuiType_Slider) << dwRow;
            EXPECT_EQ(static_cast<CG_Slider*>(lp)->GetNumItems(), 200u);
        }
        EXPECT_EQ(std::wstring(GameGui_GetCaption(o.GetHolder(O::Page_Keys)->GetPanelControlStatic(0))),
                  T(o, L"key_bindings_run_forward"));
        // A language without the three texts: a screen built on it lacks rows
        // 48 ... 50 and refreshes without them.
        CSys_Language kPlain;
        // The one text given shows that the language works as such, while the texts for the last
        // three actions are missing.
        kPlain.GetTextTree()
            ->CreateKey(L"game\\options_ex\\key_bindings_run_forward", 1, nullptr)
            ->Write(L"%s", L"Forward");
        CG_Renderer* lpRenderer = r.lpSystem->GetGuiRenderer();
        // The small language is needed just while the layout is bound. It is a local object, so
        // the renderer must be given the run's language again before the lambda ends.
        lpRenderer->SetLanguage(&kPlain);
        CScene_Options kBare;
        r.lpParent->InitializeScene(kBare);
        kBare.InitGui(
            Load(lpRenderer, r.lpParent->GetGuiDesktop(), L"gamedata\\kyr\\guiscripts\\game\\options_b.guiscript"));
        lpRenderer->SetLanguage(&r.lpData->kLanguage);
        for (unsigned long a : {48ul, 49ul, 50ul})
            EXPECT_EQ(kBare.GetRowControl(O::Page_Keys, a), nullptr) << a;
        // Action 47 is the last one before the optional rows. Its row shows that only those three
        // were left out and that the page was otherwise built.
        EXPECT_NE(kBare.GetRowControl(O::Page_Keys, 47), nullptr);
        kBare.HandleSystemMessage(0, 0, r.lpData);
        {
            CTempFolder kFolder(L"kyr_options_bare");
            EXPECT_EQ(kBare.RefreshKeyBindings(), Res_Ok);
        }
        kBare.Destroy();
    });
}

TEST(Options, OpeningTwiceKeepsTheKeyFileAndAMissingFileGivesTheDefaults)
{
    RunOptions([](SRun& r) {
        O& o = *r.lpOptions;
        CKyrClient_Client* c = r.Client();
        CTempFolder kFolder(L"kyr_options_keys");
        // No key file: the defaults, saved at once (W runs forward).
        c->UnBindAllKeys();
        o.Activate(0, nullptr);
        EXPECT_EQ(PlainKey(c, 0), static_cast<unsigned long>('W'));
        EXPECT_EQ(Value(o, O::Page_Keys, 0), L"W");
        const std::string kFirst = kFolder.Read(O::GetKeyFilePath());
        ASSERT_FALSE(kFirst.empty());
        o.Deactivate(0, nullptr);
        // The second of these two calls opens the screen while it is already open. Neither may
        // change a single byte of the key file.
        o.Activate(0, nullptr);
        o.Activate(0, nullptr);
        EXPECT_EQ(kFolder.Read(O::GetKeyFilePath()), kFirst);
        // keysensitivityhor 0 loads as 1, and the sliders show the settings.
        GlobalConfig->fKeySensitivityHor = 0;
        GlobalConfig->fMouseSensitivityHor = 130;
        o.LoadKeyBindings();
        EXPECT_EQ(GlobalConfig->fKeySensitivityHor, 1.0f);
        EXPECT_EQ(Slider(o, O::Page_Keys, O::Row_KeyHorizontal), 1);
        EXPECT_EQ(Slider(o, O::Page_Keys, O::Row_MouseHorizontal), 130);
        o.ApplyMouseSettings();
        // 130 / 10000 = 0.013. Below, -5 would turn the camera the wrong way, so the lowest result
        // is 0.0001, which is a setting of 1.
        EXPECT_NEAR(c->GetCameraRotationSensitivity().x, 0.013f, 1e-6f);
        GlobalConfig->fMouseSensitivityVer = -5;
        o.ApplyMouseSettings();
        EXPECT_EQ(c->GetCameraRotationSensitivity().y, 0.0001f);
        o.Deactivate(0, nullptr);
    });
}

TEST(Options, RebindingOnTheKeyboardPictureBindsTheKeyUnderTheRelease)
{
    RunOptions([](SRun& r) {
        O& o = *r.lpOptions;
        CKyrClient_Client* c = r.Client();
        CTempFolder kFolder(L"kyr_options_rebind");
        o.Activate(0, nullptr);
        // The popup: the keyboard picture, 750 wide, one line of 290.
        ClickRow(o, O::Page_Keys, 0);
        ASSERT_NE(Popup(r), nullptr);
        EXPECT_EQ(Popup(r)->GetPopupID(), 0u);
        EXPECT_EQ(Popup(r)->GetWidth(), 750.0f);
        EXPECT_EQ(Popup(r)->GetLineHeight(), 290.0f);
        EXPECT_EQ(PopupTexts(r), std::vector<std::wstring>{L"Keyboard"});
        // Draws the picture at a known place, so the keys have positions on the screen that
        // KeyCentre can work out.
        c->GetKeyboardRenderer()->Render(100, 100);
        float x, y;
        KeyCentre(c, 'Q', x, y);
        Choose(o, O::Page_Keys, 0, 0, x, y);
        EXPECT_EQ(PlainKey(c, 0), static_cast<unsigned long>('Q'));
        EXPECT_EQ(Value(o, O::Page_Keys, 0), L"Q");
        // Saved at once: the file names the action, and reads back as Q.
        EXPECT_NE(kFolder.ReadText(O::GetKeyFilePath()).find(CKyrClient_Client::GetKeyActionName(0)),
                  std::wstring::npos);
        // The bindings are emptied before loading, so the Q found next must have come from the
        // file.
        c->UnBindAllKeys();
        o.LoadKeyBindings();
        EXPECT_EQ(PlainKey(c, 0), static_cast<unsigned long>('Q'));
        // The same key for a second action: the first row empties.
        Choose(o, O::Page_Keys, 1, 0, x, y);
        EXPECT_EQ(PlainKey(c, 1), static_cast<unsigned long>('Q'));
        EXPECT_EQ(PlainKey(c, 0), CSys_KeyAliasTable::Unbound);
        EXPECT_EQ(Value(o, O::Page_Keys, 0), L"");
        // A release outside every key unbinds; no choice changes nothing.
        Choose(o, O::Page_Keys, 1, 0, 5000, 5000);
        EXPECT_EQ(PlainKey(c, 1), CSys_KeyAliasTable::Unbound);
        // The point lies on a real key this time, so it is the missing choice and not the position
        // that keeps action 1 unbound.
        KeyCentre(c, 'E', x, y);
        Choose(o, O::Page_Keys, 1, 0xFFFFFFFF, x, y);
        EXPECT_EQ(PlainKey(c, 1), CSys_KeyAliasTable::Unbound);
        // A Ctrl binding shows empty and survives a plain rebinding.
        c->GetKeyTable()->RemoveBindingsForAction(1, 1, 9);
        c->GetKeyTable()->BindKey(0, 1, 'Z', 9);
        // The table was changed directly and the screen was not told, so the captions have to be
        // refreshed by hand.
        o.RefreshKeyBindings();
        EXPECT_EQ(Value(o, O::Page_Keys, 9), L"");
        Choose(o, O::Page_Keys, 9, 0, x, y);
        EXPECT_EQ(PlainKey(c, 9), static_cast<unsigned long>('E'));
        EXPECT_EQ(c->GetKeyTable()->GetKeyAlias(0, 1, 'Z'), 9u);
        // Action 50 ("global") comes back from the file.
        Choose(o, O::Page_Keys, 50, 0, x, y);
        EXPECT_NE(kFolder.ReadText(O::GetKeyFilePath()).find(L"global"), std::wstring::npos);
        o.LoadKeyBindings();
        EXPECT_EQ(PlainKey(c, 50), static_cast<unsigned long>('E'));
        o.Deactivate(0, nullptr);
    });
}

// ---- The resolution text ----------------------------------------------------

TEST(Options, TheResolutionTextIsAFormatOnlyWithExactlyFourStrings)
{
    RunOptions([](SRun& r) {
        O& o = *r.lpOptions;
        wchar_t sz[128];
        o.FormatResolution(sz, 128, 1680, 1050, 32, 60);
        EXPECT_EQ(std::wstring(sz), L"1680 x 1050, 32 bit, 60 Hz");
        // The text is used as a format with four string arguments, so it needs exactly four plain
        // %s. A %% is allowed because it takes no argument. Any other conversion, a fifth %s or a
        // lone % at the end would make the formatting read or write something that was not passed.
        const struct
        {
            const wchar_t* lpFormat;
            int bValid;
        } kCases[] = {
            {L"%s x %s, %s bit, %s Hz", 1},
            {L"%s:%s:%s:%s 100%%", 1},
            {L"%d x %s, %s bit, %s Hz", 0},
            {L"%s x %s, %s bit, %s Hz %n", 0},
            {L"%s %s %s %s %s", 0},
            {L"no strings", 0},
            {L"%s x %s %", 0},
            {L"%ls %s %s %s", 0},
            {nullptr, 0},
        };
        for (const auto& c : kCases)
            EXPECT_EQ(O::IsResolutionFormat(c.lpFormat), c.bValid);
        // A world's language file replacing the text: the built-in format
        // is used, with one log line.
        CSys_String* lpText = r.lpData->kLanguage.GetText(L"game\\options_ex\\combo_resolution");
        const std::wstring kOld = lpText->Get();
        // The outer %s is a format and the inner one the text, so the language entry becomes a
        // literal "%s". With one string in place of four it must be refused.
        lpText->Write(L"%s", L"%s");
        {
            logtest::CScratchLog kLog(L"kyr_options_format_log.txt");
            o.FormatResolution(sz, 128, 1024, 768, 16, 75);
            EXPECT_EQ(std::wstring(sz), L"1024 x 768, 16 bit, 75 Hz");
            EXPECT_EQ(Count(kLog.Text(), L"combo_resolution"), 1u);
        }
        // Seeded fuzz: random texts never crash and always end in the buffer.
        std::mt19937 kRandom(88);
        const wchar_t kAlphabet[] = L"%snd x0.*-lhS";
        for (int i = 0; i < 2000; ++i)
        {
            std::wstring kFormat;
            // The division counts the characters of the array and the 1 leaves out its terminating
            // zero, so no zero gets into a text. Lengths run from 0 to 23, enough for four %s,
            // which take eight characters.
            for (int n = static_cast<int>(kRandom() % 24); n > 0; --n)
                kFormat += kAlphabet[kRandom() % (sizeof(kAlphabet) / sizeof(wchar_t) - 1)];
            lpText->Write(L"%s", kFormat.c_str());
            // Far too small on purpose: "1680 x 1050, 32 bit, 60 Hz" alone has 26 characters, so
            // the results have to be cut and still end with a zero within the twelve.
            wchar_t szSmall[12];
            o.FormatResolution(szSmall, 12, kRandom(), kRandom(), kRandom(), kRandom());
            ASSERT_LT(wcslen(szSmall), 12u) << i;
        }
        // The fuzz texts are replaced by the original one, which was copied into kOld because
        // lpText itself was overwritten.
        lpText->Write(L"%s", kOld.c_str());
    });
}

// ---- Drawing --------------------------------------------------------------------

namespace
{
// One frame of the GUI alone, as the engine draws it after the scene.
void DrawGui(SRun& r)
{
    CGraphics_System* g = r.lpSystem->GetGraphics();
    CGraphics_SpriteRenderer* lpSR = g->GetSpriteRenderer();
    g->Clear(0);
    // Drawing has to stay between BeginScene and EndScene. If the scene cannot begin, the frame is
    // presented with nothing but the clear colour, and the tests notice by the pixel they read.
    if (g->BeginScene() == Res_Ok)
    {
        // Sprites left from an earlier frame are dropped before the GUI adds its own. The three
        // states go with this batch: no depth writes, since the GUI is painted in order, and
        // blending on.
        lpSR->Clear();
        lpSR->SetRenderState(CGraphics_SpriteRenderer::RDS_ZWrite, 0);
        lpSR->SetRenderState(CGraphics_SpriteRenderer::RDS_AlphaBlend, 1);
        lpSR->SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, 1);
        r.lpSystem->GetGui()->Render();
        lpSR->Render();
        g->EndScene();
    }
    g->Present();
}
} // namespace

// Frames until the layouts and the atlas have streamed in and the value
// button shows its look.
void ExpectValueButtonLook(SRun& r, TResourceManager<CGraphics_Texture>::THandleR& hAtlas, CG_Window* b)
{
    UINT x = 0, y = 0;
    DWORD dwPixel = 0;
    // At most 100 passes with a pause of 50 ms after each miss, so about five seconds plus the
    // drawing before the check below fails. The pixel starts at 0, which is not near the expected
    // colour, so at least one frame is drawn.
    for (int i = 0; i < 100 && !gui_test::Near(dwPixel, 0x1E5A2A, 12); ++i)
    {
        // The texture is fetched from the handle again in each pass, so the renderer gets the one
        // that is current while the atlas is still loading or after a device reset.
        r.lpSystem->GetGuiRenderer()->SetDefaultTexture(static_cast<CGraphics_Texture*>(hAtlas));
        r.lpSystem->MoveTime(); // the GUI's step places the windows on the screen
        DrawGui(r);
        // The position is worked out after the GUI's step, because that step can move the window.
        // Three pixels in from the corner keeps the sample off the button's outer edge.
        x = static_cast<UINT>(b->GetScreenX() + 3);
        y = static_cast<UINT>(b->GetScreenY() + 3);
        dwPixel = frame_test::ReadBackBufferPixel(*r.lpSystem, x, y);
        if (!gui_test::Near(dwPixel, 0x1E5A2A, 12))
            Sleep(50);
    }
    EXPECT_TRUE(gui_test::Near(dwPixel, 0x1E5A2A, 12)) << std::hex << dwPixel << " at " << std::dec << x << "," << y;
}

TEST(Options, TheVideoPageDrawsItsValueButtonsInTheirLook)
{
    RunOptions([](SRun& r) {
        O& o = *r.lpOptions;
        // As the game: the GUI atlas is the layouts' texture.
        TResourceManager<CGraphics_Texture>::THandleR hAtlas;
        r.lpSystem->GetGraphics()->GetTextureManager()->CreateResource(hAtlas, L">textures\\kyr\\gui.dds", 0, 3);
        CG_Renderer* lpRenderer = r.lpSystem->GetGuiRenderer();
        CTempFolder kFolder(L"kyr_options_draw");
        o.Activate(0, nullptr);
        // Sets the final state at once, so the look is not sampled while the window is still in
        // its Showing state.
        o.GetWindow()->SetWindowState(CG_Window::State_Shown);
        CG_Window* b = o.GetRowControl(O::Page_Video, O::Row_RenderingDistance);
        ASSERT_NE(b, nullptr);
        UINT x = 0;
        ExpectValueButtonLook(r, hAtlas, b);
        // The key page's holder clips: its rows reach far below its bottom
        // edge, and nothing of them is drawn there.
        gui_test::Click(gui_test::Named(o.GetWindow(), L"button3"));
        CG_Window* h = o.GetHolder(O::Page_Keys);
        CG_Window* lpFirst = o.GetRowControl(O::Page_Keys, 6);
        CG_Window* lpLast = o.GetRowControl(O::Page_Keys, 46);
        ASSERT_TRUE(h && lpFirst && lpLast);
        r.lpSystem->MoveTime();
        DrawGui(r);
        const float fBottom = h->GetScreenY() + h->GetHeight();
        // The check below is worth something only if rows really lie beneath the holder's lower
        // edge. Without this, a short list would pass with no clipping at all.
        ASSERT_GT(lpLast->GetScreenY(), fBottom + 4);
        // The same column is used for the visible button and for the points below the holder, so
        // an unclipped button would lie right in the path of the samples.
        x = static_cast<UINT>(lpFirst->GetScreenX() + 3);
        EXPECT_TRUE(gui_test::Near(
            frame_test::ReadBackBufferPixel(*r.lpSystem, x, static_cast<UINT>(lpFirst->GetScreenY() + 3)), 0x1E5A2A,
            12));
        // One point close to the edge and one further down, so a button overlapping either place
        // is found even if the other falls into a gap between two rows.
        for (float fBelow : {2.0f, 20.0f})
            EXPECT_FALSE(gui_test::Near(
                frame_test::ReadBackBufferPixel(*r.lpSystem, x, static_cast<UINT>(fBottom + fBelow)), 0x1E5A2A, 12))
                << fBelow;
        // The renderer holds a plain pointer to the atlas, so it is cleared before the handle goes
        // out of scope at the end of the body.
        lpRenderer->SetDefaultTexture(nullptr);
        o.Deactivate(0, nullptr);
    });
}

// A device reset with the screen open and drawn (every default-pool object
// of the screen and its client released and made again): the device is
// usable after it and the screen draws its look again.
TEST(Options, TheDeviceResetsWithTheScreenOpenAndTheScreenDrawsAgain)
{
    RunOptions([](SRun& r) {
        O& o = *r.lpOptions;
        CGraphics_System* g = r.lpSystem->GetGraphics();
        TResourceManager<CGraphics_Texture>::THandleR hAtlas;
        g->GetTextureManager()->CreateResource(hAtlas, L">textures\\kyr\\gui.dds", 0, 3);
        CTempFolder kFolder(L"kyr_options_reset");
        o.Activate(0, nullptr);
        o.GetWindow()->SetWindowState(CG_Window::State_Shown);
        CG_Window* b = o.GetRowControl(O::Page_Video, O::Row_RenderingDistance);
        ASSERT_NE(b, nullptr);
        // Drawn once before the reset, so the textures are loaded and in use by then and the reset
        // has something real to release.
        ExpectValueButtonLook(r, hAtlas, b);
        ASSERT_TRUE(g->GetPP().Windowed);
        // Direct3D 9 refuses to reset a device while default-pool objects are still alive. The
        // parent scene passes Invalidate and Restore on to the client, so Res_Ok here depends on
        // the whole chain letting go of what it holds.
        EXPECT_EQ(g->UpdateDevice(), Res_Ok);
        EXPECT_EQ(g->IsDeviceLost(), 0);
        EXPECT_EQ(g->GetDevice()->TestCooperativeLevel(), D3D_OK);
        // The same check as before the reset. It takes the atlas from its handle again and allows
        // the textures the same time to come back.
        ExpectValueButtonLook(r, hAtlas, b);
        r.lpSystem->GetGuiRenderer()->SetDefaultTexture(nullptr);
        o.Deactivate(0, nullptr);
    });
}
