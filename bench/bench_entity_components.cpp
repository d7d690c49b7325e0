// Entity trees with components of every kind, moved and animated:
// 1,000 trees (an entity and its child entity), each built by
// the entity loader from a generated graph of ten component nodes whose kinds
// rotate through all eleven, so 10,000 components in all. Kinds the loader
// does not make (no systems here, or a kind not built yet) are added through
// the entity's pools, so every run walks the same 10,000 pooled components.
// Every node gets a generated local placement and a name whose channels an
// animation set (generated too) drives.
//
// Timed: MoveTime and UpdateAnimations of every tree, against a plain loop
// over arrays that does the same vector-space maths (each placement under
// its owner's global space) and reads the same channels into flat arrays.
// The ratio plain / ours is the cost of walking pooled lists (target >= 0.5).
#include "bench_clock.h"
#include "ulmex_entitymanager.h"

#include "core_animation_system.h"
#include "core_system_init.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Compares walking and animating pooled entity trees with the same work on flat arrays. main
// writes and loads a generated animation set, then builds each tree from a graph, tops up its
// components through the pools, gives every node a random placement, and copies that placement and
// the matching channel handles into one SPlain. Both sides then run the same steps and times in
// turn, and the best round of each is reported. The mirror works only because nodes are added to
// SPlain in the order the final checksum walks them: entity, its items kind by kind, then the
// child and its items.
typedef CEngine_EntityManager EM;
typedef EM::CEM_Entity Entity;
typedef CEngine_AnimationSet::CAnimation_Handle Handle;

const int NumTrees = 1000;
// The split of five per entity is written as a literal 5 in TreeGraph and in main, so a change
// here must be made there too.
const int ComponentsPerTree = 10;
const int NumKinds = 11;
// Frames in one timed stretch. At 0.016 a frame, 50 frames cover 0.8 s of animation.
const int Rounds = 50;
const float Step = 0.016f;

// Channels: one name per kind; the entities' names carry the placement.
const wchar_t* const kEntityNames[2] = {L"e_top", L"e_child"};

// One component kind: its graph node, its channel group, the entity list
// it lands in and the pool call that adds one.
struct SKind
{
    const wchar_t* lpNode;
    const wchar_t* lpName;
    unsigned long (*Count)(Entity*);
    EM::CEM_EntityNode* (*Add)(Entity*);
    void (*Collect)(Entity*, std::vector<EM::CEM_EntityNode*>&);
};

// Walks the whole list, so the cost grows with its length; a null list counts as 0.
template <class T> unsigned long CountList(TNode<T>* lpList)
{
    unsigned long n = 0;
    for (; lpList; lpList = lpList->lpNext)
        ++n;
    return n;
}
// Keeps the list's order. main collects once to mirror the items and once more for the checksum,
// and both walks must see the same sequence. T has to derive from CEM_EntityNode for the pointer
// to convert.
template <class T> void CollectList(TNode<T>* lpList, std::vector<EM::CEM_EntityNode*>& kOut)
{
    for (; lpList; lpList = lpList->lpNext)
        kOut.push_back(lpList);
}

// A macro because the list member and the add method differ by name from kind to kind. The lambdas
// capture nothing, which is what lets them convert to the plain function pointers in SKind.
#define KIND(node, name, list, add)                                                                                   \
    SKind                                                                                                              \
    {                                                                                                                  \
        node, name, [](Entity* e) { return CountList(e->list); }, [](Entity* e) -> EM::CEM_EntityNode* { return e->add(); }, \
            [](Entity* e, std::vector<EM::CEM_EntityNode*>& k) { CollectList(e->list, k); }                           \
    }

const SKind kKinds[NumKinds] = {
    KIND(L"Mesh", L"c_mesh", lpMeshes, AddMeshComponent),
    KIND(L"Sound", L"c_sound", lpSounds, AddSoundComponent),
    KIND(L"Point Light", L"c_light", lpLights, AddLightComponent),
    KIND(L"Effect", L"c_effect", lpEffects, AddEffectComponent),
    KIND(L"Spring System", L"c_spring", lpSpringSystems, AddSpringSystemComponent),
    KIND(L"Lens Flare", L"c_flare", lpFlares, AddFlareComponent),
    KIND(L"Area", L"c_area", lpAreas, AddAreaComponent),
    KIND(L"Physics Box", L"c_physics", lpPhysics, AddPhysicsComponent),
    KIND(L"Ray", L"c_ray", lpRays, AddRayComponent),
    KIND(L"Projector", L"c_projector", lpProjectors, AddProjectorComponent),
    KIND(L"Trail Caster", L"c_trail", lpTrailCasters, AddTrailCasterComponent),
};
#undef KIND
// Index of the Point Light row in kKinds. main casts items of this kind to CEM_Entity_Light, so
// the number must follow the row if the table is reordered.
const int LightKind = 2;

// Kind of component c of tree t; components 0-4 hang on the entity, 5-9 on its child.
int KindOf(int t, int c) { return (t + c) % NumKinds; }

// 32767 is RAND_MAX in the Microsoft runtime, so both ends can come up: Random(-5, 5) gives -5 for
// a draw of 0 and 5 for the largest draw.
float Random(float fLow, float fHigh) { return fLow + (fHigh - fLow) * static_cast<float>(std::rand()) / 32767.0f; }

// Turns only about the y axis and leaves kUp as Reset set it. Right and front stay unit length and
// at right angles for every a; a = 0 gives right (1, 0, 0) and front (0, 0, 1).
CMath_VectorSpace RandomSpace()
{
    CMath_VectorSpace vs;
    vs.Reset();
    vs.kPosition = CMath_Vector3(Random(-50, 50), Random(-5, 5), Random(-50, 50));
    const float a = Random(0.0f, 6.283f);
    vs.kRight = CMath_Vector3(std::cos(a), 0.0f, -std::sin(a));
    vs.kFront = CMath_Vector3(std::sin(a), 0.0f, std::cos(a));
    return vs;
}

// The graph of one tree: a scene root, an entity, its child, and the ten
// component nodes with the arguments a loader needs to make them.
std::unique_ptr<EM::Graph> TreeGraph(int t)
{
    // Links go by node index, so the order of the Node calls matters: 0 is the root, 1 the entity,
    // 2 its child, and 3 to 12 the components.
    std::unique_ptr<EM::Graph> g(new EM::Graph);
    auto Node = [&](const wchar_t* lpName, int iLink) {
        EM::Graph::Node* n = g->Add();
        *n->GetName() = lpName;
        // A negative iLink leaves the node without a link, as the root needs.
        if (iLink >= 0)
            n->AddLink(static_cast<unsigned long>(iLink), 0, 0);
        return n;
    };
    auto Float = [](EM::Graph::Node* n, const wchar_t* lpName, float f) { n->GetDataByName(lpName, 1)->SetFloat(f); };
    Node(L"Scene Root", -1);
    for (int e = 0; e < 2; ++e)
    {
        // e doubles as the index to link to: the first entity hangs on the root (0), the second on
        // the first entity (1).
        EM::Graph::Node* n = Node(L"Entity", e);
        Float(n, L"vs_right_x", 1.0f);
        Float(n, L"vs_up_y", 1.0f);
        Float(n, L"vs_front_z", 1.0f);
    }
    for (int c = 0; c < ComponentsPerTree; ++c)
    {
        // Must pick kinds by the same KindOf as main's count of wanted components. In tree 8,
        // component 4 is kind 12 % 11 = 1, a sound.
        const SKind& k = kKinds[KindOf(t, c)];
        EM::Graph::Node* n = Node(k.lpNode, c < 5 ? 1 : 2);
        // Every kind gets the same four arguments, whether or not it reads them, which spares a
        // table of arguments per kind.
        Float(n, L"radius", 5.0f);
        Float(n, L"size_x", 1.0f);
        Float(n, L"size_y", 1.0f);
        Float(n, L"size_z", 1.0f);
    }
    return g;
}

// The animation set: tcb channels of 20 keys over 2 s for every name.
std::wstring AnimationText()
{
    // k collects the whole text; Channel and Group append to it by reference, so their calls must
    // come in file order, with a group's channels between its header and its closing brace.
    std::wstring k = L"{\r\n\tsetlength: 2.000000\r\n";
    // A vector channel is written as float_linear4 with four values a key, any other as float_tcb
    // with three zeros before its one value.
    auto Channel = [&k](const wchar_t* lpTitle, int bVector, int iSeed) {
        k += L"\t\taddline:\r\n\t\t{\r\n\t\t\taddtitle: " + std::wstring(lpTitle) +
             L"\r\n\t\t\taddskin: -1\r\n\t\t\taddflags: 0\r\n\t\t\taddcontrollertype: " +
             (bVector ? L"float_linear4" : L"float_tcb") + L"\r\n\t\t\taddchannel:\r\n\t\t\t{\r\n";
        for (int i = 0; i < 20; ++i)
        {
            // Scatters the keys without rand: with iSeed 1, key 2 gives (14 + 3) % 11 = 6, so 0.6.
            // v runs from 0 to 1, and float channels store v + 0.5, up to 1.5, so channels limited
            // to 1 do get clamped.
            const float v = static_cast<float>((i * 7 + iSeed * 3) % 11) * 0.1f;
            // Keys sit 0.1 s apart, from 0 to 1.9, inside the set length of 2 s that main wraps
            // its time at.
            k += L"\t\t\t\taddnode: " + std::to_wstring(i * 0.1f) +
                 (bVector ? L" " + std::to_wstring(v) + L" " + std::to_wstring(1.0f - v) + L" 0.5 1.0"
                          : L" 0.0 0.0 0.0 " + std::to_wstring(v + 0.5f)) +
                 L"\r\n";
        }
        k += L"\t\t\t}\r\n\t\t}\r\n";
    };
    auto Group = [&](const wchar_t* lpName, std::initializer_list<const wchar_t*> kFloats,
                     std::initializer_list<const wchar_t*> kVectors) {
        k += L"\taddgroup:\r\n\t{\r\n\t\taddtitle: " + std::wstring(lpName) +
             L"\r\n\t\tadddescription: \r\n\t\taddtype: NODE\r\n\t\taddicon: -1\r\n\t\taddskin: -1\r\n\t\taddflags: 0\r\n";
        // Counts on through floats and then vectors, so channels of one group differ: in c_light,
        // radius gets seed 1 and color seed 2.
        int iSeed = 0;
        for (const wchar_t* f : kFloats)
            Channel(f, 0, ++iSeed);
        for (const wchar_t* v : kVectors)
            Channel(v, 1, ++iSeed);
        k += L"\t}\r\n";
    };
    // No channel carries the front axis; the plain side works it out from right and up.
    for (const wchar_t* e : kEntityNames)
        Group(e, {L"position_x", L"position_y", L"position_z", L"vs_right_x", L"vs_right_y", L"vs_right_z", L"vs_up_x",
                  L"vs_up_y", L"vs_up_z"},
              {});
    // Only five kinds have a group. The other six still get their names in main, but the set holds
    // no channels under those names.
    Group(L"c_mesh", {L"scale", L"opacity"}, {});
    Group(L"c_sound", {L"volume"}, {});
    Group(L"c_light", {L"radius"}, {L"color"});
    Group(L"c_effect", {L"opacity"}, {});
    Group(L"c_flare", {L"opacity"}, {});
    return k + L"}\r\n";
}

// Returns an empty string when the file cannot be created, which main takes as failure.
// CREATE_ALWAYS replaces the file an earlier run left behind.
std::wstring WriteAnimationFile()
{
    wchar_t szFolder[MAX_PATH];
    GetTempPathW(MAX_PATH, szFolder);
    // GetTempPathW ends its result with a backslash, so the file name can follow directly.
    std::wstring kPath = std::wstring(szFolder) + L"bench_entity_components.animation";
    // The leading byte order mark tells a reader that the text is UTF-16; wchar_t is two bytes on
    // Windows, so the string is written as it lies in memory.
    std::wstring kText = L"\xFEFF" + AnimationText();
    HANDLE h = CreateFileW(kPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return L"";
    DWORD dwWritten = 0;
    WriteFile(h, kText.data(), static_cast<DWORD>(kText.size() * sizeof(wchar_t)), &dwWritten, nullptr);
    CloseHandle(h);
    return kPath;
}

// ---------------------------------------------------------------------------
// The plain side: the same nodes as flat arrays, owners before their items.
// ---------------------------------------------------------------------------
struct SPlain
{
    // kLocal, kGlobal and kOwner run in parallel: one index means the same node in all three.
    std::vector<CMath_VectorSpace> kLocal, kGlobal;
    std::vector<int> kOwner; // index of the owner's global space, -1 for a tree's top

    // Entity channels: position x, y, z, right x, y, z, up x, y, z per entity.
    std::vector<int> kEntityNode;
    // Nine handles in a row per entity, in the order above, so entity e owns slots e * 9 to e * 9
    // + 8.
    std::vector<Handle> kEntityChannels;
    // 1 until an entity's first animation update, which then takes the keyed axes outright instead
    // of blending them with the old ones.
    std::vector<int> kReset;
    // Float channels of components with their clamps and value slots.
    struct SFloat
    {
        Handle h;
        float fLow, fHigh;
    };
    // Paired by index with kFloatValues, as kVectors is with kVectorValues; push to both or
    // neither.
    std::vector<SFloat> kFloats;
    std::vector<float> kFloatValues;
    std::vector<Handle> kVectors;
    std::vector<CMath_Vector4> kVectorValues;
    // Lights also advance their phase by step / time.
    std::vector<float> kLightPhase, kLightTime;

    // The owner must have been added first, because MoveTime makes a single pass from front to
    // back. The returned index is what items then pass as iOwner.
    int Add(const CMath_VectorSpace& vs, int iOwner)
    {
        kLocal.push_back(vs);
        kGlobal.push_back(vs);
        kOwner.push_back(iOwner);
        return static_cast<int>(kLocal.size()) - 1;
    }

    void MoveTime(float fStep)
    {
        for (size_t i = 0; i < kLightPhase.size(); ++i)
        {
            // The phase counts in fractions of a cycle: with a time of 2, a step of 0.016 adds
            // 0.008. fmod runs only above 1, so 1.004 becomes 0.004 and most frames skip the call.
            kLightPhase[i] += fStep / kLightTime[i];
            if (kLightPhase[i] > 1.0f)
                kLightPhase[i] = std::fmod(kLightPhase[i], 1.0f);
        }
        const size_t n = kLocal.size();
        for (size_t i = 0; i < n; ++i)
        {
            const CMath_VectorSpace& l = kLocal[i];
            CMath_VectorSpace& g = kGlobal[i];
            if (kOwner[i] < 0)
            {
                g = l;
                continue;
            }
            // Already brought up to date in this pass, since owners lie before their items.
            // Position and axes go through different calls because an axis is a direction and must
            // not pick up the owner's position.
            const CMath_VectorSpace& o = kGlobal[static_cast<size_t>(kOwner[i])];
            g.kPosition = o.GetGlobalPosition(l.kPosition);
            g.kRight = o.GetOffsetPosition(l.kRight);
            g.kUp = o.GetOffsetPosition(l.kUp);
            g.kFront = o.GetOffsetPosition(l.kFront);
        }
    }

    // Writes only local placements and value slots; the globals follow at the next MoveTime.
    void UpdateAnimations(float fTime)
    {
        for (size_t e = 0; e < kEntityNode.size(); ++e)
        {
            Handle* h = &kEntityChannels[e * 9];
            CMath_VectorSpace& vs = kLocal[static_cast<size_t>(kEntityNode[e])];
            h[0].GetFloat(vs.kPosition.x, fTime);
            h[1].GetFloat(vs.kPosition.y, fTime);
            h[2].GetFloat(vs.kPosition.z, fTime);
            // Saved before ResetOrientation wipes them, as the blend below needs last frame's
            // axes.
            const CMath_Vector3 vOldRight = vs.kRight, vOldUp = vs.kUp;
            vs.ResetOrientation();
            h[3].GetFloat(vs.kRight.x, fTime);
            h[4].GetFloat(vs.kRight.y, fTime);
            h[5].GetFloat(vs.kRight.z, fTime);
            h[6].GetFloat(vs.kUp.x, fTime);
            h[7].GetFloat(vs.kUp.y, fTime);
            h[8].GetFloat(vs.kUp.z, fTime);
            if (!kReset[e])
            {
                // Moves a fifth of the way to the keyed axis per update: old (1, 0, 0) and new (0,
                // 0, 1) give (0.8, 0, 0.2).
                vs.kRight = vOldRight * 0.8f + vs.kRight * 0.2f;
                vs.kUp = vOldUp * 0.8f + vs.kUp * 0.2f;
            }
            // A blend of two unit vectors is shorter than 1, so the axes are brought back to unit
            // length before front is built from them.
            vs.kRight = Normalize(vs.kRight);
            vs.kUp = Normalize(vs.kUp);
            vs.kFront = NormalizedCrossProduct(vs.kRight, vs.kUp);
            kReset[e] = 0;
        }
        for (size_t i = 0; i < kFloats.size(); ++i)
        {
            float f = kFloatValues[i];
            // The slot keeps its last value when the channel gives none. A keyed opacity of 1.5 on
            // a mesh is stored as 1.
            if (kFloats[i].h.GetFloat(f, fTime) == Res_Ok)
                kFloatValues[i] = std::min(std::max(f, kFloats[i].fLow), kFloats[i].fHigh);
        }
        for (size_t i = 0; i < kVectors.size(); ++i)
            kVectors[i].GetVector(kVectorValues[i], fTime);
    }
};

// The channels a component of a kind reads, for the plain side.
void PlainChannels(SPlain& kPlain, CEngine_AnimationSet* lpSet, const wchar_t* lpName)
{
    // The limits of 1e30 leave a value unclamped in practice while letting each row go through the
    // same code.
    struct SChannel
    {
        const wchar_t *lpGroup, *lpChannel;
        float fLow, fHigh;
    } kChannels[] = {
        {L"c_mesh", L"scale", 0.0f, 10000.0f}, {L"c_mesh", L"opacity", 0.0f, 1.0f},
        {L"c_sound", L"volume", 0.0f, 1.0f},   {L"c_light", L"radius", 0.0f, 10000.0f},
        {L"c_effect", L"opacity", -1e30f, 1e30f}, {L"c_flare", L"opacity", -1e30f, 1e30f},
    };
    // Goes on after a match because a group can have several rows: c_mesh has scale and opacity. A
    // name without a row adds nothing.
    for (const SChannel& c : kChannels)
        if (std::wstring(c.lpGroup) == lpName)
        {
            SPlain::SFloat f;
            f.fLow = c.fLow;
            f.fHigh = c.fHigh;
            // A channel missing from the set is left out of both vectors, so they stay in step.
            if (lpSet->GetHandle(c.lpGroup, c.lpChannel, f.h) == Res_Ok)
            {
                kPlain.kFloats.push_back(f);
                kPlain.kFloatValues.push_back(1.0f);
            }
        }
    if (std::wstring(lpName) == L"c_light")
    {
        Handle h;
        if (lpSet->GetHandle(L"c_light", L"color", h) == Res_Ok)
        {
            kPlain.kVectors.push_back(h);
            kPlain.kVectorValues.push_back(CMath_Vector4(1, 1, 1, 1));
        }
    }
}

double Best(double dTime, double dBest) { return std::min(dTime, dBest); }
} // namespace

int main()
{
    InitializeCore(GetModuleHandleW(nullptr));
    gbUseHeavyStreaming = 0;
    std::srand(1);
    CEngine_Animation_System kAnimation;
    EM::AnimationSetRef hSet;
    const std::wstring kPath = WriteAnimationFile();
    // An empty path stops the chain before the loader is called.
    if (kPath.empty() || kAnimation.CreateResource(hSet, kPath.c_str(), 0, 0) != Res_Ok || !hSet.IsValid())
    {
        std::printf("the animation set could not be made\n");
        return 1;
    }
    // Borrowed from hSet for the handle lookups, so hSet must be held until the timings are over.
    CEngine_AnimationSet* lpSet = hSet;

    EM kManager;
    kManager.Create(nullptr, nullptr, nullptr, nullptr);
    std::vector<TNode<Entity>*> kTrees;
    std::vector<std::unique_ptr<EM::Graph>> kGraphs; // the loader's items point into their graph nodes
    SPlain kPlain;
    unsigned long dwLoaded = 0, dwPooled = 0, dwPerKind[NumKinds] = {}, dwLoadedPerKind[NumKinds] = {};
    for (int t = 0; t < NumTrees; ++t)
    {
        kGraphs.push_back(TreeGraph(t));
        TNode<Entity>* lpRoot = kManager.CreateEntityFromMemory(kGraphs.back().get());
        Entity* lpTop = lpRoot;
        Entity* lpChild = lpTop ? lpTop->lpEntities : nullptr;
        if (!lpChild)
        {
            std::printf("tree %d was not built\n", t);
            return 1;
        }
        Entity* lpOwners[2] = {lpTop, lpChild};
        // Exactly the requested components per entity: the loader's, topped up through the pools.
        for (int e = 0; e < 2; ++e)
        {
            // Five kinds in a row modulo 11 never repeat, so each count is 0 or 1. The child of
            // tree 8 wants kinds 2 to 6.
            unsigned long dwWanted[NumKinds] = {};
            for (int c = 5 * e; c < 5 * e + 5; ++c)
                ++dwWanted[KindOf(t, c)];
            for (int k = 0; k < NumKinds; ++k)
            {
                unsigned long dwHave = kKinds[k].Count(lpOwners[e]);
                // Capped at the wanted number, so loaded and pooled together come to exactly what
                // was asked for: with 0 there and 1 wanted, nothing counts as loaded and one is
                // added below.
                dwLoaded += std::min(dwHave, dwWanted[k]);
                dwLoadedPerKind[k] += std::min(dwHave, dwWanted[k]);
                for (; dwHave < dwWanted[k]; ++dwHave, ++dwPooled)
                    kKinds[k].Add(lpOwners[e]);
                dwPerKind[k] += dwWanted[k];
            }
        }
        // Placements, names and the animation set, mirrored into the plain arrays
        // (every owner before its items).
        int iOwner = -1;
        // iOwner is -1 for the top entity and its index for the child, which makes the child's
        // global placement depend on the top's.
        for (int e = 0; e < 2; ++e)
        {
            Entity* lpEntity = lpOwners[e];
            lpEntity->vsLocal = RandomSpace();
            lpEntity->SetName(kEntityNames[e]);
            lpEntity->hAnimationSet = hSet;
            const int iEntity = kPlain.Add(lpEntity->vsLocal, iOwner);
            kPlain.kEntityNode.push_back(iEntity);
            kPlain.kReset.push_back(1);
            for (const wchar_t* c : {L"position_x", L"position_y", L"position_z", L"vs_right_x", L"vs_right_y",
                                     L"vs_right_z", L"vs_up_x", L"vs_up_y", L"vs_up_z"})
            {
                // The slot is added whether or not the lookup succeeds, or the stride of nine
                // would slip for every later entity.
                kPlain.kEntityChannels.emplace_back();
                lpSet->GetHandle(kEntityNames[e], c, kPlain.kEntityChannels.back());
            }
            for (int k = 0; k < NumKinds; ++k)
            {
                std::vector<EM::CEM_EntityNode*> kItems;
                kKinds[k].Collect(lpEntity, kItems);
                for (EM::CEM_EntityNode* lpItem : kItems)
                {
                    // Set before kPlain.Add copies it, so both sides start from the same numbers.
                    lpItem->vsLocal = RandomSpace();
                    lpItem->SetName(kKinds[k].lpName);
                    lpItem->hAnimationSet = hSet;
                    kPlain.Add(lpItem->vsLocal, iEntity);
                    if (k == LightKind)
                    {
                        // Phase and time are taken from the light itself, so the plain loop
                        // divides by the same times.
                        kPlain.kLightPhase.push_back(static_cast<EM::CEM_Entity_Light*>(lpItem)->fPhase);
                        kPlain.kLightTime.push_back(static_cast<EM::CEM_Entity_Light*>(lpItem)->fTime);
                    }
                    PlainChannels(kPlain, lpSet, kKinds[k].lpName);
                }
            }
            iOwner = iEntity;
        }
        // Comes after every node of the tree has its name and its set, the two things a channel is
        // looked up by.
        lpRoot->LinkAnimations();
        kTrees.push_back(lpRoot);
    }

    // Best of five, each of Rounds frames.
    double dMove = 1e9, dPlainMove = 1e9, dAnimate = 1e9, dPlainAnimate = 1e9;
    float fTime = 0.0f;
    // The four timings alternate within a round, so a slow spell of the machine is likelier to
    // touch both sides than one.
    for (int r = 0; r < 5; ++r)
    {
        double t0 = Now();
        for (int f = 0; f < Rounds; ++f)
            for (TNode<Entity>* lpTree : kTrees)
                lpTree->MoveTime(Step, nullptr);
        dMove = Best(Now() - t0, dMove);
        t0 = Now();
        for (int f = 0; f < Rounds; ++f)
            kPlain.MoveTime(Step);
        dPlainMove = Best(Now() - t0, dPlainMove);

        // Kept because the loop below overwrites fTime, and the plain loop must replay exactly the
        // same times.
        const float fStart = fTime;
        t0 = Now();
        for (int f = 0; f < Rounds; ++f)
        {
            // Wraps at the set's length: from a start of 1.6, frame 30 is at 2.08, so 0.08.
            fTime = std::fmod(fStart + Step * static_cast<float>(f), 2.0f);
            for (TNode<Entity>* lpTree : kTrees)
                lpTree->UpdateAnimations(fTime);
        }
        dAnimate = Best(Now() - t0, dAnimate);
        t0 = Now();
        for (int f = 0; f < Rounds; ++f)
            kPlain.UpdateAnimations(std::fmod(fStart + Step * static_cast<float>(f), 2.0f));
        dPlainAnimate = Best(Now() - t0, dPlainAnimate);
        // Each round starts where the last stopped, so the five begin at 0, 0.8, 1.6, 0.4 and 1.2
        // and cover different keys.
        fTime = std::fmod(fStart + Step * Rounds, 2.0f);
    }

    // The two sides must agree on where everything ended up.
    double dOurs = 0.0, dTheirs = 0.0;
    // Runs through kGlobal in step with the trees, which holds only while this walk matches the
    // order of the Add calls above. The globals compared come from the last MoveTime, before the
    // final round's animation.
    size_t i = 0;
    for (TNode<Entity>* lpTree : kTrees)
    {
        Entity* lpOwners[2] = {lpTree, lpTree->lpEntities};
        for (Entity* lpEntity : lpOwners)
        {
            dOurs += lpEntity->vsGlobal.kPosition.x;
            dTheirs += kPlain.kGlobal[i++].kPosition.x;
            for (int k = 0; k < NumKinds; ++k)
            {
                std::vector<EM::CEM_EntityNode*> kItems;
                kKinds[k].Collect(lpEntity, kItems);
                for (EM::CEM_EntityNode* lpItem : kItems)
                {
                    dOurs += lpItem->vsGlobal.kPosition.x;
                    dTheirs += kPlain.kGlobal[i++].kPosition.x;
                }
            }
        }
    }

    // The best times cover a stretch of 50 frames, so they are divided by that to give one frame.
    const double dFrames = Rounds;
    std::printf("%d trees, %lu components (%lu by the loader, %lu through the pools)\n", NumTrees, dwLoaded + dwPooled,
                dwLoaded, dwPooled);
    for (int k = 0; k < NumKinds; ++k)
        std::printf("  %-14ls %4lu (%4lu by the loader)\n", kKinds[k].lpNode, dwPerKind[k], dwLoadedPerKind[k]);
    std::printf("MoveTime          ours %.3f ms/frame, plain %.3f ms/frame, plain / ours = %.2f (target >= 0.5)\n",
                dMove * 1000.0 / dFrames, dPlainMove * 1000.0 / dFrames, dPlainMove / dMove);
    std::printf("UpdateAnimations  ours %.3f ms/frame, plain %.3f ms/frame, plain / ours = %.2f (target >= 0.5)\n",
                dAnimate * 1000.0 / dFrames, dPlainAnimate * 1000.0 / dFrames, dPlainAnimate / dAnimate);
    // A ratio of sums, not a mean of the two ratios, so the longer part weighs more.
    std::printf("both             ours %.3f ms/frame, plain %.3f ms/frame, plain / ours = %.2f (target >= 0.5)\n",
                (dMove + dAnimate) * 1000.0 / dFrames, (dPlainMove + dPlainAnimate) * 1000.0 / dFrames,
                (dPlainMove + dPlainAnimate) / (dMove + dAnimate));
    // The sums are for the reader to compare: they take in x only, and the exit code does not
    // depend on them.
    std::printf("(checksum ours %.3f, plain %.3f)\n", dOurs, dTheirs);

    // The trees go first, while the manager that made them is still up. Their graphs live in
    // kGraphs until main returns, so the loader's items never outlast the nodes they point into.
    for (TNode<Entity>* lpTree : kTrees)
        kManager.DestroyEntity(lpTree);
    kManager.Destroy();
    hSet.Destroy();
    DeInitializeCore(GetModuleHandleW(nullptr));
    return 0;
}
