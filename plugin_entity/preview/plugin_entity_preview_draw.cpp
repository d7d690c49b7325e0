// The preview level's drawing: the entities under a circling shadow light
// with their boxes, and the overlays that show an entity's hidden parts:
// the hierarchy with type icons and axis tripods, physics shapes, areas,
// projector volumes, ray beams, spring cloth and trail ribbons.
//
// Matrices compose left to right (row vectors): shape matrix, then the
// rotation of the frame (its axes), the translation to its position, the
// parent matrix and the camera matrix. The primitive renderer's line box
// spans 0 ... 1, its solid box -1 ... 1.
//
// Sections:
//   helpers
//   entities and boxes
//   hierarchy and icons
//   physics shapes and areas
//   projectors, rays, springs and trails
#include "plugin_entity_preview_level.h"

#include <d3d9.h>

#include <cmath>
#include <vector>

#include "core_graphics_camera.h"
#include "core_graphics_linerenderer.h"
#include "core_graphics_model.h"
#include "core_graphics_primitiverenderer.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"
#include "core_gui_nodeworkspace.h"
#include "core_system_timer.h"
#include "ulmex_physics_springrenderer.h"
#include "ulmex_physics_springsystem.h"
#include "ulmex_postprocessor.h"
#include "ulmex_scenedata.h"

// ---- helpers -------------------------------------------------------------------

namespace
{
typedef CEngine_EntityManager EM;
typedef CGraphics_PrimitiveRenderer PR;

const CMath_Color Yellow(1.0f, 1.0f, 0.0f, 1.0f);
const CMath_Color Blue(0.0f, 0.0f, 1.0f, 1.0f);
const CMath_Color Red(1.0f, 0.0f, 0.0f, 1.0f);
const CMath_Color Fill(1.0f, 0.0f, 0.2f, 0.5f);
const CMath_Color Orange(1.0f, 0.5f, 0.0f, 1.0f);
const CMath_Color Green(0.0f, 1.0f, 0.0f, 1.0f);
const CMath_Color White(1.0f, 1.0f, 1.0f, 1.0f);
const float HalfPi = 1.5707964f;
// The icon's edge on the screen, the same at any distance because icons are placed after
// projection.
const float IconSize = 32.0f;
const float CellWidth = 0.125f;

// Steps through the link of the TNode<T> base, so a walk stays in the list of that one type. p
// must not be null; a null result ends the list.
template <class T> T* Next(T* p) { return static_cast<TNode<T>*>(p)->lpNext; }

// A frame's rotation followed by the translation to its position.
CMath_Matrix4x4 Placement(const CMath_VectorSpace& vs) { return vs.GetModelMatrix() * MatrixTranslate(vs.kPosition); }

// Scaling comes first so that the size does not stretch the offset. For a = (-1, 0, 0) and b = (1,
// 2, 3) the scale is (2, 2, 3), and the unit corner (1, 1, 1) goes to (2, 2, 3) and then to (1, 2,
// 3), which is b.
CMath_Matrix4x4 LineBox(const CMath_Vector3& a, const CMath_Vector3& b) { return MatrixScale(b - a) * MatrixTranslate(a); }

// The solid box (-1 ... 1) over a ... b.
CMath_Matrix4x4 SolidBox(const CMath_Vector3& a, const CMath_Vector3& b)
{
    // The shift takes -1 ... 1 to 0 ... 2 and the halving to 0 ... 1, the range LineBox expects,
    // so a solid box and a line box over the same corners coincide.
    return MatrixTranslate(1.0f, 1.0f, 1.0f) * MatrixScale(0.5f) * LineBox(a, b);
}

// A null result covers both a missing system and a missing renderer, so callers need one test for
// the two.
PR* PrimitivesOf(CGraphics_System* lpSystem) { return lpSystem ? lpSystem->GetPrimitiveRenderer() : nullptr; }

void SetFillMode(CGraphics_System* lpSystem, DWORD dwMode)
{
    // Without a system or a device the fill mode is left alone. The state stays set on the device,
    // so whoever changes it has to put solid back.
    if (IDirect3DDevice9* d = lpSystem ? lpSystem->GetDevice() : nullptr)
        d->SetRenderState(D3DRS_FILLMODE, dwMode);
}

// The screen point of a world point; false behind the camera.
bool Project(CGraphics_System* lpSystem, CGraphics_Camera* lpCamera, const CMath_Vector3& p, float& x, float& y)
{
    const CMath_Matrix4x4& m = lpCamera->GetCameraMatrix();
    // The row vector times the fourth column is w, which is positive in front of the camera.
    // Writing the test as a negated "greater than" also rejects a NaN, which a plain "less or
    // equal" would let through.
    if (!(p.x * m.f[3] + p.y * m.f[7] + p.z * m.f[11] + m.f[15] > 0.0f))
        return false;
    const CMath_Vector3 h = PushInMatrix(p, m);
    D3DXVECTOR3 s;
    lpSystem->HomoToScreen(s, h.x, h.y, h.z);
    x = s.x;
    y = s.y;
    // x and y are already written at this point, so a caller may use them only after a true
    // result.
    return std::isfinite(x) && std::isfinite(y);
}

// The scene record with its flag word cleared for a pass; the destructor
// puts the whole record back.
class CSavedScene
{
public:
    // The copy is made in the initialiser list, before the body clears the flag, so the saved
    // record holds the caller's value. lpData must not be null and must outlive this object.
    explicit CSavedScene(SSceneRenderData* lpData) : lpScene(lpData), kSaved(*lpData) { lpData->dwShadowMode = 0; }
    ~CSavedScene() { *lpScene = kSaved; }
    // A copy would write the saved record back a second time, possibly over later changes, so
    // copying is ruled out.
    CSavedScene(const CSavedScene&) = delete;
    CSavedScene& operator=(const CSavedScene&) = delete;

private:
    SSceneRenderData* lpScene;
    SSceneRenderData kSaved;
};

// The quads of the rays of an entity and its children, one list: per ray
// (0, a, 0), (0, a - c, 0), (0, 0, b - c), (0, 0, b) at the ray's position,
// unrotated, as the two triangles 0 1 2 and 0 2 3.
void CollectRays(EM::CEM_Entity* e, std::vector<CGraphics_Model::ModelVertex>& kVertices,
                 std::vector<unsigned long>& kIndices)
{
    static const float kUV[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    static const unsigned long kQuad[6] = {0, 1, 2, 0, 2, 3};
    const CMath_Vector3 n(0.0f, 1.0f, 0.0f), t(0.0f, 0.0f, 1.0f), s(-1.0f, 0.0f, 0.0f);
    for (EM::CEM_Entity_Ray* r = e->lpRays; r; r = Next(r))
    {
        const CMath_Vector3 p = r->vsGlobal.kPosition;
        const float a = r->fHeight, b = r->fLength, c = r->fWidth;
        // With a height of 2, a length of 3 and a width of 0.5 the corners are (0, 2, 0), (0, 1.5,
        // 0), (0, 0, 2.5) and (0, 0, 3): a slanted strip in the plane x = 0.
        const CMath_Vector3 kCorners[4] = {CMath_Vector3(0.0f, a, 0.0f), CMath_Vector3(0.0f, a - c, 0.0f),
                                           CMath_Vector3(0.0f, 0.0f, b - c), CMath_Vector3(0.0f, 0.0f, b)};
        // Taken before the four corners are added, so the indices point at this ray's own
        // vertices. The second ray starts at 4 and gets 4 5 6 and 4 6 7.
        const unsigned long dwFirst = static_cast<unsigned long>(kVertices.size());
        for (int i = 0; i < 4; ++i)
            kVertices.emplace_back(kCorners[i] + p, n, kUV[i][0], kUV[i][1], t, s);
        for (unsigned long i : kQuad)
            kIndices.push_back(dwFirst + i);
    }
    // The children append to the same two lists. Nothing is cleared here, so the caller has to
    // empty them before the first call.
    for (CLevel::EntityNode* c = e->lpEntities; c; c = c->lpNext)
        CollectRays(c, kVertices, kIndices);
}
} // namespace

// ---- entities and boxes --------------------------------------------------------

Result CLevel::Render(SSceneRenderData* lpData, CGui_NodeWorkspace* lpWorkspace)
{
    if (!lpData)
        return Res_Ok;
    CGraphics_Camera* lpShadow = kShadowRenderer.GetCamera();
    lpData->lpShadowMap = kShadowRenderer.GetTexture();
    lpData->lpShadowCamera = lpShadow;
    // One turn takes ten seconds. At 2500 ms the angle is a quarter turn, which puts the light at
    // (16, 8, 0); the height of 8 never changes.
    const float a = static_cast<float>(Sys_GetTimerMilliseconds() % 10000) / 10000.0f * 6.2831855f;
    lpShadow->Set3D(0);
    lpShadow->SetNearDistance(0.1f);
    lpShadow->SetFarDistance(500.0f);
    lpShadow->LookAt(CMath_Vector3(16.0f * std::sin(a), 8.0f, 16.0f * std::cos(a)), CMath_Vector3(0.0f, 0.0f, 0.0f));
    lpShadow->SetViewport(20.0f, 20.0f);
    // Comes after the camera's values are set and before the entities are drawn, since they
    // receive this camera through lpData.
    lpShadow->SetupCamera();
    lpData->lpOverrideMaterial = nullptr;
    lpData->dwReserved3[0] = 0;
    const CMath_Matrix4x4 kIdentity = MatrixScale(1.0f);
    CMath_Vector3 vZero(0.0f, 0.0f, 0.0f);
    for (EntityNode* n = lpEntity; n; n = n->lpNext)
        n->Render(&kIdentity, lpData, 2, nullptr, 0xFFFFFFFF, nullptr, 1, vZero);
    PR* lpPR = PrimitivesOf(GetGraphicsSystem());
    // Begin is tested last, so it runs only when boxes will be drawn, and each successful Begin is
    // matched by the End below.
    if (bShowAABB != 1 || !lpPR || !lpData->lpCamera || lpPR->Begin() != Res_Ok)
        return Res_Ok;
    lpPR->SetDefaultTexture();
    for (EntityNode* n = lpEntity; n; n = n->lpNext)
        RenderEntityAABB(lpData->lpCamera, n, kIdentity, lpWorkspace);
    lpPR->End();
    return Res_Ok;
}

Result CLevel::RenderEntityAABB(CGraphics_Camera* lpCamera, EntityNode* lpNode, const CMath_Matrix4x4& kParent,
                                CGui_NodeWorkspace* lpWorkspace)
{
    PR* lpPR = PrimitivesOf(GetGraphicsSystem());
    // vsLocal is relative to the parent, so the placement is built up level by level. The camera
    // matrix goes into m only; kPlace is kept without it because the children multiply it in
    // themselves.
    const CMath_Matrix4x4 kPlace = Placement(lpNode->vsLocal) * kParent;
    const CMath_Matrix4x4 m = kPlace * lpCamera->GetCameraMatrix();
    lpPR->Render(PR::Primitive_LineBox, LineBox(lpNode->aabbBox.kMinimum, lpNode->aabbBox.kMaximum) * m, Yellow);
    Graph* lpGraph = lpWorkspace ? lpWorkspace->GetGraph() : nullptr;
    const unsigned long dwActive = lpWorkspace ? lpWorkspace->GetSelectedNode() : 0xFFFFFFFF;
    // The range test also covers a missing workspace, whose 0xFFFFFFFF is below no item count. The
    // node is cast to CSys_DataNode before it becomes a plain pointer, because with several bases
    // the address can differ from base to base, and it is compared with lpUserData as an address.
    const void* lpActive = lpGraph && dwActive < lpGraph->GetNumItems()
                               ? static_cast<CSys_DataNode*>(lpGraph->GetNode(dwActive))
                               : nullptr;
    for (EM::CEM_Entity_Mesh* lpMesh = lpNode->lpMeshes; lpMesh; lpMesh = Next(lpMesh))
    {
        CGraphics_Model* lpModel = lpMesh->hModel;
        if (!lpModel)
            continue;
        const CMath_AABB b = lpModel->GetAABB();
        if (lpActive && lpMesh->lpUserData == lpActive)
            lpPR->Render(PR::Primitive_LineBox, LineBox(b.kMinimum, b.kMaximum) * m, Blue);
        lpPR->Render(PR::Primitive_LineBox, LineBox(b.kMinimum, b.kMaximum) * m, Yellow);
    }
    // The radius around the entity's origin, not the light's own position.
    for (EM::CEM_Entity_Light* l = lpNode->lpLights; l; l = Next(l))
    {
        const float r = l->fRadius;
        lpPR->Render(PR::Primitive_LineBox, LineBox(CMath_Vector3(-r, -r, -r), CMath_Vector3(r, r, r)) * m, Red);
        // The solid box spans -1 ... 1, so a scale of 0.1 gives a marker 0.2 wide, centred on the
        // entity's origin.
        lpPR->Render(PR::Primitive_Box, MatrixScale(0.1f) * m, Red);
    }
    for (EntityNode* c = lpNode->lpEntities; c; c = c->lpNext)
        RenderEntityAABB(lpCamera, c, kPlace, lpWorkspace);
    return Res_Ok;
}

// ---- hierarchy and icons -------------------------------------------------------

Result CLevel::_RenderIcon(SSceneRenderData* lpData, const CMath_Vector3& p, unsigned long dwCell,
                           const CMath_Color& kColor)
{
    CGraphics_System* lpSystem = GetGraphicsSystem();
    float x = 0.0f, y = 0.0f;
    // Without an icon texture, or with the point behind the camera, nothing is added and the call
    // still succeeds, so the walks need not check.
    if (!hIconTexture.IsValid() || !Project(lpSystem, lpData->lpCamera, p, x, y))
        return Res_Ok;
    // Half the size is taken off to centre the icon on the point. The texture is a row of eight
    // cells, each 0.125 wide: cell 3 covers u from 0.375 to 0.5 over the full height.
    return lpSystem->GetSpriteRenderer()->AddTexturedAlphaQuad(x - IconSize / 2.0f, y - IconSize / 2.0f, IconSize,
                                                               IconSize, dwCell * CellWidth, 0.0f, CellWidth, 1.0f,
                                                               1.0f, kColor);
}

Result CLevel::RenderHierarchy(SSceneRenderData* lpData, CGraphics_LineRenderer* lpLines)
{
    // Counted before the checks, so a call that returns early counts too. The physics, area,
    // projector, ray and spring overlays do the same.
    ++kCounts.dwHierarchy;
    CGraphics_System* lpSystem = GetGraphicsSystem();
    PR* lpPR = PrimitivesOf(lpSystem);
    if (!lpData || !lpData->lpCamera || !lpPR)
        return Res_Ok;
    CGraphics_SpriteRenderer* lpSR = lpSystem->GetSpriteRenderer();
    lpSR->SetRenderState(CGraphics_SpriteRenderer::RDS_AlphaBlend, 1);
    lpSR->SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, 1);
    // Set once for the whole walk, because _RenderIcon adds its quads without choosing a texture.
    if (hIconTexture.IsValid())
        lpSR->SetTexture(hIconTexture->GetTexture(), 0);
    if (lpPR->Begin() != Res_Ok)
        return Res_Ok;
    lpPR->SetDefaultTexture();
    const CMath_Matrix4x4& kCamera = lpData->lpCamera->GetCameraMatrix();
    // Top-level entities get a small orange box here, while the walk below gives the entities
    // under them an axis tripod. The world origin stands in for the missing parent at the far end
    // of their line.
    for (EntityNode* n = lpEntity; n; n = n->lpNext)
    {
        const CMath_VectorSpace& vs = n->vsGlobal;
        if (bVisibility[Show_Entity] == 1)
        {
            lpPR->Render(PR::Primitive_Box, MatrixScale(0.05f) * Placement(vs) * kCamera, Orange);
            _RenderIcon(lpData, vs.kPosition, 0, White);
        }
        _RenderHierarchy(lpData, lpLines, n);
        if (lpLines)
            lpLines->AddLine(vs.kPosition, CMath_Vector3(0.0f, 0.0f, 0.0f));
    }
    lpPR->End();
    // The walk only gathers lines, in world space. They are drawn here in one go, after the
    // primitive renderer's batch is closed, and so need the camera matrix alone.
    if (lpLines)
        lpLines->Render(kCamera, White);
    return Res_Ok;
}

Result CLevel::_RenderHierarchy(SSceneRenderData* lpData, CGraphics_LineRenderer* lpLines, EntityNode* lpNode)
{
    PR* lpPR = PrimitivesOf(GetGraphicsSystem());
    const CMath_Matrix4x4& kCamera = lpData->lpCamera->GetCameraMatrix();
    // A thin cone, long in y. Quarter turns about z and x lay it along the other two axes, and the
    // shift of 0.01 moves each one out along its own axis; red, green and blue stand for x, y and
    // z.
    const CMath_Matrix4x4 kCone = MatrixScale(0.01f, 0.15f, 0.01f);
    for (EntityNode* c = lpNode->lpEntities; c; c = c->lpNext)
    {
        const CMath_VectorSpace& vs = c->vsGlobal;
        if (bVisibility[Show_Entity] == 1)
        {
            const CMath_Matrix4x4 m = Placement(vs) * kCamera;
            lpPR->Render(PR::Primitive_Cone, kCone * MatrixRotateZ(-HalfPi) * MatrixTranslate(0.01f, 0.0f, 0.0f) * m,
                         Red);
            lpPR->Render(PR::Primitive_Cone, kCone * MatrixTranslate(0.0f, 0.01f, 0.0f) * m, Green);
            lpPR->Render(PR::Primitive_Cone, kCone * MatrixRotateX(HalfPi) * MatrixTranslate(0.0f, 0.0f, 0.01f) * m,
                         Blue);
            _RenderIcon(lpData, vs.kPosition, 0, White);
        }
        _RenderHierarchy(lpData, lpLines, c);
        if (lpLines)
            lpLines->AddLine(vs.kPosition, lpNode->vsGlobal.kPosition);
    }
    // The flags do not change during the walk, so testing one in a loop's condition ends a hidden
    // kind's list at once. Flares and the kinds after them share cell 5 and differ only in colour,
    // white or green; a light's icon takes the light's own colour.
    const int* v = bVisibility;
    for (EM::CEM_Entity_Mesh* p = lpNode->lpMeshes; p && v[Show_Mesh] == 1; p = Next(p))
        _RenderIcon(lpData, p->vsGlobal.kPosition, 1, White);
    for (EM::CEM_Entity_Sound* p = lpNode->lpSounds; p && v[Show_Sound] == 1; p = Next(p))
        _RenderIcon(lpData, p->vsGlobal.kPosition, 2, White);
    for (EM::CEM_Entity_Light* p = lpNode->lpLights; p && v[Show_Light] == 1; p = Next(p))
        _RenderIcon(lpData, p->vsGlobal.kPosition, 3, p->clColor);
    for (EM::CEM_Entity_Effect* p = lpNode->lpEffects; p && v[Show_Effect] == 1; p = Next(p))
        _RenderIcon(lpData, p->vsGlobal.kPosition, 4, White);
    for (EM::CEM_Entity_Flare* p = lpNode->lpFlares; p && v[Show_Flare] == 1; p = Next(p))
        _RenderIcon(lpData, p->vsGlobal.kPosition, 5, White);
    for (EM::CEM_Entity_Physics* p = lpNode->lpPhysics; p && v[Show_Physics] == 1; p = Next(p))
        _RenderIcon(lpData, p->vsGlobal.kPosition, 5, White);
    for (EM::CEM_Entity_SpringSystem* p = lpNode->lpSpringSystems; p && v[Show_SpringSystem] == 1; p = Next(p))
        _RenderIcon(lpData, p->vsGlobal.kPosition, 5, Green);
    for (EM::CEM_Entity_Ray* p = lpNode->lpRays; p && v[Show_Ray] == 1; p = Next(p))
        _RenderIcon(lpData, p->vsGlobal.kPosition, 5, Green);
    for (EM::CEM_Entity_Projector* p = lpNode->lpProjectors; p && v[Show_Projector] == 1; p = Next(p))
        _RenderIcon(lpData, p->vsGlobal.kPosition, 5, Green);
    for (EM::CEM_Entity_TrailCaster* p = lpNode->lpTrailCasters; p && v[Show_TrailCaster] == 1; p = Next(p))
        _RenderIcon(lpData, p->vsGlobal.kPosition, 5, Green);
    return Res_Ok;
}

// ---- physics shapes and areas --------------------------------------------------

int CLevel::BeginPhysicsRendering()
{
    PR* lpPR = PrimitivesOf(GetGraphicsSystem());
    // A result of 1 means that the batch is open and EndPhysicsRendering has to follow. After 0
    // nothing was opened, so there is nothing to end.
    if (!lpPR || lpPR->Begin() != Res_Ok)
        return 0;
    // Either branch sets a texture, so one left from an earlier pass is not used for the shapes.
    if (hWhiteTexture.IsValid() && hWhiteTexture->GetTexture())
        lpPR->SetTexture(hWhiteTexture->GetTexture());
    else
        lpPR->SetDefaultTexture();
    return 1;
}

Result CLevel::EndPhysicsRendering()
{
    PR* lpPR = PrimitivesOf(GetGraphicsSystem());
    return lpPR ? lpPR->End() : Res_Ok;
}

Result CLevel::RenderPhysicsHierarchy(SSceneRenderData* lpData, CGraphics_LineRenderer* lpLines)
{
    ++kCounts.dwPhysics;
    // Neither this pass nor RenderAreaHierarchy begins a batch, so BeginPhysicsRendering has to
    // have succeeded before they are called.
    if (!lpData || !lpData->lpCamera || !PrimitivesOf(GetGraphicsSystem()))
        return Res_Ok;
    for (EntityNode* n = lpEntity; n; n = n->lpNext)
        _RenderPhysicsNode(lpData, lpLines, n);
    return Res_Ok;
}

Result CLevel::_RenderPhysicsNode(SSceneRenderData* lpData, CGraphics_LineRenderer* lpLines, EntityNode* lpNode)
{
    // The children come before the visibility test and before the node's own shapes. The flag is
    // the same for the whole tree, so when it is off the walk draws nothing at any level.
    for (EntityNode* c = lpNode->lpEntities; c; c = c->lpNext)
        _RenderPhysicsNode(lpData, lpLines, c);
    if (bVisibility[Show_Physics] != 1)
        return Res_Ok;
    CGraphics_System* lpSystem = GetGraphicsSystem();
    PR* lpPR = PrimitivesOf(lpSystem);
    const CMath_Matrix4x4& kCamera = lpData->lpCamera->GetCameraMatrix();
    for (EM::CEM_Entity_Physics* p = lpNode->lpPhysics; p; p = Next(p))
    {
        // The offset is applied before the frame's rotation, so it runs along the shape's own
        // axes: (1, 0, 0) in a frame whose right vector is world z moves the shape by 1 along z.
        const CMath_Matrix4x4 m = MatrixTranslate(p->vOffset) * Placement(p->vsGlobal) * kCamera;
        const CMath_Vector4& d = p->vDimensions;
        switch (p->wShape)
        {
        case EM::CEM_Entity_Physics::Shape_Box:
        {
            const CMath_Vector3 s(d.x, d.y, d.z);
            lpPR->Render(PR::Primitive_LineBox, MatrixScale(s) * m, Red);
            // Shifted to 0 ... 2 and scaled by half the size, the solid box fills the line box
            // exactly. For dimensions (2, 4, 6) the scale is (1, 2, 3) and both boxes run from the
            // corner (0, 0, 0) to (2, 4, 6).
            lpPR->Render(PR::Primitive_Box, MatrixTranslate(1.0f, 1.0f, 1.0f) * MatrixScale(s * 0.5f) * m, Fill);
            break;
        }
        case EM::CEM_Entity_Physics::Shape_Sphere:
            // The wireframe pass goes first and the solid one last, which leaves the device in
            // solid mode for the shapes that follow.
            for (DWORD dwMode : {DWORD(D3DFILL_WIREFRAME), DWORD(D3DFILL_SOLID)})
            {
                SetFillMode(lpSystem, dwMode);
                lpPR->Render(PR::Primitive_Sphere, MatrixScale(d.x) * m, Fill);
            }
            break;
        case EM::CEM_Entity_Physics::Shape_Capsule:
        {
            // Scaled before it is moved, so the height is not scaled by the radius. With a radius
            // of 0.5 and a height of 2 the upper sphere sits at y = 2; in the other order it would
            // sit at 1.
            const CMath_Matrix4x4 kTop = MatrixScale(d.x) * MatrixTranslate(0.0f, d.y, 0.0f) * m;
            SetFillMode(lpSystem, D3DFILL_WIREFRAME);
            for (int iPass = 0; iPass < 2; ++iPass)
            {
                lpPR->Render(PR::Primitive_Cylinder, MatrixScale(d.x, d.y, d.x) * m, Fill);
                lpPR->Render(PR::Primitive_Sphere, kTop, Fill);
                lpPR->Render(PR::Primitive_Sphere, MatrixScale(d.x) * m, Fill);
                // Switches to solid after the first, wireframe pass. Setting it again after the
                // second changes nothing, and the device leaves the loop in solid mode.
                SetFillMode(lpSystem, D3DFILL_SOLID);
            }
            break;
        }
        default: break; // a mesh shape draws nothing
        }
    }
    return Res_Ok;
}

Result CLevel::RenderAreaHierarchy(SSceneRenderData* lpData, CGraphics_LineRenderer*)
{
    ++kCounts.dwAreas;
    if (!lpData || !lpData->lpCamera || !PrimitivesOf(GetGraphicsSystem()))
        return Res_Ok;
    for (EntityNode* n = lpEntity; n; n = n->lpNext)
        _RenderAreaNode(lpData, n);
    return Res_Ok;
}

Result CLevel::_RenderAreaNode(SSceneRenderData* lpData, EntityNode* lpNode)
{
    for (EntityNode* c = lpNode->lpEntities; c; c = c->lpNext)
        _RenderAreaNode(lpData, c);
    if (bVisibility[Show_Area] != 1)
        return Res_Ok;
    PR* lpPR = PrimitivesOf(GetGraphicsSystem());
    const CMath_Matrix4x4& kCamera = lpData->lpCamera->GetCameraMatrix();
    for (EM::CEM_Entity_Area* a = lpNode->lpAreas; a; a = Next(a))
    {
        // The area's box is given in its own frame, so it turns with the frame and need not be
        // aligned with the world axes when drawn.
        const CMath_Matrix4x4 m = Placement(a->vsGlobal) * kCamera;
        const CMath_AABB& b = a->aabbArea;
        lpPR->Render(PR::Primitive_LineBox, LineBox(b.kMinimum, b.kMaximum) * m, Red);
        lpPR->Render(PR::Primitive_Box, SolidBox(b.kMinimum, b.kMaximum) * m, Fill);
    }
    return Res_Ok;
}

// ---- projectors, rays, springs and trails --------------------------------------

Result CLevel::RenderProjectors(SSceneRenderData* lpData)
{
    ++kCounts.dwProjectors;
    if (!lpEntity || !lpData || !lpData->lpCamera)
        return Res_Ok;
    CEngine_ModelRenderer::SModelRenderDataEx k;
    // Fills k from the scene first, so that the assignments below replace its values and are not
    // overwritten by them.
    FillRenderDataFromScene(k, lpData);
    k.lpEnvironment = hSkyTexture;
    k.lpTexture4 = hWhiteTexture.IsValid() ? hWhiteTexture->GetTexture() : nullptr;
    CGraphics_RenderTarget* lpTarget = lpPostProcessor ? lpPostProcessor->GetRT(2) : nullptr;
    k.kAdditionalTextures.lpTextures[2] = lpTarget ? lpTarget->GetTexture() : nullptr;
    // k keeps only a pointer to this local, which therefore has to live until the walk has
    // finished.
    CMath_VectorSpace vsWorld;
    vsWorld.Reset();
    k.lpVectorSpace = &vsWorld;
    k.kOptimizationData.InvalidateCachedRegisters();
    // The flag word is cleared for the walk only and put back after it. The fill above has already
    // run with the caller's value.
    const DWORD dwFlag = lpData->dwShadowMode;
    lpData->dwShadowMode = 0;
    k.kOptimizationData.dwReserved1 = 0;
    const CMath_Vector3 vCamera = lpData->lpCamera->GetPosition();
    // A local struct gives the walk a named function that can call itself for the children. The
    // root's lpNext is not followed, so only the first top-level entity's tree is drawn.
    struct SWalk
    {
        static void Draw(EM::CEM_Entity* e, CEngine_ModelRenderer::SModelRenderDataEx& k, CGraphics_Model* lpBox,
                         const CMath_Vector3& vCamera, float fTime)
        {
            for (EM::CEM_Entity_Projector* p = e->lpProjectors; p; p = Next(p))
            {
                if (!p->hMaterial.IsValid() || !lpBox)
                    continue;
                const float r = p->vExtent.x, h = p->vExtent.y, rho = p->fRotation;
                // k is shared by the whole walk, so the material, its parameters and the matrix
                // are set anew for each projector.
                k.kMaterialData.lpOverrideMaterial = p->hMaterial;
                k.kMaterialData.dwMaterialSet = 0;
                k.kMaterialData.kParams[0] = CMath_Vector4(r, r, r, rho);
                k.kMaterialData.kParams[1] = CMath_Vector4(rho, rho, rho, rho);
                // The position is relative to the camera. The matrix holds no rotation; that value
                // reaches the material only, through kParams.
                k.kModelMatrix = MatrixScale(r, h, r) * MatrixTranslate(p->vsGlobal.kPosition - vCamera);
                CEngine_ModelRenderer::RenderModelEx(lpBox, &k, fTime);
            }
            for (CLevel::EntityNode* c = e->lpEntities; c; c = c->lpNext)
                Draw(c, k, lpBox, vCamera, fTime);
        }
    };
    CGraphics_Model* lpBox = hBoxModel.IsValid() ? static_cast<CGraphics_Model*>(hBoxModel) : nullptr;
    SWalk::Draw(lpEntity, k, lpBox, vCamera, lpData->fTime);
    lpData->dwShadowMode = dwFlag;
    return Res_Ok;
}

Result CLevel::RenderRays(SSceneRenderData* lpData)
{
    ++kCounts.dwRays;
    if (!lpEntity || !lpData)
        return Res_Ok;
    // Created on the first call and kept for later ones. If that fails, the pointer stays null, so
    // the next call tries again.
    if (!lpBeam)
        lpBeam = kPolygonRenderer.AddRenderingObject();
    if (!lpBeam)
        return Res_Error;
    lpBeam->Clear();
    CSavedScene kSaved(lpData);
    kBeamVertices.clear();
    kBeamIndices.clear();
    CollectRays(lpEntity, kBeamVertices, kBeamIndices);
    // With no rays nothing is added, but the object has been cleared and its buffer is still
    // refreshed, so rays of an earlier frame do not linger. Three rays give 12 vertices, 18
    // indices and 6 triangles.
    if (!kBeamVertices.empty())
        lpBeam->AddIndexedList(static_cast<unsigned long>(kBeamVertices.size()), kBeamVertices.data(),
                               static_cast<unsigned long>(kBeamIndices.size()), kBeamIndices.data(),
                               static_cast<unsigned long>(kBeamIndices.size() / 3));
    lpBeam->SetMaterial(hBeamMaterial);
    lpBeam->RefreshVertexBuffer();
    if (lpData->lpCamera && GetGraphicsSystem())
        kPolygonRenderer.RenderObject(lpData, lpBeam);
    return Res_Ok;
}

// The tree the frame's cloth walk draws: the node and its children.
void CLevel::FlagDrawnSprings(EntityNode* lpNode)
{
    if (!lpNode)
        return;
    // Has to cover the same tree as the drawing walk in RenderSpringSystems; a cloth drawn but not
    // flagged here would miss its updates.
    for (EM::CEM_Entity_SpringSystem* s = lpNode->lpSpringSystems; s; s = Next(s))
        if (s->hSpring.IsValid())
            s->hSpring.UpdateOnNextFrame();
    for (EntityNode* c = lpNode->lpEntities; c; c = c->lpNext)
        FlagDrawnSprings(c);
}

Result CLevel::RenderSpringSystems(SSceneRenderData* lpData)
{
    ++kCounts.dwSprings;
    if (!lpSpringSystem)
        return Res_Ok;
    // As in the game, the next ticks step only the cloth kinds drawn now; a
    // kind that comes back goes on from the state it was left in.
    lpSpringSystem->ClearAllMeshUpdateFlags();
    // Done before the checks below, so the flags match the current tree even when nothing can be
    // drawn. Update comes last in that condition and runs only when there are an entity and a
    // scene record.
    FlagDrawnSprings(lpEntity);
    if (!lpEntity || !lpData || lpSpringSystem->Update() != Res_Ok)
        return Res_Ok;
    CGraphics_System* lpSystem = GetGraphicsSystem();
    if (!lpSystem || !lpData->lpCamera)
        return Res_Ok;
    CSavedScene kSaved(lpData);
    struct SWalk
    {
        static void Draw(EM::CEM_Entity* e, SSceneRenderData* lpData, CGraphics_PolygonRenderer* lpRenderer)
        {
            for (EM::CEM_Entity_SpringSystem* s = e->lpSpringSystems; s; s = Next(s))
            {
                // A renderable of another type gives null from the dynamic_cast, and the spring
                // system is then passed over like one without a valid handle.
                auto* lpSpring = s->hSpring.IsValid()
                                     ? dynamic_cast<CPhysics_SpringSystem_PolygonObject*>(s->hSpring.GetRenderableObject())
                                     : nullptr;
                CGraphics_PolygonRenderer::CRenderableObject* lpObject = lpSpring ? lpSpring->GetPolygonObject() : nullptr;
                if (!lpObject)
                    continue;
                lpObject->SetMaterial(s->hMaterial);
                // The scale comes before the placement and so acts along the frame's own axes. The
                // matrix is written into the shared scene record, which kSaved restores when the
                // function returns.
                lpData->kModelMatrix = MatrixScale(s->vScale) * Placement(s->vsGlobal);
                lpRenderer->RenderObject(lpData, lpObject);
            }
            for (CLevel::EntityNode* c = e->lpEntities; c; c = c->lpNext)
                Draw(c, lpData, lpRenderer);
        }
    };
    SWalk::Draw(lpEntity, lpData, lpSystem->GetPolygonRenderer());
    return Res_Ok;
}

Result CLevel::RenderTrails(SSceneRenderData* lpData, RenderableObject* lpObject, MaterialRef hMaterial)
{
    if (!lpObject)
        return Res_Ok;
    // The object is emptied and rebuilt on each call, even when there is no camera to draw it
    // with. Unlike the rays, trails are gathered from all top-level entities.
    lpObject->Clear();
    lpObject->SetMaterial(hMaterial);
    for (EntityNode* n = lpEntity; n; n = n->lpNext)
        _RenderTrails(lpObject, n);
    lpObject->RefreshVertexBuffer();
    CGraphics_System* lpSystem = GetGraphicsSystem();
    if (lpSystem && lpData && lpData->lpCamera)
        lpSystem->GetPolygonRenderer()->RenderObject(lpData, lpObject);
    return Res_Ok;
}

Result CLevel::_RenderTrails(RenderableObject* lpObject, EntityNode* lpNode)
{
    for (EntityNode* c = lpNode->lpEntities; c; c = c->lpNext)
        _RenderTrails(lpObject, c);
    const unsigned long N = NumTrailSamples;
    const CMath_Vector3 vUp(0.0f, 1.0f, 0.0f);
    for (EM::CEM_Entity_TrailCaster* t = lpNode->lpTrailCasters; t; t = Next(t))
    {
        // Only the low 16 bits of dwHead count, wrapped into the ring of N samples.
        const unsigned long w = (t->dwHead & 0xFFFF) % N;
        for (unsigned long k = 1; k < N; ++k)
        {
            // Walks backwards round the ring; N is added before subtracting so that the unsigned
            // values cannot drop below 0. Were N 8 and w 2, the pairs b, a would be 1 0, then 0 7,
            // and last 3 2. That makes N - 1 quads, and none joins slot w to slot w - 1, the two
            // ends of the trail.
            const unsigned long b = (w + N - k) % N, a = (b + N - 1) % N;
            const float v0 = static_cast<float>(k) / N, v1 = static_cast<float>(k + 1) / N;
            // Neighbouring quads share an edge: a of one step is b of the next, and v1 is the next
            // v0, so the texture runs on without a jump. v goes from 1 / N to 1, and u is 1 along
            // vFirst and 0 along vSecond.
            lpObject->AddQuad(t->aSegments[b].vFirst, t->aSegments[b].vSecond, t->aSegments[a].vSecond,
                              t->aSegments[a].vFirst, vUp, CMath_Vector2(1.0f, v0), CMath_Vector2(0.0f, v0),
                              CMath_Vector2(0.0f, v1), CMath_Vector2(1.0f, v1));
        }
    }
    return Res_Ok;
}
