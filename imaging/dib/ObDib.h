// A packed DIB in a movable global memory block with a name, an ownership flag and counted locks.
// The viewer, printing, export and the program links hold displayed images this way; the DIB
// filter processor keeps three of them.
//
// Lock hands out an IObDibLock while the block is locked; releasing the last reference to it
// unlocks the block. A lock must be released before its TObDib is destroyed. A TObDib and its
// locks belong to one thread (counts are not synchronised).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/base/HvxClasses.h"
#include "platform/rtl/Interface.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {

class TObDib;

// The locked DIB and a few measures of it.
struct IObDibLock : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{7173C6B0-83D6-4A6C-A306-DB999D42CB1B}");

    // The locked packed DIB.
    virtual void* Dib() = 0;
    // Header + colour table + pixel bytes.
    virtual int64_t TotalSize() = 0;
    // More than 8 bits per pixel.
    virtual bool IsColor() = 0;
    // 24-bit, or 8-bit with the 256-entry identity gray table.
    virtual bool IsNormal() = 0;
    virtual int32_t ColorCount() = 0;
    virtual void* Bits() = 0;
    virtual int32_t Width() = 0;
    virtual int32_t Height() = 0;
};

class TObDibLock : public THvxInterfacedObject, public IObDibLock {
public:
    // Raises "TObDibLock.Create: Dib object must be assigned", "... Dib handle must be assigned"
    // and "... Dib pointer must be assigned". Unlocks the DIB object when destroyed.
    TObDibLock(TObDib* Owner, void* Address);
    ~TObDibLock() override;

    HRESULT QueryInterface(const TGUID& iid, void** obj) override { return QueryInterfaceOf<IObDibLock>(this, iid, obj); }

    void* Dib() override { return address_; }
    int64_t TotalSize() override;
    bool IsColor() override;
    bool IsNormal() override;
    int32_t ColorCount() override;
    void* Bits() override;
    int32_t Width() override;
    int32_t Height() override;

private:
    TObDib* owner_;
    HGLOBAL handle_;
    void* address_;
};

class TObDib : public TObject {
public:
    explicit TObDib(std::string Name = {});
    ~TObDib() override;
    TObDib(const TObDib&) = delete;
    TObDib& operator=(const TObDib&) = delete;

    HGLOBAL Handle() const { return handle_; }
    // The block's byte size when the handle was set.
    size_t Size() const { return size_; }
    bool OwnsHandle() const { return ownsHandle_; }
    int32_t LockCount() const { return lockCount_; }
    bool Allocated() const { return handle_ != nullptr; }

    // Placed in front of the object's messages as "<Name>: <message>".
    std::string Name;
    // Clear as soon as the last lock is released.
    bool ClearOnLastUnlock = false;

    // None without a block. Raises "TObDib.Lock failed: <reason>" when the block cannot be locked
    // or does not hold the whole DIB its header describes (so that no reader passes its end).
    IntfPtr<IObDibLock> Lock();
    // Called by a lock of Locked when it is released: unlocks that block, and counts the lock off
    // when it is still this object's block (a lock that outlived a Clear changes nothing here).
    // Failures are logged, never raised.
    void Unlock(HGLOBAL Locked);
    // Forgets the block (freed when owned); OwnsHandle becomes true again. Logs "Clearing DIB
    // object, but there are still %d locks" when locks are outstanding.
    void Clear();
    void SetHandle(HGLOBAL Handle, bool Owns);
    void MarkOwned();
    // The source's colour table over this one when both have the same byte size; a mismatch is
    // only logged. Raises "TObDib.CopyPaletteFrom: Source dib is not allocated".
    void CopyPaletteFrom(TObDib& Source);
    // An owned copy of the source's block. Raises "TObDib.CopyFrom: Source dib is not allocated".
    void CopyFrom(TObDib& Source);
    // A new block with a copy, or none when empty; the caller owns it.
    HGLOBAL CopyHandle() const;
    // Dest becomes the normal form (24-bit, or 8-bit with the identity gray table) of this DIB: a
    // copy when it is normal already. Raises "Error in TObDib.NormalizeTo: Dib is not allocated",
    // and "Error in TObDib.NormalizeTo: Dib cannot be normalized" for a block that holds no
    // usable DIB (Dest then stays as it was).
    void NormalizeTo(TObDib& Dest);
    // The block, which the object forgets without freeing: the caller owns it now.
    HGLOBAL ReleaseHandle();

    // "<Name>: <Text>", or Text without a name.
    std::string Named(const std::string& Text) const;

private:
    HGLOBAL handle_ = nullptr;
    size_t size_ = 0;
    bool ownsHandle_ = true;
    int32_t lockCount_ = 0;
};

}  // namespace orbenta
