// Movable global memory blocks in which images travel between modules, the clipboard and files.
// Unless stated, a new block is movable and zero-filled (GHND); the receiver owns it and frees it
// with FreeGlobalMem. Allocation failures give nullptr; callers check for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/rtl/DateTime.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {

class TStream;

// A new block of the same size and content; nullptr when the size is 0 (or H is not a block).
HGLOBAL CopyGlobalMem(HGLOBAL H);
// nullptr for nullptr. A new movable block of Count bytes (0: the whole block) holding the first
// Count bytes of H; bytes beyond H's end are zero. nullptr when the allocation fails.
HGLOBAL CopyGlobalMemEx(HGLOBAL H, size_t Count);
// A new block holding Count bytes of Buffer; H = nullptr for Count 0 or a failed allocation.
void BufferToGlobalMem(const void* Buffer, size_t Count, HGLOBAL& H);
// Rewinds Stream and copies all of it into a new block (of 0 bytes for an empty stream);
// H = nullptr when the allocation fails. A stream shorter than its Size raises EReadError, with
// H = nullptr and no block left behind.
void StreamToGlobalMem(TStream& Stream, HGLOBAL& H);

// Reads the whole file into a new block: Size its bytes, FileDate its modification time (local
// time; 0 when it cannot be read). nullptr when the file cannot be opened or read, is not a
// regular file (a FIFO or device is neither read nor waited for), or the block cannot be
// allocated.
HGLOBAL LoadFileToGlobalMem(const std::string& FileName, int64_t& Size, TDateTime& FileDate);

// Writes Count bytes of H (0: the whole block) to FileName and gives it the modification time
// FileDate (local time; 0 leaves the time of writing). The bytes go to a new file beside it that
// replaces FileName only when complete, so a failure loses neither the old file nor leaves a
// partial one; a replaced file keeps its permissions, and a symbolic link is followed so that the
// file it names is replaced (WriteFileSafely). Any failure (also a Count larger than the block)
// reports "Unexpected: Error writing image to file:" CR LF <reason> CR LF CR LF FileName through
// ShowErrorMsg and returns false; <reason> is DosErrorText of the nearest DOS code, else the
// system's text.
bool SaveGlobalMemToFile(const std::string& FileName, HGLOBAL H, size_t Count, TDateTime FileDate);

// The same for Count bytes at Bytes.
bool SaveBytesToFile(const std::string& FileName, const void* Bytes, size_t Count, TDateTime FileDate);

// Frees a non-null block and sets H to nullptr.
void FreeGlobalMem(HGLOBAL& H);

// Frees a non-null heap block from std::malloc and sets P to nullptr.
template <class T>
void FreeMemAndNil(T*& P)
{
    std::free(const_cast<void*>(static_cast<const void*>(P)));
    P = nullptr;
}

// The DOS error code closest to a system error (errno), for DosErrorText; 0 when none is.
int32_t DosErrorCodeOf(int errorCode);

}  // namespace orbenta
