// Material saving (the graph, the texture list and the pixel shader compiled
// without and with shadows) and the material-set list files.
#include "plugin_material_document.h"

#include <cwchar>

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_file_system.h"
#include "core_graphics_material.h"
#include "core_graphics_system.h"
#include "core_gui_nodeworkspace.h"
#include "core_system_loglevels.h"

namespace
{
// Writes a material file as a node graph, a texture list and two compiled pixel-shader blocks, and
// writes and reads the list files of material sets. Output goes through a CFile_Saver opened with
// SaveReplacing, and the result of Close decides whether a save or export succeeded. Building the
// shader variants changes the graphics system's creation data, so a save remembers that data
// first, then restores it and rebuilds the material. Saving under another path saves the current
// material in place, copies the entry's file and loads the copy into the given slot.
enum : unsigned long
{
    BytesPerCodeLine = 64,
    ListLineSize = 2048,
};

// The format must hold exactly one %s. A null text is logged as an empty string, because a null
// pointer must not reach %s.
void LogLine(unsigned long dwLevel, const wchar_t* lpFormat, const wchar_t* lpText)
{
    if (Log)
        Log->Write(dwLevel, lpFormat, lpText ? lpText : L"");
}

// The six text buffers of a rebuild and the compiled pixel shader.
struct SShaderBuffers
{
    CFile_Parser kTexts[6];
    CFile_Parser kPixelCode;
    SGraphics_ShaderInformation kInfo;

    // The record keeps the addresses of this object's own buffers, so the object must stay where
    // it was built for as long as kInfo is used; a copy's record would still point at the first
    // object.
    explicit SShaderBuffers(CSys_Console* lpConsole)
    {
        kInfo.lpConsole = lpConsole;
        kInfo.lpVertexText = &kTexts[0];
        kInfo.lpVertexDisassembly = &kTexts[1];
        kInfo.lpPixelText = &kTexts[2];
        kInfo.lpPixelDisassembly = &kTexts[3];
        kInfo.lpVertexErrors = &kTexts[4];
        kInfo.lpPixelErrors = &kTexts[5];
        kInfo.lpPixelCode = &kPixelCode;
    }
    // Run after a build has filled the buffers and before their data is read.
    void Rewind()
    {
        for (CFile_Parser& k : kTexts)
            k.Reset();
        kPixelCode.Reset();
    }
    // Run between two builds, so that nothing of the first variant is left when the second fills
    // the same buffers.
    void Empty()
    {
        for (CFile_Parser& k : kTexts)
            k.DestroyData();
        kPixelCode.DestroyData();
    }
};

// Builds the material with the remembered creation data and this shadows
// switch, then writes the compiled pixel shader under its key.
void WriteVariant(CFile_Saver& kSaver, CGraphics_System* lpGS, const SMaterialCreationData& kKept, int dShadows,
                  CGraphics_Material* lpMaterial, CGui_NodeWorkspace* lpWorkspace, SShaderBuffers& kBuffers)
{
    // Only the shadow switch differs from the remembered data; kKept stays untouched for the
    // caller to restore.
    SMaterialCreationData kData = kKept;
    kData.dShadowType = dShadows;
    // CreateFromMemory has no parameter for shadows. The switch reaches the build through the
    // graphics system, so it must be set first.
    lpGS->SetMaterialCreationData(kData, 0);
    lpMaterial->CreateFromMemory(lpWorkspace->GetGraph(), &kBuffers.kInfo);
    kBuffers.Rewind();
    // A build that gives no code leaves out the whole block, since WriteShaderCodeBlock writes not
    // even the key for zero bytes.
    WriteShaderCodeBlock(&kSaver,
                         dShadows ? L"addprecompiledshader_pixelshader_shadows:"
                                  : L"addprecompiledshader_pixelshader_noshadows:",
                         kBuffers.kPixelCode.GetData(), kBuffers.kPixelCode.GetSize());
}
} // namespace

// Writes the key, then a block of "addcode:" lines with up to 64 bytes each as lower-case hex. 100
// bytes give two lines, of 128 and 72 digits. No saver or no bytes counts as success and writes
// nothing.
Result WriteShaderCodeBlock(CFile_Saver* lpSaver, const wchar_t* lpKey, const unsigned char* lpBytes,
                            unsigned long dwBytes)
{
    if (!lpSaver || !lpBytes || !dwBytes)
        return Res_Ok;
    static const wchar_t kDigits[] = L"0123456789abcdef";
    Result r = lpSaver->Write(0, L"%s", lpKey ? lpKey : L"");
    lpSaver->StartBlock();
    // Two digits per byte and the terminator: 129 characters.
    wchar_t szDigits[BytesPerCodeLine * 2 + 1];
    for (unsigned long i = 0; i < dwBytes; i += BytesPerCodeLine)
    {
        unsigned long n = 0;
        for (unsigned long k = i; k < dwBytes && k < i + BytesPerCodeLine; ++k)
        {
            // High half first: 0x3F gives 3 and then 15, written as "3f".
            szDigits[n++] = kDigits[lpBytes[k] >> 4];
            szDigits[n++] = kDigits[lpBytes[k] & 15];
        }
        szDigits[n] = 0;
        // A failed line is remembered but does not end the loop, so that StartBlock is still
        // matched by EndBlock.
        if (lpSaver->Write(0, L"addcode: %s", szDigits) != Res_Ok)
            r = Res_Error;
    }
    lpSaver->EndBlock();
    return r;
}

Result CDialog_Common::SaveCurrentMaterial()
{
    CGraphics_Model::SMaterial* lpEntry = GetMaterialWithIndices(dwCurrentMaterialSet, dwCurrentMaterial);
    CGraphics_Material* lpMaterial = lpEntry ? static_cast<CGraphics_Material*>(lpEntry->kMaterial) : nullptr;
    CGraphics_System* lpGS = GetGraphicsSystem();
    // Having no material, workspace or graphics system means there is nothing to save, which is
    // not an error.
    if (!lpMaterial || !lpNodeWorkspace || !lpGS)
        return Res_Ok;
    const wchar_t* lpFile = lpMaterial->GetName();
    CFile_Saver kSaver;
    if (kSaver.SaveReplacing(lpFile, 0) != Res_Ok)
    {
        LogLine(Log_Error, L"Material Editor: the material file \"%s\" could not be written", lpFile);
        return Res_Error;
    }
    kSaver.Write(0, L"addfragmented:");
    lpNodeWorkspace->Save(&kSaver);
    for (unsigned long i = 0; i < CGraphics_Material::NumSlots; ++i)
        if (Log)
            Log->Write(Log_Normal, L"texture %d: %s", static_cast<int>(i),
                       lpMaterial->GetTextureName(i) ? lpMaterial->GetTextureName(i) : L"");
    kSaver.Write(0, L"addtexturelist:");
    lpMaterial->SaveTextureList(&kSaver);

    // Taken before the first WriteVariant, which overwrites the system's creation data.
    const SMaterialCreationData kKept = lpGS->GetMaterialCreationData();
    SShaderBuffers kBuffers(lpConsole);
    WriteVariant(kSaver, lpGS, kKept, 0, lpMaterial, lpNodeWorkspace, kBuffers);
    kBuffers.Empty();
    WriteVariant(kSaver, lpGS, kKept, 1, lpMaterial, lpNodeWorkspace, kBuffers);
    // Without these two steps the material on screen would stay the shadows variant, and later
    // builds would inherit its switch. The null record asks for no texts or code back.
    lpGS->SetMaterialCreationData(kKept, 0);
    lpMaterial->CreateFromMemory(lpNodeWorkspace->GetGraph(), nullptr);
    if (kSaver.Close() != Res_Ok)
    {
        LogLine(Log_Error, L"Material Editor: the material file \"%s\" could not be written", lpFile);
        return Res_Error;
    }
    return Res_Ok;
}

namespace
{
// Copies a file, replacing the target only once the copy is complete.
Result CopyFileReplacing(const wchar_t* lpSource, const wchar_t* lpTarget)
{
    if (!lpSource || !lpTarget || !*lpSource || !*lpTarget)
        return Res_Error;
    // An exact comparison. Two spellings of one path go on to the copy below, which still works
    // because the source is read in full before the target is replaced.
    if (std::wcscmp(lpSource, lpTarget) == 0)
        return Res_Ok;
    // The suffix needs at most 19 characters (a dot, ten digits of process id and ".copying"), so
    // 32 extra leave room for it and the terminator.
    wchar_t szTemp[CFile_System::BufferSize + 32];
    _snwprintf(szTemp, CFile_System::BufferSize + 32, L"%s.%lu.copying", lpTarget, GetCurrentProcessId());
    // _snwprintf writes no terminator when the text fills the buffer.
    szTemp[CFile_System::BufferSize + 31] = 0;
    if (!CopyFileW(lpSource, szTemp, FALSE))
        return Res_Error;
    // The temporary file lies beside the target, so the move stays within one folder and a failed
    // copy never touches the target.
    if (!MoveFileExW(szTemp, lpTarget, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    {
        DeleteFileW(szTemp);
        return Res_Error;
    }
    return Res_Ok;
}
} // namespace

Result CDialog_Common::SaveCurrentMaterialAs(const wchar_t* lpNewPath, unsigned long dwSet, unsigned long dwMaterial)
{
    // Workspace edits must be on disk before the copy below, which works from files and not from
    // memory.
    SaveCurrentMaterial();
    CGraphics_Model::SMaterial* lpEntry = GetMaterialWithIndices(dwSet, dwMaterial);
    if (!lpEntry)
        return Res_Error;
    const wchar_t* lpOwnFile = lpEntry->kPath.Get();
    CGraphics_Material* lpMaterial = lpEntry->kMaterial;
    // A loaded material's own name takes precedence over the path kept in the entry.
    if (lpMaterial)
        lpOwnFile = lpMaterial->GetName();
    if (lpNodeWorkspace)
    {
        lpNodeWorkspace->Clear();
        if (lpOwnFile)
            lpNodeWorkspace->LoadFromFile(lpOwnFile, nullptr);
        lpNodeWorkspace->ForceRedraw();
    }
    if (CopyFileReplacing(lpOwnFile, lpNewPath) != Res_Ok)
        LogLine(Log_Error, L"Material Editor: the material could not be copied to \"%s\"", lpNewPath);
    if (dwSet == VegetationNone || dwMaterial == VegetationNone)
        return Res_Error;
    LoadMaterial(lpNewPath, dwSet, dwMaterial, 0, 1);
    LogLine(Log_Const, L"??? Material: %s", L"CDialog_Common::SaveCurrentMaterialAs");
    return Res_Ok;
}

Result CDialog_Common::ExportMaterialLists(const wchar_t* lpPath)
{
    CGraphics_Model* lpModel = Model;
    if (!lpModel || !lpPath)
        return Res_Error;
    CFile_Saver kSaver;
    if (kSaver.SaveReplacing(lpPath, 0) != Res_Ok)
    {
        LogLine(Log_Error, L"Material Editor: the material set file \"%s\" could not be written", lpPath);
        return Res_Error;
    }
    // The same key that ImportMaterialLists searches for; the two must change together.
    kSaver.Write(0, L"addmaterialsetlist:");
    lpModel->SaveMaterialSets(&kSaver);
    if (kSaver.Close() != Res_Ok)
    {
        LogLine(Log_Error, L"Material Editor: the material set file \"%s\" could not be written", lpPath);
        return Res_Error;
    }
    return Res_Ok;
}

namespace
{
const wchar_t* SkipBlanksAndTabs(const wchar_t* p)
{
    // The terminator is neither blank nor tab, so the loop also ends on an empty or all-blank
    // line.
    while (*p == L' ' || *p == L'\t')
        ++p;
    return p;
}

// One "addmaterialsetlist:" block: read into a scratch model first, and
// into the model only when it gives a set with an entry, so that a broken
// block keeps the sets the model has. Whether the model's sets were replaced.
int ReadMaterialSets(CFile_Parser& kParser, CGraphics_Model* lpModel)
{
    // The offset just after the key line, kept because the block is read twice.
    const unsigned long dwBlock = kParser.GetOffset();
    CGraphics_Model kScratch;
    kScratch.LoadMaterialSets(&kParser, 0);
    int bUsable = 0;
    // One set with at least one entry is enough; a block whose sets are all empty is refused.
    for (unsigned long i = 0; i < kScratch.GetNumMaterialSets() && !bUsable; ++i)
        bUsable = kScratch.GetMaterialSet(i)->kMaterials.GetNumItems() != 0;
    if (!bUsable)
        return 0;
    const unsigned long dwAfter = kParser.GetOffset();
    // Back to the start of the block for the real read. Afterwards the offset goes to where the
    // scratch read ended, so the caller's line loop resumes behind the block.
    kParser.SetOffset(dwBlock);
    lpModel->LoadMaterialSets(&kParser, 0);
    kParser.SetOffset(dwAfter);
    return 1;
}
} // namespace

Result CDialog_Common::ImportMaterialLists(const wchar_t* lpPath)
{
    CGraphics_Model* lpModel = Model;
    CFile_Parser kParser;
    // These failures return before the model or the current selection is touched.
    if (!lpModel || !lpPath || kParser.Load(lpPath, 1) != Res_Ok)
        return Res_Error;
    int bReadSets = 0;
    wchar_t szLine[ListLineSize];
    // 19 is the length of "addmaterialsetlist:", so text after the colon is ignored. The flag is
    // gathered with |=, so a broken block after a good one does not clear it.
    while (kParser.GetLine(szLine, ListLineSize))
        if (std::wcsncmp(SkipBlanksAndTabs(szLine), L"addmaterialsetlist:", 19) == 0)
            bReadSets |= ReadMaterialSets(kParser, lpModel);
    if (!bReadSets)
        LogLine(Log_Warning, L"Material Editor: no material sets read from \"%s\"; the model keeps its sets", lpPath);
    if (CGraphics_System* lpGS = GetGraphicsSystem())
        lpGS->LoadModelResources(lpModel, 1);
    // The old indices may not exist in the sets just read, so the selection returns to the first
    // material.
    dwCurrentMaterialSet = dwCurrentMaterial = 0;
    const CGraphics_Model::SMaterial* lpFirst = GetMaterialWithIndices(0, 0);
    if (lpNodeWorkspace && lpFirst)
    {
        LoadIntoWorkspace(lpFirst->kPath.Get());
        LogLine(Log_Const, L"Load Material: %s", L"CDialog_Common::ImportMaterialLists");
    }
    SendMessageToParent(1, 1, nullptr);
    return Res_Ok;
}

Result CDialog_Common::WinExportMaterialSets(CGui_Window* lpOwner)
{
    wchar_t szPath[CFile_System::BufferSize] = L"";
    // A dialog that gives no path ends the command without an error, and no file is written.
    if (CFile_System::GetSaveName(L"Material Set File", L"materialsets", L"materials",
                                  lpOwner ? lpOwner->GetHwnd() : nullptr, szPath) != Res_Ok)
        return Res_Ok;
    ExportMaterialLists(RelativeToWorkingFolder(szPath));
    return Res_Ok;
}

Result CDialog_Common::WinImportMaterialSets(CGui_Window* lpOwner)
{
    wchar_t szPath[CFile_System::BufferSize] = L"";
    // As with the export, a dialog without a path leaves everything as it was and still returns
    // Res_Ok.
    if (CFile_System::GetLoadName(L"Material Set File", L"materialsets", L"materials",
                                  lpOwner ? lpOwner->GetHwnd() : nullptr, szPath, 1) != Res_Ok)
        return Res_Ok;
    ImportMaterialLists(RelativeToWorkingFolder(szPath));
    return Res_Ok;
}
