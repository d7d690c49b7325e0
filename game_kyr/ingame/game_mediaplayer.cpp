/*
 * Sends one command number to another program's window and reports only whether the call came back
 * in time; the window's answer is dropped.
 */
#include "game_mediaplayer.h"

#include <windows.h>

Result CMediaPlayer::SendCommand(unsigned long dwCommand)
{
    HWND hPlayer = FindWindowW(WindowClass(), nullptr);
    if (!hPlayer)
        return Res_Error;
    DWORD_PTR dwAnswer = 0;
    const LRESULT r = SendMessageTimeoutW(hPlayer, WM_COMMAND, static_cast<WPARAM>(dwCommand), 0,
                                          SMTO_ABORTIFHUNG | SMTO_NORMAL, TimeoutMs, &dwAnswer);
    return r ? Res_Ok : Res_Error;
}
