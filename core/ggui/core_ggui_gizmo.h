// GUI gizmos: animated decorations that hang from, and swing with, a window
// (a rope of beads under a panel, a dangling chain). A gizmo is a small
// mass-and-spring simulation: nodes joined by distance constraints, moved by
// Verlet integration, drawn as icons joined by textured beams. It is read
// from the node graph of a ".guigizmo" file.
//
// CG_GizmoSystem owns every gizmo of a GUI: they live in pooled nodes
// (TNode of CG_Gizmo) and come back to its pool. CG_GizmoHandle is the
// counted reference a window's render data keeps; the node's first field is
// the number of handles that name it, and the system's next MoveTime returns
// a gizmo whose count has dropped to 0. Handles never free a gizmo that
// still belongs to a system.
//
// Every gizmo carries a serial number that changes whenever it goes back to
// the pool. A handle remembers the serial it was made with; once they differ
// (the system's Destroy returned the gizmo whatever its count) the handle is
// stale: it names nothing (IsValid 0, null pointers) and releasing it no
// longer changes the gizmo's count. A gizmo still named by handles when its
// system is destroyed outlives the system and is deleted with its last handle,
// so windows may be destroyed after the renderer.
//
// Positions are screen pixels, y downward; a positive node mass pulls down.
// Main thread only.
#pragma once

#include "core_api.h"
#include "core_graphics_system_object.h"
#include "core_math_color.h"
#include "core_math_vector.h"
#include "core_templates.h"

class CG_Window;
class CG_GizmoSystem;
class CGraphics_System;
class CGraphics_Texture;
class CSys_DataNode;
template <class T> class TGraph;
template <class T> class TKNode;

class CORE_API CG_Gizmo
{
public:
    // Flag bits of nodes and constraints.
    enum : unsigned long
    {
        Flag_Static = 0x1,          // not simulated, placed from its base position every step
        Flag_NodeIcon = 0x2,        // the node is drawn as a quad
        Flag_ConstraintIcon = 0x4,  // the constraint is drawn as a beam
        Flag_FlipHorizontal = 0x8,
        Flag_FlipVertical = 0x10,
        Flag_CollideScreen = 0x20,  // the node stays inside the screen rectangle
        Flag_AlignLeft = 0x40,
        Flag_AlignCenterX = 0x80,
        Flag_AlignRight = 0x100,
        Flag_AlignTop = 0x200,
        Flag_AlignCenterY = 0x400,
        Flag_AlignBottom = 0x800,
        Flag_RelativeToParent = 0x1000, // base position from the parent window, else from the screen
    };
    enum : unsigned long
    {
        ReservedNodes = 100,
        ReservedConstraints = 99,
        MaxChainNodes = 50,
        // A garbled file cannot make a gizmo of more nodes; further chains
        // are left out with a log line.
        MaxNodes = 1000,
        ConstraintPasses = 10,
    };

    struct SNode
    {
        CMath_Vector2 kPosition;
        CMath_Vector2 kPrevious; // for a static node: its base position
        CMath_Vector2 kAcceleration;
        unsigned long dwFlags;
        float fMass;
        CMath_Color kColor;
        float fIcon[4];     // x, y, width, height in texels
        float fIconSize[2]; // width, height on the screen
    };

    struct SConstraint
    {
        unsigned long dwFirst;
        unsigned long dwSecond;
        float fRestDistance;
        unsigned long dwFlags;
        CMath_Color kColor;
        float fStartWidth;
        float fEndWidth;
        float fIcon[4]; // beam rectangle: x, y, width, height in texels
    };

    // The values of the chain being read.
    struct SChainData;

    // Reserves room for 100 nodes and 99 constraints.
    CG_Gizmo();
    ~CG_Gizmo();
    CG_Gizmo(const CG_Gizmo&) = delete;
    CG_Gizmo& operator=(const CG_Gizmo&) = delete;

    // Empties both lists (keeping their storage). Res_Ok.
    Result Destroy();
    // Destroy, then the chains of the graph's first "Gizmo System" node;
    // Res_Error (and an empty gizmo) when there is none.
    Result CreateFromMemory(TGraph<CSys_DataNode>* lpGraph);
    // One step of fStep seconds; nothing without nodes or constraints.
    // kOrigin is the parent window's screen position, kScreen the screen size.
    Result MoveTime(float fStep, CMath_Vector2 kGravity, CMath_Vector2 kOrigin, CMath_Vector2 kScreen);
    // Beams, then icons, through the system's sprite renderer; nothing without
    // nodes, system, renderer or a texture of some size. fAlpha scales the
    // colours' alpha.
    Result Render(CGraphics_System* lpSystem, CGraphics_Texture* lpTexture, float fAlpha);
    // Moves the base position of every static node.
    Result AddOffsetToStaticNodes(float x, float y);

    CG_Window* GetParentWindow() const { return lpParentWindow; }
    Result SetParentWindow(CG_Window* lpWindow)
    {
        lpParentWindow = lpWindow;
        return Res_Ok;
    }

    unsigned long GetNumNodes() const { return kNodes.GetNumItems(); }
    unsigned long GetNumConstraints() const { return kConstraints.GetNumItems(); }
    SNode* GetNode(unsigned long dwIndex) { return kNodes.Get(dwIndex); }
    SConstraint* GetConstraint(unsigned long dwIndex) { return kConstraints.Get(dwIndex); }
    unsigned long GetSerial() const { return dwSerial; }

    // Called by the pool for every gizmo given back.
    Result Remove() { return Res_Ok; }

    // Handles that refer to the gizmo; 0 means it can be recycled.
    unsigned long dwReferenceCount;

protected:
    // Readers of the graph nodes. A chain is followed through its link 0 up
    // to a chain already read (a loop), which ends it with a log line;
    // lpVisited has one entry per graph node.
    Result _InitGizmoFromNode(TGraph<CSys_DataNode>* lpGraph, unsigned long dwChain, unsigned char* lpVisited);
    Result _InitNodeIconFromNode(TGraph<CSys_DataNode>* lpGraph, TKNode<CSys_DataNode>* lpNode, SChainData* lpChain);
    Result _InitConstraintIconFromNode(TGraph<CSys_DataNode>* lpGraph, TKNode<CSys_DataNode>* lpNode,
                                       SChainData* lpChain);
    Result _InitAlignmentFromNode(TKNode<CSys_DataNode>* lpNode, SChainData* lpChain);
    Result _InitRenderingFromNode(TKNode<CSys_DataNode>* lpNode, CMath_Color* lpColor);

private:
    friend class CG_GizmoSystem;
    friend class CG_GizmoHandle;

    Result AppendChain(const SChainData& kChain);
    void PlaceStatic(SNode* lpNode, CMath_Vector2 kOrigin, CMath_Vector2 kScreen) const;
    void SolveConstraints(CMath_Vector2 kScreen);

    TArray<SNode> kNodes;
    TArray<SConstraint> kConstraints;
    CG_Window* lpParentWindow; // not owned
    // Changes whenever the gizmo goes back to the pool.
    unsigned long dwSerial;
    // Handles made before the serial last changed.
    unsigned long dwStaleReferences;
    // Its system is gone; the last handle deletes it.
    int bOrphaned;
};

class CORE_API CG_GizmoHandle
{
public:
    typedef TNode<CG_Gizmo> Node;

    CG_GizmoHandle() : lpGizmo(nullptr), lpSystem(nullptr), dwSerial(0) {}
    CG_GizmoHandle(const CG_GizmoHandle& kOther);
    ~CG_GizmoHandle() { Destroy(); }

    // Releases the old gizmo and takes a reference on the other's (also when
    // both name the same gizmo); a copy of a stale handle is stale.
    CG_GizmoHandle& operator=(const CG_GizmoHandle& kOther);

    // Makes the handle name the node of the system, taking one reference; a
    // null node leaves the handle empty.
    Result Attach(Node* lpNode, CG_GizmoSystem* lpOwner);

    // Drops the reference (a count already at 0 stays there) and forgets the
    // gizmo; the system is kept.
    Result Destroy();

    // 1 when it names a gizmo and is not stale.
    int IsValid() const;
    // The gizmo node; null when empty or stale.
    Node* GetObjectW() const { return IsValid() ? lpGizmo : nullptr; }
    Node* operator->() const { return GetObjectW(); }
    operator Node*() const { return GetObjectW(); }
    CG_GizmoSystem* GetSystem() const { return lpSystem; }

private:
    Result Take(Node* lpNode, CG_GizmoSystem* lpOwner, unsigned long dwNodeSerial);

    Node* lpGizmo;
    CG_GizmoSystem* lpSystem; // not owned
    unsigned long dwSerial;   // the gizmo's serial when the reference was taken
};

class CORE_API CG_GizmoSystem : public CGraphics_System_Object
{
public:
    typedef TNode<CG_Gizmo> Node;

    CG_GizmoSystem();
    ~CG_GizmoSystem() override;
    CG_GizmoSystem(const CG_GizmoSystem&) = delete;
    CG_GizmoSystem& operator=(const CG_GizmoSystem&) = delete;

    // Destroy. Res_Ok.
    Result Create();
    // Every active gizmo goes back to the pool whatever its count; handles
    // that still name one become stale. Res_Ok.
    Result Destroy();
    // Loads the gizmo file (packages first) into a gizmo from the pool, which
    // the handle then names (an old reference of the handle is released
    // first). Res_Error, the handle unchanged, when the file cannot be read;
    // a file without a "Gizmo System" node gives an empty gizmo and Res_Ok.
    Result CreateResource(CG_GizmoHandle& kHandle, const wchar_t* lpPath, unsigned long dwUnused);
    // Returns gizmos whose count is 0 to the pool, leaves those whose parent
    // window is not in an active chain as they are, and moves the others
    // with no gravity offset, their parent's screen position as origin and
    // the screen size. The list's order is not kept.
    Result MoveTime(float fStep, float fScreenWidth, float fScreenHeight);

    Node* GetFirstActive() const { return lpActive; }
    unsigned long GetNumActive() const;
    unsigned long GetNumFree() const { return kPool.GetNumFree(); }

private:
    Result Recycle(Node* lpNode);

    Node* lpActive; // linked through lpNext
    TFactory<CG_Gizmo> kPool;
};
