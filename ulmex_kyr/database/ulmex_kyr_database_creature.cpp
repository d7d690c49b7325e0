// The creature template's life: construction, copies, Destroy, the reader
// of the .creature file, the destruction tree and the template manager.
// The design tree, the attacks and the animations have files of their own.
#include "ulmex_kyr_database_creature.h"
#include "ulmex_kyr_database_creaturegraph.h"
#include "ulmex_kyr_database_creaturemanager.h"
#include "ulmex_kyr_database_recordstorage.h"

#include "core_file_parser.h"
#include "core_system_init.h"
#include "core_templates_resourcekinds.h"

#include <cstdlib>
#include <cwchar>

using namespace CreatureGraph;

namespace
{
// Copies a list of owned elements with each element's copy constructor.
template <class T> void CopyList(TPArray<T>& kTarget, const TPArray<T>& kSource)
{
    // Empties the target first, so target and source must not be the same list.
    kTarget.DeleteAll();
    for (unsigned long i = 0; i < kSource.GetNumItems(); ++i)
    {
        // Allocates without throwing. A copy that the list does not take is deleted here, because
        // nothing else would own it; the element is then missing from the target.
        T* lpCopy = new (std::nothrow) T(*kSource[i]);
        if (lpCopy && !kTarget.Add(lpCopy))
            delete lpCopy;
    }
}

// Reads the block after a keyword line and loads each "addgraph:" into
// kGraph (a later one loads into it again).
void LoadGraphBlock(CFile_Parser* lpParser, CDataBase_Creature::Graph& kGraph)
{
    // Uses up the block to its end, so that the caller's next GetBlockLine continues after it.
    // Other lines inside the block are skipped.
    wchar_t szLine[Parser_LineSize];
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
        if (RecognizeWord(L"addgraph:", szLine))
            kGraph.Load(lpParser, nullptr);
}

// Copies the node data of two graphs of the same shape (TGraph's own
// assignment copies only the links).
void CopyGraph(CDataBase_Creature::Graph& kTarget, const CDataBase_Creature::Graph& kSource)
{
    // The links have to come first: this gives the target its nodes, which the loop then fills.
    // The casts to CSys_DataNode restrict the assignment to the data part and leave the links just
    // copied untouched.
    kTarget = kSource;
    CDataBase_Creature::Graph& kFrom = const_cast<CDataBase_Creature::Graph&>(kSource);
    for (unsigned long i = 0; i < kTarget.GetNumItems() && i < kFrom.GetNumItems(); ++i)
        static_cast<CSys_DataNode&>(*kTarget.GetNode(i)) = static_cast<const CSys_DataNode&>(*kFrom.GetNode(i));
}
} // namespace

// ---------------------------------------------------------------------------
// Construction and copies
// ---------------------------------------------------------------------------
CDataBase_Creature::CDataBase_Creature()
    : dwSpawnFlags(3), iTreasureTable(-1), iAIGroup(-1), fAwarenessRadius(15.0f), fActivationRadius(10.0f),
      dwRespawnRate(0), bHasEffect(0), bUseItems(1), lpPlayerData(nullptr), bBleeds(1), bCreatureDataAsConstructed(1)
{
}

// The base classes copy themselves and CopyFrom does the members. A new member has to be added to
// CopyFrom, or neither this constructor nor the assignment carries it over.
CDataBase_Creature::CDataBase_Creature(const CDataBase_Creature& kOther)
    : CEngine_Animation_System_Object(kOther), CAudio_System_Object(kOther), CDataBase_Rules_Object(kOther),
      bCreatureDataAsConstructed(0)
{
    CopyFrom(kOther);
}

CDataBase_Creature& CDataBase_Creature::operator=(const CDataBase_Creature& kOther)
{
    // Needed for correctness and not just speed: CopyList empties its target before reading the
    // source, so assigning a template to itself would lose its lists.
    if (this == &kOther)
        return *this;
    CEngine_Animation_System_Object::operator=(kOther);
    CAudio_System_Object::operator=(kOther);
    CDataBase_Rules_Object::operator=(kOther);
    CopyFrom(kOther);
    return *this;
}

namespace
{
// Shared by the operators new and delete below, so that memory is returned to the storage it was
// taken from.
CDataBase_RecordStorage& TemplateStorage() { return DataBase_RecordStorage<CDataBase_Creature>(256); }
} // namespace

void* CDataBase_Creature::operator new(std::size_t dwSize)
{
    if (void* lpMemory = TemplateStorage().Take(dwSize))
        return lpMemory;
    // This form of new may not return null, because the constructor would then run on a null
    // address; an empty result therefore becomes an exception.
    throw std::bad_alloc();
}

void* CDataBase_Creature::operator new(std::size_t dwSize, const std::nothrow_t&) noexcept
{
    // With the nothrow form a null result is allowed: the new expression skips the constructor and
    // gives null to the caller, who must test it.
    return TemplateStorage().Take(dwSize);
}

void CDataBase_Creature::operator delete(void* lpMemory, std::size_t dwSize) noexcept
{
    TemplateStorage().Give(lpMemory, dwSize);
}

CDataBase_Creature::~CDataBase_Creature()
{
    // Destroy clears only part of the object, so FreeLists has to follow for the attacks, sounds
    // and animations. The lists that both clear are already empty the second time.
    Destroy();
    FreeLists();
}

void CDataBase_Creature::FreeLists()
{
    kEffects.DeleteAll();
    kAttacks.DeleteAll();
    kDetachableParts.DeleteAll();
    kAnimationSounds.DeleteAll();
    kAnimations.DeleteAll();
}

void CDataBase_Creature::CopyFrom(const CDataBase_Creature& kOther)
{
    dwSpawnFlags = kOther.dwSpawnFlags;
    // Goes through CopyGraph because a plain assignment would leave the nodes without their data.
    CopyGraph(kEntityGraph, kOther.kEntityGraph);
    CopyList(kAnimations, kOther.kAnimations);
    CopyList(kAnimationSounds, kOther.kAnimationSounds);
    kDescriptionFile = kOther.kDescriptionFile;
    kImageFile = kOther.kImageFile;
    kScriptWhenDead = kOther.kScriptWhenDead;
    kCreatureData = kOther.kCreatureData;
    // Cleared whatever the source's flag says, since the data has just been overwritten with
    // another template's.
    bCreatureDataAsConstructed = 0;
    // Copies the conditions only; the table's reserved word is not touched.
    kConditionTable.kConditions = kOther.kConditionTable.kConditions;
    iTreasureTable = kOther.iTreasureTable;
    iAIGroup = kOther.iAIGroup;
    fAwarenessRadius = kOther.fAwarenessRadius;
    fActivationRadius = kOther.fActivationRadius;
    dwRespawnRate = kOther.dwRespawnRate;
    CopyList(kDetachableParts, kOther.kDetachableParts);
    CopyList(kAttacks, kOther.kAttacks);
    kDeathVisuals = kOther.kDeathVisuals;
    CopyList(kEffects, kOther.kEffects);
    bHasEffect = kOther.bHasEffect;
    kMeleeDestruction = kOther.kMeleeDestruction;
    kSpellDestruction = kOther.kSpellDestruction;
    bUseItems = kOther.bUseItems;
    // Only the pointer is copied, so both templates refer to the same player data. Neither Destroy
    // nor FreeLists releases it.
    lpPlayerData = kOther.lpPlayerData;
    bBleeds = kOther.bBleeds;
}

// A partial reset: detachable parts, effects and the effect flag go, while attacks, animations,
// the entity graph and the plain values stay. Do not use it to get back to a freshly constructed
// template.
Result CDataBase_Creature::Destroy()
{
    kDetachableParts.DeleteAll();
    kEffects.DeleteAll();
    bHasEffect = 0;
    return Res_Ok;
}

Result CDataBase_Creature::CDeathVisuals::Reset()
{
    // Setting the first character to zero is enough to make the string empty; the rest of the
    // buffer keeps its old content.
    szEntityFile[0] = 0;
    szEntityAnimation[0] = 0;
    fCreationDelay = fLife = fCameraShake = 0.0f;
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// The .creature reader
// ---------------------------------------------------------------------------
Result CDataBase_Creature::CreateFromParser(CFile_Parser* lpParser, unsigned long, CEngine_Animation_System* lpSystem)
{
    SetAnimationSystem(lpSystem);
    // Must run before the trees are built. CreateDestructionTree appends to the list of parts, so
    // reading a template a second time would otherwise list each part twice.
    Destroy();
    // The local kAnimations hides the member list of the same name, so inside this method the name
    // means the parsed graph. All four graphs are collected before anything is built, which lets
    // the sections stand in any order in the file.
    Graph kDesign, kLogic, kAnimations, kDestruction;
    wchar_t szLine[Parser_LineSize];
    while (lpParser && lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        if (RecognizeWord(L"adddesign:", szLine))
            LoadGraphBlock(lpParser, kDesign);
        else if (RecognizeWord(L"addlogic:", szLine))
            LoadGraphBlock(lpParser, kLogic); // read past; the AI is built in
        else if (RecognizeWord(L"addanimtree:", szLine))
            LoadGraphBlock(lpParser, kAnimations);
        else if (RecognizeWord(L"adddestructiontree:", szLine))
            LoadGraphBlock(lpParser, kDestruction);
    }
    // Also reached with a null parser, in which case the trees are built from empty graphs.
    CreateDesignTree(kDesign);
    CreateAnimationTree(&kAnimations);
    CreateDestructionTree(kDestruction);
    AI_FillDefaultConditionTable(kConditionTable);
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// The destruction tree
// ---------------------------------------------------------------------------
namespace
{
void ReadDestructionData(Node* lpNode, CDataBase_Creature::SCreatureDestructionData& k)
{
    // Each minimum is settled before its maximum, because the maximum is raised to the corrected
    // minimum. A count of 0 or less becomes 1: with min 5 and max 3 both end as 5, and with min -2
    // and max 0 both end as 1.
    k.iPartsMin = Int(lpNode, L"num_parts_min");
    k.iPartsMin = k.iPartsMin <= 0 ? 1 : k.iPartsMin;
    k.iPartsMax = Int(lpNode, L"num_parts_max");
    k.iPartsMax = k.iPartsMax <= 0 ? 1 : k.iPartsMax;
    k.iPartsMax = k.iPartsMax < k.iPartsMin ? k.iPartsMin : k.iPartsMax;
    k.fTimeToExpireMin = ClampValue(Float(lpNode, L"time_to_expire_min"), 0.0f, 1e30f);
    k.fTimeToExpireMax = ClampValue(Float(lpNode, L"time_to_expire_max"), 0.0f, 1e30f);
    // Keeps the range from being reversed: 4 and 2 become 4 and 4. The speeds below follow the
    // same rule.
    k.fTimeToExpireMax = k.fTimeToExpireMax < k.fTimeToExpireMin ? k.fTimeToExpireMin : k.fTimeToExpireMax;
    k.fSpeedRandomness = ClampValue(Float(lpNode, L"speed_randomness"), 0.0f, 1.0f);
    k.fSpeedMin = ClampValue(Float(lpNode, L"speed_min"), 0.0f, 1e30f);
    k.fSpeedMax = ClampValue(Float(lpNode, L"speed_max"), 0.0f, 1e30f);
    k.fSpeedMax = k.fSpeedMax < k.fSpeedMin ? k.fSpeedMin : k.fSpeedMax;
}
} // namespace

Result CDataBase_Creature::CreateDestructionTree(Graph& kGraph)
{
    // The node named Creature is the anchor that the parts link to. Without it the method returns
    // before changing anything.
    unsigned long dwCreature = kGraph.GetFirstNamedNode(L"Creature");
    if (dwCreature == CoreGraph::EmptyLink)
        return Res_Error;
    Node* lpCreature = kGraph.GetNode(dwCreature);
    if (Has(lpCreature, L"entity"))
    {
        TResourceManager<CFile_Parser>::THandleR hFile;
        CFile_Parser* lpFile = PreloadFile(Text(lpCreature, L"entity"), hFile);
        // Leaves before the parts and the death descriptions are read, so those keep their former
        // content when the entity file cannot be loaded.
        if (!lpFile)
            return Res_Error;
        kEntityGraph.Load(lpFile, nullptr);
        // The parser comes from a resource manager and may be handed out again, so it is put back
        // to the start for the next reader.
        lpFile->SetOffset(0);
    }
    for (unsigned long i = 0; i < kGraph.GetNumItems(); ++i)
    {
        Node* lpNode = kGraph.GetNode(i);
        if (i == dwCreature || !IsNamed(lpNode, L"Detachable Part"))
            continue;
        // A part counts only through its links to the Creature node. One without such a link is
        // ignored, and one with two links is added twice, which doubles its chance in
        // GetRandomDetachablePart.
        for (unsigned long j = 0; j < lpNode->GetNumItems(); ++j)
        {
            // Preset to EmptyLink, which can't equal dwCreature after the test above, so a link
            // that GetLink leaves unset is passed over.
            unsigned long dwTarget = CoreGraph::EmptyLink;
            lpNode->GetLink(j, &dwTarget, nullptr);
            if (dwTarget != dwCreature)
                continue;
            CDetachablePart* lpPart = kDetachableParts.Add();
            // Leaves only the loop over this node's links; the outer loop goes on with the next
            // node.
            if (!lpPart)
                break;
            lpPart->kEntityFile = Text(lpNode, L"entity");
            lpPart->iType = Int(lpNode, L"type");
        }
    }
    // When the graph has no such node, the destruction data keeps the values it had.
    if (Node* lpMelee = FirstNamed(kGraph, L"Melee Death Description"))
        ReadDestructionData(lpMelee, kMeleeDestruction);
    if (Node* lpSpell = FirstNamed(kGraph, L"Spell Death Description"))
        ReadDestructionData(lpSpell, kSpellDestruction);
    return Res_Ok;
}

Result CDataBase_Creature::GetRandomDetachablePart(CSys_String& kEntityFile, int& iType)
{
    unsigned long dwCount = kDetachableParts.GetNumItems();
    // Guards the modulo below against a count of zero; the two outputs are then left unchanged.
    if (!dwCount)
        return Res_Error;
    // The remainder is always a valid index: with 5 entries a random 17 picks index 2. The
    // sequence comes from the process-wide std::rand, so its seed is shared with other users of
    // that function.
    CDetachablePart* lpPart = kDetachableParts[static_cast<unsigned long>(std::rand()) % dwCount];
    kEntityFile = lpPart->kEntityFile;
    iType = lpPart->iType;
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// The template manager
// ---------------------------------------------------------------------------
TDataBaseResourceManager<CDataBase_Creature>::TDataBaseResourceManager() : lpPlayerData(nullptr), dwNumTemplates(0) {}

// Frees nothing: lpPlayerData is only passed on to the templates and is not owned here.
TDataBaseResourceManager<CDataBase_Creature>::~TDataBaseResourceManager() {}

Result TDataBaseResourceManager<CDataBase_Creature>::InitializeObject(CDataBase_Creature* lpObject,
                                                                      CFile_Parser* lpParser, unsigned long dwFlags)
{
    // Rules, audio system and player data are set before the reader runs, so the object already
    // has them while its trees are built. The animation system goes in as an argument and is set
    // by CreateFromParser itself, which does not use dwFlags.
    lpObject->SetRules(GetRules());
    lpObject->SetAudioSystem(GetAudioSystem());
    lpObject->SetPlayerData(lpPlayerData);
    lpObject->CreateFromParser(lpParser, dwFlags, GetAnimationSystem());
    // Counts initialisations, so a template that is initialised again is counted again.
    ++dwNumTemplates;
    return Res_Ok;
}
