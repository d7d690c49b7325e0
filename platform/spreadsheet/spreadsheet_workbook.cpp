#include "spreadsheet_workbook.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <utility>

#include "core_file_saver.h"
#include "core_system_loglevels.h"

// Sections:
//   1. byte helpers, sheets and the workbook
//   2. the workbook stream (BIFF8 records)
//   3. the compound document around it
//   4. saving

namespace
{
// ---------------------------------------------------------------------------
// 1. helpers

class CBytes
{
public:
    explicit CBytes(std::vector<unsigned char>& kTarget) : k(kTarget) {}
    void U8(unsigned v) { k.push_back(static_cast<unsigned char>(v)); }
    void U16(unsigned v)
    {
        U8(v & 0xFF);
        U8((v >> 8) & 0xFF);
    }
    void U32(unsigned long v)
    {
        U16(v & 0xFFFF);
        U16((v >> 16) & 0xFFFF);
    }
    void Zeros(size_t n) { k.insert(k.end(), n, 0); }
    void Block(const void* p, size_t n)
    {
        const unsigned char* b = static_cast<const unsigned char*>(p);
        k.insert(k.end(), b, b + n);
    }
    // UTF-16 little-endian, as wchar_t is here: copied whole.
    void Chars(const wchar_t* p, size_t n)
    {
        static_assert(sizeof(wchar_t) == 2, "UTF-16 code units");
        Block(p, 2 * n);
    }
    size_t Size() const { return k.size(); }

private:
    std::vector<unsigned char>& k;
};

// Where the file's bytes go. Without a file they all stay in the buffer
// (Build). With one, the buffer is written out and used again each time it
// holds SpillBytes and the writer says a new piece may start (between
// records, between sectors): a save touches one small block of memory, not
// one the size of the file. Bytes set later at a place already written (the
// header, the sheets' offsets) are written there at the end.
class COutput
{
public:
    enum { SpillBytes = 1 << 18 };

    COutput(std::vector<unsigned char>& kBuffer, HANDLE hFile) : k(kBuffer), h(hFile), dwWritten(0), bOk(true) {}
    std::vector<unsigned char>& Buffer() { return k; }
    // The file position of the next byte.
    size_t Position() const { return dwWritten + k.size(); }
    void Spill()
    {
        if (h == INVALID_HANDLE_VALUE || k.size() < SpillBytes)
            return;
        bOk = bOk && Write(k.data(), k.size());
        dwWritten += k.size();
        k.clear();
    }
    // n bytes at file position dwAt (below Position()).
    void Put(size_t dwAt, const void* p, size_t n)
    {
        const unsigned char* b = static_cast<const unsigned char*>(p);
        const size_t dwLate = dwAt < dwWritten ? std::min(n, dwWritten - dwAt) : 0;
        if (dwLate)
            kLate.emplace_back(dwAt, std::vector<unsigned char>(b, b + dwLate));
        if (dwLate < n)
            std::memcpy(k.data() + (dwAt + dwLate - dwWritten), b + dwLate, n - dwLate);
    }
    // Writes the rest and the late bytes; false when a write failed.
    bool Finish()
    {
        if (h == INVALID_HANDLE_VALUE)
            return true;
        bOk = bOk && Write(k.data(), k.size());
        for (const auto& kPatch : kLate)
        {
            LARGE_INTEGER kAt;
            kAt.QuadPart = static_cast<LONGLONG>(kPatch.first);
            bOk = bOk && SetFilePointerEx(h, kAt, nullptr, FILE_BEGIN) &&
                  Write(kPatch.second.data(), kPatch.second.size());
        }
        return bOk;
    }

private:
    bool Write(const unsigned char* p, size_t n)
    {
        while (n)
        {
            const DWORD dwPart = static_cast<DWORD>(std::min<size_t>(n, 1u << 30));
            DWORD dwDone = 0;
            if (!WriteFile(h, p, dwPart, &dwDone, nullptr) || dwDone != dwPart)
                return false;
            p += dwPart;
            n -= dwPart;
        }
        return true;
    }

    std::vector<unsigned char>& k;
    HANDLE h;
    size_t dwWritten;
    bool bOk;
    std::vector<std::pair<size_t, std::vector<unsigned char>>> kLate;
};

void PutU32(COutput& o, size_t dwAt, unsigned long v)
{
    const unsigned char b[4] = {static_cast<unsigned char>(v & 0xFF), static_cast<unsigned char>((v >> 8) & 0xFF),
                                static_cast<unsigned char>((v >> 16) & 0xFF),
                                static_cast<unsigned char>((v >> 24) & 0xFF)};
    o.Put(dwAt, b, sizeof b);
}
} // namespace

CSpreadsheet_Sheet::CSpreadsheet_Sheet(const std::wstring& kSheetName)
    : kName(kSheetName), lpStoreNext(nullptr), dwStoreFree(0), bSorted(true), bRefused(0)
{
}

const wchar_t* CSpreadsheet_Sheet::Store(const wchar_t* lpText, size_t dwLength)
{
    if (dwStoreFree < dwLength + 1)
    {
        dwStoreFree = std::max<size_t>(dwLength + 1, StoreBlockChars);
        kStore.emplace_back(new wchar_t[dwStoreFree]);
        lpStoreNext = kStore.back().get();
    }
    wchar_t* lpStored = lpStoreNext;
    std::memcpy(lpStored, lpText, dwLength * sizeof(wchar_t));
    lpStored[dwLength] = 0;
    lpStoreNext += dwLength + 1;
    dwStoreFree -= dwLength + 1;
    return lpStored;
}

Result CSpreadsheet_Sheet::SetText(unsigned long dwRow, unsigned long dwColumn, const wchar_t* lpText, unsigned long)
{
    return AddCell(dwRow, dwColumn, lpText, 0);
}

Result CSpreadsheet_Sheet::SetTextKept(unsigned long dwRow, unsigned long dwColumn, const wchar_t* lpText,
                                       unsigned long)
{
    return AddCell(dwRow, dwColumn, lpText, 1);
}

Result CSpreadsheet_Sheet::AddCell(unsigned long dwRow, unsigned long dwColumn, const wchar_t* lpText, int bKeep)
{
    if (dwRow >= MaxRows || dwColumn >= MaxColumns)
    {
        bRefused = 1;
        if (Log)
            Log->Write(Log_Error, L"spreadsheet: cell (%lu, %lu) of sheet %s is outside 65536 rows and 256 columns",
                       dwRow, dwColumn, kName.c_str());
        return Res_Error;
    }
    const wchar_t* p = lpText ? lpText : L"";
    size_t n = std::wcslen(p);
    if (n > MaxCellChars)
    {
        bKeep = 0; // the cut copy ends in its own zero
        if (Log)
            Log->Write(Log_Warning, L"spreadsheet: the text of cell (%lu, %lu) is cut at 32767 characters", dwRow,
                       dwColumn);
        n = MaxCellChars;
    }
    const unsigned long dwKey = (dwRow << 8) | dwColumn;
    if (!kCells.empty() && kCells.back().dwKey >= dwKey)
        bSorted = false;
    kCells.push_back(Cell{dwKey, static_cast<unsigned long>(n), bKeep ? p : Store(p, n)});
    return Res_Ok;
}

const std::vector<CSpreadsheet_Sheet::Cell>& CSpreadsheet_Sheet::GetCells() const
{
    if (bSorted)
        return kCells;
    std::stable_sort(kCells.begin(), kCells.end(), [](const Cell& a, const Cell& b) { return a.dwKey < b.dwKey; });
    // Of the texts a cell was given, the last stays.
    size_t dwOut = 0;
    for (size_t i = 0; i < kCells.size(); ++i)
    {
        if (dwOut && kCells[dwOut - 1].dwKey == kCells[i].dwKey)
            --dwOut;
        kCells[dwOut] = kCells[i];
        ++dwOut;
    }
    kCells.resize(dwOut);
    bSorted = true;
    return kCells;
}

const wchar_t* CSpreadsheet_Sheet::GetText(unsigned long dwRow, unsigned long dwColumn) const
{
    const std::vector<Cell>& k = GetCells();
    const unsigned long dwKey = (dwRow << 8) | dwColumn;
    auto it = std::lower_bound(k.begin(), k.end(), dwKey, [](const Cell& c, unsigned long v) { return c.dwKey < v; });
    return it == k.end() || it->dwKey != dwKey ? nullptr : it->lpText;
}

CSpreadsheet_Workbook::CSpreadsheet_Workbook() {}

CSpreadsheet_Workbook::~CSpreadsheet_Workbook() { New(0); }

Result CSpreadsheet_Workbook::New(unsigned long dwSheets)
{
    for (CSpreadsheet_Sheet* lpSheet : kSheets)
        delete lpSheet;
    kSheets.clear();
    for (unsigned long i = 0; i < dwSheets; ++i)
        kSheets.push_back(new CSpreadsheet_Sheet(L"Sheet" + std::to_wstring(i + 1)));
    return Res_Ok;
}

CSpreadsheet_Sheet* CSpreadsheet_Workbook::GetSheet(unsigned long dwIndex)
{
    return dwIndex < kSheets.size() ? kSheets[dwIndex] : nullptr;
}

// ---------------------------------------------------------------------------
// 2. the workbook stream

namespace
{
enum : unsigned
{
    RecBof = 0x0809, RecEof = 0x000A, RecCodepage = 0x0042, RecWindow1 = 0x003D, RecFont = 0x0031,
    RecXf = 0x00E0, RecStyle = 0x0293, RecBoundSheet = 0x0085, RecSst = 0x00FC, RecContinue = 0x003C,
    RecDimensions = 0x0200, RecLabelSst = 0x00FD, RecWindow2 = 0x023E,
    MaxRecordData = 8224,
    CellXf = 15, // the first cell format after the 15 style formats
};

// Records are written with their data in place; the length is set when the
// record is closed. The output may spill only when a record opens, so an
// open record is always whole in the buffer.
class CRecords
{
public:
    explicit CRecords(COutput& kOutput) : o(kOutput), b(kOutput.Buffer()), k(kOutput.Buffer()), dwStart(0) {}
    CBytes& Open(unsigned dwType)
    {
        o.Spill();
        b.U16(dwType);
        b.U16(0);
        dwStart = b.Size();
        return b;
    }
    void Close()
    {
        const size_t n = b.Size() - dwStart;
        k[dwStart - 2] = static_cast<unsigned char>(n & 0xFF);
        k[dwStart - 1] = static_cast<unsigned char>((n >> 8) & 0xFF);
    }
    size_t Room() const { return MaxRecordData - (b.Size() - dwStart); }
    CBytes& Bytes() { return b; }
    COutput& Output() { return o; }

private:
    COutput& o;
    CBytes b;
    std::vector<unsigned char>& k;
    size_t dwStart;
};

void WriteBof(CRecords& r, unsigned dwKind)
{
    CBytes& b = r.Open(RecBof);
    b.U16(0x0600); // BIFF8
    b.U16(dwKind); // 5 workbook globals, 0x10 worksheet
    b.U16(0x0DBB);
    b.U16(0x07CC);
    b.U32(0);
    b.U32(6);
    r.Close();
}

void WriteEof(CRecords& r)
{
    r.Open(RecEof);
    r.Close();
}

void WriteFonts(CRecords& r)
{
    static const wchar_t Name[] = L"Arial";
    // Five fonts: index 4 is never referred to, but readers count on it.
    for (int i = 0; i < 5; ++i)
    {
        CBytes& b = r.Open(RecFont);
        b.U16(200);    // height in twips
        b.U16(0);      // attributes
        b.U16(0x7FFF); // automatic colour
        b.U16(400);    // weight
        b.U16(0);      // escapement
        b.U8(0);       // underline
        b.U8(0);       // family
        b.U8(0);       // character set
        b.U8(0);
        b.U8(5);
        b.U8(1); // UTF-16 name
        b.Chars(Name, 5);
        r.Close();
    }
}

void WriteXfs(CRecords& r)
{
    // 15 style formats, then the one cell format.
    for (int i = 0; i < 16; ++i)
    {
        const bool bStyle = i < 15;
        CBytes& b = r.Open(RecXf);
        b.U16(0);                                 // font
        b.U16(0);                                 // number format "General"
        b.U16(bStyle ? 0xFFF5 : 0x0001);          // style (parent 0xFFF) / cell, locked
        b.U16(0x0020);                            // alignment: bottom
        b.U16(0);                                 // rotation, indent
        b.U16(bStyle ? 0xF400 : 0x0000);          // used attributes
        b.U32(0);                                 // borders
        b.U32(0);
        b.U16(0x20C0);                            // pattern colours
        r.Close();
    }
}

void WriteGlobalsHead(CRecords& r)
{
    WriteBof(r, 0x0005);
    CBytes& c = r.Open(RecCodepage);
    c.U16(1200); // UTF-16
    r.Close();
    CBytes& w = r.Open(RecWindow1);
    w.U16(0);
    w.U16(0);
    w.U16(0x4000);
    w.U16(0x2000);
    w.U16(0x0038);
    w.U16(0);
    w.U16(0);
    w.U16(1);
    w.U16(0x0258);
    r.Close();
    WriteFonts(r);
    WriteXfs(r);
    CBytes& s = r.Open(RecStyle);
    s.U16(0x8000); // built-in style of format 0: "Normal"
    s.U8(0);
    s.U8(0xFF);
    r.Close();
}

// The shared strings: every cell's text once, in cell order. A record holds
// at most 8,224 bytes of data; the table goes on in CONTINUE records, and a
// string cut there starts its part in the next record with its flag byte.
void WriteSstString(CRecords& r, const wchar_t* lpText, size_t dwLength)
{
    CBytes& b = r.Bytes();
    if (r.Room() < 5) // the header and one character stay together
    {
        r.Close();
        r.Open(RecContinue);
    }
    b.U16(static_cast<unsigned>(dwLength));
    b.U8(1); // 16-bit characters
    size_t dwDone = 0;
    while (dwDone < dwLength)
    {
        size_t n = std::min(dwLength - dwDone, r.Room() / 2);
        if (!n)
        {
            r.Close();
            r.Open(RecContinue);
            b.U8(1);
            continue;
        }
        b.Chars(lpText + dwDone, n);
        dwDone += n;
    }
}

void WriteSst(CRecords& r, const std::vector<CSpreadsheet_Sheet*>& kSheets)
{
    unsigned long dwStrings = 0;
    for (const CSpreadsheet_Sheet* lpSheet : kSheets)
        dwStrings += lpSheet->GetNumCells();
    CBytes& b = r.Open(RecSst);
    b.U32(dwStrings);
    b.U32(dwStrings);
    for (const CSpreadsheet_Sheet* lpSheet : kSheets)
        for (const auto& kCell : lpSheet->GetCells())
            WriteSstString(r, kCell.lpText, kCell.dwLength);
    r.Close();
}

void WriteSheet(CRecords& r, const CSpreadsheet_Sheet& kSheet, unsigned long& dwString)
{
    WriteBof(r, 0x0010);
    const auto& kCells = kSheet.GetCells();
    unsigned long dwRows = 0, dwColumns = 0;
    for (const auto& kCell : kCells)
    {
        dwRows = std::max(dwRows, (kCell.dwKey >> 8) + 1);
        dwColumns = std::max(dwColumns, (kCell.dwKey & 0xFF) + 1);
    }
    CBytes& d = r.Open(RecDimensions);
    d.U32(0);
    d.U32(dwRows);
    d.U16(0);
    d.U16(dwColumns);
    d.U16(0);
    r.Close();
    // The cell records, the bulk of a sheet, in one piece each.
    for (const auto& kCell : kCells)
    {
        const unsigned long dwRow = kCell.dwKey >> 8, dwColumn = kCell.dwKey & 0xFF, s = dwString++;
        const unsigned char Record[14] = {
            RecLabelSst & 0xFF, RecLabelSst >> 8, 10, 0, // type, data length
            static_cast<unsigned char>(dwRow & 0xFF), static_cast<unsigned char>(dwRow >> 8),
            static_cast<unsigned char>(dwColumn), 0, CellXf, 0,
            static_cast<unsigned char>(s & 0xFF), static_cast<unsigned char>((s >> 8) & 0xFF),
            static_cast<unsigned char>((s >> 16) & 0xFF), static_cast<unsigned char>((s >> 24) & 0xFF)};
        r.Bytes().Block(Record, sizeof Record);
    }
    CBytes& w = r.Open(RecWindow2);
    w.U16(0x06B6);
    w.U16(0);
    w.U16(0);
    w.U16(0x40);
    w.U16(0);
    w.U16(0);
    w.U16(0);
    w.U32(0);
    r.Close();
    WriteEof(r);
}

// The stream's offsets count from where it starts.
void BuildWorkbookStream(const std::vector<CSpreadsheet_Sheet*>& kSheets, COutput& o)
{
    const size_t dwBase = o.Position();
    CRecords r(o);
    WriteGlobalsHead(r);
    std::vector<size_t> kOffsets;
    for (const CSpreadsheet_Sheet* lpSheet : kSheets)
    {
        CBytes& b = r.Open(RecBoundSheet);
        kOffsets.push_back(o.Position());
        b.U32(0); // the sheet's BOF, set below
        b.U16(0); // visible worksheet
        const std::wstring& kName = lpSheet->GetName();
        const size_t n = std::min<size_t>(kName.size(), 31);
        b.U8(static_cast<unsigned>(n));
        b.U8(1);
        b.Chars(kName.c_str(), n);
        r.Close();
    }
    WriteSst(r, kSheets);
    WriteEof(r);
    unsigned long dwString = 0;
    for (size_t i = 0; i < kSheets.size(); ++i)
    {
        PutU32(o, kOffsets[i], static_cast<unsigned long>(o.Position() - dwBase));
        WriteSheet(r, *kSheets[i], dwString);
    }
    // Streams below 4,096 bytes would belong in the mini stream: the
    // workbook is padded past it instead.
    if (o.Position() - dwBase < 4096)
        r.Bytes().Zeros(dwBase + 4096 - o.Position());
}

// ---------------------------------------------------------------------------
// 3. the compound document: header, the workbook's sectors, one directory
// sector, the FAT sectors and, past 109 FAT sectors, the DIFAT sectors. The
// header's sector is kept first, the stream written after it, the header
// filled in last.

enum : unsigned long
{
    SectorSize = 512,
    FreeSect = 0xFFFFFFFF, EndOfChain = 0xFFFFFFFE, FatSect = 0xFFFFFFFD, DifatSect = 0xFFFFFFFC,
    NoStream = 0xFFFFFFFF,
    HeaderFats = 109, FatEntries = SectorSize / 4,
};

void WriteDirEntry(CBytes& b, const wchar_t* lpName, unsigned dwType, unsigned long dwChild, unsigned long dwStart,
                   unsigned long dwSize)
{
    const size_t n = lpName ? std::wcslen(lpName) : 0;
    b.Chars(lpName ? lpName : L"", n);
    b.Zeros(64 - 2 * n);
    b.U16(lpName ? static_cast<unsigned>(2 * (n + 1)) : 0);
    b.U8(dwType);
    b.U8(lpName ? 1 : 0); // black
    b.U32(NoStream);
    b.U32(NoStream);
    b.U32(dwChild);
    b.Zeros(16 + 4 + 16); // class id, state bits, times
    b.U32(dwStart);
    b.U32(dwSize);
    b.U32(0);
}

void WriteHeader(CBytes& b, unsigned long F, unsigned long X, unsigned long dwDir, unsigned long dwFirstFat,
                 unsigned long dwFirstDifat)
{
    static const unsigned char Signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    b.Block(Signature, sizeof Signature);
    b.Zeros(16);
    b.U16(0x003E);
    b.U16(0x0003);
    b.U16(0xFFFE);
    b.U16(9); // 512-byte sectors
    b.U16(6); // 64-byte mini sectors
    b.Zeros(6);
    b.U32(0); // directory sectors (version 3: 0)
    b.U32(F);
    b.U32(dwDir);
    b.U32(0);
    b.U32(4096);
    b.U32(EndOfChain); // no mini FAT
    b.U32(0);
    b.U32(X ? dwFirstDifat : EndOfChain);
    b.U32(X);
    for (unsigned long i = 0; i < HeaderFats; ++i)
        b.U32(i < F ? dwFirstFat + i : FreeSect);
}

// So far written: the header's sector (its bytes set here), then the stream.
void BuildCompoundFile(COutput& o)
{
    const size_t dwStream = o.Position() - SectorSize;
    const unsigned long W = static_cast<unsigned long>((dwStream + SectorSize - 1) / SectorSize);
    const unsigned long D = 1;
    unsigned long F = 1, X = 0;
    for (;;)
    {
        X = F > HeaderFats ? (F - HeaderFats + FatEntries - 2) / (FatEntries - 1) : 0;
        if (F * FatEntries >= W + D + F + X)
            break;
        ++F;
    }
    const unsigned long dwDir = W, dwFirstFat = W + D, dwFirstDifat = W + D + F;
    std::vector<unsigned char> kHeader;
    kHeader.reserve(SectorSize);
    CBytes h(kHeader);
    WriteHeader(h, F, X, dwDir, dwFirstFat, dwFirstDifat);
    o.Put(0, kHeader.data(), SectorSize);
    CBytes b(o.Buffer());
    b.Zeros(static_cast<size_t>(W) * SectorSize - dwStream);
    // The directory: the root, the workbook, two empty entries.
    WriteDirEntry(b, L"Root Entry", 5, 1, EndOfChain, 0);
    WriteDirEntry(b, L"Workbook", 2, NoStream, 0, static_cast<unsigned long>(dwStream));
    WriteDirEntry(b, nullptr, 0, NoStream, 0, 0);
    WriteDirEntry(b, nullptr, 0, NoStream, 0, 0);
    // The FAT.
    for (unsigned long s = 0; s < F * FatEntries; ++s)
    {
        if (s % FatEntries == 0)
            o.Spill();
        unsigned long v = FreeSect;
        if (s < W)
            v = s + 1 < W ? s + 1 : EndOfChain;
        else if (s == dwDir)
            v = EndOfChain;
        else if (s < dwFirstDifat)
            v = FatSect;
        else if (s < dwFirstDifat + X)
            v = DifatSect;
        b.U32(v);
    }
    // The DIFAT beyond the header's 109 entries.
    for (unsigned long x = 0; x < X; ++x)
    {
        o.Spill();
        for (unsigned long i = 0; i < FatEntries - 1; ++i)
        {
            const unsigned long dwFat = HeaderFats + x * (FatEntries - 1) + i;
            b.U32(dwFat < F ? dwFirstFat + dwFat : FreeSect);
        }
        b.U32(x + 1 < X ? dwFirstDifat + x + 1 : EndOfChain);
    }
}

// ---------------------------------------------------------------------------
// 4. saving

void WriteWorkbookFile(const std::vector<CSpreadsheet_Sheet*>& kSheets, COutput& o)
{
    CBytes(o.Buffer()).Zeros(SectorSize);
    BuildWorkbookStream(kSheets, o);
    BuildCompoundFile(o);
}

bool HasRefusedCells(const std::vector<CSpreadsheet_Sheet*>& kSheets)
{
    for (const CSpreadsheet_Sheet* lpSheet : kSheets)
        if (lpSheet->HasRefusedCells())
            return true;
    return false;
}

bool WriteTemporary(const std::wstring& kPath, const std::vector<CSpreadsheet_Sheet*>& kSheets)
{
    HANDLE h = CreateFileW(kPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    std::vector<unsigned char> kBuffer;
    kBuffer.reserve(COutput::SpillBytes + 4 * MaxRecordData);
    COutput o(kBuffer, h);
    WriteWorkbookFile(kSheets, o);
    bool bOk = o.Finish();
    bOk = FlushFileBuffers(h) && bOk;
    return CloseHandle(h) && bOk;
}
} // namespace

Result CSpreadsheet_Workbook::Build(std::vector<unsigned char>& kFile) const
{
    if (HasRefusedCells(kSheets))
        return Res_Error;
    // Room for the whole file at once: the texts, 14 bytes a cell, the
    // CONTINUE heads, the FAT (4 bytes a sector) and a few sectors.
    size_t dwStream = 4096;
    for (const CSpreadsheet_Sheet* lpSheet : kSheets)
        for (const auto& kCell : lpSheet->GetCells())
            dwStream += 2 * kCell.dwLength + 3 + 14;
    dwStream += dwStream / MaxRecordData * 5;
    kFile.clear();
    kFile.reserve(dwStream + dwStream / 64 + 8 * SectorSize);
    COutput o(kFile, INVALID_HANDLE_VALUE);
    WriteWorkbookFile(kSheets, o);
    return Res_Ok;
}

Result CSpreadsheet_Workbook::SaveAs(const wchar_t* lpPath)
{
    if (!lpPath || !*lpPath)
        return Res_NullArgument;
    if (HasRefusedCells(kSheets))
    {
        if (Log)
            Log->Write(Log_Error, L"spreadsheet: %s not saved: cells were refused", lpPath);
        return Res_Error;
    }
    const std::wstring kTarget = lpPath;
    const std::wstring kTemp = kTarget + L".saving";
    if (!WriteTemporary(kTemp, kSheets) || !MoveFileExW(kTemp.c_str(), kTarget.c_str(), MOVEFILE_REPLACE_EXISTING))
    {
        DeleteFileW(kTemp.c_str());
        if (Log)
            Log->Write(Log_Error, L"spreadsheet: failed to save %s", lpPath);
        return Res_Error;
    }
    return Res_Ok;
}
