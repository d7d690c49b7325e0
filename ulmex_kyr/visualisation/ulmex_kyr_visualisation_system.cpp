/*
 * Converts pictures to 16-bit pixels for a keyboard with displays, passes the device's events on,
 * and works out nine key colours from a list of lights. Create loads the vendor library, fills a
 * table of its entry points, starts it, hands over the callbacks and then sends the first
 * pictures. Each picture goes through one of two shared pixel buffers into SendBuffer, which does
 * nothing when the render entry is absent. Device events arrive in plain functions that look up
 * the registered system and its callback object. Update and RenderSimulator use only the lights,
 * the key tables and the sprite renderer, so they work without a device.
 */
#include "ulmex_kyr_visualisation_system.h"

#include "keyboard_display_sdk.h"

#include "core_file_saver.h"
#include "core_graphics_framebuffer.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_system_loglevels.h"

#include <cmath>

namespace
{
// Entry points by table position.
enum
{
    // These values index both kEntryNames and lpEntryPoints, so their order must match the names
    // in KEYBOARD_DISPLAY_ENTRY_NAMES. A new entry also needs NumEntryPoints raised, since that
    // sizes both arrays.
    E_Start,
    E_Stop,
    E_QueryCapabilities,
    E_RenderBuffer,
    E_SetImageDynamicKey,
    E_SetImageTouchpad,
    E_EnableGesture,
    E_EnableOSGesture,
    E_AppEventSetCallback,
    E_DynamicKeySetCallback,
    E_GestureSetCallback,
    E_KeyboardCaptureSetCallback,
    E_CaptureKeyboard,
};
const char* const kEntryNames[CVisualisationSystem::NumEntryPoints] = KEYBOARD_DISPLAY_ENTRY_NAMES;

const unsigned long TouchScreenPixels =
    CVisualisationSystem::TouchScreenWidth * CVisualisationSystem::TouchScreenHeight;
const unsigned long KeyPixels = CVisualisationSystem::KeyImageSize * CVisualisationSystem::KeyImageSize;
// Shared by all systems: each conversion overwrites the previous picture, so a pointer from
// GetTouchScreenBuffer or GetKeyBuffer shows whatever was converted last.
unsigned short gTouchScreenPixels[TouchScreenPixels];
unsigned short gKeyPixels[KeyPixels];
// Not owned. It is set by the constructors and cleared in the destructor, and the SDK callbacks
// have no other way to find an object.
CVisualisationSystem* gpRegistered = nullptr;

void LogLine(const wchar_t* lpText)
{
    // The text is passed as an argument to a fixed format, so a percent sign in it is printed as
    // it stands.
    if (Log)
        Log->Write(Log_Normal, L"%s", lpText);
}

// The 8-bit channel to n bits: floor(c / 255 x max), exact in integers.
struct SChannelTables
{
    SChannelTables()
    {
        for (unsigned long c = 0; c < 256; ++c)
        {
            // Each entry is already shifted to its place in the 16-bit word, so a pixel needs only
            // three lookups and two ORs. For c = 128 red gives 128 x 31 / 255 = 15, green 31 and
            // blue 15, which combine to 0x7BEF.
            wRed[c] = static_cast<unsigned short>((c * 31 / 255) << 11);
            wGreen[c] = static_cast<unsigned short>((c * 63 / 255) << 5);
            wBlue[c] = static_cast<unsigned short>(c * 31 / 255);
        }
    }
    unsigned short wRed[256], wGreen[256], wBlue[256];
};
const SChannelTables gkTables;

inline unsigned short Pixel565(unsigned long p)
{
    return static_cast<unsigned short>(gkTables.wRed[(p >> 16) & 0xFF] | gkTables.wGreen[(p >> 8) & 0xFF] |
                                       gkTables.wBlue[p & 0xFF]);
}

void ConvertPixels(const CGraphics_FrameBuffer& kImage, unsigned short* lpOut, unsigned long dwCount)
{
    // Reads each pixel as one 32-bit value, as unsigned long is on Windows. The cast only gives
    // access to GetColorAddress; the image is not written. Nothing here checks dwCount, so callers
    // compare the image size first.
    const unsigned long* lpIn =
        static_cast<const unsigned long*>(const_cast<CGraphics_FrameBuffer&>(kImage).GetColorAddress());
    for (unsigned long i = 0; i < dwCount; ++i)
        lpOut[i] = Pixel565(lpIn[i]);
}

unsigned long Channel(float f, unsigned long dwMax)
{
    // Written as a negated test so that NaN also ends up as 0, along with zero and negative
    // values.
    if (!(f > 0.0f))
        return 0;
    const float v = std::floor(f * static_cast<float>(dwMax));
    // The limit is tested while the value is still a float, because converting a float too large
    // for the integer type is undefined. With dwMax = 31, 0.5 gives floor(15.5) = 15, and 1.0 or
    // more gives 31.
    return v >= static_cast<float>(dwMax) ? dwMax : static_cast<unsigned long>(v);
}

// The plain callbacks of the SDK: forward to the registered system's
// callback object when both exist.
IVisualisationCallback* RegisteredCallback()
{
    // Looked up anew for each event, so a callback object that is replaced or set to null takes
    // effect with the next event, without registering again.
    return gpRegistered ? gpRegistered->GetVisualisationCallback() : nullptr;
}
long OnAppEvent(unsigned long dwType, unsigned long dwFirst, unsigned long dwSecond)
{
    if (IVisualisationCallback* c = RegisteredCallback())
        c->OnApplicationEvent(dwType, dwFirst, dwSecond);
    return 0;
}
long OnDynamicKey(unsigned long dwKey, unsigned long dwState)
{
    if (IVisualisationCallback* c = RegisteredCallback())
        c->OnDynamicKey(dwKey, dwState);
    return 0;
}
long OnGesture(unsigned long dwType, unsigned long dwParameters, unsigned short x, unsigned short y, unsigned short z)
{
    if (IVisualisationCallback* c = RegisteredCallback())
        c->OnGesture(dwType, dwParameters, x, y, z);
    return 0;
}
long OnKeyboardCapture(unsigned int uMessage, unsigned long long qwFirst, unsigned long long qwSecond)
{
    if (IVisualisationCallback* c = RegisteredCallback())
        c->OnKeyboardCapture(uMessage, qwFirst, qwSecond);
    return 0;
}

// The table stores untyped pointers, so F must be the function type that belongs to dIndex; the
// compiler cannot check the pairing. An entry that was not found stays null, and callers test for
// that.
template <class F> F Entry(void* const* lpEntries, int dIndex) { return reinterpret_cast<F>(lpEntries[dIndex]); }
} // namespace

CVisualisationSystem::CVisualisationSystem()
    : hLibrary(nullptr), fSceneSize(1.0f), fLightsFadeoutTime(0.2f), dRenderSimulator(0), lpCallback(nullptr)
{
    // 1 / sqrt 2 gives the diagonal directions length 1 like the straight ones. Update's early
    // skip of distant lights depends on no direction being longer than 1.
    const float d = 1.0f / std::sqrt(2.0f);
    const CMath_Vector3 k[NumKeys] = {CMath_Vector3(0, 0, 1),  CMath_Vector3(d, 0, d),  CMath_Vector3(1, 0, 0),
                                      CMath_Vector3(d, 0, -d), CMath_Vector3(0, 0, -1), CMath_Vector3(-d, 0, -d),
                                      CMath_Vector3(-1, 0, 0), CMath_Vector3(-d, 0, d), CMath_Vector3(0, 0, 0)};
    for (int i = 0; i < NumKeys; ++i)
    {
        kKeyDirections[i] = k[i];
        kKeyColors[i] = CMath_Color(0.0f, 0.0f, 0.0f, 1.0f);
    }
    for (void*& p : lpEntryPoints)
        p = nullptr;
    kLights.SetGrowStep(128);
    gpRegistered = this;
}

// The copy starts with no library handle and an empty table, so its destructor cannot stop or free
// the library that the source still uses. It also becomes the registered system, and events then
// go to its callback pointer.
CVisualisationSystem::CVisualisationSystem(const CVisualisationSystem& kOther)
    : CGraphics_System_Object(kOther), hLibrary(nullptr)
{
    for (void*& p : lpEntryPoints)
        p = nullptr;
    CopySettings(kOther);
    gpRegistered = this;
}

CVisualisationSystem& CVisualisationSystem::operator=(const CVisualisationSystem& kOther)
{
    if (this != &kOther)
    {
        // The handle, the entry points and the registration are left alone: a target that has
        // loaded the library keeps it and goes on using it with the new settings.
        m_lpGraphicsSystem = kOther.m_lpGraphicsSystem;
        CopySettings(kOther);
    }
    return *this;
}

void CVisualisationSystem::CopySettings(const CVisualisationSystem& kOther)
{
    for (int i = 0; i < NumKeys; ++i)
    {
        kKeyDirections[i] = kOther.kKeyDirections[i];
        kKeyColors[i] = kOther.kKeyColors[i];
    }
    kLights = kOther.kLights;
    kWhiteTexture = kOther.kWhiteTexture;
    fSceneSize = kOther.fSceneSize;
    fLightsFadeoutTime = kOther.fLightsFadeoutTime;
    dRenderSimulator = kOther.dRenderSimulator;
    // Only the pointer is copied, so both systems report to the same callback object, which
    // neither of them deletes.
    lpCallback = kOther.lpCallback;
}

CVisualisationSystem::~CVisualisationSystem()
{
    // The device is stopped while this object is still registered and its members are intact. Only
    // then are the registration, the texture and the lights given up.
    Destroy();
    if (gpRegistered == this)
        gpRegistered = nullptr;
    kWhiteTexture.Destroy();
    kLights.DeleteAll();
}

CVisualisationSystem* CVisualisationSystem::GetRegistered() { return gpRegistered; }
const unsigned short* CVisualisationSystem::GetTouchScreenBuffer() { return gTouchScreenPixels; }
const unsigned short* CVisualisationSystem::GetKeyBuffer() { return gKeyPixels; }

unsigned short CVisualisationSystem::ColorToRGB565(const CMath_Color& c)
{
    // Multiplying by 2048 and 32 moves red up 11 bits and green up 5. The colour (1, 0.5, 0) gives
    // 31 x 2048 + 31 x 32 + 0 = 64480.
    return static_cast<unsigned short>(Channel(c.r, 31) * 2048 + Channel(c.g, 63) * 32 + Channel(c.b, 31));
}

unsigned short CVisualisationSystem::PixelToRGB565(unsigned long dwPixel) { return Pixel565(dwPixel); }

Result CVisualisationSystem::Create(CGraphics_System* lpSystem)
{
    Destroy();
    SetGraphicsSystem(lpSystem);
    // Requested before the library is tried, because the simulator draws with this texture even
    // when no device is found.
    if (lpSystem && lpSystem->GetTextureManager())
        lpSystem->GetTextureManager()->CreateResource(kWhiteTexture, L">textures\\white.tga", 0, 3);
    hLibrary = LoadLibraryExW(KEYBOARD_DISPLAY_LIBRARY, nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (!hLibrary)
    {
        LogLine(L"Razer Switchblade software and/or hardware not found. Not using Switchblade interface.");
        return 1;
    }
    LogLine(L"Razer Switchblade software and/or hardware found.");
    ResolveEntryPoints();
    PFN_KeyboardDisplayStart lpStart = Entry<PFN_KeyboardDisplayStart>(lpEntryPoints, E_Start);
    // Zero from the start entry means success. On failure UnloadLibrary is used instead of
    // Destroy, since Destroy would call the stop entry on a device that never started.
    if (!lpStart || lpStart() != 0)
    {
        LogLine(L"failed to initialize razer synapse");
        // A device that did not start takes no calls: the library goes.
        UnloadLibrary();
        return 1;
    }
    RegisterCallbacks();
    SendStartImages();
    return 1;
}

void CVisualisationSystem::ResolveEntryPoints()
{
    // GetProcAddress gives null for a name the library lacks. That is not an error here: each use
    // tests its own entry, so a library with fewer functions loses only those features.
    for (int i = 0; i < NumEntryPoints; ++i)
        lpEntryPoints[i] = reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(hLibrary), kEntryNames[i]));
}

void CVisualisationSystem::RegisterCallbacks()
{
    if (auto f = Entry<PFN_KeyboardDisplayAppEventSetCallback>(lpEntryPoints, E_AppEventSetCallback))
        f(OnAppEvent);
    if (auto f = Entry<PFN_KeyboardDisplayDynamicKeySetCallback>(lpEntryPoints, E_DynamicKeySetCallback))
        f(OnDynamicKey);
    if (auto f = Entry<PFN_KeyboardDisplayGestureSetCallback>(lpEntryPoints, E_GestureSetCallback))
        f(OnGesture);
    if (auto f = Entry<PFN_KeyboardDisplayKeyboardCaptureSetCallback>(lpEntryPoints, E_KeyboardCaptureSetCallback))
        f(OnKeyboardCapture);
}

void CVisualisationSystem::SendStartImages()
{
    // Local images are enough, because the update methods convert them into the shared buffers
    // before sending. The two files are independent: without the touch-screen picture the icons
    // are still sent.
    CGraphics_FrameBuffer kScreen;
    if (kScreen.LoadFile(L"textures\\kyr\\razer\\touchscreen.tga", FrameBuffer_FormatTGA) == Res_Ok)
        UpdateRazerTouchscreenImage(kScreen);
    CGraphics_FrameBuffer kIcon;
    if (kIcon.LoadFile(L"textures\\kyr\\razer\\icon.tga", FrameBuffer_FormatTGA) != Res_Ok)
        return;
    for (unsigned long k = 0; k < NumDeviceKeys; ++k)
        UpdateRazerKeyImage(kIcon, k);
}

void CVisualisationSystem::UnloadLibrary()
{
    if (hLibrary)
        FreeLibrary(static_cast<HMODULE>(hLibrary));
    hLibrary = nullptr;
    // Cleared together with the handle, because the addresses point into the unloaded library.
    // SendBuffer looks only at this table to decide whether it may call.
    for (void*& p : lpEntryPoints)
        p = nullptr;
}

Result CVisualisationSystem::Destroy()
{
    if (!hLibrary)
        return 1;
    // The stop entry lies inside the library, so it has to run before the library is freed. A
    // second Destroy finds no handle and returns early.
    if (auto f = Entry<PFN_KeyboardDisplayStop>(lpEntryPoints, E_Stop))
        f();
    UnloadLibrary();
    return 1;
}

Result CVisualisationSystem::SendBuffer(unsigned long dwTarget, unsigned short* lpPixels, unsigned long dwBytes)
{
    // A missing entry returns 1 just as a sent picture does, and the SDK's own result is dropped,
    // so callers cannot tell from the result whether the device showed anything.
    auto f = Entry<PFN_KeyboardDisplayRenderBuffer>(lpEntryPoints, E_RenderBuffer);
    if (!f)
        return 1;
    SKeyboardDisplayBuffer kBuffer{KeyboardDisplay_FormatRGB565, dwBytes, lpPixels};
    f(dwTarget, &kBuffer);
    return 1;
}

Result CVisualisationSystem::UpdateRazerTouchscreenImage(CGraphics_FrameBuffer& kImage)
{
    // The exact size keeps the conversion within both the image and the fixed buffer. A refused
    // image leaves the previous picture in the buffer.
    if (kImage.GetWidth() != TouchScreenWidth || kImage.GetHeight() != TouchScreenHeight)
        return 0;
    ConvertPixels(kImage, gTouchScreenPixels, TouchScreenPixels);
    return SendBuffer(TouchScreenTarget, gTouchScreenPixels, TouchScreenPixels * 2);
}

Result CVisualisationSystem::UpdateRazerKeyImage(CGraphics_FrameBuffer& kImage, unsigned long dwKey)
{
    if (dwKey >= NumDeviceKeys || kImage.GetWidth() != KeyImageSize || kImage.GetHeight() != KeyImageSize)
        return 0;
    ConvertPixels(kImage, gKeyPixels, KeyPixels);
    // Key targets follow one another, so key 0 goes to 0x10001 and key 9 to 0x1000A. The size is
    // in bytes, two for each pixel.
    return SendBuffer(FirstKeyTarget + dwKey, gKeyPixels, KeyPixels * 2);
}

Result CVisualisationSystem::UpdateRawRazerKeyImage(unsigned short* lpPixels, unsigned long dwKey)
{
    if (dwKey >= NumDeviceKeys || !lpPixels)
        return 0;
    // Sent straight from the caller's memory, which must hold 115 x 115 pixels, 26450 bytes. The
    // shared key buffer is not touched, so GetKeyBuffer does not show this picture.
    return SendBuffer(FirstKeyTarget + dwKey, lpPixels, KeyPixels * 2);
}

CVisualisationLightSource* CVisualisationSystem::AddLight()
{
    CVisualisationLightSource* p = kLights.Add();
    // Gives the new light the default values: black, radius 0, at the origin. The caller sets the
    // rest through the returned pointer, which stays owned by the list.
    if (p)
        *p = CVisualisationLightSource();
    return p;
}

// For every light and key: the light in the local frame, scaled by the scene
// size, its distance d to the key's direction, the weight
// w = 1 - d / (radius / scene size) in 0 .. 1; each channel keeps the
// maximum of w x the light's colour over the lights.
Result CVisualisationSystem::Update(const CMath_Vector3& kOrigin, const CMath_Vector3& kAxisX,
                                    const CMath_Vector3& kAxisY, const CMath_Vector3& kAxisZ)
{
    for (CMath_Color& c : kKeyColors)
        c = CMath_Color(0.0f, 0.0f, 0.0f, 1.0f);
    // The scene size must not be zero. It scales both positions and radii, so a larger value draws
    // the lights closer to the ring of keys.
    const float fInverse = 1.0f / fSceneSize;
    for (unsigned long i = 0; i < kLights.GetNumItems(); ++i)
    {
        const CVisualisationLightSource* l = kLights.Get(i);
        const CMath_Vector3 r = l->GetPosition() - kOrigin;
        // The dot products turn the world offset into the local frame, which takes the three axes
        // to be of unit length and at right angles.
        const CMath_Vector3 p(DotProduct(kAxisX, r) * fInverse, DotProduct(kAxisY, r) * fInverse,
                              DotProduct(kAxisZ, r) * fInverse);
        const float fReach = l->GetRadius() * fInverse;
        // Every key direction lies within 1 of the origin: a light farther
        // than its reach + 1 weighs 0 on all of them.
        if (Magnitude(p) >= fReach + 1.0f)
            continue;
        const float fPerReach = 1.0f / fReach;
        const CMath_Color& kLight = l->GetColor();
        for (int k = 0; k < NumKeys; ++k)
        {
            // With scene size 10, a light of radius 20 placed 10 along the z axis has p = (0, 0,
            // 1) and reach 2. Key 0 is at distance 0 and gets weight 1, the centre key 0.5, and
            // key 4 at distance 2 gets 0.
            const float w = Clamp(1.0f - Magnitude(kKeyDirections[k] - p) * fPerReach, 0.0f, 1.0f);
            CMath_Color& c = kKeyColors[k];
            // Taking the maximum makes the result independent of the order of the lights, and
            // overlapping lights do not add up beyond the strongest one. Alpha keeps the 1 set at
            // the top.
            c.r = Max(c.r, w * kLight.r);
            c.g = Max(c.g, w * kLight.g);
            c.b = Max(c.b, w * kLight.b);
        }
    }
    return 1;
}

Result CVisualisationSystem::RenderSimulator(float x, float y, float fSize)
{
    CGraphics_SpriteRenderer* lpSR = m_lpGraphicsSystem ? m_lpGraphicsSystem->GetSpriteRenderer() : nullptr;
    if (!lpSR)
        return 0;
    // Only the value 1 turns drawing on; other non-zero values count as off.
    if (dRenderSimulator != 1)
        return 1;
    const float q = std::floor(fSize / 6.0f), fHalf = fSize * 0.5f;
    const float cx = std::floor(fHalf + x), cy = std::floor(fHalf + y);
    lpSR->SetTexture(kWhiteTexture.IsValid() ? kWhiteTexture->GetTexture() : nullptr, 0);
    for (int k = 0; k < NumKeys; ++k)
    {
        const CMath_Vector3& d = kKeyDirections[k];
        // Squares are centred on a circle of radius fHalf - q, and z is subtracted below because
        // screen y grows downwards. For x = 10, y = 20 and size 180, q is 30 and the centre (100,
        // 110), so key 0 lands at left 85, top 35.
        const float fLeft = std::floor((fHalf - q) * d.x + cx - q * 0.5f);
        const float fTop = std::floor(cy - (fHalf - q) * d.z - q * 0.5f);
        lpSR->AddTexturedAlphaQuad(fLeft, fTop, q, q, 0.0f, 0.0f, 1.0f, 1.0f, kKeyColors[k].a, kKeyColors[k]);
    }
    return 1;
}
