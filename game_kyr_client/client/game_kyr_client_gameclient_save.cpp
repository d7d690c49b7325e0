// The client's own save writer and reader, and the map change that carries
// the world through the temporary save.
#include "game_kyr_client_gameclient.h"
#include "game_kyr_client_savegame.h"

#include "core_file_saver.h"
#include "core_system_loglevels.h"

#include <windows.h>

#include <string>

namespace
{
void LogFramed(const wchar_t* lpFormat, const wchar_t* lpText)
{
    if (!Log)
        return;
    Log->Write(Log_Header3, L"");
    Log->Write(Log_Header3, lpFormat, lpText);
    Log->Write(Log_Header3, L"");
}
} // namespace

Result CKyrClient_Client::SaveGame(const wchar_t* lpPath)
{
    const SKyrSaveWriteOptions kOptions = CKyrClient_SaveGameFile::OptionsNow(lpPath, 0);
    // A name of the date and time only where no path was given.
    const std::wstring kGenerated =
        lpPath ? std::wstring()
               : CKyrClient_SaveGameFile::MakeFileName(L'_', kOptions.dwDay, kOptions.dwMonth, kOptions.dwYear,
                                                       kOptions.dwHour, kOptions.dwMinute, kOptions.dwSecond);
    const wchar_t* lpFile = lpPath ? lpPath : kGenerated.c_str();
    CreateDirectoryW(L"save", nullptr);
    CreateDirectoryW(L"save\\kyr", nullptr);
    if (CKyrClient_SaveGameFile::Write(*this, lpFile, kOptions) != Res_Ok)
        return Res_Error;
    if (!lpPath)
        CKyrClient_SaveGameFile::WriteThumbnail(GetGraphics(), kWorld.GetPostProcessor(), lpFile);
    return Res_Ok;
}

// Reads the save; lpRequestedMap (the map change) may name another map.
static Result ReadClientSave(CKyrClient_Client& c, const wchar_t* lpPath, const wchar_t* lpRequestedMap)
{
    SKyrSaveReadOptions kOptions;
    kOptions.bPlayerFromFlag = 1;
    kOptions.lpRequestedMap = lpRequestedMap;
    if (CKyrClient_SaveGameFile::Read(c, lpPath, kOptions) != Res_Ok)
        return Res_Error;
    CKyr_DynamicEntity* lpPlayer = c.GetPlayer();
    if (lpPlayer && lpPlayer->GetCreatureData())
        lpPlayer->GetCreatureData()->fManaUpdateTime = 5.0f;
    c.SendMessageToParent(23, 0, nullptr);
    c.GetWorld()->SetBlockUntilStreamerIsFinished(1);
    c.kLoadingBackdrop.ReleasePicture();
    c.hLoadingSplash.Destroy();
    return Res_Ok;
}

Result CKyrClient_Client::LoadGame(const wchar_t* lpPath) { return ReadClientSave(*this, lpPath, nullptr); }

Result CKyrClient_Client::_MoveTime_ChangeMap()
{
    const std::wstring kRequested = kLoadGameFile.Get();
    LogFramed(L"loading map file %s", kRequested.c_str());
    // A failed save must not load an older temporary file.
    const int bLoaded = SaveGame(GetTemporarySavePath()) == Res_Ok &&
                        ReadClientSave(*this, GetTemporarySavePath(), kRequested.c_str()) == Res_Ok;
    if (!bLoaded)
        LogFramed(L"%s", L"map failed to load");
    kLoadGameFile.Clear();
    return Res_Ok;
}
