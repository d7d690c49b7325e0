// A Direct3D query.
#include "core_graphics_query.h"
#include "core_graphics_system.h"
#include "core_graphics_log.h"

// S_FALSE is the one answer that keeps the loop going, since it means the GPU has not finished.
// S_OK gives Res_Ok, and any error, a lost device for instance, ends the wait at once with
// Res_Error.
Result PollQueryData(IDirect3DQuery9* lpQuery, void* lpData, DWORD dwSize, DWORD dwMilliseconds)
{
    const DWORD dwStart = GetTickCount();
    for (;;)
    {
        HRESULT hr = lpQuery->GetData(lpData, dwSize, D3DGETDATA_FLUSH);
        if (hr != S_FALSE)
            return hr == S_OK ? Res_Ok : Res_Error;
        // The unsigned difference stays right when the tick counter wraps: a start of 0xFFFFFFF0
        // and a current 0x10 give 32 ms. The test follows a poll, so a limit of 0 still asks once.
        if (GetTickCount() - dwStart >= dwMilliseconds)
            return Res_Error;
        Sleep(0);
    }
}

CGraphics_Query::CGraphics_Query() : m_lpQuery(nullptr), m_dwResult(0), m_eType(D3DQUERYTYPE_OCCLUSION) {}

CGraphics_Query::~CGraphics_Query()
{
    Invalidate();
}

Result CGraphics_Query::Create(CGraphics_System* lpSystem)
{
    SetGraphicsSystem(lpSystem);
    return Restore();
}

Result CGraphics_Query::Restore()
{
    if (!m_lpGraphicsSystem || !m_lpGraphicsSystem->GetDevice())
        return Res_Error;
    // CreateQuery below overwrites the pointer, so an earlier query has to be released first.
    Invalidate();
    IDirect3DDevice9* lpDevice = m_lpGraphicsSystem->GetDevice();
    // With a null output pointer Direct3D only reports whether the type is supported and creates
    // nothing. An unsupported type still gives Res_Ok; m_lpQuery stays null and Begin, End and
    // WaitResults then do nothing.
    if (lpDevice->CreateQuery(m_eType, nullptr) == D3DERR_NOTAVAILABLE)
    {
        GraphicsLog(Log_Normal, L"...device does not support occlusion queries");
        return Res_Ok;
    }
    if (FAILED(lpDevice->CreateQuery(m_eType, &m_lpQuery)))
        m_lpQuery = nullptr;
    return Res_Ok;
}

Result CGraphics_Query::Invalidate()
{
    if (m_lpQuery)
    {
        m_lpQuery->Release();
        m_lpQuery = nullptr;
    }
    return Res_Ok;
}

Result CGraphics_Query::Destroy()
{
    return Invalidate();
}

Result CGraphics_Query::Begin()
{
    if (m_lpQuery)
        m_lpQuery->Issue(D3DISSUE_BEGIN);
    return Res_Ok;
}

Result CGraphics_Query::End()
{
    if (m_lpQuery)
        m_lpQuery->Issue(D3DISSUE_END);
    return Res_Ok;
}

Result CGraphics_Query::WaitResults(void* lpBuffer)
{
    // Without a query GetResults keeps its last value, 0 from the constructor.
    if (!m_lpQuery)
        return Res_Ok;
    // Bounded: a query that never completes (a lost device, a query whose
    // end was never issued) must not hang the caller.
    if (m_eType == D3DQUERYTYPE_OCCLUSION)
        PollQueryData(m_lpQuery, &m_dwResult, sizeof(DWORD), MaxWaitMilliseconds);
    else if (m_eType == D3DQUERYTYPE_CACHEUTILIZATION && lpBuffer)
        PollQueryData(m_lpQuery, lpBuffer, 8, MaxWaitMilliseconds);
    return Res_Ok;
}
