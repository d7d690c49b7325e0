// CKyr_Entity: one placed object of a level. It names the composite file
// (an entity graph) it is built from, where it stands, its name and guid,
// its script and its flags, and points at the engine tree built from it
// while its sector is active.
//
// The record's file form (inside "level.level_data", one block per
// instance) is read by Load and written by Save; the level owns the lists
// of composite files and script files that the indices point into.
#pragma once

#include "ulmex_kyr_api.h"

#include <string>
#include <unordered_map>

#include "core_math_vectorspace.h"
#include "core_scriptsystem_scriptedobject.h"
#include "core_system_datanode.h"
#include "core_system_guid.h"
#include "core_system_string.h"
#include "core_templates.h"
#include "core_templates_graph.h"
#include "ulmex_entitymanager.h"

class CFile_Parser;
class CFile_Saver;
class CFile_IOCallback;

// One composite file of a level: its entity graph (empty until first
// needed, then kept for the level's life) and its path.
struct ULMEX_KYR_API SCompositeFile
{
    TGraph<CSys_DataNode> kGraph;
    CSys_String strPath;
};

// A path -> first index lookup over a level's composite list, so that
// loading many instances does not scan the list for each. It follows the
// list by itself: entries appended since the last call are indexed on the
// next one, and a list that shrank is indexed again.
class ULMEX_KYR_API CKyr_CompositeLookup
{
public:
    CKyr_CompositeLookup() : dwIndexed(0) {}
    // The first entry whose path equals lpPath (CompareStrings), else
    // 0xFFFFFFFF.
    unsigned long Find(TPArray<SCompositeFile>& kList, const wchar_t* lpPath);
    // The first equal entry, else a new entry with that path appended (no
    // graph loaded); 0xFFFFFFFF when the list cannot grow.
    unsigned long FindOrAdd(TPArray<SCompositeFile>& kList, const wchar_t* lpPath);
    Result Clear();

private:
    void _Follow(TPArray<SCompositeFile>& kList);

    std::unordered_map<std::wstring, unsigned long> kIndex;
    unsigned long dwIndexed;
};

class ULMEX_KYR_API CKyr_Entity : public CEngine_ScriptedObject
{
public:
    typedef TNode<CEngine_EntityManager::CEM_Entity> EntityNode;

    // The "addflag:" words' bits. 0x1000 has no word: the game program sets
    // it on dynamic entities it drives itself. "editorhelper" and
    // "donotraycastunlessscripted" share 0x4000.
    enum Flag : unsigned long
    {
        Flag_Dynamic = 0x1,
        Flag_Moveable = 0x2,
        Flag_Temporary = 0x4,
        Flag_Timed = 0x8,
        Flag_DestroyOnAnimEnd = 0x10,
        Flag_LocalPlayer = 0x20,
        Flag_NoRaycast = 0x40,
        Flag_NoCastShadows = 0x80,
        Flag_NoReceiveShadows = 0x100,
        Flag_DoesNotGlow = 0x200,
        Flag_Colider = 0x400,
        Flag_AlphaBlended = 0x800,
        Flag_DrivenByProgram = 0x1000,
        Flag_ManualActivation = 0x2000,
        Flag_EditorHelper = 0x4000,
        Flag_DoNotRaycastUnlessScripted = 0x4000,
    };
    enum
    {
        NameLength = 64
    };
    enum
    {
        MaxScriptPath = 2048
    };

    CKyr_Entity();
    ~CKyr_Entity() override;

    // Destroy, then the block's lines in any order: "addvs:", "addcompositefile:"
    // (the first equal path of the list, else appended), "addguid:",
    // "addname:" (63 characters kept), "addscript:" (always a new entry of
    // the script list), "addflag:" (the first matching word of the table;
    // other words are ignored). Other lines are skipped, a block behind one
    // is read and dropped. With a lookup it finds composite paths through
    // it. 1.
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback, TPArray<SCompositeFile>& kComposites,
                TPArray<CSys_String>& kScripts, CKyr_CompositeLookup* lpLookup);
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback, TPArray<SCompositeFile>& kComposites,
                TPArray<CSys_String>& kScripts)
    {
        return Load(lpParser, lpCallback, kComposites, kScripts, nullptr);
    }
    // One block: "addvs:" and the placement, "addcompositefile:", "addname:",
    // "addguid:", "addscript:" (the loaded script's path without its first
    // five characters, no line for a path of five or fewer; without a
    // loaded script the "scriptfile" text of the composite's "Scene Root",
    // when not empty), then one "addflag:" line per set flag in the order
    // dynamic, moveable, temporary, editorhelper, noraycast, nocastshadows,
    // noreceiveshadows, doesnotglow, colider, alphablended,
    // manualactivation, donotraycastunlessscripted. Timed,
    // destroyonanimend and localplayer are never written. 0 when the block
    // cannot be opened.
    Result Save(CFile_Saver* lpSaver, SCompositeFile* lpComposite, CEngine_ScriptSystem* lpScriptSystem);
    // Composite -1, placement reset, name empty, no node, flags 0, script
    // -1, script data and script destroyed. 1.
    Result Destroy();

    int IsDynamic() const { return (dwFlags & Flag_Dynamic) ? 1 : 0; }
    int IsMoveable() const { return (dwFlags & Flag_Moveable) ? 1 : 0; }
    int IsTemporary() const { return (dwFlags & Flag_Temporary) ? 1 : 0; }
    int IsTimed() const { return (dwFlags & Flag_Timed) ? 1 : 0; }
    int IsNoRaycast() const { return (dwFlags & Flag_NoRaycast) ? 1 : 0; }
    int IsManuallyActivated() const { return (dwFlags & Flag_ManualActivation) ? 1 : 0; }
    // 1 for a "manualactivation" entity the game or a script has not yet
    // switched on by hand (CKyr_Level::ActivateEntity with the manual
    // switch 1): outside the editor the level neither draws it nor lets a
    // ray hit it. Every other entity: 0.
    int IsWaitingForActivation() const;
    int IsEditorHelper() const { return (dwFlags & Flag_EditorHelper) ? 1 : 0; }
    int IsDoNotRaycastUnlessScripted() const { return (dwFlags & Flag_DoNotRaycastUnlessScripted) ? 1 : 0; }
    int DoesHaveScript() const { return iScriptFile != -1 ? 1 : 0; }

    CEngine_ScriptedObject* GetScriptedObject() { return this; }
    // With script data the script system runs that event of it and 1;
    // otherwise 0.
    Result ExecuteScriptEvent(unsigned long dwEvent, unsigned long dwParameter);

    const wchar_t* GetName() const { return szName; }
    // Cut to 63 characters; null empties it. 1.
    Result SetName(const wchar_t* lpName);
    CMath_VectorSpace* GetVS() { return &vsPlacement; }
    CSys_Guid& GetGuid() { return kGuid; }
    int GetCompositeIndex() const { return iCompositeFile; }
    Result SetCompositeIndex(int iIndex)
    {
        iCompositeFile = iIndex;
        return Res_Ok;
    }
    unsigned long GetFlags() const { return dwFlags; }
    Result SetFlags(unsigned long dwValue)
    {
        dwFlags = dwValue;
        return Res_Ok;
    }
    int GetScriptIndex() const { return iScriptFile; }
    Result SetScriptIndex(int iIndex)
    {
        iScriptFile = iIndex;
        return Res_Ok;
    }
    EntityNode* GetEntity() const { return lpEntity; }
    Result SetEntity(EntityNode* lpNode)
    {
        lpEntity = lpNode;
        return Res_Ok;
    }

    // The bit of an "addflag:" word (the first match of the table), 0 for
    // an unknown word.
    static unsigned long GetFlagForWord(const wchar_t* lpWord);
    // The path of a script resource as the file names it: without its first
    // five characters, or null for a path of five characters or fewer.
    static const wchar_t* GetSavedScriptPath(const wchar_t* lpPath);

    wchar_t szName[NameLength];
    CMath_VectorSpace vsPlacement;
    CSys_Guid kGuid;
    int iCompositeFile; // index in the level's composite files, -1 none
    unsigned long dwFlags;
    int iScriptFile; // index in the level's script files, -1 none
    EntityNode* lpEntity;
    // Set once the entity was switched on by hand; not saved: a level
    // loaded anew waits again, and the game or its scripts switch on what
    // its records say is there.
    int bActivatedByHand;

protected:
    Result _SaveScriptLine(CFile_Saver* lpSaver, SCompositeFile* lpComposite, CEngine_ScriptSystem* lpScriptSystem);
};
