// The graphics system's report in the HTML log.
#include <windows.h>

#include "core_graphics_system.h"
// Upward seam: the report holds the effects system's section.
#include "core_effects_system.h"
#include "hlsl.h"
#include "core_system_log.h"

namespace
{
// The %06x in the font tags turns this into the HTML colour #ff6000, so the value has to stay in
// red, green, blue order.
const unsigned long Highlight = 0xFF6000;

// Any non-zero value counts as true, which suits BOOL fields and flags alike. The result points to
// a literal, so nobody frees it.
const wchar_t* TrueFalse(int bValue)
{
    return bValue ? L"true" : L"false";
}

void TruthLine(CFile_Saver* lpSaver, const wchar_t* lpName, int bValue)
{
    lpSaver->Write(1, L"%s: <font color=\"#%06x\"><strong>%s</strong></font>", lpName, Highlight, TrueFalse(bValue));
}

// Closes the current standard row and opens the next with its heading.
void NextSection(CFile_Saver* lpSaver, unsigned long dwColor, const wchar_t* lpHeading)
{
    // A row must already be open here, and the row opened below is left open. So the first section
    // of a table starts its row itself, and the code after the last section ends one.
    WriteHtmlRowStandardEnd(lpSaver);
    WriteHtmlRowStandardStart(lpSaver, dwColor);
    lpSaver->Write(6, L"%s", lpHeading);
}
} // namespace

// Writes its tables in turn: the device and its settings, the display modes, then the effects
// system. A null saver is no error. The report can be written without a device, because the
// settings come from stored fields and the places that need the device test for it.
Result CGraphics_System::WriteInfo(const wchar_t*, CFile_Saver* lpSaver)
{
    if (!lpSaver)
        return Res_Ok;
    const D3DPRESENT_PARAMETERS& kPP = m_kPresentParameters;
    WriteHtmlTableStart(lpSaver, L"OS Info", 0xEEEEEE, 95);
    WriteHtmlRowStandardStart(lpSaver, 0xEEEEEE);
    lpSaver->Write(6, L"Rendering status");
    lpSaver->Write(1, L"Backbuffer: <font color=\"#%06x\"><strong>%dx%d</strong></font>", Highlight,
                   kPP.BackBufferWidth, kPP.BackBufferHeight);
    lpSaver->Write(1, L"Number of backbuffers: <font color=\"#%06x\"><strong>%d</strong></font>", Highlight,
                   kPP.BackBufferCount);
    TruthLine(lpSaver, L"Windowed", kPP.Windowed);
    TruthLine(lpSaver, L"Depth/Stencil", kPP.EnableAutoDepthStencil);
    lpSaver->Write(1, L"Refresh Rate: <font color=\"#%06x\"><strong>%d</strong></font> Hz", Highlight,
                   kPP.FullScreen_RefreshRateInHz);

    NextSection(lpSaver, 0xEEEEEE, L"Active Shader Models");
    // Without a device both profiles stay null and are printed as empty strings. The %S below
    // takes a narrow string inside a wide format, which is the Microsoft meaning of that letter.
    const char* lpVertex = m_lpDevice ? HlslGetVertexShaderProfile(m_lpDevice) : nullptr;
    const char* lpPixel = m_lpDevice ? HlslGetPixelShaderProfile(m_lpDevice) : nullptr;
    lpSaver->Write(1, L"Vertex Shader Profile: <font color=\"#%06x\"><strong>%S</strong></font>", Highlight,
                   lpVertex ? lpVertex : "");
    lpSaver->Write(1, L"Pixel Shader Profile: <font color=\"#%06x\"><strong>%S</strong></font>", Highlight,
                   lpPixel ? lpPixel : "");

    NextSection(lpSaver, 0xDEDEDE, L"Additional Rendering Capabilities");
    TruthLine(lpSaver, L"Render to Vertex Buffer", m_dSupportR2VB);
    TruthLine(lpSaver, L"RT Format [A16R16G16B16]", m_dSupportRTA16B16G16R16F);
    TruthLine(lpSaver, L"RT Format [R32F]", m_dSupportRTR32F);
    TruthLine(lpSaver, L"RT Format [R16F]", m_dSupportRTR16F);
    TruthLine(lpSaver, L"Independent RT Bit Depth", m_dSupportIndependentRTBitDepth);
    TruthLine(lpSaver, L"RT Post Pixel Shader Blending", m_dSupportRTPostPSBlending);
    lpSaver->Write(1, L"Max Texture Dimensions: <font color=\"#%06x\"><strong>%dx%d</strong></font>", Highlight,
                   m_dwMaxTextureWidth, m_dwMaxTextureHeight);
    lpSaver->Write(1, L"Max Simultaneous Render Targets: <font color=\"#%06x\"><strong>%d</strong></font>",
                   Highlight, m_dwNumSimultaneousRTs);

    NextSection(lpSaver, 0xEEEEEE, L"Query Support");
    struct SQuery
    {
        const wchar_t* lpName;
        D3DQUERYTYPE eType;
    };
    static const SQuery kQueries[] = {
        {L"Bandwidth Timings", D3DQUERYTYPE_BANDWIDTHTIMINGS},
        {L"Cache Utilization", D3DQUERYTYPE_CACHEUTILIZATION},
        {L"Event", D3DQUERYTYPE_EVENT},
        {L"Interface Timings", D3DQUERYTYPE_INTERFACETIMINGS},
        {L"Occlusion", D3DQUERYTYPE_OCCLUSION},
        {L"Pipeline Timings", D3DQUERYTYPE_PIPELINETIMINGS},
        {L"Resource Manager", D3DQUERYTYPE_RESOURCEMANAGER},
        {L"Time Stamp", D3DQUERYTYPE_TIMESTAMP},
        {L"Time Stamp Disjoint", D3DQUERYTYPE_TIMESTAMPDISJOINT},
        {L"Time Stamp Frequency", D3DQUERYTYPE_TIMESTAMPFREQ},
        {L"Vertex Cache", D3DQUERYTYPE_VCACHE},
        {L"Vertex Stats", D3DQUERYTYPE_VERTEXSTATS},
        {L"Vertex Timings", D3DQUERYTYPE_VERTEXTIMINGS},
    };
    // CreateQuery with a null output pointer asks whether the type is supported and creates no
    // object, so there is nothing to release. With no device the && stops first and each type
    // reads false.
    for (const SQuery& kQuery : kQueries)
        TruthLine(lpSaver, kQuery.lpName, m_lpDevice && SUCCEEDED(m_lpDevice->CreateQuery(kQuery.eType, nullptr)));

    // The position here is the second index of m_kMultiSampleSupport: 0 for fullscreen, 1 for
    // windowed. Both arrays must keep that order.
    const wchar_t* kHeadings[2] = {L"Fullscreen MultiSampling", L"Windowed MultiSampling"};
    const unsigned long kColors[2] = {0xDEDEDE, 0xEEEEEE};
    for (int dWindowed = 0; dWindowed < 2; ++dWindowed)
    {
        NextSection(lpSaver, kColors[dWindowed], kHeadings[dWindowed]);
        for (DWORD dwType = 0; dwType < NumMultiSampleTypes; ++dwType)
        {
            // Unsupported types are left out, which is why the value written below is the constant
            // true.
            if (!m_kMultiSampleSupport[dwType][dWindowed])
                continue;
            wchar_t szName[32];
            // Direct3D gives 0 and 1 names of their own; from 2 up the value is the sample count,
            // so 4 prints as "4 Samples".
            if (dwType < 2)
                wcscpy(szName, dwType == 0 ? L"None" : L"NonMaskable");
            else
                _snwprintf(szName, 31, L"%u Samples", static_cast<unsigned>(dwType));
            // _snwprintf adds no terminator when the text fills its limit of 31, so the last
            // element is set by hand.
            szName[31] = 0;
            lpSaver->Write(1, L"MultiSampling [%s]: <font color=\"#%06x\"><strong>%s</strong></font>", szName,
                           Highlight, L"true");
        }
    }
    WriteHtmlRowStandardEnd(lpSaver);
    WriteHtmlTableEnd(lpSaver);

    if (m_kDisplayModes.GetNumItems())
    {
        WriteHtmlTableStart(lpSaver, L"Enumerated Modes:", 0xEEEEEE, 95);
        for (unsigned long i = 0; i < m_kDisplayModes.GetNumItems(); ++i)
        {
            // The shade changes every three modes: 0 to 2 are dark, 3 to 5 light, 6 to 8 dark
            // again.
            const unsigned long dwColor = (i % 6) < 3 ? 0xDEDEDE : 0xEEEEEE;
            WriteHtmlTableRowStart(lpSaver, 0xEEEEFF);
            WriteHtmlTableColumnStart(lpSaver, dwColor, 5, 0);
            lpSaver->Write(1, L"");
            WriteHtmlTableColumnEnd(lpSaver);
            WriteHtmlTableColumnStart(lpSaver, dwColor, 95, 0);
            m_kDisplayModes[i]->WriteInfo(L"Display Mode", lpSaver, 1);
            WriteHtmlTableColumnEnd(lpSaver);
            WriteHtmlTableRowEnd(lpSaver);
        }
        WriteHtmlTableEnd(lpSaver);
    }

    WriteHtmlTableStart(lpSaver, L"Enumerated Modes:", 0xEEEEEE, 95);
    WriteHtmlRowStandardStart(lpSaver, 0xEEEEEE);
    lpSaver->Write(5, L"Effects System");
    // Without an effects system the table still appears, holding its heading alone.
    if (m_lpEffectsSystem)
        m_lpEffectsSystem->WriteInfo(L"Effects System", lpSaver, 0);
    WriteHtmlRowStandardEnd(lpSaver);
    WriteHtmlTableEnd(lpSaver);
    return Res_Ok;
}
