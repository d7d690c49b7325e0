// CDialog_Common: the material editor's model and material document. It
// holds the current model and material address (material set, material),
// the workspaces it feeds, the console and settings it reports to, and the
// three recent-file lists the shell loads and saves.
//
// Today it keeps its state and lists only; loading, saving and the material
// commands come with the document's own work (LoadModel answers 1 and
// loads nothing yet). Main thread only.
#pragma once

#include "core_graphics_model.h"
#include "core_system_nodeobject.h"
#include "core_templates_resourcemanager.h"
#include "core_templates_tree.h"
// The recent lists are the shell's class; the document only holds them.
#include "plugin_material_recentlist.h"

class CGraphics_System;
class CGui_NodeWorkspace;
class CSys_Console;

// One vegetation primitive ("Veg_Sphere" ... "Veg_Torus" node).
struct SVegetationNode
{
    unsigned long dwType = 0; // 0 sphere, 1 box, 2 cylinder, 3 cone, 4 torus
    unsigned long dwMaterial = 0;
    CMath_Vector3 Position;
    CMath_Vector3 Scale;
    float fRadius = 0;
};

class CDialog_Common : public CSys_NodeObject
{
public:
    CDialog_Common() = default;
    ~CDialog_Common() override = default;
    CDialog_Common(const CDialog_Common&) = delete;
    CDialog_Common& operator=(const CDialog_Common&) = delete;

    Result SetGS(CGraphics_System* lpSystem)
    {
        lpGS = lpSystem;
        return Res_Ok;
    }
    Result SetConsole(CSys_Console* lpNewConsole)
    {
        lpConsole = lpNewConsole;
        return Res_Ok;
    }
    Result SetConfig(TTree<CSys_String>* lpTree)
    {
        lpConfig = lpTree;
        return Res_Ok;
    }
    // Loads a model as the current one (flag 0: keep the materials).
    Result LoadModel(const wchar_t* lpPath, unsigned long dwFlags);
    // The document's own window, when it has one.
    Result Show();
    Result Hide();

    TResourceManager<CGraphics_Model>::THandleR CurrentModel;
    unsigned long dwCurrentMaterialSet = 0;
    unsigned long dwCurrentMaterial = 0;
    CGui_NodeWorkspace* lpNodeWorkspace = nullptr;
    CGui_NodeWorkspace* lpPPNodeWorkspace = nullptr;
    CGraphics_System* lpGS = nullptr;
    CSys_Console* lpConsole = nullptr;
    TTree<CSys_String>* lpConfig = nullptr;
    CSys_RecentList RecentModels;
    CSys_RecentList RecentMaterials;
    CSys_RecentList RecentTextures;
    unsigned long dwVegetationPrimitiveIndex = 0xFFFFFFFF; // the highlighted primitive
    TPArray<SVegetationNode, 128> Billboards;
};
