// The base of the CT drivers of this program: ICtDriver and ICt2DScanner once, every operation
// a virtual one with the base behaviour below, so that a driver overrides only what it does.
// Reference counted; the host's last release frees it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "acquisition/interfaces/CtIntf.h"

namespace orbenta::CtPlugin {

class TCtDriver : public ICtDriver, public ICt2DScanner {
public:
    TCtDriver(std::string CtId, std::string Name) : ctId_(std::move(CtId)), name_(std::move(Name)) {}
    TCtDriver(const TCtDriver&) = delete;
    TCtDriver& operator=(const TCtDriver&) = delete;

    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<ICtDriver, ICt2DScanner>(this, iid, obj);
    }
    int32_t _AddRef() override { return ++count_; }
    int32_t _Release() override
    {
        const int32_t left = --count_;
        if (left == 0) delete this;
        return left;
    }

    int32_t GetInterfaceVersion() final { return CtInterfaceVersion; }
    std::string GetCtId() final { return ctId_; }
    std::string GetName() final { return name_; }
    std::string GetRootFolder() override { return {}; }
    bool IsPacked(ICtRecording*) override { return false; }
    int32_t Pack(ICtRecording*, bool) override { return 0; }
    bool Is2DEnabled() final { return IsEnabled(); }
    // The driver's own switch: a disabled driver finds nothing.
    virtual bool IsEnabled() = 0;

protected:
    virtual ~TCtDriver() = default;

private:
    std::string ctId_;
    std::string name_;
    std::atomic<int32_t> count_{0};
};

}  // namespace orbenta::CtPlugin
