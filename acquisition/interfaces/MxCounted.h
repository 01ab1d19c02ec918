// A boundary object that counts its references and deletes itself at the last release: what the
// host and the modules hand each other through the interfaces they share.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/rtl/Interface.h"

namespace orbenta {

// Self is the implementing class; Intfs... the interfaces QueryInterface answers for.
template <class Self, class... Intfs>
class TMxCounted : public Intfs... {
public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<Intfs...>(static_cast<Self*>(this), iid, obj);
    }
    int32_t _AddRef() override { return ++count_; }
    int32_t _Release() override
    {
        const int32_t left = --count_;
        if (left == 0) delete static_cast<Self*>(this);
        return left;
    }

protected:
    virtual ~TMxCounted() = default;

private:
    std::atomic<int32_t> count_{0};
};

}  // namespace orbenta
