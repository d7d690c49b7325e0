// Vertex elements from {kind, usage} pairs, shared by vertex declarations
// and vertex buffers (internal to the library).
#pragma once

#include <windows.h>
#include <d3d9.h>

class CFile_Saver;

// Number of pairs before the ending pair (kind 0).
unsigned long CountVertexPairs(const unsigned long* lpDescription);

// Fills dwPairs elements and the end marker (lpElements holds dwPairs + 1).
// The fixed-function format goes to dwFVF; the result is the running offset
// at the end, the bytes per vertex.
unsigned long BuildVertexElements(const unsigned long* lpDescription, unsigned long dwPairs,
                                  D3DVERTEXELEMENT9* lpElements, unsigned long& dwFVF);

// The HTML report of a declaration's elements and the vertex size.
void WriteVertexElementsInfo(const wchar_t* lpTitle, CFile_Saver* lpSaver, int bFramed,
                             IDirect3DVertexDeclaration9* lpDeclaration, unsigned long dwFVFSize);
