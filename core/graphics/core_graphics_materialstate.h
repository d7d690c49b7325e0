// The fixed-function states a material draws with: culling, depth, blending,
// alpha test, colour writes, fog, and filtering and addressing of eight
// samplers. Filled from an "addstate:" block or from the state nodes of a
// material graph, turned into device calls that the material records into
// state blocks.
//
// Indexes, not Direct3D values, are stored: blend factor 0 "zero" .. 14
// "invblendfactor" (D3DBLEND = index + 1); filter 0 "none", 1 "point",
// 2 "linear", 3 "anisotropic", 4 "pyramidal", 5 "gaussian"; address 0 "wrap"
// .. 4 "mirroronce" (D3DTADDRESS = index + 1).
//
// Filters 4 and 5 have no magnification or minification counterpart on the
// device: on those two filters they set D3DTEXF_LINEAR, like a mip filter of
// 3 to 5 does.
#pragma once

#include "core_api.h"
#include "core_file_ioobject.h"
#include "core_templates_graph.h"

struct IDirect3DStateBlock9;
class CGraphics_System;
class CGraphics_Material;
#include "core_system_datanode.h"

class CORE_API CGraphics_MaterialState : public CFile_IOObject
{
public:
    enum
    {
        Flag_FlatShade = 1,
        Flag_NoZWrite = 2,
        Flag_NoZ = 4,
        Flag_AlphaBlend = 8,
        Flag_DoubleSided = 16,
        NumSamplers = 8,
    };

    CGraphics_MaterialState();
    ~CGraphics_MaterialState() override;

    Result Reset();
    // Resets, then reads the block. Words are prefixes tried in table order,
    // the last match wins; unknown words leave the field; sampler 8 or more
    // ignores the line. 1.
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
    // The block in its fixed order; anisotropy and the double-sided flag are
    // not written. 1.
    Result Save(CFile_Saver* lpSaver) override;
    // Resets, then reads the state nodes in index order; later nodes win. 1.
    Result CreateFromGraph(TGraph<CSys_DataNode>* lpGraph);
    // The material's shaders, textures and these states on the device; 0
    // when either argument is null.
    Result Apply(CGraphics_System* lpSystem, CGraphics_Material* lpMaterial);
    // Releases and records both blocks with Apply. Waits (bounded) for a
    // lost device to be reset; 1 when both were recorded.
    Result InitStateBlock(CGraphics_System* lpSystem, IDirect3DStateBlock9** lpBlocks, CGraphics_Material* lpMaterial);

    unsigned long dwFlags;
    unsigned long dwBlendSrc;
    unsigned long dwBlendDest;
    unsigned long dwAlphaBlend;
    unsigned long dwAlphaTest;
    unsigned long dwAlphaRef;
    unsigned long dwMagFilter[NumSamplers];
    unsigned long dwMinFilter[NumSamplers];
    unsigned long dwMipFilter[NumSamplers];
    unsigned long dwAddressU[NumSamplers];
    unsigned long dwAddressV[NumSamplers];
    unsigned long dwAddressW[NumSamplers];
    unsigned long dwAnisotropy[NumSamplers];
    unsigned long dwWriteAlpha;
    unsigned long dwWriteRed;
    unsigned long dwWriteGreen;
    unsigned long dwWriteBlue;
    unsigned long dwFog;
};
