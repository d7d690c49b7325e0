// The log side of the writer. For now log lines carry no markup: a line of
// any level is written as its text and a line end.
#include "core_file_saver.h"

CFile_Saver* Log = nullptr;

int CFile_Saver::EnterLogLock() { return 0; }

void CFile_Saver::LeaveLogLock() {}

Result CFile_Saver::WriteLevelMarkup(unsigned long, int) { return Res_Ok; }

Result CFile_Saver::BeginHtml(const wchar_t*) { return Res_Ok; }

Result CFile_Saver::EndHtml() { return Res_Ok; }
