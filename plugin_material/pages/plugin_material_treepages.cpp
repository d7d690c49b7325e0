// The materials tree's pages: the model, its sets and materials with
// their texture slots, flags and shader statistics, the model information,
// the grey marking of everything off the current material's path, and the
// texture pictures drawn into "image: " keys.
#include "plugin_material_materialtree.h"

#include <d3dx9.h>

#include <cwchar>

#include "plugin_material_document.h"

#include "core_file_system.h"
#include "core_graphics_material.h"
#include "core_graphics_mesh.h"
#include "core_graphics_model.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"
#include "core_gui_nodeworkspace.h"
#include "core_gui_progress.h"
#include "core_gui_theme.h"
#include "core_gui_treeex.h"

namespace
{
typedef TTree<SGui_TreeData>::CTreeFolder Folder;
typedef TTree<SGui_TreeData>::CTreeKey Key;

const unsigned long Grey = CDialog_MaterialTree::Flag_Grey;
const int ImageLineHeight = 252;
// Side of the square that RenderTextureGDICallback scales a texture to before GDI stretches it
// into the key.
const int PreviewSize = 256;

// The panel whose "image: " keys were made last (the draw hook's target).
CDialog_MaterialTree* glpImagePanel = nullptr;

struct SShaderVersion
{
    const wchar_t* lpTitle;
    unsigned long dwTextureLimit, dwArithmeticLimit;
};
// FillShaderKeys makes one folder per row and finds it again by title. The size is fixed at 8, so
// a row taken out without changing it would leave a null title for FindOrCreate to compare.
const SShaderVersion ShaderVersions[8] = {
    {L"PIXEL SHADER 1_1:", 4, 8},      {L"PIXEL SHADER 1_2:", 4, 8},     {L"PIXEL SHADER 1_3:", 4, 8},
    {L"PIXEL SHADER 1_4:", 6, 8},      {L"PIXEL SHADER 2_0:", 32, 64},   {L"PIXEL SHADER 2_X:", 96, 96},
    {L"PIXEL SHADER 3_0:", 512, 512}, {L"PIXEL SHADER 4_0:", 65536, 65536},
};
// Frame-rate estimates: these over the arithmetic count.
const unsigned long FrameRates[4] = {6358, 3858, 2834, 1221};

// The sub-folder of that exact name, created (collapsed) when missing.
Folder* FindOrCreate(Folder* lpParent, const wchar_t* lpName)
{
    // Null is passed through, here and in the key helpers, so calls can be nested without a test
    // between them.
    if (!lpParent)
        return nullptr;
    // The name is the identity: the comparison is case-sensitive and the first match wins, which
    // is why titles of numbered folders carry their index.
    for (unsigned long i = 0; i < lpParent->kSubFolders.GetNumItems(); ++i)
        if (std::wcscmp(lpParent->kSubFolders[i]->kName.Get(), lpName) == 0)
            return lpParent->kSubFolders[i];
    Folder* f = lpParent->AppendFolder(lpName);
    // Set on new folders only, so a folder the user has opened stays open through later updates.
    if (f)
        f->dwUserData = CDialog_MaterialTree::Flag_Collapsed;
    return f;
}

// The key of that exact name, created when missing (*lpCreated tells).
Key* FindOrCreateKey(Folder* lpFolder, const wchar_t* lpName, bool* lpCreated = nullptr)
{
    // Cleared first, so that a null folder, a key that already existed and a failed append all
    // report false.
    if (lpCreated)
        *lpCreated = false;
    if (!lpFolder)
        return nullptr;
    for (unsigned long i = 0; i < lpFolder->kKeys.GetNumItems(); ++i)
        if (std::wcscmp(lpFolder->kKeys[i]->kKeyName.Get(), lpName) == 0)
            return lpFolder->kKeys[i];
    Key* k = lpFolder->AppendKey(lpName);
    if (k && lpCreated)
        *lpCreated = true;
    return k;
}

// A key's icon, style (its flags) and value, created or updated.
Key* SetKey(Folder* lpFolder, const wchar_t* lpName, int iIcon, unsigned long dwStyle, const wchar_t* lpValue)
{
    Key* k = FindOrCreateKey(lpFolder, lpName);
    if (!k)
        return nullptr;
    k->iIcon = iIcon;
    // Replaces all flags on every update, so state the user can change, such as a check mark, does
    // not survive this call; UpdateTree_Material_Flags handles its key itself for that reason.
    k->dwFlags = dwStyle;
    k->kText = lpValue;
    return k;
}

Key* SetNumberKey(Folder* lpFolder, const wchar_t* lpName, int iIcon, unsigned long dwStyle, unsigned long dwValue)
{
    wchar_t szValue[32];
    _snwprintf(szValue, 32, L"%lu", dwValue);
    // _snwprintf leaves out the terminator when the text fills the buffer.
    szValue[31] = 0;
    return SetKey(lpFolder, lpName, iIcon, dwStyle, szValue);
}

void EmptyFolder(Folder* f)
{
    f->DeleteContents();
}

// Name and extension (or drive and folder) of a path or resource name.
CSys_String PathPart(unsigned long dwPart, const wchar_t* lpPath)
{
    // Zero-filled, so a null or overlong path yields empty text.
    wchar_t szOut[CFile_System::BufferSize] = {0};
    // One leading '>' is a marker and not part of the path, so it is stepped over.
    if (lpPath && *lpPath == L'>')
        ++lpPath;
    if (lpPath && std::wcslen(lpPath) < CFile_System::BufferSize)
        CFile_System::PathFromString(dwPart, lpPath, szOut);
    szOut[CFile_System::BufferSize - 1] = 0;
    return CSys_String(szOut);
}

// Formats without a text part pass null, which is replaced by empty text. The cast makes the
// number match %d.
CSys_String Title(const wchar_t* lpFormat, unsigned long n, const wchar_t* lpText)
{
    CSys_String s;
    s.Write(lpFormat, static_cast<int>(n), lpText ? lpText : L"");
    return s;
}

// The "image: " keys carry the slot (set, material, slot) and find the
// texture when they are drawn, so a key never points at a texture that was
// released in the meantime.
void* PackSlot(unsigned long s, unsigned long m, unsigned long t)
{
    // 16 bits hold the set, 12 the material and 4 the slot, so materials run to 4095 and slots to
    // 15. The added 1 keeps slot (0, 0, 0) from becoming null, which DrawImageKey takes as no
    // slot. Set 1, material 2, slot 3 gives 0x10023 + 1 = 0x10024.
    return reinterpret_cast<void*>(static_cast<uintptr_t>(((s & 0xFFFF) << 16 | (m & 0xFFF) << 4 | (t & 0xF)) + 1));
}

// Declared ahead because UpdateTree_Textures registers it as the draw hook before its body
// appears.
Result DrawImageKey(CGui_Theme* lpTheme, int x, int y, int iWidth, int iHeight, POINT kCursor, void* lpData,
                    CGui_Window*);

unsigned long RatioIcon(unsigned long dwCount, unsigned long dwLimit)
{
    // A limit of 0 counts as a ratio of 0 instead of dividing by it.
    const double r = dwLimit ? static_cast<double>(dwCount) / dwLimit : 0.0;
    // The bounds are strict. Against a limit of 64, a count of 51 gives 416, 52 gives 417, 60 and
    // also 64 give 420, and 65 gives 415.
    return r > 1.0 ? 415 : r > 0.9 ? 420 : r > 0.8 ? 417 : 416;
}
} // namespace

// ---------------------------------------------------------------------------
// UpdateTree

Result CDialog_MaterialTree::UpdateTree(int bRebuild)
{
    ++dwTreeUpdates;
    // Must run before the folders are filled: UpdateTree_Material_ShaderInfo reads the instruction
    // counts this rebuild leaves in lpCommon. It runs even when there is no tree.
    if (lpCommon)
        lpCommon->UpdateCurrentMaterial();
    if (!lpTree)
        return Res_Error;
    TTree<SGui_TreeData>* t = lpTree->GetTree();
    // Only the value 1 empties the tree; otherwise folders are matched by name or position and
    // updated in place, keeping their open state.
    if (bRebuild == 1)
        t->DeleteAll();
    t->GoToRootFolder();
    // lpCursor is the parent folder that the UpdateTree_ methods fill. It is set before the early
    // return so that it can't keep pointing at a folder DeleteAll removed.
    lpCursor = t->GetRootFolder();
    if (!lpCommon || !lpCommon->GetModel())
        return Res_Error;
    UpdateTree_Model();
    // Needs the finished folders, because it addresses them by index, and must follow
    // UpdateTree_Textures, which writes the grey flag itself.
    GreyMarking();
    lpTree->Resize();
    return Res_Ok;
}

void CDialog_MaterialTree::GreyMarking()
{
    CGui_TreeEx& k = *lpTree;
    k.ModifyTreeFlags(Grey, 1, 1, 1);
    // Flips the mark, so it relies on the folder being grey and must visit each folder just once;
    // a second visit would grey it again.
    auto Toggle = [&k](unsigned long n, const unsigned long* p) { k.SetFolderUserData(n, p, k.GetFolderUserData(n, p) ^ Grey); };
    // Removes the mark if it is there, so unlike Toggle it may be repeated. The information paths
    // need that, since they share the root and model folders with the material's path.
    auto Clear = [&k](unsigned long n, const unsigned long* p) {
        const unsigned long f = k.GetFolderUserData(n, p);
        if (f & Grey)
            k.SetFolderUserData(n, p, f & ~Grey);
    };
    const unsigned long s = lpCommon->dwCurrentMaterialSet, m = lpCommon->dwCurrentMaterial;
    // Child indexes from the root down: model, set, material, texture slot. The length n chooses
    // the level, so 0 is the root and 3 the material folder.
    unsigned long kPath[4] = {0, s, m, 0};
    for (unsigned long n = 0; n <= 3; ++n)
        Toggle(n, kPath);
    if (CGraphics_Material* lpMaterial = MaterialAt(s, m))
        for (unsigned long slot = 0; slot < NumTextureSlots; ++slot)
            if (lpMaterial->GetTexture(slot))
            {
                // The slot serves as child index because UpdateTree_Textures makes the slot
                // folders first and in order. Empty slots are not toggled and stay grey.
                kPath[3] = slot;
                Toggle(4, kPath);
            }
    const unsigned long dwSets = lpCommon->GetModel()->GetNumMaterialSets();
    for (unsigned long g = 0; g < 2; ++g)
    {
        // The information folder is addressed as the child after the last set. With 2 sets, {0, 2,
        // 0} is the scene information and {0, 2, 1} the first geometry.
        const unsigned long kInfo[3] = {0, dwSets, g};
        for (unsigned long n = 0; n <= 3; ++n)
            Clear(n, kInfo);
    }
}

Result CDialog_MaterialTree::UpdateTree_Model()
{
    CGraphics_Model* lpModel = lpCommon->GetModel();
    Folder* lpRoot = lpTree->GetTree()->GetRootFolder();
    CSys_String kTitle;
    kTitle.Write(L"MODEL: %s", PathPart(CFile_System::Path_NameAndExtension, lpModel->GetName()).Get());
    // Taken by position and not by name, so loading another model retitles this folder instead of
    // adding a second one.
    Folder* f = lpRoot->kSubFolders.GetNumItems() ? lpRoot->kSubFolders[0] : lpRoot->AppendFolder(kTitle.Get());
    if (!f)
        return Res_Error;
    f->kName = kTitle.Get();
    lpCursor = f;
    // The sets go first because GreyMarking looks for the information folder behind them.
    UpdateTree_MaterialSets();
    lpCursor = f;
    UpdateTree_ModelInformation();
    lpCursor = lpRoot;
    return Res_Ok; // UpdateTree lays the tree out once its marks are set
}

Result CDialog_MaterialTree::UpdateTree_MaterialSets()
{
    CGraphics_Model* lpModel = lpCommon->GetModel();
    Folder* lpModelFolder = lpCursor;
    const unsigned long n = lpModel->GetNumMaterialSets();
    for (unsigned long i = 0; i < n; ++i)
    {
        // The title holds nothing but the index, so a set finds its folder again whatever
        // materials it now has.
        lpCursor = FindOrCreate(lpModelFolder, Title(L"MATERIAL SET %d:", i, nullptr).Get());
        if (lpCursor)
            UpdateTree_Materials(i);
    }
    // The information folder and the folders of sets that are gone; the
    // information folder is made again after the sets.
    while (lpModelFolder->kSubFolders.GetNumItems() > n)
        lpModelFolder->kSubFolders.Delete(n);
    lpCursor = lpModelFolder;
    return Res_Ok;
}

Result CDialog_MaterialTree::UpdateTree_Materials(unsigned long dwSet)
{
    Folder* lpSetFolder = lpCursor;
    CGraphics_Model::CMaterialList* lpSet = lpCommon->GetModel()->GetMaterialSet(dwSet);
    // A null set counts as empty, so the loop at the end removes all its material folders.
    const unsigned long n = lpSet ? lpSet->kMaterials.GetNumItems() : 0;
    for (unsigned long j = 0; j < n; ++j)
    {
        const CSys_String kTitle =
            Title(L"MATERIAL %d: %s", j, PathPart(CFile_System::Path_NameAndExtension, lpSet->kMaterials[j]->kPath.Get()).Get());
        // When another material has moved to position j, its folder is renamed on the spot.
        // FindOrCreate then finds it there; otherwise it would append a new folder at the end and
        // the indexes GreyMarking uses would no longer fit.
        if (Folder* lpAt = lpSetFolder->kSubFolders.Get(j))
            if (std::wcscmp(lpAt->kName.Get(), kTitle.Get()) != 0)
            {
                // The old contents go, or the new material would inherit the other one's "render"
                // check mark.
                EmptyFolder(lpAt);
                lpAt->kName = kTitle.Get();
            }
        lpCursor = FindOrCreate(lpSetFolder, kTitle.Get());
        if (!lpCursor)
            continue;
        Folder* lpMaterialFolder = lpCursor;
        UpdateTree_Textures(dwSet, j);
        // Set again before each call, because the callees take lpCursor as their parent.
        lpCursor = lpMaterialFolder;
        UpdateTree_Material_Flags(dwSet, j);
        lpCursor = lpMaterialFolder;
        UpdateTree_Material_ShaderInfo(dwSet, j);
    }
    while (lpSetFolder->kSubFolders.GetNumItems() > n)
        lpSetFolder->kSubFolders.Delete(lpSetFolder->kSubFolders.GetNumItems() - 1);
    lpCursor = lpSetFolder;
    return Res_Ok;
}

Result CDialog_MaterialTree::UpdateTree_Textures(unsigned long dwSet, unsigned long dwMaterial)
{
    CGraphics_Material* lpMaterial = MaterialAt(dwSet, dwMaterial);
    if (!lpMaterial)
        return Res_Ok;
    Folder* lpMaterialFolder = lpCursor;
    for (unsigned long slot = 0; slot < NumTextureSlots; ++slot)
    {
        CGraphics_Texture* lpTexture = lpMaterial->GetTexture(slot);
        const CSys_String kTitle =
            lpTexture ? Title(L"TEXTURE %d: %s", slot, PathPart(CFile_System::Path_NameAndExtension, lpTexture->GetName()).Get())
                      : Title(L"TEXTURE %d: unknown", slot, nullptr);
        // Renamed without emptying, unlike a material folder: the keys have fixed names and
        // UpdateTree_Texture_Info overwrites their values.
        if (Folder* lpAt = lpMaterialFolder->kSubFolders.Get(slot))
            if (std::wcscmp(lpAt->kName.Get(), kTitle.Get()) != 0)
                lpAt->kName = kTitle.Get();
        Folder* f = FindOrCreate(lpMaterialFolder, kTitle.Get());
        if (!f)
            continue;
        // Only the grey bit is cleared, so the folder keeps its open or collapsed state; an empty
        // slot is reset to collapsed and grey.
        if (lpTexture)
            f->dwUserData &= ~Grey;
        else
        {
            f->dwUserData = Flag_Collapsed | Flag_Grey;
            f->kKeys.DeleteAll(); // the keys of a texture that is gone
        }
        lpCursor = f;
        if (lpTexture)
        {
            UpdateTree_Texture_Info(lpTexture);
            // Finds the key UpdateTree_Texture_Info has just made, so both must use the same name.
            // The hook gets the packed slot and not lpTexture, which may be gone by the time it
            // draws.
            if (Key* k = FindOrCreateKey(f, L"image: "))
                k->SetRenderCallback(DrawImageKey, PackSlot(dwSet, dwMaterial, slot), nullptr);
        }
    }
    lpCursor = lpMaterialFolder;
    return Res_Ok;
}

Result CDialog_MaterialTree::UpdateTree_Texture_Info(CGraphics_Texture* lpTexture)
{
    glpImagePanel = this;
    if (!lpTexture || !lpCursor)
        return Res_Ok;
    Folder* f = lpCursor;
    // Made before the other keys, so the picture stands at the top of a new folder, with a line
    // height that leaves room for it.
    if (Key* k = SetKey(f, L"image: ", -1, 1, L""))
        k->iHeight = ImageLineHeight;
    const wchar_t* kTypes[3] = {L"Normal Texture", L"Volume Texture", L"Cube Texture"};
    const unsigned long dwType = lpTexture->GetType();
    // A type past the table gives empty text. The same numbers choose the surface in
    // RenderTextureGDICallback.
    SetKey(f, L"type: ", 11, 9, dwType < 3 ? kTypes[dwType] : L"");
    SetNumberKey(f, L"width: ", 238, 9, lpTexture->GetWidth());
    SetNumberKey(f, L"height: ", 239, 9, lpTexture->GetHeight());
    SetNumberKey(f, L"depth: ", 136, 9, lpTexture->GetDepth());
    CSys_String kMemory;
    // An estimate at 4 bytes a texel for the top level alone, whatever the real format: 512 by 512
    // shows 1024 kb, and 8 by 8 rounds down to 0.
    kMemory.Write(L"~%lu kb", lpTexture->GetHeight() * lpTexture->GetWidth() * 4 / 1024);
    SetKey(f, L"memory: ", 38, 9, kMemory.Get());
    SetKey(f, L"path: ", 11, 9, PathPart(CFile_System::Path_DriveAndFolder, lpTexture->GetName()).Get());
    return Res_Ok;
}

Result CDialog_MaterialTree::UpdateTree_Material_Flags(unsigned long dwSet, unsigned long dwMaterial)
{
    if (!MaterialAt(dwSet, dwMaterial))
        return Res_Ok;
    Folder* f = FindOrCreate(lpCursor, L"MATERIAL FLAGS:");
    bool bCreated = false;
    if (Key* k = FindOrCreateKey(f, L"render", &bCreated))
    {
        k->iIcon = 136;
        k->kText = L"";
        // Checked only when the key is new, so a box the user has cleared stays cleared through
        // later updates. Icon and text are simply rewritten.
        if (bCreated)
            k->dwFlags = GTF_CheckBox | GTF_Checked;
    }
    return Res_Ok;
}

// lpMeters holds three groups of four: 0 to 3 show frame rates, 4 to 7 texture and 8 to 11
// arithmetic instructions. Missing meters are skipped.
Result CDialog_MaterialTree::SetMeters(unsigned long dwTexture, unsigned long dwArithmetic)
{
    for (int i = 0; i < 4; ++i)
    {
        if (lpMeters[4 + i])
            lpMeters[4 + i]->SetCurrent(static_cast<int>(dwTexture));
        if (lpMeters[8 + i])
            lpMeters[8 + i]->SetCurrent(static_cast<int>(dwArithmetic));
        // 100 arithmetic instructions give 63, 38, 28 and 12 by integer division. A count of 0
        // shows 0 instead of dividing by it.
        if (lpMeters[i])
            lpMeters[i]->SetCurrent(dwArithmetic ? static_cast<int>(FrameRates[i] / dwArithmetic) : 0);
    }
    return Res_Ok;
}

Result CDialog_MaterialTree::UpdateTree_Material_ShaderInfo(unsigned long dwSet, unsigned long dwMaterial)
{
    CGraphics_Material* lpMaterial = MaterialAt(dwSet, dwMaterial);
    if (!lpMaterial)
        return Res_Ok;
    // The current material was rebuilt from the workspace as the update
    // began (UpdateTree): its counts are that rebuild's.
    const bool bCurrent = dwSet == lpCommon->dwCurrentMaterialSet && dwMaterial == lpCommon->dwCurrentMaterial;
    // Counts exist for the current material alone, so the others show 0 against each limit, as
    // does the current one without a node workspace.
    const bool bBuilt = bCurrent && lpCommon->GetNodeWorkspace();
    const unsigned long t = bBuilt ? lpCommon->dwBuiltTextureInstructions : 0;
    const unsigned long a = bBuilt ? lpCommon->dwBuiltArithmeticInstructions : 0;
    // This method runs for each material of the model, so without the test the last one visited
    // would overwrite the meters with zeros.
    if (bCurrent)
    {
        dwCurrentTextureInstructions = t;
        dwCurrentArithmeticInstructions = a;
        SetMeters(t, a);
    }
    FillShaderKeys(FindOrCreate(lpCursor, L"SHADER INFORMATION:"), t, a);
    return Res_Ok;
}

void CDialog_MaterialTree::FillShaderKeys(TTree<SGui_TreeData>::CTreeFolder* lpInfo, unsigned long t, unsigned long a)
{
    for (const SShaderVersion& v : ShaderVersions)
    {
        Folder* f = FindOrCreate(lpInfo, v.lpTitle);
        const unsigned long kCounts[2][2] = {{t, v.dwTextureLimit}, {a, v.dwArithmeticLimit}};
        const wchar_t* kNames[2] = {L"texture instructions: ", L"arithmetic instructions: "};
        for (int i = 0; i < 2; ++i)
        {
            // With 10 texture and 70 arithmetic instructions, the 2_0 folder reads "10/32" with
            // icon 416 and "70/64" with icon 415.
            CSys_String kValue;
            kValue.Write(L"%d/%d", static_cast<int>(kCounts[i][0]), static_cast<int>(kCounts[i][1]));
            SetKey(f, kNames[i], static_cast<int>(RatioIcon(kCounts[i][0], kCounts[i][1])), 8, kValue.Get());
        }
    }
}

Result CDialog_MaterialTree::UpdateTree_ModelInformation()
{
    CGraphics_Model* lpModel = lpCommon->GetModel();
    Folder* lpInfo = FindOrCreate(lpCursor, L"MODEL INFORMATION:");
    if (!lpInfo)
        return Res_Error;
    CSys_String kLength;
    // %f writes six decimals, so a length of 2.5 reads "2.500000".
    kLength.Write(L"%f", lpModel->GetScene()->fAnimationLength);
    SetKey(FindOrCreate(lpInfo, L"SCENE INFORMATION:"), L"anim length: ", 414, 9, kLength.Get());
    for (unsigned long g = 0; g < lpModel->GetNumMeshes(); ++g)
    {
        // Dereferenced without a test: GetMesh must return a mesh for each index below
        // GetNumMeshes.
        CGraphics_Mesh& m = *lpModel->GetMesh(g);
        Folder* f = FindOrCreate(lpInfo, Title(L"GEOMETRY %d INFORMATION:", g, nullptr).Get());
        SetNumberKey(f, L"mesh vertices: ", 414, 9, m.GetVertexList()->GetNumItems());
        SetNumberKey(f, L"mesh faces: ", 414, 9, m.GetFaceList()->GetNumItems());
        SetNumberKey(f, L"diffuse coordinates: ", 414, 9, m.GetDiffuseList()->GetNumItems());
        SetNumberKey(f, L"diffuse faces: ", 414, 9, m.GetDiffuseFaceList()->GetNumItems());
        SetNumberKey(f, L"fs normals: ", 414, 9, m.GetNormalList()->GetNumItems());
    }
    // 68 bytes a vertex; the vertex count times 4 is kept to 32 bits first.
    const unsigned int dwWords = static_cast<unsigned int>(4u * lpModel->GetVB()->GetNumAllocatedVertices());
    CSys_String kMemory;
    // The multiplication by 68 is done in 64 bits so it can't overflow before the division. 1000
    // allocated vertices give 4000 * 68 / 1024, shown as 265.
    kMemory.Write(L"~%lu kb", static_cast<unsigned long>(static_cast<unsigned long long>(dwWords) * 68 / 1024));
    SetKey(lpInfo, L"memory: ", 38, 9, kMemory.Get());
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Texture pictures

namespace
{
Result DrawImageKey(CGui_Theme* lpTheme, int x, int y, int iWidth, int iHeight, POINT kCursor, void* lpData,
                    CGui_Window*)
{
    CDialog_MaterialTree* p = glpImagePanel;
    if (!p || !lpData || !p->lpCommon)
        return Res_Ok;
    // Undoes PackSlot: 0x10024 becomes 0x10023, which splits into set 1, material 2 and slot 3.
    const uintptr_t v = reinterpret_cast<uintptr_t>(lpData) - 1;
    // Looked up afresh on each draw. If the material or texture has gone since the key was made,
    // nothing is drawn and Res_Ok is returned.
    CGraphics_Model::SMaterial* e = p->lpCommon->GetMaterialWithIndices((v >> 16) & 0xFFFF, (v >> 4) & 0xFFF);
    CGraphics_Material* m = e ? static_cast<CGraphics_Material*>(e->kMaterial) : nullptr;
    CGraphics_Texture* t = m ? m->GetTexture(v & 0xF) : nullptr;
    return t ? p->RenderTextureGDICallback(lpTheme, x, y, iWidth, iHeight, kCursor, t) : Res_Ok;
}
} // namespace

Result CDialog_MaterialTree::RenderTextureGDICallback(CGui_Theme* lpTheme, int x, int y, int iWidth, int iHeight,
                                                      POINT, CGraphics_Texture* lpTexture)
{
    IDirect3DDevice9* lpDevice = lpGS ? lpGS->GetDevice() : nullptr;
    HDC hBack = lpTheme ? lpTheme->GetBackDC() : nullptr;
    if (!lpTexture || !lpDevice || !hBack)
        return Res_Ok;
    // The results of the two getters are not checked; the pointer staying null is what tells of
    // failure. Volume textures match neither branch and so get no picture.
    IDirect3DSurface9* lpSource = nullptr;
    if (lpTexture->GetType() == 0 && lpTexture->GetTexture())
        lpTexture->GetTexture()->GetSurfaceLevel(0, &lpSource);
    else if (lpTexture->GetType() == 2 && lpTexture->GetCube())
        lpTexture->GetCube()->GetCubeMapSurface(D3DCUBEMAP_FACE_POSITIVE_Z, 0, &lpSource);
    if (!lpSource)
        return Res_Ok;
    IDirect3DSurface9* lpPreview = nullptr;
    // GDI needs a surface that can hand out a device context, which textures in many formats and
    // pools can't. D3DX therefore converts and scales the source into this plain 32-bit copy, made
    // and released on each draw.
    if (SUCCEEDED(lpDevice->CreateOffscreenPlainSurface(PreviewSize, PreviewSize, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                        &lpPreview, nullptr)) &&
        SUCCEEDED(D3DXLoadSurfaceFromSurface(lpPreview, nullptr, nullptr, lpSource, nullptr, nullptr, D3DX_DEFAULT, 0)))
    {
        HDC hSurface = nullptr;
        if (SUCCEEDED(lpPreview->GetDC(&hSurface)) && hSurface)
        {
            // Stretch mode and brush origin belong to the shared back buffer context, so they are
            // saved here and restored after the blit, or later drawing would inherit them.
            const int iSaved = SaveDC(hBack);
            SetStretchBltMode(hBack, HALFTONE);
            // GDI calls for the brush origin to be set after HALFTONE is chosen, or brushes may be
            // misaligned.
            SetBrushOrgEx(hBack, 0, 0, nullptr);
            // iWidth is used as a right edge: with x = 30 and iWidth = 300 the picture starts at
            // 40 and is 250 wide, ending 10 short of that edge.
            StretchBlt(hBack, x + 10, y + 20, iWidth - x - 20, iHeight - 20, hSurface, 0, 0, PreviewSize, PreviewSize,
                       SRCCOPY);
            RestoreDC(hBack, iSaved);
            // The context has to go back before the surface is released, as the surface stays
            // locked while it is out.
            lpPreview->ReleaseDC(hSurface);
        }
    }
    if (lpPreview)
        lpPreview->Release();
    // Gives back the reference that GetSurfaceLevel or GetCubeMapSurface added; without it each
    // draw would leak one and keep the texture alive.
    lpSource->Release();
    return Res_Ok;
}
