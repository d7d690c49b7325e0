// A Direct3D query: occlusion by default, the graphics system's own one is
// an event query.
#pragma once

#include <windows.h>
#include <d3d9.h>

#include "core_graphics_system_object.h"

class CORE_API CGraphics_Query : public CGraphics_System_Object
{
public:
    CGraphics_Query();
    ~CGraphics_Query() override;

    Result Create(CGraphics_System* lpSystem);
    Result Restore();
    Result Invalidate();
    Result Destroy();
    Result Begin();
    Result End();
    Result WaitResults(void* lpBuffer);
    unsigned long GetResults() const { return m_dwResult; }

    D3DQUERYTYPE GetQueryType() const { return m_eType; }
    Result SetQueryType(D3DQUERYTYPE eType)
    {
        m_eType = eType;
        return Res_Ok;
    }
    IDirect3DQuery9* GetD3DQuery() const { return m_lpQuery; }

    // Longest time a wait for query data may take before it gives up.
    enum { MaxWaitMilliseconds = 2000 };

private:
    IDirect3DQuery9* m_lpQuery;
    unsigned long m_dwResult;
    D3DQUERYTYPE m_eType;
};

// Polls a query's data with the flush flag while it answers S_FALSE, for at
// most dwMilliseconds; 1 when the data arrived.
Result PollQueryData(IDirect3DQuery9* lpQuery, void* lpData, DWORD dwSize, DWORD dwMilliseconds);
