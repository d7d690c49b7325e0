// The world's two diagnostic passes: the physics shapes of the entities
// around the camera with the creatures' frames and controllers, and the text
// overlay over nearby creatures with the two physics probes of the player.
#include "ulmex_kyr_world.h"

#include "core_graphics_font.h"
#include "core_graphics_primitiverenderer.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"
#include "ulmex_physics_system.h"

#include <cmath>

namespace
{
// Draws physics shapes, coordinate frames and creature texts over the world. RenderPhysicsShapes
// first covers the sectors near the camera, where _RenderPhysicsNode walks each entity tree and
// hands its shapes to DrawShape, then visits the dynamic entities for frame markers and controller
// boxes. _RenderSceneHelpers filters the dynamic entities, formats two lines for each one kept and
// draws them with the font. Markers and texts share ProjectToScreen, which turns a world point
// into pixels or refuses it. Both passes call End on a renderer or font only after its Begin
// succeeded.
typedef CGraphics_PrimitiveRenderer PR;
typedef CEngine_EntityManager::CEM_Entity_Physics PhysicsShape;

const CMath_Color Orange(1.0f, 0.5f, 0.0f, 1.0f);
const CMath_Color Green(0.0f, 1.0f, 0.0f, 1.0f);
const CMath_Color Red(1.0f, 0.0f, 0.0f, 1.0f);
const CMath_Color Blue(0.0f, 0.0f, 1.0f, 1.0f);
const CMath_Color White(1.0f, 1.0f, 1.0f, 1.0f);
const float Translucent = 0.3f;

CMath_Color WithAlpha(CMath_Color c, float a)
{
    c.a = a;
    return c;
}

// translate(offset) x orientation x translate(position) x camera: the
// shapes' unit primitives placed as the physics shapes stand.
CMath_Matrix4x4 Placement(const CMath_Vector3& vOffset, const CMath_VectorSpace& vs, const CMath_Vector3& vPosition,
                          const CMath_Matrix4x4& kCamera)
{
    // The offset comes before the orientation, so it turns with the body instead of staying fixed
    // along the world axes.
    return MatrixTranslate(vOffset) * vs.GetModelMatrix() * MatrixTranslate(vPosition) * kCamera;
}

// Both states stay on the device until set again, so each call with 1 needs a later call with 0,
// or the following draws stay wireframe and write no depth. A null device is ignored.
void SetDeviceFill(IDirect3DDevice9* lpDevice, int bWireframe)
{
    if (!lpDevice)
        return;
    lpDevice->SetRenderState(D3DRS_FILLMODE, bWireframe ? D3DFILL_WIREFRAME : D3DFILL_SOLID);
    lpDevice->SetRenderState(D3DRS_ZWRITEENABLE, bWireframe ? FALSE : TRUE);
}

// One pass of a capsule: its body and its two end spheres.
void DrawCapsule(PR* lpPR, const PhysicsShape& kShape, const CMath_Matrix4x4& A, const CMath_Matrix4x4& kCamera,
                 const CMath_Color& c, int bWire)
{
    // The x dimension is the radius and y the distance between the centres of the end spheres:
    // with r = 0.5 and h = 1 the spheres sit at heights 0 and 1 above the offset.
    const float r = kShape.vDimensions.x, h = kShape.vDimensions.y;
    const CMath_VectorSpace& vs = kShape.vsGlobal;
    lpPR->Render(PR::Primitive_Cylinder, MatrixScale(r, h, r) * A, c, bWire);
    // The lift by h is added before the orientation is applied, so the upper sphere tilts with the
    // capsule.
    const CMath_Matrix4x4 kUpper = MatrixScale(r) * MatrixTranslate(kShape.vOffset + CMath_Vector3(0.0f, h, 0.0f)) *
                                   vs.GetModelMatrix() * MatrixTranslate(vs.kPosition) * kCamera;
    lpPR->Render(PR::Primitive_Sphere, kUpper, c, bWire);
    lpPR->Render(PR::Primitive_Sphere, MatrixScale(r) * A, c, bWire);
}

// Dereferences the actor at once, so the caller must have checked the handle, as
// _RenderPhysicsNode does. Static actors are orange and all others green, drawn as opaque lines
// plus a translucent fill.
void DrawShape(PR* lpPR, IDirect3DDevice9* lpDevice, PhysicsShape& kShape, const CMath_Matrix4x4& kCamera)
{
    CPhysics_Actor* lpActor = kShape.hActor;
    const CMath_Matrix4x4 A = Placement(kShape.vOffset, kShape.vsGlobal, lpActor->GetActorGlobalPosition(), kCamera);
    const CMath_Color c = lpActor->IsStatic() ? Orange : Green, t = WithAlpha(c, Translucent);
    const CMath_Vector3 d(kShape.vDimensions.x, kShape.vDimensions.y, kShape.vDimensions.z);
    switch (kShape.wShape)
    {
        case PhysicsShape::Shape_Box:
            lpPR->Render(PR::Primitive_LineBox, MatrixScale(d) * A, c);
            // Shift and half scale move a coordinate v to (v + 1) * d / 2: with d.x = 4, -1 lands
            // at 0 and 1 at 4. The box thus grows from the placed corner rather than around it.
            lpPR->Render(PR::Primitive_Box, MatrixTranslate(1.0f, 1.0f, 1.0f) * MatrixScale(d * 0.5f) * A, t);
            break;
        case PhysicsShape::Shape_Sphere:
            SetDeviceFill(lpDevice, 1);
            lpPR->Render(PR::Primitive_Sphere, MatrixScale(d.x) * A, c, 1);
            // Solid fill has to be back before the translucent pass, which would otherwise be
            // drawn as lines too.
            SetDeviceFill(lpDevice, 0);
            lpPR->Render(PR::Primitive_Sphere, MatrixScale(d.x) * A, t);
            break;
        case PhysicsShape::Shape_Capsule:
            SetDeviceFill(lpDevice, 1);
            DrawCapsule(lpPR, kShape, A, kCamera, c, 1);
            SetDeviceFill(lpDevice, 0);
            DrawCapsule(lpPR, kShape, A, kCamera, t, 0);
            break;
        // Shapes of other kinds are left out of the picture without any error.
        default: break;
    }
}

// An unset reference gives null. _RenderSectorShapes then falls back to the default texture, while
// _DrawMarker passes the null on.
IDirect3DTexture9* DeviceTexture(CKyr_World::TextureRef& hTexture)
{
    CGraphics_Texture* lpTexture = hTexture;
    return lpTexture ? lpTexture->GetTexture() : nullptr;
}
} // namespace

// Opens the file-local DrawShape to other code. Nothing is checked here, and Begin and End are
// left to the caller, as _RenderSectorShapes does them around its own shapes.
void CKyr_World::RenderPhysicsShape(CGraphics_PrimitiveRenderer* lpRenderer, IDirect3DDevice9* lpDevice,
                                    CEngine_EntityManager::CEM_Entity_Physics& kShape, const CMath_Matrix4x4& kCamera)
{
    DrawShape(lpRenderer, lpDevice, kShape, kCamera);
}

// Returns 1 and writes x and y only when the point can be shown; on 0 both keep their old values.
int CKyr_World::ProjectToScreen(CGraphics_System* lpSystem, const CMath_Matrix4x4& kCamera, const CMath_Vector3& p,
                                float& x, float& y)
{
    if (!lpSystem)
        return 0;
    const float* m = kCamera.f;
    // This is the fourth component of p times the matrix, the divisor of the perspective step. A
    // negative value would mirror a point behind the camera onto the screen, and the negated test
    // below also turns away a NaN.
    const float w = p.x * m[3] + p.y * m[7] + p.z * m[11] + m[15];
    // Behind the camera (or on its plane) a point has no place on screen.
    if (!(w > 0.0f))
        return 0;
    const CMath_Vector3 h = PushInMatrix(p, kCamera);
    D3DXVECTOR3 s;
    lpSystem->HomoToScreen(s, h.x, h.y, h.z);
    // A very small w can still drive the division to infinity, so the result is checked before it
    // becomes a pixel position.
    if (!std::isfinite(s.x) || !std::isfinite(s.y))
        return 0;
    // Rounding down puts markers and texts on whole pixels.
    x = std::floor(s.x);
    y = std::floor(s.y);
    return 1;
}

// Returns 1 when the marker was handed to the sprite renderer. An offset of 3 centres the 7 pixel
// square: for x = 100 it covers pixels 97 to 103.
int CKyr_World::_DrawMarker(CGraphics_Camera* lpCamera, const CMath_Vector3& p, const CMath_Color& kInside,
                            float fOffset)
{
    CGraphics_System* lpSystem = GetGraphicsSystem();
    CGraphics_SpriteRenderer* lpSR = lpSystem ? lpSystem->GetSpriteRenderer() : nullptr;
    float x = 0.0f, y = 0.0f;
    if (!lpSR || !ProjectToScreen(lpSystem, lpCamera->GetCameraMatrix(), p, x, y))
        return 0;
    lpSR->SetTexture(DeviceTexture(hWhiteTexture), 0);
    lpSR->AddTexturedAlphaQuad(x - fOffset, y - fOffset, 7.0f, 7.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, White);
    // Inset by one pixel on each side, the 5 pixel square leaves the white one visible as a
    // border. It must be added second to lie on top.
    lpSR->AddTexturedAlphaQuad(x - fOffset + 1.0f, y - fOffset + 1.0f, 5.0f, 5.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f,
                               kInside);
    return 1;
}

// Orange marks the origin, and red, green and blue the tips of the right, up and front vectors.
// Each point is projected by itself, so one behind the camera drops out without taking the others
// along.
void CKyr_World::_DrawFrameMarkers(CGraphics_Camera* lpCamera, const CMath_VectorSpace& vs, float fOffset)
{
    _DrawMarker(lpCamera, vs.kPosition, Orange, fOffset);
    _DrawMarker(lpCamera, vs.kPosition + vs.kRight, Red, fOffset);
    _DrawMarker(lpCamera, vs.kPosition + vs.kUp, Green, fOffset);
    _DrawMarker(lpCamera, vs.kPosition + vs.kFront, Blue, fOffset);
}

// Depth first: the children's shapes are drawn before the node's own. Siblings of the node are not
// followed here, which is why the caller loops over the roots. The primitive renderer must already
// be open.
Result CKyr_World::_RenderPhysicsNode(SSceneRenderData* lpData, EntityNode* lpNode)
{
    CGraphics_System* lpSystem = GetGraphicsSystem();
    if (!lpNode || !lpData || !lpData->lpCamera || !lpSystem || !lpSystem->GetPrimitiveRenderer())
        return Res_Ok;
    for (EntityNode* lpChild = lpNode->lpEntities; lpChild; lpChild = lpChild->lpNext)
        _RenderPhysicsNode(lpData, lpChild);
    // A shape may exist before its actor does, and DrawShape needs a created one to ask for
    // position and kind.
    for (TNode<PhysicsShape>* lpShape = lpNode->lpPhysics; lpShape; lpShape = lpShape->lpNext)
        if (lpShape->hActor.IsValid() && lpShape->hActor->IsCreated())
            DrawShape(lpSystem->GetPrimitiveRenderer(), lpSystem->GetDevice(), *lpShape,
                      lpData->lpCamera->GetCameraMatrix());
    return Res_Ok;
}

void CKyr_World::_RenderSectorShapes(SSceneRenderData* lpData)
{
    // The graphics system is used unchecked because RenderPhysicsShapes has already returned if
    // there is none.
    PR* lpPR = GetGraphicsSystem()->GetPrimitiveRenderer();
    if (!lpPR || lpPR->Begin() != Res_Ok)
        return;
    if (IDirect3DTexture9* lpWhite = DeviceTexture(hWhiteTexture))
        lpPR->SetTexture(lpWhite);
    else
        lpPR->SetDefaultTexture();
    // The upper indices are exclusive, so these zeros mean an empty range until the call below
    // fills them in.
    int c0 = 0, r0 = 0, c1 = 0, r1 = 0;
    kWorldInitData.GetSectorBoxIndices(lpData->lpCamera->GetPosition(), 1, c0, r0, c1, r1);
    for (int r = r0; r < r1; ++r)
        for (int c = c0; c < c1; ++c)
            if (CKyr_Level::CKyrLevel_Sector* lpSector = kLevel.GetSector(c, r))
                for (EntityNode* lpRoot = lpSector->lpEntities; lpRoot; lpRoot = lpRoot->lpNext)
                    _RenderPhysicsNode(lpData, lpRoot);
    lpPR->End();
}

void CKyr_World::_RenderControllerShapes(SSceneRenderData* lpData, CKyr_DynamicEntity* lpEntity)
{
    CPhysics_Controller* lpController = lpEntity->GetController();
    CMath_VectorSpace vs;
    if (!lpController || lpController->GetVS(vs) != Res_Ok)
        return;
    const CMath_Vector3& o = lpEntity->GetActorOffset();
    // The position is moved back by the actor offset because Placement adds that offset itself.
    // The markers at the end use the moved position.
    vs.kPosition = vs.kPosition - vs.GetOffsetPosition(o);
    const CMath_Matrix4x4 S = Placement(o, vs, vs.kPosition, lpData->lpCamera->GetCameraMatrix());
    PR* lpPR = GetGraphicsSystem()->GetPrimitiveRenderer();
    if (lpPR && lpPR->Begin() == Res_Ok)
    {
        // The box has a fixed size that is not read from the controller. Line box and filled box
        // match: along z, (1 + 1) * 1.6 gives the same 3.2.
        lpPR->Render(PR::Primitive_LineBox, MatrixScale(2.0f, 0.85f, 3.2f) * S, Orange);
        lpPR->Render(PR::Primitive_Box, MatrixTranslate(1.0f, 1.0f, 1.0f) * MatrixScale(1.0f, 0.425f, 1.6f) * S,
                     WithAlpha(Orange, Translucent));
        lpPR->End();
    }
    // The markers go through the sprite renderer, so they come after End and are drawn even if the
    // primitive renderer could not begin.
    _DrawFrameMarkers(lpData->lpCamera, vs, 6.0f);
}

Result CKyr_World::RenderPhysicsShapes(SSceneRenderData* lpData)
{
    // These checks cover the helpers below, which use the camera and the graphics system without
    // testing them again. A pass that is switched off counts as success.
    if (!bRenderPhysicsNodes || !lpData || !lpData->lpCamera || !GetGraphicsSystem())
        return Res_Ok;
    _RenderSectorShapes(lpData);
    for (unsigned long i = 0; i < kLevel.GetNumDynamicEntities(); ++i)
    {
        CKyr_DynamicEntity* lpEntity = kLevel.GetDynamicEntityByIndex(i);
        CMath_VectorSpace* lpVS = lpEntity ? lpEntity->GetVS() : nullptr;
        if (!lpVS)
            continue;
        // Offset 3 here against 6 for the controller's frame: when both project to the same pixel,
        // the controller's marker sits 3 pixels further up and left, so both can be seen.
        _DrawFrameMarkers(lpData->lpCamera, *lpVS, 3.0f);
        if (lpEntity->GetController().IsValid())
            _RenderControllerShapes(lpData, lpEntity);
    }
    return Res_Ok;
}

// ---- The AI overlay ---------------------------------------------------------

unsigned long CKyr_World::GetAnimationIdentity(CKyr_DynamicEntity& kEntity)
{
    // The set's address folded to the 32 bits that "%x" prints.
    const unsigned long long qw =
        reinterpret_cast<unsigned long long>(static_cast<CEngine_AnimationSet*>(kEntity.GetCurrentAnimation()));
    // The high half is mixed into the low half: 0x0000000112345678 becomes 0x12345679. No
    // animation gives 0, and two different addresses can fold to the same number.
    return static_cast<unsigned long>(qw ^ (qw >> 32));
}

Result CKyr_World::FormatSceneHelperTexts(CKyr_DynamicEntity* lpEntity, SSceneHelperTexts& kTexts)
{
    // Both texts are emptied before anything can fail, because _DrawCreatureHelper ignores the
    // result and draws them regardless.
    kTexts.szFirst[0] = kTexts.szSecond[0] = 0;
    CDataBase_CreatureData* lpData = lpEntity ? lpEntity->GetCreatureData() : nullptr;
    if (!lpData)
        return Res_Error;
    // A missing name becomes an empty string, since "%s" must not receive null.
    const wchar_t* lpName = lpEntity->GetNameEx().Get() ? lpEntity->GetNameEx().Get() : L"";
    CAnimation_Instance& kInstance = lpEntity->GetAnimationInstance();
    const double fTime = kInstance.GetAnimationTime();
    const int bLoaded = lpEntity->GetCurrentAnimation().IsValid() ? 1 : 0;
    const unsigned long dwAnimation = GetAnimationIdentity(*lpEntity), dwInstance = kInstance.GetSerialNumber();
    const int iHealth = lpData->GetHealth(), iMaximum = lpData->iHealthMax;
    if (CKyr_Entity_AI* lpAI = lpEntity->GetAI())
    {
        // For group 2, state 1 and a think timer of 0.5 this gives the name followed by "(2 1
        // 0.500000)".
        _snwprintf(kTexts.szFirst, TextLength, L"%s (%u %u %f)", lpName, static_cast<unsigned int>(lpAI->iGroup),
                   static_cast<unsigned int>(lpAI->dwState), static_cast<double>(lpAI->fThinkTimer));
        _snwprintf(kTexts.szSecond, TextLength,
                   L"H: [%d/%d][%f][anim: %u][ai: %u][anim time: %f/%d][add: %x][instance: %x]", iHealth, iMaximum,
                   static_cast<double>(lpAI->fAttackTimer), static_cast<unsigned int>(lpEntity->GetAnimationState()),
                   static_cast<unsigned int>(lpAI->dwState), fTime, bLoaded, static_cast<unsigned int>(dwAnimation),
                   static_cast<unsigned int>(dwInstance));
    }
    else
    {
        _snwprintf(kTexts.szFirst, TextLength, L"%s", lpName);
        _snwprintf(kTexts.szSecond, TextLength, L"H: [%d/%d][anim: %u][anim time: %f/%d][add: %x][instance: %x]",
                   iHealth, iMaximum, static_cast<unsigned int>(lpEntity->GetAnimationState()), fTime, bLoaded,
                   static_cast<unsigned int>(dwAnimation), static_cast<unsigned int>(dwInstance));
    }
    // _snwprintf writes no terminator when the text fills the buffer, so the last character is
    // always set to zero.
    kTexts.szFirst[TextLength - 1] = kTexts.szSecond[TextLength - 1] = 0;
    return Res_Ok;
}

// Also guarantees the creature data and the entity that _DrawCreatureHelper then uses unchecked.
int CKyr_World::_ShowsSceneHelper(CGraphics_Camera* lpCamera, CKyr_DynamicEntity* lpEntity)
{
    CDataBase_CreatureData* lpData = lpEntity ? lpEntity->GetCreatureData() : nullptr;
    if (!lpData || !lpEntity->GetEntity() || lpData->GetHealth() < 1)
        return 0;
    const CMath_Vector3 d = lpEntity->GetEntity()->GetVectorSpace()->kPosition - lpCamera->GetPosition();
    // Compares squares to avoid the root: 400 is a distance of 20, and d = (12, 0, 16) with 144 +
    // 256 is just still shown. The dot product drops creatures behind the camera.
    return SquareMagnitude(d) <= 400.0f && DotProduct(d, lpCamera->GetFront()) >= 0.0f ? 1 : 0;
}

void CKyr_World::_DrawHelperText(CGraphics_Font* lpFont, CGraphics_Camera* lpCamera, const CMath_Vector3& p,
                                 float fBelow, const wchar_t* lpText, const CMath_Color& kColor)
{
    float x = 0.0f, y = 0.0f;
    if (!ProjectToScreen(GetGraphicsSystem(), lpCamera->GetCameraMatrix(), p, x, y))
        return;
    SFontData kFont;
    kFont.dwFlags = FDF_CenterX;
    kFont.Color = kColor;
    // fBelow is added after the projection, so the gap between two lines stays the same number of
    // pixels at every distance.
    lpFont->Render(x, y + fBelow, &kFont, lpText);
}

void CKyr_World::_DrawCreatureHelper(CGraphics_Font* lpFont, CGraphics_Camera* lpCamera, CKyr_DynamicEntity* lpEntity)
{
    CDataBase_CreatureData* lpData = lpEntity->GetCreatureData();
    // The cast avoids an integer division that would turn 30 / 40 into 0. A maximum of 0 counts as
    // full health instead of dividing by zero.
    float h = lpData->iHealthMax > 0 ? static_cast<float>(lpData->GetHealth()) / lpData->iHealthMax : 1.0f;
    h = h < 0.0f ? 0.0f : (h > 1.0f ? 1.0f : h);
    // Fades from green to red: 30 of 40 health gives h = 0.75, so red 0.25 and green 0.75. The
    // clamp keeps health above the maximum from leaving the colour range.
    const CMath_Color kColor(1.0f - h, h, 0.0f, 1.0f);
    SSceneHelperTexts kTexts;
    FormatSceneHelperTexts(lpEntity, kTexts);
    const CMath_Vector3 p = lpEntity->GetEntity()->GetVectorSpace()->kPosition + CMath_Vector3(0.0f, 3.0f, 0.0f);
    _DrawHelperText(lpFont, lpCamera, p, 0.0f, kTexts.szFirst, kColor);
    _DrawHelperText(lpFont, lpCamera, p, 20.0f, kTexts.szSecond, kColor);
    // The X marks where the creature's AI wants to wander, in the creature's own health colour.
    if (CKyr_Entity_AI* lpAI = lpEntity->GetAI())
        _DrawHelperText(lpFont, lpCamera, lpAI->vWanderDestination, 20.0f, L"X", kColor);
}

void CKyr_World::_DrawPlayerProbes(CGraphics_Font* lpFont, CGraphics_Camera* lpCamera)
{
    CPhysics_System* lpPhysics = GetPhysicsSystem();
    CKyr_DynamicEntity* lpPlayer = kLevel.GetDynamicEntityForLocalPlayer();
    CMath_VectorSpace* lpVS = lpPlayer ? lpPlayer->GetVS() : nullptr;
    if (!lpPhysics || !lpVS)
        return;
    const CMath_Vector3 p = lpVS->kPosition;
    // Preset to the player's position, so the star has a defined place even if the sweep leaves
    // vStop alone.
    CMath_Vector3 vStop = p;
    // Both probes run along fixed world axes, z here and x below, whichever way the player faces.
    lpPhysics->SweepCapsule(p + CMath_Vector3(0.0f, 1.0f, 0.0f), 2.0f, 0.5f, CMath_Vector3(0.0f, 0.0f, 5.0f), vStop);
    _DrawHelperText(lpFont, lpCamera, vStop, 20.0f, L"*", Red);
    const float g = lpPhysics->Raycast(p + CMath_Vector3(2.0f, 1.0f, 0.0f), CMath_Vector3(1.0f, 0.0f, 0.0f), 1000.0f);
    // The ray starts 2 units beside the player, so that distance is added back: a hit at g = 3 is
    // marked at p.x + 5. Zero or less draws nothing.
    if (g > 0.0f)
        _DrawHelperText(lpFont, lpCamera, p + CMath_Vector3(g + 2.0f, 1.0f, 0.0f), 20.0f, L"O", Red);
}

Result CKyr_World::_RenderSceneHelpers(SSceneRenderData* lpData)
{
    // Only the value 1 turns the overlay on; other non-zero values leave it off.
    if (bRenderAIData != 1)
        return Res_Ok;
    CGraphics_Font* lpFont = hDocumentFont;
    if (!lpFont || lpFont->Begin() != Res_Ok)
        return Res_Error;
    CGraphics_Camera* lpCamera = lpData ? lpData->lpCamera : nullptr;
    // Without a camera or graphics system only the drawing is skipped: the font has begun by now
    // and must still reach its End.
    if (lpCamera && GetGraphicsSystem())
    {
        for (unsigned long i = 0; i < kLevel.GetNumDynamicEntities(); ++i)
        {
            CKyr_DynamicEntity* lpEntity = kLevel.GetDynamicEntityByIndex(i);
            if (_ShowsSceneHelper(lpCamera, lpEntity))
                _DrawCreatureHelper(lpFont, lpCamera, lpEntity);
        }
        _DrawPlayerProbes(lpFont, lpCamera);
    }
    // The font's per-call state is the call's own: alignment 2 (left) and
    // white are what the next caller starts from.
    lpFont->End();
    return Res_Ok;
}
