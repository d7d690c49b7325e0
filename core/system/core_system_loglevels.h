// The log's message levels by name, for every place that writes a log line;
// a header of its own so that low layers can name them without the log.
#pragma once

// Message levels of the log (the low 16 bits of a Write type) and its flags.
enum
{
    Log_Plain = 0,
    Log_Normal = 1,
    Log_Warning = 2,
    Log_Error = 3,
    Log_Header1 = 4,
    Log_Header2 = 5,
    Log_Header3 = 6,
    Log_Const = 7,
    Log_NormalIcon = 8,
    Log_NoBreak = 0x10000,
    Log_Callback = 0x20000,
};
