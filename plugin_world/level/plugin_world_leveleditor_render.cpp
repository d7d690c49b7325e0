// The level editor's drawing in the 3D view: the level, the entity boxes,
// the selection, the name labels with script icons, the physics shapes and
// the composite being placed. Matrices compose left to right (a point goes
// through the leftmost factor first); a node's placement is the rotation of
// its space followed by a translation to its position.
//
// Sections:
//   helpers
//   the level, boxes and selection
//   labels
//   physics shapes (each drawn as the world's physics pass draws it)
//   the composite at a position
#include "plugin_world_leveleditor.h"

#include <d3d9.h>
#include <windows.h>

#include <cmath>
#include <cwchar>

#include "core_graphics_camera.h"
#include "core_graphics_font.h"
#include "core_graphics_primitiverenderer.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_system_timer.h"
#include "ulmex_kyr_level.h"
#include "ulmex_kyr_level_entity.h"
#include "ulmex_kyr_world.h"
#include "ulmex_physics_system.h"
#include "ulmex_shadowrenderer.h"

namespace
{
typedef CGraphics_PrimitiveRenderer PR;

const CMath_Color White(1.0f, 1.0f, 1.0f, 1.0f);
// The fill gets a tenth of full alpha and the outline full alpha, because both are drawn over the
// same box in RenderSelectedEntities.
const CMath_Color SelectionSolid(1.0f, 0.0f, 0.0f, 0.1f);
const CMath_Color SelectionOutline(1.0f, 0.5f, 0.0f, 1.0f);
const CMath_Color FileText(0.75f, 0.75f, 1.0f, 1.0f);
// Labels: nearer than 50 units.
const float LabelDistanceSquared = 2500.0f;

// The solid box (-1 ... 1) mapped onto 0 ... 1.
CMath_Matrix4x4 SolidBoxMapping() { return MatrixTranslate(1.0f, 1.0f, 1.0f) * MatrixScale(0.5f); }

// Rotation has to be the left factor. With the translation first, the position itself would be
// turned about the world origin and the node would land elsewhere.
CMath_Matrix4x4 Placement(const CMath_VectorSpace& vs) { return vs.GetModelMatrix() * MatrixTranslate(vs.kPosition); }

// Scale(max - min) x Translate(min) x the node's placement x camera.
CMath_Matrix4x4 BoxMatrix(CKyr_LevelEditor::EntityNode* lpNode, const CMath_Matrix4x4& kCamera)
{
    // Maps the unit box 0 ... 1 onto the node's own box. With a minimum of (-2, 0, -2) and a
    // maximum of (2, 3, 2) the scale is (4, 3, 4), so corner 0 goes to the minimum and corner 1 to
    // the maximum before the node's placement is applied.
    const CMath_AABB& b = *lpNode->GetAABB();
    return MatrixScale(b.kMaximum - b.kMinimum) * MatrixTranslate(b.kMinimum) * Placement(*lpNode->GetVectorSpace()) *
           kCamera;
}

IDirect3DTexture9* DeviceTexture(CGraphics_Texture* lpTexture) { return lpTexture ? lpTexture->GetTexture() : nullptr; }

void SetTexture(PR* lpPR, CGraphics_Texture* lpTexture)
{
    // The default texture stands in both for a null wrapper and for a wrapper whose device texture
    // is null.
    if (IDirect3DTexture9* t = DeviceTexture(lpTexture))
        lpPR->SetTexture(t);
    else
        lpPR->SetDefaultTexture();
}

void SetDeviceFill(IDirect3DDevice9* lpDevice, int bWireframe)
{
    if (!lpDevice)
        return;
    // Both states are set on each call, so a solid call fully undoes a wireframe one. Wireframe
    // turns depth writes off, which keeps its lines from hiding what is drawn later.
    lpDevice->SetRenderState(D3DRS_FILLMODE, bWireframe ? D3DFILL_WIREFRAME : D3DFILL_SOLID);
    lpDevice->SetRenderState(D3DRS_ZWRITEENABLE, bWireframe ? FALSE : TRUE);
}

// The screen point of a world point; 0 behind the camera or off any screen.
int Project(CGraphics_System* lpSystem, CGraphics_Camera* lpCamera, const CMath_Vector3& p, float& x, float& y)
{
    const CMath_Matrix4x4& m = lpCamera->GetCameraMatrix();
    // This is the clip-space w of the point, taken from the fourth column because points are row
    // vectors. It is tested before projecting, since dividing by a w of zero or less would blow up
    // or mirror the point. The negated comparison also rejects NaN. On this return x and y are
    // left as they were.
    if (!(p.x * m.f[3] + p.y * m.f[7] + p.z * m.f[11] + m.f[15] > 0.0f))
        return 0;
    const CMath_Vector3 h = PushInMatrix(p, m);
    D3DXVECTOR3 s;
    lpSystem->HomoToScreen(s, h.x, h.y, h.z);
    x = s.x;
    y = s.y;
    // Only non-finite results are refused. A point outside the window still counts as projected,
    // so a label can be partly visible at the edge.
    return std::isfinite(x) && std::isfinite(y);
}

void SpriteStates(CGraphics_SpriteRenderer* lpSR)
{
    // Both label passes set these states once, ahead of their loops, and not per label.
    lpSR->SetRenderState(CGraphics_SpriteRenderer::RDS_AlphaBlend, 1);
    lpSR->SetRenderState(CGraphics_SpriteRenderer::RDS_AlphaTest, 0);
    lpSR->SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, 1);
}
} // namespace

// ---- the level, boxes and selection ----------------------------------------------

Result CKyr_LevelEditor::Render(SSceneRenderData* lpData, CEngine_ShadowRenderer* lpShadow, CGraphics_Texture*,
                                SLevelRenderStats* lpStats, int)
{
    // An empty sector grid is an error here, as it is for the selection and the entity labels,
    // while a missing camera or renderer in the other passes just draws nothing.
    if (!lpLevel || !lpData || !lpLevel->kSectors.GetWidth() || !lpLevel->kSectors.GetHeight())
        return Res_Error;
    // Both shadow fields are written even without a shadow renderer, so a record that is used
    // again cannot carry pointers from an earlier call.
    lpData->lpShadowMap = lpShadow ? lpShadow->GetTexture() : nullptr;
    lpData->lpShadowCamera = lpShadow ? lpShadow->GetCamera() : nullptr;
    lpData->dwReserved3[0] = 0;
    lpData->dwReserved3[1] = 0;
    return lpLevel->Render(lpData, lpStats, 3);
}

Result CKyr_LevelEditor::RenderAABB(SSceneRenderData* lpData, CGraphics_Texture* lpTexture)
{
    CGraphics_System* lpSystem = GetGraphicsSystem();
    PR* lpPR = lpSystem ? lpSystem->GetPrimitiveRenderer() : nullptr;
    // Begin comes last in the condition, so it runs only when everything else is present, and
    // every path beyond it reaches End.
    if (!lpPR || !lpData || !lpData->lpCamera || !lpWorldInitData || lpPR->Begin() != Res_Ok)
        return Res_Ok;
    SetTexture(lpPR, lpTexture);
    const CMath_Matrix4x4& kCamera = lpData->lpCamera->GetCameraMatrix();
    int c0 = 0, r0 = 0, c1 = 0, r1 = 0;
    // The loops treat c1 and r1 as exclusive. The zeros they start with give an empty window if
    // the call leaves them unchanged.
    lpWorldInitData->GetSectorBoxIndices(lpData->lpCamera->GetPosition(), 1, c0, r0, c1, r1);
    for (int r = r0; r < r1; ++r)
        for (int c = c0; c < c1; ++c)
            for (EntityNode* p = GetSectorEntityList(c, r); p; p = p->lpNext)
                lpPR->Render(PR::Primitive_LineBox, BoxMatrix(p, kCamera), White);
    return lpPR->End();
}

Result CKyr_LevelEditor::RenderSelectedEntities(SSceneRenderData* lpData, CGraphics_Texture* lpTexture,
                                                CEngine_ShadowRenderer*)
{
    if (!lpLevel || !lpLevel->kSectors.GetWidth() || !lpLevel->kSectors.GetHeight())
        return Res_Error;
    CGraphics_System* lpSystem = GetGraphicsSystem();
    PR* lpPR = lpSystem ? lpSystem->GetPrimitiveRenderer() : nullptr;
    // An empty selection returns before Begin, so no batch is opened for nothing.
    if (!dwNumSelected || !lpPR || !lpData || !lpData->lpCamera || lpPR->Begin() != Res_Ok)
        return Res_Ok;
    SetTexture(lpPR, lpTexture);
    const CMath_Matrix4x4& kCamera = lpData->lpCamera->GetCameraMatrix();
    // A slot of the selection may be null and is then skipped.
    for (unsigned long i = 0; i < dwNumSelected; ++i)
        if (EntityNode* p = lpSelection[i])
        {
            const CMath_Matrix4x4 kBox = BoxMatrix(p, kCamera);
            // The mapping is the leftmost factor because the solid box spans -1 ... 1 and the line
            // box 0 ... 1: -1 becomes (-1 + 1) * 0.5 = 0, and 1 becomes 1. Without it the fill
            // would stick out of the outline.
            lpPR->Render(PR::Primitive_Box, SolidBoxMapping() * kBox, SelectionSolid);
            lpPR->Render(PR::Primitive_LineBox, kBox, SelectionOutline);
        }
    return lpPR->End();
}

// ---- labels ----------------------------------------------------------------------

int CKyr_LevelEditor::_NearAndInFront(SSceneRenderData* lpData, const CMath_Vector3& p) const
{
    // The sign of the product with the front vector tells front from behind. The squared length is
    // compared with the squared limit, which saves a root: an offset of (30, 0, 40) gives exactly
    // 2500 and is already too far.
    const CMath_Vector3 d = p - lpData->lpCamera->GetPosition();
    return DotProduct(d, lpData->lpCamera->GetFront()) > 0.0f && DotProduct(d, d) < LabelDistanceSquared;
}

Result CKyr_LevelEditor::_RenderEntityLabel(SSceneRenderData* lpData, CGraphics_Font* lpFont, EntityNode* lpRoot)
{
    // The list node is resolved to its owning entity, and the label is placed by that entity's own
    // node. Without an owner or a node there is no label.
    CKyr_Entity* lpEntity = CKyr_Level::GetRootOwner(lpRoot);
    EntityNode* lpNode = lpEntity ? lpEntity->GetEntity() : nullptr;
    if (!lpNode)
        return Res_Ok;
    const CMath_Vector3 p = lpNode->GetGlobalVectorSpace()->kPosition;
    CGraphics_System* lpSystem = GetGraphicsSystem();
    float x = 0.0f, y = 0.0f;
    // The distance test uses the entity's position, while the label is projected from a point 2
    // units above it. The cheaper test comes first, so distant entities are never projected.
    if (!_NearAndInFront(lpData, p) || !Project(lpSystem, lpData->lpCamera, p + CMath_Vector3(0.0f, 2.0f, 0.0f), x, y))
        return Res_Ok;
    CGraphics_SpriteRenderer* lpSR = lpSystem->GetSpriteRenderer();
    // Name and script icon are independent: an unnamed entity, or a call without a font, can still
    // show the icon.
    if (lpEntity->GetName()[0] && lpFont)
    {
        wchar_t szText[160];
        _snwprintf(szText, 159, L"%s %s", lpEntity->GetName(), lpEntity->IsDynamic() ? L"[Dynamic]" : L"");
        // _snwprintf writes no terminator when the text fills the 159 characters it may use, so
        // the last element is set by hand.
        szText[159] = 0;
        // The width: the aligned layout in a 100 x 20 box, measured only.
        SFontData kMeasure;
        TRectangle<float> kLast(0.0f, 0.0f, 0.0f, 0.0f);
        kMeasure.bRender = 0;
        kMeasure.dwFlags = FDF_Top | FDF_Left;
        kMeasure.lpRect = &kLast;
        kMeasure.dwRectIndex = 0xFFFFFFFF;
        lpFont->RenderAligned(0.0f, 0.0f, 100.0f, 20.0f, &kMeasure, szText);
        // The layout starts at x = 0, so the right edge of the measured rectangle is the width of
        // the text.
        const float w = kLast.x + kLast.width;
        // The frame is 20 wider than the text, about 10 on each side. For x = 400 and w = 61 it
        // runs from 360 to 441, and the text below starts at 369. Vertically it covers y - 20 to y
        // + 25.
        lpSR->RenderBitmap2x2(hGuiTexture, x - std::floor(w / 2.0f) - 10.0f, y - 20.0f, w + 20.0f, 45.0f, 516.0f,
                              580.0f, 1.0f, 26.0f, 26.0f, 11.0f, 11.0f);
        SFontData kText;
        kText.dwFlags = FDF_Top | FDF_Left;
        kText.Color = White;
        lpFont->Begin(); // the frame took the texture stage
        // The start is floored to whole pixels, since glyphs at fractional positions can look
        // blurred.
        lpFont->Render(std::floor(x - w / 2.0f), std::floor(y) - 7.0f, &kText, szText);
        lpFont->End();
    }
    if (lpEntity->GetScriptData() && hScriptIcon.IsValid())
    {
        lpSR->SetTexture(DeviceTexture(hScriptIcon), 0);
        // The icon is 32 x 32, centred on x, and covers y - 80 to y - 48, which keeps it clear of
        // the name frame starting at y - 20.
        lpSR->AddTexturedAlphaQuad(std::floor(x) - 16.0f, std::floor(y) - 80.0f, 32.0f, 32.0f, 0.0f, 0.0f, 1.0f, 1.0f,
                                   1.0f, White);
    }
    return Res_Ok;
}

Result CKyr_LevelEditor::RenderEntityInfo(SSceneRenderData* lpData, CGraphics_Font* lpFont)
{
    if (!lpLevel || !lpWorldInitData || !lpLevel->kSectors.GetWidth() || !lpLevel->kSectors.GetHeight())
        return Res_Error;
    CGraphics_System* lpSystem = GetGraphicsSystem();
    // The font is not required here: without one, _RenderEntityLabel leaves out the names and
    // draws the icons only.
    if (!lpData || !lpData->lpCamera || !lpSystem || !lpSystem->GetSpriteRenderer())
        return Res_Ok;
    unsigned long c0 = 0, c1 = 0, r0 = 0, r1 = 0;
    // The bounds come back as both columns, then both rows, unlike GetSectorBoxIndices, which
    // gives a column and a row for each corner. Swapping the two orders would compile and scan the
    // wrong sectors. The window only limits the search, as each label is still held to the 50 unit
    // limit.
    lpLevel->GetSectorWindow(lpData->lpCamera->GetPosition(), sc_dRenderingDistance, c0, c1, r0, r1);
    SpriteStates(lpSystem->GetSpriteRenderer());
    for (unsigned long r = r0; r < r1; ++r)
        for (unsigned long c = c0; c < c1; ++c)
            for (EntityNode* p = GetSectorEntityList(c, r); p; p = p->lpNext)
                _RenderEntityLabel(lpData, lpFont, p);
    return Res_Ok;
}

Result CKyr_LevelEditor::RenderSelectedEntityInfo(SSceneRenderData* lpData, CGraphics_Font* lpFont)
{
    CGraphics_System* lpSystem = GetGraphicsSystem();
    // This pass draws nothing but text, so here a missing font ends it.
    if (!lpLevel || !lpData || !lpData->lpCamera || !lpSystem || !lpSystem->GetSpriteRenderer() || !lpFont)
        return Res_Ok;
    SpriteStates(lpSystem->GetSpriteRenderer());
    SFontData kText;
    // The font centres the text on x, so no width has to be measured as it is for the name labels.
    kText.dwFlags = FDF_CenterX;
    kText.Color = FileText;
    // One Begin and End pair serves all the lines because no frames are drawn between them. The
    // loop leaves an entry only by continue, so End is always reached.
    lpFont->Begin();
    for (unsigned long i = 0; i < dwNumSelected; ++i)
    {
        CKyr_Entity* lpEntity = _SelectedOwner(i);
        EntityNode* lpNode = lpEntity ? lpEntity->GetEntity() : nullptr;
        const int iComposite = lpEntity ? lpEntity->GetCompositeIndex() : -1;
        // A negative index is refused before the cast to unsigned, and the rest is checked against
        // the number of files, so GetCompositeFile gets only indices in range.
        if (!lpNode || iComposite < 0 || static_cast<unsigned long>(iComposite) >= lpLevel->GetNumCompositeFiles())
            continue;
        const CMath_Vector3 p = lpNode->GetGlobalVectorSpace()->kPosition;
        float x = 0.0f, y = 0.0f;
        // The file name is raised by 2.5 units, against 2 for the name label, so that it projects
        // above the name of the same entity when seen from the side.
        if (_NearAndInFront(lpData, p) &&
            Project(lpSystem, lpData->lpCamera, p + CMath_Vector3(0.0f, 2.5f, 0.0f), x, y))
            lpFont->Render(std::floor(x), std::floor(y) - 7.0f, &kText,
                           lpLevel->GetCompositeFile(static_cast<unsigned long>(iComposite)));
    }
    lpFont->End();
    return Res_Ok;
}

// ---- physics shapes -------------------------------------------------------------

Result CKyr_LevelEditor::_RenderPhysicsNode(SSceneRenderData* lpData, EntityNode* lpNode)
{
    // Runs only between the Begin and End of RenderPhysicsShapes, which has already checked the
    // system, the renderer and the camera used here.
    CGraphics_System* lpSystem = GetGraphicsSystem();
    // Children are drawn before the node's own shapes, and the recursion covers the whole tree
    // below a sector's root node.
    for (EntityNode* lpChild = lpNode->lpEntities; lpChild; lpChild = lpChild->lpNext)
        _RenderPhysicsNode(lpData, lpChild);
    // A shape is drawn only if its actor handle is valid, points to an actor and that actor has
    // been created.
    for (TNode<CEngine_EntityManager::CEM_Entity_Physics>* lpShape = lpNode->lpPhysics; lpShape;
         lpShape = lpShape->lpNext)
        if (lpShape->hActor.IsValid() && static_cast<CPhysics_Actor*>(lpShape->hActor) && lpShape->hActor->IsCreated())
            CKyr_World::RenderPhysicsShape(lpSystem->GetPrimitiveRenderer(), lpSystem->GetDevice(), *lpShape,
                                           lpData->lpCamera->GetCameraMatrix());
    return Res_Ok;
}

Result CKyr_LevelEditor::RenderPhysicsShapes(SSceneRenderData* lpData)
{
    CGraphics_System* lpSystem = GetGraphicsSystem();
    PR* lpPR = lpSystem ? lpSystem->GetPrimitiveRenderer() : nullptr;
    if (!bShowPhysicsShapes || !lpPR || !lpData || !lpData->lpCamera || !lpWorldInitData || lpPR->Begin() != Res_Ok)
        return Res_Ok;
    SetTexture(lpPR, hWhiteTexture);
    int c0 = 0, r0 = 0, c1 = 0, r1 = 0;
    lpWorldInitData->GetSectorBoxIndices(lpData->lpCamera->GetPosition(), 1, c0, r0, c1, r1);
    for (int r = r0; r < r1; ++r)
        for (int c = c0; c < c1; ++c)
            for (EntityNode* p = GetSectorEntityList(c, r); p; p = p->lpNext)
                _RenderPhysicsNode(lpData, p);
    // Solid and with depth writes, whatever the last shape left.
    SetDeviceFill(lpSystem->GetDevice(), 0);
    return lpPR->End();
}

// ---- the composite at a position ---------------------------------------------------

void CKyr_LevelEditor::_FillCompositeRecord(SSceneRenderData& kData, CGraphics_Camera* lpCamera,
                                            CGraphics_Texture* lpTexture, IDirect3DTexture9* lpD3DTexture,
                                            CEngine_ShadowRenderer* lpShadow, const CMath_Color& kColor)
{
    kData.lpCamera = lpCamera;
    kData.lpEnvironment = lpTexture;
    kData.lpTexture4 = lpD3DTexture;
    // Runs from 0 to 0.9999 over ten seconds and starts again: 12345 ms gives 2345 / 10000 =
    // 0.2345. The remainder is taken on the integer, before the float conversion, so precision
    // does not fade as the timer grows.
    kData.fTime = static_cast<float>(Sys_GetTimerMilliseconds() % 10000) / 10000.0f;
    kData.fFogColor[0] = kData.fFogColor[1] = kData.fFogColor[2] = 1.0f;
    kData.fFogStart = 140.0f;
    kData.fFogEnd = 150.0f;
    kData.fFogReserved = 0.0f;
    kData.kFogVerticalData = CMath_Vector4(0.0f, 0.0f, 1.0f, 0.0f);
    // Normalizing turns each component into plus or minus 0.577, so the length of the direction
    // does not scale the lighting.
    kData.kDiffuseDirection = Normalize(CMath_Vector3(1.0f, -1.0f, -1.0f));
    // Every diffuse entry gets the same colour, so the composite is lit evenly whichever entry is
    // read. The alpha of kColor is not used.
    for (CMath_Vector3& c : kData.kDiffuseColor)
        c = CMath_Vector3(kColor.r, kColor.g, kColor.b);
    kData.lpShadowMap = lpShadow ? lpShadow->GetTexture() : nullptr;
    kData.lpShadowCamera = lpShadow ? lpShadow->GetCamera() : nullptr;
}

Result CKyr_LevelEditor::RenderOffsetCompositeAtPosition(EntityNode* lpChain, CEngine_ShadowRenderer* lpShadow,
                                                         CGraphics_Camera* lpCamera, CGraphics_Texture* lpTexture,
                                                         IDirect3DTexture9* lpD3DTexture,
                                                         const CMath_VectorSpace& kSpace,
                                                         const CMath_Vector3& kPosition, const CMath_Color& kColor)
{
    if (!lpChain || !lpCamera)
        return Res_Ok;
    SSceneRenderData kData;
    _FillCompositeRecord(kData, lpCamera, lpTexture, lpD3DTexture, lpShadow, kColor);
    // Only the rotation is taken from kSpace. The translation is the separate kPosition argument,
    // not the position stored in the space.
    const CMath_Matrix4x4 kWorld = kSpace.GetModelMatrix() * MatrixTranslate(kPosition);
    CMath_Vector3 vReference(0.0f, 0.0f, 0.0f);
    // All nodes of the chain share one world matrix, which keeps their arrangement relative to
    // each other. Their render results are not collected.
    for (EntityNode* p = lpChain; p; p = p->lpNext)
        p->Render(&kWorld, &kData, 2, nullptr, 2, nullptr, 0, vReference);
    return Res_Ok;
}

Result CKyr_LevelEditor::RenderOffsetCompositeAtPosition(CGraphics_Camera* lpCamera, CGraphics_Texture* lpTexture,
                                                         CEngine_ShadowRenderer* lpShadow,
                                                         IDirect3DTexture9* lpD3DTexture,
                                                         const CMath_VectorSpace& kSpace,
                                                         const CMath_Vector3& kPosition, const CMath_Color& kColor)
{
    // Uses the editor's own composite. If none is set, the chain is null and the call draws
    // nothing. The shadow, camera and texture arguments change places between the two overloads.
    return RenderOffsetCompositeAtPosition(lpComposite, lpShadow, lpCamera, lpTexture, lpD3DTexture, kSpace, kPosition,
                                           kColor);
}

Result CKyr_LevelEditor::RenderCompositeAtPosition(EntityNode* lpChain, CGraphics_Camera* lpCamera,
                                                   CGraphics_Texture* lpTexture, CEngine_ShadowRenderer* lpShadow,
                                                   IDirect3DTexture9* lpD3DTexture, const CMath_VectorSpace&,
                                                   const CMath_Vector3&, const CMath_Color& kColor)
{
    if (!lpChain || !lpCamera)
        return Res_Ok;
    SSceneRenderData kData;
    _FillCompositeRecord(kData, lpCamera, lpTexture, lpD3DTexture, lpShadow, kColor);
    // With the identity no offset is added, in contrast to RenderOffsetCompositeAtPosition. Render
    // is called on the head node alone, and its result is returned.
    const CMath_Matrix4x4 kWorld = MatrixIdentity();
    CMath_Vector3 vReference(0.0f, 0.0f, 0.0f);
    return lpChain->Render(&kWorld, &kData, 2, nullptr, 2, nullptr, 0, vReference);
}

Result CKyr_LevelEditor::RenderCompositeAtPosition(CGraphics_Camera* lpCamera, CGraphics_Texture* lpTexture,
                                                   CEngine_ShadowRenderer* lpShadow, IDirect3DTexture9* lpD3DTexture,
                                                   const CMath_VectorSpace& kSpace, const CMath_Vector3& kPosition)
{
    // This overload has no colour argument and lights the composite with a fixed mid grey.
    return RenderCompositeAtPosition(lpComposite, lpCamera, lpTexture, lpShadow, lpD3DTexture, kSpace, kPosition,
                                     CMath_Color(0.6f, 0.6f, 0.6f, 1.0f));
}
