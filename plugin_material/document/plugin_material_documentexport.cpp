// Model exports: Wavefront OBJ text and the binary model dump. Both go
// through CFile_Saver::SaveReplacing with raw bytes only (no byte-order mark,
// no block lines), so a failed export leaves an existing file as it was.
#include "plugin_material_document.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core_file_saver.h"
#include "core_file_system.h"
#include "core_gui.h"
#include "core_system_loglevels.h"

namespace
{
enum : unsigned long
{
    // Counts the terminating zero, so one OBJ line holds at most 2047 characters before its CR LF.
    ObjLineSize = 2048,
    OutputChunk = 256 * 1024,
};

// Raw output gathered in large pieces for the saver.
class CByteOutput
{
public:
    // Less than OutputChunk is buffered before an append, so the reserve leaves room for one more
    // full line and text lines never make the buffer grow.
    explicit CByteOutput(CFile_Saver& kTarget) : kSaver(kTarget) { kBuffer.reserve(OutputChunk + ObjLineSize); }
    // The destructor hands over the last partial chunk, so this object must be gone before the
    // saver is closed. Both exports give it an inner block for that reason.
    ~CByteOutput() { Flush(); }
    CByteOutput(const CByteOutput&) = delete;
    CByteOutput& operator=(const CByteOutput&) = delete;

    // Small pieces are gathered until OutputChunk bytes are waiting. A piece of that size or more
    // skips the buffer and is written straight from the caller's memory.
    void Bytes(const void* lpData, size_t dwBytes)
    {
        if (!dwBytes)
            return;
        if (dwBytes >= OutputChunk)
        {
            // What is already buffered must go out first, or the large block would land ahead of
            // earlier bytes.
            Flush();
            WriteDirect(lpData, dwBytes);
            return;
        }
        const unsigned char* p = static_cast<const unsigned char*>(lpData);
        kBuffer.insert(kBuffer.end(), p, p + dwBytes);
        if (kBuffer.size() >= OutputChunk)
            Flush();
    }
    // Takes four bytes in the machine's byte order, whatever the width of unsigned long.
    void U32(unsigned long dwValue)
    {
        const unsigned int u = static_cast<unsigned int>(dwValue);
        Bytes(&u, 4);
    }
    // One OBJ line: printf rules, then CR LF. Lines with numbers get a
    // point for decimals whatever the locale's decimal point is.
    void Line(const char* lpFormat, ...)
    {
        va_list kArgs;
        va_start(kArgs, lpFormat);
        Format(false, lpFormat, kArgs);
        va_end(kArgs);
    }
    // Kept apart from Line because the swap in Format touches the whole line: where the decimal
    // point is a comma, a comma in plain text such as the header line would turn into a point too.
    void NumberLine(const char* lpFormat, ...)
    {
        va_list kArgs;
        va_start(kArgs, lpFormat);
        Format(true, lpFormat, kArgs);
        va_end(kArgs);
    }
    void Format(bool bNumbers, const char* lpFormat, va_list kArgs)
    {
        char szLine[ObjLineSize];
        // The result is the length the full text would have had, which can exceed the buffer. It
        // is therefore clamped below before it serves as a byte count; a cut line still gets its
        // CR LF, and a formatting error gives an empty line.
        int n = std::vsnprintf(szLine, ObjLineSize, lpFormat, kArgs);
        if (n < 0)
            n = 0;
        if (n > static_cast<int>(ObjLineSize) - 1)
            n = ObjLineSize - 1;
        // With a comma locale, "v  1,500000" becomes "v  1.500000". The length stays the same, so
        // n remains valid.
        if (bNumbers && cPoint != '.')
            for (int i = 0; i < n; ++i)
                if (szLine[i] == cPoint)
                    szLine[i] = '.';
        Bytes(szLine, static_cast<size_t>(n));
        Bytes("\r\n", 2);
    }
    void Flush()
    {
        if (!kBuffer.empty())
            WriteDirect(kBuffer.data(), kBuffer.size());
        kBuffer.clear();
    }

    // The decimal point the C library formats with in the current locale.
    char cPoint = '.';

private:
    // The saver takes an unsigned long count, so a larger size_t is split into pieces of at most 1
    // GiB: 2.5 GiB goes out as 1, 1 and 0.5 GiB.
    void WriteDirect(const void* lpData, size_t dwBytes)
    {
        const unsigned char* p = static_cast<const unsigned char*>(lpData);
        while (dwBytes)
        {
            const unsigned long n = static_cast<unsigned long>(dwBytes > 0x40000000 ? 0x40000000 : dwBytes);
            kSaver.WriteBinary(p, n);
            p += n;
            dwBytes -= n;
        }
    }

    // Held by reference, so the saver must outlive this object, whose destructor still writes to
    // it.
    CFile_Saver& kSaver;
    std::vector<unsigned char> kBuffer;
};

// Only the first byte of the locale's string is used, with a point as the fallback when there is
// none.
char LocaleDecimalPoint()
{
    const lconv* lpConv = std::localeconv();
    return lpConv && lpConv->decimal_point && lpConv->decimal_point[0] ? lpConv->decimal_point[0] : '.';
}

CGraphics_Model* ModelWithGeometry(CGraphics_Model* lpModel)
{
    return lpModel && lpModel->GetNumMeshes() ? lpModel : nullptr;
}

Result OpenExport(CFile_Saver& kSaver, const wchar_t* lpPath)
{
    if (kSaver.SaveReplacing(lpPath, 0) == Res_Ok)
        return Res_Ok;
    if (Log)
        Log->Write(Log_Error, L"Material Editor: the export \"%s\" could not be written", lpPath ? lpPath : L"");
    return Res_Error;
}

// Called once the CByteOutput is destroyed; the result of Close decides whether the export counts
// as done.
Result CloseExport(CFile_Saver& kSaver, const wchar_t* lpPath)
{
    if (kSaver.Close() == Res_Ok)
        return Res_Ok;
    if (Log)
        Log->Write(Log_Error, L"Material Editor: the export \"%s\" could not be written", lpPath);
    return Res_Error;
}

// V and T are the numbers of vertices and texture vertices written for earlier geometries. OBJ
// indices start at 1 and run through the whole file, so with V = 8 the local vertex 0 becomes 9.
// Faces are grouped by material, with one pass over the face list for each material below
// dwMaterials that is in use.
void WriteObjFaces(CByteOutput& kOut, const CGraphics_Mesh& kMesh, unsigned long dwMaterials, unsigned long V,
                   unsigned long T)
{
    const TArray<SGraphics_Face>& kFaces = *kMesh.GetFaceList();
    const TArray<SGraphics_Face>& kUVFaces = *kMesh.GetDiffuseFaceList();
    const unsigned long dwFaces = kFaces.GetNumItems();
    for (unsigned long m = 0; m < dwMaterials; ++m)
    {
        // Avoids a usemtl line with no faces after it, and a needless pass over the list.
        if (!kMesh.GetNumFacesWithMaterial(m))
            continue;
        kOut.Line("usemtl material_%d", static_cast<int>(m));
        for (unsigned long i = 0; i < dwFaces; ++i)
        {
            const SGraphics_Face& f = *kFaces[i];
            if (f.dwMaterial != m)
                continue;
            const unsigned long a = V + 1 + f.a, b = V + 1 + f.b, c = V + 1 + f.c;
            // Texture faces run parallel to the geometry faces. Where the list has no entry i, the
            // face is written with vertex indices alone.
            if (const SGraphics_Face* t = kUVFaces.Get(i))
                kOut.Line("f %lu/%lu %lu/%lu %lu/%lu", a, T + 1 + t->a, b, T + 1 + t->b, c, T + 1 + t->c);
            else
                kOut.Line("f %lu %lu %lu", a, b, c);
        }
    }
}

void WriteObjGeometry(CByteOutput& kOut, const CGraphics_Mesh& kMesh, unsigned long g, unsigned long dwMaterials,
                      unsigned long V, unsigned long T)
{
    kOut.Line("o object_%d", static_cast<int>(g));
    kOut.Line("");
    const TArray<CMath_Vector3>& kVertices = *kMesh.GetVertexList();
    for (unsigned long i = 0; i < kVertices.GetNumItems(); ++i)
    {
        const CMath_Vector3& p = *kVertices[i];
        // Y and Z change places and the unit is scaled by 100: (1, 2, 3) is written as 100 300
        // 200.
        kOut.NumberLine("v  %f %f %f", p.x * 100.0, p.z * 100.0, p.y * 100.0);
    }
    kOut.Line("# %d vertices", static_cast<int>(kVertices.GetNumItems()));
    kOut.Line("");
    const TArray<CMath_Vector3>& kUVs = *kMesh.GetDiffuseList();
    for (unsigned long i = 0; i < kUVs.GetNumItems(); ++i)
    {
        const CMath_Vector3& t = *kUVs[i];
        // The second coordinate is only negated, not flipped within 0 to 1: 0.25 is written as
        // -0.25.
        kOut.NumberLine("vt  %f %f %f", static_cast<double>(t.x), -static_cast<double>(t.y), static_cast<double>(t.z));
    }
    kOut.Line("# %d texture vertices", static_cast<int>(kUVs.GetNumItems()));
    kOut.Line("");
    kOut.Line("g group_%d", static_cast<int>(g));
    kOut.Line("");
    WriteObjFaces(kOut, kMesh, dwMaterials, V, T);
    kOut.Line("# %d faces", static_cast<int>(kMesh.GetNumFaces()));
    kOut.Line("");
}

// A record is its tag, the element count and the elements as they lie in memory, so changing the
// layout of T changes the file format. An empty array still writes its tag and a count of 0.
template <class T> void WriteArray(CByteOutput& kOut, unsigned long dwTag, const TArray<T>& kArray)
{
    kOut.U32(dwTag);
    kOut.U32(kArray.GetNumItems());
    kOut.Bytes(kArray.GetData(), sizeof(T) * static_cast<size_t>(kArray.GetNumItems()));
}

// Uses three tags in a row: dwTag for the channel count, then dwTag + 1 for the vertices and dwTag
// + 2 for the faces of each channel. Called with 8 it takes 8 to 10, and with 11 it takes 11 to
// 13, which is why the next record is 14.
void WriteChannels(CByteOutput& kOut, unsigned long dwTag, const TPArray<CGraphics_Mesh::CMappingChannel>& kChannels)
{
    kOut.U32(dwTag);
    kOut.U32(kChannels.GetNumItems());
    for (unsigned long i = 0; i < kChannels.GetNumItems(); ++i)
    {
        WriteArray(kOut, dwTag + 1, *kChannels[i]->GetVertexList());
        WriteArray(kOut, dwTag + 2, *kChannels[i]->GetFaceList());
    }
}

void WriteBinaryGeometry(CByteOutput& kOut, const CGraphics_Mesh& kMesh)
{
    WriteArray(kOut, 3, *kMesh.GetVertexList());
    WriteArray(kOut, 4, *kMesh.GetFaceList());
    WriteArray(kOut, 5, *kMesh.GetDiffuseList());
    WriteArray(kOut, 6, *kMesh.GetDiffuseFaceList());
    WriteArray(kOut, 7, *kMesh.GetNormalList());
    WriteChannels(kOut, 8, *kMesh.GetMappingChannels());
    WriteChannels(kOut, 11, *kMesh.GetVertexColorChannels());
    const CMath_AABB& kBox = kMesh.GetAABB();
    // Copied out by component, so the file order does not depend on how the box class stores its
    // corners. Records 14 to 16 carry no count; their sizes are fixed at 24, 12 and 4 bytes.
    const float fBox[6] = {kBox.kMinimum.x, kBox.kMinimum.y, kBox.kMinimum.z,
                           kBox.kMaximum.x, kBox.kMaximum.y, kBox.kMaximum.z};
    kOut.U32(14);
    kOut.Bytes(fBox, sizeof(fBox));
    const CMath_Vector3& c = kMesh.GetCentre();
    const float fCentre[3] = {c.x, c.y, c.z};
    kOut.U32(15);
    kOut.Bytes(fCentre, sizeof(fCentre));
    const float fRadius = kMesh.GetRadius();
    kOut.U32(16);
    kOut.Bytes(&fRadius, 4);
}
} // namespace

Result CDialog_Common::ExportModel(const wchar_t* lpPath)
{
    CGraphics_Model* lpModel = ModelWithGeometry(Model);
    CFile_Saver kSaver;
    // The model is tested first, so without a geometry the saver is never opened.
    if (!lpModel || OpenExport(kSaver, lpPath) != Res_Ok)
        return Res_Error;
    // Set 0 alone decides how many material groups are tried for every geometry; without that set
    // the count is 0 and no face lines are written.
    const CGraphics_Model::CMaterialList* lpFirstSet = lpModel->GetMaterialSet(0);
    const unsigned long dwMaterials = lpFirstSet ? lpFirstSet->kMaterials.GetNumItems() : 0;
    {
        CByteOutput kOut(kSaver);
        // Must be set before the first NumberLine, since the member starts out as a point.
        kOut.cPoint = LocaleDecimalPoint();
        kOut.Line("# Max2Obj Version 4.0 Mar 10th, 2001");
        kOut.Line("#");
        kOut.Line("# object to come ...");
        kOut.Line("#");
        // Running index bases, raised only after a geometry is written. If geometry 0 has 8
        // vertices, geometry 1 starts with V = 8 and its first vertex is number 9. T must grow by
        // exactly the number of vt lines written.
        unsigned long V = 0, T = 0;
        for (unsigned long g = 0; g < lpModel->GetNumMeshes(); ++g)
        {
            const CGraphics_Mesh& kMesh = *lpModel->GetMesh(g);
            WriteObjGeometry(kOut, kMesh, g, dwMaterials, V, T);
            V += kMesh.GetVertexList()->GetNumItems();
            T += kMesh.GetNumDiffuseCoordinates();
        }
    }
    return CloseExport(kSaver, lpPath);
}

Result CDialog_Common::ExportBinaryModel(const wchar_t* lpPath)
{
    CGraphics_Model* lpModel = ModelWithGeometry(Model);
    CFile_Saver kSaver;
    if (!lpModel || OpenExport(kSaver, lpPath) != Res_Ok)
        return Res_Error;
    {
        CByteOutput kOut(kSaver);
        static const unsigned char kHead[18] = {0xFF, 0xFE, 'b', 0,   'i', 0,    'n', 0,    'a',
                                                0,    'r',  0,   'y', 0,   0x0D, 0,   0x0A, 0};
        // These 18 bytes come before the first tag, so the tagged values do not start on a
        // four-byte boundary in the file.
        kOut.Bytes(kHead, sizeof(kHead));
        // Tag 1 with the value 1, then tag 2 with the geometry count. The geometries follow
        // without a separator, each starting at tag 3.
        kOut.U32(1);
        kOut.U32(1);
        kOut.U32(2);
        kOut.U32(lpModel->GetNumMeshes());
        for (unsigned long g = 0; g < lpModel->GetNumMeshes(); ++g)
            WriteBinaryGeometry(kOut, *lpModel->GetMesh(g));
    }
    return CloseExport(kSaver, lpPath);
}

namespace
{
typedef Result (CDialog_Common::*ExportFunction)(const wchar_t*);

// Shared body of the two Win commands, which differ in description, extension and export method.
// Res_Ok means the command ran, not that a file was written: the export's own result is not passed
// on, and a dialog left without a name also ends in Res_Ok.
Result WinExport(CDialog_Common& kDocument, CGui_Window* lpOwner, const wchar_t* lpDescription,
                 const wchar_t* lpExtension, ExportFunction lpExport)
{
    // A handle whose model is not there is refused before the dialog opens. An empty handle passes
    // here and is turned down by the export method itself.
    if (kDocument.Model.GetHandle() && !kDocument.GetModel())
        return Res_Error;
    // RelativeToWorkingFolder answers a pointer into this buffer, so it has to live until the
    // export call returns.
    wchar_t szPath[CFile_System::BufferSize] = L"";
    if (CFile_System::GetSaveName(lpDescription, lpExtension, L"models", lpOwner ? lpOwner->GetHwnd() : nullptr,
                                  szPath) != Res_Ok)
        return Res_Ok;
    (kDocument.*lpExport)(CDialog_Common::RelativeToWorkingFolder(szPath));
    return Res_Ok;
}
} // namespace

Result CDialog_Common::WinExportModel(CGui_Window* lpOwner)
{
    return WinExport(*this, lpOwner, L"Model File", L"obj", &CDialog_Common::ExportModel);
}

Result CDialog_Common::WinExportBinaryModel(CGui_Window* lpOwner)
{
    return WinExport(*this, lpOwner, L"Binary Model File", L"binmodel", &CDialog_Common::ExportBinaryModel);
}
