// Control layouts: the skins of the in-game GUI's windows. A layout holds
// streams (layers drawn in order, later over earlier), each with four lists
// of render nodes by look (0 normal, 1 pressed, 2 mouse-over, 3 disabled),
// and the sound entries its window's messages play. Render nodes draw
// rectangles of the renderer's GUI atlas (icons and sliced bitmaps that
// stretch with the control) and text with a bitmap font.
//
// Layouts are built from ".guielement" node graphs (CreateFromGraph, see
// core_ggui_renderer_layout.cpp for the nodes it reads) and live in the
// renderer's layout tree, keyed by file path; windows keep raw pointers to
// them. Neither layouts, streams nor the tree are copyable: a copy would own
// the same nodes.
//
// Sizes and positions are screen pixels; texture rectangles are atlas texels.
#pragma once

#include "core_animation_object.h"
#include "core_animation_set.h"
#include "core_animation_system.h"
#include "core_api.h"
#include "core_audio_object.h"
#include "core_file_ioobject.h"
#include "core_graphics_font.h"
#include "core_graphics_system_object.h"
#include "core_math_color.h"
#include "core_system_datanode.h"
#include "core_templates.h"
#include "core_templates_graph.h"
#include "core_templates_resourcemanager.h"
#include "core_templates_tree.h"

class CAudio_Sound;

// The base of every render node. Defaults: top-left aligned, no offsets or
// borders, opaque white, render type 0, inactive, no name.
class CORE_API CG_RendererNode : public CEngine_AnimationObject
{
public:
    enum
    {
        Kind_Icon = 0,
        Kind_Bitmap2x2 = 1,
        Kind_Bitmap2x1 = 2,
        Kind_Bitmap1x2 = 3,
        Kind_Font = 4,
    };
    // The name holds 15 characters and the terminator; longer names are cut.
    enum { NameLength = 16 };
    enum
    {
        Channel_Opacity,
        Channel_Color,
        Channel_OffsetX,
        Channel_OffsetY,
        Channel_BorderLeft,
        Channel_BorderTop,
        Channel_BorderRight,
        Channel_BorderBottom,
        NumChannels
    };

    explicit CG_RendererNode(unsigned long dwNodeKind);
    ~CG_RendererNode() override;
    CG_RendererNode(const CG_RendererNode&) = delete;
    CG_RendererNode& operator=(const CG_RendererNode&) = delete;

    // Clears the eight channels and, with a set and a name, binds "opacity",
    // "color", "offset_x", "offset_y", "border_left" ... "border_bottom" of
    // the set's group named like the node.
    Result LinkAnimations() override;
    // With a loaded set: reads every bound channel at the time.
    Result UpdateAnimations(float fTime) override;

    // Copies at most 15 characters; null gives the empty name.
    Result SetName(const wchar_t* lpName);
    const wchar_t* GetName() const { return szName; }

    unsigned long dwKind;
    CG_RendererNode* lpNext; // owned by the stream, not by this node
    unsigned long dwAlignFlags;
    float fOffsetX, fOffsetY;
    float fBorderLeft, fBorderTop, fBorderRight, fBorderBottom;
    float fOpacity;
    CMath_Color kColor;
    unsigned long dwRenderType;
    int bActive;
    wchar_t szName[NameLength];
    CEngine_AnimationSetRef kAnimationSet;
    CEngine_AnimationSet::CAnimation_Handle kChannels[NumChannels];
};

class CORE_API CG_RendererIcon : public CG_RendererNode
{
public:
    CG_RendererIcon();
    Result LinkAnimations() override { return Res_Ok; }
    Result UpdateAnimations(float) override { return Res_Ok; }

    float fTextureX, fTextureY, fTextureWidth, fTextureHeight;
    int bStretch, bFlipHorizontal, bFlipVertical;
};

class CORE_API CG_RendererBitmap2x2 : public CG_RendererNode
{
public:
    CG_RendererBitmap2x2();
    Result LinkAnimations() override { return Res_Ok; }
    Result UpdateAnimations(float) override { return Res_Ok; }

    float fTextureX, fTextureY, fLeftWidth, fRightWidth, fTopHeight, fBottomHeight;
};

class CORE_API CG_RendererBitmap2x1 : public CG_RendererNode
{
public:
    CG_RendererBitmap2x1();
    Result LinkAnimations() override { return Res_Ok; }
    Result UpdateAnimations(float) override { return Res_Ok; }

    float fTextureX, fTextureY, fLeftWidth, fRightWidth, fHeight;
};

class CORE_API CG_RendererBitmap1x2 : public CG_RendererNode
{
public:
    CG_RendererBitmap1x2();
    Result LinkAnimations() override { return Res_Ok; }
    Result UpdateAnimations(float) override { return Res_Ok; }

    float fTextureX, fTextureY, fWidth, fTopHeight, fBottomHeight;
};

// A text node: always active; draws nothing without a loaded font.
class CORE_API CG_RendererFont : public CG_RendererNode
{
public:
    typedef TResourceManager<CGraphics_Font>::THandleR FontHandle;

    CG_RendererFont();
    // The base's channels and "kerning" (truncated to an int).
    Result LinkAnimations() override;
    Result UpdateAnimations(float fTime) override;

    FontHandle kFont;
    int dKerning;
    CEngine_AnimationSet::CAnimation_Handle kKerningChannel;
};

// Four lists of render nodes by look; owns and deletes every node.
class CORE_API CG_ControlLayoutStream
{
public:
    enum { NumLists = 4 };

    CG_ControlLayoutStream();
    ~CG_ControlLayoutStream();
    CG_ControlLayoutStream(const CG_ControlLayoutStream&) = delete;
    CG_ControlLayoutStream& operator=(const CG_ControlLayoutStream&) = delete;

    // Number of nodes in list dwList (0 past the lists).
    unsigned long CountNodes(unsigned long dwList) const;

    CG_RendererNode* lpLists[NumLists]; // first node of each list, null when empty
};

// One sound a layout plays for a message; the sound belongs to the audio
// system's sound tree.
class CORE_API CG_MessageInterceptData
{
public:
    CG_MessageInterceptData() : lpSound(nullptr), dwMessage(0xFFFFFFFF) {}

    CAudio_Sound* lpSound; // not owned; null plays nothing
    unsigned long dwMessage;
};

class CORE_API CG_ControlLayout : public CFile_IOObject, public CGraphics_System_Object, public CAudio_System_Object
{
public:
    typedef TGraph<CSys_DataNode> Graph;
    typedef TKNode<CSys_DataNode> GraphNode;

    CG_ControlLayout();
    ~CG_ControlLayout() override;
    CG_ControlLayout(const CG_ControlLayout&) = delete;
    CG_ControlLayout& operator=(const CG_ControlLayout&) = delete;

    // Layouts store nothing in block text; both Res_Ok.
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
    Result Save(CFile_Saver* lpSaver) override;

    // Destroy, then the streams of the first "Control" node and the sound
    // entries of the first "Events" node. Res_Ok, also for a null graph
    // (which leaves the layout empty). Fonts come from the graphics system's
    // font manager and sounds from the audio system's sound tree; without
    // those systems font nodes draw nothing and entries hold no sound.
    Result CreateFromGraph(Graph* lpGraph);
    // Reads the file as a node graph and builds from it; a file that cannot
    // be read leaves the layout empty and is logged with its name.
    Result CreateFromFile(const wchar_t* lpPath);
    // Deletes every stream (with its nodes) and every sound entry. Res_Ok.
    Result Destroy();

    unsigned long GetNumStreams() const { return kStreams.GetNumItems(); }
    CG_ControlLayoutStream* GetStream(unsigned long dwIndex) { return kStreams.Get(dwIndex); }
    unsigned long GetNumSoundEntries() const { return kSounds.GetNumItems(); }
    CG_MessageInterceptData* GetSoundEntry(unsigned long dwIndex) { return kSounds.Get(dwIndex); }

protected:
    // The first node of the chain behind link dwList of the state node. A
    // chain that comes back to a node already passed ends there (logged).
    CG_RendererNode* _LinkStates(Graph* lpGraph, GraphNode* lpState, unsigned long dwList);
    // Res_Error (the node keeps its defaults) when link 1 / link 2 of the
    // graph node does not lead to an "Alignment" / "Rendering" node.
    Result _GetAlignData(Graph* lpGraph, GraphNode* lpNode, CG_RendererNode* lpRenderNode);
    Result _GetRenderingData(Graph* lpGraph, GraphNode* lpNode, CG_RendererNode* lpRenderNode);
    Result _CreateEventFromNode(Graph* lpGraph, GraphNode* lpSoundNode, unsigned long dwMessage);
    Result _CreateMouseEventsFromNode(Graph* lpGraph, GraphNode* lpNode);
    // dwButton 0 left, 1 right, 2 middle; other values add nothing.
    Result _CreateMouseButtonEventsFromNode(Graph* lpGraph, GraphNode* lpNode, unsigned long dwButton);
    Result _CreateKeyEventsFromNode(Graph* lpGraph, GraphNode* lpNode);

private:
    CG_RendererNode* CreateNode(GraphNode* lpNode);
    Result ReadFont(GraphNode* lpNode, CG_RendererFont* lpFont);

    TPArray<CG_ControlLayoutStream, 10> kStreams; // owned
    TArray<CG_MessageInterceptData> kSounds;      // grow step 128
};

// The renderer's layouts keyed by path. CreateResource is the one entry
// point: a path beginning with ">" starts at the root, otherwise at the
// current folder, and the cursor is restored. A layout is built from its
// file on the first request (an unreadable file leaves it empty; it is still
// returned); flag 0x100 rebuilds an existing one from its file in place, so
// windows that hold it see the new look. Null for a null or empty path or
// when no key can be made. Every returned layout gets the tree's systems.
template <class T>
class CG_RendererTreeGui : public TTree<T>, public CGraphics_System_Object, public CAudio_System_Object
{
public:
    typedef typename TTree<T>::CTreeFolder CTreeFolder;
    enum : unsigned long { Flag_Reload = 0x100 };

    CG_RendererTreeGui() {}
    CG_RendererTreeGui(const CG_RendererTreeGui&) = delete;
    CG_RendererTreeGui& operator=(const CG_RendererTreeGui&) = delete;

    T* CreateResource(const wchar_t* lpPath, unsigned long dwFlags)
    {
        if (!lpPath || !*lpPath)
            return nullptr;
        CTreeFolder* lpSaved = this->lpCursor;
        if (*lpPath == L'>')
        {
            this->lpCursor = &this->kRoot;
            ++lpPath;
        }
        int bCreated = 0;
        T* lpLayout = *lpPath ? this->CreateKey(lpPath, 1, &bCreated) : nullptr;
        if (lpLayout)
        {
            lpLayout->SetGraphicsSystem(GetGraphicsSystem());
            lpLayout->SetAudioSystem(GetAudioSystem());
            if (bCreated || (dwFlags & Flag_Reload))
                lpLayout->CreateFromFile(lpPath);
        }
        this->lpCursor = lpSaved;
        return lpLayout;
    }

};

// One pointer to a layout of the tree; counts nothing.
class CORE_API CG_RendererLayoutHandle
{
public:
    CG_RendererLayoutHandle() : lpLayout(nullptr) {}
    explicit CG_RendererLayoutHandle(CG_ControlLayout* lpOther) : lpLayout(lpOther) {}

    CG_ControlLayout* Get() const { return lpLayout; }
    CG_ControlLayout* operator->() const { return lpLayout; }
    int IsEmpty() const { return lpLayout ? 0 : 1; }
    Result Set(CG_ControlLayout* lpOther)
    {
        lpLayout = lpOther;
        return Res_Ok;
    }
    Result Destroy() { return Set(nullptr); }

private:
    CG_ControlLayout* lpLayout; // not owned
};
