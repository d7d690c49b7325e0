// Mix-ins of every drawing object: the graphics system and the sprite
// renderer it draws with.
#pragma once

#include "core_api.h"

// Drawing objects carry plain pointers to the system and the sprite renderer, set from outside
// after construction; forward declarations are enough for that.
class CGraphics_System;
class CGraphics_SpriteRenderer;

// The pointer is not owned: the destructor clears it and deletes nothing.
class CORE_API CGraphics_System_Object
{
public:
    CGraphics_System_Object() : m_lpGraphicsSystem(nullptr) {}
    virtual ~CGraphics_System_Object() { m_lpGraphicsSystem = nullptr; }

    CGraphics_System* GetGraphicsSystem() const { return m_lpGraphicsSystem; }
    // Null is accepted and detaches the object.
    Result SetGraphicsSystem(CGraphics_System* lpSystem)
    {
        m_lpGraphicsSystem = lpSystem;
        return Res_Ok;
    }

protected:
    CGraphics_System* m_lpGraphicsSystem;
};

// Has no virtual destructor, so do not delete an object through this type.
class CORE_API CGraphics_SpriteObject
{
public:
    CGraphics_SpriteObject() : m_lpSpriteRenderer(nullptr) {}

    CGraphics_SpriteRenderer* GetSpriteRenderer() const { return m_lpSpriteRenderer; }
    Result SetSpriteRenderer(CGraphics_SpriteRenderer* lpRenderer)
    {
        m_lpSpriteRenderer = lpRenderer;
        return Res_Ok;
    }

protected:
    CGraphics_SpriteRenderer* m_lpSpriteRenderer;
};
