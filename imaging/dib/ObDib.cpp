/*
 * Keeps a packed DIB in a global memory block and controls who may read it and who frees it. Lock
 * checks that the block holds the whole bitmap and hands out a counted lock object, whose
 * destructor reports back to Unlock with the handle it was made for. Blocks enter through
 * SetHandle, which drops the previous one first, and leave through Clear or ReleaseHandle. Copying
 * and normalizing build a new block before the old one is given up.
 */
#include "imaging/dib/ObDib.h"

#include <cstring>

#include "foundation/util/LogCategories.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/dib/DibUtils.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

namespace orbenta {

namespace {

// Whether Size bytes hold the header, colour table and rows that the DIB at Address describes.
bool HoldsWholeDib(const void* Address, size_t Size)
{
    // A block under four bytes cannot hold even the header's leading size field, so it is turned
    // down before the header is examined.
    return Size >= sizeof(uint32_t) && DibFitsIn(Address, static_cast<int64_t>(Size));
}

}  // namespace

// --- TObDibLock -----------------------------------------------------------------------------------

TObDibLock::TObDibLock(TObDib* Owner, void* Address)
    : owner_(Owner), handle_(Owner != nullptr ? Owner->Handle() : nullptr), address_(Address)
{
    // When one of these checks throws, the destructor does not run and the block stays locked;
    // TObDib::Lock undoes that in its catch block.
    if (Owner == nullptr) throw Exception("TObDibLock.Create: Dib object must be assigned");
    if (Owner->Handle() == nullptr) throw Exception("TObDibLock.Create: Dib handle must be assigned");
    if (Address == nullptr) throw Exception("TObDibLock.Create: Dib pointer must be assigned");
}

// Passes the handle remembered at construction, not the owner's current one, since the owner may
// hold another block by now.
TObDibLock::~TObDibLock() { owner_->Unlock(handle_); }

int64_t TObDibLock::TotalSize() { return DibTotalSize(address_); }

bool TObDibLock::IsColor() { return DibBitCount(address_) > 8; }

bool TObDibLock::IsNormal() { return DibBitCount(address_) == 24 || DibHasIdentityGrayTable(address_); }

int32_t TObDibLock::ColorCount() { return DibNumColors(address_); }

void* TObDibLock::Bits() { return DibGetBits(address_); }

int32_t TObDibLock::Width() { return DibWidth(address_); }

int32_t TObDibLock::Height() { return DibHeight(address_); }

// --- TObDib ---------------------------------------------------------------------------------------

TObDib::TObDib(std::string Name) : Name(std::move(Name)) {}

TObDib::~TObDib() { Clear(); }

std::string TObDib::Named(const std::string& Text) const { return Name.empty() ? Text : Format("%s: %s", Name, Text); }

IntfPtr<IObDibLock> TObDib::Lock()
{
    if (handle_ == nullptr) return {};
    void* address = GlobalLock(handle_);
    if (address == nullptr) throw Exception(Named("TObDib.Lock failed: The handle is invalid."));
    if (!HoldsWholeDib(address, GlobalSize(handle_))) {
        // No lock object exists yet to undo GlobalLock, so the failure paths from here on must
        // unlock by hand.
        GlobalUnlock(handle_);
        throw Exception(Named("TObDib.Lock failed: The block does not hold the whole bitmap."));
    }
    IntfPtr<IObDibLock> result;
    try {
        result = MakeIntf<TObDibLock>(this, address);
    } catch (...) {
        GlobalUnlock(handle_);
        throw;
    }
    // Counted after the lock object exists, so a failed construction leaves the count as it was.
    ++lockCount_;
    return result;
}

void TObDib::Unlock(HGLOBAL Locked)
{
    // GlobalUnlock also returns false when the block's lock count drops to zero, which is the
    // normal end of a lock; the flags tell that apart from a bad handle.
    if (!GlobalUnlock(Locked) && (GlobalFlags(Locked) & GMEM_INVALID_HANDLE) != 0) {
        LogImage(Named("Failed to unlock Dib lock: The handle is invalid."), llInfo);
    }
    if (Locked != handle_) return;
    if (lockCount_ > 0) --lockCount_;
    // The block has been unlocked above, so Clear frees it in an unlocked state.
    if (lockCount_ == 0 && ClearOnLastUnlock) Clear();
}

void TObDib::Clear()
{
    if (handle_ != nullptr) {
        if (lockCount_ > 0) LogImage(Named(Format("Clearing DIB object, but there are still %d locks", lockCount_)), llInfo);
        if (ownsHandle_) {
            LogImage(Named("Freeing dib"), llTrace);
            GlobalFree(handle_);
        }
        handle_ = nullptr;
    }
    size_ = 0;
    lockCount_ = 0;
    ownsHandle_ = true;
}

void TObDib::SetHandle(HGLOBAL Handle, bool Owns)
{
    // Clear frees an owned block before the new handle is stored, so Handle must not be the block
    // this object already owns.
    Clear();
    handle_ = Handle;
    size_ = GlobalSize(Handle);
    ownsHandle_ = Owns;
}

void TObDib::MarkOwned()
{
    if (Allocated()) ownsHandle_ = true;
}

void TObDib::CopyPaletteFrom(TObDib& Source)
{
    if (!Source.Allocated()) throw Exception(Named("TObDib.CopyPaletteFrom: Source dib is not allocated"));
    const IntfPtr<IObDibLock> from = Source.Lock();
    const IntfPtr<IObDibLock> to = Lock();
    if (!to) return;
    const int64_t sourceBytes = DibPaletteSize(from->Dib());
    const int64_t destBytes = DibPaletteSize(to->Dib());
    if (sourceBytes != destBytes) {
        LogImage(Named(Format("TObDib.CopyPaletteFrom: Palette sizes do not match (source: %d, dest: %d)", sourceBytes,
                              destBytes)),
                 llInfo);
        return;
    }
    // Both locks give the same address when Source is this object or shares its block; memcpy must
    // not be given overlapping ranges.
    if (to->Dib() != from->Dib()) {
        std::memcpy(DibGetPalette(to->Dib()), DibGetPalette(from->Dib()), static_cast<size_t>(sourceBytes));
    }
}

void TObDib::CopyFrom(TObDib& Source)
{
    if (!Source.Allocated()) throw Exception(Named("TObDib.CopyFrom: Source dib is not allocated"));
    // The copy is made before SetHandle frees the old block, so copying an object onto itself
    // works.
    SetHandle(Source.CopyHandle(), true);
}

HGLOBAL TObDib::CopyHandle() const { return handle_ == nullptr ? nullptr : CopyDibHandle(handle_); }

void TObDib::NormalizeTo(TObDib& Dest)
{
    if (!Allocated()) throw Exception(Named("Error in TObDib.NormalizeTo: Dib is not allocated"));
    HGLOBAL normal = NormalizeDibHandle(handle_);
    if (normal == nullptr) throw Exception(Named("Error in TObDib.NormalizeTo: Dib cannot be normalized"));
    // The same handle back means the DIB was normal already. Dest then gets a copy, because two
    // objects must not own one block; a new block is handed to Dest directly.
    if (normal == handle_) {
        Dest.CopyFrom(*this);
    } else {
        Dest.SetHandle(normal, true);
    }
}

HGLOBAL TObDib::ReleaseHandle()
{
    // Locks still out are not undone here: they unlock the block later through their remembered
    // handle, and Unlock no longer counts them because the handle differs.
    HGLOBAL handle = handle_;
    handle_ = nullptr;
    size_ = 0;
    lockCount_ = 0;
    ownsHandle_ = true;
    return handle;
}

}  // namespace orbenta
