// The ASE reader: the top level, the scene block, the material list,
// materials and texture maps.
#include "ulmex_tools_ase.h"

#include "ulmex_tools_ase_lines.h"

#include "core_file_parser.h"
#include "core_system_log.h"

using namespace AseLines;

// Load walks the text line by line and dispatches each top-level keyword to a block reader, which
// consumes lines from the same parser up to its closing brace before Load goes on. Scene data goes
// into one member, geometry, lights, helpers, cameras and shapes are appended to arrays, and
// materials are created by count and then filled by index. Materials and maps recurse through
// their LoadNested methods, which carry a depth so that nesting stays bounded. Within a material
// list the count line must come before the materials it makes room for.
typedef CFileFormat_Ase Ase;

namespace
{
// Sub-materials and generic maps nest into themselves; deeper blocks than
// this are not read as such (their lines fall to the enclosing reader), so
// a damaged file cannot exhaust the stack.
const unsigned long kMaxNesting = 32;

// One line per block that holds such keywords.
void LogTooDeep(const wchar_t* lpKeyword, bool& bLogged)
{
    // The flag belongs to the calling LoadNested, so a block with many too-deep children warns
    // once, while another block can warn again.
    if (bLogged)
        return;
    bLogged = true;
    if (Log)
        Log->Write(Log_Warning, L"CFileFormat_Ase: %s nested deeper than %lu levels is not read", lpKeyword,
                   kMaxNesting);
}

// The element is filled in its place in the array, and the pointer is not kept beyond the call,
// since a later Append may grow the array. When Append returns null, the block stays unread and
// its lines come back to the top-level loop.
template <class T> void LoadAppended(TArray<T>& kList, CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    T* lpObject = Append(kList);
    if (lpObject)
        lpObject->Load(lpParser, lpCallback);
}
} // namespace

// Top level: keywords count at the very start of a line only.
Result CFileFormat_Ase::Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    // A null parser counts as nothing to read: the call succeeds and leaves the object unchanged.
    if (!lpParser)
        return Res_Ok;
    wchar_t szLine[Parser_LineSize];
    // GetLine is used here instead of GetBlockLine, so a closing brace has no meaning at this
    // level and the loop runs to the end of the data.
    while (lpParser->GetLine(szLine, Parser_LineSize))
    {
        if (RecognizeWord(L"*SCENE", szLine))
            Scene.Load(lpParser, lpCallback);
        if (RecognizeWord(L"*MATERIAL_LIST", szLine))
            Load_MaterialList(lpParser);
        // Every *GEOMOBJECT block adds an element, and existing ones are not cleared, so a second
        // Load on the same object adds to the first one's results.
        if (RecognizeWord(L"*GEOMOBJECT", szLine))
            LoadAppended(aGeomObjects, lpParser, lpCallback);
        if (RecognizeWord(L"*LIGHTOBJECT", szLine))
            LoadAppended(aLights, lpParser, lpCallback);
        if (RecognizeWord(L"*HELPEROBJECT", szLine))
            LoadAppended(aHelpers, lpParser, lpCallback);
        if (RecognizeWord(L"*CAMERAOBJECT", szLine))
            LoadAppended(aCameras, lpParser, lpCallback);
        if (RecognizeWord(L"*SHAPEOBJECT", szLine))
            LoadAppended(aShapeObjects, lpParser, lpCallback);
    }
    return Res_Ok;
}

// Values are written straight into the members, so a keyword that is absent or has an unreadable
// number leaves the earlier value in place.
Result Ase::CASEScene::Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    SLine kLine;
    while (kLine.Next(lpParser))
    {
        if (kLine.Take(L"*SCENE_FIRSTFRAME"))
            ReadInt(kLine, dwFirstFrame);
        if (kLine.Take(L"*SCENE_LASTFRAME"))
            ReadInt(kLine, dwLastFrame);
        if (kLine.Take(L"*SCENE_FRAMESPEED"))
            ReadInt(kLine, dwFrameSpeed);
        if (kLine.Take(L"*SCENE_TICKSPERFRAME"))
            ReadInt(kLine, dwTicksPerFrame);
        if (kLine.Take(L"*SCENE_BACKGROUND_STATIC"))
            ScanVector(kLine, vBackgroundStatic);
        if (kLine.Take(L"*SCENE_AMBIENT_STATIC"))
            ScanVector(kLine, vAmbientStatic);
        if (kLine.Is(L"*SCENE_ENVMAP"))
            EnvMap.Load(lpParser, lpCallback);
    }
    return Res_Ok;
}

// A non-zero count replaces the materials by that many fresh ones; a block
// is read as a material only when its index lies below the count.
Result CFileFormat_Ase::Load_MaterialList(CFile_Parser* lpParser)
{
    SLine kLine;
    while (kLine.Next(lpParser))
    {
        if (kLine.Take(L"*MATERIAL_COUNT"))
        {
            unsigned long dwCount = ReadIndex(kLine);
            // Bounds the allocation by the text that is left, as each material needs at least a
            // line. With count 5 and two line ends left the bound is 3, and the count is ignored.
            // With count 3 and plenty of text the counting stops at 4, and the count is accepted.
            // A count of "-1" wraps to a huge number and fails the same test.
            unsigned long dwLines = dwCount ? RemainingLines(lpParser, dwCount) : 0;
            if (dwCount && dwCount > dwLines)
            {
                if (Log)
                    Log->Write(Log_Error,
                               L"CFileFormat_Ase: material count %lu exceeds the %lu lines left; count ignored",
                               dwCount, dwLines);
            }
            else if (dwCount)
            {
                // The old materials go first so that indices start again at 0 and no values of an
                // earlier list remain in the new elements.
                aMaterials.DeleteAll();
                aMaterials.CreateMultiple(dwCount);
            }
        }
        // RecognizeWord compares whole words, so this test does not fire on *MATERIAL_COUNT.
        if (kLine.Take(L"*MATERIAL"))
        {
            unsigned long dwIndex = ReadIndex(kLine);
            // The test uses the array's real size, not the declared count, so it also holds when
            // the count was ignored or absent. An unreadable index reads as 0. For an index out of
            // range the block is not entered, and its closing brace ends this list's loop.
            if (dwIndex < aMaterials.GetNumItems())
                aMaterials[dwIndex]->Load(lpParser, nullptr);
        }
    }
    return Res_Ok;
}

// Entry point for a material outside any other, which starts the nesting at depth 0.
Result Ase::CASEMaterial::Load(CFile_Parser* lpParser, CFile_IOCallback*) { return LoadNested(lpParser, 0); }

// Every level of recursion keeps its own SLine, a whole line buffer on the stack, which is why the
// depth is limited. The separate buffer also leaves the caller's current line intact after a
// nested read.
Result Ase::CASEMaterial::LoadNested(CFile_Parser* lpParser, unsigned long dwDepth)
{
    bool bLogged = false;
    SLine kLine;
    while (kLine.Next(lpParser))
    {
        if (kLine.Take(L"*MATERIAL_NAME"))
            strName = kLine.lpArg;
        if (kLine.Take(L"*MATERIAL_CLASS"))
            strClass = kLine.lpArg;
        float* const lpAmbient[] = {&cAmbient.r, &cAmbient.g, &cAmbient.b};
        float* const lpDiffuse[] = {&cDiffuse.r, &cDiffuse.g, &cDiffuse.b};
        float* const lpSpecular[] = {&cSpecular.r, &cSpecular.g, &cSpecular.b};
        // Colours are read one by one, with a word dropped between numbers. A line with the single
        // value 0.5 sets all three channels to 0.5, because Drop leaves the last word in place.
        if (kLine.Take(L"*MATERIAL_AMBIENT"))
            ReadFloats(kLine, lpAmbient, 3);
        if (kLine.Take(L"*MATERIAL_DIFFUSE"))
            ReadFloats(kLine, lpDiffuse, 3);
        if (kLine.Take(L"*MATERIAL_SPECULAR"))
            ReadFloats(kLine, lpSpecular, 3);
        if (kLine.Take(L"*MATERIAL_SHINE"))
            ReadFloat(kLine, fShine);
        if (kLine.Take(L"*MATERIAL_SHINESTRENGTH"))
            ReadFloat(kLine, fShineStrength);
        if (kLine.Take(L"*MATERIAL_TRANSPARENCY"))
            ReadFloat(kLine, fTransparency);
        if (kLine.Take(L"*MATERIAL_WIRESIZE"))
            ReadFloat(kLine, fWireSize);
        if (kLine.Take(L"*MATERIAL_SHADING"))
            ReadWord(kLine, lpShadingNames, dwShading);
        if (kLine.Take(L"*MATERIAL_XP_FALLOFF"))
            ReadFloat(kLine, fXPFalloff);
        if (kLine.Take(L"*MATERIAL_SELFILLUM"))
            ReadFloat(kLine, fSelfIllum);
        if (kLine.Take(L"*MATERIAL_FALLOFF"))
            ReadWord(kLine, lpFalloffNames, dwFalloff);
        if (kLine.Take(L"*MATERIAL_XP_TYPE"))
            ReadWord(kLine, lpXPTypeNames, dwXPType);
        // The map tests get the line as the Take calls above left it. After a map block has been
        // read, the line still holds the map's keyword, so the *SUBMATERIAL test fails.
        ReadMaps(kLine.lpArg, lpParser, dwDepth);
        if (kLine.Is(L"*SUBMATERIAL"))
        {
            // Depths 0 to 31 are read. At depth 31 the sum is 32, so the sub-material is only
            // logged; its lines then pass through this loop and its closing brace ends this
            // material.
            if (dwDepth + 1 >= kMaxNesting)
                LogTooDeep(L"*SUBMATERIAL", bLogged);
            else if (CASEMaterial* lpSub = apSubMaterials.Add())
                lpSub->LoadNested(lpParser, dwDepth + 1);
        }
    }
    return Res_Ok;
}

// The map keywords of a material, in table order.
Result Ase::CASEMaterial::ReadMaps(wchar_t* lpLine, CFile_Parser* lpParser, unsigned long dwDepth)
{
    // Ties a keyword to the map member it fills, by pointer to member, so the static table serves
    // every material.
    struct SMapSlot
    {
        const wchar_t* lpKeyword;
        CASEMaterialMap CASEMaterial::*lpMap;
    };
    static const SMapSlot kSlots[] = {
        {L"*MAP_DIFFUSE", &CASEMaterial::MapDiffuse},
        {L"*MAP_SPECULAR", &CASEMaterial::MapSpecular},
        {L"*MAP_SHINE", &CASEMaterial::MapShine},
        {L"*MAP_SHINESTRENGTH", &CASEMaterial::MapShineStrength},
        {L"*MAP_SELFILLUM", &CASEMaterial::MapSelfIllum},
        {L"*MAP_OPACITY", &CASEMaterial::MapOpacity},
        {L"*MAP_FILTERCOLOR", &CASEMaterial::MapFilterColor},
        {L"*MAP_BUMP", &CASEMaterial::MapBump},
        {L"*MAP_REFLECT", &CASEMaterial::MapReflect},
        {L"*MAP_REFRACT", &CASEMaterial::MapRefract},
        {L"*MAP_DISPLACEMENT", &CASEMaterial::MapDisplacement},
    };
    // Maps continue the material's depth instead of starting again at 0. The map of a top material
    // has depth 1, so generic maps below it are read at depths 2 to 31.
    for (const SMapSlot& kSlot : kSlots)
        if (RecognizeWord(kSlot.lpKeyword, lpLine))
            (this->*kSlot.lpMap).LoadNested(lpParser, dwDepth + 1);
    return Res_Ok;
}

Result Ase::CASEMaterialMap::Load(CFile_Parser* lpParser, CFile_IOCallback*) { return LoadNested(lpParser, 0); }

// Serves both a material's fixed maps and the generic maps nested in them. Reading the same fixed
// map twice overwrites its simple values but adds further entries to apGenericMaps.
Result Ase::CASEMaterialMap::LoadNested(CFile_Parser* lpParser, unsigned long dwDepth)
{
    bool bLogged = false;
    SLine kLine;
    while (kLine.Next(lpParser))
    {
        if (kLine.Take(L"*MAP_NAME"))
            strName = kLine.lpArg;
        if (kLine.Take(L"*MAP_CLASS"))
            strClass = kLine.lpArg;
        if (kLine.Take(L"*MAP_SUBNO"))
            ReadInt(kLine, dwSubNo);
        if (kLine.Take(L"*MAP_AMOUNT"))
            ReadFloat(kLine, fAmount);
        if (kLine.Is(L"*MAP_GENERIC"))
        {
            // The limit is tested before Add, so a block that is too deep leaves no empty entry in
            // the list.
            if (dwDepth + 1 >= kMaxNesting)
                LogTooDeep(L"*MAP_GENERIC", bLogged);
            else if (CASEMaterialMap* lpMap = apGenericMaps.Add())
                lpMap->LoadNested(lpParser, dwDepth + 1);
        }
    }
    return Res_Ok;
}
