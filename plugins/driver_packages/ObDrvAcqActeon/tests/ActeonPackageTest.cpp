// The Acteon package as the host meets it: the package loaded through the host's package loader,
// the stand-in for MAP2W in the installation's vendor folder map2w and the image folder in a
// private data folder. Its driver information, its settings dialog, an acquisition without MAP2W,
// plates handed to the host upright with the pixel size of their information files, a MAP2W that
// runs on for the next acquisition, one the user closes, the dialog that closes itself when not
// used, and image names an information file may not give.
#include <gtest/gtest.h>

#include <signal.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "acquisition/loader/VendorLibrary.h"
#include "acquisition/packages/DriverPackages.h"
#include "foundation/tests/TestSupport.h"
#include "imaging/core/ImageDataCore.h"
#include "model/records/ObImageData.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "plugins/driver_packages/ObDrvAcqActeon/Map2wProgram.h"
#include "plugins/driver_packages/ObDrvAcqActeon/tests/FakeMap2wPlate.h"
#include "plugins/driver_packages/common/tests/PackageDialogDriver.h"
#include "plugins/driver_packages/common/tests/PackageTestDoubles.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using ObDrvAcqActeon::Map2wProgramName;
using ObDrvAcqActeon::Map2wSdkName;
using ObDrvAcqActeon::test::FakeMap2wSample;
using ObDrvAcqBase::testing::TFakeAcquisitionMgr;
using ObDrvAcqBase::testing::TFakeAppIntf;
using ObDrvAcqBase::testing::WithModalDialog;

// The sequence of the fake with the open patient and the clinic's dentist; it notes when each
// image came.
class TPatientMgr : public TFakeAcquisitionMgr {
public:
    IntfPtr<IPersistentValues> GetDentist() override
    {
        IntfPtr<IPersistentValues> dentist = TPersistentValues::Create("TDentist");
        dentist->SetString("DENT_NAME", "Dr. Ada \"Doc\" Roe");
        return dentist;
    }
    IntfPtr<IPersistentValues> GetPatient() override
    {
        IntfPtr<IPersistentValues> patient = TPersistentValues::Create("TPatient");
        patient->SetString("PAT_PATIENTLINK", "P-17");
        patient->SetString("PAT_FIRSTNAME", "Jan");
        patient->SetString("PAT_LASTNAME", "Berg, van der");
        return patient;
    }
    void AddImage(IInterface* Sender, IPersistentValues* Image) override
    {
        TFakeAcquisitionMgr::AddImage(Sender, Image);
        Arrivals.push_back(Clock::now());
    }
    std::vector<Clock::time_point> Arrivals;
};

class ActeonPackageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orbenta::testing::TestApp();
        SetProgramDataVersion(DataModelVersion.Major, DataModelVersion.Minor);
        fs::create_directories(Root());
        fs::copy_file(OB_FAKE_MAP2W, Root() / Map2wProgramName, fs::copy_options::overwrite_existing);
        const std::string path = folder_.PathOf("ObDrvAcqActeon.so");
        fs::copy_file(OB_ACTEON_PACKAGE, path);
        fs::permissions(path, fs::perms(0755));
        packages_.SetFolder(folder_.Path().string());
        ASSERT_EQ(1, packages_.GetCount());
        ASSERT_TRUE(packages_.GetItem(0).Load(true));
        package_ = packages_.GetItem(0).Package;
        ASSERT_TRUE(package_);
    }
    void TearDown() override
    {
        // Freeing the package closes a MAP2W that still runs.
        package_.reset();
        packages_.Clear();
        EXPECT_EQ(0, ObDrvAcqActeon::FindRunningMap2w(Program()));
        fs::remove_all(fs::path(VendorSdkFolder(Map2wSdkName)).parent_path());
    }

    static fs::path Root() { return VendorSdkFolder(Map2wSdkName); }
    static std::string Program() { return (Root() / Map2wProgramName).string(); }
    std::string ImageFolder() const { return data_.PathOf("Orbenta/Acteon/PsPix-2") + "/"; }

    IntfPtr<IImageAcquireDriver> Driver() { return Supports<IImageAcquireDriver>(package_->GetDriver(0)); }

    void Plates(const std::string& Script) { std::ofstream(plates_) << Script; }

    // Acquire, with the dialog closed after a minute should the test go wrong.
    bool Acquire(IAcquisitionMgr* Mgr)
    {
        QWidget parent;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        });
        guard.start(60000);
        return Driver()->Acquire(nullptr, &parent, Mgr);
    }

    std::vector<std::string> Recorded()
    {
        for (int i = 0; i < 250 && !fs::exists(record_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::vector<std::string> lines;
        std::ifstream in(record_);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    std::vector<std::string> Messages(int32_t Level) const
    {
        std::vector<std::string> texts;
        for (const auto& line : host_->Log->Lines)
            if (line.Level == Level) texts.push_back(line.Text);
        return texts;
    }
    bool Logged(const std::string& Text) const
    {
        return std::any_of(host_->Log->Lines.begin(), host_->Log->Lines.end(),
                           [&](const auto& Line) { return Line.Text == Text; });
    }

    // The whole log, for a failure's message.
    std::string AllLines() const
    {
        std::string all;
        for (const auto& line : host_->Log->Lines) all += std::to_string(line.Level) + " " + line.Text + "\n";
        return all;
    }

    static std::string Status(QDialog& Dialog) { return Dialog.findChild<QLabel*>("pnStatusText")->text().toStdString(); }

    testing_support::TTempFolder folder_{"acteonpackage"};
    testing_support::TTempFolder data_{"acteondata"};
    testing_support::TTempFolder run_{"acteonrun"};
    std::string record_ = run_.PathOf("argv");
    std::string plates_ = run_.PathOf("plates");
    testing_support::TScopedEnv dataHome_{"XDG_DATA_HOME", data_.Path().string()};
    testing_support::TScopedEnv recordEnv_{"FAKE_MAP2W_RECORD", record_};
    testing_support::TScopedEnv platesEnv_{ObDrvAcqActeon::test::FakeMap2wPlatesVariable, plates_};
    IntfPtr<TFakeAppIntf> host_ = MakeIntf<TFakeAppIntf>();
    TDriverPackageManager packages_{host_.get()};
    IntfPtr<IDriverPackage> package_;
};

TEST_F(ActeonPackageTest, ThePackageOffersThePspix2DriverForIntraImages)
{
    EXPECT_EQ("Acteon", package_->GetPackageName());
    EXPECT_FALSE(package_->GetPackageFlag());
    EXPECT_EQ(0, package_->GetPackageOptions());
    ASSERT_EQ(1, package_->GetDriverCount());
    const IntfPtr<IImageAcquireDriver> driver = Driver();
    ASSERT_TRUE(driver);
    EXPECT_EQ("ActeonPspix2", driver->GetDriverId());
    EXPECT_EQ("Acteon PSPIX2", driver->GetDescription());
    EXPECT_TRUE(driver->CanConfigure());
    const IntfPtr<IPersistentValues> modalities = driver->GetDriverInfo()->GetValues("SupportedCategories", false);
    ASSERT_TRUE(modalities);
    ASSERT_EQ(1, modalities->GetCount());
    EXPECT_EQ("Intra", modalities->GetStringAt(0, ""));
}

TEST_F(ActeonPackageTest, TheSettingsDialogShowsTheDefaultsAndWritesOnlyWithOK)
{
    const IntfPtr<IPersistentValues> values = Driver()->GetDriverSettings();
    QWidget parent;
    bool ok = false;
    ASSERT_TRUE(WithModalDialog([&] { ok = Driver()->Configure(nullptr, &parent); }, "PsPix2CfgDlg", [&](QDialog& Dialog) {
        EXPECT_EQ("Acteon PSPIX2 configuration", Dialog.windowTitle().toStdString());
        EXPECT_EQ("", Dialog.findChild<QLineEdit*>("SdkPathEdit")->text().toStdString());
        EXPECT_EQ("16-bits", Dialog.findChild<QComboBox*>("BitsCb")->currentText().toStdString());
        EXPECT_FALSE(Dialog.findChild<QCheckBox*>("CenterWindowCk")->isChecked());
        EXPECT_FALSE(Dialog.findChild<QCheckBox*>("CloseIfNotUsedCk")->isChecked());
        auto* seconds = Dialog.findChild<QSpinBox*>("CloseTimeSe");
        EXPECT_EQ(60, seconds->value());
        EXPECT_EQ(5, seconds->minimum());
        EXPECT_EQ(120, seconds->maximum());
        Dialog.findChild<QLineEdit*>("SdkPathEdit")->setText("v2");
        Dialog.findChild<QComboBox*>("BitsCb")->setCurrentIndex(1);
        Dialog.findChild<QCheckBox*>("CenterWindowCk")->setChecked(true);
        Dialog.findChild<QCheckBox*>("CloseIfNotUsedCk")->setChecked(true);
        seconds->setValue(15);
    }, "OKBtn"));
    EXPECT_TRUE(ok);
    EXPECT_EQ("v2", values->GetString("SdkPath", ""));
    EXPECT_EQ(1, values->GetInteger("ImgBitsMode", -1));
    EXPECT_TRUE(values->GetBoolean("CenterWindow", false));
    EXPECT_TRUE(values->GetBoolean("CloseIfNotUsed", false));
    EXPECT_EQ(15000, values->GetInteger("CloseIfNotUsedTimeOut", 0));

    // A depth the list does not know shows "Default"; Cancel writes nothing.
    values->SetInteger("ImgBitsMode", 7);
    ASSERT_TRUE(WithModalDialog([&] { ok = Driver()->Configure(nullptr, &parent); }, "PsPix2CfgDlg", [&](QDialog& Dialog) {
        EXPECT_EQ(0, Dialog.findChild<QComboBox*>("BitsCb")->currentIndex());
        EXPECT_EQ(15, Dialog.findChild<QSpinBox*>("CloseTimeSe")->value());
        Dialog.findChild<QLineEdit*>("SdkPathEdit")->setText("elsewhere");
        Dialog.findChild<QSpinBox*>("CloseTimeSe")->setValue(90);
    }, "CancelBtn"));
    EXPECT_FALSE(ok);
    EXPECT_EQ("v2", values->GetString("SdkPath", ""));
    EXPECT_EQ(7, values->GetInteger("ImgBitsMode", -1));
    EXPECT_EQ(15000, values->GetInteger("CloseIfNotUsedTimeOut", 0));
}

TEST_F(ActeonPackageTest, TheFolderChoiceStartsInTheInstalledSdkFolderAndReplacesThePath)
{
    fs::create_directories(Root() / "v2");
    QWidget parent;
    ASSERT_TRUE(WithModalDialog([&] { Driver()->Configure(nullptr, &parent); }, "PsPix2CfgDlg", [&](QDialog& Dialog) {
        ASSERT_TRUE(WithModalDialog([&] { Dialog.findChild<QPushButton*>("BrowseBtn")->click(); }, "SdkFolderDlg",
                                    [&](QDialog& Choice) {
                                        auto& files = static_cast<QFileDialog&>(Choice);
                                        EXPECT_EQ("Select SDK folder", files.windowTitle().toStdString());
                                        EXPECT_EQ(fs::canonical(Root()),
                                                  fs::canonical(files.directory().absolutePath().toStdString()));
                                        files.selectFile(QString::fromStdString((Root() / "v2").string()));
                                        Choice.accept();
                                    }));
        EXPECT_EQ((Root() / "v2").string(), Dialog.findChild<QLineEdit*>("SdkPathEdit")->text().toStdString());
    }, "OKBtn"));
    EXPECT_EQ((Root() / "v2").string(), Driver()->GetDriverSettings()->GetString("SdkPath", ""));
}

TEST_F(ActeonPackageTest, WithoutMap2wTheDriverNamesTheMissingProgramAndOpensNoDialog)
{
    const struct {
        const char* SdkPath;
        std::string Error;
    } cases[] = {
        {"", "Acteon PSPIX-2 SDK not found (" + Program() +
                 ").\r\n\r\nThe Acteon SDK must be installed before you can used PSPIX-2."},
        {"v2", "Acteon PSPIX-2 SDK does not exist: " + (Root() / "v2" / Map2wProgramName).string()},
    };
    fs::remove(Program());
    fs::create_directories(Root() / "v2");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.SdkPath);
        host_->Log->Lines.clear();
        Driver()->GetDriverSettings()->SetString("SdkPath", c.SdkPath);
        const IntfPtr<TPatientMgr> mgr = MakeIntf<TPatientMgr>();
        bool dialogShown = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                dialogShown = true;
                modal->close();
            }
        });
        watch.start(5);
        EXPECT_FALSE(Acquire(mgr.get()));
        EXPECT_FALSE(dialogShown);
        EXPECT_EQ(std::vector<std::string>{c.Error}, Messages(3));
        EXPECT_TRUE(Logged("Creating Acteon PSPIX2 acquisition window..."));
        EXPECT_TRUE(mgr->Images.empty());
        EXPECT_FALSE(fs::exists(record_));
    }
}

TEST_F(ActeonPackageTest, PlatesReachTheHostUprightWithTheirPixelSizeAndMap2wServesTheNextAcquisition)
{
    constexpr int32_t kWidth = 5, kHeight = 4;
    Plates("plate scan1 5 4 25.5 30.25\nsleep 100\nplate scan2 5 4 25.5 30.25\n");
    const IntfPtr<TPatientMgr> mgr = MakeIntf<TPatientMgr>();
    mgr->Count = 2;
    mgr->DoneAfter = 2;
    ASSERT_TRUE(Acquire(mgr.get())) << AllLines();
    // "ImgBitsMode" absent: 16-bit images; the host's language 0x409; quotes dropped from names.
    EXPECT_EQ(Recorded(), (std::vector<std::string>{"/image_path", ImageFolder(), "/lang", "409", "/doctor",
                                                    "Dr. Ada Doc Roe", "/patient", "Jan van der Berg", "/output16"}));
    ASSERT_EQ(2u, mgr->Images.size());
    for (const IntfPtr<IPersistentValues>& values : mgr->Images) {
        const std::unique_ptr<TObImageData> image = TObImageData::CreateFromValues(values.get());
        TImageDataCore& core = image->GetCore();
        EXPECT_DOUBLE_EQ(25.5, core.GetImageRes().X);
        EXPECT_DOUBLE_EQ(30.25, core.GetImageRes().Y);
        // The buffer keeps the bottom row first: the plate's last row.
        const IntfPtr<IHvxMemoryIpp> buffer = image->GetIppBuffer();
        ASSERT_TRUE(buffer && buffer->GetData() != nullptr);
        ASSERT_EQ(kWidth, buffer->GetDimensions().X);
        ASSERT_EQ(kHeight, buffer->GetDimensions().Y);
        const auto* rows = static_cast<const uint8_t*>(buffer->GetData());
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                uint16_t value = 0;
                std::memcpy(&value, rows + size_t(y * buffer->GetStep() + 2 * x), 2);
                EXPECT_EQ(FakeMap2wSample(x, kHeight - 1 - y), value) << x << "," << y;
            }
    }
    EXPECT_TRUE(Logged("PixW/PixH: 25.5/30.25"));

    // MAP2W runs on: the next acquisition waits for plates at once and starts no second one.
    const pid_t running = ObDrvAcqActeon::FindRunningMap2w(Program());
    ASSERT_NE(0, running);
    fs::remove(record_);
    const IntfPtr<TPatientMgr> next = MakeIntf<TPatientMgr>();
    bool acquired = true;
    ASSERT_TRUE(WithModalDialog([&] { acquired = Acquire(next.get()); }, "ActeonAcqDlg", [&](QDialog& Dialog) {
        EXPECT_EQ("Expose now....!", Status(Dialog));
        // "CloseIfNotUsedTimeOut" absent: a minute.
        EXPECT_EQ(60000, Dialog.findChild<QTimer*>("CloseIfNotUsedTimer")->interval());
        EXPECT_FALSE(Dialog.findChild<QTimer*>("CloseIfNotUsedTimer")->isActive());
    }, "bnClose"));
    EXPECT_FALSE(acquired);
    EXPECT_TRUE(next->Images.empty());
    EXPECT_EQ(running, ObDrvAcqActeon::FindRunningMap2w(Program()));
    EXPECT_FALSE(fs::exists(record_));
    EXPECT_TRUE(Messages(3).empty()) << Messages(3)[0];
}

TEST_F(ActeonPackageTest, Map2wClosedByTheUserShowsDisconnectingForTheGraceTimeThenTheDialogCloses)
{
    const IntfPtr<TPatientMgr> mgr = MakeIntf<TPatientMgr>();
    bool acquired = true;
    Clock::duration disconnecting{};
    ASSERT_TRUE(WithModalDialog([&] { acquired = Acquire(mgr.get()); }, "ActeonAcqDlg", [&](QDialog& Dialog) {
        ASSERT_FALSE(Recorded().empty());
        const pid_t pid = ObDrvAcqActeon::FindRunningMap2w(Program());
        ASSERT_NE(0, pid);
        ::kill(pid, SIGTERM);
        ASSERT_TRUE(orbenta::testing::ProcessEventsUntil([&] { return Status(Dialog) == "Disconnecting"; }));
        const Clock::time_point start = Clock::now();
        ASSERT_TRUE(orbenta::testing::ProcessEventsUntil([&] { return !Dialog.isVisible(); }));
        disconnecting = Clock::now() - start;
    }));
    EXPECT_FALSE(acquired);
    // The grace time is 2000 ms, counted on the 500 ms ticks.
    EXPECT_GE(disconnecting, std::chrono::milliseconds(1400));
    EXPECT_TRUE(Messages(3).empty());
}

TEST_F(ActeonPackageTest, UnusedTheDialogClosesAfterItsTimeWhichEachImageStartsAgain)
{
    Driver()->GetDriverSettings()->SetBoolean("CloseIfNotUsed", true);
    Driver()->GetDriverSettings()->SetInteger("CloseIfNotUsedTimeOut", 1500);
    // The plate comes on the second tick, after about a second: the time starts again with it.
    Plates("plate scan1 20 20 30 30\n");
    const IntfPtr<TPatientMgr> mgr = MakeIntf<TPatientMgr>();
    mgr->DoneAfter = 5;
    EXPECT_FALSE(Acquire(mgr.get()));
    const Clock::time_point closed = Clock::now();
    ASSERT_EQ(1u, mgr->Images.size()) << AllLines();
    EXPECT_GE(closed - mgr->Arrivals[0], std::chrono::milliseconds(1400));

    // Without a plate it closes after its time alone.
    const IntfPtr<TPatientMgr> idle = MakeIntf<TPatientMgr>();
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(Acquire(idle.get()));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(1400));
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(5000));
    EXPECT_TRUE(idle->Images.empty());
}

TEST_F(ActeonPackageTest, AnImageNameOutsideTheImageFolderIsLoggedAndSkipped)
{
    std::ofstream(data_.PathOf("x.bmp")) << "BM";
    const struct {
        const char* Name;
        const char* File8;
        std::string Logged;
    } cases[] = {
        {"up.nfo", "../x.bmp", "Error handling image: The image \"../x.bmp\" is no file of the image folder"},
        {"link.nfo", "link.tif", "Error handling image: The image " + ImageFolder() + "link.tif is no regular file"},
    };
    const IntfPtr<TPatientMgr> mgr = MakeIntf<TPatientMgr>();
    ASSERT_TRUE(WithModalDialog([&] { Acquire(mgr.get()); }, "ActeonAcqDlg", [&](QDialog&) {
        fs::create_symlink(data_.PathOf("x.bmp"), ImageFolder() + "link.tif");
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Name);
            std::ofstream(ImageFolder() + c.Name) << "[acquisition]\nwidth=2\nheight=2\nFile8=" << c.File8 << "\n";
            EXPECT_TRUE(orbenta::testing::ProcessEventsUntil([&] { return Logged(c.Logged); }));
        }
    }, "bnClose"));
    EXPECT_TRUE(mgr->Images.empty());
    EXPECT_TRUE(Messages(3).empty());
}

}  // namespace
}  // namespace orbenta
