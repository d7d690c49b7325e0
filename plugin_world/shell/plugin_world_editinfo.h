// CKyr_WorldEditInfo: which sectors of the open map are marked for locking
// and which are locked, kept in "editinfo.txt" in the map folder. The tools
// leave every sector alone for which IsSectorMarkedForLocking answers 1 (a
// locked sector counts as marked). The plug-in never changes a state: they
// come from the file and are written back as they are.
//
// The file (block text): one block of "addsectorinfo: column row" entries,
// each followed by the sector's block holding "flag: markedforlocking"
// and/or "flag: locked". Load reads numbers with "%u %u" (a missing one
// counts as 0xFFFFFFFF) and skips an entry outside the grid together with
// its block; a sector clears its flags before reading its block, so a later
// entry of the same sector wins; a flag word is compared whole and exactly.
// Save writes every sector of the grid in row order, free sectors with an
// empty block.
//
// Outside the grid IsSectorFree and IsSectorMarkedForLocking answer 0,
// IsSectorLocked 1, and the changes Res_Error. No operation of the
// container clears a lock (a sector's own UnLock does).
//
// Main thread only.
#pragma once

#include "core_file_ioobject.h"
#include "core_templates_matrix.h"

class CKyr_WorldInitData;

class CKyr_WorldEditInfo : public CFile_IOObject
{
public:
    class CSectorInfo : public CFile_IOObject
    {
    public:
        enum : unsigned long
        {
            Flag_MarkedForLocking = 1,
            Flag_Locked = 2,
        };
        CSectorInfo() : dwFlags(0) {}
        ~CSectorInfo() override = default;
        Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
        Result Save(CFile_Saver* lpSaver) override;
        virtual Result Destroy();
        virtual Result MarkForLocking();
        virtual Result UnMarkForLocking();
        virtual int IsLocked() const { return (dwFlags & Flag_Locked) != 0; }
        virtual int IsFree() const { return IsLocked() ? 0 : 1; }
        virtual int IsMarkedForLocking() const { return (dwFlags & Flag_MarkedForLocking) != 0; }
        virtual Result Lock();
        virtual Result UnLock();
        unsigned long GetFlags() const { return dwFlags; }

    private:
        unsigned long dwFlags;
    };

    CKyr_WorldEditInfo() : lpWorldInitData(nullptr) {}
    ~CKyr_WorldEditInfo() override = default;
    CKyr_WorldEditInfo(const CKyr_WorldEditInfo&) = delete;
    CKyr_WorldEditInfo& operator=(const CKyr_WorldEditInfo&) = delete;

    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
    Result Save(CFile_Saver* lpSaver) override;
    // Sizes the grid from the map (all free) and reads "<folder>\editinfo.txt"
    // (packages first). 1 when the file was read, else 0.
    virtual Result Create(CKyr_WorldInitData* lpData, const wchar_t* lpFolder);
    // No effect; the grid stays. 1.
    virtual Result Destroy() { return Res_Ok; }
    virtual int IsSectorLocked(unsigned long x, unsigned long y) const;
    virtual int IsSectorFree(unsigned long x, unsigned long y) const;
    virtual int IsSectorMarkedForLocking(unsigned long x, unsigned long y) const;
    virtual Result MarkForLocking(unsigned long x, unsigned long y);
    virtual Result UnMarkForLocking(unsigned long x, unsigned long y);
    virtual Result LockSector(unsigned long x, unsigned long y);

    unsigned long GetWidth() const { return kSectors.GetWidth(); }
    unsigned long GetHeight() const { return kSectors.GetHeight(); }
    const CSectorInfo* GetSector(unsigned long x, unsigned long y) const { return kSectors.GetData(x, y); }

private:
    Result ResetGrid();

    TMatrix<CSectorInfo> kSectors;
    CKyr_WorldInitData* lpWorldInitData;
};
