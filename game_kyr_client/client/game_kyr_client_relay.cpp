// The world message relay: world types renumbered into the client's own.
#include "game_kyr_client_gameclient.h"

namespace
{
// World type -> client type; 0 for a type that is not passed on.
unsigned long RelayedType(unsigned long dwWorldType)
{
    if (dwWorldType >= 1 && dwWorldType <= 21)
        return dwWorldType + 1;
    if (dwWorldType >= 22 && dwWorldType <= 27)
        return dwWorldType + 3;
    return 0;
}
} // namespace

Result CKyrClient_Client::HandleMessage(CSys_NodeObject* lpSender, unsigned long dwType, unsigned long dwParam,
                                        void* lpData)
{
    if (lpSender != static_cast<CSys_NodeObject*>(&kWorld))
        return Res_Ok;
    const unsigned long dwClientType = RelayedType(dwType);
    if (dwClientType)
        SendMessageToParent(dwClientType, dwParam, lpData);
    return Res_Ok;
}
