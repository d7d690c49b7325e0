// Text scanning and conversion helpers used by every block-text loader.
#pragma once

#include "core_api.h"

#include "core_templates.h"
#include "core_templates_graph.h"

#include <cstdarg>

class CSys_String;
class CSys_DataNode;
template <class T> class TKNode;

// Keywords and words.
// RecognizeWord(lpKeyword, lpLine): in core_system_textvalues.h.
CORE_API int RecognizeString(const wchar_t* lpText, const wchar_t* lpLine);
CORE_API int CompareStrings(const wchar_t* lpA, const wchar_t* lpB);
CORE_API Result MoveStringToMark(wchar_t* lpLine, wchar_t cMark1, wchar_t cMark2, wchar_t* lpOutput);
CORE_API Result MoveString(wchar_t* lpLine, wchar_t* lpOutput);
CORE_API Result GetFolderFromString(const wchar_t* lpPath, wchar_t* lpOutput, unsigned long* lpIndex);

// Text forms.
CORE_API const wchar_t* StringFromResult(Result kResult);
CORE_API Result ResultFromString(const wchar_t* lpText);
CORE_API const wchar_t* StringFromBool(int bValue);
CORE_API int BoolFromString(const wchar_t* lpText);

// Graph nodes: the node's kind is its data node's name; arguments are
// looked up by name (the flag is passed on to the lookup). A missing
// argument, or one of another type, gives 0 (the empty text).
CORE_API int IsNodeOfType(TKNode<CSys_DataNode>* lpNode, const wchar_t* lpType);
CORE_API int ScanNodeArgument_Int(TKNode<CSys_DataNode>* lpNode, const wchar_t* lpName, int bLookupFlag);
CORE_API int ScanNodeArgument_Bool(TKNode<CSys_DataNode>* lpNode, const wchar_t* lpName, int bLookupFlag);
CORE_API float ScanNodeArgument_Float(TKNode<CSys_DataNode>* lpNode, const wchar_t* lpName, int bLookupFlag);
CORE_API const wchar_t* ScanNodeArgument_String(TKNode<CSys_DataNode>* lpNode, const wchar_t* lpName,
                                                int bLookupFlag);

// Natural order: digit runs compare by value.
CORE_API int strnatcmp(const wchar_t* lpA, const wchar_t* lpB);
CORE_API int strnatcasecmp(const wchar_t* lpA, const wchar_t* lpB);

// The root folder recorded by the library start-up (2048 characters).
CORE_API Result SetRootPath(const wchar_t* lpPath);
CORE_API const wchar_t* GetRootPath();
CORE_API unsigned long GetRootPathLength();
CORE_API unsigned long GetRootPathOffset();
CORE_API const wchar_t* GetShortPath(const wchar_t* lpFullPath);
CORE_API int IsPathInRoot(const wchar_t* lpPath);
// Appends every file with an extension below the folder, relative to the
// working folder.
CORE_API Result GetFileList(const wchar_t* lpFolder, TPArray<CSys_String, 128>* lpList);

// For every "%d" or "%f" of the format copies the first 4 bytes of the next
// argument slot to the output.
CORE_API Result FormatBinary(const wchar_t* lpFormat, va_list* lpArguments, unsigned char* lpOutput,
                             unsigned long& dwLength);
