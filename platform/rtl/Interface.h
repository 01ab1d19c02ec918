// Reference-counted interfaces with GUIDs, and the smart pointer that holds them.
//
// An interface is a struct deriving virtually from IInterface with a `static constexpr TGUID IID`.
// Because the derivation is virtual, a class that implements several interfaces has one
// IInterface, and one QueryInterface/_AddRef/_Release serves them all.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

#include "platform/rtl/Guid.h"

namespace orbenta {

using HRESULT = int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);

struct IInterface {
    static constexpr TGUID IID = TGUID::Literal("{00000000-0000-0000-C000-000000000046}");
    // S_OK with the interface in *obj, or E_NOINTERFACE with *obj set to nullptr.
    virtual HRESULT QueryInterface(const TGUID& iid, void** obj) = 0;
    virtual int32_t _AddRef() = 0;
    virtual int32_t _Release() = 0;

protected:
    // Lifetime goes through _Release (or the owner of an uncounted object), never a delete of the
    // interface.
    virtual ~IInterface() = default;
};

// Answers QueryInterface for the interfaces Intfs... of `self` (and IInterface through the first).
template <class... Intfs, class T>
HRESULT QueryInterfaceOf(T* self, const TGUID& iid, void** obj)
{
    void* found = nullptr;
    ([&] {
        if (found == nullptr && iid == Intfs::IID) found = static_cast<Intfs*>(self);
    }(), ...);
    if (found == nullptr && iid == IInterface::IID) found = static_cast<IInterface*>(self);
    if (found != nullptr) {
        static_cast<IInterface*>(self)->_AddRef();
        *obj = found;
        return S_OK;
    }
    *obj = nullptr;
    return E_NOINTERFACE;
}

// Holds one reference to an interface: adds one on copy, releases it on destruction.
template <class I>
class IntfPtr {
public:
    IntfPtr() = default;
    IntfPtr(std::nullptr_t) {}
    // Takes a new reference to p.
    IntfPtr(I* p) : p_(p) { AddRef(); }
    IntfPtr(const IntfPtr& other) : p_(other.p_) { AddRef(); }
    IntfPtr(IntfPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    template <class J>
        requires std::is_convertible_v<J*, I*>
    IntfPtr(const IntfPtr<J>& other) : p_(other.get())
    {
        AddRef();
    }
    // Takes over other's reference (a new object's from MakeIntf, say) without counting.
    template <class J>
        requires std::is_convertible_v<J*, I*>
    IntfPtr(IntfPtr<J>&& other) noexcept : p_(std::exchange(other.p_, nullptr))
    {
    }
    ~IntfPtr() { Release(); }

    IntfPtr& operator=(IntfPtr other) noexcept
    {
        std::swap(p_, other.p_);
        return *this;
    }

    I* get() const { return p_; }
    I* operator->() const { return p_; }
    I& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    void reset() { IntfPtr().swap(*this); }
    void swap(IntfPtr& other) noexcept { std::swap(p_, other.p_); }

    // Takes over a reference the caller already holds (from QueryInterface).
    static IntfPtr Adopt(I* p)
    {
        IntfPtr result;
        result.p_ = p;
        return result;
    }

    friend bool operator==(const IntfPtr& a, const IntfPtr& b) { return a.p_ == b.p_; }
    friend bool operator==(const IntfPtr& a, std::nullptr_t) { return a.p_ == nullptr; }

private:
    template <class J>
    friend class IntfPtr;

    void AddRef()
    {
        if (p_) static_cast<IInterface*>(p_)->_AddRef();
    }
    void Release()
    {
        if (I* p = std::exchange(p_, nullptr)) static_cast<IInterface*>(p)->_Release();
    }

    I* p_ = nullptr;
};

// The interface I of obj, or an empty pointer when obj is null or does not offer it.
template <class I>
IntfPtr<I> Supports(IInterface* obj)
{
    void* out = nullptr;
    if (obj && obj->QueryInterface(I::IID, &out) == S_OK) return IntfPtr<I>::Adopt(static_cast<I*>(out));
    return {};
}

template <class I, class J>
IntfPtr<I> Supports(const IntfPtr<J>& obj)
{
    return Supports<I>(static_cast<IInterface*>(obj.get()));
}

template <class I>
bool Supports(IInterface* obj, IntfPtr<I>& out)
{
    out = Supports<I>(obj);
    return static_cast<bool>(out);
}

}  // namespace orbenta
