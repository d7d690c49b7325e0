// Physics and spring-system components: a collision shape that becomes a
// static actor of the physics system, and a shared cloth mesh with its
// material and scale.
#include "ulmex_entitymanager.h"
#include "ulmex_entitymanager_loader_internal.h"

#include "core_system_init.h"
#include "ulmex_physics_system.h"

// Builds collision and cloth components from graph nodes, and collision actors from the finished
// components. The loader functions only record shape, size and offset; no actor exists until
// CreateActor is called, which places it by vsGlobal, so that has to be up to date by then.
// Components come from pools and are used again, so Remove and the loader between them put back
// the values a former use left behind.
typedef CEngine_EntityManager EM;
using namespace EntityLoad;

// ---------------------------------------------------------------------------
// Physics
// ---------------------------------------------------------------------------
EM::CEM_Entity_Physics::CEM_Entity_Physics()
    : CEM_Component(Code_Physics), lpPhysicsSystem(nullptr), wShape(Shape_None), vOffset(0.0f, 0.0f, 0.0f),
      vDimensions(0.0f, 0.0f, 0.0f, 0.0f), lpTriangleMesh(nullptr)
{
}

EM::CEM_Entity_Physics::~CEM_Entity_Physics() { Destroy(); }

// Lets go of the actor only. Shape, sizes and offset stay, so CreateActor can build it again from
// the same data.
Result EM::CEM_Entity_Physics::Destroy()
{
    hActor.Destroy();
    return Res_Ok;
}

Result EM::CEM_Entity_Physics::Remove()
{
    CEM_EntityNode::Remove();
    hActor.Destroy();
    // The pointer is dropped without destroying the mesh, which came from the physics system.
    // Shape and sizes keep their old values here; the loader resets them when it fills the
    // component again.
    lpTriangleMesh = nullptr;
    return Res_Ok;
}

Result EM::CEM_Entity_Physics::CreateActor()
{
    if (!lpPhysicsSystem)
        return Res_Error;
    // The old actor goes before the checks, so after a failure past this point the component has
    // no actor rather than an outdated one.
    hActor.Destroy();
    // Relies on the order of the shape constants: box first, mesh last. Because of this check the
    // default branch of the switch below can only mean a mesh.
    if (wShape < Shape_Box || wShape > Shape_Mesh)
        return Res_Error;
    if (wShape == Shape_Mesh && (!lpTriangleMesh || !lpTriangleMesh->lpMesh))
    {
        if (Log)
            Log->Write(Log_Warning,
                       L"CEM_Entity_Physics::CreateActor...mesh shape \"%s\" has no triangle mesh; "
                       L"no actor built",
                       lpTriangleMesh ? lpTriangleMesh->szName : L"");
        return Res_Error;
    }
    lpPhysicsSystem->AddActor(hActor, vsGlobal.kPosition, vsGlobal.kRight, vsGlobal.kUp, vsGlobal.kFront);
    // The result of AddActor is not looked at; the handle shows whether there is an actor to add
    // shapes to.
    if (!hActor.IsValid())
        return Res_Error;
    const CMath_Vector3 vSize(vDimensions.x, vDimensions.y, vDimensions.z);
    switch (wShape)
    {
        // Half the size is added to the offset, so vOffset is a corner of the box and not its
        // centre. A box of 2 x 4 x 6 at offset 0 passes the centre (1, 2, 3) and the half sizes 1,
        // 2 and 3.
        case Shape_Box: hActor->AddBox(vOffset + vSize * 0.5f, vSize.x * 0.5f, vSize.y * 0.5f, vSize.z * 0.5f); break;
        case Shape_Sphere:
            // The physics system moves a sphere half a radius towards -x of the
            // centre it is given, so the sphere ends up centred at vOffset.
            hActor->AddSphere(vOffset + vSize * 0.5f, vSize.x);
            break;
        case Shape_Capsule:
            // Raised by half the height, so a height of 2 puts the centre 1 above vOffset. Radius
            // and height are passed whole, unlike the half sizes of the box.
            hActor->AddCapsule(vOffset + CMath_Vector3(0.0f, vSize.y * 0.5f, 0.0f), vSize.x, vSize.y);
            break;
        default: hActor->AddMesh(vOffset, lpTriangleMesh); break;
    }
    // Has to come after the shape is added, since this call makes the actor from it.
    if (hActor->Create(1) != Res_Ok)
    {
        // The system refused the shape or its placement: keep no actor.
        hActor.Destroy();
        return Res_Error;
    }
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Spring system
// ---------------------------------------------------------------------------
EM::CEM_Entity_SpringSystem::CEM_Entity_SpringSystem() : CEM_Component(Code_SpringSystem), vScale(1.0f, 1.0f, 1.0f) {}

// Puts the scale back to the constructor's 1, so a component used again does not start with the
// old one.
Result EM::CEM_Entity_SpringSystem::Remove()
{
    CEM_EntityNode::Remove();
    hMaterial.Destroy();
    hSpring.Destroy();
    vScale = CMath_Vector3(1.0f, 1.0f, 1.0f);
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Loader: "Physics Box/Sphere/Capsule/Mesh" (one scan) and "Spring System"
// ---------------------------------------------------------------------------
Result EM::_CreateFromMemory_Physics(SLoad& kLoad, unsigned long dwNode, CEM_Entity* lpEntity)
{
    // One pass over four node types instead of one ForEachLinked per type, so components are
    // created in link order whatever their shape. The range test needs the node types from box to
    // mesh to be consecutive, with no other type between them.
    for (const SLoad::SIncoming* p = kLoad.Begin(dwNode); p != kLoad.End(dwNode); ++p)
    {
        const unsigned long dwType = kLoad.Type(p->dwSource);
        if (p->dwSource == dwNode || dwType < Node_PhysicsBox || dwType > Node_PhysicsMesh)
            continue;
        // Counted before the component is requested, so a node that gets none is still in the
        // count.
        _Count(Count_Physics);
        TNode<CEM_Entity_Physics>* lpPhysics = lpEntity->AddPhysicsComponent();
        if (!lpPhysics)
            continue;
        CSys_DataNode* lpNode = kLoad.Node(p->dwSource);
        lpPhysics->vDimensions = CMath_Vector4(0.0f, 0.0f, 0.0f, 0.0f);
        lpPhysics->wShape = CEM_Entity_Physics::Shape_None;
        lpPhysics->lpPhysicsSystem = GetPhysicsSystem();
        lpPhysics->lpTriangleMesh = nullptr;
        lpPhysics->SetName(ArgText(lpNode, L"nodename"));
        lpPhysics->vOffset = ArgOffset(lpNode);
        CMath_Vector4& d = lpPhysics->vDimensions;
        switch (dwType)
        {
            case Node_PhysicsBox:
                // ArgSize never gives zero: a missing width reads as 0 and becomes 0.05, and 5000
                // becomes 2000.
                d.x = ArgSize(lpNode, L"width");
                d.y = ArgSize(lpNode, L"height");
                d.z = ArgSize(lpNode, L"length");
                lpPhysics->wShape = CEM_Entity_Physics::Shape_Box;
                break;
            case Node_PhysicsSphere:
                // Only x is set. The other sizes stay 0, so the half size that CreateActor adds
                // moves the centre along x alone: a radius of 2 gives (1, 0, 0).
                d.x = ArgSize(lpNode, L"radius");
                lpPhysics->wShape = CEM_Entity_Physics::Shape_Sphere;
                break;
            case Node_PhysicsCapsule:
                d.x = ArgSize(lpNode, L"radius");
                d.y = ArgSize(lpNode, L"height");
                lpPhysics->wShape = CEM_Entity_Physics::Shape_Capsule;
                break;
            default: {
                const wchar_t* lpMesh = ArgText(lpNode, L"mesh");
                // Without a path or a physics system the mesh stays null while the shape is still
                // set to mesh; CreateActor then logs a warning and refuses it.
                if (lpMesh && lpMesh[0] && GetPhysicsSystem())
                    lpPhysics->lpTriangleMesh = GetPhysicsSystem()->CreateTriangleMesh(lpMesh);
                lpPhysics->wShape = CEM_Entity_Physics::Shape_Mesh;
                break;
            }
        }
    }
    return Res_Ok;
}

Result EM::_CreateFromMemory_SpringSystem(SLoad& kLoad, unsigned long dwNode, CEM_Entity* lpEntity)
{
    BuildLinked(
        kLoad, dwNode, Node_SpringSystem,
        [&] {
            _Count(Count_SpringSystems);
            return lpEntity->AddSpringSystemComponent();
        },
        [&](TNode<CEM_Entity_SpringSystem>* lpSpring, CSys_DataNode* lpNode) {
            // A missing spring system is only logged. The component stays in the entity and still
            // gets its scale and material.
            if (CPhysics_SpringSystem* lpSprings = GetSpringSystem())
                lpSprings->CreateResource(lpSpring->hSpring, static_cast<unsigned long>(ArgInt(lpNode, L"type")), 0);
            else
                LoaderLog(Log_Normal,
                          L"CEngine_EntityManager::CreateEntityFromMemory...failed to create spring system object, "
                          L"lpscs == NULL",
                          nullptr, 0);
            // A missing scale argument reads as 0 and is raised to 0.01; it does not fall back to
            // 1.
            lpSpring->vScale = CMath_Vector3(Clamp(ArgFloat(lpNode, L"scale_x"), 0.01f, 10.0f),
                                             Clamp(ArgFloat(lpNode, L"scale_y"), 0.01f, 10.0f),
                                             Clamp(ArgFloat(lpNode, L"scale_z"), 0.01f, 10.0f));
            LoadRootMaterial(_Materials(), lpSpring->hMaterial, ArgText(lpNode, L"material"));
        });
    return Res_Ok;
}
