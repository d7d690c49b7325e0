// The environment of a level (environment.txt): for every sector of the map
// an ambient (a list of days, each a set of light, fog and weather curves
// over the hour of the day), a region and a zone number; the regions; the
// blend of light and fog at the camera; the weather density and lightning.
//
// Sector (column c, row r) covers x from c x sector width up to (c + 1) x
// sector width in metres, z likewise (the map description). The table has
// one cell per sector; cells outside it read as ambient 0, zone 0 and no
// region. Which day of an ambient is current comes from the player's
// progress record (GetAmbientDay).
//
// Light and fog at a position blend the four sectors (c, r), (c + 1, r),
// (c, r + 1), (c + 1, r + 1), the neighbours clamped to the table, with
// weights measured from the sector's low corner: a camera exactly on the
// low corner gets the sector's own values. A sector without a usable day
// contributes zero light and fog.
//
// Fog members of the scene record: fog near and far are fFogStart and
// fFogEnd; kFogVerticalData holds fog height lower, fog height upper, fog
// blend lower and fog blend upper (x, y, z, w).
//
// Nothing here can be copied: the environment owns its ambients and
// regions, an ambient its days, a day its curves and weather effects whose
// handles point into them.
#pragma once

#include "ulmex_kyr_api.h"

#include "ulmex_kyr_environment_region.h"
#include "ulmex_kyr_environment_weather.h"
#include "ulmex_kyr_terrain_worldinitdata.h"

#include "core_animation_object.h"
#include "core_animation_set.h"
#include "core_file_ioobject.h"
#include "core_graphics_modelrenderer.h"
#include "core_graphics_texture.h"
#include "core_scriptsystem_object.h"
#include "core_system_string.h"
#include "core_templates.h"
#include "core_templates_matrix.h"
#include "core_templates_resourcemanager.h"

class CDataBase_PlayerData;
class CEngine_ScriptSystem;
class CGraphics_Camera;
class CGraphics_System;
class CKyr_TerrainHeights;
class CSys_ChannelSetData;

class ULMEX_KYR_API CKyr_Environment : public CFile_IOObject,
                                       public CEngine_Script_System_Object,
                                       public CKyr_WorldInitObject
{
public:
    typedef CEngine_ModelRenderer::SSceneRenderData SSceneRenderData;
    typedef TResourceManager<CGraphics_Texture>::THandleR TextureRef;

    // One cell of the sector table.
    struct CSector
    {
        unsigned long dwAmbient = 0;
        unsigned long dwRegion = 0;
        unsigned long dwZone = 0;
    };

    // One kind of day: light, fog and weather curves over the hour (0 to 24)
    // from its .day file.
    class ULMEX_KYR_API CDay : public CFile_IOObject, public CEngine_AnimationObject
    {
    public:
        // The day's channels: group "Ambient" for 0 to 11, "Fog" for 12 to 18.
        enum
        {
            Channel_DirColor,
            Channel_DirPower,
            Channel_DirColor2,
            Channel_DirPower2,
            Channel_DirColor3,
            Channel_DirPower3,
            Channel_DirColor4,
            Channel_DirPower4,
            Channel_AmbientColor,
            Channel_AmbientPower,
            Channel_SpecularColor,
            Channel_SpecularPower,
            Channel_FogColor,
            Channel_FogNear,
            Channel_FogDistance,
            Channel_FogHeight,
            Channel_FogHeightLower,
            Channel_FogBlendLower,
            Channel_FogBlendUpper,
            NumChannels
        };

        CDay();
        ~CDay() override;
        CDay(const CDay&) = delete;
        CDay& operator=(const CDay&) = delete;

        // The group and channel titles of a channel.
        static const wchar_t* GetChannelGroup(unsigned long dwChannel);
        static const wchar_t* GetChannelTitle(unsigned long dwChannel);

        // "cName:", "cFileName:", "cScriptName:" (each the rest of its line);
        // then the .day file: the curves, the bound channels and one weather
        // effect per group after the first two. A file that cannot be read
        // leaves every handle unbound. Res_Ok.
        Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
        // The three lines. Res_Error when the block cannot open.
        Result Save(CFile_Saver* lpSaver) override;
        // Binds the 19 channels in the day's set; a missing one stays unbound.
        Result LinkAnimations() override;
        // The curves are read on demand: nothing. Res_Ok.
        Result UpdateAnimations(float) override { return Res_Ok; }
        // New curves from the data, bound again with the weather effects.
        Result RefreshDayAnimation(CSys_ChannelSetData* lpData);
        // Copies the empty day into a plain file under the day's file name
        // and refreshes the curves from it. Res_Error when it cannot be
        // written.
        Result SaveDefaultToFile();
        // Deletes the weather effects. Res_Ok.
        Result Destroy();

        CKyr_WeatherEffects* AddWeatherEffect();
        Result DeleteWeatherEffect(unsigned long i);
        unsigned long GetNumWeatherEffects() const { return kWeather.GetNumItems(); }
        CKyr_WeatherEffects* GetWeatherEffect(unsigned long i) const { return kWeather.Get(i); }

        const wchar_t* GetName() const { return kName.Get(); }
        const wchar_t* GetFileName() const { return kFileName.Get(); }
        const wchar_t* GetScriptName() const { return kScriptName.Get(); }
        Result SetName(const wchar_t* lpText);
        Result SetFileName(const wchar_t* lpText);
        Result SetScriptName(const wchar_t* lpText);
        CEngine_AnimationSet* GetAnimation() { return &kAnimation; }
        CEngine_AnimationSet::CAnimation_Handle& GetHandle(unsigned long i) { return kHandles[i]; }
        // A bound channel's value at the hour, as the handle's GetFloat and
        // GetVector give it, through the day's own search cursors. Res_Error
        // (the output left) for an unbound channel or one of the other kind.
        Result ReadFloat(unsigned long i, float& fOut, float fHour);
        Result ReadVector(unsigned long i, CMath_Vector4& vOut, float fHour);
        // Every curve at fHour: f[i] for the powers and distances, c[i] for
        // the colours, indexed by channel. A curve that cannot be read repeats
        // the last value of its kind read before it.
        void ReadAll(float fHour, float* f, float (*c)[4]);

    private:
        void CreateWeatherFromGroups();

        unsigned long dwCursors[NumChannels];
        TPArray<CKyr_WeatherEffects> kWeather;
        CEngine_AnimationSet::CAnimation_Handle kHandles[NumChannels];
        CSys_String kName;
        CSys_String kFileName;
        CSys_String kScriptName;
        CEngine_AnimationSet kAnimation;
    };

    // A list of days; the player's progress names the current one.
    class ULMEX_KYR_API CAmbient : public CFile_IOObject
    {
    public:
        CAmbient();
        ~CAmbient() override;
        CAmbient(const CAmbient&) = delete;
        CAmbient& operator=(const CAmbient&) = delete;

        // Deletes the days, then one per "addday:" block. Res_Ok.
        Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
        // "addday:" and the block of each day (the name is never written).
        Result Save(CFile_Saver* lpSaver) override;
        // A new day whose file is "maps\kyr\level_a\days\day_<ambient>_<n>.day"
        // (n its position), written from the empty day. Null when no day can
        // be made.
        CDay* AddDay(unsigned long dwAmbientIndex);
        Result DeleteDay(unsigned long i);
        CDay* GetDay(unsigned long i) const { return kDays.Get(i); }
        unsigned long GetNumDays() const { return kDays.GetNumItems(); }
        Result Destroy();

        const wchar_t* GetName() const { return kName.Get(); }
        Result SetName(const wchar_t* lpText);

    private:
        CSys_String kName;
        TPArray<CDay> kDays;
    };

    CKyr_Environment();
    ~CKyr_Environment() override;
    CKyr_Environment(const CKyr_Environment&) = delete;
    CKyr_Environment& operator=(const CKyr_Environment&) = delete;

    // Keeps the map description and the script system, sizes the table
    // (sectors per map width columns x sectors per map height rows, all 0)
    // and requests the particle atlas. Res_Ok.
    Result Create(CKyr_WorldInitData* lpInitData, CGraphics_System* lpSystem, CEngine_ScriptSystem* lpScripts);
    // Empties the table, the ambients and the regions. Res_Ok.
    Result Destroy();
    // Empties the ambients (not the regions), then reads ambients, regions
    // and the sector cells. A "sector:" outside the table has its block
    // skipped. Res_Ok.
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
    // Ambients, regions, then every cell, columns outer and rows inner.
    Result Save(CFile_Saver* lpSaver) override;

    // The cell queries; outside the table 0, 0, 0xFFFFFFFF and null. A
    // stored region index not below the count gives 0 and null.
    unsigned long GetSectorAmbient(int iColumn, int iRow) const;
    unsigned long GetZoneForSector(int iColumn, int iRow) const;
    unsigned long GetRegionIndexForSector(int iColumn, int iRow) const;
    CKyr_Region* GetRegionForSector(int iColumn, int iRow) const;
    // The cell itself, null outside the table (for editors and tests).
    CSector* GetSector(int iColumn, int iRow);
    unsigned long GetNumColumns() const { return kSectors.GetWidth(); }
    unsigned long GetNumRows() const { return kSectors.GetHeight(); }

    unsigned long GetNumRegions() const { return kRegions.GetNumItems(); }
    CKyr_Region* GetRegion(unsigned long i) const { return kRegions.Get(i); }
    CKyr_Region* AddRegion() { return kRegions.Add(); }
    // Cells of the region get 0, cells of later regions move down one, then
    // the region is deleted. 0 for an index not below the count.
    Result DeleteRegion(unsigned long i);

    unsigned long GetNumAmbients() const { return kAmbients.GetNumItems(); }
    CAmbient* GetAmbient(unsigned long i) const { return kAmbients.Get(i); }
    CAmbient* AddAmbient() { return kAmbients.Add(); }
    Result DeleteAmbient(unsigned long i) { return kAmbients.Delete(i); }
    CDay* GetDay(unsigned long dwAmbient, unsigned long dwDay) const;

    // Light and fog at the camera of the record, blended from four sectors
    // (see the top); only the blended fields change. Res_Ok.
    Result CalculateEnvironmentForTime(SSceneRenderData& kData, const CDataBase_PlayerData& kPlayer, float fHour);
    // The current day's light and fog of one sector at the hour into the
    // record; 0 (nothing written) without a usable day.
    Result CalculateAmbientForSector(SSceneRenderData& kData, const CDataBase_PlayerData& kPlayer, float fHour,
                                     int iColumn, int iRow);
    // Blends and moves the weather of the camera's sector's current day and
    // runs the lightning timer. 0 when the sector has no valid ambient.
    Result RefreshWeather(CGraphics_System* lpSystem, CGraphics_Camera* lpCamera, CKyr_WorldInitData* lpInitData,
                          CKyr_TerrainHeights* lpHeights, const CDataBase_PlayerData& kPlayer, float fHour);
    // The position blend of one effect's density into the weather density.
    // 0 for a null effect.
    Result LerpWeather(float fx, float fz, CKyr_WeatherEffects* lpEffect, int iColumn, int iRow);
    // Draws the streaks through the first day of the camera's sector's
    // ambient (the sprite renderer's batch; the caller draws it). Res_Ok.
    Result RenderWeather(CGraphics_System* lpSystem, SSceneRenderData* lpData, CGraphics_Camera* lpCamera,
                         CKyr_WorldInitData* lpInitData);

    Result SetLightningActive(int bValue)
    {
        bLightningActive = bValue;
        return Res_Ok;
    }
    Result StartLightning(float fStart, float fDuration)
    {
        fLightningStart = fStart;
        fLightningDuration = fDuration;
        return Res_Ok;
    }
    int IsLightningActive() const { return bLightningActive; }
    float GetWeatherDensity() const { return fWeatherDensity; }
    int GetWeatherBlend() const { return bWeatherBlend; }
    TextureRef& GetParticleTexture() { return kParticleTexture; }

    // The current day of a sector, or null without a usable one.
    CDay* GetUsableDay(const CDataBase_PlayerData& kPlayer, int iColumn, int iRow) const;

    // The values the blend writes, in one list: the four light colours (3
    // each), the ambient and specular colours (4 each), the fog colour (3),
    // fog near and far, and the four fog values of kFogVerticalData.
    enum
    {
        NumBlendedValues = 29
    };
    static void SetBlendedValues(SSceneRenderData& kData, const float* lpValues);

private:
    // The current day's values of a sector in the order of the blended
    // fields; Res_Error (nothing written) without a usable day.
    Result EvaluateSector(const CDataBase_PlayerData& kPlayer, float fHour, int iColumn, int iRow, float* lpValues);
    Result LoadSectorData(CFile_Parser* lpParser);
    void UpdateLightning(float fHour);

    TMatrix<CSector> kSectors;
    TPArray<CAmbient> kAmbients;
    TPArray<CKyr_Region> kRegions;
    TextureRef kParticleTexture;
    float fWeatherDensity;
    int bWeatherBlend;
    int bLightningActive;
    float fLightningStart;
    float fLightningDuration;
};
