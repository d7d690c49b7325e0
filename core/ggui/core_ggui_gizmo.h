// The counted reference to a GUI gizmo that a window's render data keeps.
// A gizmo lives in a pooled node (TNode of CG_Gizmo) owned by its gizmo
// system; the node's first field is the number of handles that name it, and
// the system recycles a gizmo whose count has dropped to 0. Handles never
// free anything themselves.
#pragma once

#include "core_api.h"
#include "core_templates.h"

class CG_Window;
class CG_GizmoSystem;

class CG_Gizmo
{
public:
    CG_Gizmo() : dwReferenceCount(0), lpParentWindow(nullptr) {}

    CG_Window* GetParentWindow() const { return lpParentWindow; }
    Result SetParentWindow(CG_Window* lpWindow)
    {
        lpParentWindow = lpWindow;
        return Res_Ok;
    }

    // Called by the pool for every gizmo given back.
    Result Remove() { return Res_Ok; }

    // Handles that refer to the gizmo; 0 means it can be recycled.
    unsigned long dwReferenceCount;

private:
    CG_Window* lpParentWindow; // not owned
};

class CG_GizmoHandle
{
public:
    typedef TNode<CG_Gizmo> Node;

    CG_GizmoHandle() : lpGizmo(nullptr), lpSystem(nullptr) {}
    CG_GizmoHandle(const CG_GizmoHandle& kOther) : lpGizmo(kOther.lpGizmo), lpSystem(kOther.lpSystem)
    {
        if (lpGizmo)
            ++lpGizmo->dwReferenceCount;
    }
    ~CG_GizmoHandle() { Destroy(); }

    // Releases the old gizmo and takes a reference on the other's (also when
    // both name the same gizmo).
    CG_GizmoHandle& operator=(const CG_GizmoHandle& kOther)
    {
        Attach(kOther.lpGizmo, kOther.lpSystem);
        return *this;
    }

    // Makes the handle name the node of the system, taking one reference; a
    // null node leaves the handle empty.
    Result Attach(Node* lpNode, CG_GizmoSystem* lpOwner)
    {
        if (lpNode)
            ++lpNode->dwReferenceCount;
        Destroy();
        lpGizmo = lpNode;
        lpSystem = lpOwner;
        return Res_Ok;
    }

    // Drops the reference (a count already at 0 stays there) and forgets the
    // gizmo; the system is kept.
    Result Destroy()
    {
        if (lpGizmo)
        {
            if (lpGizmo->dwReferenceCount)
                --lpGizmo->dwReferenceCount;
            lpGizmo = nullptr;
        }
        return Res_Ok;
    }

    int IsValid() const { return lpGizmo ? 1 : 0; }
    Node* GetObjectW() const { return lpGizmo; }
    Node* operator->() const { return lpGizmo; }
    operator Node*() const { return lpGizmo; }
    CG_GizmoSystem* GetSystem() const { return lpSystem; }

private:
    Node* lpGizmo;
    CG_GizmoSystem* lpSystem; // not owned
};
