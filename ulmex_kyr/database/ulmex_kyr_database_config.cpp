/*
 * Reads and writes the settings record as text lines, driven by one table that ties each key to a
 * value kind and a byte offset in the record. Load resets the record, then looks up every line's
 * key in the table and lets Scan store the value; Save walks the same table and lets Write print
 * it. A new setting therefore needs a member in the struct, a default at the same position and a
 * table row, but no new code in Load or Save.
 */
#include "ulmex_kyr_database_config.h"

#include "ulmex_kyr_database_lines.h"

#include "core_file_saver.h"

#include <cstddef>

// Null until the instance is created, so code that runs before that, such as static initialisers,
// cannot rely on it.
CDataBase_Config* GlobalConfig = nullptr;

namespace
{
// The kind selects the text format and also the C++ type through which At touches the member, so
// it has to agree with the member's declaration.
enum EKind
{
    Kind_Resolution, // "%u %u" into width and height
    Kind_Unsigned,   // scanned "%u", written "%d"
    Kind_UnsignedU,  // scanned "%u", written "%u"
    Kind_Flag,       // "%d"
    Kind_Float,      // "%f"
};

// One row of the key table; the offset counts from the start of SDataBase_ConfigValues, not from
// the start of CDataBase_Config.
struct SField
{
    const wchar_t* lpKey;
    EKind eKind;
    size_t dwOffset;
};

// Takes the offset from the plain struct because offsetof needs a simple layout, which the class
// with its virtual methods does not have.
#define KYR_FIELD(key, kind, member) {key, kind, offsetof(SDataBase_ConfigValues, member)}

// In the order Save writes them.
const SField kFields[] = {
    KYR_FIELD(L"display_resolution:", Kind_Resolution, dwDisplayWidth),
    KYR_FIELD(L"renderselections:", Kind_Flag, bRenderSelections),
    KYR_FIELD(L"fullscreen_bpp:", Kind_Unsigned, dwFullscreenBpp),
    KYR_FIELD(L"fullscreen_refresh_rate:", Kind_Unsigned, dwFullscreenRefreshRate),
    KYR_FIELD(L"shadow_texture_size:", Kind_Unsigned, dwShadowTextureSize),
    KYR_FIELD(L"shadows_on:", Kind_Flag, bShadowsOn),
    KYR_FIELD(L"shadow_quality:", Kind_Unsigned, dwShadowQuality),
    KYR_FIELD(L"generic_rendering_distance:", Kind_Unsigned, dwGenericRenderingDistance),
    KYR_FIELD(L"exposure_lock:", Kind_Flag, bExposureLock),
    KYR_FIELD(L"exposure_red:", Kind_Float, fExposureRed),
    KYR_FIELD(L"exposure_green:", Kind_Float, fExposureGreen),
    KYR_FIELD(L"exposure_blue:", Kind_Float, fExposureBlue),
    KYR_FIELD(L"grass_density:", Kind_Unsigned, dwGrassDensity),
    KYR_FIELD(L"grass_rendering_distance:", Kind_Unsigned, dwGrassRenderingDistance),
    KYR_FIELD(L"render_grass:", Kind_Flag, bRenderGrass),
    KYR_FIELD(L"animate_grass:", Kind_Flag, bAnimateGrass),
    KYR_FIELD(L"effects_rendering_distance:", Kind_Unsigned, dwEffectsRenderingDistance),
    KYR_FIELD(L"effects_rendering_detail:", Kind_Unsigned, dwEffectsRenderingDetail),
    KYR_FIELD(L"sounds_on:", Kind_Flag, bSoundsOn),
    KYR_FIELD(L"music_on:", Kind_Flag, bMusicOn),
    KYR_FIELD(L"sound_volume:", Kind_Float, fSoundVolume),
    KYR_FIELD(L"music_volume:", Kind_Float, fMusicVolume),
    KYR_FIELD(L"mouse_sensitivity_hor:", Kind_Float, fMouseSensitivityHor),
    KYR_FIELD(L"mouse_sensitivity_ver:", Kind_Float, fMouseSensitivityVer),
    KYR_FIELD(L"language:", Kind_Unsigned, dwLanguage),
    KYR_FIELD(L"voice_language:", Kind_Unsigned, dwVoiceLanguage),
    KYR_FIELD(L"autosave_interval:", Kind_Unsigned, dwAutosaveInterval),
    KYR_FIELD(L"use_hardware_mouse_cursor:", Kind_Flag, bUseHardwareMouseCursor),
    KYR_FIELD(L"debug:", Kind_Flag, bDebug),
    KYR_FIELD(L"numquicksaves:", Kind_UnsignedU, dwNumQuickSaves),
    KYR_FIELD(L"keysensitivityhor:", Kind_Float, fKeySensitivityHor),
    KYR_FIELD(L"keysensitivityver:", Kind_Float, fKeySensitivityVer),
    KYR_FIELD(L"showcraftingcomponentsintooltip:", Kind_Flag, bShowCraftingComponentsInTooltip),
    KYR_FIELD(L"allow_windowed_mode:", Kind_Flag, bAllowWindowedMode),
};

#undef KYR_FIELD

// Filled by position, so the values must follow the member order of the struct and not the order
// of kFields: bRenderSelections is the fifth value here but the second line in the file. A member
// inserted in the middle needs its default at the same place, or all later values shift.
const SDataBase_ConfigValues kDefaults = {
    1680, 1050, 32, 60, 1,      // display
    1,    1,    0,  0,          // shadows, object distance
    1,    100.0f, 100.0f, 100.0f, // exposure
    1,    1,    1,  0,          // grass
    2,    0,                    // effects
    1,    1,    100.0f, 35.0f,  // sound
    40.0f, 60.0f,               // mouse
    0,    0,    1,  1,  1,  0,  // languages, autosave, cursor, debug, quick saves
    40.0f, 40.0f,               // keys
    1,    0,
};

// The reference must have the member's real type. Callers pass the base record, so the offset is
// applied to the right address even though the class has another base in front.
template <class T> T& At(SDataBase_ConfigValues& kValues, size_t dwOffset)
{
    return *reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(&kValues) + dwOffset);
}

void Scan(SDataBase_ConfigValues& kValues, const SField& kField, const wchar_t* lpRest)
{
    switch (kField.eKind)
    {
    case Kind_Resolution:
    {
        unsigned int w = 0, h = 0;
        // swscanf returns how many numbers it converted: "800 600" gives 2 and sets both, "800"
        // gives 1 and leaves the height alone, and an empty rest gives a negative value that
        // passes neither test.
        const int n = swscanf(lpRest, L"%u %u", &w, &h);
        if (n >= 1)
            kValues.dwDisplayWidth = w;
        if (n >= 2)
            kValues.dwDisplayHeight = h;
        break;
    }
    case Kind_Unsigned:
    // Both unsigned kinds read alike; they differ only in Write.
    case Kind_UnsignedU:
        kyrdb::ScanUnsigned(lpRest, At<unsigned long>(kValues, kField.dwOffset));
        break;
    case Kind_Flag:
        kyrdb::ScanInt(lpRest, At<int>(kValues, kField.dwOffset));
        break;
    case Kind_Float:
        kyrdb::ScanFloat(lpRest, At<float>(kValues, kField.dwOffset));
        break;
    }
}

void Write(CFile_Saver* lpSaver, SDataBase_ConfigValues& kValues, const SField& kField)
{
    switch (kField.eKind)
    {
    case Kind_Resolution:
        // The resolution row holds only the width's offset, so this kind names its two members
        // directly instead of using At.
        lpSaver->Write(0, L"%s %d %d", kField.lpKey, static_cast<int>(kValues.dwDisplayWidth),
                       static_cast<int>(kValues.dwDisplayHeight));
        break;
    case Kind_Unsigned:
        // The cast makes the argument fit %d. Up to 2147483647 the text is the same as that of the
        // %u kind.
        lpSaver->Write(0, L"%s %d", kField.lpKey, static_cast<int>(At<unsigned long>(kValues, kField.dwOffset)));
        break;
    case Kind_UnsignedU:
        lpSaver->Write(0, L"%s %u", kField.lpKey, static_cast<unsigned int>(At<unsigned long>(kValues, kField.dwOffset)));
        break;
    case Kind_Flag:
        lpSaver->Write(0, L"%s %d", kField.lpKey, At<int>(kValues, kField.dwOffset));
        break;
    case Kind_Float:
        // A variable argument list passes floats as double; 35 is written with six decimals, as
        // 35.000000.
        lpSaver->Write(0, L"%s %f", kField.lpKey, static_cast<double>(At<float>(kValues, kField.dwOffset)));
        break;
    }
}
} // namespace

CDataBase_Config::CDataBase_Config() : SDataBase_ConfigValues() { Destroy(); }

CDataBase_Config::~CDataBase_Config() { Destroy(); }

Result CDataBase_Config::Destroy()
{
    // Assigns only the settings part of the object; the CFile_IOObject base is left as it is.
    static_cast<SDataBase_ConfigValues&>(*this) = kDefaults;
    return Res_Ok;
}

Result CDataBase_Config::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    // Comes before the null test, so a call without a parser yields plain defaults, and a key
    // absent from the block does not keep its value from an earlier Load.
    Destroy();
    if (!lpParser)
        return Res_Ok;
    wchar_t szLine[Parser_LineSize];
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        const wchar_t* lpRest = nullptr;
        // Lines are matched by key, so the order in the file is free. The search ends at the first
        // matching key.
        for (const SField& kField : kFields)
            if (kyrdb::Key(szLine, kField.lpKey, lpRest))
            {
                Scan(*this, kField, lpRest);
                break;
            }
    }
    return Res_Ok;
}

Result CDataBase_Config::Save(CFile_Saver* lpSaver)
{
    // The block must be open before the first line is written, and EndBlock follows only a
    // successful StartBlock.
    if (!lpSaver || lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    for (const SField& kField : kFields)
        Write(lpSaver, *this, kField);
    lpSaver->EndBlock();
    return Res_Ok;
}
