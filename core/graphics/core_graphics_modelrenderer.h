// The model renderer's frame statistics. Every object that binds vertex
// data, materials or shader constants counts its work here; the graphics
// system zeroes the counters when a scene begins, and the profiler display
// reads them.
#pragma once

#include <windows.h>

#include "core_api.h"

class CORE_API CEngine_ModelRenderer
{
public:
    struct CORE_API SGlobalRenderData
    {
        DWORD dwNumRenderCallbacks;
        DWORD dwNumVertexBuffers;
        DWORD dwNumMaterials;
        DWORD dwNumVertexDeclarations;
        DWORD dwNumFVFs;
        DWORD dwNumVertexShaders;
        DWORD dwNumPixelShaders;
        DWORD dwNumStreamSources;
        DWORD dwNumSharedValues;
        DWORD dwNumTextures;
        DWORD dwNumVSVectors;
        DWORD dwNumVSMatrices;
        DWORD dwNumPSVectors4;
        DWORD dwNumPSVectors3;
        DWORD dwNumPSMatrices;
        DWORD dwNumDrawCalls;
        DWORD dwNumTriangles;
        DWORD dwNumStateBlocks;

        Result Reset();
    };

    static SGlobalRenderData GlobalRenderData;
};
