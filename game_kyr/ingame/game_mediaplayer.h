// The desktop media player that the console's "/amp_..." commands remote:
// the top-level window of class "Winamp v1.x" takes WM_COMMAND with a
// command number and lParam 0. The message is sent with a bound
// (SendMessageTimeoutW, abort if hung, 100 ms), so a player that does not
// answer cannot hold the game's main thread.
#pragma once

#include "core_templates.h"

class CMediaPlayer
{
public:
    enum : unsigned long
    {
        Command_Previous = 40044,
        Command_Play = 40045,
        Command_Pause = 40046,
        Command_Stop = 40047,
        Command_Next = 40048,
        TimeoutMs = 100,
    };
    static const wchar_t* WindowClass() { return L"Winamp v1.x"; }

    // Res_Ok when a player window was found and the message delivered,
    // Res_Error when there is none or it did not answer in time.
    static Result SendCommand(unsigned long dwCommand);
};
