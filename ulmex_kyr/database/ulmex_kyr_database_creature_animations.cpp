// The animation tree of a creature template (animations by kind, their
// variants and sounds), its lookup by state name, and the animation sound
// records.
#include "ulmex_kyr_database_creature.h"
#include "ulmex_kyr_database_creaturegraph.h"

#include "core_audio_system.h"
#include "core_file_parser.h"
#include "core_system_init.h"
#include "core_templates_resourcekinds.h"

#include <cstdlib>
#include <cwchar>
#include <utility>
#include <vector>

using namespace CreatureGraph;

namespace
{
struct SKindName
{
    const wchar_t* lpName;
    unsigned long dwKind;
};

const SKindName s_kKindNames[] = {
    {L"landmovementnormal", 0},
    {L"falling", 2},
    {L"activation", 3},
    {L"attack", 5},
    {L"combatidle", 18},
    {L"onhit", 26},
    {L"knockdown", 28},
    {L"casting", 29},
    {L"taunt", 31},
    {L"wave", 32},
    {L"drink", 33},
    {L"eat", 34},
    {L"reston", 35},
    {L"restoff", 36},
    {L"readscroll", 37},
    {L"idle", 38},
    {L"idletalk", 39},
    {L"dying", 40},
};

// What each link of "Creature Animations" leads to: a single animation of
// one kind, or a group node whose links give the kinds listed.
struct SGroupLink
{
    const wchar_t* lpGroup;
    unsigned long dwSingleKind; // of a lone "Animation" on this link; NoKind for none
    unsigned long dwKinds[13];
    unsigned long dwNumKinds;
};

const SGroupLink s_kLinks[] = {
    {L"Movement Animations", 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}, 11},
    {L"Combat Animations", 5, {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}, 13},
    {L"Combat Idle Animations", 18, {18, 19, 20, 21, 22, 23, 24, 25}, 8},
    {nullptr, 29, {}, 0},
    {L"Interaction Animations", CDataBase_Creature::NoKind, {26, 27}, 2},
    {L"Action Animations", CDataBase_Creature::NoKind, {31, 32, 33, 34, 35, 36, 37, 39}, 8},
    {nullptr, 40, {}, 0},
    {nullptr, 38, {}, 0},
    {nullptr, 3, {}, 0},
};

// The text of a file as a parser: the file manager's shared copy when there
// is a file manager (templates that borrow one tree all read it from
// memory), else read from disk into kOwn. Null when it cannot be read.
CFile_Parser* OpenShared(const wchar_t* lpPath, TResourceManager<CFile_Parser>::THandleR& hFile, CFile_Parser& kOwn)
{
    if (!FileManager)
        return kOwn.Load(lpPath, 1) == Res_Ok ? &kOwn : nullptr;
    return PreloadFile(lpPath, hFile);
}

// Keeps the "addanimtree:" block of another .creature file: its lines from
// the top (indentation removed) up to "addanimtree:", one line skipped,
// then each "addgraph:" of the block. A missing file leaves kGraph empty.
void LoadAnimationTreeFromFile(const wchar_t* lpPath, CDataBase_Creature::Graph& kGraph)
{
    kGraph.Destroy();
    TResourceManager<CFile_Parser>::THandleR hFile;
    CFile_Parser kOwn;
    CFile_Parser* lpParser = lpPath[0] ? OpenShared(lpPath, hFile, kOwn) : nullptr;
    if (!lpParser)
        return;
    wchar_t szLine[Parser_LineSize];
    bool bFound = false;
    while (!bFound && lpParser->GetLine(szLine, Parser_LineSize) == Res_Ok)
    {
        const wchar_t* p = szLine;
        while (*p == L' ' || *p == L'\t')
            ++p;
        bFound = RecognizeWord(L"addanimtree:", p) != 0;
    }
    if (bFound && lpParser->GetLine(szLine, Parser_LineSize) == Res_Ok)
        while (lpParser->GetBlockLine(szLine) == Res_Ok)
            if (RecognizeWord(L"addgraph:", szLine))
                kGraph.Load(lpParser, nullptr);
    lpParser->SetOffset(0);
}

// Makes kTarget a playable duplicate of the shared sound of lpPath.
void LoadSharedSound(CAudio_System* lpSystem, const wchar_t* lpPath, CAudio_Sound& kTarget)
{
    CAudio_Sound* lpShared = lpSystem ? lpSystem->GetSoundManager()->CreateResource(lpPath, 0) : nullptr;
    if (lpShared && lpShared->GetSound())
        kTarget.CreateDuplicate(*lpShared);
}
} // namespace

// ---------------------------------------------------------------------------
// The tree
// ---------------------------------------------------------------------------
Result CDataBase_Creature::CreateAnimationTree(Graph* lpGraph)
{
    if (!lpGraph)
        return Res_Error;
    // The animations are emptied; the old ones are freed only at the end, so
    // that a template read again keeps its sets loaded meanwhile. Their
    // sounds go with them (a re-read appended to the old ones); a level's
    // sound waiting for its delay names its record by number, not by
    // address, and so outlives the re-read.
    TPArray<CAnimation> kOld(std::move(kAnimations));
    TPArray<CSound> kOldSounds(std::move(kAnimationSounds));
    Graph kOther;
    if (Node* lpLoad = FirstNamed(*lpGraph, L"Load From Creature File"))
    {
        LoadAnimationTreeFromFile(Text(lpLoad, L"file"), kOther);
        lpGraph = &kOther;
    }
    Graph& kGraph = *lpGraph;
    Node* lpRoot = FirstNamed(kGraph, L"Creature Animations");
    if (!lpRoot)
        return Res_Error;
    for (unsigned long dwLink = 0; dwLink < sizeof(s_kLinks) / sizeof(s_kLinks[0]); ++dwLink)
    {
        const SGroupLink& k = s_kLinks[dwLink];
        unsigned long dwSingle = LinkedIndex(kGraph, lpRoot, dwLink, L"Animation");
        if (dwSingle != CoreGraph::EmptyLink && k.dwSingleKind != NoKind)
            ReadAnimationChain(kGraph, dwSingle, k.dwSingleKind);
        else if (k.lpGroup)
            ReadAnimationGroup(kGraph, Linked(kGraph, lpRoot, dwLink, k.lpGroup), k.dwKinds, k.dwNumKinds);
    }
    return Res_Ok;
}

void CDataBase_Creature::ReadAnimationGroup(Graph& kGraph, Node* lpGroup, const unsigned long* lpKinds,
                                            unsigned long dwNumKinds)
{
    if (!lpGroup)
        return;
    for (unsigned long dwLink = 0; dwLink < dwNumKinds; ++dwLink)
    {
        unsigned long dwFirst = LinkedIndex(kGraph, lpGroup, dwLink, L"Animation");
        if (dwFirst != CoreGraph::EmptyLink)
            ReadAnimationChain(kGraph, dwFirst, lpKinds[dwLink]);
    }
}

void CDataBase_Creature::ReadAnimationChain(Graph& kGraph, unsigned long dwFirst, unsigned long dwKind)
{
    ForEachInChain(kGraph, dwFirst, L"Animation", nullptr, [&](Node* lpNode) {
        CAnimation* lpAnimation = kAnimations.Add();
        if (!lpAnimation)
            return;
        lpAnimation->kFileName = Text(lpNode, L"animation");
        lpAnimation->dwKind = dwKind;
        lpAnimation->fSpeed = Float(lpNode, L"speed");
        CopyText(lpAnimation->szTag, TagLength, lpNode, L"tag");
        lpAnimation->dwNumSounds = 0;
        LoadAnimationHandle(*lpAnimation);
        unsigned long dwSound = LinkedIndex(kGraph, lpNode, 1, L"Sound");
        if (dwSound == CoreGraph::EmptyLink)
            dwSound = LinkedIndex(kGraph, lpNode, 1, L"Sound2");
        ReadAnimationSounds(kGraph, *lpAnimation, dwSound);
    });
}

void CDataBase_Creature::LoadAnimationHandle(CAnimation& kAnimation)
{
    CEngine_Animation_System* lpSystem = GetAnimationSystem();
    CEngine_AnimationManager* lpManager = lpSystem ? lpSystem->GetAnimationManager() : nullptr;
    if (!lpManager || kAnimation.kFileName.IsClear())
        return;
    // An earlier animation of the same file already asked the manager: its
    // handle names the same set (a tree uses a few files many times).
    for (unsigned long i = 0; i < kAnimations.GetNumItems(); ++i)
        if (kAnimations[i] != &kAnimation && kAnimations[i]->hAnimation.GetHandle() &&
            kAnimations[i]->kFileName == kAnimation.kFileName)
        {
            kAnimation.hAnimation = kAnimations[i]->hAnimation;
            return;
        }
    if (gbEditor)
    {
        lpManager->CreateResource(kAnimation.hAnimation, kAnimation.kFileName.Get(), 0, 3);
        return;
    }
    if (lpManager->CreateResourceHandle(kAnimation.hAnimation, kAnimation.kFileName.Get()) == Res_Ok)
        lpManager->CreateResourceHandleObject(kAnimation.hAnimation, 0, 3);
}

void CDataBase_Creature::ReadAnimationSounds(Graph& kGraph, CAnimation& kAnimation, unsigned long dwFirst)
{
    ForEachInChain(kGraph, dwFirst, L"Sound", L"Sound2", [&](Node* lpNode) {
        const wchar_t* lpSound = Text(lpNode, L"sound");
        if (!lpSound[0] || kAnimation.dwNumSounds >= MaxAnimationSounds)
            return;
        CSound* lpNew = kAnimationSounds.Add();
        if (!lpNew)
            return;
        LoadSharedSound(GetAudioSystem(), lpSound, lpNew->kSound);
        lpNew->fPercentage = Float(lpNode, L"percentage");
        lpNew->fOffset = Float(lpNode, L"offset");
        const wchar_t* lpSecond = Text(lpNode, L"sound2");
        if (lpSecond[0])
        {
            LoadSharedSound(GetAudioSystem(), lpSecond, lpNew->kSound2);
            lpNew->fPercentage2 = Float(lpNode, L"percentage2");
            lpNew->fOffset2 = Float(lpNode, L"offset2");
        }
        kAnimation.dwSounds[kAnimation.dwNumSounds++] = kAnimationSounds.GetNumItems() - 1;
    });
}

// ---------------------------------------------------------------------------
// Lookup
// ---------------------------------------------------------------------------
unsigned long CDataBase_Creature::GetAnimationKind(const wchar_t* lpName)
{
    if (!lpName)
        return NoKind;
    for (const SKindName& k : s_kKindNames)
        if (std::wcscmp(k.lpName, lpName) == 0)
            return k.dwKind;
    return NoKind;
}

unsigned long CDataBase_Creature::CollectAnimations(unsigned long dwKind, const wchar_t* lpTag,
                                                    CAnimation** lpFound) const
{
    unsigned long n = 0;
    for (unsigned long i = 0; i < kAnimations.GetNumItems(); ++i)
    {
        CAnimation* lpAnimation = kAnimations[i];
        if (lpAnimation->dwKind != dwKind || (lpTag && lpTag[0] && std::wcscmp(lpAnimation->szTag, lpTag) != 0))
            continue;
        if (lpFound)
            lpFound[n] = lpAnimation;
        ++n;
    }
    return n;
}

Result CDataBase_Creature::GetAnimation(CEngine_AnimationSetRef& hAnimation, const wchar_t* lpName, float* lpSpeed,
                                        unsigned long dwVariant, const wchar_t* lpTag)
{
    unsigned long dwKind = GetAnimationKind(lpName);
    if (dwKind == NoKind)
        return Res_Error;
    if (dwKind == Anim_Attack && dwVariant >= Anim_AttackVariantFirst && dwVariant <= Anim_AttackVariantLast)
        dwKind = dwVariant;
    else if (dwKind == Anim_CombatIdle && dwVariant >= Anim_CombatIdleVariantFirst &&
             dwVariant <= Anim_CombatIdleVariantLast)
        dwKind = dwVariant;
    unsigned long n = CollectAnimations(dwKind, lpTag, nullptr);
    if (!n && dwKind >= Anim_AttackVariantFirst && dwKind <= Anim_AttackVariantLast)
        n = CollectAnimations(dwKind = Anim_Attack, lpTag, nullptr);
    if (!n && dwKind == Anim_Knockdown)
        n = CollectAnimations(dwKind = Anim_SecondInteraction, lpTag, nullptr);
    if (!n)
        return Res_Error;
    std::vector<CAnimation*> kFound(n);
    CollectAnimations(dwKind, lpTag, kFound.data());
    CAnimation* lpPick = kFound[static_cast<unsigned long>(std::rand()) % n];
    hAnimation = lpPick->hAnimation;
    if (lpSpeed)
        *lpSpeed = lpPick->fSpeed;
    return Res_Ok;
}

CDataBase_Creature::CSound* CDataBase_Creature::GetAnimationSound(const CEngine_AnimationSetRef& hAnimation,
                                                                  unsigned long dwKind)
{
    for (unsigned long i = 0; i < kAnimations.GetNumItems(); ++i)
    {
        CAnimation* lpAnimation = kAnimations[i];
        if (!lpAnimation->dwNumSounds || !hAnimation.GetHandle() ||
            lpAnimation->hAnimation.GetHandle() != hAnimation.GetHandle())
            continue;
        if (dwKind != AnyKind && lpAnimation->dwKind != dwKind)
            continue;
        unsigned long dwPick = static_cast<unsigned long>(std::rand()) % lpAnimation->dwNumSounds;
        return kAnimationSounds.Get(lpAnimation->dwSounds[dwPick]);
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------
CDataBase_Creature::CAnimation::CAnimation() : dwKind(0), fSpeed(0), dwSounds{}, dwNumSounds(0) { szTag[0] = 0; }

CDataBase_Creature::CSound::CSound() : fPercentage(0), fOffset(0), fPercentage2(0), fOffset2(0) {}

CDataBase_Creature::CSound::CSound(const CSound& kOther) { CopyFrom(kOther); }

CDataBase_Creature::CSound& CDataBase_Creature::CSound::operator=(const CSound& kOther)
{
    if (this != &kOther)
        CopyFrom(kOther);
    return *this;
}

void CDataBase_Creature::CSound::CopyFrom(const CSound& kOther)
{
    for (auto kPair : {std::make_pair(&kSound, &kOther.kSound), std::make_pair(&kSound2, &kOther.kSound2)})
    {
        kPair.first->Destroy();
        if (kPair.second->GetSound())
            kPair.first->CreateDuplicate(const_cast<CAudio_Sound&>(*kPair.second));
    }
    fPercentage = kOther.fPercentage;
    fOffset = kOther.fOffset;
    fPercentage2 = kOther.fPercentage2;
    fOffset2 = kOther.fOffset2;
}
