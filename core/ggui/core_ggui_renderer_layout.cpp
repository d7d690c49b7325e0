// The ".guielement" node graph, read into a control layout. Names are matched
// exactly ("Control", "Events", "Mouse Events", "Key Events", "Button",
// "PlaySound") or as a leading word (RecognizeWord: "State", the render node
// words, "Alignment", "Rendering"). A link with an empty target is ignored.
//
//   "Control"       each link to a "State" node adds one stream
//   "State"         links 0..3: first render node of the normal, pressed,
//                   mouse-over and disabled look
//   render nodes    "Bitmap: Icon", "Bitmap: 2x2", "Bitmap: 2x1",
//                   "Bitmap: 1x2", "Font"; link 0 the next node of the
//                   chain, 1 "Alignment", 2 "Rendering"
//   "Alignment"     offset_x, offset_y, border_*, align_x, align_y (ints)
//   "Rendering"     alpha (float), r, g, b, rendertype (ints)
//   "Events"        link 0 "Mouse Events", link 1 "Key Events"
//   "Mouse Events"  links 0..2 "Button" (left, right, middle), links 10..14
//                   "PlaySound" for wheel up, wheel down, move, enter, leave
//   "Key Events"    link 0 "PlaySound" for key up, link 1 for key down
//   "Button"        links 0..2 "PlaySound" for down, up, double click
//
// A missing argument, or one of another type, reads as 0.
#include "core_ggui_renderer_layout.h"

#include "core_audio_system.h"
#include "core_ggui_messages.h"
#include "core_graphics_system.h"
#include "core_system_log.h"
#include "core_system_text.h"

#include <cwchar>
#include <vector>

// Reads a node graph once and copies what it finds into objects the layout owns, so the graph can
// be thrown away afterwards. A build first empties the layout; then states become streams, each
// filled by walking four chains of render nodes, and event nodes become message and sound entries.
// Small helpers turn a missing link or argument into null or zero, which keeps the builders short.
// Fonts and sounds are requested from the graphics and audio systems, so those have to be set
// before a build. Animation channels are bound and sampled by separate calls that the build does
// not make.
typedef TKNode<CSys_DataNode> GraphNode;

namespace
{
// The position in this table is the case number in CreateNode's switch, so a new word needs a new
// case there and a higher bound in NodeWord's loop.
const wchar_t* const kNodeWords[] = {L"Bitmap: Icon", L"Bitmap: 2x2", L"Bitmap: 2x1", L"Bitmap: 1x2", L"Font"};

// Indexed by the Channel_ values of CG_RendererNode: LinkAnimations binds name i to channel i, so
// the order has to follow that enum.
const wchar_t* const kChannelNames[CG_RendererNode::NumChannels] = {
    L"opacity", L"color", L"offset_x", L"offset_y", L"border_left", L"border_top", L"border_right", L"border_bottom"};

CSys_Argument* Argument(GraphNode* lpNode, const wchar_t* lpName) { return lpNode->GetDataByName(lpName, 0); }

// Graph sizes and positions are whole numbers, while the render nodes keep floats because the
// drawing code works in floats.
float IntAsFloat(GraphNode* lpNode, const wchar_t* lpName)
{
    CSys_Argument* lpArgument = Argument(lpNode, lpName);
    return lpArgument ? static_cast<float>(lpArgument->GetInt()) : 0.0f;
}

int Int(GraphNode* lpNode, const wchar_t* lpName)
{
    CSys_Argument* lpArgument = Argument(lpNode, lpName);
    return lpArgument ? lpArgument->GetInt() : 0;
}

// Gives exactly 0 or 1. The stream drawing code compares bActive and bStretch with 1, so another
// nonzero value would count as off there.
int Bool(GraphNode* lpNode, const wchar_t* lpName)
{
    CSys_Argument* lpArgument = Argument(lpNode, lpName);
    return lpArgument && lpArgument->GetBool() ? 1 : 0;
}

// Null when missing or not a text.
const wchar_t* String(GraphNode* lpNode, const wchar_t* lpName)
{
    CSys_Argument* lpArgument = Argument(lpNode, lpName);
    return lpArgument ? lpArgument->GetString() : nullptr;
}

const wchar_t* Name(GraphNode* lpNode) { return lpNode->GetName()->Get(); }

// The target of the node's link slot, null when empty or out of the graph.
GraphNode* Target(CG_ControlLayout::Graph* lpGraph, GraphNode* lpNode, unsigned long dwSlot,
                  unsigned long* lpIndex = nullptr)
{
    // Both halves of a link have to be set: a target without a sub-link counts as empty, just like
    // a slot that GetLink refuses.
    unsigned long dwTarget = CoreGraph::EmptyLink, dwSubLink = CoreGraph::EmptyLink;
    if (lpNode->GetLink(dwSlot, &dwTarget, &dwSubLink) != Res_Ok || dwTarget == CoreGraph::EmptyLink ||
        dwSubLink == CoreGraph::EmptyLink)
        return nullptr;
    // Written only once a link was found. When the result is null the caller's index may be stale
    // or untouched, so it is meaningful only beside a non-null node.
    if (lpIndex)
        *lpIndex = dwTarget;
    return lpGraph->GetNode(dwTarget);
}

// Demands the whole name, unlike the RecognizeWord tests: a target called "Button 2" is not
// accepted as "Button".
GraphNode* TargetNamed(CG_ControlLayout::Graph* lpGraph, GraphNode* lpNode, unsigned long dwSlot,
                       const wchar_t* lpName)
{
    GraphNode* lpTarget = Target(lpGraph, lpNode, dwSlot);
    return lpTarget && std::wcscmp(Name(lpTarget), lpName) == 0 ? lpTarget : nullptr;
}

// Index into kNodeWords, or -1.
int NodeWord(const wchar_t* lpName)
{
    for (int i = 0; i < 5; ++i)
        if (RecognizeWord(kNodeWords[i], lpName))
            return i;
    return -1;
}

// On each axis 1 means centre and 2 the far edge; any other number, negative ones included, falls
// back to left or top. So align_x 1 with align_y 2 gives FDF_CenterX | FDF_Bottom.
unsigned long AlignFlags(int dAlignX, int dAlignY)
{
    const unsigned long dwX = dAlignX == 1 ? FDF_CenterX : dAlignX == 2 ? FDF_Right : FDF_Left;
    const unsigned long dwY = dAlignY == 1 ? FDF_CenterY : dAlignY == 2 ? FDF_Bottom : FDF_Top;
    return dwX | dwY;
}

// Keeps the low eight bits instead of clamping, so 256 becomes 0, 300 becomes 44 and -1 becomes
// 255.
unsigned char Byte(int v) { return static_cast<unsigned char>(v & 0xFF); }
} // namespace

// Each derived constructor passes its own kind, and the drawing code picks its static_cast by
// dwKind alone. A kind that does not match the real class would make that cast read the wrong
// fields.
CG_RendererNode::CG_RendererNode(unsigned long dwNodeKind)
    : dwKind(dwNodeKind), lpNext(nullptr), dwAlignFlags(FDF_Top | FDF_Left), fOffsetX(0), fOffsetY(0),
      fBorderLeft(0), fBorderTop(0), fBorderRight(0), fBorderBottom(0), fOpacity(1.0f), kColor(1, 1, 1, 1),
      dwRenderType(0), bActive(0)
{
    szName[0] = 0;
}

CG_RendererNode::~CG_RendererNode() {}

Result CG_RendererNode::SetName(const wchar_t* lpName)
{
    std::wcsncpy(szName, lpName ? lpName : L"", NameLength - 1);
    // wcsncpy writes no terminator when the source has 15 or more characters, so the last element
    // is set by hand. "background_image" (16 characters) is kept as "background_imag".
    szName[NameLength - 1] = 0;
    return Res_Ok;
}

Result CG_RendererNode::LinkAnimations()
{
    // The old handles go first, before the early return, so a node that lost its set or its name
    // does not keep channels of an earlier set.
    for (unsigned long i = 0; i < NumChannels; ++i)
        kChannels[i].Destroy();
    CEngine_AnimationSet* lpSet = kAnimationSet;
    if (!lpSet || !szName[0])
        return Res_Ok;
    for (unsigned long i = 0; i < NumChannels; ++i)
        lpSet->GetHandle(szName, kChannelNames[i], kChannels[i]);
    return Res_Ok;
}

Result CG_RendererNode::UpdateAnimations(float fTime)
{
    if (!kAnimationSet.IsValid())
        return Res_Ok;
    kChannels[Channel_Opacity].GetFloat(fOpacity, fTime);
    // The check matters because the block rebuilds the whole colour with alpha 1; without a colour
    // channel the node's colour, alpha included, has to stay as it is. The vector starts from the
    // current colour.
    if (kChannels[Channel_Color].IsValid())
    {
        CMath_Vector4 v(kColor.r, kColor.g, kColor.b, 1.0f);
        kChannels[Channel_Color].GetVector(v, fTime);
        kColor = CMath_Color(v.x, v.y, v.z, 1.0f);
    }
    // Listed in enum order from Channel_OffsetX on, since the loop pairs entry i with channel
    // Channel_OffsetX + i: entry 2, fBorderLeft, is read from Channel_BorderLeft.
    float* const lpTargets[] = {&fOffsetX, &fOffsetY, &fBorderLeft, &fBorderTop, &fBorderRight, &fBorderBottom};
    for (unsigned long i = 0; i < 6; ++i)
        kChannels[Channel_OffsetX + i].GetFloat(*lpTargets[i], fTime);
    return Res_Ok;
}

CG_RendererIcon::CG_RendererIcon()
    : CG_RendererNode(Kind_Icon), fTextureX(0), fTextureY(0), fTextureWidth(0), fTextureHeight(0), bStretch(0),
      bFlipHorizontal(0), bFlipVertical(0)
{
}

CG_RendererBitmap2x2::CG_RendererBitmap2x2()
    : CG_RendererNode(Kind_Bitmap2x2), fTextureX(0), fTextureY(0), fLeftWidth(0), fRightWidth(0), fTopHeight(0),
      fBottomHeight(0)
{
}

CG_RendererBitmap2x1::CG_RendererBitmap2x1()
    : CG_RendererNode(Kind_Bitmap2x1), fTextureX(0), fTextureY(0), fLeftWidth(0), fRightWidth(0), fHeight(0)
{
}

CG_RendererBitmap1x2::CG_RendererBitmap1x2()
    : CG_RendererNode(Kind_Bitmap1x2), fTextureX(0), fTextureY(0), fWidth(0), fTopHeight(0), fBottomHeight(0)
{
}

// Active from the start because CreateNode returns a font before it reaches the code that reads
// the "active" argument.
CG_RendererFont::CG_RendererFont() : CG_RendererNode(Kind_Font), dKerning(0) { bActive = 1; }

// Kerning has a handle of its own outside kChannels, so the base neither clears nor binds it. It
// follows the same order: clear first, then bind if there is a set and a name.
Result CG_RendererFont::LinkAnimations()
{
    kKerningChannel.Destroy();
    CEngine_AnimationSet* lpSet = kAnimationSet;
    if (lpSet && szName[0])
        lpSet->GetHandle(szName, L"kerning", kKerningChannel);
    return CG_RendererNode::LinkAnimations();
}

Result CG_RendererFont::UpdateAnimations(float fTime)
{
    if (kAnimationSet.IsValid() && kKerningChannel.IsValid())
    {
        // The channel works on a float, so the current kerning is passed in as one and the result
        // is cut toward zero: 2.9 is stored as 2 and -1.5 as -1.
        float fKerning = static_cast<float>(dKerning);
        kKerningChannel.GetFloat(fKerning, fTime);
        dKerning = static_cast<int>(fKerning);
    }
    return CG_RendererNode::UpdateAnimations(fTime);
}

CG_ControlLayoutStream::CG_ControlLayoutStream()
{
    for (unsigned long i = 0; i < NumLists; ++i)
        lpLists[i] = nullptr;
}

CG_ControlLayoutStream::~CG_ControlLayoutStream()
{
    // The next pointer is moved into the list head before the delete, as it lives inside the node
    // being freed. Nodes do not free their successors, so this loop is what releases a whole
    // chain.
    for (unsigned long i = 0; i < NumLists; ++i)
        while (CG_RendererNode* lpNode = lpLists[i])
        {
            lpLists[i] = lpNode->lpNext;
            delete lpNode;
        }
}

// Walks the chain on each call, as no count is stored. A list number of 4 or more starts from null
// and so gives 0.
unsigned long CG_ControlLayoutStream::CountNodes(unsigned long dwList) const
{
    unsigned long dwCount = 0;
    for (CG_RendererNode* lpNode = dwList < NumLists ? lpLists[dwList] : nullptr; lpNode; lpNode = lpNode->lpNext)
        ++dwCount;
    return dwCount;
}

CG_ControlLayout::CG_ControlLayout() { kSounds.SetGrowStep(128); }

CG_ControlLayout::~CG_ControlLayout() { Destroy(); }

Result CG_ControlLayout::Load(CFile_Parser*, CFile_IOCallback*) { return Res_Ok; }

Result CG_ControlLayout::Save(CFile_Saver*) { return Res_Ok; }

Result CG_ControlLayout::Destroy()
{
    kStreams.DeleteAll();
    kSounds.DeleteAll();
    return Res_Ok;
}

// On success the old content is dropped by CreateFromGraph; the failure branch has to call Destroy
// itself, so a failed reload does not leave the former look in place.
Result CG_ControlLayout::CreateFromFile(const wchar_t* lpPath)
{
    // Lives on the stack and dies on return. That works because the builders copy numbers, names
    // and resource references and keep no pointer to a graph node.
    Graph kGraph;
    if (!lpPath || kGraph.LoadFromFile(lpPath, nullptr) != Res_Ok)
    {
        Destroy();
        if (Log)
            Log->Write(Log_Warning, L"GUI: cannot read the control layout '%s'; it stays empty",
                       lpPath ? lpPath : L"(null)");
        return Res_Error;
    }
    return CreateFromGraph(&kGraph);
}

// The two halves are independent: a graph without a "Control" node still gets its sound entries,
// and one without "Events" keeps its streams.
Result CG_ControlLayout::CreateFromGraph(Graph* lpGraph)
{
    Destroy();
    if (!lpGraph)
        return Res_Ok;
    if (GraphNode* lpControl = lpGraph->GetNode(lpGraph->GetFirstNamedNode(L"Control")))
        for (unsigned long i = 0; i < lpControl->GetNumItems(); ++i)
        {
            GraphNode* lpState = Target(lpGraph, lpControl, i);
            // Skipped links leave no gap in the stream numbering. With states on links 0 and 2 and
            // nothing on link 1, the layout has streams 0 and 1.
            if (!lpState || !RecognizeWord(L"State", Name(lpState)))
                continue;
            CG_ControlLayoutStream* lpStream = kStreams.Add();
            // Ends the stream loop only; the streams added so far stay and the events are still
            // read.
            if (!lpStream)
                break;
            for (unsigned long j = 0; j < CG_ControlLayoutStream::NumLists; ++j)
                lpStream->lpLists[j] = _LinkStates(lpGraph, lpState, j);
        }
    GraphNode* lpEvents = lpGraph->GetNode(lpGraph->GetFirstNamedNode(L"Events"));
    if (!lpEvents)
        return Res_Ok;
    if (GraphNode* lpMouse = TargetNamed(lpGraph, lpEvents, 0, L"Mouse Events"))
        _CreateMouseEventsFromNode(lpGraph, lpMouse);
    if (GraphNode* lpKeys = TargetNamed(lpGraph, lpEvents, 1, L"Key Events"))
        _CreateKeyEventsFromNode(lpGraph, lpKeys);
    return Res_Ok;
}

// Follows link 0 from node to node and puts each new render node in front, so the list runs
// against the chain: A -> B -> C in the graph becomes C, B, A. Drawing starts at the list head, so
// A, the node nearest the state, ends up on top. The caller's stream takes ownership of the
// result.
CG_RendererNode* CG_ControlLayout::_LinkStates(Graph* lpGraph, GraphNode* lpState, unsigned long dwList)
{
    CG_RendererNode* lpFirst = nullptr;
    // One flag per graph node, new for each call. The same graph node may therefore serve several
    // looks or states, and each of them gets a render node of its own.
    std::vector<unsigned char> kPassed(lpGraph->GetNumItems(), 0);
    unsigned long dwIndex = CoreGraph::EmptyLink;
    for (GraphNode* lpNode = Target(lpGraph, lpState, dwList, &dwIndex); lpNode;
         lpNode = Target(lpGraph, lpNode, 0, &dwIndex))
    {
        if (kPassed[dwIndex])
        {
            if (Log)
                Log->Write(Log_Warning, L"GUI: the render node chain comes back to node %d; it ends there",
                           static_cast<int>(dwIndex));
            break;
        }
        // Set before CreateNode, so nodes that yield no render node are marked too; a loop made
        // only of such nodes would otherwise never end.
        kPassed[dwIndex] = 1;
        // A node of an unknown kind, or one whose allocation failed, is left out, but the walk
        // goes on through its link 0.
        if (CG_RendererNode* lpRenderNode = CreateNode(lpNode))
        {
            // The results are ignored on purpose: an error only says that the optional node is
            // absent, and the constructor's defaults then stay.
            _GetAlignData(lpGraph, lpNode, lpRenderNode);
            _GetRenderingData(lpGraph, lpNode, lpRenderNode);
            lpRenderNode->lpNext = lpFirst;
            lpFirst = lpRenderNode;
        }
    }
    return lpFirst;
}

namespace
{
// Like the three builders after it, this fills only the fields of its own kind and returns null
// when memory runs out. CreateNode adds the name and the active flag, which the bitmap kinds
// share.
CG_RendererNode* NewIcon(GraphNode* lpNode)
{
    CG_RendererIcon* p = new (std::nothrow) CG_RendererIcon;
    if (p)
    {
        p->fTextureX = IntAsFloat(lpNode, L"texture_x");
        p->fTextureY = IntAsFloat(lpNode, L"texture_y");
        p->fTextureWidth = IntAsFloat(lpNode, L"texture_width");
        p->fTextureHeight = IntAsFloat(lpNode, L"texture_height");
        p->bStretch = Bool(lpNode, L"stretch");
        p->bFlipHorizontal = Bool(lpNode, L"flip_hor");
        p->bFlipVertical = Bool(lpNode, L"flip_vert");
    }
    return p;
}

CG_RendererNode* NewBitmap2x2(GraphNode* lpNode)
{
    CG_RendererBitmap2x2* p = new (std::nothrow) CG_RendererBitmap2x2;
    if (p)
    {
        p->fTextureX = IntAsFloat(lpNode, L"texture_x");
        p->fTextureY = IntAsFloat(lpNode, L"texture_y");
        p->fLeftWidth = IntAsFloat(lpNode, L"texture_leftwidth");
        p->fRightWidth = IntAsFloat(lpNode, L"texture_rightwidth");
        p->fTopHeight = IntAsFloat(lpNode, L"texture_topheight");
        p->fBottomHeight = IntAsFloat(lpNode, L"texture_bottomheight");
    }
    return p;
}

// Two columns and one row, hence two widths but a single height; the 1x2 builder below is the
// mirror case with one width and two heights.
CG_RendererNode* NewBitmap2x1(GraphNode* lpNode)
{
    CG_RendererBitmap2x1* p = new (std::nothrow) CG_RendererBitmap2x1;
    if (p)
    {
        p->fTextureX = IntAsFloat(lpNode, L"texture_x");
        p->fTextureY = IntAsFloat(lpNode, L"texture_y");
        p->fLeftWidth = IntAsFloat(lpNode, L"texture_leftwidth");
        p->fRightWidth = IntAsFloat(lpNode, L"texture_rightwidth");
        p->fHeight = IntAsFloat(lpNode, L"texture_height");
    }
    return p;
}

CG_RendererNode* NewBitmap1x2(GraphNode* lpNode)
{
    CG_RendererBitmap1x2* p = new (std::nothrow) CG_RendererBitmap1x2;
    if (p)
    {
        p->fTextureX = IntAsFloat(lpNode, L"texture_x");
        p->fTextureY = IntAsFloat(lpNode, L"texture_y");
        p->fWidth = IntAsFloat(lpNode, L"texture_width");
        p->fTopHeight = IntAsFloat(lpNode, L"texture_topheight");
        p->fBottomHeight = IntAsFloat(lpNode, L"texture_bottomheight");
    }
    return p;
}
} // namespace

// Matches the name against kNodeWords and builds the fitting class. The caller owns the new node,
// and null stands both for an unknown word and for a failed allocation.
CG_RendererNode* CG_ControlLayout::CreateNode(GraphNode* lpNode)
{
    CG_RendererNode* lpRenderNode = nullptr;
    switch (NodeWord(Name(lpNode)))
    {
    case 0:
        lpRenderNode = NewIcon(lpNode);
        break;
    case 1:
        lpRenderNode = NewBitmap2x2(lpNode);
        break;
    case 2:
        lpRenderNode = NewBitmap2x1(lpNode);
        break;
    case 3:
        lpRenderNode = NewBitmap1x2(lpNode);
        break;
    case 4:
    {
        // Fonts are always active.
        CG_RendererFont* lpFont = new (std::nothrow) CG_RendererFont;
        if (lpFont)
            ReadFont(lpNode, lpFont);
        return lpFont;
    }
    default:
        return nullptr;
    }
    if (lpRenderNode)
    {
        // A bitmap or icon without an "active" argument is turned off here and will not be drawn,
        // though it still takes its place in the list.
        lpRenderNode->bActive = Bool(lpNode, L"active");
        lpRenderNode->SetName(String(lpNode, L"name"));
    }
    return lpRenderNode;
}

// Reads name, kerning and font in that order. The name is set even without a font file, since the
// animation channels are looked up by it.
Result CG_ControlLayout::ReadFont(GraphNode* lpNode, CG_RendererFont* lpFont)
{
    lpFont->SetName(String(lpNode, L"name"));
    CSys_Argument* lpFile = Argument(lpNode, L"fontfile");
    if (!lpFile)
        return Res_Ok;
    // Read only when a "fontfile" argument exists; without one the kerning stays 0 whatever the
    // graph says.
    lpFont->dKerning = Int(lpNode, L"kerning");
    const wchar_t* lpPath = String(lpNode, L"fontfile");
    CGraphics_System* lpSystem = GetGraphicsSystem();
    // No graphics system, no font manager or an empty path still counts as success: the node is
    // kept with an empty font handle, which the text drawing skips.
    if (!lpSystem || !lpSystem->GetFontManager() || !lpPath || !*lpPath)
        return Res_Ok;
    CSys_String kPath;
    kPath.Write(L">%s", lpPath);
    return lpSystem->GetFontManager()->CreateResource(lpFont->kFont, kPath.Get(), 0, 3);
}

// Once an "Alignment" node is found, all these fields are overwritten, and arguments it lacks
// become 0 rather than keeping the earlier value.
Result CG_ControlLayout::_GetAlignData(Graph* lpGraph, GraphNode* lpNode, CG_RendererNode* lpRenderNode)
{
    GraphNode* lpAlign = Target(lpGraph, lpNode, 1);
    if (!lpAlign || !RecognizeWord(L"Alignment", Name(lpAlign)))
        return Res_Error;
    lpRenderNode->fOffsetX = IntAsFloat(lpAlign, L"offset_x");
    lpRenderNode->fOffsetY = IntAsFloat(lpAlign, L"offset_y");
    lpRenderNode->fBorderLeft = IntAsFloat(lpAlign, L"border_left");
    lpRenderNode->fBorderTop = IntAsFloat(lpAlign, L"border_top");
    lpRenderNode->fBorderRight = IntAsFloat(lpAlign, L"border_right");
    lpRenderNode->fBorderBottom = IntAsFloat(lpAlign, L"border_bottom");
    lpRenderNode->dwAlignFlags = AlignFlags(Int(lpAlign, L"align_x"), Int(lpAlign, L"align_y"));
    return Res_Ok;
}

Result CG_ControlLayout::_GetRenderingData(Graph* lpGraph, GraphNode* lpNode, CG_RendererNode* lpRenderNode)
{
    GraphNode* lpRendering = Target(lpGraph, lpNode, 2);
    if (!lpRendering || !RecognizeWord(L"Rendering", Name(lpRendering)))
        return Res_Error;
    CSys_Argument* lpAlpha = Argument(lpRendering, L"alpha");
    // A "Rendering" node without "alpha" makes the render node fully transparent, while having no
    // "Rendering" node at all leaves the default opacity of 1.
    lpRenderNode->fOpacity = lpAlpha ? lpAlpha->GetFloat() : 0.0f;
    // Packed as 0xFF000000 | r << 16 | g << 8 | b and read back byte by byte.
    lpRenderNode->kColor = CMath_Color(Byte(Int(lpRendering, L"r")) / 255.0f, Byte(Int(lpRendering, L"g")) / 255.0f,
                                       Byte(Int(lpRendering, L"b")) / 255.0f, 1.0f);
    // A negative number turns into a very large unsigned one, which the stream drawing treats like
    // any type above 2: it sets no blend mode.
    lpRenderNode->dwRenderType = static_cast<unsigned long>(Int(lpRendering, L"rendertype"));
    return Res_Ok;
}

// Adds one entry per call without looking for an existing one, so two sound nodes for the same
// message give two entries.
Result CG_ControlLayout::_CreateEventFromNode(Graph*, GraphNode* lpSoundNode, unsigned long dwMessage)
{
    CG_MessageInterceptData* lpEntry = kSounds.Add();
    if (!lpEntry)
        return Res_Error;
    lpEntry->dwMessage = dwMessage;
    // The entry is complete before the sound is requested and stays in the array when there is no
    // audio system or file name; it then simply has no sound.
    lpEntry->lpSound = nullptr;
    CAudio_System* lpSystem = GetAudioSystem();
    const wchar_t* lpFile = String(lpSoundNode, L"soundfile");
    if (lpSystem && lpFile && *lpFile)
    {
        CSys_String kPath;
        kPath.Write(L">%s", lpFile);
        lpEntry->lpSound = lpSystem->GetSoundManager()->CreateResource(kPath.Get(), 0);
    }
    return Res_Ok;
}

Result CG_ControlLayout::_CreateMouseEventsFromNode(Graph* lpGraph, GraphNode* lpNode)
{
    for (unsigned long dwButton = 0; dwButton < 3; ++dwButton)
        if (GraphNode* lpButton = TargetNamed(lpGraph, lpNode, dwButton, L"Button"))
            _CreateMouseButtonEventsFromNode(lpGraph, lpButton, dwButton);
    // Entry i belongs to link 10 + i, so the order is tied to the graph format: link 12, for
    // example, is the sound for Message_MouseMove.
    const unsigned long kMessages[] = {Message_MouseWheelUp, Message_MouseWheelDown, Message_MouseMove,
                                       Message_MouseEnter, Message_MouseLeave};
    for (unsigned long i = 0; i < 5; ++i)
        if (GraphNode* lpSound = TargetNamed(lpGraph, lpNode, 10 + i, L"PlaySound"))
            _CreateEventFromNode(lpGraph, lpSound, kMessages[i]);
    return Res_Ok;
}

// Computes the message instead of looking it up. This needs nine consecutive message values
// starting at Message_LButtonDown: left, right, middle, each as down, up, double click. The middle
// button's double click is Message_LButtonDown + 2 * 3 + 2, an offset of 8.
Result CG_ControlLayout::_CreateMouseButtonEventsFromNode(Graph* lpGraph, GraphNode* lpNode, unsigned long dwButton)
{
    // A higher button number would run past those nine values into unrelated messages.
    if (dwButton > 2)
        return Res_Ok;
    for (unsigned long i = 0; i < 3; ++i)
        if (GraphNode* lpSound = TargetNamed(lpGraph, lpNode, i, L"PlaySound"))
            _CreateEventFromNode(lpGraph, lpSound, Message_LButtonDown + dwButton * 3 + i);
    return Res_Ok;
}

// Key up comes on link 0 and key down on link 1, the reverse of the down, up order that "Button"
// nodes use.
Result CG_ControlLayout::_CreateKeyEventsFromNode(Graph* lpGraph, GraphNode* lpNode)
{
    if (GraphNode* lpSound = TargetNamed(lpGraph, lpNode, 0, L"PlaySound"))
        _CreateEventFromNode(lpGraph, lpSound, Message_KeyUp);
    if (GraphNode* lpSound = TargetNamed(lpGraph, lpNode, 1, L"PlaySound"))
        _CreateEventFromNode(lpGraph, lpSound, Message_KeyDown);
    return Res_Ok;
}
