// What the world group's nodes send to the world's parent (the game):
//   11  the text display: parameter 0, data an SScriptTextDisplay whose
//       three texts are valid during the call only;
//   21  the change of map: parameter 0, data the map folder (a wide string
//       valid during the call), passed on as the script wrote it: the
//       receiver refuses a folder that names no map ("..", a drive, a root).
#pragma once

enum : unsigned long
{
    ScriptMessage_TextDisplay = 11,
    ScriptMessage_LoadMap = 21,
};

struct SScriptTextDisplay
{
    const wchar_t* lpTitle;
    const wchar_t* lpText;
    const wchar_t* lpImageFile;
};
