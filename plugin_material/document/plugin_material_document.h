// CDialog_Common: the material editor's model and material document. It
// holds the model being edited and which of its materials is current (the
// material address: material set, material within the set), a pristine copy
// of the first geometry's mesh, the vegetation primitives built from the
// vegetation graph, the three recent-file lists, and the services every
// panel shares (console, settings tree, the three node workspaces).
//
// The document reports to its parent (the plug-in system) with messages
// (type, parameter, data): (1, 1) rebuild the materials tree, (1, 0) refresh
// it, (2, 0, record) and (3, 0, record) the vertex and pixel shader texts of
// a rebuild (the SGraphics_ShaderInformation record, valid during the call).
//
// Files it writes: the current material's ".material" file (its graph, its
// texture list and the pixel shader compiled without and with shadows as
// hex lines), ".materialsets" lists of the material sets, Wavefront ".obj"
// and ".binmodel" exports. Every one of them replaces its file only after a
// complete write (CFile_Saver::SaveReplacing). Paths are relative to the
// working folder; the Win commands make a dialog's choice so. Main thread
// only.
#pragma once

#include <windows.h>

#include "core_graphics_mesh.h"
#include "core_graphics_model.h"
#include "core_graphics_system_object.h"
#include "core_math_vector.h"
#include "core_system_datanode.h"
#include "core_system_nodeobject.h"
#include "core_templates.h"
#include "core_templates_graph.h"
#include "core_templates_resourcemanager.h"
#include "core_templates_tree.h"
// The recent lists are the shell's class; the document only holds them.
#include "plugin_material_recentlist.h"

class CFile_Saver;
class CGraphics_System;
class CGui_NodeWorkspace;
class CGui_Window;
class CSys_Console;

// One address of a model's materials: (material set, material in the set).
struct SMaterialAddress
{
    unsigned long dwSet;
    unsigned long dwMaterial;
};

enum : unsigned long
{
    // No highlighted vegetation primitive; an address part that names none.
    VegetationNone = 0xFFFFFFFF,
    // One AddBillboards call refuses more billboards than this (the counts
    // come from a graph file).
    MaxBillboardsPerCall = 1000000,
};

// One billboard set attached to a vegetation primitive ("Billboard" node).
struct SBillboardNode
{
    unsigned long dwNumBillboards = 0;                         // "num_billboards"
    float fSizeMin = 0, fSizeMax = 0;                          // "size_min", "size_max": half the quad's side
    float fRotationMin = 0, fRotationMax = 0;                  // "rotation_min", "rotation_max": degrees
    float fTexU = 0, fTexV = 0, fTexWidth = 0, fTexHeight = 0; // "tex_u", "tex_v", "tex_width", "tex_height"
};

// One vegetation primitive ("Veg_Sphere" ... "Veg_Torus" node).
struct SVegetationNode
{
    enum : unsigned long
    {
        Sphere = 0,
        Box = 1,
        Cylinder = 2,
        Cone = 3,
        Torus = 4
    };

    unsigned long dwType = Sphere;
    unsigned long dwMaterial = 0;            // "material": written into the billboard faces
    CMath_Vector3 Position;                  // "position_x", "position_y", "position_z"
    CMath_Vector3 Scale;                     // "scale_x", "scale_y", "scale_z"
    float fRadius = 0;                       // "radius" (the sphere's)
    TPArray<SBillboardNode, 128> Billboards; // in graph order
};

// Writes lpKey (when there are bytes), then a block of "addcode: %s" lines,
// each of at most 64 bytes as lower-case "%02x" pairs. Nothing at all for 0
// bytes. The saver's result (Res_Ok when nothing was written).
Result WriteShaderCodeBlock(CFile_Saver* lpSaver, const wchar_t* lpKey, const unsigned char* lpBytes,
                            unsigned long dwBytes);

class CDialog_Common : public CSys_NodeObject, public CGraphics_System_Object
{
public:
    typedef TResourceManager<CGraphics_Model>::THandleR ModelHandle;
    typedef TGraph<CSys_DataNode> DataGraph;

    CDialog_Common() = default;
    ~CDialog_Common() override;
    CDialog_Common(const CDialog_Common&) = delete;
    CDialog_Common& operator=(const CDialog_Common&) = delete;

    // Answers Res_Ok and does nothing.
    Result HandleMessage(CSys_NodeObject* lpSender, unsigned long dwType, unsigned long dwParameter,
                         void* lpData) override;

    // Accessors: each Set stores and answers Res_Ok.
    TTree<CSys_String>* GetConfig() const { return lpConfig; }
    Result SetConfig(TTree<CSys_String>* lpTree)
    {
        lpConfig = lpTree;
        return Res_Ok;
    }
    CSys_Console* GetConsole() const { return lpConsole; }
    Result SetConsole(CSys_Console* lpNewConsole)
    {
        lpConsole = lpNewConsole;
        return Res_Ok;
    }
    CGui_NodeWorkspace* GetNodeWorkspace() const { return lpNodeWorkspace; }
    Result SetNodeWorkspace(CGui_NodeWorkspace* lp)
    {
        lpNodeWorkspace = lp;
        return Res_Ok;
    }
    CGui_NodeWorkspace* GetPPNodeWorkspace() const { return lpPPNodeWorkspace; }
    Result SetPPNodeWorkspace(CGui_NodeWorkspace* lp)
    {
        lpPPNodeWorkspace = lp;
        return Res_Ok;
    }
    CGui_NodeWorkspace* GetNodeWorkspaceVegetation() const { return lpNodeWorkspaceVegetation; }
    Result SetNodeWorkspaceVegetation(CGui_NodeWorkspace* lp)
    {
        lpNodeWorkspaceVegetation = lp;
        return Res_Ok;
    }
    unsigned long GetVegetationPrimitiveIndex() const { return dwVegetationPrimitiveIndex; }
    Result SetVegetationPrimitiveIndex(unsigned long dwIndex)
    {
        dwVegetationPrimitiveIndex = dwIndex;
        return Res_Ok;
    }
    CGui_Window* GetWindow() const { return lpWindow; }
    CGraphics_Mesh& GetRootMesh() { return RootMesh; }
    // Puts every geometry's mesh of the model back to the copy taken when
    // it loaded (RootMesh for the first, LoadedMeshes for the others), so
    // billboards grown since disappear. Nothing without a model. Res_Ok.
    Result RestoreLoadedMeshes();
    CSys_RecentList& GetRecentModels() { return RecentModels; }
    CSys_RecentList& GetRecentMaterials() { return RecentMaterials; }
    CSys_RecentList& GetRecentTextures() { return RecentTextures; }
    // Replace the list's entries by a copy of the other list's entries.
    Result SetRecentModels(const CSys_RecentList& kList) { return CopyList(RecentModels, kList); }
    Result SetRecentMaterials(const CSys_RecentList& kList) { return CopyList(RecentMaterials, kList); }
    Result SetRecentTextures(const CSys_RecentList& kList) { return CopyList(RecentTextures, kList); }
    // The graphics system (CGraphics_System_Object's).
    Result SetGS(CGraphics_System* lpSystem) { return SetGraphicsSystem(lpSystem); }
    // The model held, null when none; the current address.
    CGraphics_Model* GetModel() const;
    SMaterialAddress GetCurrentAddress() const { return SMaterialAddress{dwCurrentMaterialSet, dwCurrentMaterial}; }

    // Show / hide lpWindow when there is one; Res_Ok.
    Result Activate(unsigned long dwParameter, void* lpData);
    Result Deactivate(unsigned long dwParameter, void* lpData);
    Result Show() { return Activate(0, nullptr); }
    Result Hide() { return Deactivate(0, nullptr); }
    // Takes the window as lpWindow: redrawn on WM_SIZE; shown and sized.
    Result InitGui(CGui_Window* lpNewWindow);

    // The entry at (set, material); null without a model or out of range.
    CGraphics_Model::SMaterial* GetMaterialWithIndices(unsigned long dwSet, unsigned long dwMaterial) const;

    // Loads the model ">" + path again (flags 0x100, priority 3). Res_Error
    // when the manager refuses; a handle without a model logs "Error: %s %d"
    // and answers Res_Ok. The first mesh is copied into RootMesh (and every
    // further one into LoadedMeshes) and the
    // vegetation state cleared; with bGeometryOnly 1 that is all. Otherwise
    // the materials are loaded, the address becomes (0, 0), the workspace
    // gets material (0, 0)'s graph, (1, 1) is sent, every viewport redraws
    // and the path becomes the newest "recent_models" entry (saved).
    Result LoadModel(const wchar_t* lpPath, int bGeometryOnly);
    // Loads the graph of the material at the address into the workspace
    // (the address stays). Res_Ok.
    Result LoadMaterial(unsigned long dwSet, unsigned long dwMaterial);
    // Saves first (bSaveFirst 1), makes the address current, gives its entry
    // the material file lpPath (flags 0x100 with bForceReload 1, else 0x180)
    // and the workspace its graph, then sends (1, 0). Res_Ok.
    Result LoadMaterial(const wchar_t* lpPath, unsigned long dwSet, unsigned long dwMaterial, int bSaveFirst,
                        int bForceReload);
    // Rebuilds the current material from the workspace graph and sends the
    // record as (2, 0) and (3, 0). Nothing without a current material. Res_Ok.
    Result UpdateCurrentMaterial();
    // The instruction counts of the last rebuild from the workspace (0
    // before the first), for the tree that shows them right after.
    unsigned long dwBuiltTextureInstructions = 0, dwBuiltArithmeticInstructions = 0;
    // Adds a node of fragment dwFragment at (x, y) and copies the fragment's
    // arguments into the node's same-named ones. The node's template is the
    // first titled with the fragment's file name, else template
    // dwFragment + 1.
    Result AddFragmentToWorkspace(CGui_NodeWorkspace* lpWorkspace, unsigned long dwFragment, int x, int y);

    // Menu commands with their message box ("WARNING!!!") and dialogs.
    Result WinLoadModel(CGui_Window* lpOwner);
    Result WinLoadRecentModel(CGui_Window* lpOwner, unsigned long dwEntry);
    Result WinSaveModel(int bSaveMaterialFirst);

    // Writes the current material's own file: graph, texture list and the
    // pixel shader compiled with shadows 0 and 1. The creation data is
    // restored afterwards and the material rebuilt once more. Res_Ok, also
    // when there is nothing to save; Res_Error (with a log line) when the
    // file could not be written, which leaves the old file as it was.
    Result SaveCurrentMaterial();
    // Saves, copies the file of the material at the address to lpNewPath and
    // makes the copy that address's material.
    Result SaveCurrentMaterialAs(const wchar_t* lpNewPath, unsigned long dwSet, unsigned long dwMaterial);
    // The model's material sets to / from a ".materialsets" file.
    Result ExportMaterialLists(const wchar_t* lpPath);
    Result ImportMaterialLists(const wchar_t* lpPath);
    Result WinExportMaterialSets(CGui_Window* lpOwner);
    Result WinImportMaterialSets(CGui_Window* lpOwner);

    // The geometry as Wavefront OBJ (8-bit text, CR LF, C locale) or as the
    // binary dump; Res_Error without a model with a geometry (no file is
    // made then) or when the file cannot be written.
    Result ExportModel(const wchar_t* lpPath);
    Result ExportBinaryModel(const wchar_t* lpPath);
    Result WinExportModel(CGui_Window* lpOwner);
    Result WinExportBinaryModel(CGui_Window* lpOwner);

    // Rebuilds the vegetation primitives from the graph and appends their
    // billboard quads to the mesh (see the source for the layout).
    // Res_Error when the mapping channel cannot be added or the call would
    // add more than MaxBillboardsPerCall billboards (nothing is changed).
    Result AddBillboards(CGraphics_Mesh& kMesh, DataGraph* lpGraph, unsigned long dwSelectedNode);
    SVegetationNode* GetBillboard(unsigned long dwIndex) const { return Billboards.Get(dwIndex); }
    unsigned long GetNumBillboards() const { return Billboards.GetNumItems(); }
    // One random ray per vertex: occlusion 1 when the sampled direction is
    // open, else 0; then the model is baked again. Res_Error without model.
    Result CalculateAmbientOcclusion();

    // A dialog's full path made relative to the working folder (its part
    // inside the current folder), or the path as it stands when outside.
    // Points into lpFullPath.
    static const wchar_t* RelativeToWorkingFolder(const wchar_t* lpFullPath);

    // Members, in order.
    ModelHandle Model;
    unsigned long dwCurrentMaterialSet = 0;
    unsigned long dwCurrentMaterial = 0;
    CGui_Window* lpWindow = nullptr;
    CGui_NodeWorkspace* lpNodeWorkspace = nullptr;
    CGui_NodeWorkspace* lpPPNodeWorkspace = nullptr;
    CGui_NodeWorkspace* lpNodeWorkspaceVegetation = nullptr;
    CSys_Console* lpConsole = nullptr;
    TTree<CSys_String>* lpConfig = nullptr;
    CSys_RecentList RecentModels;
    CSys_RecentList RecentMaterials;
    CSys_RecentList RecentTextures;
    CGraphics_Mesh RootMesh;
    // Copies of geometries 1 ... n - 1 taken at load time (the first is RootMesh).
    TPArray<CGraphics_Mesh> LoadedMeshes;
    unsigned long dwVegetationPrimitiveIndex = VegetationNone;
    TPArray<SVegetationNode, 128> Billboards;

private:
    static Result CopyList(CSys_RecentList& kTarget, const CSys_RecentList& kSource);
    Result AskBeforeLoading(CGui_Window* lpOwner, int bSaveModel);
    Result LoadIntoWorkspace(const wchar_t* lpFile);
    unsigned long FragmentTemplate(CGui_NodeWorkspace* lpWorkspace, unsigned long dwFragment);
};

// The vegetation feature's small panel: a "Generate Vegetation" button whose
// click opens the "MODEL OPTIONS" menu (the choice is ignored). No window of
// the plug-in makes one; the vegetation page does this job.
class CDialog_Vegetation : public CSys_NodeObject, public CGraphics_System_Object
{
public:
    CDialog_Vegetation() = default;
    CDialog_Vegetation(const CDialog_Vegetation&) = delete;
    CDialog_Vegetation& operator=(const CDialog_Vegetation&) = delete;

    Result HandleMessage(CSys_NodeObject* lpSender, unsigned long dwType, unsigned long dwParameter,
                         void* lpData) override;
    CDialog_Common* GetCommon() const { return lpCommon; }
    Result SetCommon(CDialog_Common* lp)
    {
        lpCommon = lp;
        return Res_Ok;
    }
    CGui_Window* GetWindow() const { return lpWindow; }
    Result Activate(unsigned long dwParameter, void* lpData);
    Result Deactivate(unsigned long dwParameter, void* lpData);
    // Takes the window, adds button 0 "Generate Vegetation", shows and sizes.
    Result InitGui(CGui_Window* lpNewWindow);
    // WM_SIZE: button 0 at (0, 2), the window's width, 24 high (1). A click
    // of control 0 (WM_USER + 100): the "MODEL OPTIONS" menu (0). Else 0.
    Result GuiMessageCallback(HWND hWnd, unsigned int uMessage, unsigned long long qwParam, long long qlParam);
    Result Create() { return Res_Ok; }
    Result Destroy() { return Res_Ok; }
    Result Analyze() { return Res_Ok; }
    Result MoveTime(float) { return Res_Ok; }
    Result RenderGraphics() { return Res_Ok; }
    Result RenderAudio() { return Res_Ok; }
    Result Invalidate() { return Res_Ok; }
    Result Restore() { return Res_Ok; }
    Result UpdateTree() { return Res_Ok; }

    CDialog_Common* lpCommon = nullptr;
    CGui_Window* lpWindow = nullptr;
};
