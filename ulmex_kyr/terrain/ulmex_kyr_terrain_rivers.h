// The rivers of a level (level.rivers): ribbons of animated water laid along
// keyed courses over the terrain, rebuilt into one polygon-renderer object
// per river every frame.
//
// A course key has a parameter (0, 1, 2, ... along the river) and seven
// values: tension, continuity, bias, x, y (the water level), z and the width
// of one segment. x, z and the width follow the tension-continuity-bias
// spline; y holds the level of the key at or before the parameter. Beyond
// the last key the course gives the last key. A river spans segments per
// width x segment width metres to each side of its course, 0.2 m above the
// water level.
//
// Stretch s (s = 0, 1, ... while s < last parameter + 0.1) runs from the
// course point at s to the one at s + 1. Its side directions are the
// horizontal normals of the course at both ends; where the course stops
// (the point at s + 2 equals the one at s + 1) the far end takes the near
// end's direction, and a stretch whose two ends coincide is skipped, so a
// river of n keys has n - 1 stretches and a finite box.
//
// None of these objects can be copied: each owns its geometries or its
// renderer object.
#pragma once

#include "ulmex_kyr_api.h"

#include "core_file_ioobject.h"
#include "core_graphics_polygonrenderer.h"
#include "core_graphics_system_object.h"
#include "core_math_aabb.h"
#include "core_math_color.h"
#include "core_math_vector.h"
#include "core_templates.h"
#include "core_templates_channel.h"

class ULMEX_KYR_API CKyr_RiverSystem : public CGraphics_System_Object, public CFile_IOObject
{
public:
    // What the last Render drew: stretches and triangles.
    struct SRenderStats
    {
        int iSegmentsDrawn = 0;
        int iTrianglesDrawn = 0;
    };

    class ULMEX_KYR_API CGeometry : public CGraphics_System_Object, public CFile_IOObject
    {
    public:
        typedef TChannelList<float, 7> Course;
        typedef CGraphics_PolygonRenderer::MaterialRef MaterialRef;
        enum
        {
            Key_Tension = 0,
            Key_Continuity = 1,
            Key_Bias = 2,
            Key_X = 3,
            Key_Y = 4,
            Key_Z = 5,
            Key_Width = 6,
        };
        // A file's "segments_per_width:" above this is clamped (with a log
        // line): the count bounds the strips of every stretch.
        enum
        {
            MaxSegmentsPerWidth = 256
        };

        CGeometry();
        ~CGeometry() override;
        CGeometry(const CGeometry&) = delete;
        CGeometry& operator=(const CGeometry&) = delete;

        // Destroy, keep the system, take a water object from its polygon
        // renderer and load the default water material. Res_Ok.
        Result Create(CGraphics_System* lpSystem);
        // Gives the water object back, loads the default material when a
        // system is set and none is loaded, and puts the wave parameters and
        // the segment count back to their defaults. Res_Ok.
        Result Destroy();
        // The geometry block, keys in any order, then CalculateAABB. Res_Ok.
        Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
        // The block in the fixed order; "addmaterial:" only when the material
        // is bound to a path. Res_Error only when the block cannot open.
        Result Save(CFile_Saver* lpSaver) override;
        // The box of every stretch's four corners; nothing below 2 keys.
        Result CalculateAABB();
        // Builds and draws the water mesh of the stretches near the camera
        // and in its frustum, counting into the statistics. Res_Error without
        // a water object; Res_Ok otherwise (nothing drawn without a camera
        // or below 2 keys).
        Result Render(const CGraphics_PolygonRenderer::SSceneRenderData* lpScene, SRenderStats& kStats);

        // The four corners of stretch s (near left, near right, far right,
        // far left); 0 when the stretch is skipped (its ends coincide).
        int GetStretchCorners(unsigned long s, CMath_Vector3 kCorners[4]);
        // The number of stretch parameters tried (last parameter + 1).
        unsigned long GetNumStretches();
        // The course point at a parameter (x, z by spline, y held).
        CMath_Vector3 GetCoursePoint(float s, float* lpWidth);
        // 1 when there are 2 keys or more and their parameters never fall
        // (every one a number): intervals can then be found by halving.
        int HasSortedCourse();
        // For a sorted course and s strictly between the first and the last
        // parameter: the first interval i with parameter(i) <= s <=
        // parameter(i + 1), the one a look-up searching from the start
        // finds, in logarithmic time.
        unsigned long FindCourseInterval(float s);

        Course* GetCourse() { return &kCourse; }
        const CMath_AABB& GetAABB() const { return kAABB; }
        MaterialRef& GetMaterial() { return kMaterial; }
        CGraphics_PolygonRenderer::CRenderableObject* GetWaterObject() const { return lpWaterObject; }

        float fWaveAmplitude;
        float fWaveFrequency;
        float fWaveReflectionMultiplier1;
        float fWaveReflectionMultiplier2;
        float fWaveReflectionBrightness;
        float fWaveSpecularBrightness;
        float fWaveSpecularPower;
        CMath_Color kWaveColor;
        float fWaveDistortion;
        unsigned long dwSegmentsPerWidth;

    private:
        void SetDefaults();
        Result LoadMaterial(const wchar_t* lpPath);
        void MeshStretch(unsigned long s, float fPhase);
        void PrimeCursor(float s);
        void ShaderConstants(CMath_Vector4 kValues[10]) const;

        Course kCourse;
        CGraphics_PolygonRenderer::CRenderableObject* lpWaterObject;
        MaterialRef kMaterial;
        CMath_AABB kAABB;
        unsigned long dwCursor; // the spline's search cursor
        int iSortedWalk;        // set while a walk checked the course sorted
    };

    CKyr_RiverSystem();
    ~CKyr_RiverSystem() override;
    CKyr_RiverSystem(const CKyr_RiverSystem&) = delete;
    CKyr_RiverSystem& operator=(const CKyr_RiverSystem&) = delete;

    // Keeps the system. Res_Ok.
    Result Create(CGraphics_System* lpSystem);
    // Deletes every geometry. Res_Ok.
    Result Destroy();
    // Deletes the geometries, then one per "addgeometry:" block, each made
    // with the system and loaded. Res_Ok.
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
    // "{", "addgeometry:" and the block of each geometry, "}".
    Result Save(CFile_Saver* lpSaver) override;
    // Resets the statistics and draws every geometry; nothing without a
    // camera. Res_Ok.
    Result Render(const CGraphics_PolygonRenderer::SSceneRenderData* lpScene);
    // 1 when the point lies within 30 m of the line between two consecutive
    // keys and not above the first key's level (nor above the box): the out
    // index is then that first key's index, else -1.
    int IsPointBeneathRiver(const CMath_Vector3& p, int* lpKeyIndex) const;

    const SRenderStats& GetStats() const { return kStats; }
    Result MoveTime(float) { return Res_Ok; }
    Result Invalidate() { return Res_Ok; }
    Result Restore() { return Res_Ok; }

    unsigned long GetNumGeometries() const { return kGeometries.GetNumItems(); }
    CGeometry* GetGeometry(unsigned long i) const { return kGeometries.Get(i); }
    // A new geometry made with the system (null when it cannot be made).
    CGeometry* AddGeometry();
    Result DeleteGeometry(unsigned long i) { return kGeometries.Delete(i); }

private:
    TPArray<CGeometry> kGeometries;
    SRenderStats kStats;
};
