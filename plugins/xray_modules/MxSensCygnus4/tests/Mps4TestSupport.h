// What the MPS4 driver and MPSe connection tests share: the fake protocol component installed in
// the test's vendor folder, a clock the test moves, a timer it ticks by hand and the event
// loop's queue, which the test runs.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>

#include "foundation/tests/TestSupport.h"
#include "platform/win/DynamicLibrary.h"
#include "plugins/xray_modules/MxSensCygnus4/Mps4Driver.h"
#include "plugins/xray_modules/MxSensCygnus4/tests/FakeMps4Box.h"
#include "plugins/xray_modules/MxSensCygnus4/tests/ProgenyTestSupport.h"

namespace orbenta::MxSensCygnus4::test {

class Mps4Fixture : public ProgenyFixture {
protected:
    void SetUp() override
    {
        ProgenyFixture::SetUp();
        const std::string component = folder_.PathOf("vendor/") + Mps4ProtocolFileName;
        fs::copy_file(OB_FAKE_MPS4_PROTOCOL, component);
        fs::permissions(component, fs::perms(0755));
        std::string reason;
        component_ = LoadPluginLibrary(component, reason);
        ASSERT_NE(nullptr, component_) << reason;
        box_ = reinterpret_cast<TFakeMps4BoxFunction>(::dlsym(component_, FakeMps4BoxName))();
        *box_ = TFakeMps4Box{};
        box_->Image = Mps4Bmp(3, 2, {0x3412, 0x0010, 0x0020, 0x0030, 0x0040, 0xF0FF}, 50000);
    }
    void TearDown() override
    {
        mps4_.reset();
        queue_.clear();
        if (component_ != nullptr) ::dlclose(component_);
        ProgenyFixture::TearDown();
    }

    TMps4DriverEnvironment Mps4Environment()
    {
        TMps4DriverEnvironment environment;
        environment.ProtocolFolder = folder_.PathOf("vendor");
        environment.Now = [this] { return clock_; };
        environment.MakeTimer = [this](std::function<void()>) -> std::unique_ptr<TProgenyDriverTimer> {
            auto timer = std::make_unique<TFakeTimer>();
            mps4Timer_ = timer.get();
            return timer;
        };
        environment.Post = [this](std::function<void()> Work) { queue_.push_back(std::move(Work)); };
        return environment;
    }

    // Runs what the event loop would, until nothing is left.
    void RunQueue()
    {
        while (!queue_.empty()) {
            std::function<void()> work = std::move(queue_.front());
            queue_.pop_front();
            work();
        }
    }
    // The box's exposure: its image (or the error message Error), then the event loop.
    void Expose(const char* Error = nullptr)
    {
        reinterpret_cast<void (*)(const char*)>(::dlsym(component_, FakeMps4ExposeName))(Error);
        RunQueue();
    }
    // Moves the clock by Milliseconds and ticks the driver's timer.
    void Elapse(TMps4Driver& Driver, uint64_t Milliseconds)
    {
        clock_ += Milliseconds;
        if (mps4Timer_ != nullptr && mps4Timer_->enabled) Driver.OnTimer();
        RunQueue();
    }

    void* component_ = nullptr;
    TFakeMps4Box* box_ = nullptr;
    std::unique_ptr<TMps4Driver> mps4_;
    TFakeTimer* mps4Timer_ = nullptr;
    std::deque<std::function<void()>> queue_;
};

}  // namespace orbenta::MxSensCygnus4::test
