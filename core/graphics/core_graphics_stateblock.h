// A captured block of all device states, saved before and re-applied after
// drawing that changes states freely.
#pragma once

#include <windows.h>
#include <d3d9.h>

#include "core_graphics_system_object.h"

class CORE_API CGraphics_StateBlock : public CGraphics_System_Object
{
public:
    CGraphics_StateBlock();
    ~CGraphics_StateBlock() override;

    Result Create(CGraphics_System* lpSystem);
    Result Begin();
    Result End();
    Result Invalidate();
    Result Restore();
    Result Destroy();

    IDirect3DStateBlock9* GetD3DStateBlock() const { return m_lpStateBlock; }

private:
    IDirect3DStateBlock9* m_lpStateBlock;
};
