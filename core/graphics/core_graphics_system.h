// The graphics system: the one Direct3D 9 device of a program, the frame
// protocol, device loss and reset, display modes, capabilities, the hardware
// cursor and the texture pool.
#pragma once

#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>

#include "core_api.h"
#include "core_templates.h"
#include "core_graphics_system_object.h"
#include "core_graphics_displaymode.h"
#include "core_graphics_query.h"
#include "core_graphics_texture.h"
#include "core_templates_resourcekinds.h"
#include "core_file_ioobject.h"
#include "core_file_parser.h"
#include "core_system_string.h"

class CEffects_System;
class CFile_Saver;
class CGraphics_Font;
class CGraphics_FragmentData;
class CGraphics_IndexBuffer;
class CGraphics_Material;
class CGraphics_Mesh;
class CGraphics_Model;
class CGraphics_PolygonRenderer;
class CGraphics_PrimitiveRenderer;
class CGraphics_SpriteRenderer;
class CGraphics_Texture;
class CGraphics_VertexBuffer;
class CGraphics_VertexDeclaration;
template <class T> class TGraphicsResourceManager;
template <class T> class TGraphicsCache;

struct SMaterialCreationData
{
    int dUseNormalMaps;
    int dUseCubeMappedAmbientLookup;
    int dUseLightingTexture;
    int dUseBacklight;
    int dShadowType;
};

class CORE_API CGraphics_System
{
public:
    struct SCachedTexture
    {
        UINT dwWidth;
        UINT dwHeight;
        D3DFORMAT eFormat;
        IDirect3DTexture9* lpTexture;
    };

    // One rendering layer of the layers file: its name and its buffer.
    class CORE_API CGraphics_RenderingLayer : public CFile_IOObject
    {
    public:
        Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
        Result Save(CFile_Saver* lpSaver) override;
        CSys_String kName;
        CSys_String kBuffer;
    };

    // Number of multisample types from none (0) to 16 samples.
    enum { NumMultiSampleTypes = 17 };

    CGraphics_System();
    virtual ~CGraphics_System();
    CGraphics_System(const CGraphics_System&) = delete;
    CGraphics_System& operator=(const CGraphics_System&) = delete;

    // Hooks of the deriving program.
    virtual Result Invalidate() = 0;
    virtual Result Restore() = 0;
    virtual Result OnChangeDisplayMode() = 0;

    // Life.
    Result Create(int dWindowed, HWND hWindow);
    Result Destroy();

    // Frame.
    int TryExclusiveDeviceAccess();
    Result GetExclusiveDeviceAccess();
    Result ReleaseExclusiveDeviceAccess();
    Result Clear(DWORD dwColor);
    Result BeginScene();
    Result EndScene();
    Result Present(UINT dwWidth, UINT dwHeight, HWND hTarget);
    Result Present(UINT dwWidth, UINT dwHeight);
    Result Present();
    int IsRendering() const { return m_dRendering; }
    int IsDeviceLost() const { return m_dDeviceLost; }
    int IsDeviceRestored() const { return m_dDeviceRestored; }
    // 1 from the start of Destroy until the next Create.
    int IsShuttingDown() const { return m_dShuttingDown; }

    // Waits, for at most dwMilliseconds, until a lost device has been reset.
    // The device lock is left entirely while waiting (and taken again as
    // often as this thread held it), so the thread that presents can reset
    // the device meanwhile. 1 when the device is usable, 0 on timeout,
    // without a device or once the system is being destroyed.
    Result WaitForDeviceReset(DWORD dwMilliseconds);

    // Device loss and reset.
    Result InvalidateAll();
    Result RestoreAll();
    Result UpdateDevice();
    Result ForceReset();

    // States, viewport and coordinates.
    Result SetDefaultDeviceStates();
    Result SetViewport(DWORD dwX, DWORD dwY, DWORD dwWidth, DWORD dwHeight);
    Result SetViewport(DWORD dwWidth, DWORD dwHeight);
    float GetViewWidth() const { return static_cast<float>(m_kViewport.Width); }
    float GetViewHeight() const { return static_cast<float>(m_kViewport.Height); }
    const D3DVIEWPORT9& GetViewport() const { return m_kViewport; }
    D3DXVECTOR3& ScreenToHomo(D3DXVECTOR3& kResult, const D3DXVECTOR3& kSource);
    D3DXVECTOR3& ScreenToHomo(D3DXVECTOR3& kResult, float x, float y, float z);
    D3DXVECTOR3& ScreenUpToHomo(D3DXVECTOR3& kResult, const D3DXVECTOR3& kSource);
    D3DXVECTOR3& ScreenUpToHomo(D3DXVECTOR3& kResult, float x, float y, float z);
    D3DXVECTOR3& HomoToScreen(D3DXVECTOR3& kResult, const D3DXVECTOR3& kSource);
    D3DXVECTOR3& HomoToScreen(D3DXVECTOR3& kResult, float x, float y, float z);
    D3DXVECTOR3& HomoToScreenUp(D3DXVECTOR3& kResult, const D3DXVECTOR3& kSource);
    D3DXVECTOR3& HomoToScreenUp(D3DXVECTOR3& kResult, float x, float y, float z);

    // Device objects.
    IDirect3D9* GetD3D() const { return m_lpD3D; }
    IDirect3DDevice9* GetDevice() const { return m_lpDevice; }
    D3DPRESENT_PARAMETERS& GetPP() { return m_kPresentParameters; }
    IDirect3DSwapChain9* GetSwapChain() const { return m_lpSwapChain; }
    DWORD GetDeviceReferenceCount();
    Result FlushDriverCommandBuffer();
    int GetDriverFlushStatus() const { return m_dDriverFlushStatus; }
    Result SetDriverFlushStatus(int dStatus)
    {
        m_dDriverFlushStatus = dStatus;
        return Res_Ok;
    }
    Result CreateIndexBuffer(CGraphics_IndexBuffer* lpBuffer, DWORD dwIndexBits, DWORD dwKind, DWORD dwCount);
    // Give the object this system and call its own Create; 0 for a null
    // object. The texture takes the path (at most 279 characters) as its
    // name first.
    Result CreateTexture(CGraphics_Texture* lpTexture, const wchar_t* lpPath, unsigned long dwFlags);
    // The same for a font, which also gets the sprite renderer. The GDI
    // header's CreateFont macro names this member, so both spellings reach it.
    Result CreateFontW(CGraphics_Font* lpFont, const wchar_t* lpPath, unsigned long dwFlags);
    Result CreateVertexBuffer(CGraphics_VertexBuffer* lpBuffer, const unsigned long* lpDescription,
                              unsigned long dwKind, unsigned long dwCount);
    int BeginStandardVBRendering();
    Result EndStandardVBRendering() { return Res_Ok; }
    TGraphicsResourceManager<CGraphics_Texture>* GetTextureManager() const { return m_lpTextureManager; }
    TGraphicsResourceManager<CGraphics_Material>* GetMaterialManager() const { return m_lpMaterialManager; }
    TGraphicsResourceManager<CGraphics_Font>* GetFontManager() const { return m_lpFontManager; }
    TGraphicsResourceManager<CGraphics_Model>* GetModelManager() const { return m_lpModelManager; }
    TGraphicsResourceManager<CGraphics_VertexDeclaration>* GetVDManager() const { return m_lpVDManager; }
    // The declaration loaded from "materials\vd.txt" by Create; null before.
    CGraphics_VertexDeclaration* GetCommonVertexDeclaration() const;
    TGraphicsCache<CGraphics_Texture>* GetTextureCache() const { return m_lpTextureCache; }
    TGraphicsCache<CGraphics_Material>* GetMaterialCache() const { return m_lpMaterialCache; }
    TGraphicsCache<CGraphics_Model>* GetModelCache() const { return m_lpModelCache; }
    TGraphicsCache<CGraphics_Font>* GetFontCache() const { return m_lpFontCache; }
    // Loads every slot of every material set of the model through the
    // material manager (priority 3) into the slot's handle: with dUseMissing
    // or for an "unknown" slot the missing material, else the slot's path;
    // a reload releases the handle first and loads again in place.
    Result LoadModelResources(CGraphics_Model* lpModel, int dReload, int dUseMissing);
    Result LoadModelResources(CGraphics_Model* lpModel, int dReload) { return LoadModelResources(lpModel, dReload, 0); }
    // The fragment library; read while holding a CFragmentReader.
    TPArray<CGraphics_FragmentData>* GetFragmentList() const { return m_lpFragmentList; }
    // Empties the library and adds every file of the folder and its
    // sub-folders whose extension is a leading part of ".fx", loaded by its
    // path relative to the working folder (so a packaged copy wins). Waits
    // for the links in progress. The one-argument form passes 1, 1.
    Result InitShaderFragments(const wchar_t* lpFolder);
    Result InitShaderFragments(const wchar_t* lpFolder, int dFlag1, int dFlag2);
    // Shared hold of the fragment library for the life of the object.
    class CORE_API CFragmentReader
    {
    public:
        explicit CFragmentReader(CGraphics_System* lpSystem);
        ~CFragmentReader();
        CFragmentReader(const CFragmentReader&) = delete;
        CFragmentReader& operator=(const CFragmentReader&) = delete;

    private:
        CGraphics_System* lpSystem;
    };
    CGraphics_SpriteRenderer* GetSpriteRenderer() const { return m_lpSpriteRenderer; }
    CGraphics_PolygonRenderer* GetPolygonRenderer() const { return m_lpPolygonRenderer; }
    CGraphics_PrimitiveRenderer* GetPrimitiveRenderer() const { return m_lpPrimitiveRenderer; }
    CEffects_System* GetEffectsSystem() const { return m_lpEffectsSystem; }
    CGraphics_Query* GetQuery() const { return m_lpQuery; }
    Result SetMaterialCreationData(const SMaterialCreationData& kData, int dRebuild);
    SMaterialCreationData GetMaterialCreationData() const { return m_kMaterialCreationData; }
    Result SaveScheduledBackBuffer(const wchar_t* lpPath);
    Result SaveBackBuffer(const wchar_t* lpPath);
    CFile_Parser* GetCachedVertexShaderBase() { return &m_kVertexShaderBase; }
    CFile_Parser* GetCachedVertexShaderStatics() { return &m_kVertexShaderStatics; }
    CFile_Parser* GetCachedPixelShaderStatics() { return &m_kPixelShaderStatics; }
    IDirect3DVertexShader9* GetCommonVS() const { return m_lpCommonVS; }
    ID3DXConstantTable* GetCommonVSConstanteTable() const { return m_lpCommonVSConstants; }
    int GetFinished() const { return m_dFinished; }
    Result SetFinished(int dFinished)
    {
        m_dFinished = dFinished;
        return Res_Ok;
    }

    // Display modes.
    Result EnumerateDisplayModes();
    DWORD GetNumEnumeratedModes() const { return m_kDisplayModes.GetNumItems(); }
    CGraphics_DisplayMode* GetEnumeratedMode(DWORD dwIndex) const { return m_kDisplayModes.Get(dwIndex); }
    int GetCurrentDisplayModeIndex() const { return m_dCurrentDisplayMode; }
    CGraphics_DisplayMode GetDisplayModeMin() const { return m_kDisplayModeMin; }
    CGraphics_DisplayMode GetDisplayModeMax() const { return m_kDisplayModeMax; }
    Result SetDisplayModeMin(CGraphics_DisplayMode kMode);
    Result SetDisplayModeMax(CGraphics_DisplayMode kMode);
    DWORD GetClosestDisplayMode(DWORD dwWidth, DWORD dwHeight) const;
    // The mode full screen takes for a size: the closest at most that size,
    // else (every mode is larger somewhere) the smallest mode by area;
    // 0xFFFFFFFF only without modes.
    DWORD GetFullScreenDisplayMode(DWORD dwWidth, DWORD dwHeight) const;
    Result ChangeDisplayMode(DWORD dwWidth, DWORD dwHeight);
    Result ChangeDisplayModeIndex(DWORD dwIndex);
    Result SetNextDisplayMode();
    Result SetPreviousDisplayMode();
    Result ToggleWindowedMode(DWORD dwWidth, DWORD dwHeight);
    Result ChangeWindowedModeSize();
    Result SetMultiSampling(DWORD dwType, DWORD dwMaxQuality);
    Result SetBackBufferFormat(D3DFORMAT eFormat, DWORD dwBackBufferCount);

    // Capabilities.
    Result DetermineD3DCapabilities();
    Result DetermineDeviceCapabilities();
    int DoesSupportR2VB() const { return m_dSupportR2VB; }
    int DoesSupportDepthRenderFormatA16R16G16B16() const { return m_dSupportRTA16B16G16R16F; }
    int DoesSupportDepthRenderFormatR32F() const { return m_dSupportRTR32F; }
    int DoesSupportDepthRenderFormatR16F() const { return m_dSupportRTR16F; }
    int DoesSupportIndependentRTBitDepth() const { return m_dSupportIndependentRTBitDepth; }
    int DoesSupportRTPostPixelShaderBlending() const { return m_dSupportRTPostPSBlending; }
    DWORD GetMaxTextureWidth() const { return m_dwMaxTextureWidth; }
    DWORD GetMaxTextureHeight() const { return m_dwMaxTextureHeight; }
    DWORD GetNumSimultaneousRTs() const { return m_dwNumSimultaneousRTs; }
    int IsMultiSampleSupported(DWORD dwType, int dWindowed) const;
    char* GetVertexShaderProfile() { return m_szVertexShaderProfile; }
    char* GetPixelShaderProfile() { return m_szPixelShaderProfile; }

    // Cursor. The texture form: the cursor image is the top level of the
    // texture (32 x 32, A8R8G8B8); the texture is referenced while it is the
    // cursor.
    Result SetCursorTexture(IDirect3DTexture9* lpTexture, int dForce);
    // The handle form: the texture of a texture-manager handle becomes the
    // cursor and the handle keeps it loaded. The handle passed is a copy.
    Result SetCursor(TResourceManager<CGraphics_Texture>::THandleR kTexture, int dForce);
    IDirect3DTexture9* GetCursorTexture() const { return m_lpCursorD3DTexture; }
    Result ShowCursor();
    Result HideCursor();
    Result DestroyCursor();

    // Texture pool.
    Result PreCacheTexture(UINT dwWidth, UINT dwHeight, D3DFORMAT eFormat);
    IDirect3DTexture9* GetCachedTexture(UINT dwWidth, UINT dwHeight, D3DFORMAT eFormat);
    Result ReleaseCachedTexture(IDirect3DTexture9* lpTexture, UINT dwWidth, UINT dwHeight);
    DWORD GetNumCachedTextures() const { return m_kCachedTextures.GetNumItems(); }

    // Rendering layers.
    Result InitRenderingData(const wchar_t* lpPath);
    DWORD GetLayerIndex(const wchar_t* lpName) const;
    DWORD GetNumRenderingLayers() const { return m_kRenderingLayers.GetNumItems(); }
    CGraphics_RenderingLayer* GetRenderingLayer(DWORD dwIndex) const { return m_kRenderingLayers.Get(dwIndex); }

    // Report into an HTML log: rendering status, capabilities, query and
    // multisampling support, the display modes.
    Result WriteInfo(const wchar_t* lpTitle, CFile_Saver* lpSaver);

    // Shared pieces.
    static const char* GetErrorDescription(HRESULT hr);
    Result CreateBoxMesh(CGraphics_Mesh*) { return Res_Ok; }

protected:
    // Adds one adapter mode to the mode list under the minimum and maximum
    // (one entry per resolution, with its highest refresh rate).
    void AddEnumeratedMode(const D3DDISPLAYMODE& kMode);
    Result ResetDevice();
    void ReleaseCursorTexture();
    // After a reset: the standard cursor through the texture manager.
    void ReloadCursor();
    Result SetStandardFrameRect(UINT dwWidth, UINT dwHeight, RECT& kRect) const;
    Result InvalidateAndReset(const char* lpDebugText);
    // The two halves of the windowed-mode switch (Windowed already set).
    void EnterWindowedMode();
    Result EnterFullScreenMode(DWORD dwWidth, DWORD dwHeight);
    static Result RebuildMaterial(TResourceManager<CGraphics_Material>::THandleR& kMaterial, void* lpUserData);
    static void ReleaseObject(IUnknown** lpObject);
    // Compiles the common vertex shader from the "addvertexshader:" block of
    // the vertex-shader base text.
    Result CreateCommonVS();
    void ReleaseCommonVS();

    int m_dHardwareCursor;
    IDirect3D9* m_lpD3D;
    IDirect3DDevice9* m_lpDevice;
    D3DPRESENT_PARAMETERS m_kPresentParameters;
    IDirect3DSwapChain9* m_lpSwapChain;
    volatile int m_dDeviceLost;
    volatile int m_dDeviceRestored;
    TPArray<CGraphics_DisplayMode> m_kDisplayModes;
    int m_dCurrentDisplayMode;
    // The window's client size when full screen began: full screen sizes the
    // window to the mode, so the way back takes this size (0 x 0 before the
    // first switch: the way back then takes the window as it is).
    SIZE m_kWindowedSize;
    CGraphics_DisplayMode m_kDisplayModeMin;
    CGraphics_DisplayMode m_kDisplayModeMax;
    // Built with the effects and renderer classes; null until then.
    CEffects_System* m_lpEffectsSystem;
    CGraphics_SpriteRenderer* m_lpSpriteRenderer;
    CGraphics_PolygonRenderer* m_lpPolygonRenderer;
    CGraphics_PrimitiveRenderer* m_lpPrimitiveRenderer;
    // Built with the resource-manager kinds; null until then.
    TGraphicsResourceManager<CGraphics_Texture>* m_lpTextureManager;
    TGraphicsResourceManager<CGraphics_Material>* m_lpMaterialManager;
    TGraphicsResourceManager<CGraphics_Font>* m_lpFontManager;
    TGraphicsResourceManager<CGraphics_Model>* m_lpModelManager;
    TPArray<CGraphics_FragmentData>* m_lpFragmentList;
    TGraphicsResourceManager<CGraphics_VertexDeclaration>* m_lpVDManager;
    TGraphicsCache<CGraphics_Texture>* m_lpTextureCache;
    TGraphicsCache<CGraphics_Material>* m_lpMaterialCache;
    TGraphicsCache<CGraphics_Model>* m_lpModelCache;
    TGraphicsCache<CGraphics_Font>* m_lpFontCache;
    // Guards the fragment library: links hold it shared, a reload exclusive.
    SRWLOCK m_kFragmentLock;
    // The handles the system holds: the common vertex declaration and the
    // cursor texture.
    struct SHeldResources;
    SHeldResources* m_lpHeldResources;
    int m_dSupportR2VB;
    int m_dSupportRTA16B16G16R16F;
    int m_dSupportRTR32F;
    int m_dSupportRTR16F;
    int m_dSupportIndependentRTBitDepth;
    int m_dSupportRTPostPSBlending;
    DWORD m_dwMaxTextureWidth;
    DWORD m_dwMaxTextureHeight;
    DWORD m_dwNumSimultaneousRTs;
    char m_szVertexShaderProfile[128];
    char m_szPixelShaderProfile[128];
    wchar_t m_szScreenshotPath[280];
    int m_dScreenshotScheduled;
    int m_kMultiSampleSupport[NumMultiSampleTypes][2];
    TPArray<CGraphics_RenderingLayer> m_kRenderingLayers;
    int m_dRendering;
    // The device lock: a re-entrant critical section with its owner and
    // depth kept alongside, so a waiting thread can leave it completely.
    CRITICAL_SECTION m_kDeviceLock;
    volatile DWORD m_dwLockOwner;
    volatile LONG m_dLockDepth;
    D3DVIEWPORT9 m_kViewport;
    int m_dDriverFlushStatus;
    CGraphics_Query* m_lpQuery;
    SMaterialCreationData m_kMaterialCreationData;
    TArray<SCachedTexture> m_kCachedTextures;
    CFile_Parser m_kVertexShaderBase;
    CFile_Parser m_kVertexShaderStatics;
    CFile_Parser m_kPixelShaderStatics;
    IDirect3DTexture9* m_lpCursorD3DTexture;
    IDirect3DVertexShader9* m_lpCommonVS;
    ID3DXConstantTable* m_lpCommonVSConstants;
    int m_dFinished;
    // 1 from the start of Destroy until the next Create: waits give up.
    volatile int m_dShuttingDown;
};
