// CKyr_RiverSystemEditor: the model behind the "Rivers" tab. It edits the
// geometries of the world's CKyr_RiverSystem in place and holds only editing
// state: the edit mode, the selected node, the current geometry, the last
// mouse-over point and the render-lines flag. The shell's level save writes
// the river system as level.rivers.
//
// A node is one key of a geometry's course (TChannelList<float, 7>): time,
// then tension, continuity, bias, x, y, z and width, the order of the
// "adddata:" lists of level.rivers.
//
// Rules every operation keeps:
// - keys stand in node order (a river grows at its last node). After every
//   AddNode and MoveNode the key pass runs over every geometry: key 0 time
//   0, each next key the previous time + the straight 3-D distance; then the
//   current geometry's box. A deletion and a typed position leave the times
//   until the next add or move.
// - the selected node is an index into the current geometry only, checked
//   against its key count by every node operation (the level load replaces
//   the geometries without telling the editor). None after every mode
//   change, geometry change and node deletion.
// - without a river system or with an index not below the count an
//   operation answers Res_Error and changes nothing; getters answer 0.
// - nothing here logs or shows a message.
//
// The drawing (plugin_world_rivers_render.cpp): while the render-lines flag
// is 1, the add-mode marker, an orange centre line along every river and,
// within 100 of the camera, the cross-section grid, then the node squares.
//
// Main thread only. Not copyable.
#pragma once

#include "core_api.h"
#include "core_graphics_linerenderer.h"
#include "core_graphics_modelrenderer.h"
#include "core_graphics_system_object.h"
#include "core_graphics_texture.h"
#include "core_math_vector.h"
#include "core_templates_resourcemanager.h"
#include "ulmex_kyr_terrain_rivers.h"
#include "ulmex_kyr_terrain_worldinitdata.h"

#include <utility>
#include <vector>

class CSys_MouseTracker;
class CKyr_WorldEditInfo;

class CKyr_RiverSystemEditor : public CKyr_WorldInitObject, public CGraphics_System_Object
{
public:
    typedef TResourceManager<CGraphics_Texture>::THandleR TextureHandle;
    typedef CEngine_ModelRenderer::SSceneRenderData SceneData;
    typedef CKyr_RiverSystem::CGeometry Geometry;
    typedef Geometry::Course::SData Key;
    typedef std::vector<std::pair<CMath_Vector3, CMath_Vector3>> SegmentLog;
    enum : unsigned long
    {
        None = 0xFFFFFFFF,
    };
    // The edit modes, as the page's buttons set them.
    enum : unsigned long
    {
        Mode_AddNode = 0,
        Mode_MoveNode = 1,
        Mode_SelectNode = 2,
    };

    CKyr_RiverSystemEditor();
    virtual ~CKyr_RiverSystemEditor();
    CKyr_RiverSystemEditor(const CKyr_RiverSystemEditor&) = delete;
    CKyr_RiverSystemEditor& operator=(const CKyr_RiverSystemEditor&) = delete;

    // Keeps the system, requests the white texture, adds one geometry when a
    // river system is attached, makes the line renderer. Res_Ok. The init
    // data is not used (the owner sets it).
    virtual Result Create(CGraphics_System* lpSystem, CKyr_WorldInitData* lpData);
    virtual Result Destroy() { return Res_Ok; }
    virtual Result Invalidate();
    virtual Result Restore();
    // The aids (see above). Res_Ok without a river system or camera (nothing
    // drawn); Res_Error when the primitive renderer cannot begin.
    virtual Result Render(SceneData& kView, CSys_MouseTracker& kMouse);
    // The node squares: green, the selected node yellow, other geometries
    // light blue around white. Res_Ok.
    virtual Result Render2D(SceneData& kView, CSys_MouseTracker& kMouse);

    // ---- Nodes of the current geometry -------------------------------------
    // Refused closer than 0.75 to any key; appended with width 1, unselected.
    virtual Result AddNode(const CMath_Vector3& p);
    // The last key within 10 of (mouse x, mouse y, 0) in screen space (depth
    // counted) wins; no hit keeps the selection. Res_Ok without a river
    // system or camera (nothing done); Res_Error for no current geometry.
    virtual Result SelectNode(SceneData& kView, CSys_MouseTracker& kMouse);
    // The last key into the slot, sorted by time, none selected.
    virtual Result DeleteSelectedNode();
    // Refused for a selection above the count; at the count nothing is
    // written but the key pass still runs.
    virtual Result MoveNode(SceneData& kView, CMath_Vector3 p);
    virtual Result DeselectNode();
    virtual CMath_Vector3 GetSelectedNodePosition();
    // Writes x, y, z (the times stay).
    virtual Result SetSelectedNodePosition(const CMath_Vector3& p);

    // ---- Geometries ----------------------------------------------------------
    // Appends a geometry with the defaults and makes it current.
    virtual Result AddGeometry();
    virtual Result AddGeometry(const CMath_Vector3&, const wchar_t*) { return Res_Ok; }
    virtual Result SelectGeometry(SceneData&, CSys_MouseTracker&) { return Res_Ok; }
    virtual Result DeleteSelectedGeometry() { return Res_Ok; }
    virtual Result DeselectGeometry();
    // Stores the mode and deselects the node (also for the same mode).
    virtual Result SetEditMode(unsigned long dwMode);
    virtual unsigned long GetNumGeometry();
    virtual unsigned long GetNumNodes(unsigned long i);
    // The one before the deleted current becomes current (index 0 stays); a
    // deleted geometry before the current one moves the index down with it.
    virtual Result DeleteGeometry(unsigned long i);
    // Current := i when in range; deselects the node either way.
    virtual Result ActivateGeometry(unsigned long i);
    virtual unsigned long GetCurrentGeometry();
    virtual Result SetGeometryNumberOfSegments(unsigned long i, unsigned long n);
    virtual unsigned long GetGeometryNumberOfSegments(unsigned long i);
    virtual Result SetSelectedNodeWidth(float w);
    virtual Result SetGeometryWaveAmplitude(unsigned long i, float f);
    virtual float GetGeometryWaveAmplitude(unsigned long i);
    virtual Result SetGeometryWaveFrequency(unsigned long i, float f);
    virtual float GetGeometryWaveFrequency(unsigned long i);

    // ---- The other settings: stored unchanged, no range checks --------------
    Result SetGeometryWaveReflectionMultiplier1(unsigned long i, float f);
    float GetGeometryWaveReflectionMultiplier1(unsigned long i);
    Result SetGeometryWaveReflectionMultiplier2(unsigned long i, float f);
    float GetGeometryWaveReflectionMultiplier2(unsigned long i);
    Result SetGeometryWaveReflectionBrightness(unsigned long i, float f);
    float GetGeometryWaveReflectionBrightness(unsigned long i);
    Result SetGeometryWaveSpecularBrightness(unsigned long i, float f);
    float GetGeometryWaveSpecularBrightness(unsigned long i);
    Result SetGeometryWaveSpecularPower(unsigned long i, float f);
    float GetGeometryWaveSpecularPower(unsigned long i);
    Result SetGeometryWaveColorR(unsigned long i, float f);
    float GetGeometryWaveColorR(unsigned long i);
    Result SetGeometryWaveColorG(unsigned long i, float f);
    float GetGeometryWaveColorG(unsigned long i);
    Result SetGeometryWaveColorB(unsigned long i, float f);
    float GetGeometryWaveColorB(unsigned long i);
    Result SetGeometryWaveDistortion(unsigned long i, float f);
    float GetGeometryWaveDistortion(unsigned long i);
    // Requests the material into geometry i; Res_Ok whatever it resolves to.
    Result LoadGeometryMaterial(unsigned long i, const wchar_t* lpPath);

    // ---- Sampling (the drawing's course) -------------------------------------
    // x, z and width by the spline from no cached interval; y held: the key
    // that begins the interval holding t (the first at or before the first
    // time, the last at or after the last).
    static CMath_Vector3 Sample(Geometry& g, float t, float* lpWidth);

    // ---- Accessors -----------------------------------------------------------
    unsigned long GetEditMode() const { return dwEditMode; }
    unsigned long GetSelectedNode() const { return dwSelectedNode; }
    int GetRenderLines() const { return bRenderLines; }
    Result SetRenderLines(int b)
    {
        bRenderLines = b;
        return Res_Ok;
    }
    CMath_Vector3 GetLastMouseOverPosition() const { return vLastMouseOver; }
    Result SetLastMouseOverPosition(CMath_Vector3 v)
    {
        vLastMouseOver = v;
        return Res_Ok;
    }
    CKyr_RiverSystem* GetRiverSystem() const { return lpRiverSystem; }
    Result SetRiverSystem(CKyr_RiverSystem* lpSystem)
    {
        lpRiverSystem = lpSystem;
        return Res_Ok;
    }
    CKyr_WorldEditInfo* GetWorldEditInfo() const { return lpEditInfo; }
    Result SetWorldEditInfo(CKyr_WorldEditInfo* lpInfo)
    {
        lpEditInfo = lpInfo;
        return Res_Ok;
    }
    // Every segment the line renderer takes from the drawing is also
    // appended here while set (tests count them); null stops the log.
    void SetSegmentLog(SegmentLog* lpLog) { lpSegmentLog = lpLog; }
    const CGraphics_LineRenderer& GetLineRenderer() const { return kLineRenderer; }

protected:
    Result _CalculateNodeKeys();

private:
    Geometry* Current() const;
    Geometry* At(unsigned long i) const;
    Key* SelectedKey() const;
    void AddSegment(const CMath_Vector3& a, const CMath_Vector3& b);
    void RenderMarker();
    void RenderRiver(Geometry& g, const CMath_Vector3& kEye);
    template <class T> Result SetValue(unsigned long i, T Geometry::*lpField, T v);
    template <class T> T GetValue(unsigned long i, T Geometry::*lpField) const;
    Result SetColour(unsigned long i, int c, float v);
    float GetColour(unsigned long i, int c) const;

    TextureHandle kWhiteTexture;
    CKyr_RiverSystem* lpRiverSystem;
    CKyr_WorldEditInfo* lpEditInfo;
    unsigned long dwEditMode;
    CGraphics_LineRenderer kLineRenderer;
    unsigned long dwSelectedNode;
    unsigned long dwCurrentGeometry;
    CMath_Vector3 vLastMouseOver;
    int bRenderLines;
    SegmentLog* lpSegmentLog;
};
