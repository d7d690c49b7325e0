// The process-wide HTML log and the free functions that write HTML frames
// and tables through any saver.
#pragma once

#include "core_api.h"
#include "core_file_saver.h"
#include "core_system_loglevels.h"

class CSys_Synchronizer;

// The log's lock: exists while the library is loaded; every Write on Log runs
// inside it, and it may be held across several writes that belong together.
CORE_API CSys_Synchronizer* GetLogSynchronizer();

// Opens the log file "logs\<program>.htm" (or "logs\<program>_<n>.htm" with
// n from 0 below dwMaxNumbers when that name is taken) and writes the frame
// header. The program name defaults to the main module's file name. When no
// file can be created (no folder "logs", every name taken) the saver stays
// closed, the failure is reported once and Res_Error is given; later writes
// then do nothing.
CORE_API Result OpenLogFile(CFile_Saver* lpSaver, const wchar_t* lpProgramName = nullptr,
                            unsigned long dwMaxNumbers = 100);
// Tells the debugger output and the error stream that the program runs
// without a log file (the log's writes then do nothing); the log opening
// calls it once when it gives up.
CORE_API void ReportNoLogFile(const wchar_t* lpReason);
// Writes the frame footer and closes the file.
CORE_API Result CloseLogFile(CFile_Saver* lpSaver);
// The first entries of a new log: heading, local time table, boot folder.
CORE_API Result WriteLogStartEntries(CFile_Saver* lpSaver, const wchar_t* lpRootFolder);

// Markup around a message of the given type: opening (1) or closing (else).
CORE_API Result WriteHtmlTag(CFile_Saver* lpSaver, unsigned long dwType, int bOpen);
CORE_API Result WriteHtmlHeader(CFile_Saver* lpSaver, const wchar_t* lpTitle);
CORE_API Result WriteHtmlFooter(CFile_Saver* lpSaver);

// In the functions below a null saver means Log.
CORE_API Result WriteHtmlTableStart(CFile_Saver* lpSaver, const wchar_t* lpTitle, unsigned long dwColor);
CORE_API Result WriteHtmlTableStart(CFile_Saver* lpSaver, const wchar_t* lpTitle, unsigned long dwColor,
                                    unsigned long dwWidth);
CORE_API Result WriteHtmlTableStart(CFile_Saver* lpSaver, const wchar_t* lpTitle, unsigned long dwColor,
                                    unsigned long dwWidth, unsigned long dwPadding, int bInnerTable,
                                    unsigned long dwColumns);
CORE_API Result WriteHtmlTableEnd(CFile_Saver* lpSaver);
CORE_API Result WriteHtmlTableEnd(CFile_Saver* lpSaver, int bInnerTable);
CORE_API Result WriteHtmlTableRowStart(CFile_Saver* lpSaver, unsigned long dwColor);
CORE_API Result WriteHtmlTableRowEnd(CFile_Saver* lpSaver);
CORE_API Result WriteHtmlTableColumnStart(CFile_Saver* lpSaver, unsigned long dwColor, unsigned long dwWidth,
                                          int bAbsolute);
CORE_API Result WriteHtmlTableColumnEnd(CFile_Saver* lpSaver);
CORE_API Result WriteHtmlRowStandardStart(CFile_Saver* lpSaver, unsigned long dwColor);
CORE_API Result WriteHtmlRowStandardEnd(CFile_Saver* lpSaver);
