// Base objects of the system: interface implementations with and without reference counting,
// the owning string list and a read-only stream over a global memory block.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Interface.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Streams.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {

// Implements IInterface without reference counting: handing the object out as an interface never
// frees it; its one owner frees it (usually through std::unique_ptr).
//
// QueryInterface answers IInterface only; a descendant lists its interfaces once:
//   HRESULT QueryInterface(const TGUID& iid, void** obj) override
//   { return QueryInterfaceOf<IFoo, IBar>(this, iid, obj); }
class TUnknownObject : public TObject, public virtual IInterface {
public:
    TUnknownObject() = default;
    TUnknownObject(const TUnknownObject&) = delete;
    TUnknownObject& operator=(const TUnknownObject&) = delete;
    ~TUnknownObject() override = default;

    HRESULT QueryInterface(const TGUID& iid, void** obj) override;
    // Both do nothing and answer -1.
    int32_t _AddRef() override;
    int32_t _Release() override;
};

// TUnknownObject's interface behaviour for a class that has another base already (a string list):
// QueryInterface answers Intfs... and IInterface; _AddRef and _Release do nothing and answer -1.
// The owner frees the object; an interface taken from it must not outlive it.
template <class... Intfs>
class TUncounted : public Intfs... {
public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override { return QueryInterfaceOf<Intfs...>(this, iid, obj); }
    int32_t _AddRef() override { return -1; }
    int32_t _Release() override { return -1; }
};

class THvxInterfacedObject;

// The one place that allocates descendants of THvxInterfacedObject, for MakeIntf and MakeOwned.
// A class whose constructors are not public names it a friend (`friend class TInterfacedCreation;`).
class TInterfacedCreation {
    template <class T, class... Args>
    friend IntfPtr<T> MakeIntf(Args&&... args);
    template <class T, class... Args>
    friend std::unique_ptr<T> MakeOwned(Args&&... args);

    template <class T, class... Args>
    static T* New(Args&&... args)
    {
        return new T(std::forward<Args>(args)...);
    }
};

// Implements IInterface with an interlocked reference count (the default) or without one.
//
// Creation: a plain `new` of a descendant does not compile; a counted object is made with
// MakeIntf<T>(args...), an object with one owner with MakeOwned<T>(args...), on the stack or as
// a member. The count is held at 1 from the start of construction, so a constructor may hand out
// counted references to the object it builds (registering as a listener, say) and drop them
// again without freeing it; a constructor that raises frees the object once, through the
// new-expression. MakeIntf then passes that hold to the reference it answers: from there on the
// last reference dropped destroys the object (on the thread that drops it). An object made any
// other way keeps the hold for its whole life: references never free it, its owner does.
//
// Counting off: a descendant that is owned and freed explicitly calls SetRefCounting(false) in
// its constructor; _AddRef/_Release then answer -1 and RefCount() stays 1 for the object's life.
//
// Freeing explicitly: Free() raises EInvalidPointer ("Invalid pointer operation") and leaves the
// object alive while counting is on and references other than the hold remain. std::unique_ptr
// may own an object made with MakeOwned; a class whose teardown can fail (see Teardown) is freed
// with Free() instead.
class THvxInterfacedObject : public TObject, public virtual IInterface {
public:
    THvxInterfacedObject() = default;
    THvxInterfacedObject(const THvxInterfacedObject&) = delete;
    THvxInterfacedObject& operator=(const THvxInterfacedObject&) = delete;
    // Deleting a counted object that references still hold (a plain delete instead of the last
    // release or Free) would leave them dangling: the process is stopped with a message instead.
    ~THvxInterfacedObject() override;

    HRESULT QueryInterface(const TGUID& iid, void** obj) override;
    // The new count, or -1 when counting is off.
    int32_t _AddRef() override;
    // The new count (0 once the object is destroyed), or -1 when counting is off. When Teardown
    // raises an Exception during the last release, the object is still deleted and _Release
    // raises Exception("Exception destroying object of type <ClassName>\r\n\r\n<message>");
    // any other raised object passes through unchanged.
    int32_t _Release() override;

    // Destroys the object now: raises EInvalidPointer (object untouched) when counting is on and
    // references remain; otherwise runs Teardown and deletes the object, even when Teardown
    // raises (its exception then passes through unchanged).
    void Free();

    bool RefCounting() const { return refCounting_; }
    // Includes the construction hold while the object keeps it.
    int32_t RefCount() const { return refCount_.load(); }

    // Frees what the creation helpers allocated (also when a constructor raises).
    static void operator delete(void* p) noexcept { ::operator delete(p); }

protected:
    // Only in a descendant's constructor: false makes the object uncounted (RefCount stays 1).
    void SetRefCounting(bool value);

    // Teardown that may raise (flushing, closing a peer); runs once, before the destructor, when
    // the object is destroyed through the last _Release or Free. Destructors never raise.
    virtual void Teardown() {}

private:
    friend class TInterfacedCreation;
    template <class T, class... Args>
    friend IntfPtr<T> MakeIntf(Args&&... args);

    // Only the creation helpers allocate, so that no counted object starts without its hold
    // being passed on (it would never be freed).
    static void* operator new(std::size_t size) { return ::operator new(size); }
    static void* operator new[](std::size_t size) = delete;

    // References other than the construction hold.
    int32_t OutsideReferences() const { return refCount_.load() - (holdsCount_ ? 1 : 0); }
    void DestroyAfterLastRelease();

    bool refCounting_ = true;
    // The construction hold: until MakeIntf passes it to its reference, for ever otherwise.
    bool holdsCount_ = true;
    std::atomic<int32_t> refCount_{1};
};

// A new counted object of class T, constructed with args while its count is held at 1; the hold
// becomes the answered reference. An uncounted object (counting switched off by its constructor)
// is refused: references would never free it.
template <class T, class... Args>
IntfPtr<T> MakeIntf(Args&&... args)
{
    static_assert(std::is_base_of_v<THvxInterfacedObject, T>);
    T* object = TInterfacedCreation::New<T>(std::forward<Args>(args)...);
    THvxInterfacedObject& base = *object;
    if (!base.refCounting_) {
        delete object;
        throw EInvalidPointer();
    }
    base.holdsCount_ = false;
    return IntfPtr<T>::Adopt(object);
}

// A new object of class T, constructed with args, for one owner: counted or not, references
// never free it.
template <class T, class... Args>
std::unique_ptr<T> MakeOwned(Args&&... args)
{
    static_assert(std::is_base_of_v<THvxInterfacedObject, T>);
    return std::unique_ptr<T>(TInterfacedCreation::New<T>(std::forward<Args>(args)...));
}

// A string list that owns the objects attached to its items (while OwnsObjects is true): an item
// that goes away through Delete or Clear takes its object with it. Unsorted, duplicates accepted,
// names compared without regard to case.
class TObjStringList : public TStringList {
public:
    TObjStringList();
    TObjStringList(const TObjStringList&) = delete;
    TObjStringList& operator=(const TObjStringList&) = delete;
    ~TObjStringList() override;

    // Frees the objects first to last (when owning), then clears the list.
    void Clear() override;
    // Frees the item's object (when owning), then removes the item.
    void Delete(int index) override;
    // Removes the item without freeing its object.
    void DeleteKeepObject(int index);
    // nullptr for a negative index; otherwise removes the item and hands its object to the caller.
    TObject* Extract(int index);
    // Deletes (through Delete) the first item holding object; its former index, or -1.
    int RemoveObject(const TObject* object);

    bool OwnsObjects = true;
};

// A read-only memory stream over a global memory block that the caller keeps owning: the block
// stays locked while the stream lives and is unlocked (not freed) when it goes. Size is given by
// the caller, not read from the block, and must fit in it: a negative size or one beyond the
// block raises EStreamError. Write and SetSize raise ENotSupported ("Not supported").
class TMemoryStreamFromHandle : public TCustomMemoryStream {
public:
    TMemoryStreamFromHandle(HGLOBAL handle, int64_t size);
    TMemoryStreamFromHandle(const TMemoryStreamFromHandle&) = delete;
    TMemoryStreamFromHandle& operator=(const TMemoryStreamFromHandle&) = delete;
    ~TMemoryStreamFromHandle() override;

    int64_t Write(const void* buffer, int64_t count) override;
    void SetSize(int64_t size) override;

    HGLOBAL Handle() const { return handle_; }

private:
    HGLOBAL handle_;
};

}  // namespace orbenta
