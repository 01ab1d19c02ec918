#include "foundation/base/HvxClasses.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

namespace orbenta {

// ---- TUnknownObject ----

HRESULT TUnknownObject::QueryInterface(const TGUID& iid, void** obj)
{
    return QueryInterfaceOf<>(this, iid, obj);
}

int32_t TUnknownObject::_AddRef()
{
    return -1;
}

int32_t TUnknownObject::_Release()
{
    return -1;
}

// ---- THvxInterfacedObject ----

THvxInterfacedObject::~THvxInterfacedObject()
{
    // Also reached when a constructor raises: the hold is no reference, one handed out is.
    if (refCounting_ && OutsideReferences() > 0) {
        // No exception may leave a destructor, and going on would turn into a use after free.
        // Its type is gone already (the descendants' destructors have run), so only the count is told.
        std::fprintf(stderr, "Counted object deleted while still referenced (%d references)\n", OutsideReferences());
        std::abort();
    }
}

HRESULT THvxInterfacedObject::QueryInterface(const TGUID& iid, void** obj)
{
    return QueryInterfaceOf<>(this, iid, obj);
}

int32_t THvxInterfacedObject::_AddRef()
{
    if (!refCounting_) return -1;
    return refCount_.fetch_add(1) + 1;
}

int32_t THvxInterfacedObject::_Release()
{
    if (!refCounting_) return -1;
    const int32_t count = refCount_.fetch_sub(1) - 1;
    if (count == 0) DestroyAfterLastRelease();
    return count;
}

void THvxInterfacedObject::DestroyAfterLastRelease()
{
    // The object counts as gone whatever Teardown does.
    std::unique_ptr<THvxInterfacedObject> self(this);
    try {
        Teardown();
    } catch (const Exception& e) {
        // Concatenated, never formatted: the inner message may hold "%".
        throw Exception("Exception destroying object of type " + ClassName() + "\r\n\r\n" + e.Message);
    }
}

void THvxInterfacedObject::Free()
{
    if (refCounting_ && OutsideReferences() != 0) throw EInvalidPointer();
    std::unique_ptr<THvxInterfacedObject> self(this);
    Teardown();
}

void THvxInterfacedObject::SetRefCounting(bool value)
{
    // Counted or not, the count stands at 1 during construction.
    refCounting_ = value;
}

// ---- TObjStringList ----

TObjStringList::TObjStringList()
{
    SetDuplicates(TDuplicates::dupAccept);
}

TObjStringList::~TObjStringList()
{
    TObjStringList::Clear();
}

void TObjStringList::Clear()
{
    if (OwnsObjects) {
        for (int i = 0; i < Count(); ++i) {
            // Detach first so that a failing destructor elsewhere can never free it twice.
            TObject* object = Objects(i);
            SetObject(i, nullptr);
            delete object;
        }
    }
    TStringList::Clear();
}

void TObjStringList::Delete(int index)
{
    if (OwnsObjects) {
        TObject* object = Objects(index);  // checks the index
        SetObject(index, nullptr);
        delete object;
    }
    TStringList::Delete(index);
}

void TObjStringList::DeleteKeepObject(int index)
{
    TStringList::Delete(index);
}

TObject* TObjStringList::Extract(int index)
{
    if (index < 0) return nullptr;
    TObject* object = Objects(index);
    TStringList::Delete(index);
    return object;
}

int TObjStringList::RemoveObject(const TObject* object)
{
    const int index = IndexOfObject(object);
    if (index >= 0) Delete(index);
    return index;
}

// ---- TMemoryStreamFromHandle ----

TMemoryStreamFromHandle::TMemoryStreamFromHandle(HGLOBAL handle, int64_t size) : handle_(handle)
{
    // Reading past the block would hand out memory that is not the caller's data.
    const int64_t blockSize = handle != nullptr ? static_cast<int64_t>(GlobalSize(handle)) : 0;
    if (size < 0 || size > blockSize)
        throw EStreamError(Format("Stream size %d does not fit the memory block of %d bytes", size, blockSize));
    void* memory = size > 0 ? GlobalLock(handle) : nullptr;
    if (size > 0 && memory == nullptr) throw EStreamError("Could not lock the memory block of the stream");
    SetPointer(memory, size);
}

TMemoryStreamFromHandle::~TMemoryStreamFromHandle()
{
    if (Memory() != nullptr) GlobalUnlock(handle_);
}

int64_t TMemoryStreamFromHandle::Write(const void*, int64_t)
{
    throw ENotSupported("Not supported");
}

void TMemoryStreamFromHandle::SetSize(int64_t)
{
    throw ENotSupported("Not supported");
}

}  // namespace orbenta
