// What the viewer links' tests share: a private world for one test (data, cache and registry
// folders, the program allow-list, the fake viewer's record), the fake viewer copied under a
// vendor's name, the links made from settings text, a wait form driven while it shows, a host that
// takes the handed-over images, snapshots and xmllint's reading of written XML.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/loader/DummyConfigLink.h"
#include "foundation/settings/IniFileStorage.h"
#include "foundation/system/Processes.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/testing/EnglishTexts.h"
#include "foundation/tests/TestSupport.h"
#include "platform/rtl/IniFiles.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "plugins/ct_drivers/common/CtViewerLinks.h"
#include "plugins/ct_drivers/common/tests/CtTestFiles.h"
#include "plugins/xray_modules/common/PluginHost.h"

namespace orbenta::CtPlugin::viewer_tests {

// The host's side of the hand-over: the images it was given, with their details.
class TImageTakingLink : public TDummyConfigLink {
public:
    TImageTakingLink() : TDummyConfigLink(nullptr, nullptr) {}
    int32_t SaveImage(const TConfigLinkImage& Image) override
    {
        images.emplace_back(static_cast<const char*>(Image.Data), Image.Size);
        kinds.push_back(Image.Kind);
        pixelSizes.push_back(Image.PixelSize);
        times.push_back(Image.CreatedTime);
        toothCodes.push_back(Image.ToothCodes);
        return 1;
    }
    std::vector<std::string> images;
    std::vector<int32_t> kinds;
    std::vector<double> pixelSizes;
    std::vector<TDateTime> times;
    std::vector<std::string> toothCodes;
};

// What xmllint finds at XPath in File (its own reading of the file), without the line end.
inline std::string XmlQuery(const std::string& File, const std::string& XPath)
{
    const std::string out = File + ".xpath";
    TSpawnStreams streams;
    const int output = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    streams.Output = output;
    pid_t pid = 0;
    EXPECT_EQ(0, SpawnProcess({OB_XMLLINT, {"--xpath", XPath, File}}, {}, streams, pid));
    ::close(output);
    int32_t exitCode = -1;
    WaitForProcess(pid, exitCode);
    std::string text = ct_files::Content(out);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// Whether xmllint reads File as well-formed XML.
inline bool WellFormedXml(const std::string& File)
{
    int32_t exitCode = -1;
    return RunProcessToEnd({OB_XMLLINT, {"--noout", File}}, {}, exitCode) == 0 && exitCode == 0;
}

class TViewerLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orbenta::testing::TestApp();
        std::filesystem::create_directories(temp.PathOf("registry"));
    }

    std::string Folder(const std::string& Name)
    {
        const std::string path = temp.PathOf(Name) + "/";
        std::filesystem::create_directories(path);
        return path;
    }
    // A copy of the fake viewer as Folder/FileName.
    std::string Viewer(const std::string& Folder, const std::string& FileName)
    {
        std::filesystem::create_directories(Folder);
        const std::string path = Folder + "/" + FileName;
        std::filesystem::copy_file(OB_FAKE_CT_VIEWER, path, std::filesystem::copy_options::overwrite_existing);
        return path;
    }
    void Registry(const std::string& Hive, const std::string& Text)
    {
        std::ofstream(temp.PathOf("registry/" + Hive + ".ini"), std::ios::app) << Text;
    }
    // The link of ViewerId with the settings Ini (ini text).
    std::unique_ptr<TCtViewerLinkBase> Link(const std::string& ViewerId, const std::string& Ini = {})
    {
        TMemIniFile settings("", Ini);
        const IntfPtr<ISettingsStorage> storage = MakeIntf<TCustomIniFileStorage>(&settings, false);
        TSettingsObjectFactory* factory = GetCtViewersFactoryList().FindByName(ViewerId);
        EXPECT_NE(nullptr, factory) << ViewerId;
        std::unique_ptr<TObjectSettingsObject> object = factory->CreateFromStorage(*storage);
        auto* link = dynamic_cast<TCtViewerLinkBase*>(object.get());
        EXPECT_NE(nullptr, link);
        object.release();
        return std::unique_ptr<TCtViewerLinkBase>(link);
    }
    // The runs the fake viewer recorded: its path and arguments per run.
    std::vector<std::vector<std::string>> Runs() const { return ct_files::RecordedRuns(record); }
    // For a viewer that is not waited for.
    std::vector<std::vector<std::string>> RunsAfterAWhile(size_t Count = 1) const
    {
        for (int i = 0; i < 100 && Runs().size() < Count; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return Runs();
    }
    // Runs Action while Body works on the wait dialog Name once it shows.
    static void WithWaitForm(const char* Name, const std::function<void(QDialog&)>& Body, const std::function<void()>& Action)
    {
        int polls = 0;
        std::function<void()> poll = [&] {
            auto* form = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if ((form == nullptr || form->objectName() != Name) && ++polls < 1000) {
                QTimer::singleShot(10, poll);
                return;
            }
            ASSERT_NE(nullptr, form);
            Body(*form);
        };
        QTimer::singleShot(10, poll);
        Action();
    }
    // An asymmetric JPEG snapshot, 40 wide and 20 high, dark on the left, at 254 dots per inch
    // (100 micrometres a pixel).
    std::string Snapshot(const std::string& Name)
    {
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 10; ++x) image.setPixel(x, y, qRgb(0, 0, 0));
        image.setDotsPerMeterX(10000);
        image.setDotsPerMeterY(10000);
        const std::string path = temp.PathOf(Name);
        EXPECT_TRUE(image.save(QString::fromStdString(path), "JPEG"));
        return path;
    }
    // Whether Bytes are the snapshot read back upright: 40 x 20, dark on the left.
    static bool IsUprightSnapshot(const std::string& Bytes)
    {
        const QImage image = QImage::fromData(reinterpret_cast<const uchar*>(Bytes.data()), static_cast<int>(Bytes.size()), "JPEG");
        return image.size() == QSize(40, 20) && qGray(image.pixel(2, 10)) < 64 && qGray(image.pixel(37, 10)) > 192;
    }
    std::string PrivateTemp() const { return temp.PathOf("cache") + "/Orbenta/tmp"; }
    std::string DefaultTemp() const { return temp.PathOf("data") + "/Halvernix/Orbenta/CtTemp"; }

    TCoreTestDouble core;
    testing_support::TTempFolder temp{"ct-viewer-link"};
    std::string record = temp.PathOf("record.txt");
    testing_support::TScopedEnv recordEnv{"OB_FAKE_CT_VIEWER_RECORD", record};
    testing_support::TScopedEnv dataEnv{"XDG_DATA_HOME", temp.PathOf("data")};
    testing_support::TScopedEnv cacheEnv{"XDG_CACHE_HOME", temp.PathOf("cache")};
    testing_support::TScopedEnv registryEnv{"ORBENTA_REGISTRY_DIR", temp.PathOf("registry")};
    testing_support::TScopedProgramList programs{temp.PathOf("admin"), {}};
};

// The same with the library bound to a host that takes images (as the host binds a driver).
class TBoundViewerLinkTest : public TViewerLinkTest {
protected:
    void SetUp() override
    {
        TViewerLinkTest::SetUp();
        MxModuleBase::InitPluginHost(nullptr, &Host(), {"glob"});
        testing_support::ActivateEnglishGlobTexts();
    }
    void TearDown() override { MxModuleBase::DonePluginHost(); }
    virtual TImageTakingLink& Host() { return host; }

    TImageTakingLink host;
};

}  // namespace orbenta::CtPlugin::viewer_tests
