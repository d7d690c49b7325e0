// The river editor's model: creation, the key pass, nodes of the current
// geometry with the screen pick, geometries and their settings.
#include "plugin_world_rivers_editor.h"

#include "core_graphics_camera.h"
#include "core_graphics_system.h"
#include "core_system_keys.h"

#include <cmath>

namespace
{
typedef CKyr_RiverSystemEditor::Key Key;
typedef CKyr_RiverSystemEditor::Geometry Geometry;

// In screen units, as it is compared with the distance to the mouse position.
const float PickRadius = 10.0f;
// Kept squared (0.75 x 0.75) so that AddNode can compare without a square root.
const float RefusedSquared = 0.5625f; // closer than 0.75
const float NewWidth = 1.0f;

CMath_Vector3 Position(const Key& k)
{
    return CMath_Vector3(k.fValue[Geometry::Key_X], k.fValue[Geometry::Key_Y], k.fValue[Geometry::Key_Z]);
}

void SetPosition(Key& k, const CMath_Vector3& p)
{
    k.fValue[Geometry::Key_X] = p.x;
    k.fValue[Geometry::Key_Y] = p.y;
    k.fValue[Geometry::Key_Z] = p.z;
}

// Gives the course's own array, not a copy: writing to a key changes the river.
TArray<Key>& Keys(Geometry& g) { return *g.GetCourse()->GetData(); }
} // namespace

CKyr_RiverSystemEditor::CKyr_RiverSystemEditor()
    : lpRiverSystem(nullptr), lpEditInfo(nullptr), dwEditMode(Mode_AddNode), dwSelectedNode(None),
      dwCurrentGeometry(0), vLastMouseOver(0.0f, 0.0f, 0.0f), bRenderLines(0), lpSegmentLog(nullptr)
{
}

// The river system is left alone here; the editor works on it through a plain pointer.
CKyr_RiverSystemEditor::~CKyr_RiverSystemEditor() { kLineRenderer.Destroy(); }

Result CKyr_RiverSystemEditor::Create(CGraphics_System* lpSystem, CKyr_WorldInitData*)
{
    // Set before AddGeometry, which compares each new geometry's graphics system with this one.
    SetGraphicsSystem(lpSystem);
    if (lpSystem && lpSystem->GetTextureManager())
        lpSystem->GetTextureManager()->CreateResource(kWhiteTexture, L">textures\\white.tga", 0, 3);
    // A river system assigned before Create gets a first geometry here, which also becomes the
    // current one.
    if (lpRiverSystem)
        AddGeometry();
    if (lpSystem)
        kLineRenderer.Create(lpSystem);
    return Res_Ok;
}

Result CKyr_RiverSystemEditor::Invalidate()
{
    kLineRenderer.Invalidate();
    return Res_Ok;
}

Result CKyr_RiverSystemEditor::Restore()
{
    kLineRenderer.Restore();
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Look-ups

Geometry* CKyr_RiverSystemEditor::At(unsigned long i) const
{
    // The shared range check for geometry indices. Passing None relies on its value not being
    // below the number of geometries; it then yields null like any other index out of range.
    return lpRiverSystem && i < lpRiverSystem->GetNumGeometries() ? lpRiverSystem->GetGeometry(i) : nullptr;
}

Geometry* CKyr_RiverSystemEditor::Current() const { return At(dwCurrentGeometry); }

Key* CKyr_RiverSystemEditor::SelectedKey() const
{
    Geometry* g = Current();
    return g ? Keys(*g).Get(dwSelectedNode) : nullptr;
}

// Gives each key its distance along the course as fTime, by adding up the straight lengths between
// neighbours. Nodes at (0,0,0), (3,0,4) and (3,0,10) get 0, 5 and 11. It has to run after
// positions change, or the times no longer fit the course.
Result CKyr_RiverSystemEditor::_CalculateNodeKeys()
{
    if (!lpRiverSystem)
        return Res_Error;
    for (unsigned long i = 0; i < lpRiverSystem->GetNumGeometries(); ++i)
    {
        TArray<Key>& k = Keys(*lpRiverSystem->GetGeometry(i));
        // Ascending order matters, because each key builds on the finished time of the one before
        // it.
        for (unsigned long n = 0; n < k.GetNumItems(); ++n)
            k[n]->fTime = n == 0 ? 0.0f : k[n - 1]->fTime + Magnitude(Position(*k[n]) - Position(*k[n - 1]));
    }
    // The keys are redone for all geometries, the bounding box just for the current one.
    if (Geometry* g = Current())
        g->CalculateAABB();
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Nodes

Result CKyr_RiverSystemEditor::AddNode(const CMath_Vector3& p)
{
    Geometry* g = Current();
    if (!g)
        return Res_Error;
    TArray<Key>& k = Keys(*g);
    // Refuses a point too near any existing node, not just the last one. At 0.5 the square is 0.25
    // and the point is refused; at exactly 0.75 it is accepted.
    for (unsigned long n = 0; n < k.GetNumItems(); ++n)
        if (SquareMagnitude(Position(*k[n]) - p) < RefusedSquared)
            return Res_Error;
    Key* lpKey = g->GetCourse()->Add();
    if (!lpKey)
        return Res_Error;
    *lpKey = Key();
    SetPosition(*lpKey, p);
    lpKey->fValue[Geometry::Key_Width] = NewWidth;
    // The new key has no valid time yet; this pass supplies it and extends the bounding box.
    _CalculateNodeKeys();
    return Res_Ok;
}

// Projects each node of the current geometry to the screen and compares it with the mouse
// position. The result is left in dwSelectedNode: Res_Ok is also returned when no node was hit,
// and the earlier selection then stays.
Result CKyr_RiverSystemEditor::SelectNode(SceneData& kView, CSys_MouseTracker& kMouse)
{
    CGraphics_Camera* c = kView.lpCamera;
    if (!lpRiverSystem || !c)
        return Res_Ok;
    Geometry* g = Current();
    if (!g)
        return Res_Error;
    CGraphics_System* gs = GetGraphicsSystem();
    if (!gs)
        return Res_Ok;
    const CMath_Vector3 kFront = c->GetFront(), kEye = c->GetPosition();
    const CMath_Matrix4x4& m = c->GetCameraMatrix();
    TArray<Key>& k = Keys(*g);
    for (unsigned long n = 0; n < k.GetNumItems(); ++n)
    {
        const CMath_Vector3 p = Position(*k[n]);
        // A node in the plane through the eye at right angles to the view has depth 0, for which a
        // perspective projection gives no screen point.
        if (DotProduct(kFront, p - kEye) == 0.0f)
            continue;
        const CMath_Vector3 h = PushInMatrix(p, m);
        D3DXVECTOR3 s;
        gs->HomoToScreen(s, h.x, h.y, h.z);
        const float dx = s.x - kMouse.GetMouseX(), dy = s.y - kMouse.GetMouseY(), dz = s.z;
        // Offsets of 6 and 7 with depth 0 give about 9.2 and select the node; 8 and 8 give about
        // 11.3 and do not. The loop runs on, so among several nodes in range the one with the
        // highest index wins.
        if (std::sqrt(dx * dx + dy * dy + dz * dz) < PickRadius)
            dwSelectedNode = n;
    }
    return Res_Ok;
}

Result CKyr_RiverSystemEditor::DeleteSelectedNode()
{
    Geometry* g = Current();
    if (!g || dwSelectedNode > Keys(*g).GetNumItems())
        return Res_Error;
    g->GetCourse()->Delete(dwSelectedNode);
    g->GetCourse()->SortData(nullptr);
    // The index must not outlive the node, as it could then name a different one.
    dwSelectedNode = None;
    return Res_Ok;
}

Result CKyr_RiverSystemEditor::MoveNode(SceneData&, CMath_Vector3 p)
{
    Geometry* g = Current();
    if (!g || dwSelectedNode > Keys(*g).GetNumItems())
        return Res_Error;
    if (Key* lpKey = Keys(*g).Get(dwSelectedNode))
        SetPosition(*lpKey, p);
    // Moving a node changes its distance to both neighbours, and with it the times of the later
    // keys.
    _CalculateNodeKeys();
    return Res_Ok;
}

Result CKyr_RiverSystemEditor::DeselectNode()
{
    dwSelectedNode = None;
    return Res_Ok;
}

// The zero vector stands for "nothing selected", so a caller can't tell it from a node at the
// origin.
CMath_Vector3 CKyr_RiverSystemEditor::GetSelectedNodePosition()
{
    const Key* k = SelectedKey();
    return k ? Position(*k) : CMath_Vector3(0.0f, 0.0f, 0.0f);
}

// Unlike MoveNode, this writes the position without the key pass; times and bounding box stay as
// they were until _CalculateNodeKeys runs again.
Result CKyr_RiverSystemEditor::SetSelectedNodePosition(const CMath_Vector3& p)
{
    Key* k = SelectedKey();
    if (!k)
        return Res_Error;
    SetPosition(*k, p);
    return Res_Ok;
}

// No key pass is needed for the times, which depend on positions alone.
Result CKyr_RiverSystemEditor::SetSelectedNodeWidth(float w)
{
    Key* k = SelectedKey();
    if (!k)
        return Res_Error;
    k->fValue[Geometry::Key_Width] = w;
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Geometries

Result CKyr_RiverSystemEditor::AddGeometry()
{
    if (!lpRiverSystem)
        return Res_Error;
    // The river system makes it with its own system; the editor's is the
    // one that counts (the same one in the shell).
    if (Geometry* g = lpRiverSystem->AddGeometry())
        if (g->GetGraphicsSystem() != GetGraphicsSystem())
            g->Create(GetGraphicsSystem());
    // Makes the last geometry current: with 3 geometries the index is 2.
    dwCurrentGeometry = lpRiverSystem->GetNumGeometries() - 1;
    return Res_Ok;
}

// With no current geometry, the methods that add, pick, move or delete nodes return Res_Error.
Result CKyr_RiverSystemEditor::DeselectGeometry()
{
    dwCurrentGeometry = None;
    return Res_Ok;
}

Result CKyr_RiverSystemEditor::SetEditMode(unsigned long dwMode)
{
    dwEditMode = dwMode;
    // A node chosen in one mode is not carried over into the next.
    return DeselectNode();
}

unsigned long CKyr_RiverSystemEditor::GetNumGeometry() { return lpRiverSystem ? lpRiverSystem->GetNumGeometries() : 0; }

unsigned long CKyr_RiverSystemEditor::GetNumNodes(unsigned long i)
{
    Geometry* g = At(i);
    return g ? Keys(*g).GetNumItems() : 0;
}

Result CKyr_RiverSystemEditor::DeleteGeometry(unsigned long i)
{
    if (!lpRiverSystem)
        return Res_Error;
    // Read before the deletion, which changes the count. With geometry 2 current, deleting 0 or 2
    // leaves index 1, and deleting 3 leaves 2.
    const bool bInRange = i < lpRiverSystem->GetNumGeometries();
    lpRiverSystem->DeleteGeometry(i);
    // The current one deleted: the one before it (0 stays); one before the
    // current deleted: the index follows its geometry down.
    if (bInRange && dwCurrentGeometry != None && (i < dwCurrentGeometry || (i == dwCurrentGeometry && i > 0)))
        --dwCurrentGeometry;
    return Res_Ok;
}

Result CKyr_RiverSystemEditor::ActivateGeometry(unsigned long i)
{
    if (!lpRiverSystem)
        return Res_Error;
    if (i < lpRiverSystem->GetNumGeometries())
        dwCurrentGeometry = i;
    // Runs for an index out of range too: the current geometry then stays, but the node selection
    // is dropped. The selection is an index into one geometry's nodes and means nothing in
    // another.
    return DeselectNode();
}

unsigned long CKyr_RiverSystemEditor::GetCurrentGeometry() { return dwCurrentGeometry; }

// ---------------------------------------------------------------------------
// Settings

template <class T> Result CKyr_RiverSystemEditor::SetValue(unsigned long i, T Geometry::*lpField, T v)
{
    // The field is chosen by a pointer to member, so a single body with one range check serves the
    // settings of different types.
    Geometry* g = At(i);
    if (!g)
        return Res_Error;
    g->*lpField = v;
    return Res_Ok;
}

template <class T> T CKyr_RiverSystemEditor::GetValue(unsigned long i, T Geometry::*lpField) const
{
    Geometry* g = At(i);
    // A missing geometry reads as 0, the same as a setting that is 0; GetNumGeometry tells the
    // valid range.
    return g ? g->*lpField : T(0);
}

Result CKyr_RiverSystemEditor::SetColour(unsigned long i, int c, float v)
{
    Geometry* g = At(i);
    if (!g)
        return Res_Error;
    // c is used unchecked as an index into the colour; the wrappers below pass 0, 1 and 2 for R, G
    // and B.
    g->kWaveColor.f[c] = v;
    return Res_Ok;
}

float CKyr_RiverSystemEditor::GetColour(unsigned long i, int c) const
{
    Geometry* g = At(i);
    return g ? g->kWaveColor.f[c] : 0.0f;
}

// Each use defines a setter and getter pair: WaveAmplitude yields SetGeometryWaveAmplitude and
// GetGeometryWaveAmplitude. Type must be exactly the field's type, because T is deduced from both
// the member pointer and the value, and a mismatch does not compile.
#define KYR_RIVER_SETTING(Name, Type, Field)                                                                        \
    Result CKyr_RiverSystemEditor::SetGeometry##Name(unsigned long i, Type v) { return SetValue(i, &Geometry::Field, v); } \
    Type CKyr_RiverSystemEditor::GetGeometry##Name(unsigned long i) { return GetValue(i, &Geometry::Field); }
KYR_RIVER_SETTING(NumberOfSegments, unsigned long, dwSegmentsPerWidth)
KYR_RIVER_SETTING(WaveAmplitude, float, fWaveAmplitude)
KYR_RIVER_SETTING(WaveFrequency, float, fWaveFrequency)
KYR_RIVER_SETTING(WaveReflectionMultiplier1, float, fWaveReflectionMultiplier1)
KYR_RIVER_SETTING(WaveReflectionMultiplier2, float, fWaveReflectionMultiplier2)
KYR_RIVER_SETTING(WaveReflectionBrightness, float, fWaveReflectionBrightness)
KYR_RIVER_SETTING(WaveSpecularBrightness, float, fWaveSpecularBrightness)
KYR_RIVER_SETTING(WaveSpecularPower, float, fWaveSpecularPower)
KYR_RIVER_SETTING(WaveDistortion, float, fWaveDistortion)
#undef KYR_RIVER_SETTING

Result CKyr_RiverSystemEditor::SetGeometryWaveColorR(unsigned long i, float v) { return SetColour(i, 0, v); }
float CKyr_RiverSystemEditor::GetGeometryWaveColorR(unsigned long i) { return GetColour(i, 0); }
Result CKyr_RiverSystemEditor::SetGeometryWaveColorG(unsigned long i, float v) { return SetColour(i, 1, v); }
float CKyr_RiverSystemEditor::GetGeometryWaveColorG(unsigned long i) { return GetColour(i, 1); }
Result CKyr_RiverSystemEditor::SetGeometryWaveColorB(unsigned long i, float v) { return SetColour(i, 2, v); }
float CKyr_RiverSystemEditor::GetGeometryWaveColorB(unsigned long i) { return GetColour(i, 2); }

// Loads into the material handle of the geometry itself. Res_Ok tells that the geometry exists,
// not that a material was loaded: the result of CreateResource is not passed on, and a missing
// path or manager skips the load.
Result CKyr_RiverSystemEditor::LoadGeometryMaterial(unsigned long i, const wchar_t* lpPath)
{
    Geometry* g = At(i);
    if (!g)
        return Res_Error;
    CGraphics_System* gs = GetGraphicsSystem();
    if (gs && gs->GetMaterialManager() && lpPath)
        gs->GetMaterialManager()->CreateResource(g->GetMaterial(), lpPath, 0, 3);
    return Res_Ok;
}
