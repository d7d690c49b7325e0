/*
 * Delivers messages between node objects and ends an object's life. Sending comes down to a call
 * of the target's HandleMessage, whose version here accepts everything and does nothing.
 */
#include "core_system_nodeobject.h"

#include "core_system_memory.h"

CSys_NodeObject::~CSys_NodeObject() {}

Result CSys_NodeObject::SendMessage(CSys_NodeObject* lpTarget, unsigned long dwType, unsigned long dwParameter,
                                    void* lpData)
{
    // A null target is no error, so an object whose lpParent is null can still send upwards.
    if (lpTarget)
        lpTarget->HandleMessage(this, dwType, dwParameter, lpData);
    return Res_Ok;
}

Result CSys_NodeObject::SendMessageToParent(unsigned long dwType, unsigned long dwParameter, void* lpData)
{
    return SendMessage(lpParent, dwType, dwParameter, lpData);
}

Result CSys_NodeObject::HandleMessage(CSys_NodeObject*, unsigned long, unsigned long, void*) { return Res_Ok; }

Result SendMessageToNodeObject(CSys_NodeObject* lpSender, CSys_NodeObject* lpTarget, unsigned long dwType,
                               unsigned long dwParameter, void* lpData)
{
    if (!lpTarget)
        return Res_Error;
    if (lpSender)
        return lpSender->SendMessage(lpTarget, dwType, dwParameter, lpData);
    return lpTarget->HandleMessage(nullptr, dwType, dwParameter, lpData);
}

Result DeinitializeNodeObject(CSys_NodeObject* lpObject)
{
    if (!lpObject)
        return Res_Error;
    // The parent hears of it while the object is still whole.
    lpObject->SendMessageToParent(CSys_NodeObject::Message_Deinitialize, 0, nullptr);
    // The record goes before the memory does; after the delete, another thread could already have
    // recorded a new block at this address.
    if (MM)
        MM->RemoveAllocation(lpObject);
    delete lpObject;
    DecreaseMemoryCount();
    return Res_Ok;
}
