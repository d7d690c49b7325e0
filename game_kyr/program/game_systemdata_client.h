// The game's system data: the game-wide state that the system object's create
// hook builds and hands to every top-level scene once (system message type 0,
// parameter 0, the data). It holds the engine system, the game client
// (created on demand and owned), the shared common record, the account list
// of the account page, the menu sound, the language texts (the GUI renderer
// keeps a pointer to them), the version number (2.04) and the engine's frame
// statistics.
//
// Lifetime: from the system's create hook to its destroy hook. The engine
// calls the destroy hook before it destroys the scenes, so no scene may use
// the system data (or the client) in its Destroy or its destructor.
//
// Main thread only.
#pragma once

#include "ulmex_physics_api.h"

#include "core_system_language.h"
#include "core_templates.h"

#include "game_kyr_common_systemdata.h"

class CAudio_Sound;
class CEngine_System;
class CKyrClient_Client;

class CSystemData : public CPhysics_System_Object
{
public:
    // One entry of the account page's list.
    struct CAccountInfo
    {
        wchar_t szName[64] = {};
        int dIndex = 0; // the account's index in the account page's list
    };
    // Kept for the records' layout; this program never fills it.
    struct CCharacterInfo
    {
        wchar_t szName[64] = {};
        int dIndex = 0;
    };

    enum
    {
        VersionMajor = 2,
        VersionMinor = 4,
    };

    // Version 2.04, every pointer null, the lists empty; loads the language
    // file of the configured language number (LanguageFilePath). A missing
    // file leaves the language empty.
    CSystemData();
    // Deletes the client, then the language texts, the characters and the
    // accounts.
    ~CSystemData();
    CSystemData(const CSystemData&) = delete;
    CSystemData& operator=(const CSystemData&) = delete;

    // 1 when a client exists afterwards: an existing client answers 1 at
    // once; a new one gets this data's physics system (null) and the system
    // as its parent and is initialised with a window of its own (its Create
    // runs); the result of that initialisation is returned. 0 when the
    // client cannot be allocated or there is no system.
    Result CreateClient();
    // 0 without a client; else deletes it, forgets it and answers 1.
    Result DeleteClient();

    // The language file the constructor loads for a language number:
    // "languages\kyr\<alias>\language_reference.txt", English without a
    // configuration.
    static void LanguageFilePath(unsigned long dwLanguage, wchar_t* lpBuffer, unsigned long dwSize);

    CEngine_System* lpSystem;    // the system object; not owned
    CKyrClient_Client* lpClient; // owned; null until CreateClient
    CKyrCommon_SystemData kCommonData;
    TPArray<CAccountInfo, 128> kAccounts;
    TPArray<CCharacterInfo, 128> kCharacters;
    CAudio_Sound* lpMenuSound; // owned by the sound tree; may be null
    CSys_Language kLanguage;
    unsigned long dwVersionMajor;
    unsigned long dwVersionMinor;
    float* lpStats; // the engine's statistics; not owned
};
