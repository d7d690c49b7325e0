// The saved record of one dynamic entity (save games put each after
// "adddynamicentity:" in their "creatures:" block): the writer and the
// reader.
//
// The reader is stricter than the format's first reader, with the same
// text: a block behind a keyword it does not read ("addgravitynode:" among
// them) is read and dropped whole, nested blocks included, so its "}"
// cannot end the record early; identifiers above 32 bits are refused with
// a log line; the AI blocks fill the chain in their saved order instead of
// adding one more node on every load; a restored creature's tree is
// rebuilt from its creature data once, after the record's data is read,
// not also from the template's data before it.
#include "ulmex_kyr_level.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_system_loglevels.h"
#include "core_system_text.h"
// A restored creature is dressed and spawned by its world, reached through
// the records' world link.
#include "ulmex_kyr_database_worldlink.h"

#include <cstdio>
#include <cwchar>
#include <cwctype>

namespace
{
typedef TNode<CEngine_EntityManager::CEM_Entity> EntityNode;

const unsigned long long kNoID = CKyr_DynamicEntity::NoID;
const wchar_t* const kMaleTemplate = L"gamedata\\kyr\\creatures\\templates\\male_normal.creature";
const wchar_t* const kFemaleTemplate = L"gamedata\\kyr\\creatures\\templates\\female_normal.creature";

// The flag words of the record, in their saved order.
struct SFlagWord
{
    const wchar_t* lpWord;
    unsigned long dwBit;
};
const SFlagWord kFlagWords[] = {
    {L"dynamic", CKyr_Entity::Flag_Dynamic},
    {L"moveable", CKyr_Entity::Flag_Moveable},
    {L"temporary", CKyr_Entity::Flag_Temporary},
    {L"timed", CKyr_Entity::Flag_Timed},
    {L"destroyonanimend", CKyr_Entity::Flag_DestroyOnAnimEnd},
    {L"localplayer", CKyr_Entity::Flag_LocalPlayer},
    {L"noraycast", CKyr_Entity::Flag_NoRaycast},
    {L"editorhelper", CKyr_Entity::Flag_EditorHelper},
    {L"manualactivation", CKyr_Entity::Flag_ManualActivation},
    {L"donotraycastunlessscripted", CKyr_Entity::Flag_DoNotRaycastUnlessScripted},
};

// Identifiers as the record writes them: 32-bit numbers.
int Saved(unsigned long long qwID) { return static_cast<int>(static_cast<unsigned int>(qwID & 0xFFFFFFFFull)); }

const wchar_t* Rest(const wchar_t* lpLine, const wchar_t* lpKeyword)
{
    const wchar_t* p = lpLine + std::wcslen(lpKeyword);
    while (*p == L' ' || *p == L'\t')
        ++p;
    return p;
}

bool Key(const wchar_t* lpLine, const wchar_t* lpKeyword, const wchar_t*& lpRest)
{
    if (!RecognizeWord(lpKeyword, lpLine))
        return false;
    lpRest = Rest(lpLine, lpKeyword);
    return true;
}

// A 32-bit identifier ("%u"; "-1" is none); false for text that is not a
// number or a number above 32 bits.
bool ScanID(const wchar_t* lpText, unsigned long long& qwID)
{
    wchar_t* lpEnd = nullptr;
    if (lpText[0] == L'-')
    {
        const long long i = std::wcstoll(lpText, &lpEnd, 10);
        if (lpEnd == lpText || i < -0x80000000ll)
            return false;
        qwID = static_cast<unsigned int>(i);
        return true;
    }
    const unsigned long long u = std::wcstoull(lpText, &lpEnd, 10);
    if (lpEnd == lpText || !std::iswdigit(lpText[0]) || u > 0xFFFFFFFFull)
        return false;
    qwID = u;
    return true;
}

template <class T> void Scan(const wchar_t* lpText, const wchar_t* lpFormat, T& kValue)
{
    T k = kValue;
    if (swscanf(lpText, lpFormat, &k) == 1)
        kValue = k;
}

void ScanVector(const wchar_t* lpText, CMath_Vector3& v)
{
    float x = 0, y = 0, z = 0;
    if (swscanf(lpText, L"%f %f %f", &x, &y, &z) == 3)
        v = CMath_Vector3(x, y, z);
}

// The next line of the current block that is not empty (a CR LF end reads
// as a line and an empty one); false at its "}" or the end.
bool NextLine(CFile_Parser* lpParser, wchar_t* lpLine)
{
    for (;;)
    {
        lpLine[0] = 0;
        if (lpParser->GetBlockLine(lpLine) != Res_Ok)
            return false;
        if (lpLine[0])
            return true;
    }
}

// Drops the lines up to the "}" that closes a block already dwDepth deep.
void SkipToEnd(CFile_Parser* lpParser, unsigned long dwDepth)
{
    wchar_t szLine[Parser_LineSize];
    while (dwDepth)
    {
        if (NextLine(lpParser, szLine))
            dwDepth += szLine[0] == L'{' ? 1 : 0;
        else if (szLine[0] == L'}')
            --dwDepth;
        else
            return; // the end of the text
    }
}

// Drops the block that follows a keyword line, when one follows.
void SkipKeywordBlock(CFile_Parser* lpParser)
{
    const unsigned long dwOffset = lpParser->GetOffset();
    wchar_t szLine[Parser_LineSize];
    const bool bLine = NextLine(lpParser, szLine);
    if (bLine && szLine[0] == L'{')
        SkipToEnd(lpParser, 1);
    else if (bLine || szLine[0] == L'}')
        lpParser->SetOffset(dwOffset); // not a block: the line is the caller's
}

void CopyText(wchar_t* lpTarget, const wchar_t* lpText, unsigned long dwSize)
{
    std::wcsncpy(lpTarget, lpText, dwSize - 1);
    lpTarget[dwSize - 1] = 0;
}

void LogError(const wchar_t* lpFormat, ...)
{
    if (!Log)
        return;
    wchar_t szText[Parser_LineSize];
    va_list kArgs;
    va_start(kArgs, lpFormat);
    _vsnwprintf(szText, Parser_LineSize, lpFormat, kArgs);
    va_end(kArgs);
    szText[Parser_LineSize - 1] = 0;
    Log->Write(Log_Error, L"%s", szText);
}

// What "adddynamicentitydata:" holds.
struct SEntityData
{
    wchar_t szName[Parser_LineSize] = {0};
    wchar_t szCreature[Parser_LineSize] = {0};
    unsigned long long qwID = kNoID;
    bool bIDValid = true;
    unsigned long dwEmitter = 0xFFFFFFFF;
    CMath_VectorSpace vsSpace;
    float fCreationDelay = 0.0f;
    unsigned long long qwReferenceID = kNoID;
    unsigned long long qwMarker = kNoID;
};

void ReadID(const wchar_t* lpText, unsigned long long& qwID, bool& bValid)
{
    if (!ScanID(lpText, qwID))
    {
        LogError(L"dynamic entity record: identifier out of range (%s)", lpText);
        bValid = false;
    }
}

void ReadEntityData(CFile_Parser* lpParser, SEntityData& k)
{
    k.vsSpace.Reset();
    wchar_t szLine[Parser_LineSize];
    const wchar_t* r = nullptr;
    bool bReferenceValid = true;
    while (NextLine(lpParser, szLine))
    {
        if (Key(szLine, L"name:", r))
            CopyText(k.szName, r, Parser_LineSize);
        else if (Key(szLine, L"id:", r))
            ReadID(r, k.qwID, k.bIDValid);
        else if (Key(szLine, L"creature:", r))
            CopyText(k.szCreature, r, Parser_LineSize);
        else if (Key(szLine, L"ai_emitterid:", r))
            Scan(r, L"%u", k.dwEmitter);
        else if (Key(szLine, L"addvs:", r))
            k.vsSpace.Load(lpParser);
        else if (Key(szLine, L"creationdelay:", r))
            Scan(r, L"%f", k.fCreationDelay);
        else if (Key(szLine, L"referenceid:", r))
            ReadID(r, k.qwReferenceID, bReferenceValid);
        else if (Key(szLine, L"markerid:", r))
            ReadID(r, k.qwMarker, bReferenceValid);
        else if (szLine[0] != L'{')
            SkipKeywordBlock(lpParser);
    }
}

bool IsCharacterTemplate(const wchar_t* lpPath)
{
    return CompareStrings(lpPath, kMaleTemplate) || CompareStrings(lpPath, kFemaleTemplate);
}

void ReadAIBlock(CFile_Parser* lpParser, CKyr_Entity_AI* lpAI)
{
    wchar_t szLine[Parser_LineSize];
    const wchar_t* r = nullptr;
    while (NextLine(lpParser, szLine))
    {
        if (!lpAI || szLine[0] == L'{')
            continue;
        if (Key(szLine, L"ai_group:", r))
            Scan(r, L"%u", *reinterpret_cast<unsigned int*>(&lpAI->iGroup));
        else if (Key(szLine, L"ai_state:", r))
            Scan(r, L"%u", lpAI->dwState);
        else if (Key(szLine, L"ai_forceupdate:", r))
            Scan(r, L"%d", lpAI->dwThinkNow);
        else if (Key(szLine, L"ai_nextupdatetime:", r))
            Scan(r, L"%f", lpAI->fThinkTimer);
        else if (Key(szLine, L"ai_hasdestination:", r))
            Scan(r, L"%d", lpAI->dwReserved);
        else if (Key(szLine, L"ai_destination:", r))
            ScanVector(r, lpAI->vWanderDestination);
        else if (Key(szLine, L"ai_spawnpoint:", r))
            ScanVector(r, lpAI->vHome);
        else if (Key(szLine, L"ai_idletime:", r))
            Scan(r, L"%f", lpAI->fIdleTime);
        else if (Key(szLine, L"ai_emitterid:", r))
            Scan(r, L"%u", *reinterpret_cast<unsigned int*>(&lpAI->iEmitter));
        else if (Key(szLine, L"ai_path:", r))
            Scan(r, L"%u", *reinterpret_cast<unsigned int*>(&lpAI->iReserved));
        else if (Key(szLine, L"ai_nextpathnode:", r))
            Scan(r, L"%u", lpAI->dwWaypoint);
        else
            SkipKeywordBlock(lpParser);
    }
}
// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------
void SaveDynamicEntityData(CKyr_Level& kLevel, CFile_Saver* lpSaver, CKyr_DynamicEntity* lpEntity)
{
    lpSaver->Write(0, L"adddynamicentitydata:");
    lpSaver->StartBlock();
    lpSaver->Write(0, L"name: %s", lpEntity->GetNameEx().Get());
    lpSaver->Write(0, L"id: %d", Saved(lpEntity->GetID()));
    CSys_String kPath;
    TDataBaseResourceManager<CDataBase_Creature>* lpCreatures = kLevel.GetCreatureManager();
    if (lpEntity->hCreature.IsValid() && lpCreatures &&
        lpCreatures->GetObjectPathAndName(lpEntity->hCreature, kPath) == Res_Ok)
        if (const wchar_t* lpSaved = CKyr_Entity::GetSavedScriptPath(kPath.Get()))
            lpSaver->Write(0, L"creature: %s", lpSaved);
    if (lpEntity->lpAI)
        lpSaver->Write(0, L"ai_emitterid: %d", lpEntity->lpAI->iEmitter);
    lpSaver->Write(0, L"creationdelay: %f", lpEntity->GetCreationDelay());
    lpSaver->Write(0, L"referenceid: %d", Saved(lpEntity->GetReferenceID()));
    lpSaver->Write(0, L"markerid: %d", Saved(lpEntity->GetMarker()));
    lpSaver->Write(0, L"addvs:");
    CMath_VectorSpace vsRoot = lpEntity->lpEntity ? lpEntity->lpEntity->vsLocal : lpEntity->vsPlacement;
    vsRoot.Save(lpSaver);
    lpSaver->EndBlock();
}

const wchar_t* SavedScriptPath(CKyr_Level& kLevel, CKyr_Entity* lpEntity, CSys_String& kPath)
{
    CEngine_ScriptedObject::ScriptHandle hScript = lpEntity->GetScript();
    CEngine_ScriptSystem* lpScripts = kLevel.GetScriptSystem();
    if (!hScript.IsValid() || !lpScripts || !lpScripts->GetScriptManager() ||
        lpScripts->GetScriptManager()->GetObjectPathAndName(hScript, kPath) != Res_Ok)
        return nullptr;
    return CKyr_Entity::GetSavedScriptPath(kPath.Get());
}

void SaveEntityData(CKyr_Level& kLevel, CFile_Saver* lpSaver, CKyr_DynamicEntity* lpEntity)
{
    lpSaver->Write(0, L"addentitydata:");
    lpSaver->StartBlock();
    lpSaver->Write(0, L"addvs:");
    lpEntity->vsPlacement.Save(lpSaver);
    const int iComposite = lpEntity->GetCompositeIndex();
    if (iComposite >= 0 && static_cast<unsigned long>(iComposite) < kLevel.GetNumCompositeFiles())
        lpSaver->Write(0, L"addcompositefile: %s", kLevel.GetCompositeFile(static_cast<unsigned long>(iComposite)));
    lpSaver->Write(0, L"addname: %s", lpEntity->GetName());
    CSys_String kPath;
    if (const wchar_t* lpScript = SavedScriptPath(kLevel, lpEntity, kPath))
        lpSaver->Write(0, L"addscript: %s", lpScript);
    for (const SFlagWord& k : kFlagWords)
        if (lpEntity->dwFlags & k.dwBit)
            lpSaver->Write(0, L"addflag: %s", k.lpWord);
    lpSaver->EndBlock();
}

void SaveDynamicEntityNodes(CFile_Saver* lpSaver, CKyr_DynamicEntity* lpEntity)
{
    for (CKyr_DynamicEntity::AINode* a = lpEntity->lpAI; a; a = a->lpNext)
    {
        lpSaver->Write(0, L"addainode:");
        lpSaver->StartBlock();
        lpSaver->Write(0, L"ai_group: %d", a->iGroup);
        lpSaver->Write(0, L"ai_state: %d", static_cast<int>(a->dwState));
        lpSaver->Write(0, L"ai_forceupdate: %d", static_cast<int>(a->dwThinkNow));
        lpSaver->Write(0, L"ai_nextupdatetime: %f", a->fThinkTimer);
        lpSaver->Write(0, L"ai_hasdestination: %d", static_cast<int>(a->dwReserved));
        lpSaver->Write(0, L"ai_destination: %f %f %f", a->vWanderDestination.x, a->vWanderDestination.y,
                       a->vWanderDestination.z);
        lpSaver->Write(0, L"ai_spawnpoint: %f %f %f", a->vHome.x, a->vHome.y, a->vHome.z);
        lpSaver->Write(0, L"ai_idletime: %f", a->fIdleTime);
        lpSaver->Write(0, L"ai_emitterid: %d", a->iEmitter);
        lpSaver->Write(0, L"ai_path: %d", a->iReserved);
        lpSaver->Write(0, L"ai_nextpathnode: %d", static_cast<int>(a->dwWaypoint));
        lpSaver->EndBlock();
    }
    for (CKyr_DynamicEntity::GravityPointNode* g = lpEntity->lpGravityPoint; g; g = g->lpNext)
    {
        lpSaver->Write(0, L"addgravitynode:");
        lpSaver->StartBlock();
        lpSaver->EndBlock();
    }
    for (CKyr_DynamicEntity::EffectNode* e = lpEntity->lpEffects; e; e = e->lpNext)
    {
        lpSaver->Write(0, L"addeffectnode:");
        lpSaver->StartBlock();
        lpSaver->Write(0, L"effect_executedupondestruction: %d", static_cast<int>(e->dwExecutedUponDestruction));
        lpSaver->Write(0, L"effect_transient: %d", static_cast<int>(e->dwTransient));
        lpSaver->Write(0, L"addeffect:");
        e->kEffect.Save(lpSaver);
        lpSaver->EndBlock();
    }
}

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------
// lpUnfilled: the creature spawned from the database, whose creature data
// waits for the record's own block (see LoadDynamicEntityFromParser).
CKyr_DynamicEntity* RestoreCreature(CKyr_Level& kLevel, const SEntityData& k, CKyr_DynamicEntity*& lpUnfilled)
{
    if (!k.szName[0] || !k.bIDValid)
        return nullptr;
    if (k.dwEmitter != 0xFFFFFFFF)
    {
        // Creatures of an emitter come back through their emitter.
        if (!kLevel.GetWorld())
        {
            LogError(L"loaded dynamic entity data word NULL error...");
            return nullptr;
        }
        CKyr_DynamicEntity* lpSpawned = nullptr;
        if (Kyr_SpawnCreature(kLevel.GetWorld(), k.dwEmitter, k.qwID, &lpSpawned) != Res_Ok || !lpSpawned)
        {
            LogError(L"failed to spawn creature (%d)", 334);
            return nullptr;
        }
        return lpSpawned;
    }
    CMath_VectorSpace vsSpace = k.vsSpace;
    if (kLevel.AddDynamicEntityFromDataBaseUnfilled(k.szCreature, k.qwID, vsSpace, lpUnfilled) != Res_Ok)
        LogError(L"failed to add creature (%s)", k.szCreature);
    CKyr_DynamicEntity* lpEntity = kLevel.GetDynamicEntityByID(k.qwID);
    if (!lpEntity)
    {
        LogError(L"failed to retreive dynamic entity by ID = %d", Saved(k.qwID));
        return nullptr;
    }
    lpEntity->CreatePhysicsController(&kLevel, 0.5f, 1.0f);
    if (!IsCharacterTemplate(k.szCreature))
    {
        if (CKyr_DynamicEntity::AINode* lpAI = kLevel.CreateDynamicEntityAIData(lpEntity))
            lpAI->iGroup = 1;
    }
    else if (lpEntity->lpAI)
        lpEntity->lpAI->iGroup = 0;
    // Not dressed yet: the record's own creature data follows, and the
    // reader dresses the creature once that is read (DressRestored).
    if (lpEntity->lpEntity)
        kLevel.ActivateEntity(lpEntity->lpEntity, 0, nullptr);
    return lpEntity;
}

// Rebuilds a restored creature's tree from its creature data (equipment,
// head, hair, colours, scale) and activates it; only with a world. A tree
// spawned for this record and untouched since is dressed in place.
void DressRestored(CKyr_Level& kLevel, CKyr_DynamicEntity* lpEntity, int bSpawnedTree)
{
    if (!lpEntity || !kLevel.GetWorld())
        return;
    if (bSpawnedTree)
        kLevel.DressSpawnedEntity(lpEntity);
    else
        Kyr_UpdateDynamicEntityAttachments(kLevel.GetWorld(), lpEntity->GetID());
    if (lpEntity->lpEntity)
        kLevel.ActivateEntity(lpEntity->lpEntity, 0, nullptr);
}

CKyr_DynamicEntity* LoadDynamicEntityData(CKyr_Level& kLevel, CFile_Parser* lpParser,
                                          CKyr_DynamicEntity*& lpUnfilled)
{
    SEntityData k;
    ReadEntityData(lpParser, k);
    CKyr_DynamicEntity* lpEntity = RestoreCreature(kLevel, k, lpUnfilled);
    if (!lpEntity)
        return nullptr;
    const CMath_Vector3 p = k.vsSpace.kPosition + CMath_Vector3(0.0f, 0.1f, 0.0f);
    lpEntity->UpdatePosition(p, 1);
    lpEntity->SetCreationDelay(k.fCreationDelay);
    lpEntity->SetReferenceID(k.qwReferenceID);
    lpEntity->SetMarker(k.qwMarker);
    return lpEntity;
}

void LoadEntityData(CFile_Parser* lpParser, CKyr_DynamicEntity* lpEntity)
{
    wchar_t szLine[Parser_LineSize];
    const wchar_t* r = nullptr;
    while (NextLine(lpParser, szLine))
    {
        if (Key(szLine, L"addvs:", r))
        {
            CMath_VectorSpace vsDropped;
            (lpEntity ? lpEntity->vsPlacement : vsDropped).Load(lpParser);
        }
        else if (Key(szLine, L"addname:", r))
        {
            if (lpEntity)
                lpEntity->SetName(r);
        }
        else if (Key(szLine, L"addflag:", r))
        {
            for (const SFlagWord& f : kFlagWords)
                if (lpEntity && RecognizeWord(f.lpWord, r))
                {
                    lpEntity->dwFlags |= f.dwBit;
                    break;
                }
        }
        else if (szLine[0] != L'{')
            SkipKeywordBlock(lpParser);
    }
}

void LoadDynamicEntityScript(CKyr_Level& kLevel, CFile_Parser* lpParser, CKyr_DynamicEntity* lpEntity,
                             const wchar_t* lpPath)
{
    CEngine_ScriptSystem* lpScripts = kLevel.GetScriptSystem();
    if (!lpEntity || !lpScripts || !lpPath[0])
    {
        SkipKeywordBlock(lpParser);
        return;
    }
    kLevel.SendMessageToParent(6, 0, lpEntity->lpEntity);
    lpEntity->CreateScript(lpScripts, lpPath);
    lpEntity->CreateScriptData(lpScripts);
    const unsigned long dwOffset = lpParser->GetOffset();
    if (lpEntity->GetScriptData())
        lpScripts->SendMessageToObjects(lpEntity->GetScriptData(), 4, 0, lpParser);
    // The objects read what they wrote; the rest of the block is dropped.
    if (lpParser->GetOffset() == dwOffset)
        SkipKeywordBlock(lpParser);
    else
        SkipToEnd(lpParser, 1);
}

// The first block fills the node the spawn made (or a new one); each
// further block goes behind the one before, so the chain keeps the saved
// order and a save of the loaded entity writes the same blocks.
CKyr_DynamicEntity::AINode* LoadAINode(CKyr_Level& kLevel, CFile_Parser* lpParser, CKyr_DynamicEntity* lpEntity,
                                       CKyr_DynamicEntity::AINode* lpLast)
{
    CKyr_DynamicEntity::AINode* lpNode = nullptr;
    if (lpEntity && !lpLast)
        lpNode = lpEntity->lpAI ? lpEntity->lpAI : kLevel.CreateDynamicEntityAIData(lpEntity);
    else if (lpEntity && (lpNode = kLevel.CreateDynamicEntityAIData(lpEntity)) != nullptr)
    {
        lpEntity->lpAI = lpNode->lpNext; // taken from the front, put behind the last
        lpNode->lpNext = lpLast->lpNext;
        lpLast->lpNext = lpNode;
    }
    ReadAIBlock(lpParser, lpNode);
    return lpNode ? lpNode : lpLast;
}

void LoadEffectNode(CKyr_Level& kLevel, CFile_Parser* lpParser, CKyr_DynamicEntity* lpEntity)
{
    CKyr_DynamicEntity::EffectNode* lpNode = lpEntity ? kLevel.CreateDynamicEntityEffectData(lpEntity) : nullptr;
    wchar_t szLine[Parser_LineSize];
    const wchar_t* r = nullptr;
    while (NextLine(lpParser, szLine))
    {
        if (szLine[0] == L'{')
            continue;
        if (lpNode && Key(szLine, L"effect_executedupondestruction:", r))
            Scan(r, L"%d", lpNode->dwExecutedUponDestruction);
        else if (lpNode && Key(szLine, L"effect_transient:", r))
            Scan(r, L"%d", lpNode->dwTransient);
        else if (lpNode && Key(szLine, L"addeffect:", r))
            lpNode->kEffect.Load(lpParser, nullptr);
        else
            SkipKeywordBlock(lpParser);
    }
}

// A saved corpse lies in the last pose of its dying animation.
void RestoreCorpse(CKyr_Level& kLevel, CKyr_DynamicEntity* lpEntity)
{
    CDataBase_CreatureData* lpData = lpEntity->GetCreatureData();
    EntityNode* lpRoot = lpEntity->lpEntity;
    if (!lpData || lpData->iHealth != 0 || !lpRoot)
        return;
    lpData->iHealth = lpData->iHealthMax < 1 ? lpData->iHealthMax : 1;
    lpEntity->SetAnimationState(2, 0);
    kLevel.ResetAnimationBlending(lpRoot, 1);
    kLevel.UpdateDynamicEntityAnimation(lpEntity, nullptr);
    lpEntity->AnimationInstance.SetAnimationTime(100.0f);
    if (lpRoot->lpEntities && lpData->iHealth > 0)
        lpRoot->lpEntities->vsLocal.kPosition.y *= lpData->fScale;
    if (CKyr_DynamicEntity::AINode* lpAI = lpEntity->lpAI)
    {
        lpAI->dwState = 1;
        lpAI->dwThinkNow = 0;
        lpAI->fThinkTimer = 5.0f;
    }
    CMath_VectorSpace vsWorld;
    vsWorld.Reset();
    for (int i = 0; i < 10; ++i)
        lpRoot->MoveTime(100.0f, &vsWorld);
    kLevel.UpdateEntityAnimation(lpRoot, 100.0f, CMath_Vector3(0.0f, 0.0f, 0.0f));
    for (int i = 0; i < 10; ++i)
        lpRoot->MoveTime(100.0f, &vsWorld);
    lpData->iHealth = 0;
}
} // namespace

Result CKyr_Level::SaveDynamicEntityToSaver(CFile_Saver* lpSaver, CKyr_DynamicEntity* lpEntity)
{
    if (!lpSaver || !lpEntity || !lpEntity->IsActive())
        return Res_Ok;
    if (lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    SaveDynamicEntityData(*this, lpSaver, lpEntity);
    SaveEntityData(*this, lpSaver, lpEntity);
    for (CKyr_DynamicEntity::CreatureNode* c = lpEntity->lpCreature; c; c = c->lpNext)
    {
        lpSaver->Write(0, L"addcreaturenode:");
        c->kCreatureData.Save(lpSaver);
    }
    CSys_String kPath;
    const wchar_t* lpScript = SavedScriptPath(*this, lpEntity, kPath);
    if (lpEntity->GetScriptData() && lpScript)
    {
        lpSaver->Write(0, L"addscript: %s", lpScript);
        lpSaver->StartBlock();
        if (CEngine_ScriptSystem* lpScripts = GetScriptSystem())
            lpScripts->SendMessageToObjects(lpEntity->GetScriptData(), 5, 0, lpSaver);
        lpSaver->EndBlock();
    }
    SaveDynamicEntityNodes(lpSaver, lpEntity);
    lpSaver->EndBlock();
    return Res_Ok;
}


Result CKyr_Level::LoadDynamicEntityFromParser(CFile_Parser* lpParser, CFile_IOCallback* lpCallback,
                                               CKyr_DynamicEntity** lppOut)
{
    if (lppOut)
        *lppOut = nullptr;
    if (!lpParser)
        return Res_Ok;
    if (lpCallback)
        lpCallback->Begin();
    CKyr_DynamicEntity* lpEntity = nullptr;
    // A creature spawned for this record gets no copy of its template's
    // creature data: the record's "addcreaturenode:" block, which a saved
    // creature has right after its entity data, resets and fills the whole
    // record. Until then the node holds what its pool left, so before any
    // other block (and at the end, for a record without one) it is filled
    // from the template, as the spawn would have.
    CKyr_DynamicEntity* lpUnfilled = nullptr;
    // The creature this record spawned while its tree is still the one made
    // from the template: entity data, creature data and AI blocks leave the
    // tree alone, anything else (a script, an effect) may not.
    CKyr_DynamicEntity* lpSpawned = nullptr;
    CKyr_DynamicEntity::AINode* lpLastAI = nullptr;
    wchar_t szLine[Parser_LineSize];
    const wchar_t* r = nullptr;
    while (NextLine(lpParser, szLine))
    {
        if (szLine[0] == L'{')
            continue;
        const bool bOwnBlock = lpEntity == lpUnfilled && Key(szLine, L"addcreaturenode:", r);
        if (lpUnfilled && !bOwnBlock && !Key(szLine, L"addentitydata:", r))
        {
            FillCreatureDataFromTemplate(lpUnfilled);
            lpUnfilled = nullptr;
        }
        if (!Key(szLine, L"addentitydata:", r) && !Key(szLine, L"addcreaturenode:", r) &&
            !Key(szLine, L"addainode:", r))
            lpSpawned = nullptr;
        if (Key(szLine, L"adddynamicentitydata:", r))
        {
            CKyr_DynamicEntity* lpLoaded = LoadDynamicEntityData(*this, lpParser, lpUnfilled);
            // A second entity in one record: the first is left here, so it
            // is dressed now.
            if (lpLoaded && lpEntity && lpLoaded != lpEntity)
                DressRestored(*this, lpEntity, 0);
            lpEntity = lpLoaded ? lpLoaded : lpEntity;
            lpSpawned = lpLoaded && lpLoaded == lpUnfilled ? lpLoaded : nullptr;
        }
        else if (Key(szLine, L"addentitydata:", r))
            LoadEntityData(lpParser, lpEntity);
        else if (Key(szLine, L"addcreaturenode:", r))
        {
            if (lpEntity && lpEntity->lpCreature)
            {
                lpEntity->lpCreature->kCreatureData.Load(lpParser, lpCallback);
                if (lpEntity == lpUnfilled)
                    lpUnfilled = nullptr;
            }
            else
            {
                LogError(L"failed to load creature data for invalid dynamic entity...");
                SkipKeywordBlock(lpParser);
            }
        }
        else if (Key(szLine, L"addscript:", r))
            LoadDynamicEntityScript(*this, lpParser, lpEntity, r);
        else if (Key(szLine, L"addainode:", r))
            lpLastAI = LoadAINode(*this, lpParser, lpEntity, lpLastAI);
        else if (Key(szLine, L"addeffectnode:", r))
            LoadEffectNode(*this, lpParser, lpEntity);
        else
            SkipKeywordBlock(lpParser); // "addgravitynode:" and unknown keywords
    }
    if (lpUnfilled)
        FillCreatureDataFromTemplate(lpUnfilled);
    if (lpEntity)
    {
        // A corpse's tree took its last pose: it is rebuilt, as before.
        const CDataBase_CreatureData* lpData = lpEntity->GetCreatureData();
        const int bKeepTree = lpEntity == lpSpawned && lpData && lpData->iHealth != 0;
        RestoreCorpse(*this, lpEntity);
        DressRestored(*this, lpEntity, bKeepTree);
    }
    if (lpCallback)
        lpCallback->End();
    if (lppOut)
        *lppOut = lpEntity;
    return Res_Ok;
}
