// Test helpers: write objects through the real saver into temp files, read
// the written lines back, and feed hand-made block text to loaders.
#pragma once

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_test_files.h"

#include <windows.h>

#include <string>
#include <vector>

namespace blocktext
{
typedef std::vector<std::wstring> Lines;

// A file under %TEMP%, removed when the object goes.
class TempFile
{
public:
    explicit TempFile(const wchar_t* lpName) : kPath(kFiles.Path(lpName)) {}
    const wchar_t* Path() const { return kPath.c_str(); }

private:
    CTestFiles kFiles;
    std::wstring kPath;
};

// The file's lines, split at CR LF, with their indentation; empty when the
// file is not UTF-16 with a byte-order mark.
inline Lines ReadLines(const TempFile& kFile)
{
    Lines kLines;
    std::vector<unsigned char> kBytes = CTestFiles::Read(kFile.Path());
    if (kBytes.size() < 2 || kBytes[0] != 0xFF || kBytes[1] != 0xFE)
        return kLines;
    std::wstring kText;
    for (size_t i = 2; i + 1 < kBytes.size(); i += 2)
        kText += static_cast<wchar_t>(kBytes[i] | (kBytes[i + 1] << 8));
    size_t dwStart = 0, dwEnd;
    while ((dwEnd = kText.find(L"\r\n", dwStart)) != std::wstring::npos)
    {
        kLines.push_back(kText.substr(dwStart, dwEnd - dwStart));
        dwStart = dwEnd + 2;
    }
    if (dwStart < kText.size())
        kLines.push_back(kText.substr(dwStart));
    return kLines;
}

// Saves the object at depth 0 and gives the written lines.
template <class O> Lines Save(O& kObject, const TempFile& kFile)
{
    CFile_Saver kSaver;
    if (kSaver.Save(kFile.Path(), 0) != Res_Ok)
        return Lines();
    kObject.Save(&kSaver);
    kSaver.Close();
    return ReadLines(kFile);
}

// Loads the object from the file through the real parser.
template <class O> bool Load(O& kObject, const TempFile& kFile)
{
    CFile_Parser kParser;
    if (kParser.Load(kFile.Path(), 0) != Res_Ok)
        return false;
    kObject.Load(&kParser, nullptr);
    return true;
}

// Saves one object and loads the file into another.
template <class O, class P> Lines RoundTrip(O& kFrom, P& kTo, const wchar_t* lpName)
{
    TempFile kFile(lpName);
    Lines kLines = Save(kFrom, kFile);
    Load(kTo, kFile);
    return kLines;
}

// Writes hand-made lines (indentation as given) into the file.
inline void WriteLines(const TempFile& kFile, const Lines& kLines)
{
    CFile_Saver kSaver;
    kSaver.Save(kFile.Path(), 0);
    for (const std::wstring& kLine : kLines)
        kSaver.Write(0, L"%s", kLine.c_str());
    kSaver.Close();
}

// Loads hand-made lines into the object.
template <class O> void LoadLines(O& kObject, const Lines& kLines, const wchar_t* lpName)
{
    TempFile kFile(lpName);
    WriteLines(kFile, kLines);
    Load(kObject, kFile);
}

// The lines without their indentation.
inline Lines Stripped(const Lines& kLines)
{
    Lines kOut;
    for (const std::wstring& kLine : kLines)
        kOut.push_back(kLine.substr(kLine.find_first_not_of(L"\t") == std::wstring::npos ? kLine.size()
                                                                                             : kLine.find_first_not_of(L"\t")));
    return kOut;
}
// Stands in for the process-wide log while it lives and keeps the texts of
// the warnings and errors written to it.
class LogCapture
{
public:
    LogCapture() : kFile(L"log_capture.txt"), lpOldLog(Log)
    {
        kSaver.Save(kFile.Path(), 0);
        kSaver.SetWriteCallback(&LogCapture::Receive, this);
        Log = &kSaver;
    }
    ~LogCapture()
    {
        Log = lpOldLog;
        kSaver.Close();
    }
    // Whether any warning or error contains the text.
    bool Has(const wchar_t* lpText) const
    {
        for (const std::wstring& kLine : kLines)
            if (kLine.find(lpText) != std::wstring::npos)
                return true;
        return false;
    }
    // Ends the capture and gives every line the log file received, markup
    // included.
    Lines Finish()
    {
        Log = lpOldLog;
        kSaver.Close();
        return ReadLines(kFile);
    }
    Lines kLines;

private:
    static Result Receive(unsigned long, const wchar_t* lpText, void* lpSelf)
    {
        static_cast<LogCapture*>(lpSelf)->kLines.push_back(lpText);
        return Res_Ok;
    }
    TempFile kFile;
    CFile_Saver kSaver;
    CFile_Saver* lpOldLog;
};
} // namespace blocktext
