// What the document's sources share: the text buffers of a shader
// information record, and opening and closing a file that is replaced only
// after a complete write (with the log line of a failure). Internal to
// document/.
#pragma once

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_graphics_material.h"
#include "core_system_loglevels.h"

// The six text buffers of a rebuild (vertex and pixel source, listing and
// messages) and the compiled pixel shader.
struct SShaderBuffers
{
    enum
    {
        VertexText,
        VertexListing,
        PixelText,
        PixelListing,
        VertexMessages,
        PixelMessages,
        NumTexts
    };

    CFile_Parser kTexts[NumTexts];
    CFile_Parser kPixelCode;
    SGraphics_ShaderInformation kInfo;

    // With bCode 1 the record also takes the compiled pixel shader.
    SShaderBuffers(CSys_Console* lpConsole, int bCode)
    {
        kInfo.lpConsole = lpConsole;
        kInfo.lpVertexText = &kTexts[VertexText];
        kInfo.lpVertexDisassembly = &kTexts[VertexListing];
        kInfo.lpPixelText = &kTexts[PixelText];
        kInfo.lpPixelDisassembly = &kTexts[PixelListing];
        kInfo.lpVertexErrors = &kTexts[VertexMessages];
        kInfo.lpPixelErrors = &kTexts[PixelMessages];
        kInfo.lpPixelCode = bCode ? &kPixelCode : nullptr;
    }
    SShaderBuffers(const SShaderBuffers&) = delete;
    SShaderBuffers& operator=(const SShaderBuffers&) = delete;

    void Rewind()
    {
        for (CFile_Parser& k : kTexts)
            k.Reset();
        kPixelCode.Reset();
    }
    void Empty()
    {
        for (CFile_Parser& k : kTexts)
            k.DestroyData();
        kPixelCode.DestroyData();
    }
};

// SaveReplacing and Close with a level-3 line naming the file ("the <what>
// "path" could not be written") on failure.
inline Result OpenReplacing(CFile_Saver& kSaver, const wchar_t* lpPath, const wchar_t* lpWhat)
{
    if (kSaver.SaveReplacing(lpPath, 0) == Res_Ok)
        return Res_Ok;
    if (Log)
        Log->Write(Log_Error, L"Material Editor: the %s \"%s\" could not be written", lpWhat, lpPath ? lpPath : L"");
    return Res_Error;
}

inline Result CloseReplaced(CFile_Saver& kSaver, const wchar_t* lpPath, const wchar_t* lpWhat)
{
    if (kSaver.Close() == Res_Ok)
        return Res_Ok;
    if (Log)
        Log->Write(Log_Error, L"Material Editor: the %s \"%s\" could not be written", lpWhat, lpPath ? lpPath : L"");
    return Res_Error;
}
