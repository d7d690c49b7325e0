// The document's tests: a device (the graphics fixture), the fragment
// library, a toolkit host with a material workspace, a recording parent, a
// scratch folder inside the run folder (paths stay relative, as the editor
// passes them) and builders of small models.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "plugin_material_document.h"
#include "plugin_material_test_folder.h"
#include "plugin_material_test_support.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_graphics_material.h"
#include "core_graphics_mesh.h"
#include "core_graphics_model.h"
#include "core_graphics_system.h"
#include "core_gui_nodeworkspace.h"
#include "core_test_graphics.h"
#include "core_test_gui.h"
#include "core_test_log.h"

namespace doctest
{
// One message the document sent to its parent; for types 2 and 3 the sizes
// of the record's vertex and pixel texts at the time.
struct SMessage
{
    unsigned long dwType, dwParameter;
    unsigned long dwVertexText, dwPixelText;
};

class CRecordingParent : public CSys_NodeObject
{
public:
    Result HandleMessage(CSys_NodeObject*, unsigned long dwType, unsigned long dwParameter, void* lpData) override
    {
        SMessage k{dwType, dwParameter, 0, 0};
        const SGraphics_ShaderInformation* lpInfo = static_cast<const SGraphics_ShaderInformation*>(lpData);
        if ((dwType == 2 || dwType == 3) && lpInfo)
        {
            k.dwVertexText = lpInfo->lpVertexText ? lpInfo->lpVertexText->GetSize() : 0;
            k.dwPixelText = lpInfo->lpPixelText ? lpInfo->lpPixelText->GetSize() : 0;
        }
        kMessages.push_back(k);
        return Res_Ok;
    }
    std::vector<SMessage> kMessages;
};

inline std::string Narrow(const std::wstring& k) { return std::string(k.begin(), k.end()); }
inline std::wstring Wide(const std::string& k) { return std::wstring(k.begin(), k.end()); }

// The text of a UTF-16 file (byte-order mark dropped) or of an 8-bit one.
inline std::wstring FileText(const std::wstring& kPath)
{
    const std::vector<unsigned char> k = materialtest::ReadBytes(kPath);
    if (k.size() >= 2 && k[0] == 0xFF && k[1] == 0xFE)
        return std::wstring(reinterpret_cast<const wchar_t*>(k.data() + 2), (k.size() - 2) / 2);
    return std::wstring(k.begin(), k.end());
}

// Whether the log text holds the line at the level of the span class
// ("font_header1" for level 4, "font_const" for level 7, ...).
inline bool LoggedAt(const std::wstring& kLog, const wchar_t* lpClass, const std::wstring& kLine)
{
    const std::wstring kOpen = std::wstring(L"class=\"") + lpClass + L"\">";
    for (size_t p = kLog.find(kOpen); p != std::wstring::npos; p = kLog.find(kOpen, p + 1))
    {
        size_t q = p + kOpen.size();
        while (q < kLog.size() && (kLog[q] == L'\r' || kLog[q] == L'\n'))
            ++q;
        if (kLog.compare(q, kLine.size(), kLine) == 0)
            return true;
    }
    return false;
}

inline std::vector<std::wstring> FileLines(const std::wstring& kPath) { return logtest::SplitLines(FileText(kPath)); }

// A mesh: vertices, faces (a, b, c, material), UVs and UV faces; one face
// space per face with the normal (0, 0, 1).
inline void FillMesh(CGraphics_Mesh& m, const std::vector<CMath_Vector3>& kVertices,
                     const std::vector<SGraphics_Face>& kFaces, const std::vector<CMath_Vector3>& kUVs,
                     const std::vector<SGraphics_Face>& kUVFaces)
{
    for (const CMath_Vector3& v : kVertices)
        *m.GetVertexList()->Add() = v;
    for (const SGraphics_Face& f : kFaces)
    {
        *m.GetFaceList()->Add() = f;
        CGraphics_FaceSpace* s = m.GetNormalList()->Add();
        std::memset(static_cast<void*>(s), 0, sizeof(*s));
        s->kFaceNormal = CMath_Vector3(0, 0, 1);
        for (int k = 0; k < 3; ++k)
            s->kNormal[k] = CMath_Vector3(0, 0, 1);
    }
    for (const CMath_Vector3& t : kUVs)
        *m.GetDiffuseList()->Add() = t;
    for (const SGraphics_Face& f : kUVFaces)
        *m.GetDiffuseFaceList()->Add() = f;
    m.CalculateAABB();
}

class CDocumentFixture : public graphics_test::CGraphicsFixture
{
protected:
    void SetUp() override
    {
        graphics_test::CGraphicsFixture::SetUp();
        gbEditor = 1;
        lpSystem->SetMaterialCreationData(SMaterialCreationData{0, 0, 0, 0, 0}, 0);
        static bool sbFragments = false;
        if (!sbFragments)
        {
            ASSERT_EQ(lpSystem->InitShaderFragments(L"shaders\\fragments"), Res_Ok);
        }
        sbFragments = true;
        static int siFolder = 0;
        kDir = L"pm_doc_" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(++siFolder);
        materialtest::RemoveTree(kDir);
        CreateDirectoryW(kDir.c_str(), nullptr);
        kDocument.SetGS(lpSystem);
        kDocument.SetParent(&kParent);
        kDocument.SetConfig(&kConfig);
    }
    void TearDown() override
    {
        kDocument.Model.Destroy();
        materialtest::RemoveTree(kDir);
    }

    std::wstring In(const wchar_t* lpName) const { return kDir + L"\\" + lpName; }

    // A workspace in a host window, given to the document.
    CGui_NodeWorkspace* Workspace()
    {
        if (!lpHost)
        {
            lpHost.reset(new guitest::CHost(40, 40, 500, 400));
            lpWorkspace = lpHost->lpWindow->AddNodeWorkspace(5, 0, 0);
            lpWorkspace->SetPosition(0, 0, 500, 400);
        }
        kDocument.SetNodeWorkspace(lpWorkspace);
        return lpWorkspace;
    }

    // The three crate samples copied into the scratch folder and a model
    // whose two sets name the copies; the path of that model.
    std::wstring CrateModel()
    {
        const wchar_t* const kNames[3] = {L"crate_wood", L"crate_metal", L"crate_label"};
        for (const wchar_t* lpName : kNames)
        {
            const std::wstring kFrom = std::wstring(L"materials\\kyr\\samples\\") + lpName + L".material";
            EXPECT_TRUE(CopyFileW(kFrom.c_str(), In((std::wstring(lpName) + L".material").c_str()).c_str(), FALSE));
        }
        std::wstring kText = FileText(L"models\\editor\\crate_materials.model");
        const std::wstring kFrom = L"materials\\kyr\\samples\\", kTo = kDir + L"\\";
        for (size_t p; (p = kText.find(kFrom)) != std::wstring::npos;)
            kText.replace(p, kFrom.size(), kTo);
        const std::wstring kPath = In(L"crate.model");
        std::vector<unsigned char> kBytes = {0xFF, 0xFE};
        for (wchar_t c : kText)
            kBytes.insert(kBytes.end(), {static_cast<unsigned char>(c & 0xFF), static_cast<unsigned char>(c >> 8)});
        EXPECT_TRUE(materialtest::WriteBytes(kPath, kBytes));
        return kPath;
    }

    // Saves a model built in memory (one "unknown" material per entry of
    // set 0) and loads it as the document's model, geometry only.
    void UseModel(const std::vector<const CGraphics_Mesh*>& kMeshes, unsigned long dwMaterials = 1)
    {
        CGraphics_Model kModel;
        for (const CGraphics_Mesh* m : kMeshes)
            kModel.AddMesh(m);
        kModel.AddMaterialSet();
        for (unsigned long i = 0; i < dwMaterials; ++i)
            kModel.GetMaterialSet(0)->kMaterials.Add()->kPath = L"unknown";
        const std::wstring kPath = In(L"built.model");
        ASSERT_EQ(kModel.SaveToFile(kPath.c_str()), Res_Ok);
        ASSERT_EQ(kDocument.LoadModel(kPath.c_str(), 1), Res_Ok);
        ASSERT_NE(kDocument.GetModel(), nullptr) << "the built model did not load";
    }

    std::wstring kDir;
    CRecordingParent kParent;
    TTree<CSys_String> kConfig;
    CDialog_Common kDocument;
    std::unique_ptr<guitest::CHost> lpHost;
    CGui_NodeWorkspace* lpWorkspace = nullptr;
};
} // namespace doctest
