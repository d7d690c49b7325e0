// Animation optimisation: the scalar component lines of the ASE animation
// import merged into one linear vector line each, file by file.
#include "plugin_entity_import_optimize.h"

#include "plugin_entity_import_animation.h"

#include "core_gui_sequencer.h"
#include "core_system_log.h"

#include <cwchar>
#include <string>

typedef CSys_ChannelSetData::CGroup Group;
typedef CSys_ChannelSetData::CLine Line;

// [SECTION] The walk and the component copy

CTreeOptimize::CTreeOptimize() { aFiles.SetGrowStep(128); }

Result CTreeOptimize::OnFile(const wchar_t* lpFolder, const wchar_t* lpName, const wchar_t* lpExtension, void*)
{
    if (!lpExtension || _wcsicmp(lpExtension, L".animation") != 0)
        return Res_Ok;
    if (CSys_String* lpPath = aFiles.Add())
        lpPath->Write(L"%s\\%s", lpFolder, lpName);
    return Res_Ok;
}

Result CopyLineComponent(Group* lpGroup, unsigned long dwTargetLine, unsigned long dwTargetComponent,
                         unsigned long dwSourceLine, unsigned long dwSourceComponent)
{
    if (!lpGroup || dwTargetComponent >= 4 || dwSourceComponent >= 4)
        return Res_Error;
    Line* t = lpGroup->kLines.Get(dwTargetLine);
    Line* s = lpGroup->kLines.Get(dwSourceLine);
    if (!t || !s)
        return Res_Error;
    TArray<TChannelList<float, 4>::SData>* lpTarget = t->kChannel.GetData();
    TArray<TChannelList<float, 4>::SData>* lpSource = s->kChannel.GetData();
    if (lpTarget->GetNumItems() != lpSource->GetNumItems())
        return Res_Error;
    for (unsigned long k = 0; k < lpTarget->GetNumItems(); ++k)
        (*lpTarget)[k]->fValue[dwTargetComponent] = (*lpSource)[k]->fValue[dwSourceComponent];
    return Res_Ok;
}

// [SECTION] Merging a group

namespace
{
const unsigned long NoLine = 0xFFFFFFFF;
const wchar_t* const kAxes[3] = {L"vs_right", L"vs_up", L"vs_front"};

const wchar_t* TitleOf(const Line* l) { return l && l->kTitle.Get() ? l->kTitle.Get() : L""; }

unsigned long FindLine(Group* g, const std::wstring& kName)
{
    for (unsigned long l = 0; l < g->kLines.GetNumItems(); ++l)
        if (kName == TitleOf(g->kLines[l]))
            return l;
    return NoLine;
}

unsigned long KeysOf(Group* g, unsigned long l) { return g->kLines[l]->kChannel.GetData()->GetNumItems(); }

// The name with its last character replaced.
std::wstring Sibling(const std::wstring& kName, wchar_t c) { return kName.substr(0, kName.size() - 1) + c; }

// Whether the "_y" or "_z" line of the vector of line l has another key count.
bool Mismatched(Group* g, unsigned long l)
{
    const std::wstring kName = TitleOf(g->kLines[l]);
    for (wchar_t c : {L'y', L'z'})
    {
        const unsigned long o = FindLine(g, Sibling(kName, c));
        if (o != NoLine && KeysOf(g, o) != KeysOf(g, l))
            return true;
    }
    return false;
}

// Whether the three axes are to stay unmerged: the engine takes them only
// together, so one mismatched axis keeps all three as they are.
bool AxesMismatched(Group* g)
{
    for (const wchar_t* lpAxis : kAxes)
    {
        const unsigned long l = FindLine(g, std::wstring(lpAxis) + L"_x");
        if (l != NoLine && Mismatched(g, l))
            return true;
    }
    return false;
}

bool IsAxisLine(const std::wstring& kName)
{
    for (const wchar_t* lpAxis : kAxes)
        if (kName == std::wstring(lpAxis) + L"_x")
            return true;
    return false;
}

// The ordered delete of a component line; the line that took its place
// goes to the end of the group.
void RemoveComponentLine(Group* g, unsigned long l)
{
    g->kLines.Delete(l);
    if (l < g->kLines.GetNumItems())
        g->kLines.SendToEnd(l);
}

void MergeLine(Group* g, unsigned long l)
{
    Line* x = g->kLines[l];
    const std::wstring kName = TitleOf(x);
    x->dwControllerType = CSys_ChannelSetData::Controller_FloatLinear4;
    if (kName.size() > 2)
        x->kTitle = kName.substr(0, kName.size() - 2).c_str();
    CopyLineComponent(g, l, 0, l, 3);
    const unsigned long y = FindLine(g, Sibling(kName, L'y'));
    if (y != NoLine)
        CopyLineComponent(g, l, 1, y, 3);
    const unsigned long z = FindLine(g, Sibling(kName, L'z'));
    if (z != NoLine)
        CopyLineComponent(g, l, 2, z, 3);
    if (y != NoLine)
        RemoveComponentLine(g, y);
    const unsigned long z2 = FindLine(g, Sibling(kName, L'z'));
    if (z2 != NoLine)
        RemoveComponentLine(g, z2);
}

bool EndsWithX(const std::wstring& s) { return s.size() >= 2 && s.compare(s.size() - 2, 2, L"_x") == 0; }

// Merges every "_x" line of the group; true when one was merged.
bool OptimizeGroup(Group* g, const wchar_t* lpFile)
{
    bool bChanged = false;
    const bool bKeepAxes = AxesMismatched(g);
    for (unsigned long l = 0; l < g->kLines.GetNumItems(); ++l)
    {
        const std::wstring kName = TitleOf(g->kLines[l]);
        if (!EndsWithX(kName))
            continue;
        const bool bAxis = IsAxisLine(kName);
        if ((bAxis && bKeepAxes) || Mismatched(g, l))
        {
            if (Log)
                Log->Write(Log_Warning, L"Optimize Animations: %s, group [%s] line [%s]: %s", lpFile,
                           g->kTitle.Get() ? g->kTitle.Get() : L"", kName.c_str(),
                           bAxis ? L"the axes' key counts differ; the three axes are left unmerged"
                                 : L"the components' key counts differ; left unmerged");
            continue;
        }
        MergeLine(g, l);
        bChanged = true;
    }
    return bChanged;
}
} // namespace

// [SECTION] OptimizeAnimations

Result CDialog_EntityDesign::OptimizeAnimations(const wchar_t* lpPath, CGui_Sequencer* lpSequencer)
{
    if (Log)
        Log->Write(Log_Header3, L"Optimizing Animations");
    const std::wstring kFolder = AnimationFolderOf(lpPath);
    if (kFolder.empty() || !lpSequencer)
        return Res_Ok;
    CTreeOptimize kTree;
    unsigned long dwCount = 0;
    kTree.StartParsing(kFolder.c_str(), CFile_TreeParser::Flag_Files, &dwCount, nullptr);
    for (unsigned long i = 0; i < kTree.aFiles.GetNumItems(); ++i)
    {
        const wchar_t* lpFile = kTree.aFiles[i]->Get();
        if (!lpFile || lpSequencer->LoadFromFile(lpFile, nullptr) != Res_Ok)
            continue;
        CSys_ChannelSetData* lpSet = lpSequencer->GetSetData();
        bool bChanged = false;
        for (unsigned long g = 0; lpSet && g < lpSet->GetNumGroups(); ++g)
            bChanged |= OptimizeGroup(lpSet->GetGroup(g), lpFile);
        // Only a merged file is written, and replaced only by a complete write.
        if (bChanged && lpSequencer->SaveToFile(lpFile) != Res_Ok && Log)
            Log->Write(Log_Error, L"Optimize Animations: cannot write %s; the file is left as it was", lpFile);
    }
    return Res_Ok;
}
