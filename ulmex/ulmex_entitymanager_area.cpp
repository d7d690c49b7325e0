// Area, ray, projector and trail-caster components: small records that the
// level reads once a frame, with the area's fade and cached-area operations.
#include "ulmex_entitymanager.h"
#include "ulmex_entitymanager_loader_internal.h"

// Resets, steps and loads four small component kinds: areas, rays, projectors and trail casters.
// Each loader passes BuildLinked two lambdas, one that counts and adds the component to the entity
// and one that fills it from the graph node. An area's type then decides which call serves it:
// StepFade moves only a fade area, GetCachedArea answers only for a cached one.
typedef CEngine_EntityManager EM;
using namespace EntityLoad;

// ---------------------------------------------------------------------------
// Area
// ---------------------------------------------------------------------------
EM::CEM_Entity_Area::CEM_Entity_Area() : CEM_Component(Code_Area), fFade(1.0f), wType(Type_Fade)
{
    // A box without volume contains no point, so nothing is inside until a real one is set.
    aabbArea = CMath_AABB(CMath_Vector3(0.0f, 0.0f, 0.0f), CMath_Vector3(0.0f, 0.0f, 0.0f));
}

int EM::CEM_Entity_Area::Contains(const CMath_Vector3& vLocal) const
{
    // The minimum is outside and the maximum inside, so two boxes sharing a face never both claim
    // a point on it. From 0 to 4, 0 fails and 4 passes.
    for (int i = 0; i < 3; ++i)
        if (!(vLocal.f[i] > aabbArea.kMinimum.f[i] && vLocal.f[i] <= aabbArea.kMaximum.f[i]))
            return 0;
    return 1;
}

Result EM::CEM_Entity_Area::StepFade(const CMath_VectorSpace& vsEntity, const CMath_Vector3& vCamera)
{
    if (wType != Type_Fade)
        return Res_Ok;
    // The camera is taken into the entity's space because the box is kept there. The step is per
    // call, not per second, so the fade speed follows the call rate.
    float f = fFade + (Contains(vsEntity.GetLocalPosition(vCamera)) ? -FadeStep : FadeStep);
    fFade = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
    return Res_Ok;
}

Result EM::CEM_Entity_Area::GetCachedArea(const CMath_VectorSpace& vsEntity, CEM_Entity* lpRoot,
                                          SCachedArea& kOut) const
{
    // For other types kOut is left untouched.
    if (wType != Type_Cached)
        return Res_Error;
    kOut.vsGlobal = vsEntity;
    kOut.lpRoot = lpRoot;
    kOut.aabbArea = aabbArea;
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Ray, projector, trail caster
// ---------------------------------------------------------------------------
Result EM::CEM_Entity_Ray::Remove()
{
    // The base clears the shared node state; the sizes are reset here because a pooled node is
    // handed out again.
    CEM_EntityNode::Remove();
    fHeight = 10.0f;
    fLength = 10.0f;
    fWidth = 3.0f;
    return Res_Ok;
}

EM::CEM_Entity_Projector::CEM_Entity_Projector()
    : CEM_Component(Code_Projector), vExtent(1.0f, 1.0f, 1.0f), fRotation(0.0f), vColor(1.0f, 1.0f, 1.0f, 1.0f)
{
}

Result EM::CEM_Entity_Projector::Remove()
{
    CEM_EntityNode::Remove();
    hMaterial.Destroy();
    vExtent = CMath_Vector3(1.0f, 1.0f, 1.0f);
    fRotation = 0.0f;
    return Res_Ok;
}

EM::CEM_Entity_TrailCaster::CEM_Entity_TrailCaster()
    : CEM_Component(Code_TrailCaster), dwHead(0), dwNumSegments(0), vEnd(0.0f, 0.0f, 0.0f)
{
}

Result EM::CEM_Entity_TrailCaster::Remove()
{
    CEM_EntityNode::Remove();
    dwNumSegments = 0;
    return Res_Ok;
}

Result EM::CEM_Entity_Projector::SetFade(float fFade)
{
    // Alpha fades with the colour, and the value is not clamped.
    vColor = CMath_Vector4(fFade, fFade, fFade, fFade);
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Loader: "Area", "Ray", "Projector", "Trail Caster"
// ---------------------------------------------------------------------------
Result EM::_CreateFromMemory_Area(SLoad& kLoad, unsigned long dwNode, CEM_Entity* lpEntity)
{
    BuildLinked(
        kLoad, dwNode, Node_Area,
        [&] {
            _Count(Count_Areas);
            return lpEntity->AddAreaComponent();
        },
        [&](TNode<CEM_Entity_Area>* lpArea, CSys_DataNode* lpNode) {
            const CMath_Vector3 vMin = ArgOffset(lpNode);
            const CMath_Vector3 vSize(ArgSize(lpNode, L"width"), ArgSize(lpNode, L"height"),
                                      ArgSize(lpNode, L"length"));
            // The offset is the minimum corner, not the centre: (1, 0, 2) with size (4, 3, 5)
            // reaches to (5, 3, 7).
            lpArea->aabbArea = CMath_AABB(vMin, vMin + vSize);
            // Stored unchecked: a value that is neither Type_Fade nor Type_Cached makes StepFade
            // do nothing and GetCachedArea fail.
            lpArea->wType = static_cast<WORD>(ArgInt(lpNode, L"type") & 0xFFFF);
            lpArea->fFade = 1.0f;
        });
    return Res_Ok;
}

Result EM::_CreateFromMemory_Ray(SLoad& kLoad, unsigned long dwNode, CEM_Entity* lpEntity)
{
    BuildLinked(
        kLoad, dwNode, Node_Ray,
        [&] {
            _Count(Count_Rays);
            return lpEntity->AddRayComponent();
        },
        [&](TNode<CEM_Entity_Ray>* lpRay, CSys_DataNode* lpNode) {
            // Sizes out of range are pulled in, not refused: 0.5 becomes 1 and 30 becomes 20.
            lpRay->fHeight = Clamp(ArgFloat(lpNode, L"height"), 1.0f, 20.0f);
            lpRay->fLength = Clamp(ArgFloat(lpNode, L"length"), 1.0f, 20.0f);
            lpRay->fWidth = Clamp(ArgFloat(lpNode, L"width"), 1.0f, 20.0f);
        });
    return Res_Ok;
}

Result EM::_CreateFromMemory_Projector(SLoad& kLoad, unsigned long dwNode, CEM_Entity* lpEntity)
{
    BuildLinked(
        kLoad, dwNode, Node_Projector,
        [&] {
            _Count(Count_Projectors);
            return lpEntity->AddProjectorComponent();
        },
        [&](TNode<CEM_Entity_Projector>* lpProjector, CSys_DataNode* lpNode) {
            LoadRootMaterial(_Materials(), lpProjector->hMaterial, ArgText(lpNode, L"material"));
            const float fRadius = Clamp(ArgFloat(lpNode, L"radius"), 0.1f, 50.0f);
            // One radius serves x and z: radius 80 and height 0 give (50, 0.1, 50).
            lpProjector->vExtent = CMath_Vector3(fRadius, Clamp(ArgFloat(lpNode, L"height"), 0.1f, 50.0f), fRadius);
            lpProjector->fRotation = Clamp(ArgFloat(lpNode, L"rotation"), 0.1f, 50.0f);
            // Remove leaves vColor alone, so this returns a reused projector to full white after
            // an earlier SetFade.
            lpProjector->vColor = CMath_Vector4(1.0f, 1.0f, 1.0f, 1.0f);
        });
    return Res_Ok;
}

Result EM::_CreateFromMemory_TrailCaster(SLoad& kLoad, unsigned long dwNode, CEM_Entity* lpEntity)
{
    BuildLinked(
        kLoad, dwNode, Node_TrailCaster,
        [&] {
            _Count(Count_TrailCasters);
            return lpEntity->AddTrailCasterComponent();
        },
        [&](TNode<CEM_Entity_TrailCaster>* lpTrail, CSys_DataNode* lpNode) {
            lpTrail->vEnd =
                CMath_Vector3(ArgFloat(lpNode, L"end_x"), ArgFloat(lpNode, L"end_y"), ArgFloat(lpNode, L"end_z"));
            // Remove resets the segment count but not the head, so a reused node gets it here.
            lpTrail->dwHead = 0;
        });
    return Res_Ok;
}
