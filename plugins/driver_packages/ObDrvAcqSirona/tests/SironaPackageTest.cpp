// The Sirona package as the host meets it: the package loaded through the host's package loader,
// the stand-ins for SIDIIN and JW SDX in the installation's vendor folders. Its three drivers,
// the settings dialog with the SIDIIN form and its working copies, acquisitions through the SIDIIN
// demonstration and the JW SDX component handed to the host upright with their pixel sizes, the
// image types per modality, and a link number that starts nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "acquisition/loader/VendorLibrary.h"
#include "acquisition/packages/DriverPackages.h"
#include "foundation/tests/TestSupport.h"
#include "imaging/core/ImageDataCore.h"
#include "model/records/ObImageData.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "plugins/driver_packages/ObDrvAcqSirona/JwSdxDriver.h"
#include "plugins/driver_packages/ObDrvAcqSirona/SidiinDriver.h"
#include "plugins/driver_packages/ObDrvAcqSirona/tests/FakeSironaPicture.h"
#include "plugins/driver_packages/common/tests/PackageDialogDriver.h"
#include "plugins/driver_packages/common/tests/PackageTestDoubles.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;
using ObDrvAcqBase::testing::TFakeAcquisitionMgr;
using ObDrvAcqBase::testing::TFakeAppIntf;
using ObDrvAcqBase::testing::WithModalDialog;
using ObDrvAcqSirona::test::FakeSironaSample;

class TPatientMgr : public TFakeAcquisitionMgr {
public:
    IntfPtr<IPersistentValues> GetPatient() override
    {
        IntfPtr<IPersistentValues> patient = TPersistentValues::Create("TPatient");
        patient->SetString("PAT_PATIENTLINK", "P-17");
        patient->SetString("PAT_FIRSTNAME", "Anna");
        patient->SetString("PAT_LASTNAME", "Berg");
        return patient;
    }
};

class SironaPackageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orbenta::testing::TestApp();
        SetProgramDataVersion(DataModelVersion.Major, DataModelVersion.Minor);
        for (const char* sdk : {ObDrvAcqSirona::SidiinSdkName, ObDrvAcqSirona::JwSdxSdkName})
            fs::create_directories(VendorSdkFolder(sdk));
        fs::copy_file(OB_FAKE_SIDIIN, SidiinProgram(), fs::copy_options::overwrite_existing);
        fs::copy_file(OB_FAKE_JWSDX, JwSdxLibrary(), fs::copy_options::overwrite_existing);
        const std::string path = folder_.PathOf("ObDrvAcqSirona.so");
        fs::copy_file(OB_SIRONA_PACKAGE, path);
        fs::permissions(path, fs::perms(0755));
        packages_.SetFolder(folder_.Path().string());
        ASSERT_EQ(1, packages_.GetCount());
        ASSERT_TRUE(packages_.GetItem(0).Load(true));
        package_ = packages_.GetItem(0).Package;
        ASSERT_TRUE(package_);
    }
    void TearDown() override
    {
        package_.reset();
        packages_.Clear();
        fs::remove_all(fs::path(VendorSdkFolder(ObDrvAcqSirona::SidiinSdkName)).parent_path());
    }

    static std::string SidiinProgram()
    {
        return VendorSdkFolder(ObDrvAcqSirona::SidiinSdkName) + "/" + ObDrvAcqSirona::SidiinProgramName;
    }
    static std::string JwSdxLibrary()
    {
        return VendorSdkFolder(ObDrvAcqSirona::JwSdxSdkName) + "/" + ObDrvAcqSirona::JwSdxFileName;
    }
    IntfPtr<IImageAcquireDriver> Driver(int32_t Index) { return Supports<IImageAcquireDriver>(package_->GetDriver(Index)); }
    IPersistentValues& Settings(int32_t Index) { return *Driver(Index)->GetDriverSettings(); }

    // Acquire, with the dialogs closed after a minute should the test go wrong; a demonstration
    // window that shows is answered with Acquire.
    bool Acquire(int32_t Index, IAcquisitionMgr* Mgr, int* DemoWindows = nullptr)
    {
        QWidget parent;
        QTimer guard, demo;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        });
        QObject::connect(&demo, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || !modal->isVisible() || modal->objectName() != "SironaSidiinDemoAcqForm") return;
            if (DemoWindows != nullptr) ++*DemoWindows;
            modal->findChild<QPushButton*>("AcquireBtn")->click();
        });
        guard.start(60000);
        demo.start(10);
        return Driver(Index)->Acquire(nullptr, &parent, Mgr);
    }

    std::vector<std::string> Messages(int32_t Level) const
    {
        std::vector<std::string> texts;
        for (const auto& line : host_->Log->Lines)
            if (line.Level == Level) texts.push_back(line.Text);
        return texts;
    }
    std::string AllLines() const
    {
        std::string all;
        for (const auto& line : host_->Log->Lines) all += std::to_string(line.Level) + " " + line.Text + "\n";
        return all;
    }
    std::vector<std::string> Lines(const std::string& File) const
    {
        std::vector<std::string> lines;
        std::ifstream in(File);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    testing_support::TTempFolder folder_{"sironapackage"};
    testing_support::TTempFolder run_{"sironarun"};
    std::string sidiinRecord_ = run_.PathOf("sidiin");
    std::string jwRecord_ = run_.PathOf("jwsdx");
    testing_support::TScopedEnv cacheHome_{"XDG_CACHE_HOME", run_.PathOf("cache")};
    testing_support::TScopedEnv sidiinEnv_{"FAKE_SIDIIN_RECORD", sidiinRecord_};
    testing_support::TScopedEnv jwEnv_{"FAKE_JWSDX_RECORD", jwRecord_};
    IntfPtr<TFakeAppIntf> host_ = MakeIntf<TFakeAppIntf>();
    TDriverPackageManager packages_{host_.get()};
    IntfPtr<IDriverPackage> package_;
};

TEST_F(SironaPackageTest, ThePackageOffersOrthophosXiosAndXiosPlus)
{
    EXPECT_EQ("Sirona", package_->GetPackageName());
    EXPECT_FALSE(package_->GetPackageFlag());
    EXPECT_EQ(0, package_->GetPackageOptions());
    const struct {
        const char* Id;
        const char* Description;
        std::vector<std::string> Modalities;
    } drivers[] = {
        {"SironaOrthophos", "Sirona Orthophos", {"Pan", "Ceph", "Tomo", "Occl"}},
        {"SironaXios", "Sirona Xios", {"Intra"}},
        {"SironaXiosPlus", "Sirona Xios+", {"Intra"}},
    };
    ASSERT_EQ(3, package_->GetDriverCount());
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(drivers[i].Id);
        const IntfPtr<IImageAcquireDriver> driver = Driver(i);
        ASSERT_TRUE(driver);
        EXPECT_EQ(drivers[i].Id, driver->GetDriverId());
        EXPECT_EQ(drivers[i].Description, driver->GetDescription());
        EXPECT_TRUE(driver->CanConfigure());
        const IntfPtr<IPersistentValues> modalities = driver->GetDriverInfo()->GetValues("SupportedCategories", false);
        ASSERT_TRUE(modalities);
        std::vector<std::string> names;
        for (int32_t m = 0; m < modalities->GetCount(); ++m) names.push_back(modalities->GetStringAt(m, ""));
        EXPECT_EQ(drivers[i].Modalities, names);
    }
}

TEST_F(SironaPackageTest, TheSettingsDialogWritesTheLinkAndTheSidiinFormsCopiesOnlyWithOK)
{
    IPersistentValues& values = Settings(1);
    values.SetInteger("SdkUsed", 5);
    QWidget parent;
    bool ok = false;
    const auto configure = [&] { ok = Driver(1)->Configure(nullptr, &parent); };
    ASSERT_TRUE(WithModalDialog(configure, "SironaCfgDlg", [&](QDialog& Dialog) {
        EXPECT_EQ("Select Sirona SDK", Dialog.findChild<QGroupBox*>("AcqGroup")->title().toStdString());
        EXPECT_TRUE(Dialog.findChild<QRadioButton*>("UseSidiinCk")->isChecked());
        EXPECT_EQ("Setup...", Dialog.findChild<QPushButton*>("SetupSidiinSdkBtn")->text().toStdString());
        // A confirmed form changes the working copies.
        EXPECT_TRUE(WithModalDialog([&] { Dialog.findChild<QPushButton*>("SetupSidiinSdkBtn")->click(); },
                                    "SidiinCfgForm", [](QDialog& Form) {
            EXPECT_EQ("Sidexis SIDIIN configuration", Form.windowTitle().toStdString());
            EXPECT_EQ("2000", Form.findChild<QLineEdit*>("WaitTimeEdit")->text().toStdString());
            EXPECT_EQ("TIF", Form.findChild<QLineEdit*>("FileFormatEdit")->text().toStdString());
            EXPECT_EQ("Leave blank for auto detect",
                      Form.findChild<QLineEdit*>("DatapathEdit")->placeholderText().toStdString());
            EXPECT_TRUE(Form.findChild<QCheckBox*>("Utf8Ck")->isChecked());
            EXPECT_EQ("Enable simulation", Form.findChild<QCheckBox*>("DemoModeCk")->text().toStdString());
            Form.findChild<QLineEdit*>("WaitTimeEdit")->setText("750");
            Form.findChild<QCheckBox*>("DemoModeCk")->setChecked(true);
        }, "OKBtn"));
        // A cancelled one changes nothing.
        EXPECT_TRUE(WithModalDialog([&] { Dialog.findChild<QPushButton*>("SetupSidiinSdkBtn")->click(); },
                                    "SidiinCfgForm", [](QDialog& Form) {
            EXPECT_EQ("750", Form.findChild<QLineEdit*>("WaitTimeEdit")->text().toStdString());
            Form.findChild<QLineEdit*>("WaitTimeEdit")->setText("9");
        }, "CancelBtn"));
    }, "OKBtn"));
    EXPECT_TRUE(ok);
    EXPECT_EQ(1, values.GetInteger("SdkUsed", -1));
    EXPECT_EQ(750, values.GetInteger("WaitTimeBetween", 0));
    EXPECT_TRUE(values.GetBoolean("DemoMode", false));

    // Cancel of the dialog drops what a confirmed form changed.
    ASSERT_TRUE(WithModalDialog(configure, "SironaCfgDlg", [&](QDialog& Dialog) {
        Dialog.findChild<QRadioButton*>("UseJwSdxCk")->setChecked(true);
        EXPECT_TRUE(WithModalDialog([&] { Dialog.findChild<QPushButton*>("SetupSidiinSdkBtn")->click(); },
                                    "SidiinCfgForm", [](QDialog& Form) {
            Form.findChild<QLineEdit*>("WaitTimeEdit")->setText("100");
        }, "OKBtn"));
    }, "CancelBtn"));
    EXPECT_FALSE(ok);
    EXPECT_EQ(1, values.GetInteger("SdkUsed", -1));
    EXPECT_EQ(750, values.GetInteger("WaitTimeBetween", 0));

    // The JW SDX choice is kept as 0.
    ASSERT_TRUE(WithModalDialog(configure, "SironaCfgDlg", [&](QDialog& Dialog) {
        Dialog.findChild<QRadioButton*>("UseJwSdxCk")->setChecked(true);
    }, "OKBtn"));
    EXPECT_EQ(0, values.GetInteger("SdkUsed", -1));
}

TEST_F(SironaPackageTest, AWaitTimeThatIsNoNumberKeepsTheSidiinFormOpen)
{
    QWidget parent;
    ASSERT_TRUE(WithModalDialog([&] { Driver(0)->Configure(nullptr, &parent); }, "SironaCfgDlg", [&](QDialog& Dialog) {
        EXPECT_TRUE(WithModalDialog([&] { Dialog.findChild<QPushButton*>("SetupSidiinSdkBtn")->click(); },
                                    "SidiinCfgForm", [](QDialog& Form) {
            Form.findChild<QLineEdit*>("WaitTimeEdit")->setText("abc");
            Form.findChild<QPushButton*>("OKBtn")->click();
            EXPECT_TRUE(Form.isVisible());
        }, "CancelBtn"));
    }, "OKBtn"));
    EXPECT_EQ(std::vector<std::string>{"'abc' is not a valid integer value"}, Messages(3));
    EXPECT_EQ(2000, Settings(0).GetInteger("WaitTimeBetween", 2000));
}

TEST_F(SironaPackageTest, WithoutTheJwSdxComponentItsSetupNamesTheMissingFile)
{
    fs::remove(JwSdxLibrary());
    QWidget parent;
    ASSERT_TRUE(WithModalDialog([&] { Driver(1)->Configure(nullptr, &parent); }, "SironaCfgDlg", [&](QDialog& Dialog) {
        Dialog.findChild<QPushButton*>("SetupJxSdkBtn")->click();
    }, "CancelBtn"));
    const std::vector<std::string> errors = Messages(3);
    ASSERT_EQ(1u, errors.size()) << AllLines();
    EXPECT_EQ(0u, errors[0].find("Error loading DLL: jwsdx.so\r\n\r\n")) << errors[0];
    EXPECT_NE(std::string::npos, errors[0].find(JwSdxLibrary())) << errors[0];
    EXPECT_FALSE(fs::exists(jwRecord_));
}

TEST_F(SironaPackageTest, TheSidiinDemonstrationDeliversEachImageOfTheSequence)
{
    IPersistentValues& values = Settings(1);
    values.SetBoolean("DemoMode", true);
    values.SetInteger("WaitTimeBetween", 0);
    const IntfPtr<TPatientMgr> mgr = MakeIntf<TPatientMgr>();
    mgr->Count = 2;
    mgr->DoneAfter = 2;
    int windows = 0;
    ASSERT_TRUE(Acquire(1, mgr.get(), &windows)) << AllLines();
    EXPECT_EQ(2, windows);
    ASSERT_EQ(2u, mgr->Images.size());
    for (const IntfPtr<IPersistentValues>& image : mgr->Images) {
        const std::unique_ptr<TObImageData> data = TObImageData::CreateFromValues(image.get());
        const IntfPtr<IHvxMemoryIpp> buffer = data->GetIppBuffer();
        ASSERT_TRUE(buffer);
        EXPECT_EQ(1200, buffer->GetDimensions().X);
        EXPECT_EQ(1100, buffer->GetDimensions().Y);
        EXPECT_DOUBLE_EQ(40, data->GetCore().GetImageRes().X);
        EXPECT_DOUBLE_EQ(40, data->GetCore().GetImageRes().Y);
    }
    EXPECT_TRUE(Messages(3).empty()) << AllLines();
    EXPECT_FALSE(fs::exists(sidiinRecord_));
}

TEST_F(SironaPackageTest, TheSidiinProgramGetsTheImageTypeOfTheModality)
{
    Settings(0).SetInteger("WaitTimeBetween", 0);
    const struct {
        const char* Modality;
        const char* Type;
    } cases[] = {{"Pan", "Type=XP\r"}, {"ceph", "Type=XC\r"}, {"tomo", "Type=XI\r"}, {"Occl", "Type=XI\r"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Modality);
        const IntfPtr<TPatientMgr> mgr = MakeIntf<TPatientMgr>();
        mgr->Modality = c.Modality;
        ASSERT_TRUE(Acquire(0, mgr.get())) << AllLines();
        EXPECT_EQ(1u, mgr->Images.size());
        const std::vector<std::string> input = Lines(sidiinRecord_ + ".in");
        EXPECT_NE(input.end(), std::find(input.begin(), input.end(), c.Type));
        EXPECT_NE(input.end(), std::find(input.begin(), input.end(), "LastName=Berg\r"));
    }
    EXPECT_EQ(4u, Lines(sidiinRecord_).size());
}

TEST_F(SironaPackageTest, JwSdxImagesReachTheHostUprightWithTheHeadersPixelSize)
{
    Settings(2).SetInteger("SdkUsed", 0);
    const IntfPtr<TPatientMgr> mgr = MakeIntf<TPatientMgr>();
    mgr->Count = 2;
    mgr->DoneAfter = 2;
    ASSERT_TRUE(Acquire(2, mgr.get())) << AllLines();
    ASSERT_EQ(2u, mgr->Images.size());
    const std::unique_ptr<TObImageData> image = TObImageData::CreateFromValues(mgr->Images[0].get());
    EXPECT_NEAR(40.0, image->GetCore().GetImageRes().X, 0.01);
    const IntfPtr<IHvxMemoryIpp> buffer = image->GetIppBuffer();
    ASSERT_TRUE(buffer && buffer->GetData() != nullptr);
    ASSERT_EQ(40, buffer->GetDimensions().X);
    ASSERT_EQ(30, buffer->GetDimensions().Y);
    // The buffer keeps the bottom row first.
    const auto* rows = static_cast<const uint8_t*>(buffer->GetData());
    EXPECT_EQ(FakeSironaSample(0, 29, 40, 30), rows[0]);
    EXPECT_EQ(FakeSironaSample(39, 0, 40, 30), rows[29 * buffer->GetStep() + 39]);
    EXPECT_EQ((std::vector<std::string>{"CheckVersion", "Initialize Orbenta", "SetType 1", "Acquire", "Acquire"}),
              Lines(jwRecord_));
}

TEST_F(SironaPackageTest, AnUnknownLinkStartsNothingUntilAbort)
{
    Settings(1).SetInteger("SdkUsed", 3);
    const IntfPtr<TPatientMgr> mgr = MakeIntf<TPatientMgr>();
    bool acquired = true;
    ASSERT_TRUE(WithModalDialog([&] { acquired = Acquire(1, mgr.get()); }, "SironaAcqDlg", [&](QDialog& Dialog) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (std::chrono::steady_clock::now() < until) QApplication::processEvents();
        EXPECT_EQ("Abort", Dialog.findChild<QPushButton*>("AbortBtn")->text().toStdString());
    }, "AbortBtn"));
    EXPECT_FALSE(acquired);
    EXPECT_TRUE(mgr->Images.empty());
    EXPECT_FALSE(fs::exists(sidiinRecord_));
    EXPECT_FALSE(fs::exists(jwRecord_));
    EXPECT_TRUE(Messages(3).empty());
}

}  // namespace
}  // namespace orbenta
