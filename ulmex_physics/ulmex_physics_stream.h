// UserStream: the byte stream between the physics layer and the program.
// Cooking stores a mesh into it; mesh creation reads the mesh back from it.
// All bytes stay in memory, in the buffer of a block reader, which also loads
// whole files (from a mounted package first, else from the disk).
#pragma once

#include "core_file_ioobject.h"
#include "core_file_parser.h"
#include "physics_sdk.h"
#include "ulmex_physics_api.h"

class ULMEX_PHYSICS_API UserStream : public NxStream, public CFile_IOObject
{
public:
    // Empty, for cooking into.
    UserStream();
    // bLoad true: the whole file, read from its start (empty when the file is
    // missing). bLoad false: empty; the path is not used.
    UserStream(const wchar_t* lpPath, bool bLoad);
    ~UserStream() override;
    UserStream(const UserStream&) = delete;
    UserStream& operator=(const UserStream&) = delete;

    // Little-endian reads at the read position. When fewer bytes remain than
    // asked, nothing is read, the position stays and the value is 0;
    // readBuffer then leaves the destination untouched.
    NxU8 readByte() const override;
    NxU16 readWord() const override;
    NxU32 readDword() const override;
    NxF32 readFloat() const override;
    NxF64 readDouble() const override;
    void readBuffer(void* lpTo, NxU32 dwBytes) const override;
    NxU32 readAvailable() const override;

    // Appends to the buffer; the read position is not moved.
    NxStream& storeByte(NxU8 b) override;
    NxStream& storeWord(NxU16 w) override;
    NxStream& storeDword(NxU32 d) override;
    NxStream& storeFloat(NxF32 f) override;
    NxStream& storeDouble(NxF64 f) override;
    NxStream& storeBuffer(const void* lpFrom, NxU32 dwBytes) override;

    // A stream is filled only through its constructor, Parser or the stores:
    // both do nothing and give Res_Ok.
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
    Result Save(CFile_Saver* lpSaver) override;

    // The bytes and the read position (GetData, GetSize, Reset).
    CFile_Parser Parser;

private:
    bool Take(void* lpTo, unsigned long dwBytes) const;
};
