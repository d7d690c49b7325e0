// The shader fragment library: fragment files (a description block, an
// editor panel block and HLSL code), and the generation of linkable HLSL
// text from a material graph whose nodes name fragments.
//
// Code conventions the generator relies on (after leading blanks are
// removed; empty lines and lines starting with "/" are dropped):
//   - the function header begins with "void" and ends with "(";
//   - one parameter per line, "in ..." or "out ...", each but the last ending
//     with ","; ")" on a line of its own ends the list;
//   - "out type name : #" is an output pin, named r_frag_<node>_<pin>;
//   - "in type name : SEMANTIC" is a shader input when unconnected;
//   - "in type name : #value" (or "@value") becomes "const type name =
//     value;" when unconnected; a connected "@" input also defines
//     Def_<name>;
//   - the first body line starting with "{" is followed by those lines;
//   - words equal to a node argument's name are replaced by its value
//     (arguments named "panel_..." are editor data and replace nothing).
// Graphs are limited to FragmentLink_MaxNodes nodes; longer text lines and
// pin texts are cut with a log line.
#pragma once

#include "core_api.h"
#include "core_file_ioobject.h"
#include "core_file_parser.h"
#include "core_system_argumentdata.h"
#include "core_system_string.h"
#include "core_templates.h"
#include "core_templates_graph.h"

#include "core_system_datanode.h"

enum
{
    FragmentLink_MaxNodes = 1000,
    FragmentLink_LineSize = 2048,
    FragmentPin_TextSize = 256,
};

class CORE_API CGraphics_FragmentData : public CFile_IOObject
{
public:
    enum
    {
        Type_PShader,
        Type_VShader,
        Type_Sampler,
        Type_Modifier,
        Type_Generator,
        Type_Base,
        Type_VModifier,
        NumTypes
    };

    class CORE_API CFragment : public CFile_IOObject
    {
    public:
        CFragment();
        ~CFragment() override;
        Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
        Result Save(CFile_Saver* lpSaver) override;
        Result Destroy() { return Res_Ok; }

        unsigned long dwType;
        CSys_String kFolder;
        CSys_String kName;
        CSys_String kDescription;
        TPArray<CSys_Argument> kArguments;
    };

    class CORE_API CPanel : public CFile_IOObject
    {
    public:
        struct SButton
        {
            unsigned long dwIcon;
            wchar_t szText[FragmentPin_TextSize];
        };

        CPanel();
        ~CPanel() override;
        Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
        Result Save(CFile_Saver* lpSaver) override;
        Result Destroy() { return Res_Ok; }

        CSys_String kTitle;
        unsigned long dwNodeType;
        TPArray<SButton> kOutputs;
        TPArray<SButton> kInputs;
    };

    CGraphics_FragmentData();
    ~CGraphics_FragmentData() override;

    // The two blocks, then every later line into the code buffer. A file
    // without both blocks gets a log line and no code.
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
    // "{", both blocks, "}"; not the code.
    Result Save(CFile_Saver* lpSaver) override;
    Result Destroy() { return Res_Ok; }

    // The name graph nodes use: the file name the library walk found.
    const wchar_t* GetLibraryName() const { return kCode.GetFilename(); }

    CSys_String kFileName;
    CFragment kFragment;
    CPanel kPanel;
    CFile_Parser kCode;
};

typedef TPArray<CGraphics_FragmentData> CGraphics_FragmentLibrary;

// 1 when the node name begins with the fragment's library name as a whole
// word (the name ends there or goes on with a blank, tab or line break).
CORE_API int FragmentNameMatches(const wchar_t* lpNodeName, const wchar_t* lpLibraryName);
// The first node (index order) naming a fragment of the type; 0xFFFFFFFF.
CORE_API unsigned long FindFirstFragmentNode(TGraph<CSys_DataNode>* lpGraph,
                                             CGraphics_FragmentLibrary* lpLibrary, unsigned long dwType);

// Writes the line with every word equal to an argument's name replaced by
// its value into lpOut (FragmentLink_LineSize characters; longer results are
// cut with a log line).
CORE_API Result SubstituteFragmentArguments(const wchar_t* lpLine, CSys_Argument* const* lpArguments,
                                            unsigned long dwNumArguments, wchar_t* lpOut);

// Appends the HLSL of node dwNode and of every node feeding it (each once,
// dependencies first) to lpText as 8-bit lines. 1 when the node's fragment
// was written (or the node was written before); 0 when the node is missing,
// names no fragment, or its code has no complete function header.
CORE_API Result LinkFragment(TGraph<CSys_DataNode>* lpGraph, CGraphics_FragmentLibrary* lpLibrary,
                             unsigned long dwNode, unsigned long dwIgnored, CFile_Parser* lpText,
                             unsigned long& dwNumFragments, TPArray<CSys_String>* lpNames, unsigned char* lpVisited,
                             const char* lpProfile, const char* lpKind);
