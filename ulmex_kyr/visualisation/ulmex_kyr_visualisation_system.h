// The keyboard-display visualisation. Some keyboards carry a small touch
// screen and ten keys with displays of their own; when the vendor's library
// "RzSwitchbladeSDK2.dll" loads, the game shows a picture on the screen and
// an icon on every key, and passes the device's events to a callback object.
// Apart from the device, the visualisation keeps coloured light sources and
// computes from them the colours of nine virtual keys around the player
// (Update), which it can draw as a small on-screen simulator.
//
// The library is looked for only in the program's folder, the system folder
// and folders added with AddDllDirectory: never in the working folder or on
// PATH. Without it (or when its start fails, or it has no start) every
// device call is skipped and everything else works; Create still returns 1.
//
// The most recently constructed system is registered process-wide, so that
// the SDK's plain callbacks reach it; a destructor clears the registration
// only while its object is the registered one. The pixel buffers handed to
// the SDK (one for the screen, one for a key) are process-wide and reused.
//
// Key directions, in the x-z plane of the local frame (key 0 in front, then
// clockwise seen from above; key 8 is the centre):
//   k0 (0, 0, 1), k1 (1, 0, 1)/sqrt 2, k2 (1, 0, 0), k3 (1, 0, -1)/sqrt 2,
//   k4 (0, 0, -1), k5 (-1, 0, -1)/sqrt 2, k6 (-1, 0, 0), k7 (-1, 0, 1)/sqrt 2,
//   k8 (0, 0, 0).
#pragma once

#include "ulmex_kyr_api.h"

#include "core_graphics_system_object.h"
#include "core_graphics_texture.h"
#include "core_math_color.h"
#include "core_math_vector.h"
#include "core_templates.h"
#include "core_templates_resourcemanager.h"

class CGraphics_FrameBuffer;

// Events of the device, for an embedder; no part of the game installs one.
class ULMEX_KYR_API IVisualisationCallback
{
public:
    virtual ~IVisualisationCallback() {}
    virtual void OnApplicationEvent(unsigned long dwType, unsigned long dwFirst, unsigned long dwSecond) = 0;
    virtual void OnDynamicKey(unsigned long dwKey, unsigned long dwState) = 0;
    virtual void OnGesture(unsigned long dwType, unsigned long dwParameters, unsigned short x, unsigned short y,
                           unsigned short z) = 0;
    virtual void OnKeyboardCapture(unsigned long dwMessage, unsigned long long qwFirst,
                                   unsigned long long qwSecond) = 0;
};

class ULMEX_KYR_API CVisualisationLightSource
{
public:
    CVisualisationLightSource() : kPosition(0.0f, 0.0f, 0.0f), kColor(0.0f, 0.0f, 0.0f, 0.0f), fRadius(0.0f) {}

    const CMath_Vector3& GetPosition() const { return kPosition; }
    Result SetPosition(const CMath_Vector3& v)
    {
        kPosition = v;
        return 1;
    }
    const CMath_Color& GetColor() const { return kColor; }
    Result SetColor(const CMath_Color& c)
    {
        kColor = c;
        return 1;
    }
    float GetRadius() const { return fRadius; }
    Result SetRadius(float f)
    {
        fRadius = f;
        return 1;
    }

private:
    CMath_Vector3 kPosition;
    CMath_Color kColor;
    float fRadius;
};

class ULMEX_KYR_API CVisualisationSystem : public CGraphics_System_Object
{
public:
    enum
    {
        NumKeys = 9,
        NumDeviceKeys = 10,
        NumEntryPoints = 13,
        TouchScreenWidth = 800,
        TouchScreenHeight = 480,
        KeyImageSize = 115,
        TouchScreenTarget = 0x10000,
        FirstKeyTarget = 0x10001,
    };
    typedef TResourceManager<CGraphics_Texture>::THandleR TextureRef;

    CVisualisationSystem();
    // Settings, directions, colours, an independent light list and a new
    // texture reference; the library stays with the object that loaded it.
    CVisualisationSystem(const CVisualisationSystem& kOther);
    CVisualisationSystem& operator=(const CVisualisationSystem& kOther);
    ~CVisualisationSystem() override;

    // Unloads an earlier library, keeps the system, requests the white
    // texture, loads the library, starts it, registers the four callbacks
    // and sends the touch-screen picture and the key icon. Always 1.
    Result Create(CGraphics_System* lpSystem);
    // Stops and unloads the library when one is loaded; 1.
    Result Destroy();

    // 0 unless the frame buffer is exactly 800 x 480; else converted into
    // the screen buffer, sent when the library is there; 1.
    Result UpdateRazerTouchscreenImage(CGraphics_FrameBuffer& kImage);
    // 0 for a key above 9 or a frame buffer that is not 115 x 115.
    Result UpdateRazerKeyImage(CGraphics_FrameBuffer& kImage, unsigned long dwKey);
    // The caller's 115 x 115 RGB565 pixels; 0 for a key above 9 or no pixels.
    Result UpdateRawRazerKeyImage(unsigned short* lpPixels, unsigned long dwKey);

    CVisualisationLightSource* AddLight();
    CVisualisationLightSource* GetLight(unsigned long dwIndex) { return kLights.Get(dwIndex); }
    Result DeleteLight(unsigned long dwIndex) { return kLights.DeleteOrdered(dwIndex); }
    Result DeleteAllLights() { return kLights.Reset(); }
    unsigned long GetNumLights() const { return kLights.GetNumItems(); }

    float GetSceneSize() const { return fSceneSize; }
    Result SetSceneSize(float f)
    {
        fSceneSize = f;
        return 1;
    }
    float GetLightsFadeoutTime() const { return fLightsFadeoutTime; }
    Result SetLightsFadeoutTime(float f)
    {
        fLightsFadeoutTime = f;
        return 1;
    }
    int GetRenderSimulator() const { return dRenderSimulator; }
    Result SetRenderSimulator(int d)
    {
        dRenderSimulator = d;
        return 1;
    }
    IVisualisationCallback* GetVisualisationCallback() const { return lpCallback; }
    Result SetVisualisationCallback(IVisualisationCallback* lp)
    {
        lpCallback = lp;
        return 1;
    }
    unsigned long GetType() const { return 0; }
    const char* GetVersion() const { return "Visualisation System v1.0"; }

    // The nine key colours from the lights, seen from the origin along the
    // three axes (see the .cpp); 1.
    Result Update(const CMath_Vector3& kOrigin, const CMath_Vector3& kAxisX, const CMath_Vector3& kAxisY,
                  const CMath_Vector3& kAxisZ);
    // The nine colours as squares of side floor(size / 6) in a ring around a
    // centre square, key 0 on top, with the white texture, into the sprite
    // renderer. 0 without a system or its sprite renderer; 1 otherwise
    // (also while the simulator is off, when nothing is drawn).
    Result RenderSimulator(float x, float y, float fSize);

    const CMath_Vector3& GetKeyDirection(unsigned long k) const { return kKeyDirections[k]; }
    const CMath_Color& GetKeyColor(unsigned long k) const { return kKeyColors[k]; }
    int IsLibraryLoaded() const { return hLibrary != nullptr; }

    // RGB565 of a colour (channels 0 .. 1, clamped) and of a frame-buffer
    // pixel 0xAARRGGBB: r5 = min(floor(r x 31), 31), g6 with 63, b5 with 31.
    static unsigned short ColorToRGB565(const CMath_Color& kColor);
    static unsigned short PixelToRGB565(unsigned long dwPixel);
    // The process-wide buffers and the registered system.
    static const unsigned short* GetTouchScreenBuffer();
    static const unsigned short* GetKeyBuffer();
    static CVisualisationSystem* GetRegistered();

private:
    void CopySettings(const CVisualisationSystem& kOther);
    void ResolveEntryPoints();
    void RegisterCallbacks();
    void SendStartImages();
    void UnloadLibrary();
    Result SendBuffer(unsigned long dwTarget, unsigned short* lpPixels, unsigned long dwBytes);

    CMath_Vector3 kKeyDirections[NumKeys];
    CMath_Color kKeyColors[NumKeys];
    TArray<CVisualisationLightSource> kLights;
    TextureRef kWhiteTexture;
    void* hLibrary;
    void* lpEntryPoints[NumEntryPoints];
    float fSceneSize;
    float fLightsFadeoutTime;
    int dRenderSimulator;
    IVisualisationCallback* lpCallback;
};
