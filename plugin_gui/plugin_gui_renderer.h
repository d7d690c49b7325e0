// CEngine_GuiRenderer: the GUI editor's renderer of the in-game GUI. It is
// the runtime's CG_Renderer with what the editor's preview needs on top:
//
// - the temporary control: one control of the kind named by the first node
//   called exactly "Control" of a ".guielement" graph ("type" 0 button,
//   1 edit, 2 progress bar, 3 scroll bar, 4 check box, 5 list, 6 plain
//   window; 7 and above build nothing), with demonstration content and the
//   layout built from the whole graph (the element layout);
// - desktop layouts: the control trees named by the entries of a
//   ".guilayout" graph placed on one desktop by their alignment against a
//   reference size;
// - its own language texts, loaded from a file and reloadable;
// - a time at which the element layout's render nodes are evaluated (the
//   track page sets it; 0 until the first SetCurrentTime).
//
// The base renderer's language pointer points at the own language from
// construction on. Main thread only; not copyable.
#pragma once

#include "core_animation_system.h"
#include "core_ggui_renderer.h"
#include "core_graphics_texture.h"
#include "core_system_language.h"
#include "core_templates_resourcemanager.h"

class CEngine_GuiRenderer : public CG_Renderer
{
public:
    typedef TGraph<CSys_DataNode> Graph;
    typedef TKNode<CSys_DataNode> GraphNode;
    typedef TResourceManager<CGraphics_Texture>::THandleR TextureHandle;

    // Kinds of the temporary control ("type" of the Control node).
    enum : int
    {
        Temporary_Button = 0,
        Temporary_Edit,
        Temporary_Progress,
        Temporary_Scrollbar,
        Temporary_CheckBox,
        Temporary_List,
        Temporary_Window,
        Temporary_Kinds,
    };

    CEngine_GuiRenderer();
    virtual ~CEngine_GuiRenderer();

    // Gives the element layout the systems, creates the base renderer,
    // requests ">textures\kyr\gui.dds", loads the texts of "languages\kyr"
    // and requests ">animations\empty.animation" (animation system optional).
    // Res_Ok.
    virtual Result Create(CGraphics_System* lpGraphics, CAudio_System* lpAudio, CG_System* lpGui,
                          CEngine_Animation_System* lpAnimation);
    virtual float GetTickCount();
    virtual Result SetCurrentTime(float fTime);

    // Res_Error for an empty graph, no node named exactly "Control" or no
    // "type"; Res_Ok otherwise, also when nothing could be built (type 7 and
    // above, or the runtime refused the control). The control gets id 0.
    Result CreateTemporaryControl(CG_Window* lpDesktop, Graph* lpGraph);
    // Res_Error for an empty graph or no node named exactly "Desktop".
    // Entries (nodes whose first link leads to "Desktop" and whose
    // "guiscript" is not empty) each build their file under the desktop; the
    // window with id Placed (the count of entries placed so far) is aligned,
    // shown or hidden, named and linked to its node. An entry whose file
    // adds no window is skipped and does not advance Placed. Coordinates are
    // computed in 64 bits and clamped to the int range.
    Result CreateDesktopLayout(CG_Window* lpDesktop, Graph* lpGraph);

    // Loads the texts (the English reference first, then the file); the path
    // is kept only when the load succeeds. Res_Error keeps the previous path.
    Result LoadLanguageFile(const wchar_t* lpPath);
    Result ReLoadLanguageFile();
    const wchar_t* GetLanguageFile() const { return kLanguageFile.Get(); }
    CSys_Language* GetOwnLanguage() { return &kLanguage; }

    // Evaluates every render node of the element layout at the current time,
    // then the base renderer's MoveTime. Res_Ok.
    Result MoveTime(float fStep);
    // Every render node of the element layout takes the element animation
    // (its own set is released first when it differs) and links to it. Res_Ok.
    Result SetLayoutAnimation();
    CEngine_AnimationSetRef& GetAnimation() { return kElementAnimation; }
    CControlLayout* GetElementLayout() { return &kElementLayout; }
    TextureHandle& GetGuiTexture() { return kGuiTexture; }

    // The reference size of a desktop layout on a desktop of the given size:
    // max(width, 1024) then at most the desktop's; height likewise with 768;
    // "use_current" gives the desktop's size.
    static void ReferenceSize(GraphNode* lpDesktopNode, float fDesktopW, float fDesktopH, long long* lpW,
                              long long* lpH);
    // One axis of an entry's place: offset plus the alignment (1 centre,
    // 2 far edge, else near edge), clamped to the int range.
    static int AlignedCoordinate(int iOffset, int iAlign, long long qwReference, float fWindowSize);

private:
    Result InitDefNode(CG_Window* lpControl, Graph* lpGraph, GraphNode* lpNode);
    CG_Window* AddTemporary(CG_Window* lpDesktop, int iType);
    Result FillDemonstration(CG_Window* lpControl, int iType);
    Result PlaceEntry(CG_Window* lpWindow, GraphNode* lpNode, long long qwW, long long qwH);
    template <class F> void ForEachRenderNode(F&& fVisit);

    TextureHandle kGuiTexture;
    CControlLayout kElementLayout;
    CSys_Language kLanguage;
    CSys_String kLanguageFile;
    CEngine_AnimationSetRef kElementAnimation;
    float fCurrentTime;
};
