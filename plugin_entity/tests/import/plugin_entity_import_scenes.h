// Scenes of the import tests, built in memory as the ASE reader would leave
// them, or read from ASE text; the files an import writes, read back by the
// engine's own readers; the process log read as text.
#pragma once

#include "plugin_entity_test_support.h"

#include "ulmex_tools_ase.h"

#include "core_file_parser.h"
#include "core_graphics_model.h"
#include "core_test_log.h"

#include <string>

namespace importtest
{
typedef CFileFormat_Ase Ase;

// A textured quad of two faces (0, 1, 3), (3, 2, 0) around the ASE position
// pos (50 cm to each side in x and y), one normal record per face (+z),
// material 0; a parent name when given (written in quotes, as exporters do).
inline Ase::CASEGeomObject* AddQuad(Ase& s, const wchar_t* lpName, CMath_Vector3 pos,
                                    const wchar_t* lpParent = nullptr)
{
    Ase::CASEGeomObject* o = s.aGeomObjects.Add();
    o->strName = lpName;
    if (lpParent)
        o->strParent = lpParent;
    o->Node.vPos = pos;
    o->Node.vRotAxis = CMath_Vector3(0.0f, 0.0f, 1.0f);
    o->Node.fRotAngle = 0.0f;
    Ase::CASEMesh& m = o->Mesh;
    const float d[4][2] = {{-50, -50}, {50, -50}, {-50, 50}, {50, 50}};
    for (int i = 0; i < 4; ++i)
    {
        *m.aVertices.Add() = CMath_Vector3(pos.x + d[i][0], pos.y + d[i][1], pos.z);
        *m.aTVertices.Add() = CMath_Vector3(i & 1 ? 1.0f : 0.0f, i & 2 ? 1.0f : 0.0f, 0.0f);
    }
    const unsigned long f[2][3] = {{0, 1, 3}, {3, 2, 0}};
    for (int i = 0; i < 2; ++i)
    {
        Ase::CASEFace* lpFace = m.aFaces.Add();
        lpFace->dwA = f[i][0], lpFace->dwB = f[i][1], lpFace->dwC = f[i][2], lpFace->dwMaterialId = 0;
        Ase::CASETFace* t = m.aTFaces.Add();
        t->dwA = f[i][0], t->dwB = f[i][1], t->dwC = f[i][2];
        Ase::CASEMesh::SFaceNormals* n = m.aFaceNormals.Add();
        n->vNormal = CMath_Vector3(0, 0, 1);
        for (int k = 0; k < 3; ++k)
            n->vVertexNormals[k] = CMath_Vector3(0, 0, 1);
    }
    return o;
}

inline void LoadText(Ase& s, const std::string& kText)
{
    CFile_Parser kParser;
    kParser.AddMemory(kText.data(), static_cast<unsigned long>(kText.size()));
    s.Load(&kParser, nullptr);
}

inline bool Exists(const std::wstring& kPath)
{
    return GetFileAttributesW(kPath.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// An empty folder below the run folder's scratch folder.
inline std::wstring Folder(const wchar_t* lpName)
{
    const std::wstring kFolder = entitytest::Scratch(lpName);
    CreateDirectoryW(kFolder.c_str(), nullptr);
    WIN32_FIND_DATAW kFind;
    HANDLE h = FindFirstFileW((kFolder + L"\\*").c_str(), &kFind);
    if (h != INVALID_HANDLE_VALUE)
    {
        do
            if (!(kFind.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileW((kFolder + L"\\" + kFind.cFileName).c_str());
        while (FindNextFileW(h, &kFind));
        FindClose(h);
    }
    return kFolder;
}

// The number of files in the folder.
inline int CountFiles(const std::wstring& kFolder)
{
    int n = 0;
    WIN32_FIND_DATAW kFind;
    HANDLE h = FindFirstFileW((kFolder + L"\\*").c_str(), &kFind);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    do
        n += !(kFind.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    while (FindNextFileW(h, &kFind));
    FindClose(h);
    return n;
}

inline ::testing::AssertionResult Near(const CMath_Vector3& v, float x, float y, float z, float e = 1e-5f)
{
    if (std::fabs(v.x - x) <= e && std::fabs(v.y - y) <= e && std::fabs(v.z - z) <= e)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << v.x << ", " << v.y << ", " << v.z << ") instead of (" << x << ", "
                                         << y << ", " << z << ")";
}

// The model file read back and checked: its meshes valid, and a second copy
// baked by the engine (the booted host has a device; the bake frees the
// UVs outside the editor, so the checked copy is not the baked one).
inline ::testing::AssertionResult LoadsBack(CGraphics_Model& kModel, const std::wstring& kPath)
{
    if (kModel.LoadFromFile(kPath.c_str(), nullptr) != Res_Ok)
        return ::testing::AssertionFailure() << "the model does not load";
    for (unsigned long g = 0; g < kModel.GetNumMeshes(); ++g)
        if (kModel.GetMesh(g)->Validate(L"test", g) != Res_Ok)
            return ::testing::AssertionFailure() << "mesh " << g << " is not consistent";
    CGraphics_Model kBaked;
    kBaked.SetGraphicsSystem(&entitytest::Host()->kGraphics);
    if (kBaked.LoadFromFile(kPath.c_str(), nullptr) != Res_Ok || kBaked.ReCreate() != Res_Ok)
        return ::testing::AssertionFailure() << "the engine does not bake it";
    return ::testing::AssertionSuccess();
}

inline bool Contains(const std::wstring& kText, const wchar_t* lpPart)
{
    return kText.find(lpPart) != std::wstring::npos;
}
} // namespace importtest
