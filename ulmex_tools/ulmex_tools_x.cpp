// The DirectX text mesh reader and its engine text form.
#include "ulmex_tools_x.h"

#include "ulmex_tools_ase_lines.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_system_loglevels.h"
#include "core_system_text.h"

#include <cwchar>

using namespace AseLines;

namespace
{
// The line without its leading blanks and tabs.
wchar_t* Trimmed(wchar_t* lpLine)
{
    // Moves the pointer, not the text, so the result points into the caller's buffer and lasts
    // until the next line is read into it.
    while (*lpLine == L' ' || *lpLine == L'\t')
        ++lpLine;
    return lpLine;
}

// The next block line, trimmed; an empty text when there is none.
wchar_t* NextValueLine(CFile_Parser* lpParser, wchar_t* lpBuffer)
{
    // At the end of the block the buffer is emptied, so that a caller does not parse the previous
    // line a second time.
    if (lpParser->GetBlockLine(lpBuffer) != Res_Ok)
        lpBuffer[0] = 0;
    return Trimmed(lpBuffer);
}

unsigned long ReadNumber(const wchar_t* p)
{
    // Starts at 0, the value that stands for a missing number.
    unsigned long dwValue = 0;
    ScanInt(p, dwValue);
    return dwValue;
}

// A count from the text, cut to the lines left.
unsigned long ReadCount(CFile_Parser* lpParser, wchar_t* lpBuffer, const wchar_t* lpWhat)
{
    unsigned long dwCount = ReadNumber(NextValueLine(lpParser, lpBuffer));
    if (!dwCount)
        return 0;
    // The callers size their lists by the count. Cutting it keeps a count of 1000 with 12 lines
    // left from allocating more than 12 entries.
    unsigned long dwLines = RemainingLines(lpParser, dwCount);
    if (dwCount > dwLines)
    {
        if (Log)
            Log->Write(Log_Warning, L"CFileFormat_X: %s count %lu exceeds the %lu lines left; cut to them", lpWhat,
                       dwCount, dwLines);
        dwCount = dwLines;
    }
    return dwCount;
}

// "%f;%f;%f" (or two values): floats separated by ";"; values that cannot be
// read are 0.
void ReadTriple(const wchar_t* p, CMath_Vector3& v, int n)
{
    float* lpValues[] = {&v.x, &v.y, &v.z};
    // Cleared first, so each early return below leaves the remaining components at 0. With n = 2,
    // "0.5;0.25;" gives (0.5, 0.25, 0).
    v = CMath_Vector3(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < n; ++i)
    {
        while (*p == L' ' || *p == L'\t')
            ++p;
        // ScanFloat moves p behind the number, which is why the separator can be tested next.
        if (!ScanFloat(p, *lpValues[i]))
            return;
        while (*p == L' ' || *p == L'\t')
            ++p;
        if (*p != L';')
            return;
        ++p;
    }
}

// Re-makes the list with n entries read from n block lines.
void ReadVectorList(CFile_Parser* lpParser, TArray<CMath_Vector3>& kList, unsigned long n, int dwValues,
                    wchar_t* lpBuffer)
{
    // Returns before reading anything, so the lines of the entries stay with the parser.
    if (kList.CreateMultiple(n) != Res_Ok)
        return;
    for (unsigned long i = 0; i < n; ++i)
        ReadTriple(NextValueLine(lpParser, lpBuffer), *kList[i], dwValues);
}
} // namespace

// Has to run before ReadPolygons, which tests corners against the vertex count.
void CFileFormat_X::CXMesh::ReadVertices(CFile_Parser* lpParser)
{
    wchar_t szLine[Parser_LineSize];
    unsigned long n = ReadCount(lpParser, szLine, L"vertex");
    ReadVectorList(lpParser, aVertices, n, 3, szLine);
}

// The line "3;0,1,2;" gives dwCorners = 3, then each move to the next "," or ";" uncovers one
// index: 0, 1, 2.
void CFileFormat_X::CXMesh::ReadPolygons(CFile_Parser* lpParser)
{
    wchar_t szLine[Parser_LineSize];
    const unsigned long n = ReadCount(lpParser, szLine, L"polygon");
    unsigned long dwDropped = 0;
    for (unsigned long i = 0; i < n; ++i)
    {
        if (Log)
            Log->Write(Log_Normal, L"addpoly: %d", static_cast<int>(i));
        // The line is taken before anything can fail, so a polygon that cannot be stored does not
        // put the following ones out of step.
        wchar_t* lpLine = NextValueLine(lpParser, szLine);
        unsigned long dwCorners = ReadNumber(lpLine);
        // Every corner needs a mark before it: no more corners than characters.
        const unsigned long dwLength = static_cast<unsigned long>(wcslen(lpLine));
        if (dwCorners > dwLength)
            dwCorners = dwLength;
        SXFace* lpFace = Append(aFaces);
        if (!lpFace || lpFace->aIndices.CreateMultiple(dwCorners) != Res_Ok)
            continue;
        bool bInside = true;
        for (unsigned long k = 0; k < dwCorners; ++k)
        {
            unsigned long dwIndex = 0;
            // When no mark is left the line is emptied, so the remaining corners find none either
            // and become index 0.
            if (MoveStringToMark(lpLine, L',', L';', nullptr) == Res_Ok)
                dwIndex = ReadNumber(lpLine);
            else
                lpLine[0] = 0;
            *lpFace->aIndices[k] = dwIndex;
            // One corner outside is enough to reject the polygon, but the loop runs on to fill the
            // list.
            bInside = bInside && dwIndex < aVertices.GetNumItems();
        }
        if (!bInside)
        {
            // The rejected face is the one appended in this round, hence the last.
            aFaces.DeleteLast();
            ++dwDropped;
        }
    }
    if (dwDropped && Log)
        Log->Write(Log_Warning, L"CFileFormat_X: %lu of %lu polygons dropped (corners past the %lu vertices)",
                   dwDropped, n, aVertices.GetNumItems());
}

// The normal and texture-coordinate blocks, up to the next "Mesh" line.
bool CFileFormat_X::CXMesh::ReadExtraBlocks(CFile_Parser* lpParser)
{
    wchar_t szLine[Parser_LineSize];
    // Reads line by line and passes over whatever it does not recognize. True means that the
    // "Mesh" line of the next mesh has been consumed, false that the text has ended.
    while (lpParser->GetLine(szLine, Parser_LineSize) == Res_Ok)
    {
        const wchar_t* lpLine = Trimmed(szLine);
        if (RecognizeWord(L"Mesh", lpLine))
            return true;
        // ReadCount overwrites szLine, into which lpLine points; the keyword must not be looked at
        // again afterwards.
        if (RecognizeWord(L"MeshNormals", lpLine))
            ReadVectorList(lpParser, aNormals, ReadCount(lpParser, szLine, L"normal"), 3, szLine);
        else if (RecognizeWord(L"MeshTextureCoords", lpLine))
            ReadVectorList(lpParser, aTexCoords, ReadCount(lpParser, szLine, L"texture coordinate"), 2, szLine);
    }
    return false;
}

// Expects the parser just behind a "Mesh" line. The lists are cleared first, so a mesh object can
// be loaded again; the result of ReadExtraBlocks goes on to the caller.
bool CFileFormat_X::CXMesh::LoadMesh(CFile_Parser* lpParser)
{
    aVertices.DeleteAll();
    aNormals.DeleteAll();
    aTexCoords.DeleteAll();
    aFaces.DeleteAll();
    ReadVertices(lpParser);
    ReadPolygons(lpParser);
    return ReadExtraBlocks(lpParser);
}

// For a single mesh. Without a parser the lists stay as they are, and whether another mesh follows
// is not reported.
Result CFileFormat_X::CXMesh::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    if (lpParser)
        LoadMesh(lpParser);
    return Res_Ok;
}

// lpSaver must not be null here; CFileFormat_X::Save tests it before it calls.
Result CFileFormat_X::CXMesh::Save(CFile_Saver* lpSaver)
{
    if (lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    for (unsigned long i = 0; i < aVertices.GetNumItems(); ++i)
        lpSaver->Write(0, L"addvertex: %f %f %f", aVertices[i]->x, aVertices[i]->y, aVertices[i]->z);
    for (unsigned long i = 0; i < aNormals.GetNumItems(); ++i)
        lpSaver->Write(0, L"addvertexnormal: %f %f %f", aNormals[i]->x, aNormals[i]->y, aNormals[i]->z);
    // The third value of coordinates read by ReadExtraBlocks is 0, since two values per line are
    // read.
    for (unsigned long i = 0; i < aTexCoords.GetNumItems(); ++i)
        lpSaver->Write(0, L"adduv: %f %f %f", aTexCoords[i]->x, aTexCoords[i]->y, aTexCoords[i]->z);
    lpSaver->EndBlock();
    return Res_Ok;
}

CFileFormat_X::~CFileFormat_X() { Destroy(); }

Result CFileFormat_X::Destroy()
{
    aMeshes.DeleteAll();
    return Res_Ok;
}

Result CFileFormat_X::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    Destroy();
    if (!lpParser)
        return Res_Ok;
    wchar_t szLine[Parser_LineSize];
    // True while a "Mesh" line has been consumed whose mesh is still unread. LoadMesh sets it
    // again on finding the next one, so that line is not searched for twice.
    bool bMesh = false;
    for (;;)
    {
        if (!bMesh)
        {
            if (lpParser->GetLine(szLine, Parser_LineSize) != Res_Ok)
                break;
            bMesh = RecognizeWord(L"Mesh", Trimmed(szLine)) != 0;
            continue;
        }
        CXMesh* lpMesh = Append(aMeshes);
        bMesh = lpMesh ? lpMesh->LoadMesh(lpParser) : false;
        // Without a new entry there is nowhere to read the mesh into, so reading ends with the
        // meshes gathered so far.
        if (!lpMesh)
            break;
    }
    return Res_Ok;
}

// Each mesh writes its own block, nested in the one opened here and introduced by its "addmesh:"
// line.
Result CFileFormat_X::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver || lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    for (unsigned long i = 0; i < aMeshes.GetNumItems(); ++i)
    {
        lpSaver->Write(0, L"addmesh:");
        aMeshes[i]->Save(lpSaver);
    }
    lpSaver->EndBlock();
    return Res_Ok;
}
