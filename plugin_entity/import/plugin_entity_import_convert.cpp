// The resources of a hierarchical model: from one ASE scene and its
// description file, one ".model" per described part (one material list per
// variant) and, per variant, one ".entity" that shows the part with that
// variant's materials.
#include "plugin_entity_import_convert.h"

#include "plugin_entity_import_frames.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_system_log.h"
#include "core_system_text.h"

#include <shlobj.h>

#include <cwchar>
#include <string>

// Turns a loaded scene and a block-text description into model and entity files. CConvertData and
// its parts read the description; ConvertResourcesForHierarchicalModel then checks the folders and
// the variant count before it touches the disk, creates the folders and walks the scene's geometry
// objects. FindPart ties an object to a part, BuildPartModel makes its model, and WriteEntities
// writes the entities that refer to that model's path. Variant k is the letter a + k in the paths
// and material set k in the model, so both sides must count variants the same way. An object that
// cannot be converted is passed over and the walk goes on.
typedef CFileFormat_Ase Ase;

// [SECTION] The description file

namespace
{
const wchar_t* Text(const CSys_String& s) { return s.Get() ? s.Get() : L""; }

// The value of "keyword: value" when the line begins with the keyword: the
// rest of the line after the keyword and the blanks that follow it.
const wchar_t* ValueOf(const wchar_t* lpKeyword, const wchar_t* lpLine)
{
    // The colon is part of the keyword, which keeps similar keywords apart: "materials: 2" does
    // not match "material:", because an s stands where the colon is expected. A keyword with
    // nothing behind it still counts as found and gives an empty text, not null.
    const size_t n = std::wcslen(lpKeyword);
    if (std::wcsncmp(lpLine, lpKeyword, n) != 0)
        return nullptr;
    const wchar_t* p = lpLine + n;
    while (*p == L' ' || *p == L'\t')
        ++p;
    return p;
}

// An unsigned "%u" value; 0 when the text gives none.
unsigned long UnsignedOf(const wchar_t* lpText)
{
    // "%u" accepts a minus sign and wraps the value: "-1" reads as 4294967295, which
    // DescriptionIsSound later refuses as too many variants. A text such as "two" leaves 0.
    unsigned int u = 0;
    return std::swscanf(lpText, L"%u", &u) == 1 ? u : 0;
}
} // namespace

// Reads until GetBlockLine gives no more lines, so it uses up the part's own block and leaves the
// shared parser behind it, where CConvertData::Load goes on. The result is Res_Ok even for a null
// parser or a block without a known keyword; the names then stay as they were.
Result CConvertPart::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    wchar_t szLine[Parser_LineSize];
    while (lpParser && lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        const wchar_t* v = nullptr;
        if ((v = ValueOf(L"maxname:", szLine)))
            kMaxName = v;
        else if ((v = ValueOf(L"modelname:", szLine)))
            kModelName = v;
        else if ((v = ValueOf(L"material:", szLine)))
            kMaterialName = v;
    }
    return Res_Ok;
}

Result CConvertPart::Save(CFile_Saver* lpSaver)
{
    lpSaver->StartBlock();
    lpSaver->Write(0, L"maxname: %s", Text(kMaxName));
    lpSaver->Write(0, L"modelname: %s", Text(kModelName));
    lpSaver->Write(0, L"material: %s", Text(kMaterialName));
    return lpSaver->EndBlock();
}

// Folder and count values overwrite the members, but parts are appended, so Load on an object that
// already holds parts adds to them. A keyword that does not occur leaves its member alone: a fresh
// object keeps empty folders and 0 variants, and DescriptionIsSound judges those afterwards.
Result CConvertData::Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    wchar_t szLine[Parser_LineSize];
    while (lpParser && lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        const wchar_t* v = nullptr;
        if ((v = ValueOf(L"modelsfolder:", szLine)))
            kModelsFolder = v;
        else if ((v = ValueOf(L"materialsfolder:", szLine)))
            kMaterialsFolder = v;
        else if ((v = ValueOf(L"entityfolder:", szLine)))
            kEntityFolder = v;
        else if ((v = ValueOf(L"attachmentfolder:", szLine)))
            kAttachmentFolder = v;
        else if ((v = ValueOf(L"materials:", szLine)))
            dwNumMaterials = UnsignedOf(v);
        else if (ValueOf(L"addmodel:", szLine))
        {
            CConvertPart* lpPart = kParts.Add();
            // If the part's lines were left unread, this loop would take them as its own and end
            // at the part's closing brace, losing whatever follows in the description.
            CConvertPart kLost; // a part that cannot be kept is still read whole
            (lpPart ? lpPart : &kLost)->Load(lpParser, lpCallback);
        }
    }
    return Res_Ok;
}

Result CConvertData::Save(CFile_Saver* lpSaver)
{
    lpSaver->StartBlock();
    lpSaver->Write(0, L"modelsfolder: %s", Text(kModelsFolder));
    lpSaver->Write(0, L"materialsfolder: %s", Text(kMaterialsFolder));
    lpSaver->Write(0, L"entityfolder: %s", Text(kEntityFolder));
    lpSaver->Write(0, L"attachmentfolder: %s", Text(kAttachmentFolder));
    lpSaver->Write(0, L"materials: %u", static_cast<unsigned int>(dwNumMaterials));
    for (unsigned long i = 0; i < kParts.GetNumItems(); ++i)
    {
        // The part's block has to come directly after this line, since Load hands the parser to
        // the part as soon as it has read the keyword.
        lpSaver->Write(0, L"addmodel:");
        kParts[i]->Save(lpSaver);
    }
    return lpSaver->EndBlock();
}

unsigned long CConvertData::FindPart(const wchar_t* lpObjectName) const
{
    const wchar_t* lpName = lpObjectName ? lpObjectName : L"";
    for (unsigned long i = 0; i < kParts.GetNumItems(); ++i)
    {
        const wchar_t* lpMax = Text(kParts[i]->kMaxName);
        const size_t n = std::wcslen(lpMax);
        if (std::wcsncmp(lpName, lpMax, n) != 0)
            continue;
        // Only the first n characters were compared, so the next one decides: max name Arm takes
        // the objects "Arm" and "Arm 2" but not "Arm2". The index is valid because n characters
        // matched, so at worst it reads the terminator. Parts are tried in the description's order
        // and the first match wins.
        const wchar_t c = lpName[n];
        if (c == 0 || c == L' ' || c == L'\t' || c == L'\n')
            return i;
    }
    return NoPart;
}

// [SECTION] Checks of the description's names

namespace
{
enum : unsigned long
{
    MaxVariants = 26, // a to z: past z the letters give names Windows refuses
};

// A folder below the working folder: no drive, not rooted, no wildcard or
// control character, and no ".." that climbs above it. An empty folder is
// the working folder itself: refused where files are written into it.
bool IsFolderInside(const wchar_t* lpFolder, bool bWritten)
{
    const std::wstring s(lpFolder ? lpFolder : L"");
    if (s.empty())
        return !bWritten;
    if (s[0] == L'\\' || s[0] == L'/')
        return false;
    for (wchar_t c : s)
        if (c < 32 || wcschr(L":*?<>|\"", c))
            return false;
    // Depth counts the named folders entered so far and is tested after each component, not just
    // at the end: "a\..\b" runs 1, 0, 1 and passes, while "a\..\..\b" reaches -1 at its third
    // component and is refused, although it would end at 0. Empty components and "." leave the
    // depth as it is.
    int iDepth = 0;
    size_t dwStart = 0;
    while (dwStart <= s.size())
    {
        size_t dwEnd = s.find_first_of(L"\\/", dwStart);
        if (dwEnd == std::wstring::npos)
            dwEnd = s.size();
        const std::wstring kPart = s.substr(dwStart, dwEnd - dwStart);
        if (kPart == L"..")
            --iDepth;
        else if (!kPart.empty() && kPart != L".")
            ++iDepth;
        if (iDepth < 0)
            return false;
        dwStart = dwEnd + 1;
    }
    return true;
}

// A model title names files: one component without separators, drive or "..".
bool IsModelTitle(const CSys_String& kTitle)
{
    const std::wstring s(Text(kTitle));
    // Two dots are refused anywhere in the title, so "a..b" fails as well, while a single dot as
    // in "sword.v2" passes.
    if (s.empty() || s.find(L"..") != std::wstring::npos)
        return false;
    for (wchar_t c : s)
        if (c < 32 || wcschr(L"\\/:*?<>|\"", c))
            return false;
    return true;
}

// The description's folders and count, each refused with a level-3 line.
bool DescriptionIsSound(const CConvertData& d, const wchar_t* lpPath)
{
    const struct
    {
        const wchar_t* lpKeyword;
        const CSys_String* lpFolder;
        bool bWritten;
    } kFolders[] = {{L"modelsfolder", &d.kModelsFolder, true},
                    {L"materialsfolder", &d.kMaterialsFolder, false},
                    {L"entityfolder", &d.kEntityFolder, true},
                    {L"attachmentfolder", &d.kAttachmentFolder, false}};
    // The checks do not stop at the first problem, so one run logs every folder and count that has
    // to be corrected.
    bool bSound = true;
    for (const auto& f : kFolders)
        if (!IsFolderInside(f.lpFolder->Get(), f.bWritten))
        {
            if (Log)
                Log->Write(Log_Error, L"convert ini file '%.300s': %s is no folder inside the working folder: [%.300s]",
                           lpPath, f.lpKeyword, Text(*f.lpFolder));
            bSound = false;
        }
    // Zero variants pass: the model is then written without any variant's material, and
    // WriteEntities has nothing to do.
    if (d.dwNumMaterials > MaxVariants)
    {
        if (Log)
            Log->Write(Log_Error, L"convert ini file '%.300s': %lu material variants, at most %lu (a to z)", lpPath,
                       d.dwNumMaterials, static_cast<unsigned long>(MaxVariants));
        bSound = false;
    }
    return bSound;
}
} // namespace

// [SECTION] The part's model

namespace
{
// The model of one object: identity axes (its turn stays in the vertices)
// or the parent's frame, material id 0, one list per variant.
bool BuildPartModel(CGraphics_Model& kModel, const Ase& kScene, const Ase::CASEGeomObject& o,
                    const std::vector<unsigned long>& kKept, unsigned long dwGraphNodes, const CConvertData& d,
                    const CConvertPart& kPart)
{
    // The model must arrive empty, because everything below works on mesh 0 and the entities
    // expect variant k at set index k.
    CGraphics_Mesh kEmpty;
    if (kModel.AddMesh(&kEmpty) != Res_Ok)
        return false;
    for (unsigned long k = 0; k < d.dwNumMaterials; ++k)
    {
        // The count taken before the call is the index the new set will have, and the comparison
        // after it shows whether the set was really added. The first set arrives without slots and
        // gets one; later sets arrive with that one slot, so it is reused. Each variant thus ends
        // with exactly one material.
        const unsigned long dwSets = kModel.GetNumMaterialSets();
        kModel.AddMaterialSet();
        CGraphics_Model::CMaterialList* lpList =
            kModel.GetNumMaterialSets() > dwSets ? kModel.GetMaterialSet(dwSets) : nullptr;
        // A new set comes with as many slots as the first one has.
        CGraphics_Model::SMaterial* lpSlot = !lpList                         ? nullptr
                                             : lpList->kMaterials.GetNumItems() ? lpList->kMaterials[0]
                                                                                : lpList->kMaterials.Add();
        if (!lpSlot)
            return false;
        // For materials folder "materials\parts", k = 1 and material "steel" the path is
        // "materials\parts\material_b\steel.material".
        lpSlot->kPath.Write(L"%s\\material_%c\\%s.material", Text(d.kMaterialsFolder), static_cast<wchar_t>(L'a' + k),
                            Text(kPart.kMaterialName));
        if (Log)
            Log->Write(Log_Normal, L"%s", Text(lpSlot->kPath));
    }
    aseimport::SPlacement kAt;
    kAt.p = CDialog_EntityDesign::MaxUnitsToVector(o.Node.vPos);
    kAt.F.Reset();
    const unsigned long q =
        o.strParent.IsClear() ? 0xFFFFFFFF : CDialog_EntityDesign::GetNamedGeometryNodeIndex(
                                                 const_cast<Ase&>(kScene), o.strParent.Get());
    // An object without a parent has q = 0xFFFFFFFF, which fails the first test and keeps the
    // scene position with identity axes. The second test protects the array access. Since
    // dwGraphNodes is 0 without a workspace graph, no parent frame is applied then either.
    if (q < dwGraphNodes && q < kScene.aGeomObjects.GetNumItems())
        AseToParentFrame(kAt.p, kAt.F, kScene.aGeomObjects[q]->Node);
    CGraphics_Mesh& m = *kModel.GetMesh(0);
    aseimport::FillMesh(m, o.Mesh, kKept, kAt);
    TArray<SGraphics_Face>& kFaces = *m.GetFaceList();
    // Each variant's list holds a single slot, so every face has to point at slot 0, whatever
    // FillMesh left there.
    for (unsigned long i = 0; i < kFaces.GetNumItems(); ++i)
        kFaces[i]->dwMaterial = 0;
    m.CalculateTangentsAndBinormals();
    return true;
}
} // namespace

// [SECTION] The variant's entity

namespace
{
typedef CDialog_EntityDesign::Graph Graph;

void SetPanel(Graph::Node& n, int x, int y, int bExtruded)
{
    n.GetDataByName(L"panel_posx", 1)->SetInt(x);
    n.GetDataByName(L"panel_posy", 1)->SetInt(y);
    n.GetDataByName(L"panel_extruded", 1)->SetBool(bExtruded);
    n.GetDataByName(L"panel_name", 1)->SetString(L"");
}

// "Scene Root", "Entity" under it at the origin with the identity axes,
// "Mesh" of the model with the variant's material set under that.
bool BuildEntityGraph(Graph& g, const wchar_t* lpModelFile, unsigned long dwVariant)
{
    // The order of the three calls fixes the node indices 0, 1 and 2, and the AddLink calls below
    // name their parents by those numbers. Adding a node in between would mean renumbering the
    // links.
    Graph::Node* r = g.Add();
    Graph::Node* e = g.Add();
    Graph::Node* m = g.Add();
    if (!r || !e || !m)
        return false;
    *r->GetName() = L"Scene Root";
    SetPanel(*r, 920, 380, 0);
    *e->GetName() = L"Entity";
    e->AddLink(0, 0, 0);
    // Twelve values in the order of GetEntitySpaceArgument: the position first, then the three
    // axes, each a unit vector.
    const float kSpace[NumEntitySpaceArguments] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (unsigned long i = 0; i < NumEntitySpaceArguments; ++i)
        e->GetDataByName(GetEntitySpaceArgument(i), 1)->SetFloat(kSpace[i]);
    e->GetDataByName(L"nodename", 1)->SetString(L"");
    SetPanel(*e, 560, 380, 0);
    *m->GetName() = L"Mesh";
    m->AddLink(1, 0, 0);
    CSys_Argument* a = m->GetDataByName(L"modelfile", 1);
    a->SetString(lpModelFile);
    a->SetUserData(1);
    // Works as a set index because BuildPartModel adds the sets in variant order: the entity under
    // "material_c" shows set 2.
    m->GetDataByName(L"materialsetindex", 1)->SetInt(static_cast<int>(dwVariant));
    m->GetDataByName(L"submodel", 1)->SetInt(0);
    m->GetDataByName(L"nodename", 1)->SetString(L"");
    SetPanel(*m, 180, 380, 1);
    return true;
}

// The graph file as the node workspace saves it; false when it was not written.
bool SaveEntityFile(Graph& g, const wchar_t* lpPath)
{
    CFile_Saver kSaver;
    if (kSaver.SaveReplacing(lpPath, 0) != Res_Ok)
        return false;
    kSaver.StartBlock();
    kSaver.Write(0, L"addgraph:");
    g.Save(&kSaver);
    kSaver.EndBlock();
    // The writes above are not checked one by one; success is what Close reports, so it must be
    // called before the result is known.
    return kSaver.Close() == Res_Ok;
}

void WriteEntities(const CConvertData& d, const CConvertPart& kPart, const wchar_t* lpModelFile)
{
    for (unsigned long k = 0; k < d.dwNumMaterials; ++k)
    {
        const wchar_t c = static_cast<wchar_t>(L'a' + k);
        if (Log)
            Log->Write(Log_Normal, L"saving entity: [%s\\material_%c\\%s.entity]", Text(d.kEntityFolder), c,
                       Text(kPart.kModelName));
        // The graph is built before the disk is touched, so a variant whose nodes could not be
        // added leaves neither folder nor file behind.
        Graph g;
        if (!BuildEntityGraph(g, lpModelFile, k))
            continue;
        CSys_String kFolder, kPath;
        kFolder.Write(L"%s\\material_%c", Text(d.kEntityFolder), c);
        if (Log)
            Log->Write(Log_Normal, L"creating folder: %s", Text(kFolder));
        // A result of 0 does not stop the save, because CreateFolderInWorkingFolder also gives 0
        // for a folder that already exists.
        if (!CDialog_EntityDesign::CreateFolderInWorkingFolder(kFolder.Get()) && Log)
            Log->Write(Log_Normal, L"...failed");
        kPath.Write(L"%s\\material_%c\\%s.entity", Text(d.kEntityFolder), c, Text(kPart.kModelName));
        if (Log)
            Log->Write(Log_Normal, L"saving entity: %s", Text(kPath));
        if (!SaveEntityFile(g, kPath.Get()) && Log)
            Log->Write(Log_Normal, L"...failed");
    }
}
} // namespace

// [SECTION] ConvertResourcesForHierarchicalModel

int CDialog_EntityDesign::CreateFolderInWorkingFolder(const wchar_t* lpFolder)
{
    if (!lpFolder || !lpFolder[0])
        return 0;
    wchar_t szWorking[MAX_PATH] = L"";
    const DWORD n = GetCurrentDirectoryW(MAX_PATH, szWorking);
    // With a buffer that is too small the call returns the size it needs, so a value of MAX_PATH
    // or more means szWorking holds no usable path.
    if (n == 0 || n >= MAX_PATH)
        return 0;
    std::wstring kFull = std::wstring(szWorking) + L"\\" + lpFolder;
    // SHCreateDirectoryExW wants a fully qualified path with backslashes, while the description
    // may use either separator. It creates missing folders in between too, so
    // "entities\parts\material_a" needs one call.
    for (wchar_t& c : kFull)
        if (c == L'/')
            c = L'\\';
    return SHCreateDirectoryExW(nullptr, kFull.c_str(), nullptr) == ERROR_SUCCESS ? 1 : 0;
}

// Returns Res_Ok in every case, also when the description does not load or is refused; what went
// wrong can be seen only in the log.
Result CDialog_EntityDesign::ConvertResourcesForHierarchicalModel(CFileFormat_Ase& kScene, const wchar_t* lpDescription)
{
    const wchar_t* lpPath = lpDescription ? lpDescription : L"";
    CConvertData d;
    if (d.LoadFromFile(lpPath, nullptr) != Res_Ok)
    {
        if (Log)
            Log->Write(Log_Header3, L"failed to load convert ini file: '%s'", lpPath);
        return Res_Ok;
    }
    if (!DescriptionIsSound(d, lpPath))
        return Res_Ok;
    for (const CSys_String* f : {&d.kModelsFolder, &d.kMaterialsFolder, &d.kEntityFolder, &d.kAttachmentFolder})
    {
        if (Log)
            Log->Write(Log_Header3, L"create folder: [%s]", Text(*f));
        CreateFolderInWorkingFolder(f->Get());
    }
    if (Log)
        Log->Write(Log_Header3, L"Converting ASE Hierarchy models");
    const unsigned long dwGraphNodes = GetGraph() ? GetGraph()->GetNumItems() : 0;
    for (unsigned long i = 0; i < kScene.aGeomObjects.GetNumItems(); ++i)
    {
        const Ase::CASEGeomObject& o = *kScene.aGeomObjects[i];
        // Objects without texture vertices or texture faces are left out before their name is
        // looked up, and without a log line.
        if (!o.Mesh.aTVertices.GetNumItems() || !o.Mesh.aTFaces.GetNumItems())
            continue;
        const unsigned long dwPart = d.FindPart(o.strName.Get());
        if (dwPart == CConvertData::NoPart)
            continue;
        const CConvertPart& kPart = *d.kParts[dwPart];
        if (!IsModelTitle(kPart.kModelName))
        {
            if (Log)
                Log->Write(Log_Error, L"...part %lu refused: its model name is no file title: [%.300s]", dwPart,
                           Text(kPart.kModelName));
            continue;
        }
        // Worked out before the model is built, so an object with no face left produces neither a
        // model nor entities.
        const std::vector<unsigned long> kKept = aseimport::KeptFaces(o.Mesh);
        if (kKept.empty())
        {
            if (Log)
                Log->Write(Log_Error, L"...object %lu skipped: no face is left to write", i);
            continue;
        }
        if (Log)
            Log->Write(Log_Header3, L"saving model: [%s\\%s.model], materials = %d", Text(d.kModelsFolder),
                       Text(kPart.kModelName), static_cast<int>(d.dwNumMaterials));
        CGraphics_Model kModel;
        if (!BuildPartModel(kModel, kScene, o, kKept, dwGraphNodes, d, kPart))
            continue;
        // This one text is both the file the model is saved to and the "modelfile" value in each
        // entity, so the two cannot drift apart.
        CSys_String kModelFile;
        kModelFile.Write(L"%s\\%s.model", Text(d.kModelsFolder), Text(kPart.kModelName));
        if (Log)
            Log->Write(Log_Normal, L"...converting: %s", Text(kModelFile));
        if (kModel.SaveToFile(kModelFile.Get()) != Res_Ok && Log)
            Log->Write(Log_Error, L"...could not save the model: [%s]", Text(kModelFile));
        WriteEntities(d, kPart, kModelFile.Get());
    }
    return Res_Ok;
}
