// A workbook of text cells saved as a spreadsheet file: the binary workbook
// format (BIFF8) in a compound document, the form the older spreadsheet
// programs read and write (".xls").
//
// - New(n) starts n empty sheets named "Sheet1" ... "Sheetn" and forgets
//   what the workbook held.
// - A sheet holds UTF-16 text cells by row and column (both from 0): copies
//   of the texts (SetText) or the caller's own (SetTextKept). Every cell
//   uses the workbook's one cell format (index 0; other indices are taken
//   as 0). A cell set twice keeps the last text.
// - Limits of the format: rows 0 ... 65,535 and columns 0 ... 255. A cell
//   outside is refused with a log line (Res_Error), and the workbook then
//   refuses to save, so a sheet that lost cells never reaches a file. A text
//   longer than 32,767 characters is cut there, with a log line.
// - SaveAs writes the whole file under a temporary name in the target's
//   folder (in blocks of 256 KB from one buffer; the header and the
//   sheets' offsets are set last) and replaces the target with it only
//   after every byte was written and flushed; a failed save logs the path
//   (level 3), removes the temporary, keeps the old file and answers
//   Res_Error. Paths are wide, so any file name the system takes works.
//
// The records written are listed in platform/spreadsheet/README.md.
//
// Main thread only (no locks). Not copyable.
#pragma once

#include "core_api.h"

#include <memory>
#include <string>
#include <vector>

class CSpreadsheet_Sheet
{
public:
    enum { MaxRows = 65536, MaxColumns = 256, MaxCellChars = 32767 };

    explicit CSpreadsheet_Sheet(const std::wstring& kName);

    // Res_Error (and a log line) outside the limits; a long text is cut.
    Result SetText(unsigned long dwRow, unsigned long dwColumn, const wchar_t* lpText, unsigned long dwFormat);
    // As SetText, but the sheet refers to lpText instead of copying it (a
    // text past 32,767 characters is still copied, cut): the text must stay
    // as it is, where it is, while the workbook holds the cell.
    Result SetTextKept(unsigned long dwRow, unsigned long dwColumn, const wchar_t* lpText, unsigned long dwFormat);
    // Null for a cell never set.
    const wchar_t* GetText(unsigned long dwRow, unsigned long dwColumn) const;
    const std::wstring& GetName() const { return kName; }
    unsigned long GetNumCells() const { return static_cast<unsigned long>(GetCells().size()); }
    int HasRefusedCells() const { return bRefused; }

    // A cell: its place (row << 8 | column) and its text (dwLength
    // characters and a closing zero: the sheet's copy or a kept text).
    struct Cell
    {
        unsigned long dwKey, dwLength;
        const wchar_t* lpText;
    };
    // The cells in the order the file wants (rising row, then column).
    const std::vector<Cell>& GetCells() const;

private:
    enum { StoreBlockChars = 1 << 19 };
    Result AddCell(unsigned long dwRow, unsigned long dwColumn, const wchar_t* lpText, int bKeep);
    const wchar_t* Store(const wchar_t* lpText, size_t dwLength);

    std::wstring kName;
    // The texts given, one after another in large blocks that never move:
    // a few allocations a sheet rather than one a cell.
    std::vector<std::unique_ptr<wchar_t[]>> kStore;
    wchar_t* lpStoreNext;
    size_t dwStoreFree;
    // Appended in any order; sorted (the last text of a cell kept) when read.
    mutable std::vector<Cell> kCells;
    mutable bool bSorted;
    int bRefused;
};

class CSpreadsheet_Workbook
{
public:
    CSpreadsheet_Workbook();
    ~CSpreadsheet_Workbook();
    CSpreadsheet_Workbook(const CSpreadsheet_Workbook&) = delete;
    CSpreadsheet_Workbook& operator=(const CSpreadsheet_Workbook&) = delete;

    Result New(unsigned long dwSheets);
    unsigned long GetNumSheets() const { return static_cast<unsigned long>(kSheets.size()); }
    // Null past the last sheet.
    CSpreadsheet_Sheet* GetSheet(unsigned long dwIndex);

    Result SaveAs(const wchar_t* lpPath);

    // The file's bytes as SaveAs writes them (for tests and benchmarks).
    Result Build(std::vector<unsigned char>& kFile) const;

private:
    std::vector<CSpreadsheet_Sheet*> kSheets;
};
