// The gendered text lookup of the conversation nodes, open to the game's
// conversation window and the tests.
#pragma once

#include "ulmex_kyr_scripting.h"

#include "core_system_string.h"

// Longest gendered key, with its terminator.
enum
{
    ScriptKeySize = 2048
};

// The text of the String object's key for the local player's gender:
// "<key>_female" for a female player (no player, or no creature data,
// counts as male), the plain key when the gendered text begins with '~'
// (the language's answer for a missing key). The gendered key goes into
// lpKey (at most dwKeySize - 1 characters; nothing with size 0 or no
// buffer) even when no text is found. Null without world, object, GUI
// renderer or language texts; then nothing is copied unless the language
// alone is missing.
ULMEX_KYR_SCRIPTING_API CSys_String* Scripting_GetGenderedText(SScriptInitData* lpRecord, CScript_String* lpString,
                                                               wchar_t* lpKey, unsigned long dwKeySize);
