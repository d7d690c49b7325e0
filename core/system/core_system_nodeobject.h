// Node objects: objects that talk to their parent and to each other through
// synchronous messages (sender, type, parameter, data).
#pragma once

#include "core_api.h"

// The messaging names below stay the same whether or not the platform's
// headers, which rename SendMessage, come before or after this header.
#include <windows.h>

class CORE_API CSys_NodeObject
{
public:
    enum { Message_Deinitialize = 1 };

    CSys_NodeObject() : lpParent(nullptr), dwID(0xFFFFFFFF) {}
    CSys_NodeObject(const CSys_NodeObject& kOther) = default;
    CSys_NodeObject& operator=(const CSys_NodeObject& kOther) = default;
    virtual ~CSys_NodeObject();

    virtual Result SendMessage(CSys_NodeObject* lpTarget, unsigned long dwType, unsigned long dwParameter, void* lpData);
    virtual Result SendMessageToParent(unsigned long dwType, unsigned long dwParameter, void* lpData);
    virtual Result HandleMessage(CSys_NodeObject* lpSender, unsigned long dwType, unsigned long dwParameter,
                                 void* lpData);

    CSys_NodeObject* GetParent() const { return lpParent; }
    Result SetParent(CSys_NodeObject* lpNewParent)
    {
        lpParent = lpNewParent;
        return Res_Ok;
    }
    unsigned long GetID() const { return dwID; }
    Result SetID(unsigned long dwNewID)
    {
        dwID = dwNewID;
        return Res_Ok;
    }

private:
    CSys_NodeObject* lpParent;
    unsigned long dwID;
};

CORE_API Result SendMessageToNodeObject(CSys_NodeObject* lpSender, CSys_NodeObject* lpTarget, unsigned long dwType,
                                        unsigned long dwParameter, void* lpData);
// Tells the parent (message 1) that the object goes away, then deletes a
// counted object.
CORE_API Result DeinitializeNodeObject(CSys_NodeObject* lpObject);
