// Runs a program that lies beside the test program and collects what it
// prints, with a bounded wait.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Starts a child program with its output sent into a pipe and gathers the text until the child
// ends or the time runs out. ProgramBesideTest makes the path, QuoteArgument turns each argument
// into a piece of the one command line, and RunProgram polls the pipe and the process in turn. The
// result tells three outcomes apart: not started, stopped at the limit, and finished with an exit
// code of the child's own.
struct SProgramRun
{
    bool bStarted = false;
    // Stays false when the time limit stopped the child; kOutput then still holds what was read
    // before that.
    bool bFinished = false;
    DWORD dwExitCode = 0xFFFFFFFF;
    std::string kOutput; // standard output and error, CR LF turned into LF
};

inline std::wstring ProgramBesideTest(const wchar_t* lpName)
{
    wchar_t szPath[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, szPath, MAX_PATH);
    std::wstring kPath(szPath, n);
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the bare name is
    // returned.
    return kPath.substr(0, kPath.find_last_of(L"\\/") + 1) + lpName;
}

inline std::wstring QuoteArgument(const std::wstring& kArgument)
{
    // An empty argument goes on to be written as a pair of quotes; bare, it would vanish from the
    // command line.
    if (!kArgument.empty() && kArgument.find_first_of(L" \t\"") == std::wstring::npos)
        return kArgument;
    std::wstring kOut = L"\"";
    for (wchar_t c : kArgument)
    {
        if (c == L'"')
            kOut += L'\\';
        kOut += c;
    }
    if (!kOut.empty() && kOut.back() == L'\\')
        kOut += L'\\';
    return kOut + L"\"";
}

inline SProgramRun RunProgram(const std::wstring& kProgram, const std::vector<std::wstring>& kArguments,
                              DWORD dwTimeoutMs = 120000)
{
    SProgramRun kRun;
    SECURITY_ATTRIBUTES kInherit = {sizeof(kInherit), nullptr, TRUE};
    HANDLE hRead = nullptr, hWrite = nullptr;
    if (!CreatePipe(&hRead, &hWrite, &kInherit, 0))
        return kRun;
    // The child inherits handles, so the reading end is taken out of that: only the writing end is
    // meant for it.
    SetHandleInformation(hRead, HANDLE_FLAG_INHERIT, 0);

    std::wstring kLine = QuoteArgument(kProgram);
    for (const std::wstring& k : kArguments)
        kLine += L" " + QuoteArgument(k);
    STARTUPINFOW kStart = {};
    kStart.cb = sizeof(kStart);
    kStart.dwFlags = STARTF_USESTDHANDLES;
    kStart.hStdInput = nullptr;
    kStart.hStdOutput = hWrite;
    kStart.hStdError = hWrite;
    PROCESS_INFORMATION kProcess = {};
    kRun.bStarted = CreateProcessW(kProgram.c_str(), &kLine[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                   nullptr, &kStart, &kProcess) != 0;
    // The parent's copy must go before reading: while a writing end is open, the last ReadFile
    // loop would wait instead of failing at the end of the data.
    CloseHandle(hWrite);
    if (!kRun.bStarted)
    {
        CloseHandle(hRead);
        return kRun;
    }

    std::string kRaw;
    DWORD dwStart = GetTickCount();
    for (;;)
    {
        DWORD dwAvailable = 0;
        char szBuffer[4096];
        DWORD dwRead = 0;
        if (PeekNamedPipe(hRead, nullptr, 0, nullptr, &dwAvailable, nullptr) && dwAvailable)
        {
            if (ReadFile(hRead, szBuffer, sizeof(szBuffer), &dwRead, nullptr) && dwRead)
                kRaw.append(szBuffer, dwRead);
            continue;
        }
        if (WaitForSingleObject(kProcess.hProcess, 10) == WAIT_OBJECT_0)
        {
            // Output written between the last peek and the exit is still in the pipe and is
            // drained here.
            while (ReadFile(hRead, szBuffer, sizeof(szBuffer), &dwRead, nullptr) && dwRead)
                kRaw.append(szBuffer, dwRead);
            kRun.bFinished = true;
            break;
        }
        if (GetTickCount() - dwStart > dwTimeoutMs)
        {
            TerminateProcess(kProcess.hProcess, 0xDEAD);
            WaitForSingleObject(kProcess.hProcess, 5000);
            break;
        }
    }
    GetExitCodeProcess(kProcess.hProcess, &kRun.dwExitCode);
    CloseHandle(kProcess.hThread);
    CloseHandle(kProcess.hProcess);
    CloseHandle(hRead);

    // Drops a CR only right before an LF: "a\r\nb\rc" becomes "a\nb\rc".
    for (size_t i = 0; i < kRaw.size(); ++i)
        if (!(kRaw[i] == '\r' && i + 1 < kRaw.size() && kRaw[i + 1] == '\n'))
            kRun.kOutput += kRaw[i];
    return kRun;
}

inline bool FileExists(const std::wstring& kPath)
{
    DWORD dwAttributes = GetFileAttributesW(kPath.c_str());
    return dwAttributes != INVALID_FILE_ATTRIBUTES && !(dwAttributes & FILE_ATTRIBUTE_DIRECTORY);
}
