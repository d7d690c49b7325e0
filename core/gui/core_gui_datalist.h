// Data list: data nodes shown as read-only tables inside a tree view.
//
// Nodes of one name gather under one root folder; every node is one key
// line " " of height 20 x its argument count, on which the list draws the
// node's arguments as rows of name and value. The stored form, inside the
// caller's block, is "{", one "addfragment:" line per node followed by the
// node's own form, and "}". Neither Load nor Save touches the tree: the
// owner calls AddData after changing the nodes.
#pragma once

#include "core_file_ioobject.h"
#include "core_gui_window.h"
#include "core_system_datanode.h"
#include "core_system_string.h"

class CGui_Tree;

class CORE_API CGui_DataList : public CGui_Window, public CFile_IOObject
{
public:
    CGui_DataList();
    ~CGui_DataList() override;
    CGui_DataList(const CGui_DataList&) = delete;
    CGui_DataList& operator=(const CGui_DataList&) = delete;

    Result Create(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    Result Destroy() { return Res_Ok; }
    int HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam) override;

    // An empty node for the caller to fill; null when the list cannot grow.
    CSys_DataNode* AddDataNode();
    CSys_DataNode* GetDataNode(unsigned long dwIndex) { return kNodes.Get(dwIndex); }
    unsigned long GetNumData() const { return kNodes.GetNumItems(); }
    // Rebuilds the tree from the nodes; Res_Error without the tree child.
    Result AddData();
    CGui_Tree* GetDataTree();
    // The path of the file read last by Load.
    const wchar_t* GetName() const { return kName.Get(); }

    // Draws one node's argument table; the tree calls it for every node key.
    static Result RenderDataCallback(CGui_Theme* lpTheme, int x, int iTop, int iRight, int iLineHeight,
                                     POINT kCursor, void* lpNode, CGui_Window* lpWindow);

    Result Save(CFile_Saver* lpSaver) override;
    // Deletes the nodes and reads until a line that begins with "}"; a file
    // that ends first is logged, and the nodes read so far are kept.
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;

private:
    void DrawTable(CGui_Theme* lpTheme, int iTop, int iRight, int iLineHeight, POINT kCursor, CSys_DataNode* lpNode);

    CSys_String kName;
    TPArray<CSys_DataNode, 128> kNodes;
    CGui_Brush kBrush, kHighlightBrush, kGroundBrush;
};
