// The graphics system: device, frame, device loss and reset.
#include <windows.h>
#include <cstring>
#include <new>

#include "core_graphics_system.h"
#include "core_graphics_devicethread.h"
// Upward seam: the graphics system owns the one effects system.
#include "core_effects_system.h"
#include "core_graphics_font.h"
#include "core_graphics_framebuffer.h"
#include "core_graphics_fragment.h"
#include "core_graphics_material.h"
#include "core_graphics_model.h"
#include "core_system_text.h"
#include "core_graphics_indexbuffer.h"
#include "core_graphics_modelrenderer.h"
#include "core_graphics_polygonrenderer.h"
#include "core_graphics_primitiverenderer.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_vertexbuffer.h"
#include "core_graphics_vertexdeclaration.h"
#include "core_templates_resourcekinds.h"
#include "core_graphics_log.h"
#include "core_system_init.h"
#include "core_system_logtext.h"
#include "core_system_memory.h"

namespace
{
// Allocation of an object owned by the system, counted in the library's
// memory accounting.
template <class T> T* NewCounted()
{
    // The nothrow form gives null instead of an exception when memory runs out, so callers test
    // the member before using it.
    T* lpObject = new (std::nothrow) T;
    if (lpObject)
    {
        // The count goes up even when there is no memory manager; DeleteCounted lowers it on the
        // same terms, so the two must be used as a pair.
        IncreaseMemoryCount();
        // __LINE__ is the line inside this template, so it is the same for each type; the size is
        // what tells the entries apart.
        if (MM)
            MM->AddAllocation(lpObject, L"core_graphics_system", sizeof(T), __LINE__, 1, L"");
    }
    return lpObject;
}

template <class T> void DeleteCounted(T*& lpObject)
{
    // Null is accepted, so an object whose allocation failed, or one already deleted, needs no
    // test at the call.
    if (!lpObject)
        return;
    // The entry is removed while the address still belongs to this object; after the delete the
    // allocator could hand the same address out again.
    if (MM)
        MM->RemoveAllocation(lpObject);
    DecreaseMemoryCount();
    delete lpObject;
    // The parameter is a reference to the caller's pointer, so this clears the member itself and a
    // second call does nothing.
    lpObject = nullptr;
}

// Longest wait for the driver to finish its command buffer.
const DWORD MaxFlushMilliseconds = 1000;
} // namespace

void CGraphics_System::ReleaseObject(IUnknown** lpObject)
{
    // Callers cast the address of a typed interface pointer to IUnknown**. That works because
    // Direct3D interfaces derive from IUnknown by single inheritance, so the pointer value is the
    // same for both types. Clearing it makes a repeated release harmless.
    if (*lpObject)
    {
        (*lpObject)->Release();
        *lpObject = nullptr;
    }
}

namespace
{
// The device threads of the systems alive (an editor may run several).
struct SDeviceThreads
{
    // Guards both arrays. Entry i of lpSystems belongs with entry i of dwThreads, and a null
    // system marks a free slot.
    CRITICAL_SECTION kLock;
    const CGraphics_System* lpSystems[8] = {};
    DWORD dwThreads[8] = {};
    SDeviceThreads() { InitializeCriticalSection(&kLock); }
};
SDeviceThreads& DeviceThreads()
{
    // Built on the first call, so the lock is initialised before any caller can enter it, whatever
    // the order of static construction.
    static SDeviceThreads k;
    return k;
}
} // namespace

// Registers the thread that drives a system's device, or removes the entry when dwThread is 0.
// Create registers its calling thread and Destroy removes it.
void SetDeviceThread(const CGraphics_System* lpSystem, DWORD dwThread)
{
    SDeviceThreads& k = DeviceThreads();
    EnterCriticalSection(&k.kLock);
    // One pass looks for the system's own slot and the first free one. The own slot wins, so
    // registering again replaces the thread instead of adding a second entry. With slots {A, null,
    // B}, B gives iFound 2 and iFree 1, and slot 2 is used.
    int iFree = -1, iFound = -1;
    for (int i = 0; i < 8; ++i)
    {
        if (k.lpSystems[i] == lpSystem)
            iFound = i;
        else if (!k.lpSystems[i] && iFree < 0)
            iFree = i;
    }
    const int i = iFound >= 0 ? iFound : iFree;
    // With eight other systems registered there is no slot: nothing is stored, and IsDeviceThread
    // then answers 0 for this system.
    if (i >= 0)
    {
        // Thread 0 clears the system as well, which frees the slot. Removing a system that was not
        // registered just writes nulls into a slot that was free already.
        k.lpSystems[i] = dwThread ? lpSystem : nullptr;
        k.dwThreads[i] = dwThread;
    }
    LeaveCriticalSection(&k.kLock);
}

// Tells whether the calling thread is the one registered for this system; 0 also for a system
// without an entry, such as one not yet created or already destroyed.
int IsDeviceThread(const CGraphics_System* lpSystem)
{
    SDeviceThreads& k = DeviceThreads();
    const DWORD dwSelf = GetCurrentThreadId();
    int bYes = 0;
    EnterCriticalSection(&k.kLock);
    for (int i = 0; i < 8; ++i)
        if (k.lpSystems[i] == lpSystem && k.dwThreads[i] == dwSelf)
            bYes = 1;
    LeaveCriticalSection(&k.kLock);
    return bYes;
}

// Builds the helper objects but no device: the system starts out as lost, with display mode -1
// meaning "not chosen yet", and Create changes both. An allocation that fails leaves a null
// member, which is why most uses of these members test it first.
CGraphics_System::CGraphics_System()
    : m_dHardwareCursor(1), m_lpD3D(nullptr), m_lpDevice(nullptr), m_kPresentParameters{}, m_lpSwapChain(nullptr),
      m_dDeviceLost(1), m_dDeviceRestored(0), m_dCurrentDisplayMode(-1), m_kWindowedSize{0, 0}, m_kDisplayModeMin{1024, 768, 0, 0},
      m_kDisplayModeMax{10000, 10000, 0, 10000}, m_lpEffectsSystem(nullptr), m_lpSpriteRenderer(nullptr),
      m_lpPolygonRenderer(nullptr), m_lpPrimitiveRenderer(nullptr), m_lpTextureManager(nullptr),
      m_lpMaterialManager(nullptr), m_lpFontManager(nullptr), m_lpModelManager(nullptr), m_lpFragmentList(nullptr),
      m_lpVDManager(nullptr), m_lpTextureCache(nullptr), m_lpMaterialCache(nullptr), m_lpModelCache(nullptr),
      m_lpFontCache(nullptr), m_lpHeldResources(nullptr), m_dSupportR2VB(0), m_dSupportRTA16B16G16R16F(0),
      m_dSupportRTR32F(0),
      m_dSupportRTR16F(0), m_dSupportIndependentRTBitDepth(0), m_dSupportRTPostPSBlending(0),
      m_dwMaxTextureWidth(0), m_dwMaxTextureHeight(0), m_dwNumSimultaneousRTs(0), m_szVertexShaderProfile{},
      m_szPixelShaderProfile{}, m_szScreenshotPath{}, m_dScreenshotScheduled(0), m_kMultiSampleSupport{},
      m_dRendering(0), m_dwLockOwner(0), m_dLockDepth(0), m_kViewport{}, m_dDriverFlushStatus(0),
      m_lpQuery(nullptr), m_kMaterialCreationData{1, 1, 1, 1, 0}, m_lpCursorD3DTexture(nullptr),
      m_lpCommonVS(nullptr), m_lpCommonVSConstants(nullptr), m_dFinished(0), m_dShuttingDown(0)
{
    // Comes before anything else in the body, since the device lock must exist before any helper
    // or thread can ask for it; the destructor deletes it last.
    InitializeCriticalSection(&m_kDeviceLock);
    // The sprite, polygon and primitive renderers, the effects system and the
    // five resource managers, in this order; each gets the system pointer.
    m_lpSpriteRenderer = NewCounted<CGraphics_SpriteRenderer>();
    if (m_lpSpriteRenderer)
        m_lpSpriteRenderer->SetGraphicsSystem(this);
    m_lpPolygonRenderer = NewCounted<CGraphics_PolygonRenderer>();
    if (m_lpPolygonRenderer)
        m_lpPolygonRenderer->SetGraphicsSystem(this);
    m_lpPrimitiveRenderer = NewCounted<CGraphics_PrimitiveRenderer>();
    if (m_lpPrimitiveRenderer)
        m_lpPrimitiveRenderer->SetGraphicsSystem(this);
    m_lpEffectsSystem = NewCounted<CEffects_System>();
    if (m_lpEffectsSystem)
    {
        m_lpEffectsSystem->SetGraphicsSystem(this);
        // The effects system borrows the sprite renderer made above, so that one has to be
        // allocated earlier. It may be null here if its allocation failed.
        m_lpEffectsSystem->SetSpriteRenderer(m_lpSpriteRenderer);
    }
    m_lpQuery = NewCounted<CGraphics_Query>();
    m_lpTextureManager = NewCounted<TGraphicsResourceManager<CGraphics_Texture>>();
    if (m_lpTextureManager)
        m_lpTextureManager->SetGraphicsSystem(this);
    m_lpMaterialManager = NewCounted<TGraphicsResourceManager<CGraphics_Material>>();
    if (m_lpMaterialManager)
        m_lpMaterialManager->SetGraphicsSystem(this);
    m_lpFontManager = NewCounted<TGraphicsResourceManager<CGraphics_Font>>();
    if (m_lpFontManager)
        m_lpFontManager->SetGraphicsSystem(this);
    m_lpModelManager = NewCounted<TGraphicsResourceManager<CGraphics_Model>>();
    if (m_lpModelManager)
        m_lpModelManager->SetGraphicsSystem(this);
    m_lpVDManager = NewCounted<TGraphicsResourceManager<CGraphics_VertexDeclaration>>();
    if (m_lpVDManager)
        m_lpVDManager->SetGraphicsSystem(this);
    m_lpTextureCache = NewCounted<TGraphicsCache<CGraphics_Texture>>();
    m_lpMaterialCache = NewCounted<TGraphicsCache<CGraphics_Material>>();
    m_lpModelCache = NewCounted<TGraphicsCache<CGraphics_Model>>();
    m_lpFontCache = NewCounted<TGraphicsCache<CGraphics_Font>>();
    m_lpFragmentList = NewCounted<TPArray<CGraphics_FragmentData>>();
    // A slim reader/writer lock needs no matching delete call, unlike the critical section. It
    // guards the fragment list made just above.
    InitializeSRWLock(&m_kFragmentLock);
    m_lpHeldResources = NewCounted<SHeldResources>();
    m_kCachedTextures.SetGrowStep(128);
}

// Resource handles the system holds for itself. They sit behind a pointer so that the destructor
// can end them at a chosen point, ahead of the managers, rather than with the ordinary members.
struct CGraphics_System::SHeldResources
{
    TGraphicsResourceManager<CGraphics_VertexDeclaration>::THandleR kCommonVertexDeclaration;
    TGraphicsResourceManager<CGraphics_Texture>::THandleR kCursorTexture;
};

// Drops both sides of the cursor: the raw Direct3D texture and the handle on the resource.
// InvalidateAll calls it before a reset, and ReloadCursor brings the cursor back after Clear has
// reset the device.
void CGraphics_System::ReleaseCursorTexture()
{
    ReleaseObject(reinterpret_cast<IUnknown**>(&m_lpCursorD3DTexture));
    if (m_lpHeldResources)
        m_lpHeldResources->kCursorTexture.Destroy();
}

// Makes a texture the hardware cursor. With hardware cursors off it reports success without doing
// anything; on a lost device or with an empty handle it fails and leaves the present cursor alone.
Result CGraphics_System::SetCursor(TResourceManager<CGraphics_Texture>::THandleR kTexture, int dForce)
{
    if (m_dHardwareCursor != 1)
        return Res_Ok;
    CGraphics_Texture* lpTexture = kTexture;
    if (m_dDeviceLost || !lpTexture)
        return Res_Error;
    // The resource can exist without its device texture, so the handle being filled is not enough.
    if (!lpTexture->GetTexture())
    {
        GraphicsLog(Log_Error, L"CGraphics_System::failed to set cursor texture");
        return Res_Error;
    }
    if (SetCursorTexture(lpTexture->GetTexture(), dForce) != Res_Ok)
        return Res_Error;
    // Stored after the device has accepted the texture, so a failed change keeps the earlier
    // handle. The handle keeps the resource referenced while it serves as the cursor.
    if (m_lpHeldResources)
        m_lpHeldResources->kCursorTexture = kTexture;
    return Res_Ok;
}

void CGraphics_System::ReloadCursor()
{
    if (!m_lpTextureManager)
        return;
    // A local handle is enough: SetCursor copies it into the held resources when it succeeds. The
    // call must come after m_dDeviceLost is cleared, since SetCursor refuses a lost device.
    TResourceManager<CGraphics_Texture>::THandleR kCursor;
    m_lpTextureManager->CreateResource(kCursor, L">textures\\kyr\\cursors\\cursor_move.tga", 0x20, 3);
    SetCursor(kCursor, 1);
    ShowCursor();
}

CGraphics_VertexDeclaration* CGraphics_System::GetCommonVertexDeclaration() const
{
    // Null before Create has loaded the declaration and after Destroy has dropped it, so callers
    // have to test the result.
    return m_lpHeldResources ? static_cast<CGraphics_VertexDeclaration*>(m_lpHeldResources->kCommonVertexDeclaration)
                             : nullptr;
}

CGraphics_System::~CGraphics_System()
{
    // These two handles are given up before Destroy, which empties the managers they refer to.
    // Destroy does the same again for callers that shut down without deleting the system, and a
    // second pass finds nothing left.
    ReleaseCursorTexture();
    if (m_lpHeldResources)
        m_lpHeldResources->kCommonVertexDeclaration.Destroy();
    // Needs the helpers, the managers and the device lock still alive, so it comes before the
    // deletions below.
    Destroy();
    m_kDisplayModes.DeleteAll();
    m_kRenderingLayers.DeleteAll();
    // Handles go before their managers.
    DeleteCounted(m_lpHeldResources);
    // Each cache is emptied before it is deleted and before the manager of its kind goes, because
    // the cached entries belong to resources of that manager.
    if (m_lpTextureCache)
        m_lpTextureCache->Destroy();
    DeleteCounted(m_lpTextureCache);
    if (m_lpMaterialCache)
        m_lpMaterialCache->Destroy();
    DeleteCounted(m_lpMaterialCache);
    if (m_lpModelCache)
        m_lpModelCache->Destroy();
    DeleteCounted(m_lpModelCache);
    if (m_lpFontCache)
        m_lpFontCache->Destroy();
    DeleteCounted(m_lpFontCache);
    // Models hold materials and materials hold textures: each goes before
    // the manager of what it holds.
    DeleteCounted(m_lpModelManager);
    DeleteCounted(m_lpFontManager);
    DeleteCounted(m_lpMaterialManager);
    DeleteCounted(m_lpFragmentList);
    DeleteCounted(m_lpTextureManager);
    DeleteCounted(m_lpVDManager);
    DeleteCounted(m_lpSpriteRenderer);
    DeleteCounted(m_lpPolygonRenderer);
    DeleteCounted(m_lpPrimitiveRenderer);
    DeleteCounted(m_lpEffectsSystem);
    DeleteCounted(m_lpQuery);
    m_kCachedTextures.DeleteAll();
    // Last, because Destroy above still enters this lock. No other thread may be waiting for it by
    // now.
    DeleteCriticalSection(&m_kDeviceLock);
}

// Opens Direct3D, picks a display mode, creates the device and then the objects that live on it.
// It overwrites the interface pointers without releasing them, so a system that already has a
// device needs Destroy first. The calling thread becomes the registered device thread.
Result CGraphics_System::Create(int dWindowed, HWND hWindow)
{
    // Destroy sets this flag; cleared here so that WaitForDeviceReset works again when a system is
    // created a second time.
    m_dShuttingDown = 0;
    m_lpD3D = Direct3DCreate9(D3D_SDK_VERSION);
    if (!m_lpD3D)
    {
        GraphicsLog(Log_Error, L"Graphics::CGraphics_System(): failed to initialize D3D object");
        Destroy();
        return Res_Error;
    }
    DetermineD3DCapabilities();
    EnumerateDisplayModes();

    // Runs when no mode has been chosen so far. The desktop's mode is looked up in the list by
    // width, height and refresh rate; if it is not there or cannot be read, index 0 stays. Among
    // equal entries the last one wins, as the loop does not stop.
    if (m_dCurrentDisplayMode == -1)
    {
        m_dCurrentDisplayMode = 0;
        D3DDISPLAYMODE kCurrent;
        if (SUCCEEDED(m_lpD3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &kCurrent)))
            for (unsigned long i = 0; i < m_kDisplayModes.GetNumItems(); ++i)
            {
                const CGraphics_DisplayMode* lpMode = m_kDisplayModes[i];
                if (lpMode->m_dwWidth == kCurrent.Width && lpMode->m_dwHeight == kCurrent.Height &&
                    lpMode->m_dwRefreshRate == kCurrent.RefreshRate)
                    m_dCurrentDisplayMode = static_cast<int>(i);
            }
    }

    // Null when the list has no such index, for example when no mode was enumerated; the uses
    // below allow for that.
    const CGraphics_DisplayMode* lpCurrent = m_kDisplayModes.Get(static_cast<unsigned long>(m_dCurrentDisplayMode));
    m_kPresentParameters = D3DPRESENT_PARAMETERS{};
    // A window gets a back buffer of its client size, so the picture is shown without scaling;
    // full screen takes the size of the chosen mode, which Direct3D requires to be one the adapter
    // supports.
    if (dWindowed == 1)
    {
        RECT kClient{};
        GetClientRect(hWindow, &kClient);
        m_kPresentParameters.BackBufferWidth = static_cast<UINT>(kClient.right - kClient.left);
        m_kPresentParameters.BackBufferHeight = static_cast<UINT>(kClient.bottom - kClient.top);
    }
    else if (lpCurrent)
    {
        m_kPresentParameters.BackBufferWidth = lpCurrent->m_dwWidth;
        m_kPresentParameters.BackBufferHeight = lpCurrent->m_dwHeight;
    }
    m_kPresentParameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    // Three is the largest back buffer count Direct3D 9 takes for an ordinary device.
    m_kPresentParameters.BackBufferCount = dWindowed ? 1 : 3;
    m_kPresentParameters.MultiSampleType = D3DMULTISAMPLE_NONE;
    // With discard, the back buffer's contents are undefined after a present. Present therefore
    // takes a scheduled screenshot before it shows the frame.
    m_kPresentParameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    m_kPresentParameters.hDeviceWindow = hWindow;
    m_kPresentParameters.Windowed = dWindowed;
    m_kPresentParameters.EnableAutoDepthStencil = TRUE;
    // Carries 8 stencil bits besides 24 bits of depth; Clear asks for the stencil to be cleared
    // too, which fails on a depth buffer without one.
    m_kPresentParameters.AutoDepthStencilFormat = D3DFMT_D24S8;
    // Direct3D requires 0 here for a windowed device; in full screen 0 means the adapter's default
    // rate.
    m_kPresentParameters.FullScreen_RefreshRateInHz = (dWindowed == 1 || !lpCurrent) ? 0 : lpCurrent->m_dwRefreshRate;
    m_kPresentParameters.PresentationInterval = D3DPRESENT_INTERVAL_ONE;

    GraphicsLog(Log_Header3, L"Enumerating Display Adapters");
    for (UINT i = 0; i < m_lpD3D->GetAdapterCount(); ++i)
    {
        D3DADAPTER_IDENTIFIER9 kIdentifier{};
        m_lpD3D->GetAdapterIdentifier(i, 0, &kIdentifier);
        GraphicsLog(Log_Normal, L"adapter %d: [%S]", i, kIdentifier.Description);
    }

    // Multithreaded: the streamer thread creates resources while the main
    // thread draws.
    const DWORD dwBehaviour =
        D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE | D3DCREATE_MULTITHREADED;
    if (FAILED(m_lpD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hWindow, dwBehaviour, &m_kPresentParameters,
                                     &m_lpDevice)))
    {
        m_lpDevice = nullptr;
        GraphicsLog(Log_Error, L"Graphics::CGraphics_System(): failed to create device");
        return Res_Error;
    }
    // Not fatal: with a null swap chain Present goes through the device itself, and SaveBackBuffer
    // does nothing.
    if (FAILED(m_lpDevice->GetSwapChain(0, &m_lpSwapChain)))
    {
        m_lpSwapChain = nullptr;
        GraphicsLog(Log_Error, L"Graphics::CGraphics_System(): failed to add swap chain");
    }

    DetermineDeviceCapabilities();
    SetDeviceThread(this, GetCurrentThreadId());
    // Cleared before the renderers and resources are created below, since parts such as SetCursor
    // refuse to work while the device counts as lost.
    m_dDeviceLost = 0;
    m_dDeviceRestored = 0;
    SetDefaultDeviceStates();
    SetViewport(0, 0, m_kPresentParameters.BackBufferWidth, m_kPresentParameters.BackBufferHeight);

    // The sprite renderer, polygon renderer, the effects system (its
    // rendering objects), the primitive renderer, then the common vertex
    // declaration "materials\vd.txt" through the vertex-declaration manager.
    if (m_lpSpriteRenderer)
        m_lpSpriteRenderer->Create(this);
    if (m_lpPolygonRenderer)
        m_lpPolygonRenderer->Create(this);
    if (m_lpEffectsSystem)
        m_lpEffectsSystem->Create();
    if (m_lpPrimitiveRenderer)
        m_lpPrimitiveRenderer->Create(this);
    if (m_lpVDManager && m_lpHeldResources)
        m_lpVDManager->CreateResource(m_lpHeldResources->kCommonVertexDeclaration, L"materials\\vd.txt", 0, 3);

    // An event query signals when the driver has worked through the commands issued before it,
    // which is what FlushDriverCommandBuffer waits for. The type has to be set before Create uses
    // it.
    m_lpQuery->SetQueryType(D3DQUERYTYPE_EVENT);
    m_lpQuery->Create(this);

    m_kVertexShaderBase.Load(L"shaders\\fragments\\vertexbase.txt", 1);
    m_kVertexShaderStatics.Load(L"shaders\\fragments\\vshader_statics.txt", 1);
    m_kPixelShaderStatics.Load(L"shaders\\fragments\\pshader_statics.txt", 1);
    // Comes after the shader text files above have been loaded.
    CreateCommonVS();
    return Res_Ok;
}

// Releases everything on the device and then the device, but keeps the helper objects, so Create
// can be called again. It runs under the device lock from start to end, and calling it twice, as
// the destructor may, finds null pointers and empty lists.
Result CGraphics_System::Destroy()
{
    // Waits of other threads give up from here on.
    m_dShuttingDown = 1;
    SetDeviceThread(this, 0);
    // Taken after the shutdown flag is set: a thread in WaitForDeviceReset sees the flag, leaves
    // its loop and reports failure instead of waiting out its time.
    GetExclusiveDeviceAccess();
    // Streamers of the managers are destroyed first, then the caches, the
    // renderers and the effects system's device objects, then the report of
    // unreleased resources and the managers' objects.
    if (m_lpFontManager && m_lpFontManager->GetStreamer())
        m_lpFontManager->GetStreamer()->Destroy();
    if (m_lpTextureManager && m_lpTextureManager->GetStreamer())
        m_lpTextureManager->GetStreamer()->Destroy();
    if (m_lpMaterialManager && m_lpMaterialManager->GetStreamer())
        m_lpMaterialManager->GetStreamer()->Destroy();
    if (m_lpModelManager && m_lpModelManager->GetStreamer())
        m_lpModelManager->GetStreamer()->Destroy();
    if (m_lpVDManager && m_lpVDManager->GetStreamer())
        m_lpVDManager->GetStreamer()->Destroy();
    if (m_lpTextureCache)
        m_lpTextureCache->Destroy();
    if (m_lpMaterialCache)
        m_lpMaterialCache->Destroy();
    if (m_lpModelCache)
        m_lpModelCache->Destroy();
    if (m_lpFontCache)
        m_lpFontCache->Destroy();
    // The entries hold bare texture pointers, so each is released by hand; resetting the list
    // alone would leak them and keep references on the device.
    for (unsigned long i = 0; i < m_kCachedTextures.GetNumItems(); ++i)
        ReleaseObject(reinterpret_cast<IUnknown**>(&m_kCachedTextures[i]->lpTexture));
    m_kCachedTextures.Reset();
    if (m_lpSpriteRenderer)
        m_lpSpriteRenderer->Destroy();
    if (m_lpPolygonRenderer)
        m_lpPolygonRenderer->DeleteAllRenderingObjects();
    if (m_lpEffectsSystem)
        m_lpEffectsSystem->Destroy();
    if (m_lpPrimitiveRenderer)
        m_lpPrimitiveRenderer->Destroy();
    if (m_lpQuery)
        m_lpQuery->Destroy();
    // The system's own references are dropped before the report below, or the cursor and the
    // common declaration would be listed as unreleased.
    ReleaseCursorTexture();
    ReleaseCommonVS();
    if (m_lpHeldResources)
        m_lpHeldResources->kCommonVertexDeclaration.Destroy();
    GraphicsLog(Log_Header2, L"Unreleased Graphics Resources");
    if (m_lpTextureManager)
    {
        GraphicsLog(Log_Header3, L"Unreleased Textures:");
        m_lpTextureManager->WriteReferencedResource();
    }
    if (m_lpMaterialManager)
    {
        GraphicsLog(Log_Header3, L"Unreleased Materials:");
        m_lpMaterialManager->WriteReferencedResource();
    }
    if (m_lpModelManager)
    {
        GraphicsLog(Log_Header3, L"Unreleased Models:");
        m_lpModelManager->WriteReferencedResource();
    }
    if (m_lpFontManager)
    {
        GraphicsLog(Log_Header3, L"Unreleased Fonts:");
        m_lpFontManager->WriteReferencedResource();
    }
    if (m_lpVDManager)
    {
        GraphicsLog(Log_Header3, L"Unreleased VDs:");
        m_lpVDManager->WriteReferencedResource();
    }
    // Models first: they hold materials, which hold textures.
    if (m_lpModelManager)
        m_lpModelManager->RemoveAllObjects();
    if (m_lpMaterialManager)
        m_lpMaterialManager->RemoveAllObjects();
    if (m_lpFontManager)
        m_lpFontManager->RemoveAllObjects();
    if (m_lpTextureManager)
        m_lpTextureManager->RemoveAllObjects();
    if (m_lpVDManager)
        m_lpVDManager->RemoveAllObjects();

    // Marked as lost while the lock is still held, so a thread that gets the lock next does not
    // take the device for a working one.
    m_dDeviceLost = 1;
    m_dDeviceRestored = 0;
    // From the dependent object to its parent: swap chain, device, then the Direct3D object that
    // created it.
    ReleaseObject(reinterpret_cast<IUnknown**>(&m_lpSwapChain));
    ReleaseObject(reinterpret_cast<IUnknown**>(&m_lpDevice));
    ReleaseObject(reinterpret_cast<IUnknown**>(&m_lpD3D));
    ReleaseExclusiveDeviceAccess();
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Device lock and frame

int CGraphics_System::TryExclusiveDeviceAccess()
{
    // A critical section can be entered again by its owner, so this also succeeds for a thread
    // that already holds the lock. Each success raises the depth and needs its own release.
    if (!TryEnterCriticalSection(&m_kDeviceLock))
        return 0;
    m_dwLockOwner = GetCurrentThreadId();
    ++m_dLockDepth;
    return 1;
}

Result CGraphics_System::GetExclusiveDeviceAccess()
{
    EnterCriticalSection(&m_kDeviceLock);
    // Written after the lock is taken, so owner and depth change under the lock. For a nested call
    // the owner is the same thread and just the depth grows: two calls give depth 2 and need two
    // releases.
    m_dwLockOwner = GetCurrentThreadId();
    ++m_dLockDepth;
    return Res_Ok;
}

Result CGraphics_System::ReleaseExclusiveDeviceAccess()
{
    // Leaving a lock this thread does not hold would break it for everyone.
    if (m_dwLockOwner != GetCurrentThreadId() || m_dLockDepth <= 0)
        return Res_Error;
    // The owner is cleared before the lock is left. Done afterwards, it could wipe out the id of a
    // thread that has just entered. From depth 2 the first release leaves 1 and keeps the owner;
    // the second gives 0 and clears it.
    if (--m_dLockDepth == 0)
        m_dwLockOwner = 0;
    LeaveCriticalSection(&m_kDeviceLock);
    return Res_Ok;
}

// Lets a thread wait until the device works again. It succeeds at once on a working device;
// otherwise it fails on timeout, on shutdown or when there is no device.
Result CGraphics_System::WaitForDeviceReset(DWORD dwMilliseconds)
{
    if (!m_dDeviceLost)
        return Res_Ok;
    LONG dHeld = 0;
    // Reading the owner without the lock is enough here: it equals this thread's id just when this
    // thread wrote it and still holds the lock.
    if (m_dwLockOwner == GetCurrentThreadId())
        dHeld = m_dLockDepth;
    // Gives up each nested level, because Clear and UpdateDevice need the lock to reset the
    // device. Keeping a single level would block the very reset this thread waits for.
    for (LONG i = 0; i < dHeld; ++i)
        ReleaseExclusiveDeviceAccess();

    const DWORD dwStart = GetTickCount();
    // The unsigned difference stays right when the tick counter wraps: a start of 0xFFFFFFF0 and a
    // present value of 0x10 give 0x20, or 32 ms.
    while (m_dDeviceLost && !m_dShuttingDown && m_lpDevice && GetTickCount() - dwStart < dwMilliseconds)
        Sleep(5);

    // Takes the lock back to its earlier depth, so the caller's own releases still match. This can
    // wait longer than dwMilliseconds if another thread holds the lock.
    for (LONG i = 0; i < dHeld; ++i)
        GetExclusiveDeviceAccess();
    // Tested again under the lock if it was held before, because the device may have been lost or
    // shut down since the loop ended.
    return (!m_dDeviceLost && !m_dShuttingDown && m_lpDevice) ? Res_Ok : Res_Error;
}

// Resets with the present parameters now in m_kPresentParameters. The caller holds the lock, has
// checked the device and has already invalidated its objects: Direct3D refuses a reset while
// default-pool resources, extra swap chains or state blocks remain.
Result CGraphics_System::ResetDevice()
{
    HRESULT hr = m_lpDevice->Reset(&m_kPresentParameters);
    if (SUCCEEDED(hr))
        return Res_Ok;
    switch (hr)
    {
    case D3DERR_DEVICELOST:
        GraphicsLog(Log_Normal, L"D3DERR_DEVICELOST");
        m_dDeviceLost = 1;
        break;
    case D3DERR_DEVICEREMOVED:
        GraphicsLog(Log_Normal, L"D3DERR_DEVICEREMOVED");
        break;
    case D3DERR_DRIVERINTERNALERROR:
        GraphicsLog(Log_Normal, L"D3DERR_DRIVERINTERNALERROR");
        break;
    case D3DERR_OUTOFVIDEOMEMORY:
        GraphicsLog(Log_Normal, L"D3DERR_OUTOFVIDEOMEMORY");
        break;
    default:
        break;
    }
    return Res_Error;
}

// Starts a frame and is also the place where a lost device recovers. An error means there is no
// device to draw on yet: the caller should skip the frame and call again for the next one.
Result CGraphics_System::Clear(DWORD dwColor)
{
    if (!m_lpDevice)
        return Res_Error;
    if (m_dDeviceLost)
    {
        GetExclusiveDeviceAccess();
        HRESULT hr = m_lpDevice->TestCooperativeLevel();
        // Lost and not ready to be reset. The lock is released before the pause, so other threads
        // can get in, and the pause keeps a caller that retries at once from spinning.
        if (hr == D3DERR_DEVICELOST)
        {
            ReleaseExclusiveDeviceAccess();
            Sleep(50);
            return Res_Error;
        }
        // An operational device whose objects were invalidated (a reset
        // that failed on a device that was never lost) is reset as well, or
        // its objects would stay released for good.
        const bool bReset = hr == D3DERR_DEVICENOTRESET || (hr == D3D_OK && !m_dDeviceRestored);
        // Other answers, such as an internal driver error, cannot be cured by a reset, so the
        // system stays marked as lost.
        if (hr != D3D_OK && hr != D3DERR_DEVICENOTRESET)
        {
            ReleaseExclusiveDeviceAccess();
            return Res_Error;
        }
        if (bReset)
        {
            // Frees the video-memory copies of managed resources before the reset; Direct3D loads
            // them again from system memory when they are next used.
            m_lpDevice->EvictManagedResources();
            // A refused reset leaves the device lost and its objects released:
            // no frame on it; the next Clear tries again.
            if (ResetDevice() != Res_Ok)
            {
                ReleaseExclusiveDeviceAccess();
                return Res_Error;
            }
            // Cleared ahead of the restore, since ReloadCursor, through SetCursor, fails while the
            // device counts as lost.
            m_dDeviceLost = 0;
            // Zero here means that objects were invalidated and not yet rebuilt, as Present leaves
            // it after a loss. The flag keeps the rebuild to once for each loss.
            if (!m_dDeviceRestored)
            {
                GraphicsLog(Log_Normal, L"Begin Device Reset");
                RestoreAll();
                // A reset puts each render, sampler and stage state back to Direct3D's own
                // defaults, so ours have to be set again.
                SetDefaultDeviceStates();
                m_dDeviceRestored = 1;
                ReloadCursor();
                GraphicsLog(Log_Normal, L"End Device Reset");
            }
        }
        ReleaseExclusiveDeviceAccess();
    }
    m_lpDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, dwColor, 1.0f, 0);
    return Res_Ok;
}

// On success the lock stays held until EndScene, so other threads that ask for exclusive access
// wait for the whole scene. On failure it is released here, and EndScene must not be called.
Result CGraphics_System::BeginScene()
{
    if (!m_lpDevice)
        return Res_Error;
    GetExclusiveDeviceAccess();
    if (FAILED(m_lpDevice->BeginScene()))
    {
        ReleaseExclusiveDeviceAccess();
        return Res_Error;
    }
    m_dRendering = 1;
    m_lpDevice->GetViewport(&m_kViewport);
    CEngine_ModelRenderer::GlobalRenderData.Reset();
    return Res_Ok;
}

// Releases the lock taken by BeginScene, so the two must be paired on the same thread. The release
// happens even without a device, or the lock would stay held.
Result CGraphics_System::EndScene()
{
    if (m_lpDevice)
        m_lpDevice->EndScene();
    m_dRendering = 0;
    ReleaseExclusiveDeviceAccess();
    return Res_Ok;
}

// Fills a rectangle from the origin, with 0, 0 standing for the whole back buffer. A single
// nonzero value counts as a given size: 800, 0 yields a rectangle 800 wide and 0 high.
Result CGraphics_System::SetStandardFrameRect(UINT dwWidth, UINT dwHeight, RECT& kRect) const
{
    kRect.left = 0;
    kRect.top = 0;
    if (dwWidth || dwHeight)
    {
        kRect.right = static_cast<LONG>(dwWidth);
        kRect.bottom = static_cast<LONG>(dwHeight);
    }
    else
    {
        kRect.right = static_cast<LONG>(m_kPresentParameters.BackBufferWidth);
        kRect.bottom = static_cast<LONG>(m_kPresentParameters.BackBufferHeight);
    }
    return Res_Ok;
}

Result CGraphics_System::Present(UINT dwWidth, UINT dwHeight, HWND hTarget)
{
    // Before the present, while the back buffer still holds the finished frame. The flag is
    // cleared whether or not the file could be written, so a failure is not repeated for each
    // frame.
    if (m_dScreenshotScheduled == 1)
    {
        SaveBackBuffer(m_szScreenshotPath);
        m_dScreenshotScheduled = 0;
    }
    if (!m_lpDevice)
        return Res_Ok;
    HRESULT hr;
    if (m_kPresentParameters.Windowed == 1 && m_lpSwapChain)
    {
        if (m_kPresentParameters.SwapEffect == D3DSWAPEFFECT_FLIP)
            hr = m_lpSwapChain->Present(nullptr, nullptr, hTarget, nullptr, 0);
        else
        {
            RECT kRect;
            SetStandardFrameRect(dwWidth, dwHeight, kRect);
            hr = m_lpSwapChain->Present(&kRect, &kRect, hTarget, nullptr, 0);
        }
    }
    else if (m_lpSwapChain)
        hr = m_lpSwapChain->Present(nullptr, nullptr, nullptr, nullptr, 0);
    else
        hr = m_lpDevice->Present(nullptr, nullptr, nullptr, nullptr);
    // The loss is noted and the objects are released straight away, because the reset in the next
    // Clear would fail with them alive. The zero in m_dDeviceRestored tells Clear to build them
    // again.
    if (hr == D3DERR_DEVICELOST)
    {
        m_dDeviceLost = 1;
        InvalidateAll();
        m_dDeviceRestored = 0;
    }
    // A loss is not reported to the caller here; it shows as an error from the next Clear as long
    // as the device cannot be reset.
    return Res_Ok;
}

Result CGraphics_System::Present(UINT dwWidth, UINT dwHeight)
{
    return Present(dwWidth, dwHeight, m_kPresentParameters.hDeviceWindow);
}

Result CGraphics_System::Present()
{
    return Present(0, 0, m_kPresentParameters.hDeviceWindow);
}

// ---------------------------------------------------------------------------
// Device loss and reset

Result CGraphics_System::InvalidateAll()
{
    // Order: the texture, material, model and font managers; the sprite,
    // polygon and primitive renderers and the effects system; the
    // vertex-declaration manager; then the query, the cursor and the hook.
    if (m_lpTextureManager)
        m_lpTextureManager->Invalidate();
    if (m_lpMaterialManager)
        m_lpMaterialManager->Invalidate();
    if (m_lpModelManager)
        m_lpModelManager->Invalidate();
    if (m_lpFontManager)
        m_lpFontManager->Invalidate();
    if (m_lpSpriteRenderer)
        m_lpSpriteRenderer->Invalidate();
    if (m_lpPolygonRenderer)
        m_lpPolygonRenderer->Invalidate();
    if (m_lpPrimitiveRenderer)
        m_lpPrimitiveRenderer->Invalidate();
    if (m_lpEffectsSystem)
        m_lpEffectsSystem->Invalidate();
    if (m_lpVDManager)
        m_lpVDManager->Invalidate();
    if (m_lpQuery)
        m_lpQuery->Invalidate();
    // The cursor has no counterpart in RestoreAll; Clear brings it back with ReloadCursor after
    // its reset.
    ReleaseCursorTexture();
    Invalidate();
    return Res_Ok;
}

Result CGraphics_System::RestoreAll()
{
    // Order: the vertex-declaration manager; the texture, material, model
    // and font managers; the sprite, polygon and primitive renderers and the
    // effects system; then the query and the hook.
    if (m_lpVDManager)
        m_lpVDManager->Restore();
    if (m_lpTextureManager)
        m_lpTextureManager->Restore();
    if (m_lpMaterialManager)
        m_lpMaterialManager->Restore();
    if (m_lpModelManager)
        m_lpModelManager->Restore();
    if (m_lpFontManager)
        m_lpFontManager->Restore();
    if (m_lpSpriteRenderer)
        m_lpSpriteRenderer->Restore();
    if (m_lpPolygonRenderer)
        m_lpPolygonRenderer->Restore();
    if (m_lpPrimitiveRenderer)
        m_lpPrimitiveRenderer->Restore();
    if (m_lpEffectsSystem)
        m_lpEffectsSystem->Restore();
    if (m_lpQuery)
        m_lpQuery->Restore();
    Restore();
    return Res_Ok;
}

// Shared first half of UpdateDevice and ForceReset; both call it with the lock held and a device
// present. The result is Res_Ok after a reset, -1 when the device is not ready for one, and
// otherwise the error of ResetDevice.
Result CGraphics_System::InvalidateAndReset(const char* lpDebugText)
{
    OutputDebugStringA(lpDebugText);
    // Set before the objects go, so that other threads which check the flag stop using them.
    m_dDeviceLost = 1;
    InvalidateAll();
    m_dDeviceRestored = 0;
    HRESULT hr = m_lpDevice->TestCooperativeLevel();
    if (hr != D3D_OK && hr != D3DERR_DEVICENOTRESET)
        return -1;
    return ResetDevice();
}

// Applies changed present parameters, such as a new size, by resetting the device and rebuilding
// its objects. Callers change m_kPresentParameters first.
Result CGraphics_System::UpdateDevice()
{
    if (!m_lpDevice)
        return Res_Error;
    GetExclusiveDeviceAccess();
    Result dReset = InvalidateAndReset(">>> UPDATE DEVICE <<<\n");
    if (dReset != Res_Ok)
    {
        // Still lost: the next Clear resets it.
        ReleaseExclusiveDeviceAccess();
        // A device that is not ready yet counts as success, since the parameters are kept and
        // Clear will reset with them later. A reset that was tried and refused is an error, though
        // Clear tries that again as well.
        return dReset == -1 ? Res_Ok : Res_Error;
    }
    m_dDeviceLost = 0;
    RestoreAll();
    SetDefaultDeviceStates();
    m_dDeviceRestored = 1;
    // The back buffer may have a new size, so the stored viewport is brought up to it as well as
    // the device's.
    SetViewport(0, 0, m_kPresentParameters.BackBufferWidth, m_kPresentParameters.BackBufferHeight);
    ReleaseExclusiveDeviceAccess();
    // Called after the lock is released, so the handler does not run while other threads are shut
    // out of the device.
    OnChangeDisplayMode();
    return Res_Ok;
}

Result CGraphics_System::ForceReset()
{
    if (!m_lpDevice)
        return Res_Error;
    GetExclusiveDeviceAccess();
    Result dReset = InvalidateAndReset(">>> FORCE RESET <<<\n");
    if (dReset == Res_Ok)
        m_dDeviceLost = 0;
    ReleaseExclusiveDeviceAccess();
    return dReset == Res_Ok ? Res_Ok : Res_Error;
}

// ---------------------------------------------------------------------------
// States, viewport and coordinates

Result CGraphics_System::SetDefaultDeviceStates()
{
    IDirect3DDevice9* d = m_lpDevice;
    if (!d)
        return Res_Ok;
    // Fixed-function lighting is off, so vertex colours are used as they are.
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_AMBIENT, 0xFFFFFF);
    d->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    d->LightEnable(0, FALSE);
    d->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    d->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    // One and one add the source to the target, but this has no effect until a renderer turns
    // blending on, as it is disabled below.
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_LESSEQUAL);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    for (DWORD dwSampler = 0; dwSampler < 2; ++dwSampler)
    {
        d->SetSamplerState(dwSampler, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        d->SetSamplerState(dwSampler, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        d->SetSamplerState(dwSampler, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    }
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    d->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    d->SetRenderState(D3DRS_FOGCOLOR, 0x4A5573);
    d->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    const float fFogStart = 0.0f, fFogEnd = 1000.0f;
    DWORD dwFogStart, dwFogEnd;
    // SetRenderState takes a DWORD, while the fog distances are floats whose bits Direct3D reads
    // back. Copying the bits turns 1000.0f into 0x447A0000; a plain conversion would pass the
    // integer 1000, which read as a float is almost zero.
    std::memcpy(&dwFogStart, &fFogStart, sizeof(DWORD));
    std::memcpy(&dwFogEnd, &fFogEnd, sizeof(DWORD));
    d->SetRenderState(D3DRS_FOGSTART, dwFogStart);
    d->SetRenderState(D3DRS_FOGEND, dwFogEnd);
    d->SetRenderState(D3DRS_FOGENABLE, FALSE);
    return Res_Ok;
}

// The values are stored even without a device, so m_kViewport can be filled ahead of one. Depth
// always covers the full range from 0 to 1.
Result CGraphics_System::SetViewport(DWORD dwX, DWORD dwY, DWORD dwWidth, DWORD dwHeight)
{
    m_kViewport.X = dwX;
    m_kViewport.Y = dwY;
    m_kViewport.Width = dwWidth;
    m_kViewport.Height = dwHeight;
    m_kViewport.MinZ = 0.0f;
    m_kViewport.MaxZ = 1.0f;
    if (m_lpDevice)
        m_lpDevice->SetViewport(&m_kViewport);
    return Res_Ok;
}

Result CGraphics_System::SetViewport(DWORD dwWidth, DWORD dwHeight)
{
    return SetViewport(0, 0, dwWidth, dwHeight);
}

D3DXVECTOR3& CGraphics_System::ScreenToHomo(D3DXVECTOR3& kResult, float x, float y, float z)
{
    // Maps pixels, with y pointing down, to the range -1 to 1, with y pointing up. In a view of
    // 800 by 600, the point 200, 150 gives 400 / 800 - 1 = -0.5 and 1 - 300 / 600 = 0.5. The
    // view's size must not be 0.
    kResult.x = 2.0f * x / GetViewWidth() - 1.0f;
    kResult.y = 1.0f - 2.0f * y / GetViewHeight();
    kResult.z = z;
    return kResult;
}

D3DXVECTOR3& CGraphics_System::ScreenUpToHomo(D3DXVECTOR3& kResult, float x, float y, float z)
{
    kResult.x = 2.0f * x / GetViewWidth() - 1.0f;
    // Here y is counted from the bottom edge, so it is not flipped: in a view 600 high, 150 gives
    // 300 / 600 - 1 = -0.5, where ScreenToHomo gives 0.5.
    kResult.y = 2.0f * y / GetViewHeight() - 1.0f;
    kResult.z = z;
    return kResult;
}

D3DXVECTOR3& CGraphics_System::HomoToScreen(D3DXVECTOR3& kResult, float x, float y, float z)
{
    // The inverse of ScreenToHomo: in a view of 800 by 600, -0.5, 0.5 gives 800 * 0.5 / 2 = 200
    // and 600 * 0.5 / 2 = 150. Depth passes through unchanged.
    kResult.x = GetViewWidth() * (x + 1.0f) / 2.0f;
    kResult.y = GetViewHeight() * (1.0f - y) / 2.0f;
    kResult.z = z;
    return kResult;
}

D3DXVECTOR3& CGraphics_System::HomoToScreenUp(D3DXVECTOR3& kResult, float x, float y, float z)
{
    kResult.x = GetViewWidth() * (x + 1.0f) / 2.0f;
    // The inverse of ScreenUpToHomo: y = -0.5 in a view 600 high gives 600 * 0.5 / 2 = 150,
    // counted from the bottom edge.
    kResult.y = GetViewHeight() * (y + 1.0f) / 2.0f;
    kResult.z = z;
    return kResult;
}

D3DXVECTOR3& CGraphics_System::ScreenToHomo(D3DXVECTOR3& kResult, const D3DXVECTOR3& kSource)
{
    // The components are passed by value, so kResult and kSource may be the same vector, here and
    // in the three overloads below.
    return ScreenToHomo(kResult, kSource.x, kSource.y, kSource.z);
}

D3DXVECTOR3& CGraphics_System::ScreenUpToHomo(D3DXVECTOR3& kResult, const D3DXVECTOR3& kSource)
{
    return ScreenUpToHomo(kResult, kSource.x, kSource.y, kSource.z);
}

D3DXVECTOR3& CGraphics_System::HomoToScreen(D3DXVECTOR3& kResult, const D3DXVECTOR3& kSource)
{
    return HomoToScreen(kResult, kSource.x, kSource.y, kSource.z);
}

D3DXVECTOR3& CGraphics_System::HomoToScreenUp(D3DXVECTOR3& kResult, const D3DXVECTOR3& kSource)
{
    return HomoToScreenUp(kResult, kSource.x, kSource.y, kSource.z);
}

// ---------------------------------------------------------------------------
// Device objects

DWORD CGraphics_System::GetDeviceReferenceCount()
{
    // All bits set marks a missing device, which keeps it apart from a real count.
    if (!m_lpDevice)
        return 0xFFFFFFFF;
    // Direct3D has no call to read the count, but Release returns the new one. Adding a reference
    // and giving it back leaves the count as it was and yields it.
    m_lpDevice->AddRef();
    return m_lpDevice->Release();
}

// Waits until the driver has caught up with the commands sent so far. It does nothing unless
// m_dDriverFlushStatus is 1 and the query exists on the device, which it does not between an
// invalidate and a restore.
Result CGraphics_System::FlushDriverCommandBuffer()
{
    if (m_dDriverFlushStatus != 1 || !m_lpQuery || !m_lpQuery->GetD3DQuery())
        return Res_Ok;
    IDirect3DQuery9* lpQuery = m_lpQuery->GetD3DQuery();
    lpQuery->Issue(D3DISSUE_END);
    // No data is asked for, just whether the event has been reached. The time limit keeps a stuck
    // or lost device from holding this thread for good.
    PollQueryData(lpQuery, nullptr, 0, MaxFlushMilliseconds);
    return Res_Ok;
}

Result CGraphics_System::CreateIndexBuffer(CGraphics_IndexBuffer* lpBuffer, DWORD dwIndexBits, DWORD dwKind,
                                           DWORD dwCount)
{
    if (!lpBuffer)
        return Res_Error;
    lpBuffer->SetGraphicsSystem(this);
    lpBuffer->Create(dwIndexBits, dwKind, dwCount);
    return Res_Ok;
}

Result CGraphics_System::CreateTexture(CGraphics_Texture* lpTexture, const wchar_t* lpPath, unsigned long dwFlags)
{
    if (!lpTexture)
        return Res_Error;
    // Name and system are set before Create, which takes just the flags and so has to find both in
    // the object. A null path becomes an empty name.
    lpTexture->SetName(lpPath ? lpPath : L"");
    lpTexture->SetGraphicsSystem(this);
    return lpTexture->Create(dwFlags);
}

Result CGraphics_System::CreateFontW(CGraphics_Font* lpFont, const wchar_t* lpPath, unsigned long dwFlags)
{
    if (!lpFont)
        return Res_Error;
    lpFont->SetName(lpPath ? lpPath : L"");
    lpFont->SetGraphicsSystem(this);
    // Passed on before Create, as the font draws through the system's shared sprite renderer.
    lpFont->SetSpriteRenderer(m_lpSpriteRenderer);
    // The cast selects the base class's Create with a single flags argument, which a Create
    // declared in the font class would hide by name.
    return static_cast<CSys_Resource*>(lpFont)->Create(dwFlags);
}

Result CGraphics_System::CreateVertexBuffer(CGraphics_VertexBuffer* lpBuffer, const unsigned long* lpDescription,
                                            unsigned long dwKind, unsigned long dwCount)
{
    if (!lpBuffer)
        return Res_Error;
    lpBuffer->SetGraphicsSystem(this);
    return lpBuffer->Create(lpDescription, dwKind, dwCount);
}

int CGraphics_System::BeginStandardVBRendering()
{
    CGraphics_VertexDeclaration* lpDeclaration = GetCommonVertexDeclaration();
    // Yields 0 when the common declaration is missing, so a caller can skip its drawing.
    return lpDeclaration && lpDeclaration->Begin() ? 1 : 0;
}

Result CGraphics_System::SetMaterialCreationData(const SMaterialCreationData& kData, int dRebuild)
{
    // Stored before the rebuild, so the materials are created again with the new data. With
    // dRebuild other than 1 existing materials stay as they are.
    m_kMaterialCreationData = kData;
    if (dRebuild == 1 && m_lpMaterialManager)
        m_lpMaterialManager->Enumerate(&CGraphics_System::RebuildMaterial, nullptr);
    return Res_Ok;
}

// Built again in place; the slot textures are held meanwhile so that the
// texture manager does not load them again.
Result CGraphics_System::RebuildMaterial(TResourceManager<CGraphics_Material>::THandleR& kMaterial, void*)
{
    CGraphics_Material* lpMaterial = kMaterial;
    if (!lpMaterial)
        return Res_Ok;
    TResourceManager<CGraphics_Texture>::THandleR kHeld[CGraphics_Material::NumSlots];
    // References are taken for each slot before Create, which may drop the material's own; without
    // them a texture used by this material alone could lose its last reference and be loaded from
    // disk again.
    for (unsigned long i = 0; i < CGraphics_Material::NumSlots; ++i)
        kHeld[i] = lpMaterial->GetTextureReference(i);
    lpMaterial->Create(0);
    for (TResourceManager<CGraphics_Texture>::THandleR& k : kHeld)
        k.Destroy();
    return Res_Ok;
}

// Holds the fragment list for reading during the object's life, so InitShaderFragments cannot
// empty it meanwhile. Several readers may run together. The lock is not recursive: a thread that
// calls InitShaderFragments while it has a reader waits for itself.
CGraphics_System::CFragmentReader::CFragmentReader(CGraphics_System* lp) : lpSystem(lp)
{
    if (lpSystem)
        AcquireSRWLockShared(&lpSystem->m_kFragmentLock);
}

CGraphics_System::CFragmentReader::~CFragmentReader()
{
    if (lpSystem)
        ReleaseSRWLockShared(&lpSystem->m_kFragmentLock);
}

Result CGraphics_System::InitShaderFragments(const wchar_t* lpFolder) { return InitShaderFragments(lpFolder, 1, 1); }

// Replaces the fragment list with the fragments found in a folder. The two numbers are ignored.
Result CGraphics_System::InitShaderFragments(const wchar_t* lpFolder, int, int)
{
    if (!m_lpFragmentList || !lpFolder)
        return Res_Error;
    TPArray<CSys_String, 128> kFiles;
    // The folder is read before the lock is taken, so readers are not held up by that part of the
    // work.
    GetFileList(lpFolder, &kFiles);
    AcquireSRWLockExclusive(&m_kFragmentLock);
    m_lpFragmentList->DeleteAll();
    for (unsigned long i = 0; i < kFiles.GetNumItems(); ++i)
    {
        const wchar_t* lpPath = kFiles[i]->Get();
        const wchar_t* lpDot = wcsrchr(lpPath, L'.');
        const wchar_t* lpName = lpPath;
        // Leaves lpName just behind the last separator of either kind, or at the start of a path
        // without one.
        for (const wchar_t* p = lpPath; *p; ++p)
            if (*p == L'\\' || *p == L'/')
                lpName = p + 1;
        // ".f" and ".fx" count; ".fxh" and ".fxo" do not.
        if (!lpDot || lpDot < lpName || wcsncmp(L".fx", lpDot, wcslen(lpDot)) != 0)
            continue;
        CGraphics_FragmentData* lpEntry = m_lpFragmentList->Add();
        // Leaves the loop rather than the method, so the lock is still released below; the
        // fragments read so far are kept.
        if (!lpEntry)
            break;
        lpEntry->kFileName = lpName;
        lpEntry->kCode.SetFilename(lpName);
        CFile_Parser kParser;
        // A file that cannot be read keeps its entry, with a name but no loaded code.
        if (kParser.Load(lpPath, 1) == Res_Ok)
            lpEntry->Load(&kParser, nullptr);
        lpEntry->kCode.SetFilename(lpName);
    }
    ReleaseSRWLockExclusive(&m_kFragmentLock);
    return Res_Ok;
}

// Notes a path for the next Present, which writes the file. A second call before that replaces the
// first path.
Result CGraphics_System::SaveScheduledBackBuffer(const wchar_t* lpPath)
{
    m_szScreenshotPath[0] = 0;
    if (lpPath)
    {
        // wcsncpy writes no terminator when the path fills the limit, so the last element is set
        // by hand. Longer paths are cut to 279 characters.
        wcsncpy(m_szScreenshotPath, lpPath, 279);
        m_szScreenshotPath[279] = 0;
    }
    m_dScreenshotScheduled = 1;
    return Res_Ok;
}

namespace
{
// The surface's pixels through system memory into a frame buffer (a
// multisampled back buffer is resolved into a plain target first); 32-bit
// formats only, a format without alpha gets opaque pixels.
Result CopySurface(IDirect3DDevice9* lpDevice, IDirect3DSurface9* lpSurface, CGraphics_FrameBuffer& kImage)
{
    D3DSURFACE_DESC kDesc;
    // The copy loop below reads each pixel as one DWORD, so other formats are turned away before
    // anything is created.
    if (FAILED(lpSurface->GetDesc(&kDesc)) || (kDesc.Format != D3DFMT_X8R8G8B8 && kDesc.Format != D3DFMT_A8R8G8B8))
        return Res_Error;
    IDirect3DSurface9* lpResolved = nullptr;
    IDirect3DSurface9* lpCopy = nullptr;
    IDirect3DSurface9* lpSource = lpSurface;
    HRESULT hr = D3D_OK;
    // GetRenderTargetData does not accept a multisampled source. StretchRect between two targets
    // of equal size resolves the samples into the plain one.
    if (kDesc.MultiSampleType != D3DMULTISAMPLE_NONE)
    {
        hr = lpDevice->CreateRenderTarget(kDesc.Width, kDesc.Height, kDesc.Format, D3DMULTISAMPLE_NONE, 0, FALSE,
                                          &lpResolved, nullptr);
        if (SUCCEEDED(hr))
            hr = lpDevice->StretchRect(lpSurface, nullptr, lpResolved, nullptr, D3DTEXF_NONE);
        lpSource = lpResolved;
    }
    // From here each step runs if the ones before it succeeded, so a failure anywhere falls
    // through to the releases at the end. The copy needs the source's size and format and has to
    // lie in system memory, as GetRenderTargetData demands.
    if (SUCCEEDED(hr))
        hr = lpDevice->CreateOffscreenPlainSurface(kDesc.Width, kDesc.Height, kDesc.Format, D3DPOOL_SYSTEMMEM, &lpCopy,
                                                   nullptr);
    if (SUCCEEDED(hr))
        hr = lpDevice->GetRenderTargetData(lpSource, lpCopy);
    D3DLOCKED_RECT kLocked;
    if (SUCCEEDED(hr))
        hr = lpCopy->LockRect(&kLocked, nullptr, D3DLOCK_READONLY);
    Result r = Res_Error;
    if (SUCCEEDED(hr))
    {
        if (kImage.Create(kDesc.Width, kDesc.Height) == Res_Ok)
        {
            // The top byte of an X8 pixel is undefined, so it is forced to 255: 0x00123456 becomes
            // 0xFF123456. For A8R8G8B8 the OR with 0 keeps the pixel's own alpha.
            const unsigned long dwAlpha = kDesc.Format == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0;
            for (UINT y = 0; y < kDesc.Height; ++y)
            {
                // Rows are stepped by the pitch in bytes, which may be larger than the width times
                // 4; stepping by the width would then slant the picture.
                const DWORD* lpRow = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(kLocked.pBits) +
                                                                    static_cast<size_t>(y) * kLocked.Pitch);
                for (UINT x = 0; x < kDesc.Width; ++x)
                    kImage.SetColor(x, y, lpRow[x] | dwAlpha);
            }
            r = Res_Ok;
        }
        lpCopy->UnlockRect();
    }
    // Reached on success and failure alike; both pointers start as null, so whatever was created
    // is released.
    if (lpCopy)
        lpCopy->Release();
    if (lpResolved)
        lpResolved->Release();
    return r;
}
} // namespace

// Writes the back buffer to a file, as TGA in the editor and as PNG otherwise. Failing to save is
// logged but still returns Res_Ok, so a lost screenshot does not disturb the frame in Present.
Result CGraphics_System::SaveBackBuffer(const wchar_t* lpPath)
{
    if (!m_lpSwapChain || !lpPath)
        return Res_Ok;
    IDirect3DSurface9* lpBack = nullptr;
    if (FAILED(m_lpSwapChain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &lpBack)) || !lpBack)
        return Res_Ok;
    // The editor's screenshots are TGA files, which the platform's image
    // writer cannot make: they go through our own frame-buffer writer.
    Result r = Res_Error;
    if (gbEditor == 1)
    {
        CGraphics_FrameBuffer kImage;
        if (CopySurface(m_lpDevice, lpBack, kImage) == Res_Ok)
            r = kImage.SaveToFile(lpPath, FrameBuffer_FormatTGA);
    }
    else if (SUCCEEDED(D3DXSaveSurfaceToFileW(lpPath, D3DXIFF_PNG, lpBack, nullptr, nullptr)))
        r = Res_Ok;
    // GetBackBuffer added a reference. Keeping it would hold on to the back buffer and make the
    // next device reset fail.
    lpBack->Release();
    if (r != Res_Ok)
    {
        wchar_t szPath[1024];
        EscapeHtml(lpPath, szPath, 1024);
        GraphicsLog(Log_Error, L"Core::CGraphics_System: could not save the back buffer to %s", szPath);
    }
    return Res_Ok;
}
