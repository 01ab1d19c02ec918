// What the Cygnus 3 tests share: the fake capture library installed in a vendor folder of the test
// (the test holds it loaded too, so its script outlives the session's unloading), a clock the test
// moves, the wait boxes the session asked for, and one module in this program with the program's
// link, which records the boxes shown.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "platform/win/DynamicLibrary.h"
#include "plugins/xray_modules/MxSensCygnus3/Cr3Session.h"
#include "plugins/xray_modules/MxSensCygnus3/Cygnus3Module.h"
#include "plugins/xray_modules/MxSensCygnus3/tests/FakeCcd38.h"
#include "plugins/xray_modules/common/ModuleLibrary.h"
#include "plugins/xray_modules/common/tests/ModuleTestDoubles.h"
#include "viewer/window/LastImageKeeperIntf.h"

namespace orbenta::MxSensCygnus3::test {

namespace fs = std::filesystem;

// A last-image keeper that keeps the raw images it is given.
class TRawKeeper : public ISaveLastImage {
public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override { return QueryInterfaceOf<ISaveLastImage>(this, iid, obj); }
    int32_t _AddRef() override { return -1; }
    int32_t _Release() override { return -1; }
    void SaveImage(const void*, size_t, TDateTime) override {}
    void SaveImageWithPixelSize(const void*, size_t, double, TDateTime) override {}
    void SaveRaw16(const void* Pixels, int32_t Width, TDateTime, double PixelSize, int32_t Height) override
    {
        const auto* samples = static_cast<const uint16_t*>(Pixels);
        Kept.emplace_back(std::vector<uint16_t>(samples, samples + size_t(Width) * size_t(Height)), PixelSize);
    }
    void CopyImageFile(const std::string&) override {}
    void SaveRawTiff(const void*, int32_t, TDateTime, double, int32_t, int32_t) override {}
    std::vector<std::pair<std::vector<uint16_t>, double>> Kept;
};

class TCygnus3Link : public MxTest::TRecordingLink {
public:
    void GetLastImagesKeeper(ISaveLastImage*& Keeper) override { Keeper = keeper; }
    bool GetXraySimulation() override { return Simulate; }
    ISaveLastImage* keeper = nullptr;
    bool Simulate = false;
};

class Cygnus3Fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        orbenta::testing::TestApp();
        fs::create_directories(folder_.PathOf("vendor"));
        fs::permissions(folder_.PathOf("vendor"), fs::perms(0755));
        InstallLibrary(OB_FAKE_CCD38);
        Cr3Environment().LibraryPath = LibraryPath();
        Cr3Environment().Now = [this] { return clock_; };
        Cr3Environment().ShowWait = [this](const std::string& Text, int32_t Milliseconds) {
            waits_.push_back(Text + " " + std::to_string(Milliseconds) + " after " +
                             (script_->Calls.empty() ? std::string() : script_->Calls.back()));
        };
        MxModuleBase::InitModuleLibrary(nullptr, &link_, {"cygnus3"});
        module_ = IntfPtr<IXRayModule>(new TCygnus3Module(&host_));
    }
    void TearDown() override
    {
        Cr3CloseSession();
        module_.reset();
        MxModuleBase::ExitModuleLibrary();
        Cr3Environment() = DefaultCr3Environment();
        if (library_ != nullptr) ::dlclose(library_);
    }

    std::string LibraryPath() const { return folder_.PathOf("vendor/libccd38if.so"); }

    // The library File as the capture library of the vendor folder, its script reset.
    void InstallLibrary(const std::string& File)
    {
        if (library_ != nullptr) ::dlclose(std::exchange(library_, nullptr));
        fs::remove(LibraryPath());
        fs::copy_file(File, LibraryPath());
        fs::permissions(LibraryPath(), fs::perms(0755));
        std::string reason;
        library_ = LoadPluginLibrary(LibraryPath(), reason);
        ASSERT_NE(nullptr, library_) << reason;
        script_ = reinterpret_cast<TFakeCcd38ScriptFunction>(::dlsym(library_, FakeCcd38ScriptName))();
        *script_ = TFakeCcd38Script{};
    }

    // Completes the pending capture and lets the posted message arrive.
    void Complete()
    {
        reinterpret_cast<TFakeCcd38CompleteFunction>(::dlsym(library_, FakeCcd38CompleteName))();
        QCoreApplication::processEvents();
    }

    // A Width x Height image whose pixel (x, y), y from the top, is Value(x, y).
    template <class F>
    void SetImage(int32_t Width, int32_t Height, F Value)
    {
        script_->Width = Width;
        script_->Height = Height;
        script_->Pixels.clear();
        for (int32_t y = 0; y < Height; ++y)
            for (int32_t x = 0; x < Width; ++x) script_->Pixels.push_back(static_cast<uint16_t>(Value(x, y)));
    }

    // The boxes shown so far, emptied.
    std::vector<std::string> TakeMessages() { return std::exchange(link_.Messages, {}); }
    std::vector<std::string> TakeCalls() { return std::exchange(script_->Calls, {}); }

    testing_support::TTempFolder folder_{"cygnus3"};
    testing_support::TScopedEnv config_{"XDG_CONFIG_HOME", folder_.PathOf("config")};
    TCygnus3Link link_;
    MxTest::TRecordingHost host_;
    IntfPtr<IXRayModule> module_;
    TFakeCcd38Script* script_ = nullptr;
    uint64_t clock_ = 10'000'000;
    std::vector<std::string> waits_;

private:
    void* library_ = nullptr;
};

}  // namespace orbenta::MxSensCygnus3::test
