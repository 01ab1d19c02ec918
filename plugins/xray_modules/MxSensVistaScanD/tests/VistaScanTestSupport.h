// What the VistaScan module tests share: the scanner software "installed" for the test (a registry
// stand-in and a scanner ini file in the test's folder), the scripted stand-in library with its
// call log, and one module in this program with the program's link, which records the boxes.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "acquisition/vistascan/VistaScanDriver.h"
#include "foundation/tests/TestSupport.h"
#include "imaging/dib/DibHelpers.h"
#include "platform/ui/tests/QtTestApp.h"
#include "platform/win/Dib.h"
#include "plugins/xray_modules/MxSensVistaScanD/VistaScanDModule.h"
#include "plugins/xray_modules/MxSensVistaScanD/VistaScannerDlg.h"
#include "plugins/xray_modules/common/ModuleLibrary.h"
#include "plugins/xray_modules/common/tests/ModuleTestDoubles.h"
#include "tests/fakesdk/FakeImages.h"

namespace orbenta::MxSensVistaScanD::test {

namespace fs = std::filesystem;

// The registry stand-in of the fake's installation, pointing at the scanner ini in Folder.
inline void InstallScannerSoftware(const std::string& Folder)
{
    fs::create_directories(Folder + "/registry");
    std::ifstream in(OB_VISTASCAN_REGISTRY_TEMPLATE);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string mark = "@OB_VISTASCAN_FAKES@";
    text.replace(text.find(mark), mark.size(), Folder);
    std::ofstream(Folder + "/registry/HKEY_LOCAL_MACHINE.ini") << text;
    fs::copy_file(OB_VISTASCAN_TEST_INI, Folder + "/VistaScan.ini", fs::copy_options::overwrite_existing);
}

// A plate's 8-bit picture, rows top first, from a packed DIB.
struct TPicture {
    int32_t Width = 0, Height = 0, XPels = 0, YPels = 0;
    std::vector<std::vector<int>> Rows;
};
inline TPicture PictureOf(const void* Dib)
{
    TPicture p;
    const auto* header = static_cast<const TBitmapInfoHeader*>(Dib);
    p.Width = header->biWidth;
    p.Height = header->biHeight;
    p.XPels = header->biXPelsPerMeter;
    p.YPels = header->biYPelsPerMeter;
    const auto* bits = static_cast<const uint8_t*>(DibGetBits(Dib));
    const int64_t stride = DibRowBytes(Dib);
    for (int32_t y = p.Height - 1; y >= 0; --y) p.Rows.emplace_back(bits + y * stride, bits + y * stride + p.Width);
    return p;
}
// The picture rises strictly in reading order, as the test picture does when it is upright.
inline bool RisesInReadingOrder(const TPicture& P)
{
    int previous = -1;
    for (const auto& row : P.Rows)
        for (const int value : row) {
            if (value < previous) return false;
            previous = value;
        }
    return P.Rows.front().front() < P.Rows.back().back();
}

class VistaScanFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        orbenta::testing::TestApp();
        InstallScannerSoftware(folder_.Path().string());
        MxModuleBase::InitModuleLibrary(nullptr, &link_, {"vistascan"});
        module_ = IntfPtr<IXRayModule>(new TVistaScanDModule(&host_));
        SetVistaScanFolder(OB_FAKE_VISTASCAN_DIR);
        VistaScanState() = {};
        VistaScanState().CloseDelay = 50;
    }
    void TearDown() override
    {
        UnloadVistaScan();
        module_.reset();
        MxModuleBase::ExitModuleLibrary();
        SetVistaScanFolder("");
    }

    TVistaScanDModule& Module() { return *static_cast<TVistaScanDModule*>(module_->GetModuleObject()); }
    TVistaScanConnection& Connection() { return *static_cast<TVistaScanConnection*>(Module().DevicesInfo.Item(0)); }
    // A configured scanner, the connection's active one.
    TVistaScanDDevice& AddDevice()
    {
        const IntfPtr<IXrayDeviceInstance> instance = module_->CreateDeviceInstance(VistaScanDeviceID);
        auto* device = static_cast<TVistaScanDDevice*>(static_cast<MxModuleBase::TXRayDeviceInstance*>(instance->GetInstanceObject()));
        Connection().SetActiveInstance(device);
        return *device;
    }

    void Script(const std::vector<std::string>& Lines)
    {
        std::ofstream out(folder_.PathOf("script.txt"));
        for (const std::string& line : Lines) out << line << "\n";
    }
    // A plate passes: active, transport, data, the images waiting, then idle again.
    static std::vector<std::string> OnePlatePasses(int32_t Images = 1)
    {
        const std::string waiting = "status 0400000" + std::to_string(Images) + " 2";
        return {"status 04000000 2", "status 06000000 3", "status 0E000000 3", waiting, "status 04000000"};
    }
    std::vector<std::string> Calls() const
    {
        std::vector<std::string> lines;
        std::ifstream in(folder_.PathOf("calls.log"));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    void Note(const std::string& Line) const { std::ofstream(folder_.PathOf("calls.log"), std::ios::app) << Line << "\n"; }
    static bool Contains(const std::vector<std::string>& Lines, const std::string& Line)
    {
        return std::find(Lines.begin(), Lines.end(), Line) != Lines.end();
    }
    static ptrdiff_t IndexOf(const std::vector<std::string>& Lines, const std::string& Line)
    {
        const auto at = std::find(Lines.begin(), Lines.end(), Line);
        return at == Lines.end() ? -1 : at - Lines.begin();
    }
    bool Logged(const std::string& Line) const { return Contains(link_.Log, Line); }

    // Runs Body on the scanning dialog once it shows (none: it closes by itself).
    static void WhenDialogShows(const std::function<void(TVistaScannerForm&)>& Body)
    {
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, poll, [poll, Body] {
            if (auto* form = dynamic_cast<TVistaScannerForm*>(QApplication::activeModalWidget()); form && form->isVisible()) {
                poll->stop();
                poll->deleteLater();
                Body(*form);
            }
        });
        poll->start(10);
    }

    testing_support::TTempFolder folder_{"vistascand"};
    testing_support::TScopedEnv config_{"XDG_CONFIG_HOME", folder_.PathOf("config")};
    testing_support::TScopedEnv registry_{"ORBENTA_REGISTRY_DIR", folder_.PathOf("registry")};
    testing_support::TScopedEnv script_{"FAKE_VISTASCAN_SCRIPT", folder_.PathOf("script.txt")};
    testing_support::TScopedEnv log_{"FAKE_VISTASCAN_LOG", folder_.PathOf("calls.log")};
    MxTest::TRecordingLink link_;
    MxTest::TRecordingHost host_;
    IntfPtr<IXRayModule> module_;
};

}  // namespace orbenta::MxSensVistaScanD::test
