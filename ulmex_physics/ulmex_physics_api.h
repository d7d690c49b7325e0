// Shared definitions of the physics library: the export macro and the
// holder that every class using physics mixes in.
#pragma once

#include "core_api.h"

#ifdef ULMEX_PHYSICS_EXPORTS
#define ULMEX_PHYSICS_API __declspec(dllexport)
#else
#define ULMEX_PHYSICS_API __declspec(dllimport)
#endif

class CPhysics_System;

// Collision groups of the physics world: static geometry (terrain, static
// actors) and dynamic actors; controllers move against both.
enum
{
    PhysicsGroup_Static = 1,
    PhysicsGroup_Dynamic = 2,
    PhysicsGroups_ControllerMask = (1 << PhysicsGroup_Static) | (1 << PhysicsGroup_Dynamic),
};

class ULMEX_PHYSICS_API CPhysics_System_Object
{
public:
    CPhysics_System_Object() : lpPhysicsSystem(nullptr) {}
    // Stores the system (not owned); always Res_Ok.
    Result SetPhysicsSystem(CPhysics_System* lpSystem)
    {
        lpPhysicsSystem = lpSystem;
        return Res_Ok;
    }
    CPhysics_System* GetPhysicsSystem() const { return lpPhysicsSystem; }

protected:
    CPhysics_System* lpPhysicsSystem;
};
