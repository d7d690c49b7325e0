// A captured block of all device states.
#include "core_graphics_stateblock.h"
#include "core_graphics_system.h"
#include "core_graphics_log.h"

// Wraps one Direct3D state block: Begin captures the device's current states into it and End
// applies that capture again. Create stores the system and leaves the building to Restore, which
// also rebuilds the block after Invalidate has dropped it. The block must be gone before a device
// reset, because Direct3D 9 refuses to reset while one exists.
CGraphics_StateBlock::CGraphics_StateBlock() : m_lpStateBlock(nullptr) {}

CGraphics_StateBlock::~CGraphics_StateBlock()
{
    Destroy();
}

Result CGraphics_StateBlock::Create(CGraphics_System* lpSystem)
{
    Destroy();
    if (!lpSystem)
        return Res_Error;
    SetGraphicsSystem(lpSystem);
    return Restore();
}

Result CGraphics_StateBlock::Restore()
{
    if (!m_lpGraphicsSystem || !m_lpGraphicsSystem->GetDevice())
        return Res_Error;
    // Released first, or a second Restore would overwrite the pointer and leak the old block.
    Destroy();
    if (FAILED(m_lpGraphicsSystem->GetDevice()->CreateStateBlock(D3DSBT_ALL, &m_lpStateBlock)))
    {
        m_lpStateBlock = nullptr;
        GraphicsLog(Log_Error, L"Core::CGraphics_RenderTarget: failed to create state block");
        return Res_Error;
    }
    return Res_Ok;
}

Result CGraphics_StateBlock::Begin()
{
    if (!m_lpStateBlock)
        return Res_Error;
    m_lpStateBlock->Capture();
    return Res_Ok;
}

Result CGraphics_StateBlock::End()
{
    if (!m_lpStateBlock)
        return Res_Error;
    m_lpStateBlock->Apply();
    return Res_Ok;
}

Result CGraphics_StateBlock::Invalidate()
{
    return Destroy();
}

Result CGraphics_StateBlock::Destroy()
{
    if (m_lpStateBlock)
    {
        m_lpStateBlock->Release();
        m_lpStateBlock = nullptr;
    }
    return Res_Ok;
}
