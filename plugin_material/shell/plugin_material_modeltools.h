// The Tools menu's geometry commands on the current model: scaling, the
// quarter turns, normals, blend weights and the trim. Each works on every
// mesh of the model in place; a null model changes nothing and answers
// Res_Error. Main thread only.
#pragma once

#include "core_api.h"

class CGraphics_Model;

namespace MaterialModelTools
{
// The commands of the "Blend Weight Tools" submenu.
enum : unsigned long
{
    BlendCreate = 800, // one (0, 0, 0, 0) per vertex
    BlendDelete = 801, // none
    BlendInvert = 802, // every component w becomes 1 - w
    BlendRadial = 803, // (5 * sqrt(x^2 + z^2) clamped to 0 .. 100, 0, 0, 0)
};

// The "Scale Model" dialog's text as a factor: the percentage times 0.01,
// raised to at least 0.01. A text that is not a number (the edit's
// default "Scale Factor..." among them) gives 0: no change.
float ScaleFactorFromText(const wchar_t* lpText);

// Every vertex times fFactor, each mesh's box again, the model re-created
// (which also renews its overall bounds).
Result ScaleModel(CGraphics_Model* lpModel, float fFactor);

// A quarter turn (1.5707964 rad) about x (iAxis 0), y (1) or z (2) of the
// vertices and of the ten vectors of every face space, each mesh's box
// again, then one re-creation. Res_Error for another axis.
Result RotateModel(CGraphics_Model* lpModel, int iAxis);

// Vertex and face normals, tangents and binormals and the box of every
// mesh; the device buffers stay as they are until the next re-creation.
Result CalculateNormals(CGraphics_Model* lpModel);

// One of the blend-weight commands (800..803), then the re-creation.
// Res_Error for another command.
Result ApplyBlendWeights(CGraphics_Model* lpModel, unsigned long dwCommand);

// Removes every face whose three corners lie above y = 1.5, with its UV
// face and its face space, keeping the order; then the re-creation.
Result TrimModel(CGraphics_Model* lpModel);
} // namespace MaterialModelTools
