// "level.level_data": the level's script and its instances, the composite
// files and the trees built at load.
#include "ulmex_kyr_level.h"

#include "core_effects_system.h"
#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_graphics_system.h"
#include "core_scriptsystem_system.h"
#include "core_system_language.h"
#include "core_system_log.h"
#include "core_system_loglevels.h"
#include "core_system_memory.h"
#include "core_system_text.h"
#include "core_system_timer.h"
#include "ulmex_kyr_level_blocks.h"
#include "ulmex_physics_system.h"

#include <cwchar>

namespace
{
// Indexed by CounterKind, so the order must follow that enumeration. Each text is used directly as
// a format and must hold exactly one %d. A counter added without a text here would leave a null
// pointer at the end of the table.
const wchar_t* const kCounterNames[CEngine_EntityManager::NumCounters] = {
    L"Number of entities: %d", L"Number of meshes: %d",     L"Number of sounds: %d",
    L"Number of lights: %d",   L"Number of effects: %d",    L"Number of spring systems: %d",
    L"Number of flares: %d",   L"Number of areas: %d",      L"Number of physics primitives: %d",
    L"Number of rays: %d",     L"Number of projectors: %d", L"Number of trailcasters: %d",
};

// Gives an empty text instead of null for a missing language or key, so the result can go straight
// into a %s. The pointer refers to the language object's own string and is not a copy.
const wchar_t* LanguageText(CSys_Language* lpLanguage, const wchar_t* lpKey)
{
    CSys_String* lpText = lpLanguage ? lpLanguage->GetText(lpKey) : nullptr;
    return lpText && lpText->Get() ? lpText->Get() : L"";
}

// Log and progress formats use %d, which expects an int, while the counts are unsigned long.
int Count(unsigned long dwValue) { return static_cast<int>(dwValue); }

// Progress at most once per interval (milliseconds); the first call writes.
struct SPacer
{
    explicit SPacer(unsigned long dwMs) : dwInterval(dwMs), dwLast(0), bFirst(true) {}
    // A true answer also restarts the interval, so the caller should write its progress whenever
    // it gets one.
    bool Due()
    {
        const unsigned long dwNow = Sys_GetTimerMilliseconds();
        // The unsigned difference stays right when a 32-bit timer wraps: from 0xFFFFFFF0 to 0x10
        // it gives 32 milliseconds. The first-call flag is needed because dwLast holds no real
        // time yet.
        if (!bFirst && dwNow - dwLast < dwInterval)
            return false;
        bFirst = false;
        dwLast = dwNow;
        return true;
    }
    unsigned long dwInterval;
    unsigned long dwLast;
    bool bFirst;
};
} // namespace

// ---- Reading ------------------------------------------------------------------

Result CKyr_Level::_ReadLevelBlock(CFile_Parser* lpParser, CFile_IOCallback* lpCallback, CSys_String& kScriptPath)
{
    wchar_t szLine[Parser_LineSize];
    unsigned long dwDropped = 0;
    int bOpened = 0;
    // With a null parser the loop never runs, and the level is simply read as empty.
    while (lpParser && lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        if (!szLine[0])
            continue; // a blank line
        // The first opening line is taken as the level's own and passed over. A later one belongs
        // to an entry this reader does not know, and its block is skipped whole so that its lines
        // are not read as level entries.
        if (kyrlevel::IsOpen(szLine))
        {
            if (bOpened)
                kyrlevel::SkipOpenedBlock(lpParser); // a block behind a line we do not know
            bOpened = 1;
            continue;
        }
        // An entry before any opening line means the caller has already consumed the level's own,
        // so the next opening line must count as a foreign block.
        bOpened = 1;
        if (RecognizeWord(L"addscript:", szLine))
        {
            const wchar_t* lpPath = kyrlevel::Rest(szLine, L"addscript:");
            if (std::wcslen(lpPath) > CKyr_Entity::MaxScriptPath)
                kyrlevel::Out()->Write(Log_Error, L"CKyr_Level: level script path cut to %d characters",
                                       static_cast<int>(CKyr_Entity::MaxScriptPath));
            // The copy is cut to MaxScriptPath characters and terminated by hand, because wcsncpy
            // leaves a path of that length or more without an end. If several addscript lines
            // occur, the last one wins.
            wchar_t szPath[CKyr_Entity::MaxScriptPath + 1];
            std::wcsncpy(szPath, lpPath, CKyr_Entity::MaxScriptPath);
            szPath[CKyr_Entity::MaxScriptPath] = 0;
            kScriptPath = szPath;
        }
        else if (RecognizeWord(L"addcompositeinstance:", szLine))
        {
            CKyr_Entity* lpInstance = kInstances.Add();
            if (!lpInstance)
            {
                // Read whole, so that none of its lines is taken for the level's.
                kyrlevel::SkipBlock(lpParser);
                ++dwDropped;
                continue;
            }
            // The slot is cleared before it is filled, as in AddCompositeEntity. Load receives the
            // shared file lists because an instance refers to its composite and script by index
            // into them.
            lpInstance->Destroy();
            lpInstance->Load(lpParser, lpCallback, kCompositeFiles, kScriptFiles, &kCompositeLookup);
        }
    }
    // Dropped instances are counted and reported once, rather than with one log line each.
    if (dwDropped)
        kyrlevel::Out()->Write(Log_Error, L"CKyr_Level: %d instances beyond the first %d not loaded", Count(dwDropped),
                               static_cast<int>(MaxInstances));
    return Res_Ok;
}

// Load calls this before and after the composites are built, so the difference between the two
// listings shows what the building created.
Result CKyr_Level::_LogEntityCounts()
{
    for (unsigned long i = 0; i < CEngine_EntityManager::NumCounters; ++i)
        kyrlevel::Out()->Write(
            Log_Normal, kCounterNames[i],
            Count(kEntityManager.GetCreationCounter(static_cast<CEngine_EntityManager::CounterKind>(i)).dwCount));
    return Res_Ok;
}

// Creates the level's own script first, then those of the instances. The trees must already be
// built, because each instance's entity is sent to the parent before its script is made.
Result CKyr_Level::_CreateScripts(const CSys_String& kScriptPath)
{
    CEngine_ScriptSystem* lpScripts = GetScriptSystem();
    if (!kScriptPath.IsClear())
    {
        CreateScript(lpScripts, kScriptPath.Get());
        CreateScriptData(lpScripts);
    }
    for (unsigned long i = 0; i < kInstances.GetNumItems(); ++i)
    {
        CKyr_Entity& kInstance = kInstances[i];
        // -1 marks an instance without a script file; any other value is used as an index into
        // kScriptFiles.
        if (kInstance.iScriptFile == -1)
            continue;
        // The parent gets message 6 with the entity before the script is created, and message 5
        // with the script data once that exists. AddCompositeEntity keeps the same order.
        SendMessageToParent(6, 0, kInstance.lpEntity);
        kInstance.CreateScript(lpScripts, kScriptFiles[kInstance.iScriptFile]->Get());
        kInstance.CreateScriptData(lpScripts);
        SendMessageToParent(5, 0, kInstance.GetScriptData());
    }
    return Res_Ok;
}

// Replaces the current level: clear, make the sector grid, read the instance records, build trees,
// then create scripts. The order matters, since hanging a tree puts its root into a sector and
// scripts are announced with the built entities. Failures along the way are logged, and the result
// is Res_Ok regardless.
Result CKyr_Level::Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    if (lpCallback)
        lpCallback->Begin();
    Destroy();
    _CreateSectorGrid();
    CSys_Timer kLoadTimer;
    kLoadTimer.Reset();
    // Room for all instances is reserved once, before any are read. Roots keep a pointer to their
    // instance, so these records must not move while trees exist. A failed allocation is logged
    // and loading goes on.
    if (kInstances.Allocate(MaxInstances) != Res_Ok)
        kyrlevel::Out()->Write(Log_Error, L"CKyr_Level: no memory for %d instances", static_cast<int>(MaxInstances));
    CSys_String kScriptPath;
    _ReadLevelBlock(lpParser, lpCallback, kScriptPath);
    _LogEntityCounts();
    // GetAndReset restarts the timer, so each of these lines reports its own stage and not the
    // time since the start.
    kyrlevel::Out()->Write(Log_Normal, L"level entity list loaded in %f seconds", kLoadTimer.GetAndReset());
    _CreateLevelFromComposites(lpCallback);
    _LogEntityCounts();
    const unsigned long n = kInstances.GetNumItems();
    kyrlevel::Out()->Write(Log_Normal, L"composites generated in %f seconds", kLoadTimer.GetAndReset());
    // The shift by 12 equals n * 256 / 1048576, megabytes at 256 bytes per record, rounded down:
    // 10000 instances show as 2.
    kyrlevel::Out()->Write(Log_Normal, L"num composites [%d] x composite size [%d] ~= %d mb", Count(n),
                           static_cast<int>(CompositeRecordSize), Count(n >> 12));
    kyrlevel::Out()->Write(Log_Normal, L"num composites [%d]", Count(n));
    kyrlevel::Out()->Write(Log_Normal, L"num script files [%d]", Count(kScriptFiles.GetNumItems()));
    kyrlevel::Out()->Write(Log_Normal, L"num composite files [%d]", Count(kCompositeFiles.GetNumItems()));
    kyrlevel::Out()->Write(Log_Normal, L"num dynamic entities [%d]", Count(kDynamicEntities.GetNumItems()));
    kyrlevel::Out()->Write(Log_Normal, L"num active sectors [%d]", Count(kActiveSectors.GetNumItems()));
    kyrlevel::Out()->Write(Log_Normal, L"num cached models [%d]", Count(kCachedModels.GetNumItems()));
    kyrlevel::Out()->Write(Log_Normal, L"num cached areas [%d]", Count(kCachedAreas.GetNumItems()));
    _CreateScripts(kScriptPath);
    kyrlevel::Out()->Write(Log_Normal, L"scripts generated in %f seconds", kLoadTimer.GetAndReset());
    // Sent last, when the trees and scripts of the load have been processed.
    SendMessageToParent(0, 0, nullptr);
    if (lpCallback)
        lpCallback->End();
    return Res_Ok;
}

// ---- Writing ------------------------------------------------------------------

Result CKyr_Level::Save(CFile_Saver* lpSaver)
{
    // A block that cannot be started ends the save before anything else is written.
    if (!lpSaver || lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    ScriptHandle hScript = GetScript();
    CEngine_ScriptSystem* lpScripts = GetScriptSystem();
    if (hScript.IsValid() && lpScripts && lpScripts->GetScriptManager())
    {
        CSys_String kPath;
        // The path comes from the live script object, not from the text read at load, so a script
        // changed since then is the one saved.
        lpScripts->GetScriptManager()->GetObjectPathAndName(hScript, kPath);
        const wchar_t* lpSaved = CKyr_Entity::GetSavedScriptPath(kPath.Get());
        // A null result means there is no path to save, and the line is left out; the reader then
        // leaves the level without a script.
        if (lpSaved)
            lpSaver->Write(0, L"addscript: %s", lpSaved);
    }
    for (unsigned long i = 0; i < kInstances.GetNumItems(); ++i)
    {
        CKyr_Entity& kInstance = kInstances[i];
        // The keyword stands alone on its line and the instance's own data follows, which is the
        // form _ReadLevelBlock expects before it calls Load on a new instance.
        lpSaver->Write(0, L"addcompositeinstance:");
        // The sign is tested before the cast, since -1 would otherwise become a huge index. An
        // instance without a composite is saved with a null file.
        SCompositeFile* lpComposite = kInstance.iCompositeFile >= 0
                                          ? kCompositeFiles.Get(static_cast<unsigned long>(kInstance.iCompositeFile))
                                          : nullptr;
        kInstance.Save(lpSaver, lpComposite, lpScripts);
    }
    lpSaver->EndBlock();
    return Res_Ok;
}

// ---- Composites ---------------------------------------------------------------

unsigned long CKyr_Level::_GetCompositeIndex(const wchar_t* lpPath)
{
    // Finds the path's entry or adds one, so a path is listed once and instances can share its
    // graph. 0xFFFFFFFF means a null path or no room. A new entry holds just the path; its graph
    // is loaded later.
    if (!lpPath)
        return 0xFFFFFFFF;
    // Counts down with an unsigned index: three entries are visited as 2, 1, 0, and an empty list
    // is not entered. The newest entries are tried first.
    for (unsigned long i = kCompositeFiles.GetNumItems(); i-- > 0;)
        if (CompareStrings(kCompositeFiles[i]->strPath.Get(), lpPath))
            return i;
    SCompositeFile* lpFile = kCompositeFiles.Add();
    if (!lpFile)
        return 0xFFFFFFFF;
    lpFile->strPath = lpPath;
    return kCompositeFiles.GetNumItems() - 1;
}

Result CKyr_Level::_LoadCompositeEntityFromFile(unsigned long dwIndex)
{
    SCompositeFile* lpFile = kCompositeFiles.Get(dwIndex);
    if (!lpFile)
        return Res_Error;
    // A graph that already holds items is kept. Res_Ok does not prove that the file was read, so
    // _BuildInstanceTree checks the item count again.
    if (!lpFile->kGraph.GetNumItems())
        lpFile->kGraph.LoadFromFile(lpFile->strPath.Get(), nullptr);
    return Res_Ok;
}

Result CKyr_Level::_AddCompositeEntity(EntityNode* lpTree, CMath_VectorSpace* lpSpace, CKyr_Entity* lpInstance)
{
    // The 0 has every top node's box calculated, as nothing is assumed about the tree passed in.
    return _HangTree(lpTree, lpSpace, lpInstance, 0);
}

// Puts a chain of top nodes under a fresh root taken from the entity manager, gives the root its
// owner and placement, computes the boxes and enters the root into a sector. With bFirstBoxCurrent
// set, the caller vouches that the first top node's box is already up to date.
Result CKyr_Level::_HangTree(EntityNode* lpTree, CMath_VectorSpace* lpSpace, CKyr_Entity* lpInstance,
                             int bFirstBoxCurrent)
{
    _StartStep();
    CEngine_EntityManager::CEM_Industry* lpIndustry = kEntityManager.GetIndustry();
    EntityNode* lpRoot = lpIndustry ? lpIndustry->kEntities.GetObjectW() : nullptr;
    _EndStep(kBuildTimes.fFactory);
    if (!lpRoot)
        return Res_Error;
    lpRoot->lpIndustry = lpIndustry;
    lpRoot->lpNext = nullptr;
    lpRoot->lpEntities = lpTree;
    if (lpInstance)
    {
        // The link runs both ways: the root knows its instance and the instance its root.
        // _BuildInstanceTree afterwards points the instance at the tree's first node instead.
        SetRootOwner(lpRoot, lpInstance);
        lpInstance->lpEntity = lpRoot;
    }
    if (lpSpace)
        *lpRoot->GetVectorSpace() = *lpSpace;
    _EndStep(kBuildTimes.fBasicSetup);
    // The root's box is formed from its parts, so the boxes of the top nodes must be current
    // first. Only the first node may be skipped, and only on the caller's word.
    for (EntityNode* lpTop = lpTree; lpTop; lpTop = lpTop->lpNext)
        if (lpTop != lpTree || !bFirstBoxCurrent)
            lpTop->CalculateAABB();
    lpRoot->CalculateAABBFromParts();
    _EndStep(kBuildTimes.fAABB);
    // Done last, when the root already has its placement and box.
    _AddEntityToSector(lpRoot);
    _EndStep(kBuildTimes.fAddToSector);
    return Res_Ok;
}

Result CKyr_Level::_AddCompositeEntity(EntityNode* lpTree, CMath_VectorSpace* lpSpace, unsigned long dwInstance)
{
    // 0xFFFFFFFF is the value for no instance and is refused here, whereas the pointer overload
    // accepts null and hangs the tree without an owner.
    if (dwInstance == 0xFFFFFFFF)
        return Res_Error;
    return _AddCompositeEntity(lpTree, lpSpace, kInstances.Get(dwInstance));
}

Result CKyr_Level::_AddCompositeEntityFromTheList(unsigned long dwFileIndex, unsigned long dwInstance,
                                                  CMath_VectorSpace* lpSpace)
{
    SCompositeFile* lpFile = kCompositeFiles.Get(dwFileIndex);
    if (!lpFile)
        return Res_Error;
    lpFile->kGraph.LoadFromFile(lpFile->strPath.Get(), nullptr);
    EntityNode* lpTree = kEntityManager.CreateEntityFromMemory(&lpFile->kGraph);
    // A composite that yields no tree still counts as success, so the caller must look at the
    // instance's lpEntity to learn whether something was built.
    if (!lpTree)
        return Res_Ok;
    _AddCompositeEntity(lpTree, lpSpace, dwInstance);
    CKyr_Entity* lpInstance = kInstances.Get(dwInstance);
    if (lpInstance && lpInstance->lpEntity)
        for (EntityNode* lpTop = lpInstance->lpEntity; lpTop; lpTop = lpTop->lpNext)
            _ProcessEntityResources(lpTop, 1);
    return Res_Ok;
}

// Builds the tree of one loaded instance: make sure the graph is in memory, create the nodes from
// it, hang them under a root at the instance's placement, then run a first update of zero length.
// An instance without a composite index gives Res_Error.
Result CKyr_Level::_BuildInstanceTree(unsigned long dwInstance)
{
    CKyr_Entity* lpInstance = kInstances.Get(dwInstance);
    if (!lpInstance || lpInstance->iCompositeFile < 0)
        return Res_Error;
    const unsigned long dwFile = static_cast<unsigned long>(lpInstance->iCompositeFile);
    _LoadCompositeEntityFromFile(dwFile);
    SCompositeFile* lpFile = kCompositeFiles.Get(dwFile);
    // The load step reports success even for an unreadable or empty file, so the missing entity is
    // detected here by its item count.
    if (!lpFile || !lpFile->kGraph.GetNumItems())
    {
        kyrlevel::Out()->Write(Log_Error, L"CKyr_Level::cannot create non-existent entity: %s",
                               lpFile ? lpFile->strPath.Get() : L"");
        return Res_Error;
    }
    _StartStep();
    EntityNode* lpTree = kEntityManager.CreateEntityFromMemory(&lpFile->kGraph);
    _EndStep(kBuildTimes.fCreateFromMemory);
    if (!lpTree)
        return Res_Error;
    // The engine calculates the first top node's box as its last step.
    _HangTree(lpTree, &lpInstance->vsPlacement, lpInstance, 1);
    _EndStep(kBuildTimes.fAddComposite);
    // The instance keeps the tree's first node; the root holds the instance.
    lpInstance->lpEntity = lpTree;
    // The zero step advances no time. The placement is passed in because these nodes lie below the
    // root, which holds it; AddCompositeEntity updates the root itself and passes the identity.
    for (EntityNode* lpTop = lpTree; lpTop; lpTop = lpTop->lpNext)
        lpTop->MoveTime(0.0f, &lpInstance->vsPlacement);
    _EndStep(kBuildTimes.fFirstInit);
    return Res_Ok;
}

// Reads the graph of every listed composite, so that the building and cache steps after it find
// them in memory.
Result CKyr_Level::_LoadCompositeGraphs(CFile_IOCallback* lpCallback)
{
    const unsigned long n = kCompositeFiles.GetNumItems();
    unsigned long dwTotal = 0, dwMax = 0;
    SPacer kPacer(1000);
    const wchar_t* lpText = LanguageText(lpLanguage, L"game\\game_ex\\ulmex\\level_init_async_entity_loading");
    for (unsigned long i = 0; i < n; ++i)
    {
        SCompositeFile* lpFile = kCompositeFiles[i];
        lpFile->kGraph.LoadFromFile(lpFile->strPath.Get(), nullptr);
        dwTotal += lpFile->kGraph.GetNumItems();
        dwMax = Max(dwMax, lpFile->kGraph.GetNumItems());
        if (lpCallback && kPacer.Due())
        {
            // For the 26th of 100 files, i is 25 and the text ends in 25/100 [75].
            lpCallback->Write(L"%s %d/%d [%d]", lpText, Count(i), Count(n), Count(n - i));
            lpCallback->fProgress = static_cast<float>(i) / static_cast<float>(n);
        }
    }
    // The average is a whole number, rounded down: 10 items in 4 files give 2. The test on n
    // avoids a division by zero for a level without composites.
    kyrlevel::Out()->Write(Log_Normal, L"items (avg = %d, max = %d, total = %d)", n ? Count(dwTotal / n) : 0,
                           Count(dwMax), Count(n));
    return Res_Ok;
}

// Builds trees only for instances that have a script or a name. The others are passed over and
// keep just their record in this step. A failed build is logged by _BuildInstanceTree and does not
// stop the loop.
Result CKyr_Level::_BuildNamedInstances(CFile_IOCallback* lpCallback)
{
    const unsigned long n = kInstances.GetNumItems();
    SPacer kPacer(250);
    const wchar_t* lpText = LanguageText(lpLanguage, L"game\\game_ex\\ulmex\\level_init_creating_composite_entity");
    for (unsigned long i = 0; i < n; ++i)
    {
        if (lpCallback && kPacer.Due())
        {
            lpCallback->Write(L"%s %d/%d", lpText, Count(i), Count(n));
            lpCallback->fProgress = static_cast<float>(i) / static_cast<float>(n);
        }
        CKyr_Entity& kInstance = kInstances[i];
        if (kInstance.DoesHaveScript() || kInstance.szName[0])
            _BuildInstanceTree(i);
    }
    return Res_Ok;
}

// Requests the effects and physics meshes named in the loaded graphs, so they are created during
// loading, including those of instances that were not built. It must run after the graphs are
// loaded. A missing effects or physics system only leaves out its own kind, and a file named in
// several graphs is requested each time.
Result CKyr_Level::_WarmCompositeCaches()
{
    CEffects_System* lpEffects = GetGraphicsSystem() ? GetGraphicsSystem()->GetEffectsSystem() : nullptr;
    for (unsigned long f = 0; f < kCompositeFiles.GetNumItems(); ++f)
    {
        TGraph<CSys_DataNode>& kGraph = kCompositeFiles[f]->kGraph;
        for (unsigned long i = 0; i < kGraph.GetNumItems(); ++i)
        {
            TGraph<CSys_DataNode>::Node* lpNode = kGraph.GetNode(i);
            if (!lpNode)
                continue;
            const wchar_t* lpName = lpNode->GetName()->Get();
            if (lpEffects && CompareStrings(lpName, L"Effect"))
            {
                // An absent or empty argument is passed over, as there is no file to request.
                const wchar_t* lpFile = ScanNodeArgument_String(lpNode, L"effectfile", 0);
                if (lpFile && lpFile[0])
                    lpEffects->GetEffectManager()->CreateResource(lpFile, 0);
            }
            else if (lpPhysicsSystem && CompareStrings(lpName, L"Physics Mesh"))
            {
                const wchar_t* lpMesh = ScanNodeArgument_String(lpNode, L"mesh", 0);
                if (lpMesh && lpMesh[0])
                    lpPhysicsSystem->CreateTriangleMesh(lpMesh);
            }
        }
    }
    return Res_Ok;
}

Result CKyr_Level::_CreateLevelFromComposites(CFile_IOCallback* lpCallback)
{
    CSys_Timer kTimer2;
    kTimer2.Reset();
    // The step times start from zero for this load. bOn is set only until the totals are logged,
    // so the figures belong to this build alone.
    kBuildTimes = SBuildTimes();
    kBuildTimes.bOn = 1;
    if (lpCallback && lpLanguage)
        lpCallback->Write(L"%s", LanguageText(lpLanguage, L"game\\game_ex\\ulmex\\level_init_loading_entities"));
    if (lpCallback)
        lpCallback->Begin();
    CSys_MemoryProfiler kMemory;
    kMemory.Begin();
    kMemory.WriteCurrentToLog(L"Composites -> Initialisation");
    _LoadCompositeGraphs(lpCallback);
    kMemory.WriteCurrentToLog(L"Composites -> Graphs Loaded");
    // kTimer2 is never reset, so its lines all count from the start of this method; kCreate below
    // starts after the graphs and covers just the building and cache steps.
    kyrlevel::Out()->Write(Log_Normal, L"...entities loaded in %f seconds", kTimer2.GetTime());
    kyrlevel::Out()->Write(Log_Header3, L"...entities preparsed in %f seconds", kTimer2.GetTime());
    CSys_Timer kCreate;
    kCreate.Reset();
    _BuildNamedInstances(lpCallback);
    kMemory.WriteCurrentToLog(L"Composites -> Graphs Processed");
    _WarmCompositeCaches();
    kMemory.WriteCurrentToLog(L"Composites -> Composites Created");
    kyrlevel::Out()->Write(Log_Normal, L"...entities generated in %f seconds", kTimer2.GetTime());
    kyrlevel::Out()->Write(Log_Normal, L"composite files: %d", Count(kCompositeFiles.GetNumItems()));
    kyrlevel::Out()->Write(Log_Normal, L"instances: %d", Count(kInstances.GetNumItems()));
    kyrlevel::Out()->Write(Log_Normal, L"entities created in %f seconds", kCreate.GetTime());
    kyrlevel::Out()->Write(Log_Normal, L"...factory generation: %f", kBuildTimes.fFactory);
    kyrlevel::Out()->Write(Log_Normal, L"...basic setup: %f", kBuildTimes.fBasicSetup);
    kyrlevel::Out()->Write(Log_Normal, L"...additional setup: %f", kBuildTimes.fAdditionalSetup);
    kyrlevel::Out()->Write(Log_Normal, L"...calculate aabb: %f", kBuildTimes.fAABB);
    kyrlevel::Out()->Write(Log_Normal, L"...add to sector: %f", kBuildTimes.fAddToSector);
    kyrlevel::Out()->Write(Log_Normal, L"...create entity from memory: %f", kBuildTimes.fCreateFromMemory);
    kyrlevel::Out()->Write(Log_Normal, L"...add composite entity: %f", kBuildTimes.fAddComposite);
    kyrlevel::Out()->Write(Log_Normal, L"...first init: %f", kBuildTimes.fFirstInit);
    kBuildTimes.bOn = 0;
    kMemory.WriteCurrentToLog(L"Composites -> Finalization");
    if (lpCallback)
        lpCallback->End();
    return Res_Ok;
}

// ---- Run-time placement ------------------------------------------------------

Result CKyr_Level::AddCompositeEntity(CMath_VectorSpace& kSpace, const wchar_t* lpCompositePath)
{
    if (!lpCompositePath || !lpCompositePath[0])
        return Res_Error;
    // The file entry is made before the instance, so it stays in the list even if no instance can
    // be added.
    const unsigned long dwFile = _GetCompositeIndex(lpCompositePath);
    if (dwFile == 0xFFFFFFFF)
        return Res_Error;
    CKyr_Entity* lpInstance = kInstances.Add();
    if (lpInstance)
    {
        lpInstance->Destroy();
        lpInstance->GetGuid().Create(); // a placed instance is a new one
        lpInstance->vsPlacement = kSpace;
        lpInstance->iCompositeFile = static_cast<int>(dwFile);
        // The new instance is the last in the list, hence the index. This route leaves the root,
        // not the first tree node, in lpInstance->lpEntity.
        _AddCompositeEntityFromTheList(dwFile, kInstances.GetNumItems() - 1, &kSpace);
        // Null when the composite produced no tree; the box and activation then do not apply.
        if (lpInstance->lpEntity)
        {
            lpInstance->lpEntity->CalculateAABB();
            ActivateEntity(lpInstance->lpEntity, 0, nullptr);
        }
    }
    unsigned long c = 0, r = 0;
    // The sector's box is recalculated after the new root has joined it. A position outside the
    // grid gives no sector and skips this.
    if (GetSectorOfPosition(kSpace.kPosition, c, r) == Res_Ok)
        CalculateSectorAABB(c, r);
    if (!lpInstance)
    {
        // A full level is reported only through the log; the return value remains Res_Ok.
        kyrlevel::Out()->Write(Log_Error, L"CKyr_Level: cannot place %s, the level holds %d instances", lpCompositePath,
                               static_cast<int>(MaxInstances));
        return Res_Ok;
    }
    SendMessageToParent(6, 0, lpInstance->lpEntity);
    // Instances placed at run time all get this fixed script, between the same two messages as in
    // _CreateScripts.
    lpInstance->CreateScript(GetScriptSystem(), L"scripts\\alpha.script");
    lpInstance->CreateScriptData(GetScriptSystem());
    SendMessageToParent(5, 0, lpInstance->GetScriptData());
    // The node here is the root, which carries the placement itself.
    CMath_VectorSpace vsIdentity;
    vsIdentity.Reset();
    // With the identity passed in, the root's own placement is not applied a second time.
    for (EntityNode* lpTop = lpInstance->lpEntity; lpTop; lpTop = lpTop->lpNext)
        lpTop->MoveTime(0.0f, &vsIdentity);
    return Res_Ok;
}
