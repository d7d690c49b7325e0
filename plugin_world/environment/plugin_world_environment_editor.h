// CKyr_EnvironmentEditor: the world editor's model of the level's
// environment. It edits the ambients (each a list of days) of the world's
// CKyr_Environment, the per-sector maps of ambient, region and zone, and
// the regions; it paints the three sector maps for the map display, holds
// the day animation being edited (an animation set whose channels
// CEnvironmentAnimation binds) and computes the light and fog of a sector,
// or of the camera's position, for an hour by the game's rules.
//
// It holds no environment data of its own: the level save writes the
// world's environment (environment.txt and its .day files). The world data
// object writes the map description (the CKyr_WorldInitObject base) and the
// environment pointer. Main thread only. Not copyable.
//
// The pages built on it (the "Ambient Editor" and "Region" tabs) are
// members of CPluginSystem: plugin_world_environment_page.cpp and
// plugin_world_environment_regions.cpp.
#pragma once

#include "core_animation_object.h"
#include "core_animation_set.h"
#include "core_graphics_modelrenderer.h"
#include "core_math_vector.h"
#include "core_templates_channel.h"
#include "ulmex_kyr_environment.h"
#include "ulmex_kyr_terrain_worldinitdata.h"

class CFile_IOCallback;
class CFile_Parser;
class CGui_Bitmap;
class CKyr_Region;
class CKyr_World;
class CSys_ChannelSetData;

// The 19 channels of a day animation, bound in a set by group and channel
// name; UpdateAnimations reads them at a time into the current values.
class CEnvironmentAnimation : public CEngine_AnimationObject
{
public:
    enum : unsigned long
    {
        NumChannels = 19
    };
    // Index of the channel table: the four light colours, their four
    // powers, ambient colour and power, specular colour and power ("Ambient"
    // group), then the seven fog channels ("Fog" group).
    enum : unsigned long
    {
        DirColor = 0,
        DirPower = 4,
        AmbientColor = 8,
        AmbientPower = 9,
        SpecularColor = 10,
        SpecularPower = 11,
        FogColor = 12,
        FogNear = 13,
        FogDistance = 14,
        FogHeight = 15,
        FogHeightLower = 16,
        FogBlendLower = 17,
        FogBlendUpper = 18,
    };

    CEnvironmentAnimation();
    ~CEnvironmentAnimation() override;
    CEnvironmentAnimation(const CEnvironmentAnimation&) = delete;
    CEnvironmentAnimation& operator=(const CEnvironmentAnimation&) = delete;

    // Destroy, then (with a set) each handle by its group and channel. 1.
    Result LinkAnimations() override;
    // Nothing without a set; else per handle: controller 0 puts the value
    // into x of the current value, 1 the whole vector; other types (and an
    // unbound handle) keep the value. 1.
    Result UpdateAnimations(float fTime) override;
    // Unbinds the 19 handles. 1.
    virtual Result Destroy();
    // Stores the set (not owned). 1.
    virtual Result Create(CEngine_AnimationSet* lpSet);

    CEngine_AnimationSet* GetAnimation() const { return lpAnimation; }
    Result SetAnimation(CEngine_AnimationSet* lpSet) { return Create(lpSet); }
    CEngine_AnimationSet::CAnimation_Handle& GetHandle(unsigned long i) { return kHandles[i % NumChannels]; }
    const CMath_Vector4& GetValue(unsigned long i) const { return kValues[i % NumChannels]; }
    // The table's group ("Ambient", "Fog") and channel names; null past it.
    static const wchar_t* GetGroupName(unsigned long i);
    static const wchar_t* GetChannelName(unsigned long i);

private:
    CEngine_AnimationSet* lpAnimation;
    CEngine_AnimationSet::CAnimation_Handle kHandles[NumChannels];
    CMath_Vector4 kValues[NumChannels];
};

class CKyr_EnvironmentEditor : public CKyr_WorldInitObject
{
public:
    typedef CEngine_ModelRenderer::SSceneRenderData SSceneRenderData;
    typedef CKyr_Environment::CAmbient CAmbient;
    typedef CKyr_Environment::CDay CDay;

    CKyr_EnvironmentEditor();
    ~CKyr_EnvironmentEditor();
    CKyr_EnvironmentEditor(const CKyr_EnvironmentEditor&) = delete;
    CKyr_EnvironmentEditor& operator=(const CKyr_EnvironmentEditor&) = delete;

    // The environment's own Load, then current ambient 0 and the lightning
    // flag cleared. 1 (0 without an environment).
    virtual Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback);
    // The blend of four sectors' light and fog at the camera of the record
    // (see CalculateAmbientForSector and LerpAmbient): the sectors (c, r),
    // (c + 1, r), (c, r + 1), (c + 1, r + 1) with c, r the camera's sector
    // (not clamped; sectors outside read by the outside rule), weights from
    // the low corner. A sector that fails contributes zero light and fog.
    // 0 without a camera or a map description.
    virtual Result CalculateEnvironmentForTime(SSceneRenderData& kView, float fTime, CKyr_World* lpWorld);
    // The day animation at the time (the step is not used). 1.
    virtual Result MoveTime(float fStep, float fTime);
    virtual Result UpdateAnimations(float) { return Res_Ok; }
    virtual Result UpdateDirectionalDirection(TChannelList<float, 6>&) { return Res_Ok; }
    virtual Result UpdateShadowPercentage(TChannelList<float, 1>&) { return Res_Ok; }
    virtual unsigned long GetNumAmbients() const;
    // Null out of range (and without an environment).
    virtual CAmbient* GetAmbient(unsigned long dwAmbient) const;
    virtual CDay* GetDay(unsigned long dwAmbient, unsigned long dwDay) const;
    virtual unsigned long GetCurrentAmbient() const { return dwCurrentAmbient; }
    virtual CAmbient* GetCurrentAmbientPointer() const { return GetAmbient(dwCurrentAmbient); }
    // Appends an ambient with its first day (file named after the new
    // ambient's index and day 0). Null when it cannot be made.
    virtual CAmbient* AddAmbient();
    // The later ambients move down one; the sector records are left as they
    // are (the caller decides). 0 out of range.
    virtual Result DeleteAmbient(unsigned long dwAmbient);
    // A day after the ambient's last, its file named after the ambient and
    // the day's index; when another day already uses that file (days were
    // deleted before it), that file is kept and the new day's name gets a
    // further number ("day_<a>_<n>_<k>.day"). Null when the ambient does not
    // exist.
    virtual CDay* AddDay(unsigned long dwAmbient);
    virtual Result DeleteDay(unsigned long dwAmbient, unsigned long dwDay);
    // The sector maps. Inside the sector matrix the record's fields; outside
    // the setters do nothing (1), region and zone read 0 and the ambient
    // reads sector (0, 0)'s (0 on an empty matrix).
    virtual unsigned long GetSectorAmbient(unsigned long c, unsigned long r) const;
    virtual Result SetSectorAmbient(unsigned long c, unsigned long r, unsigned long dwAmbient);
    // Paints map 0 (ambients), 1 (regions) or 2 (zones) from the sector
    // (x0, y0): the theme's background over 1024 x 512, then per map sector
    // (i, j) a rectangle (16i, 512 - 16j) to (16i + 17, 495 - 16j) in the
    // colour SectorColour gives, with the value in white. Another map: the
    // background only. 1.
    virtual Result Environment_CreateBitmap(CGui_Bitmap* lpBitmap, unsigned long dwMap, unsigned long x0,
                                            unsigned long y0);
    // The current day's light and fog of the sector into the record: light
    // colours x powers (each clamped 0..1), the direction normalize(-1, -1,
    // -1), fog colour, near 0..100, far = near + distance 0..100, lower
    // height 0..100, upper = lower + height 0..100, blends x 0.01 0..1; while
    // lightning the lights and the fog are white. 0 (nothing written)
    // without a world, for an ambient that does not exist or has no days,
    // or when the player data's day of it is missing.
    virtual Result CalculateAmbientForSector(SSceneRenderData& kView, float fTime, int iColumn, int iRow,
                                             CKyr_World* lpWorld);
    // Out = lerp(fy, lerp(fx, a, b), lerp(fx, c, d)) for the light colours,
    // the fog colour, near, far, the two heights and the two blends; the
    // direction is not changed. 0 for a null record.
    virtual Result LerpAmbient(float fx, float fy, SSceneRenderData* a, SSceneRenderData* b, SSceneRenderData* c,
                               SSceneRenderData* d, SSceneRenderData* lpOut);
    virtual unsigned long GetSectorRegion(unsigned long c, unsigned long r) const;
    virtual Result SetSectorRegion(unsigned long c, unsigned long r, unsigned long dwRegion);
    // The day animation built from the data and the channels bound. Weather
    // effects linked to the old day animation are linked to their own day's
    // first (the caller links them again where it wants). 1.
    virtual Result CreateAnimationFromMemory(CSys_ChannelSetData* lpData);
    virtual unsigned long GetSectorZone(unsigned long c, unsigned long r) const;
    virtual Result SetSectorZone(unsigned long c, unsigned long r, unsigned long dwZone);
    virtual CEnvironmentAnimation* GetEnvironmentAnimation() { return &kEnvironmentAnimation; }
    // Forwarded to the environment; its DeleteRegion renumbers the sectors
    // (the region's cells get 0, later regions move down one).
    virtual CKyr_Region* AddRegion();
    virtual Result DeleteRegion(unsigned long dwRegion);
    virtual CKyr_Region* GetRegion(unsigned long dwRegion) const;
    virtual unsigned long GetNumRegions() const;

    CKyr_Environment* GetEnvironment() const { return lpEnvironment; }
    Result SetEnvironment(CKyr_Environment* lpNewEnvironment)
    {
        lpEnvironment = lpNewEnvironment;
        return Res_Ok;
    }
    Result SetCurrentAmbient(unsigned long dwAmbient)
    {
        dwCurrentAmbient = dwAmbient;
        return Res_Ok;
    }
    CEngine_AnimationSet* GetDayAnimation() { return &kDayAnimation; }
    unsigned long GetNumColumns() const { return lpEnvironment ? lpEnvironment->GetNumColumns() : 0; }
    unsigned long GetNumRows() const { return lpEnvironment ? lpEnvironment->GetNumRows() : 0; }

    // The colour of a map value (0xRRGGBB): Math_GetSeedRandDword(v) read as
    // 0xAARRGGBB, each of red, green and blue c x 0.75 + 0.25 for map 0 and
    // c x 0.5 + 0.5 for the others.
    static unsigned long SectorColour(unsigned long v, unsigned long dwMap);
    // Sets every light and fog field that LerpAmbient writes to zero.
    static void ClearAmbient(SSceneRenderData& kView);

private:
    const CKyr_Environment::CSector* Sector(unsigned long c, unsigned long r) const;
    bool IsDayFileInUse(const wchar_t* lpFile, const CDay* lpExcept) const;
    CDay* AddDayTo(CAmbient* lpAmbient, unsigned long dwAmbient);

    unsigned long dwCurrentAmbient;
    CEngine_AnimationSet kDayAnimation;
    CEnvironmentAnimation kEnvironmentAnimation;
    CKyr_Environment* lpEnvironment;
};
