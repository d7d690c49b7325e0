// The graphics system: rendering layers and the common vertex shader.
#include <windows.h>
#include <string>

#include "core_graphics_system.h"
#include "hlsl.h"
#include "core_file_saver.h"
#include "core_graphics_log.h"
#include "core_system_text.h"

namespace
{
// The text behind a keyword at the start of a line, leading blanks and tabs
// removed; null when the line does not start with the keyword.
const wchar_t* ValueAfter(const wchar_t* lpKeyword, const wchar_t* lpLine)
{
    // The match covers only the start of the line, so an indented keyword depends on the parser
    // having trimmed the line.
    if (!RecognizeString(lpKeyword, lpLine))
        return nullptr;
    const wchar_t* lpValue = lpLine + wcslen(lpKeyword);
    // Stops at the terminator too, so "name:" with nothing behind it gives an empty string, not
    // null. The result points into the caller's line and is good only until that buffer is
    // refilled.
    while (*lpValue == L' ' || *lpValue == L'\t')
        ++lpValue;
    return lpValue;
}
} // namespace

// ---------------------------------------------------------------------------
// Rendering layers

Result CGraphics_System::CGraphics_RenderingLayer::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    if (!lpParser)
        return Res_Error;
    wchar_t szLine[Parser_LineSize];
    // Lines with neither keyword are skipped, and a repeated keyword overwrites the earlier value.
    while (lpParser->GetBlockLine(szLine))
    {
        if (const wchar_t* lpName = ValueAfter(L"name:", szLine))
            kName = lpName;
        else if (const wchar_t* lpBuffer = ValueAfter(L"buffer:", szLine))
            kBuffer = lpBuffer;
    }
    return Res_Ok;
}

Result CGraphics_System::CGraphics_RenderingLayer::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver)
        return Res_Error;
    // Writes the block in the form Load reads back; the "addlayer:" line that InitRenderingData
    // looks for has to come from the caller.
    lpSaver->StartBlock();
    lpSaver->Write(0, L"name: %s", kName.Get());
    lpSaver->Write(0, L"buffer: %s", kBuffer.Get());
    return lpSaver->EndBlock();
}

Result CGraphics_System::InitRenderingData(const wchar_t* lpPath)
{
    // Cleared before the file is opened, so a failed load leaves no layers rather than the old
    // ones.
    m_kRenderingLayers.DeleteAll();
    CFile_Parser kParser;
    if (!kParser.Load(lpPath, 1))
        return Res_Error;
    wchar_t szLine[Parser_LineSize];
    while (kParser.GetLine(szLine, Parser_LineSize))
    {
        if (!RecognizeString(L"addlayer:", szLine))
            continue;
        // The layer reads its block from the same parser, so the loop goes on behind that block.
        CGraphics_RenderingLayer* lpLayer = m_kRenderingLayers.Add();
        if (lpLayer)
            lpLayer->Load(&kParser, nullptr);
    }
    return Res_Ok;
}

// The comparison is exact, including case. The first of several equal names wins; null or an
// unknown name gives 0xFFFFFFFF.
DWORD CGraphics_System::GetLayerIndex(const wchar_t* lpName) const
{
    if (!lpName)
        return 0xFFFFFFFF;
    for (unsigned long i = 0; i < m_kRenderingLayers.GetNumItems(); ++i)
        if (!wcscmp(m_kRenderingLayers[i]->kName.Get(), lpName))
            return i;
    return 0xFFFFFFFF;
}

// ---------------------------------------------------------------------------
// Common vertex shader

void CGraphics_System::ReleaseCommonVS()
{
    ReleaseObject(reinterpret_cast<IUnknown**>(&m_lpCommonVSConstants));
    ReleaseObject(reinterpret_cast<IUnknown**>(&m_lpCommonVS));
}

Result CGraphics_System::CreateCommonVS()
{
    // The old shader and constant table go first, because the calls below write new pointers over
    // both members.
    ReleaseCommonVS();
    if (!m_lpDevice)
        return Res_Error;
    std::string kSource;
    wchar_t szLine[Parser_LineSize];
    CFile_Parser& kBase = m_kVertexShaderBase;
    kBase.Reset();
    bool bFound = false;
    while (!bFound && kBase.GetLine(szLine, Parser_LineSize))
        bFound = !wcscmp(szLine, L"addvertexshader:");
    // This extra read swallows the line after the keyword, the opening brace, which is why the
    // depth starts at 1.
    if (bFound && kBase.GetLine(szLine, Parser_LineSize))
    {
        int dDepth = 1;
        while (kBase.GetLine(szLine, Parser_LineSize))
        {
            const wchar_t* lpText = szLine;
            while (*lpText == L' ' || *lpText == L'\t')
                ++lpText;
            // Only a brace that opens its line is counted, so shader text must keep its braces on
            // their own lines. A function body goes 1, 2, 1, and the block's own closing brace
            // gives 0 and ends the copy before it is added.
            if (*lpText == L'{')
                ++dDepth;
            else if (*lpText == L'}')
                --dDepth;
            if (dDepth == 0)
                break;
            char szNarrow[Parser_LineSize * 2];
            // With length -1 the count includes the terminator, hence the minus one below. "abc"
            // gives 4 and appends 3 bytes.
            const int dBytes = WideCharToMultiByte(CP_ACP, 0, lpText, -1, szNarrow, sizeof(szNarrow), nullptr, nullptr);
            if (dBytes > 0)
                kSource.append(szNarrow, static_cast<size_t>(dBytes - 1));
            kSource.append("\r\n");
        }
    }
    kBase.Reset();

    ID3DXBuffer* lpCode = nullptr;
    ID3DXBuffer* lpErrors = nullptr;
    HRESULT hr = HlslCompileShader(kSource.c_str(), static_cast<UINT>(kSource.size()), nullptr, nullptr, "main",
                                   m_szVertexShaderProfile, 0, &lpCode, &lpErrors, &m_lpCommonVSConstants);
    Result kResult = Res_Error;
    if (FAILED(hr) || !lpCode)
    {
        m_lpCommonVSConstants = nullptr;
        GraphicsLog(Log_Error, L"Core::CGraphics_System: could not compile common vertex shader (%S)",
                    m_szVertexShaderProfile);
        GraphicsLog(Log_Error, L":: %S", lpErrors ? static_cast<const char*>(lpErrors->GetBufferPointer()) : "");
    }
    else if (FAILED(m_lpDevice->CreateVertexShader(static_cast<const DWORD*>(lpCode->GetBufferPointer()),
                                                   &m_lpCommonVS)))
    {
        m_lpCommonVS = nullptr;
        // The compile step has already filled the constant table, which is of no use without its
        // shader.
        ReleaseObject(reinterpret_cast<IUnknown**>(&m_lpCommonVSConstants));
        GraphicsLog(Log_Error, L"Core::CGraphics_System: could not create common vertex shader");
    }
    else
        kResult = Res_Ok;
    if (lpCode)
        lpCode->Release();
    // The compiler can hand back messages even on success, so this buffer is released on every
    // path.
    if (lpErrors)
        lpErrors->Release();
    return kResult;
}
