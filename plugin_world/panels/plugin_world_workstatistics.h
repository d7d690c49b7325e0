// CKyr_WorkStatistics: a storable record of twelve 32-bit values that keeps
// nothing from its file block: Load reads its block to the end and leaves
// every value 0; Save writes an empty block ("{" and "}").
#pragma once

#include "core_file_ioobject.h"

class CFile_IOCallback;
class CFile_Parser;
class CFile_Saver;

class CKyr_WorkStatistics : public CFile_IOObject
{
public:
    enum { NumValues = 12 };

    CKyr_WorkStatistics();
    CKyr_WorkStatistics(const CKyr_WorkStatistics& kOther);
    CKyr_WorkStatistics& operator=(const CKyr_WorkStatistics& kOther);
    ~CKyr_WorkStatistics() override;

    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
    // Res_Error when the block cannot be started.
    Result Save(CFile_Saver* lpSaver) override;
    Result Destroy();

    unsigned long GetValue(unsigned long i) const { return i < NumValues ? dwValues[i] : 0; }
    Result SetValue(unsigned long i, unsigned long v)
    {
        if (i < NumValues)
            dwValues[i] = v;
        return Res_Ok;
    }

private:
    unsigned long dwValues[NumValues];
};
