/*
 * Turns a terrain file into node graphs in memory and those graphs into text. ReadLayerGraphs runs
 * one parser over the file and hands it to a new graph at an "addlayer:" line, so the graph's Load
 * and the loop share one read position. LayerGraphLines then walks the kept graphs and has
 * AppendNode write a line per node, built from links and typed values. SLayerGraphs carries the
 * result between the two steps; when nothing was read, the text is just the header line with
 * zeros.
 */
#include "editor_world_check_graphs.h"

#include "core_file_parser.h"

#include <cstdio>

namespace worldcheck
{
namespace
{
// printf into a string; texts longer than the buffer are cut.
template <class... A> void Append(std::string& k, const char* lpFormat, A... kArgs)
{
    char sz[1024];
    // snprintf returns the length the whole text would have had, not what it stored. A result of
    // 1024 or more therefore means a cut, and 1023 characters are appended; a negative one (a
    // format error) adds nothing.
    const int n = std::snprintf(sz, sizeof(sz), lpFormat, kArgs...);
    if (n > 0)
        k.append(sz, static_cast<size_t>(n) < sizeof(sz) ? static_cast<size_t>(n) : sizeof(sz) - 1);
}

// A wide text as UTF-8 (the checker's output is read by Python).
std::string Utf8(const wchar_t* lpText)
{
    std::string k;
    for (const wchar_t* p = lpText ? lpText : L""; *p; ++p)
    {
        // One 16-bit unit becomes one to three bytes: 0x41 stays 41, 0xE9 becomes C3 A9, 0x20AC
        // becomes E2 82 AC.
        const unsigned long c = static_cast<unsigned short>(*p);
        if (c < 0x80)
            k += static_cast<char>(c);
        else if (c < 0x800)
            k += static_cast<char>(0xC0 | (c >> 6)), k += static_cast<char>(0x80 | (c & 0x3F));
        else
            k += static_cast<char>(0xE0 | (c >> 12)), k += static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                k += static_cast<char>(0x80 | (c & 0x3F));
    }
    return k;
}

void AppendValue(std::string& k, CSys_Argument* a)
{
    switch (a->GetType())
    {
    case CSys_ArgumentData::Type_Float: Append(k, "float %.9g", static_cast<double>(a->GetFloat())); break;
    case CSys_ArgumentData::Type_Int: Append(k, "int %d", a->GetInt()); break;
    case CSys_ArgumentData::Type_Bool: Append(k, "bool %d", a->GetBool()); break;
    // Joined directly instead of through Append, so a long string value is not cut at 1023
    // characters.
    case CSys_ArgumentData::Type_String: k += "string " + Utf8(a->GetString()); break;
    default: k += "none"; break;
    }
}

void AppendNode(std::string& k, unsigned long g, unsigned long i, LayerGraph::Node* n)
{
    Append(k, "node %lu %lu: ", g, i);
    k += Utf8(n->GetName()->Get());
    k += "; links";
    for (unsigned long j = 0; j < n->GetNumItems(); ++j)
    {
        unsigned long dwTarget = 0, dwSubLink = 0;
        n->GetLink(j, &dwTarget, &dwSubLink);
        Append(k, " %lu.%lu", dwTarget, dwSubLink);
    }
    k += "; data";
    for (unsigned long d = 0; d < n->GetNumData(); ++d)
    {
        CSys_Argument* a = n->GetDataByIndex(d);
        if (!a)
            continue;
        k += d ? " | " : " ";
        k += Utf8(a->GetName()) + " ";
        AppendValue(k, a);
    }
    k += "\n";
}
} // namespace

int ReadLayerGraphs(const wchar_t* lpPath, SLayerGraphs& kOut)
{
    // Reset before the file is opened, so that a failed read leaves no graphs or count from an
    // earlier call.
    kOut.kGraphs.clear();
    kOut.dwEntries = 0;
    CFile_Parser kParser;
    if (!lpPath || kParser.Load(lpPath, 1) != Res_Ok)
        return 0;
    wchar_t szLine[Parser_LineSize];
    while (kParser.GetBlockLine(szLine) == Res_Ok)
    {
        if (!RecognizeWord(L"addlayer:", szLine))
            continue;
        ++kOut.dwEntries;
        // Past the 96th the graph is read (its lines are the entry's) and
        // dropped.
        std::unique_ptr<LayerGraph> lpGraph(new LayerGraph);
        lpGraph->Load(&kParser, nullptr);
        if (kOut.kGraphs.size() < SLayerGraphs::MaxLayers)
            kOut.kGraphs.push_back(std::move(lpGraph));
    }
    return 1;
}

std::string LayerGraphLines(SLayerGraphs& kGraphs)
{
    std::string k;
    Append(k, "graphs: entries %lu; kept %lu\n", kGraphs.dwEntries, static_cast<unsigned long>(kGraphs.kGraphs.size()));
    for (unsigned long g = 0; g < kGraphs.kGraphs.size(); ++g)
    {
        LayerGraph* lpGraph = kGraphs.kGraphs[g].get();
        Append(k, "graph %lu: nodes %lu\n", g, lpGraph->GetNumItems());
        for (unsigned long i = 0; i < lpGraph->GetNumItems(); ++i)
            if (LayerGraph::Node* n = lpGraph->GetNode(i))
                AppendNode(k, g, i, n);
    }
    return k;
}
} // namespace worldcheck
