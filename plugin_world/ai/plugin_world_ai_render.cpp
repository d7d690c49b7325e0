// The AI editor's aids over the 3D view: the cursor box, the nodes as
// sprites, the links as lines, the emitters as boxes with a direction cone,
// their paths as dotted loops with numbered labels, and the creature file
// above each emitter. Reads the model, never changes it.
#include "plugin_world_ai_editor.h"

#include "core_graphics_camera.h"
#include "core_graphics_font.h"
#include "core_graphics_primitiverenderer.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_system_keys.h"
#include "core_system_timer.h"
#include "ulmex_kyr_aisystem.h"

#include <cmath>

namespace
{
typedef CGraphics_PrimitiveRenderer PR;
typedef CGraphics_SpriteRenderer SR;

// Both ranges are compared with squared distances, which saves a square root per object, so a
// reach of 60 would have to be written here as 3600.
const float SpriteRange = 2500.0f; // squared: 50
const float LinkRange = 4900.0f;   // squared: 70
const float NodeSprite = 32.0f;
const float PathDot = 16.0f;
const float LabelLift = 2.0f;
const CMath_Color LabelColour(0.75f, 0.75f, 1.0f, 1.0f);
const CMath_Color LinkColour(1.0f, 0.5f, 0.0f, 1.0f);

IDirect3DTexture9* DeviceTexture(CGraphics_Texture* t) { return t ? t->GetTexture() : nullptr; }

// Maps the 0..1 box to -1..1, so that a following scale gives half sizes.
CMath_Matrix4x4 UnitBox() { return MatrixTranslate(-0.5f, -0.5f, -0.5f) * MatrixScale(2.0f); }

// The rotation of a vector space's axes, without translation.
CMath_Matrix4x4 Turn(const CMath_VectorSpace& vs)
{
    // The position is cleared on a copy, so the emitter's own vector space stays as it is. Callers
    // add the position themselves, with a lift, and it would count twice if it were left in.
    CMath_VectorSpace r = vs;
    r.kPosition = CMath_Vector3(0.0f, 0.0f, 0.0f);
    return r.GetModelMatrix();
}

bool InFront(CGraphics_Camera* c, const CMath_Vector3& p) { return DotProduct(c->GetFront(), p - c->GetPosition()) > 0.0f; }

bool Near(CGraphics_Camera* c, const CMath_Vector3& p, float fSquared)
{
    return SquareMagnitude(p - c->GetPosition()) < fSquared;
}

// Returns false when the projected point is not a finite number, and x and y are written even
// then. It does not tell front from behind, so RenderEmitterLabels asks InFront first.
bool Screen(CGraphics_System* gs, CGraphics_Camera* c, const CMath_Vector3& p, float& x, float& y)
{
    const CMath_Vector3 h = PushInMatrix(p, c->GetCameraMatrix());
    D3DXVECTOR3 s;
    gs->HomoToScreen(s, h.x, h.y, h.z);
    x = s.x;
    y = s.y;
    return std::isfinite(x) && std::isfinite(y);
}

// The node sprite: the 32 x 32 texel square at (32, 32) of the 64 x 64
// node texture, w pixels wide, centred on (x, y).
void NodeQuad(SR* sr, float x, float y, float w, const CMath_Color& c)
{
    sr->AddTexturedAlphaQuad(x - w * 0.5f, y - w * 0.5f, w, w, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f, c);
}

// x is the middle of the text, not its left edge. The font must be between Begin and End when this
// is called.
void Label(CGraphics_Font* lpFont, float x, float y, const wchar_t* lpText)
{
    SFontData d;
    d.dwFlags = FDF_CenterX;
    d.Color = LabelColour;
    lpFont->Render(x, y, &d, lpText);
}
} // namespace

Result CKyr_AISystemEditor::Render(SceneData& kView, CSys_MouseTracker& kMouse, CGraphics_Font* lpFont)
{
    CGraphics_System* gs = GetGraphicsSystem();
    CGraphics_Camera* c = kView.lpCamera;
    // Having no AI system, camera or graphics system counts as nothing to draw, not as an error.
    // RenderNodes, RenderLinks and RenderEmitters use these pointers without testing them again,
    // so this check has to stay ahead of them.
    if (!lpAISystem || !c || !gs)
        return Res_Ok;
    PR* pr = gs->GetPrimitiveRenderer();
    if (!pr || pr->Begin() != Res_Ok)
        return Res_Error;
    if (IDirect3DTexture9* t = DeviceTexture(kWhiteTexture))
        pr->SetTexture(t);
    else
        pr->SetDefaultTexture();
    const CMath_Matrix4x4& m = c->GetCameraMatrix();
    if (dwMode == Mode_AddNode || dwMode == Mode_AddCreatureEmitter || dwMode == Mode_AddPath)
    {
        // The factors apply from left to right: centre the box, scale it, move it, project it. A
        // scale of 0.25 gives half sizes of 0.25, so the cursor is a 0.5 cube, and the lift of
        // 0.25 puts its bottom face exactly at the height of the mouse point.
        const CMath_Matrix4x4 M =
            UnitBox() * MatrixScale(0.25f) * MatrixTranslate(vLastMouseOver + CMath_Vector3(0.0f, 0.25f, 0.0f)) * m;
        const bool bNode = dwMode == Mode_AddNode;
        pr->Render(PR::Primitive_LineBox, M, bNode ? CMath_Color(1.0f, 1.0f, 0.0f, 1.0f) : CMath_Color(1.0f, 0.5f, 0.0f, 1.0f));
        pr->Render(PR::Primitive_Box, M, CMath_Color(1.0f, 1.0f, 0.0f, 0.5f));
    }
    RenderNodes(kView, kMouse);
    RenderLinks(kView);
    RenderEmitters(kView, kMouse, lpFont);
    // Draws the lines that RenderLinks has just queued, so it must come after that call. With no
    // neighbour lists RenderLinks queues nothing, and the draw is skipped.
    if (lpAISystem->GetNeighbourLists().GetNumItems())
        kLineRenderer.Render(m, LinkColour);
    pr->End();
    RenderEmitterLabels(kView, lpFont);
    return Res_Ok;
}

void CKyr_AISystemEditor::RenderNodes(SceneData& kView, CSys_MouseTracker& kMouse)
{
    CGraphics_System* gs = GetGraphicsSystem();
    CGraphics_Camera* c = kView.lpCamera;
    SR* sr = gs->GetSpriteRenderer();
    if (!sr)
        return;
    sr->SetTexture(DeviceTexture(kNodesTexture), 0);
    TArray<CKyr_AISystem::CNavigationNode>& kNodes = lpAISystem->GetNodes();
    const CMath_Vector3 kEye = c->GetPosition(), kFront = c->GetFront();
    const float mx = kMouse.GetMouseX(), my = kMouse.GetMouseY();
    for (unsigned long i = 0; i < kNodes.GetNumItems(); ++i)
    {
        // One projection serves the pick rule and the sprite.
        const CMath_Vector3 p = kNodes[i]->kPosition;
        const float fDot = DotProduct(kFront, p - kEye);
        const bool bShown = fDot > 0.0f && SquareMagnitude(p - kEye) < SpriteRange;
        if (!bShown)
            continue;
        // This closeness is measured in the world, from the last mouse point on the level, while
        // the red highlight below is measured on the screen. A node can therefore pass one test
        // and fail the other.
        const bool bNear = Magnitude(p - vLastMouseOver) < fSnapDistance;
        const CMath_Vector3 h = PushInMatrix(p, c->GetCameraMatrix());
        D3DXVECTOR3 s;
        gs->HomoToScreen(s, h.x, h.y, h.z);
        if (!std::isfinite(s.x) || !std::isfinite(s.y))
            continue;
        CMath_Color k(0.0f, 1.0f, 0.0f, 1.0f);
        const float dx = s.x - mx, dy = s.y - my;
        // The limit is strict and the depth s.z counts too: offsets of 6 and 8 pixels already make
        // 10, so that node stays green.
        if (fDot != 0.0f && std::sqrt(dx * dx + dy * dy + s.z * s.z) < 10.0f)
            k = CMath_Color(1.0f, 0.0f, 0.0f, 1.0f);
        if (dwMode == Mode_AddNode && bNear)
            k = CMath_Color(0.5f, 0.5f, 1.0f, 1.0f);
        if (dwMode == Mode_DeleteNode && bNear)
            k = CMath_Color(1.0f, 0.5f, 0.5f, 1.0f);
        // The colour tests run from weakest to strongest and a later one overwrites an earlier
        // one, so the selected node is yellow even under the mouse or within snapping distance.
        if (i == dwSelectedNode)
            k = CMath_Color(1.0f, 1.0f, 0.0f, 1.0f);
        NodeQuad(sr, s.x, s.y, NodeSprite, k);
    }
}

// List i holds the neighbours of node i, which is why the loop stops at the shorter of the two
// arrays. Lines are only queued here, and Render draws them afterwards. A link held in the lists
// of both its nodes is queued twice.
void CKyr_AISystemEditor::RenderLinks(SceneData& kView)
{
    CGraphics_Camera* c = kView.lpCamera;
    TArray<CKyr_AISystem::CNavigationNode>& kNodes = lpAISystem->GetNodes();
    TArray<CKyr_AISystem::CNavigationEdge>& kLists = lpAISystem->GetNeighbourLists();
    const unsigned long n = kNodes.GetNumItems();
    for (unsigned long i = 0; i < kLists.GetNumItems() && i < n; ++i)
    {
        const CMath_Vector3 p = kNodes[i]->kPosition;
        // Only the node that owns the list is measured, so a line may run on to a neighbour beyond
        // the range.
        if (SquareMagnitude(p - c->GetPosition()) > LinkRange)
            continue;
        const CKyr_AISystem::CNavigationEdge& l = *kLists[i];
        // Neighbour indices at or above the node count are skipped, as they would read past the
        // node array.
        for (unsigned long k = 0; k < l.dwCount; ++k)
            if (l.dwNeighbours[k] < n)
                kLineRenderer.AddLine(p, kNodes[l.dwNeighbours[k]]->kPosition);
    }
}

void CKyr_AISystemEditor::RenderEmitters(SceneData& kView, CSys_MouseTracker& kMouse, CGraphics_Font* lpFont)
{
    CGraphics_Camera* c = kView.lpCamera;
    PR* pr = GetGraphicsSystem()->GetPrimitiveRenderer();
    const CMath_Matrix4x4& m = c->GetCameraMatrix();
    for (unsigned long i = 0; i < lpAISystem->GetNumEmitters(); ++i)
    {
        const CKyr_CreatureEmitter* e = lpAISystem->GetEmitter(i);
        const CMath_Vector3 p = e->kVectorSpace.kPosition;
        // The outline and the half transparent fill change colour together. As with the nodes, the
        // last matching case wins, so selection beats the adding mode's highlight, which beats the
        // mouse.
        CMath_Color kFull(0.0f, 0.5f, 0.0f, 1.0f), kHalf(0.0f, 0.5f, 0.0f, 0.5f);
        if (UnderMouse(kView, kMouse, p))
            kFull = CMath_Color(1.0f, 0.0f, 0.0f, 1.0f), kHalf = CMath_Color(1.0f, 0.0f, 0.0f, 0.5f);
        if (dwMode == Mode_AddCreatureEmitter && Magnitude(p - vLastMouseOver) < 10.0f)
            kFull = CMath_Color(0.5f, 0.5f, 1.0f, 1.0f), kHalf = CMath_Color(0.5f, 0.5f, 1.0f, 0.5f);
        if (i == dwSelectedEmitter)
            kFull = CMath_Color(1.0f, 1.0f, 0.0f, 1.0f), kHalf = CMath_Color(1.0f, 1.0f, 0.0f, 0.5f);
        // The emitter's distance decides for its whole path; the path points have no range test of
        // their own.
        if (Near(c, p, SpriteRange))
            _RenderCreatureEmitterPaths(kView, kMouse, lpFont, i);
        const CMath_Matrix4x4 R = Turn(e->kVectorSpace);
        // Half sizes of 0.5, 0.85 and 0.5 make a box 1 wide and 1.7 high. With the centre lifted
        // by 0.25, an upright box reaches from 0.6 below the emitter's position to 1.1 above it.
        // The rotation comes before the move, so the box turns about its own centre.
        const CMath_Matrix4x4 B =
            UnitBox() * MatrixScale(0.5f, 0.85f, 0.5f) * R * MatrixTranslate(p + CMath_Vector3(0.0f, 0.25f, 0.0f)) * m;
        pr->Render(PR::Primitive_LineBox, B, kFull);
        pr->Render(PR::Primitive_Box, B, kHalf);
        // The quarter turn about X lays the long Y axis along Z before R applies, so the cone
        // swings round with the emitter. In the other order it would be tipped about the world's X
        // axis, whatever way the emitter faces.
        const CMath_Matrix4x4 C = MatrixScale(0.1f, 1.0f, 0.1f) * MatrixRotateX(1.5707964f) * R *
                                  MatrixTranslate(p + CMath_Vector3(0.0f, 2.25f, 0.0f)) * m;
        pr->Render(PR::Primitive_Cone, C, kHalf);
    }
}

void CKyr_AISystemEditor::RenderEmitterLabels(SceneData& kView, CGraphics_Font* lpFont)
{
    CGraphics_System* gs = GetGraphicsSystem();
    CGraphics_Camera* c = kView.lpCamera;
    if (!lpFont || lpFont->Begin() != Res_Ok)
        return;
    for (unsigned long i = 0; i < lpAISystem->GetNumEmitters(); ++i)
    {
        const CKyr_CreatureEmitter* e = lpAISystem->GetEmitter(i);
        const CMath_Vector3 p = e->kVectorSpace.kPosition + CMath_Vector3(0.0f, LabelLift, 0.0f);
        float x = 0.0f, y = 0.0f;
        if (!InFront(c, p) || !Near(c, p, SpriteRange) || !Screen(gs, c, p, x, y))
            continue;
        wchar_t szText[512];
        // The name goes through %s, so a percent sign in it is not read as a format. _snwprintf
        // writes no terminator when the text fills the buffer, hence the zero set by hand
        // afterwards.
        _snwprintf(szText, 512, L"%s", e->kCreatureFile.Get() ? e->kCreatureFile.Get() : L"");
        szText[511] = 0;
        Label(lpFont, std::floor(x), std::floor(y) - 7.0f, szText);
    }
    lpFont->End();
}

// Works in two passes, first the dots and then the numbered labels, so the labels are drawn after
// all of this path's dots.
Result CKyr_AISystemEditor::_RenderCreatureEmitterPaths(SceneData& kView, CSys_MouseTracker& kMouse,
                                                        CGraphics_Font* lpFont, unsigned long dwEmitter)
{
    CGraphics_System* gs = GetGraphicsSystem();
    CGraphics_Camera* c = kView.lpCamera;
    SR* sr = gs ? gs->GetSpriteRenderer() : nullptr;
    if (!lpAISystem || !c || !sr || dwEmitter >= lpAISystem->GetNumEmitters())
        return Res_Ok;
    sr->SetTexture(DeviceTexture(kNodesTexture), 0);
    const CKyr_CreatureEmitter* e = lpAISystem->GetEmitter(dwEmitter);
    const TArray<CMath_Vector3>& kPath = e->kPath;
    const unsigned long n = kPath.GetNumItems();
    // Runs from 0 up to just under 1 every 2.5 seconds; 1250 ms into a cycle gives 0.5.
    const float fClock = static_cast<float>(Sys_GetTimerMilliseconds() % 2500) / 2500.0f;
    for (unsigned long k = 0; k < n; ++k)
    {
        const CMath_Vector3 a = *kPath.Get(k);
        // A point behind the camera drops its own sprite and the whole stretch to the next point.
        if (DotProduct(c->GetFront(), a - c->GetPosition()) < 0.0f)
            continue;
        CMath_Color kColour(0.25f, 0.5f, 0.7f, 1.0f);
        if (UnderMouse(kView, kMouse, a))
            kColour = CMath_Color(0.0f, 0.0f, 1.0f, 1.0f);
        if (dwEmitter == dwSelectedEmitter && k == dwSelectedPathPoint)
            kColour = CMath_Color(0.25f, 0.5f, 1.0f, 1.0f);
        float x = 0.0f, y = 0.0f;
        // A single point would be its own successor, with a stretch of length 0 that the test
        // below skips, so it gets its sprite here.
        if (n == 1)
        {
            if (Screen(gs, c, a, x, y))
                NodeQuad(sr, x, y, NodeSprite, kColour);
            continue;
        }
        // The remainder closes the loop: with 3 points, point 2 leads back to point 0.
        const CMath_Vector3 b = *kPath.Get((k + 1) % n);
        const float L = Magnitude(b - a);
        // Skips points that nearly coincide and keeps the division by L sound. Written as a
        // negation, it also rejects a length that is not a number.
        if (!(L > 0.1f))
            continue;
        const CMath_Vector3 D = (b - a) * (1.0f / L);
        // The highlight covers each stretch in the same 2.5 seconds, so it moves faster along
        // longer ones.
        const float fPhase = fClock * L;
        for (unsigned long j = 0;; ++j)
        {
            // Dots sit 0.2 apart, starting 0.1 from the point: a stretch of 0.6 gets them at 0.1,
            // 0.3 and 0.5. Computing t from j keeps rounding errors from adding up.
            const float t = 0.1f + 0.2f * static_cast<float>(j);
            if (!(t < L))
                break;
            // The first dot is drawn at full node size and marks the path point. Dots within 0.3
            // of the phase light up: at phase 1.1 these are the ones at 0.9, 1.1 and 1.3.
            if (Screen(gs, c, a + D * t, x, y))
                NodeQuad(sr, x, y, j == 0 ? NodeSprite : PathDot, std::fabs(fPhase - t) < 0.3f ? LabelColour : kColour);
        }
    }
    CGraphics_Texture* lpGui = kGuiTexture;
    // Without a usable font the path still counts as drawn, only without its numbers.
    if (!lpFont || lpFont->Begin() != Res_Ok)
        return Res_Ok;
    for (unsigned long k = 0; k < n; ++k)
    {
        const CMath_Vector3 a = *kPath.Get(k);
        float x = 0.0f, y = 0.0f;
        if (DotProduct(c->GetFront(), a - c->GetPosition()) < 0.0f || !Screen(gs, c, a, x, y))
            continue;
        x = std::floor(x);
        y = std::floor(y);
        sr->SetRenderState(SR::RDS_BlendMode, 1);
        sr->SetTexture(DeviceTexture(lpGui), 0);
        // The plate is 50 wide and centred on the point, from 50 to 10 pixels above it, so the
        // number at y - 37 falls inside. With no GUI texture the number appears alone.
        if (lpGui)
            sr->RenderBitmap2x2(lpGui, x - 25.0f, y - 50.0f, 50.0f, 40.0f, 516.0f, 580.0f, 0.5f, 26.0f, 26.0f, 11.0f,
                                11.0f);
        // The longest int takes 11 characters, so 16 leave room for the terminator.
        wchar_t szIndex[16];
        _snwprintf(szIndex, 16, L"%d", static_cast<int>(k));
        Label(lpFont, x, y - 37.0f, szIndex);
    }
    lpFont->End();
    return Res_Ok;
}
