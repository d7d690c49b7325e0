// The game's reading of saved creatures, for the driven editor round trip:
// each .creature file named on the command line is loaded through the game's
// creature manager (with the game rules), and one line per file is printed:
//   <file>: skin R G B; animations N; logic nodes N; skin node at X Y;
//   animation root at X Y
// the skin colour and the animations as the game built them, the logic
// graph's node count and the stored positions of the design graph's "Render
// Skin" node and of the animation tree's "Creature Animations" node as the
// file holds them (-1 -1 without one). Runs in a run folder; exit code 0
// when every file loaded, 1 otherwise.
#include <windows.h>

#include "ulmex_kyr_database_creaturemanager.h"
#include "ulmex_kyr_rules.h"

#include "core_file_parser.h"
#include "core_system_init.h"

#include <cstdio>
#include <cwchar>

namespace
{
typedef CDataBase_Creature::Graph Graph;

int Starts(const wchar_t* lpLine, const wchar_t* lpWord)
{
    while (*lpLine == L' ' || *lpLine == L'\t')
        ++lpLine;
    return std::wcsncmp(lpLine, lpWord, std::wcslen(lpWord)) == 0;
}

void ReadGraph(CFile_Parser& kParser, Graph& kGraph)
{
    wchar_t szLine[Parser_LineSize];
    while (kParser.GetBlockLine(szLine) == Res_Ok)
        if (Starts(szLine, L"addgraph:"))
            kGraph.Load(&kParser, nullptr);
}

// The stored design, logic and animation graphs of the file.
void ReadGraphs(const wchar_t* lpPath, Graph& kDesign, Graph& kLogic, Graph& kAnimations)
{
    CFile_Parser kParser;
    if (kParser.Load(lpPath, 1) != Res_Ok)
        return;
    wchar_t szLine[Parser_LineSize];
    while (kParser.GetBlockLine(szLine) == Res_Ok)
        if (Starts(szLine, L"adddesign:"))
            ReadGraph(kParser, kDesign);
        else if (Starts(szLine, L"addlogic:"))
            ReadGraph(kParser, kLogic);
        else if (Starts(szLine, L"addanimtree:"))
            ReadGraph(kParser, kAnimations);
}

int Position(Graph& kGraph, const wchar_t* lpNode, const wchar_t* lpArgument)
{
    const unsigned long i = kGraph.GetFirstNamedNode(lpNode);
    CSys_Argument* a = i == 0xFFFFFFFF ? nullptr : kGraph.GetNode(i)->GetDataByName(lpArgument, 0);
    return a ? a->GetInt() : -1;
}
} // namespace

int wmain(int iArgs, wchar_t** lpArgs)
{
    InitializeCore(GetModuleHandleW(nullptr));
    int iCode = 0;
    {
        CDataBase_Rules kRules;
        kRules.Create(L"gamedata\\kyr\\game_rules");
        CEngine_Animation_System kAnimation;
        TDataBaseResourceManager<CDataBase_Creature> kManager;
        kManager.SetRules(&kRules);
        kManager.SetAnimationSystem(&kAnimation);
        for (int i = 1; i < iArgs; ++i)
        {
            CDataBase_CreatureHandle h;
            if (kManager.CreateResource(h, lpArgs[i], 0, 3) != Res_Ok || !h.IsValid())
            {
                std::printf("%ls: not loaded\n", lpArgs[i]);
                iCode = 1;
                continue;
            }
            const CDataBase_Creature& c = *h;
            const CMath_Color& k = c.GetCreatureData().kHeadColor;
            Graph kDesign, kLogic, kAnimations;
            ReadGraphs(lpArgs[i], kDesign, kLogic, kAnimations);
            std::printf("%ls: skin %lu %lu %lu; animations %lu; logic nodes %lu; skin node at %d %d; animation root "
                        "at %d %d\n",
                        lpArgs[i], k.GetDwordR(), k.GetDwordG(), k.GetDwordB(), c.GetNumAnimations(),
                        kLogic.GetNumItems(), Position(kDesign, L"Render Skin", L"panel_posx"),
                        Position(kDesign, L"Render Skin", L"panel_posy"),
                        Position(kAnimations, L"Creature Animations", L"panel_posx"),
                        Position(kAnimations, L"Creature Animations", L"panel_posy"));
            h.Destroy();
        }
        std::fflush(stdout);
    }
    DeInitializeCore(GetModuleHandleW(nullptr));
    return iCode;
}
