// The game's user settings, one block of config\game_kyr.config.txt, and the
// process's one instance GlobalConfig. The record checks nothing: users read
// and write the fields directly, and range checks belong to whoever applies
// a setting.
#pragma once

#include "ulmex_kyr_api.h"

#include "core_file_ioobject.h"

// The fields, 32 bits each, in the record's order; dw unsigned, b an int
// flag, f a float. Defaults in CDataBase_Config::Destroy.
struct SDataBase_ConfigValues
{
    unsigned long dwDisplayWidth;             // "display_resolution:" first value, 1680
    unsigned long dwDisplayHeight;            // "display_resolution:" second value, 1050
    unsigned long dwFullscreenBpp;            // 32
    unsigned long dwFullscreenRefreshRate;    // 60
    int bRenderSelections;                    // 1
    unsigned long dwShadowTextureSize;        // size class 0..3, 1
    int bShadowsOn;                           // 1
    unsigned long dwShadowQuality;            // 0..2, 0
    unsigned long dwGenericRenderingDistance; // 0..2, 0
    int bExposureLock;                        // 1
    float fExposureRed;                       // percent, 100
    float fExposureGreen;                     // 100
    float fExposureBlue;                      // 100
    unsigned long dwGrassDensity;             // 1
    unsigned long dwGrassRenderingDistance;   // 0..2, 1
    int bRenderGrass;                         // 1
    int bAnimateGrass;                        // 0
    unsigned long dwEffectsRenderingDistance; // 0..2, 2
    unsigned long dwEffectsRenderingDetail;   // 0..2, 0
    int bSoundsOn;                            // 1
    int bMusicOn;                             // 1
    float fSoundVolume;                       // percent, 100
    float fMusicVolume;                       // percent, 35
    float fMouseSensitivityHor;               // 40
    float fMouseSensitivityVer;               // 60
    unsigned long dwLanguage;                 // text language number, 0
    unsigned long dwVoiceLanguage;            // voice-over language number, 0
    unsigned long dwAutosaveInterval;         // 0 never, 1..3 ten to thirty minutes, 1
    int bUseHardwareMouseCursor;              // 1
    int bDebug;                               // 1
    unsigned long dwNumQuickSaves;            // options choice, 0 unlimited
    float fKeySensitivityHor;                 // 40
    float fKeySensitivityVer;                 // 40
    int bShowCraftingComponentsInTooltip;     // 1
    int bAllowWindowedMode;                   // 0
};

class ULMEX_KYR_API CDataBase_Config : public CFile_IOObject, public SDataBase_ConfigValues
{
public:
    CDataBase_Config();
    ~CDataBase_Config() override;

    // Every field back to its default; frees nothing. Res_Ok.
    Result Destroy();
    // Defaults, then the block's lines: "display_resolution: %u %u" (one
    // number sets the width only), "%u" for unsigned fields, "%d" for flags,
    // "%f" for floats. Unknown lines and values that do not scan are
    // ignored; a repeated key takes its last value. The callback is unused.
    // Always Res_Ok.
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
    // One block, 35 values on 34 lines in a fixed order (the resolution
    // first, "renderselections:" second); Res_Error, nothing written, when
    // the block cannot be opened.
    Result Save(CFile_Saver* lpSaver) override;
};

// The process's settings, made when the library attaches to a process and
// deleted when it detaches: never null in between. Only the game program
// loads and saves it (config\game_kyr.config.txt); elsewhere it holds the
// defaults.
extern ULMEX_KYR_API CDataBase_Config* GlobalConfig;

// The path the game program loads the settings from and saves them to,
// relative to the working folder.
#define KYR_CONFIG_FILE L"config\\game_kyr.config.txt"
