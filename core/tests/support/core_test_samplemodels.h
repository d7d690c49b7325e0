// The generator of the sample models in data/models/editor: a box and a
// ground plane in the text form and two spheres in the binary form, each with UVs, computed
// normals and tangents and one slot naming its material (the lit sample
// material; the world editor's brush material for sphere_2). The
// sample-model test compares the committed files with what this writes, and
// writes them again into the folder named by KYR_WRITE_SAMPLE_MODELS.
#pragma once

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_graphics_model.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace samplemodels
{
const wchar_t* const kLitMaterial = L">materials\\lit.material";

// Appends a triangle wound so that its face normal, (c - a) x (b - a),
// points away from the origin.
inline void AddOutwardFace(CGraphics_Mesh& m, unsigned long a, unsigned long b, unsigned long c)
{
    const TArray<CMath_Vector3>& v = *m.GetVertexList();
    CMath_Vector3 n = CrossProduct(*v[c] - *v[a], *v[b] - *v[a]);
    if (DotProduct(n, *v[a] + *v[b] + *v[c]) < 0.0f)
        std::swap(b, c);
    *m.GetFaceList()->Add() = {a, b, c, 0};
    *m.GetDiffuseFaceList()->Add() = {a, b, c, 0};
    std::memset(static_cast<void*>(m.GetNormalList()->Add()), 0, sizeof(CGraphics_FaceSpace));
}

inline void Finish(CGraphics_Model& kModel, CGraphics_Mesh& m, int bText, const wchar_t* lpMaterial = kLitMaterial)
{
    m.CalculateAABB();
    m.CalculateVertexAndPolyNormals();
    m.CalculateTangentsAndBinormals();
    m.SetTextForm(bText);
    kModel.AddMesh(&m);
    kModel.AddMaterialSet();
    kModel.GetMaterialSet(0)->kMaterials.Add()->kPath = lpMaterial;
}

// A cube from -1 to 1: four corners of its own per side, so each side is
// flat shaded, UVs (0,0)-(1,1) per side.
inline void MakeBox(CGraphics_Model& kModel)
{
    CGraphics_Mesh m;
    for (int axis = 0; axis < 3; ++axis)
        for (int sign = -1; sign <= 1; sign += 2)
        {
            unsigned long b = m.GetVertexList()->GetNumItems();
            const float kCorners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (const auto& c : kCorners)
            {
                CMath_Vector3 p;
                p.f[axis] = static_cast<float>(sign);
                p.f[(axis + 1) % 3] = c[0];
                p.f[(axis + 2) % 3] = c[1];
                *m.GetVertexList()->Add() = p;
                *m.GetDiffuseList()->Add() = CMath_Vector3((c[0] + 1) * 0.5f, (1 - c[1]) * 0.5f, 0.0f);
            }
            AddOutwardFace(m, b, b + 1, b + 2);
            AddOutwardFace(m, b, b + 2, b + 3);
        }
    Finish(kModel, m, 1);
}

// A unit sphere of the given rings and segments; the seam and the poles
// have corners of their own for the UVs, the pole triangles are single.
inline void MakeSphereOf(CGraphics_Model& kModel, int kRings, int kSegments, const wchar_t* lpMaterial)
{
    const float kPi = 3.14159265358979f;
    CGraphics_Mesh m;
    for (int r = 0; r <= kRings; ++r)
        for (int s = 0; s <= kSegments; ++s)
        {
            float fTheta = kPi * r / kRings, fPhi = 2.0f * kPi * s / kSegments;
            *m.GetVertexList()->Add() =
                CMath_Vector3(std::sin(fTheta) * std::cos(fPhi), std::cos(fTheta), std::sin(fTheta) * std::sin(fPhi));
            *m.GetDiffuseList()->Add() =
                CMath_Vector3(static_cast<float>(s) / kSegments, static_cast<float>(r) / kRings, 0.0f);
        }
    for (int r = 0; r < kRings; ++r)
        for (int s = 0; s < kSegments; ++s)
        {
            unsigned long a = r * (kSegments + 1) + s, b = a + 1, c = a + kSegments + 1, d = c + 1;
            if (r != 0)
                AddOutwardFace(m, a, b, d);
            if (r != kRings - 1)
                AddOutwardFace(m, a, d, c);
        }
    Finish(kModel, m, 0, lpMaterial);
}

inline void MakeSphere(CGraphics_Model& kModel) { MakeSphereOf(kModel, 8, 16, kLitMaterial); }

// The world editor's terrain brush (models\editor\sphere_2.model): a finer
// unit sphere whose material writes only depth-tested stencil, no colour.
const wchar_t* const kBrushMaterial = L">materials\\editor\\brush_sphere.material";
inline void MakeBrushSphere(CGraphics_Model& kModel) { MakeSphereOf(kModel, 16, 32, kBrushMaterial); }

// The entity editor's ground plane (models\editor\plane_5x5.model): a
// square of 5 x 5 units on y = 0 around the origin, facing up, UVs
// (0,0)-(1,1), in the text form with the lit material.
inline void MakePlane5x5(CGraphics_Model& kModel)
{
    CGraphics_Mesh m;
    const float kCorners[4][2] = {{-2.5f, -2.5f}, {2.5f, -2.5f}, {2.5f, 2.5f}, {-2.5f, 2.5f}};
    for (const auto& c : kCorners)
    {
        *m.GetVertexList()->Add() = CMath_Vector3(c[0], 0.0f, c[1]);
        *m.GetDiffuseList()->Add() = CMath_Vector3(c[0] / 5.0f + 0.5f, 0.5f - c[1] / 5.0f, 0.0f);
    }
    // (c - a) x (b - a) points up for both triangles.
    const unsigned long kFaces[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (const auto& f : kFaces)
    {
        *m.GetFaceList()->Add() = {f[0], f[1], f[2], 0};
        *m.GetDiffuseFaceList()->Add() = {f[0], f[1], f[2], 0};
        std::memset(static_cast<void*>(m.GetNormalList()->Add()), 0, sizeof(CGraphics_FaceSpace));
    }
    Finish(kModel, m, 1);
}

// The file's bytes as CGraphics_Model::Save writes them.
inline std::vector<unsigned char> Written(CGraphics_Model& kModel)
{
    CFile_Parser kTarget;
    CFile_Saver kSaver;
    kSaver.SaveToMemory(&kTarget, 0);
    kModel.Save(&kSaver);
    kSaver.Close();
    return std::vector<unsigned char>(kTarget.GetData(), kTarget.GetData() + kTarget.GetSize());
}
} // namespace samplemodels
