// The Kodak package as the host meets it: loaded through the host's package loader, the fake GIP
// SDK in the installation's vendor folder gip. Its drivers and their buttons, the settings
// dialogs (what they show, what OK writes, that Cancel writes nothing), an RVG exposure handed to
// the host with its pixel size, and a package that loads no SDK while unused. Beside it the
// pieces the package is made of: the SDK image as image data and the imaging program's command.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

#include "acquisition/loader/VendorLibrary.h"
#include "acquisition/packages/DriverPackages.h"
#include "foundation/testing/EnglishTexts.h"
#include "foundation/tests/TestSupport.h"
#include "imaging/core/ImageDataCore.h"
#include "model/records/AcquisitionValues.h"
#include "model/records/ObImageData.h"
#include "platform/rtl/DateTime.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakGipImageData.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakGipRecords.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakGipSdk.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakPackageDrivers.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakRvgAcqDlg.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophy/TrophyAcqSdkDrv.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophy/TrophyTaskQueue.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophy/tests/FakeTrophy.h"
#include "plugins/driver_packages/common/tests/PackageDialogDriver.h"
#include "plugins/driver_packages/common/tests/PackageTestDoubles.h"
#include "tests/fakesdk/FakeImages.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;
using ObDrvAcqBase::testing::TFakeAcquisitionMgr;
using ObDrvAcqBase::testing::TFakeAppIntf;
using ObDrvAcqBase::testing::WithModalDialog;
using namespace ObDrvAcqKodak;

// A sequence for the open patient.
class TPatientMgr : public TFakeAcquisitionMgr {
public:
    // Builds a new value set on each call. In the Trophy acquire request the link P-17 comes back
    // as the patient's id, Jan as the given name and Berg as the family name, so the request
    // checks depend on these three values.
    IntfPtr<IPersistentValues> GetPatient() override
    {
        IntfPtr<IPersistentValues> patient = TPersistentValues::Create("TPatient");
        patient->SetString("PAT_PATIENTLINK", "P-17");
        patient->SetString("PAT_FIRSTNAME", "Jan");
        patient->SetString("PAT_LASTNAME", "Berg");
        return patient;
    }
};

// Runs each test against a copy of the built package in a temporary folder, loaded through
// TDriverPackageManager as the host does it. The fake SDKs are steered by script files named in
// environment variables and leave their traces in files, which Calls and AcquireRequests read
// back.
class KodakPackageTest : public ::testing::Test {
protected:
    // A failed ASSERT in here ends SetUp and skips the test body, while TearDown still runs and
    // clears what was set up so far.
    void SetUp() override
    {
        orbenta::testing::TestApp();
        SetProgramDataVersion(DataModelVersion.Major, DataModelVersion.Minor);
        fs::create_directories(VendorSdkFolder(GipSdkFolderName));
        // The fake takes the file name the package looks for. Overwriting lets the test start even
        // when an earlier run was stopped before its TearDown.
        fs::copy_file(OB_FAKE_GIP_SDK, VendorSdkFolder(GipSdkFolderName) + "/" + GipSdkFileName,
                      fs::copy_options::overwrite_existing);
        // The script a test gets when it does nothing about it; a test that needs another image
        // rewrites this file before it acquires.
        folder_.WriteFile("script", "image 1\n");
        const std::string path = folder_.PathOf("ObDrvAcqKodak.so");
        // The package is the one driver package in this folder, which the count of 1 below relies
        // on; script and log files beside it must not look like packages.
        fs::copy_file(OB_KODAK_PACKAGE, path);
        fs::permissions(path, fs::perms(0755));
        packages_.SetFolder(folder_.Path().string());
        ASSERT_EQ(1, packages_.GetCount());
        ASSERT_TRUE(packages_.GetItem(0).Load(true));
        package_ = packages_.GetItem(0).Package;
        ASSERT_TRUE(package_);
    }
    // Lets go in the reverse order of SetUp: the test's own reference to the package goes before
    // the manager's entries, because the object's code lives in the library the manager loaded.
    void TearDown() override
    {
        package_.reset();
        packages_.Clear();
        // Removes the folder above gip, so whatever lies beside gip is deleted with it.
        fs::remove_all(fs::path(VendorSdkFolder(GipSdkFolderName)).parent_path());
        // InstallTrophy sets these for the whole process, so they would reach the next test. For a
        // test that never set them, unsetting does nothing.
        for (const char* name : {FakeTrophyScriptVariable, FakeTrophyRecordVariable, FakeTaskQueueScriptVariable})
            ::unsetenv(name);
    }

    // Index is the position the first test pins down: 1 is the Pano/Ceph/Ct unit, 2 the RVG, 4 the
    // imaging program. Tests ask anew for every step and rely on finding the settings they changed
    // through an earlier pointer.
    IntfPtr<IImageAcquireDriver> Driver(int32_t Index)
    {
        return Supports<IImageAcquireDriver>(package_->GetDriver(Index));
    }
    // The lines the fake GIP SDK logged, in the order of its calls. A log that was never created
    // cannot be opened and gives an empty list, which is how tests see that the SDK was not
    // touched.
    std::vector<std::string> Calls() const
    {
        std::ifstream in(folder_.PathOf("calls"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // The fake Trophy acquisition library and task queue in the vendor folder trophy, with Script.
    void InstallTrophy(const std::string& Script)
    {
        // Has to run before the first acquisition, since the library files, the scripts and the
        // record folder must be there when the driver loads the SDK.
        const fs::path trophy = VendorSdkFolder(TrophySdkFolder);
        fs::create_directories(trophy);
        fs::copy_file(OB_FAKE_TROPHY_ACQUISITION, trophy / TrophyAcquisitionFile, fs::copy_options::overwrite_existing);
        fs::copy_file(OB_FAKE_TROPHY_TASKQUEUE, trophy / TrophyTaskQueueFile, fs::copy_options::overwrite_existing);
        // Created up front because AcquireRequests walks this folder and the directory iterator
        // throws when it does not exist. That method is therefore only for tests that called
        // InstallTrophy.
        fs::create_directories(folder_.PathOf("trophy-record"));
        ::setenv(FakeTrophyScriptVariable, folder_.WriteFile("trophy-script", Script).c_str(), 1);
        ::setenv(FakeTrophyRecordVariable, folder_.PathOf("trophy-record").c_str(), 1);
        ::setenv(FakeTaskQueueScriptVariable, folder_.WriteFile("queue-script", "").c_str(), 1);
    }
    // The "acquire" requests the Trophy library was sent, in order.
    std::vector<std::string> AcquireRequests() const
    {
        std::vector<fs::path> files;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder_.PathOf("trophy-record")))
            if (entry.path().filename().string().ends_with("-acquire.xml")) files.push_back(entry.path());
        // Directory order is unspecified, so the files are sorted by the number their names begin
        // with. Compared as numbers, 2-acquire.xml comes before 10-acquire.xml; compared as text
        // it would come after. A name without a leading number makes stoi throw.
        std::sort(files.begin(), files.end(), [](const fs::path& A, const fs::path& B) {
            return std::stoi(A.filename().string()) < std::stoi(B.filename().string());
        });
        std::vector<std::string> requests;
        for (const fs::path& file : files) {
            std::ifstream in(file);
            requests.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return requests;
    }
    // Counts lines equal to Line as a whole, so a call logged with arguments is only found when
    // the arguments are given too.
    int CallCount(const std::string& Line) const
    {
        const std::vector<std::string> calls = Calls();
        return static_cast<int>(std::count(calls.begin(), calls.end(), Line));
    }
    // The texts of log lines from level 2 up. The tests stream them into failure messages, so that
    // a failed Acquire shows what the user would have been told.
    std::vector<std::string> Boxes() const
    {
        std::vector<std::string> texts;
        for (const auto& line : host_->Log->Lines)
            if (line.Level >= 2) texts.push_back(line.Text);
        return texts;
    }

    // Declared first because the next two members take paths from it while they are constructed;
    // being destroyed last, it also outlives everything that uses those paths.
    testing_support::TTempFolder folder_{"kodakpackage"};
    // Set by the member initialiser, thus before SetUp loads the package, and in force for the
    // whole life of the fixture.
    testing_support::TScopedEnv script_{"OB_FAKE_GIP_SCRIPT", folder_.PathOf("script")};
    testing_support::TScopedEnv log_{"OB_FAKE_GIP_LOG", folder_.PathOf("calls")};
    IntfPtr<TFakeAppIntf> host_ = MakeIntf<TFakeAppIntf>();
    // Holds a plain pointer from host_, which is why host_ is declared before it and destroyed
    // after it.
    TDriverPackageManager packages_{host_.get()};
    IntfPtr<IDriverPackage> package_;
};

// Fixes the order of the drivers as well as their ids, since the other tests address drivers by
// position, and checks that listing and describing them does not load a vendor library.
TEST_F(KodakPackageTest, ThePackageListsItsDriversInOrderAndLoadsNoSdkWhileUnused)
{
    EXPECT_EQ("Kodak", package_->GetPackageName());
    EXPECT_TRUE(package_->GetPackageFlag());
    EXPECT_EQ(0, package_->GetPackageOptions());
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"KodakCTImageMgr", "CareStream CT image manager"},
        {"KodakPanoCeph", "Carestream Pano/Ceph/Ct"},
        {"KodakRVG", "Carestream RVG"},
        {"KodakCameraInstalledTrophyAcq", "Carestream Camera (Trophy Acq SDK)"},
        {"KodakImaging", "Carestream Vozeduz"},
        {"TrophyAcq", "CareStream Io/Pan/Ceph (Trophy Acquisition)"},
        {"KodakTrophyCR", "CareStream CR (Trophy Acquisition)"}};
    // An ASSERT, because the loop below indexes expected by driver number and a longer driver list
    // would read past its end.
    ASSERT_EQ(static_cast<int32_t>(expected.size()), package_->GetDriverCount());
    for (int32_t i = 0; i < package_->GetDriverCount(); ++i) {
        const IntfPtr<IDriver> driver = package_->GetDriver(i);
        EXPECT_EQ(expected[i].first, driver->GetDriverId()) << i;
        EXPECT_EQ(expected[i].second, driver->GetDescription()) << i;
        // The result is dropped on purpose: the call is here so that the empty log at the end also
        // covers asking a driver for its information.
        driver->GetDriverInfo();
    }
    EXPECT_TRUE(Supports<ICtImageMgrDriver>(package_->GetDriver(0)));
    EXPECT_TRUE(package_->GetDriver(1)->CanConfigure());
    EXPECT_TRUE(package_->GetDriver(2)->CanConfigure());
    EXPECT_FALSE(package_->GetDriver(4)->CanConfigure());
    // The imaging driver has no settings dialog, so Configure must return at once with false, even
    // without a parent or owner handle.
    EXPECT_FALSE(package_->GetDriver(4)->Configure(nullptr, nullptr));
    // Freed unused: no SDK was ever loaded, so none is let go either.
    package_.reset();
    // The log is read only after the package is unloaded, so a call made during unloading would be
    // seen as well. TearDown later repeats both steps on members that are already empty.
    packages_.Clear();
    EXPECT_TRUE(Calls().empty());
}

TEST_F(KodakPackageTest, EachDriverOffersItsButtonsInThreeSizesAndItsModalities)
{
    // Buttons and modalities are listed apart because they can differ: the imaging driver, index
    // 4, has a single Intra button but supports three modalities.
    struct TCase {
        int32_t Index;
        std::vector<std::string> Buttons;
        std::vector<std::string> Modalities;
    };
    for (const TCase& c : {TCase{1, {"Pan", "Ceph", "Ct"}, {"Pan", "Ceph", "Ct"}}, TCase{2, {"Intra"}, {"Intra"}},
                           TCase{4, {"Intra"}, {"Intra", "Pan", "Ceph"}}}) {
        SCOPED_TRACE(c.Index);
        const IntfPtr<IPersistentValues> info = Driver(c.Index)->GetDriverInfo();
        const IntfPtr<IPersistentValues> buttons = info->GetValues("AcquireButtons", false);
        ASSERT_TRUE(buttons);
        // Checked with ASSERT before the loop, which uses the button number as an index into the
        // expected names.
        ASSERT_EQ(static_cast<int32_t>(c.Buttons.size()), buttons->GetCount());
        for (int32_t b = 0; b < buttons->GetCount(); ++b) {
            TAcquireButtonDef def;
            def.SetValues(buttons->GetValuesAt(b, false).get(), false);
            EXPECT_EQ(c.Buttons[b], def.GetAcquireCategory());
            EXPECT_TRUE(def.GetAutoClose());
            EXPECT_EQ("", def.GetAcquirePosition());
            const IntfPtr<IPersistentValues> images = def.GetButtonImages();
            ASSERT_EQ(3, images->GetCount());
            // The three images come in rising size: 16 + 8 * i gives widths of 16, 24 and 32 for i
            // = 0, 1, 2.
            for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(16 + 8 * i, images->GetValuesAt(i, false)->GetInteger("ImageWidth", 0));
        }
        const IntfPtr<IPersistentValues> modalities = info->GetValues("SupportedCategories", false);
        ASSERT_EQ(static_cast<int32_t>(c.Modalities.size()), modalities->GetCount());
        // The order counts here too, since entries are compared position by position.
        for (int32_t m = 0; m < modalities->GetCount(); ++m) EXPECT_EQ(c.Modalities[m], modalities->GetStringAt(m, ""));
    }
}

TEST_F(KodakPackageTest, TheRvgDialogShowsTheStoredSdkAndWritesOnlyWithOk)
{
    const IntfPtr<IPersistentValues> settings = Driver(2)->GetDriverSettings();
    // 0 stands for the GIP SDK, the first entry of the type box. It is stored explicitly because a
    // device without this value uses 1.
    settings->SetInteger("SdkUsed", 0);
    QWidget parent;
    // Starts as true so that the false expected after Cancel can only come from Configure.
    bool ok = true;
    // Cancel after changing every control writes nothing.
    ASSERT_TRUE(WithModalDialog([&] { ok = Driver(2)->Configure(nullptr, &parent); }, "KodakRvgConfigForm",
                                [&](QDialog& Dialog) {
                                    EXPECT_EQ("Kodak RVG Configuration", Dialog.windowTitle().toStdString());
                                    // Controls are looked up by object name, so renaming one in
                                    // the dialog makes findChild return null and breaks this test.
                                    auto* type = Dialog.findChild<QComboBox*>("KodakSdkTypeCb");
                                    EXPECT_EQ("GIP", type->currentText().toStdString());
                                    EXPECT_FALSE(Dialog.findChild<QToolButton*>("SelectSdkPathBtn")->isVisible());
                                    // The installed SDK folders, the default first.
                                    auto* location = Dialog.findChild<QComboBox*>("edSdkLocation");
                                    // Two entries, because SetUp installs just the gip folder: the
                                    // empty text for the default and gip itself.
                                    ASSERT_EQ(2, location->count());
                                    EXPECT_EQ("", location->itemText(0).toStdString());
                                    EXPECT_EQ("gip", location->itemText(1).toStdString());
                                    EXPECT_EQ("Synchro-link installed",
                                              Dialog.findChild<QCheckBox*>("ckRvgCcxInstalled")->text().toStdString());
                                    // From here on each control is moved away from its shown
                                    // value, so that a control whose change leaked past Cancel
                                    // would leave a trace in the settings.
                                    type->setCurrentIndex(1);
                                    location->setCurrentIndex(1);
                                    Dialog.findChild<QComboBox*>("StopstateComboBox")->setCurrentIndex(2);
                                    // Toggling changes a box whatever its initial state is;
                                    // setting it to a fixed value might change nothing and prove
                                    // nothing.
                                    for (const char* name : {"ckRvgBinningEnabled", "ckRvgCcxInstalled",
                                                             "ckRvgFilterEnabled", "ckRvgSharpness"})
                                        Dialog.findChild<QCheckBox*>(name)->toggle();
                                    Dialog.findChild<QComboBox*>("cbRvgFilterMode")->setCurrentIndex(2);
                                },
                                "CancelBtn"));
    EXPECT_FALSE(ok);
    EXPECT_EQ(0, settings->GetInteger("SdkUsed", -1));
    // HasValue rather than a comparison with a default: the keys must still be absent, not merely
    // equal to what a reader would fall back on.
    for (const char* name : {"SdkLocation", "StopState", "BinningEnabled", "CcxInstalled", "FilterEnabled",
                             "FilterMode", "SharpnessEnabled"})
        EXPECT_FALSE(settings->HasValue(name)) << name;
    // Choosing the Trophy SDK stores 1, and the rest as shown.
    ASSERT_TRUE(WithModalDialog([&] { ok = Driver(2)->Configure(nullptr, &parent); }, "KodakRvgConfigForm",
                                [&](QDialog& Dialog) {
                                    // Selected by its text, while the stored value is the
                                    // position: this entry is number 1, so SdkUsed becomes 1.
                                    Dialog.findChild<QComboBox*>("KodakSdkTypeCb")->setCurrentText("Trophy Lite Acquisition");
                                    Dialog.findChild<QComboBox*>("edSdkLocation")->setCurrentText("gip");
                                    Dialog.findChild<QComboBox*>("StopstateComboBox")->setCurrentIndex(2);
                                    Dialog.findChild<QComboBox*>("cbRvgFilterMode")->setCurrentIndex(2);
                                },
                                "OKBtn"));
    EXPECT_TRUE(ok);
    EXPECT_EQ(1, settings->GetInteger("SdkUsed", -1));
    EXPECT_EQ("gip", settings->GetString("SdkLocation", ""));
    // Stop state and filter mode are stored as the index of the chosen entry, hence 2 for both.
    EXPECT_EQ(2, settings->GetInteger("StopState", -1));
    EXPECT_EQ(2, settings->GetInteger("FilterMode", -1));
}

TEST_F(KodakPackageTest, ThePanoCephCtDialogWritesItsFilterSettingsWithOk)
{
    const IntfPtr<IPersistentValues> settings = Driver(1)->GetDriverSettings();
    QWidget parent;
    bool ok = false;
    ASSERT_TRUE(WithModalDialog([&] { ok = Driver(1)->Configure(nullptr, &parent); }, "KodakPanoCephCtCfgForm",
                                [&](QDialog& Dialog) {
                                    EXPECT_EQ("Kodak Pano/Ceph/Ct Configuration", Dialog.windowTitle().toStdString());
                                    auto* strength = Dialog.findChild<QSpinBox*>("sePanoFilterStrength");
                                    // A spin box clamps what it is given, so the range matters: 7
                                    // lies within 1 to 10 and is stored unchanged.
                                    EXPECT_EQ(1, strength->minimum());
                                    EXPECT_EQ(10, strength->maximum());
                                    strength->setValue(7);
                                    Dialog.findChild<QComboBox*>("cbCephFilterMode")->setCurrentText("BoneDensity");
                                    Dialog.findChild<QComboBox*>("cbPanoContrastMode")->setCurrentText("High");
                                    Dialog.findChild<QCheckBox*>("ckSaveStitchSourceRecordings")->setChecked(true);
                                },
                                "OKBtn"));
    EXPECT_TRUE(ok);
    EXPECT_EQ(7, settings->GetInteger("PanoFilterStrength", -1));
    // The value is written under a name other than the control's: the box cbCephFilterMode fills
    // CephFilterType, and its entry BoneDensity is stored as 8.
    EXPECT_EQ(8, settings->GetInteger("CephFilterType", -1));
    EXPECT_EQ(2, settings->GetInteger("PanoContrastMode", -1));
    // Here too the names differ: the check box for stitch source recordings is stored as
    // SaveAllCtRecordings.
    EXPECT_TRUE(settings->GetBoolean("SaveAllCtRecordings", false));
}

TEST_F(KodakPackageTest, AnRvgExposureOnTheGipSdkReachesTheHostAsAnIntraImageWithItsPixelSize)
{
    // Without this the RVG would take its default, the Trophy SDK, and the fake GIP would never be
    // called.
    Driver(2)->GetDriverSettings()->SetInteger("SdkUsed", 0);
    const IntfPtr<TFakeAcquisitionMgr> manager = MakeIntf<TFakeAcquisitionMgr>();
    QWidget parent;
    // Acquire runs a modal window, so a sensor that never delivers would hang the test run. After
    // 60000 ms the guard closes the active modal window, and the expectations then fail in the
    // normal way.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    guard.start(60000);
    EXPECT_TRUE(Driver(2)->Acquire(nullptr, &parent, manager.get())) << ::testing::PrintToString(Boxes());
    ASSERT_EQ(1u, manager->Images.size());
    const std::unique_ptr<TObImageData> image = TObImageData::CreateFromValues(manager->Images[0].get());
    EXPECT_EQ("Intra", image->GetImageMeta().GetModality());
    const TDPoint size = image->GetCore().GetImageRes();
    // Micrometres per pixel, which corresponds to 0.02 by 0.04 mm in the SDK's record. The two
    // sides differ, so swapped axes would be noticed.
    EXPECT_DOUBLE_EQ(20.0, size.X);
    EXPECT_DOUBLE_EQ(40.0, size.Y);
    // The sensor is closed again; the SDK stays loaded: a second acquisition loads it no more.
    EXPECT_EQ(1, CallCount("GIP_RVGCloseDriver"));
    // The temporary manager lives until the end of the full expression, thus through the whole
    // acquisition.
    EXPECT_TRUE(Driver(2)->Acquire(nullptr, &parent, MakeIntf<TFakeAcquisitionMgr>().get()));
    // The log line holds the application name and id as the SDK received them. One such line after
    // two acquisitions shows that the library was loaded once.
    EXPECT_EQ(1, CallCount("GIP_LoadLibrary ORBENTA " + std::to_string(GipApplicationId)));
}

TEST_F(KodakPackageTest, APanoramicOrCephalometricAcquisitionHandsOverItsModalityAndUnloadsTheSdkAfter)
{
    // Replaces the script SetUp wrote; this must happen before the first Acquire, when the SDK is
    // loaded and used.
    folder_.WriteFile("script", "image 3\n");
    Driver(1)->GetDriverSettings()->SetInteger("SdkUsed", 0);
    QWidget parent;
    // The second name is in lower case on purpose: the driver must recognise it regardless of case
    // and still label the image Ceph.
    for (const char* modality : {"Pan", "ceph"}) {
        SCOPED_TRACE(modality);
        // A new manager for each round, so that exactly one image is expected in both.
        const IntfPtr<TFakeAcquisitionMgr> manager = MakeIntf<TFakeAcquisitionMgr>();
        manager->Modality = modality;
        EXPECT_TRUE(Driver(1)->Acquire(nullptr, &parent, manager.get())) << ::testing::PrintToString(Boxes());
        ASSERT_EQ(1u, manager->Images.size());
        const std::unique_ptr<TObImageData> image = TObImageData::CreateFromValues(manager->Images[0].get());
        EXPECT_EQ(std::string(modality) == "Pan" ? "Pan" : "Ceph", image->GetImageMeta().GetModality());
        EXPECT_DOUBLE_EQ(20.0, image->GetCore().GetImageRes().X);
    }
    // Unloaded after each: the second acquisition loaded the SDK again.
    EXPECT_EQ(2, CallCount("GIP_LoadLibrary ORBENTA " + std::to_string(GipApplicationId)));
}

TEST_F(KodakPackageTest, OnTheTrophySdkTheRvgAcquiresAnIntraOralSetForThePatientAndClosesWithoutAnImage)
{
    // One intra-oral device with one line and no image, so the acquisition can only end by closing
    // empty-handed.
    InstallTrophy("device D1 IO\nline D1 L1 IO\n");
    // The default SDK of a new device.
    EXPECT_EQ(1, Driver(2)->GetDriverSettings()->GetInteger("SdkUsed", 1));
    const IntfPtr<TPatientMgr> manager = MakeIntf<TPatientMgr>();
    QWidget parent;
    // Closing without an image is reported as false, although the request itself was sent.
    EXPECT_FALSE(Driver(2)->Acquire(nullptr, &parent, manager.get())) << ::testing::PrintToString(Boxes());
    EXPECT_TRUE(manager->Images.empty());
    const std::vector<std::string> requests = AcquireRequests();
    ASSERT_EQ(1u, requests.size());
    const std::string& request = requests[0];
    // D1 is the device of the intra-oral sensors.
    EXPECT_NE(std::string::npos, request.find("<device id=\"D1\" />")) << request;
    // Matched as literal text, so the order in which AddRequestInformation appends the attributes
    // counts: key, family, given.
    EXPECT_NE(std::string::npos, request.find("<name key=\"patient\" family=\"Berg\" given=\"Jan\" />")) << request;
    EXPECT_NE(std::string::npos, request.find("<string key=\"id\" value=\"P-17\" />")) << request;
    // The study's id. It has the same element form as the patient's id above, and only the value
    // tells them apart in this search.
    EXPECT_NE(std::string::npos, request.find("<string key=\"id\" value=\"ob\" />")) << request;
    // The GIP SDK was not touched.
    EXPECT_TRUE(Calls().empty());
}

TEST_F(KodakPackageTest, OnTheTrophySdkThePanoCephUnitAsksForTheSensorOfTheModality)
{
    // One device for each of the two sensor types, so the device id in a request shows which type
    // the driver asked for.
    InstallTrophy("device DP PANO\nline DP LP PANO\ndevice DC CEPH\nline DC LC CEPH\n");
    QWidget parent;
    // CEPH in capitals checks that the modality is matched regardless of case. Ct has no device of
    // its own in the script and is expected on DP, the panoramic one.
    for (const char* modality : {"Pan", "CEPH", "Ct"}) {
        const IntfPtr<TPatientMgr> manager = MakeIntf<TPatientMgr>();
        manager->Modality = modality;
        EXPECT_TRUE(Driver(1)->Acquire(nullptr, &parent, manager.get())) << ::testing::PrintToString(Boxes());
    }
    const std::vector<std::string> requests = AcquireRequests();
    ASSERT_EQ(3u, requests.size());
    EXPECT_NE(std::string::npos, requests[0].find("<device id=\"DP\" />")) << requests[0];
    EXPECT_NE(std::string::npos, requests[1].find("<device id=\"DC\" />")) << requests[1];
    EXPECT_NE(std::string::npos, requests[2].find("<device id=\"DP\" />")) << requests[2];
    EXPECT_TRUE(Calls().empty());
}

// ---- the pieces ----

// A GIP image record of Type with the given pixel size in millimetres.
std::vector<uint8_t> Record(int32_t Type, double Width, double Height)
{
    // Everything but the three fields below stays zero, so a conversion that read another field
    // would find 0 there.
    std::vector<uint8_t> record(GipImageRecordSize, 0);
    // Copied bytewise to its offset, because the record is a raw byte block and a cast pointer
    // might not be aligned for the type.
    std::memcpy(record.data() + GipImageTypeOffset, &Type, sizeof Type);
    std::memcpy(record.data() + GipPixelWidthOffset, &Width, sizeof Width);
    std::memcpy(record.data() + GipPixelHeightOffset, &Height, sizeof Height);
    return record;
}

TEST(KodakGipImageDataTest, ThePixelSizeIsTheRecordsInMicrometresOnlyForXrayTypesAndValidSizes)
{
    orbenta::testing::TestApp();
    const std::vector<uint8_t> bmp = fakesdk::FakeBmp8(fakesdk::FakeRaw16(7, 5), 7, 5);
    // A BMP file starts with a 14 byte file header, which a DIB in memory lacks. Leaving it out
    // makes the block begin with the bitmap info header, as the conversion expects.
    HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE, bmp.size() - 14);
    std::memcpy(GlobalLock(dib), bmp.data() + 14, bmp.size() - 14);
    GlobalUnlock(dib);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct TCase {
        const char* Name;
        int32_t Type;
        double Width, Height;
        double X, Y;
    };
    // The record holds millimetres and the image micrometres: 0.019 gives 19 and 0.038 gives 38.
    // One unusable side is enough to drop both, so NaN by 0.02 gives 0 by 0.
    for (const TCase& c : {TCase{"RVG", gipImageRvg, 0.019, 0.038, 19, 38}, TCase{"pano", gipImagePano, 0.1, 0.1, 100, 100},
                           TCase{"no X-ray type", 2, 0.02, 0.02, 0, 0}, TCase{"not a number", gipImageRvg, nan, 0.02, 0, 0},
                           TCase{"infinite", gipImageRvg, 0.02, inf, 0, 0}, TCase{"negative", gipImageRvg, -0.02, 0.02, 0, 0},
                           TCase{"zero", gipImageRvg, 0.0, 0.02, 0, 0}}) {
        SCOPED_TRACE(c.Name);
        const std::vector<uint8_t> record = Record(c.Type, c.Width, c.Height);
        const std::unique_ptr<TObImageData> image = TObImageData::Create();
        // Still true for an unusable size: the picture is taken over and just has no pixel size.
        ASSERT_TRUE(GipImageToImageData(record.data(), dib, *image));
        // Compared with a tolerance, because 0.019 has no exact binary form and its product with
        // 1000 may be off in the last digits.
        EXPECT_NEAR(c.X, image->GetCore().GetImageRes().X, 1e-9);
        EXPECT_NEAR(c.Y, image->GetCore().GetImageRes().Y, 1e-9);
    }
    const std::unique_ptr<TObImageData> image = TObImageData::Create();
    // A missing record costs only the pixel size, whereas a missing bitmap below makes the
    // conversion fail.
    EXPECT_TRUE(GipImageToImageData(nullptr, dib, *image));
    EXPECT_EQ(0, image->GetCore().GetImageRes().X);
    EXPECT_FALSE(GipImageToImageData(Record(gipImageRvg, 0.02, 0.02).data(), nullptr, *image));
    // The conversion does not take the handle over: the same block served every case above and is
    // released once, here.
    GlobalFree(dib);
}

TEST(KodakRvgStatusTest, TheStatusLineFollowsTheSensorsStateAndItsDirection)
{
    orbenta::testing::TestApp();
    // The expected texts are English, so the language has to be fixed before the first status is
    // shown.
    testing_support::ActivateEnglishGlobTexts();
    struct TCase {
        TKodakRvgState Old, New;
        const char* Text;
    };
    // The old state matters as much as the new one: reaching rvgOpened from rvgOpening shows
    // Initializing, but coming back to it from waiting or from a grabbed image clears the line.
    for (const TCase& c : {TCase{rvgClosed, rvgOpening, "Initializing"}, TCase{rvgOpening, rvgOpened, "Initializing"},
                           TCase{rvgWaitingForExposure, rvgOpened, ""}, TCase{rvgImageGrabbed, rvgOpened, ""},
                           TCase{rvgOpened, rvgDriverParametersSet, "Initializing"},
                           TCase{rvgDriverParametersSet, rvgWaitingForExposure, "Expose now....!"},
                           TCase{rvgWaitingForExposure, rvgImageGrabbed, "Retrieving image"},
                           TCase{rvgWaitingForExposure, rvgWaitingForImages, ""}, TCase{rvgOpened, rvgClosing, ""},
                           TCase{rvgClosing, rvgClosed, ""}}) {
        SCOPED_TRACE(std::to_string(c.Old) + " -> " + std::to_string(c.New));
        // Starts with a text of its own, so an expected empty string proves that the line was
        // cleared and not just left alone.
        QLabel panel("before");
        ShowRvgStatus(panel, c.Old, c.New);
        EXPECT_EQ(c.Text, panel.text().toStdString());
    }
}

TEST(KodakImagingCommandTest, EachValueIsOneArgumentLastNameBeforeFirstAndTheBirthDateAsMonthDayYear)
{
    TKodakImagingParameters parameters;
    // Names with spaces show that each value stays a single argument without any quoting.
    parameters.FirstName = "Ann Marie";
    parameters.LastName = "van der Berg";
    // 1 March 1980 tells month and day apart: the command must hold 03011980, with both padded to
    // two digits, and not 01031980.
    parameters.BirthDate = EncodeDate(1980, 3, 1);
    const TProcessCommand command = KodakImagingCommand("/tmp/kodak db", parameters);
    EXPECT_EQ("KodakImaging", command.Program);
    EXPECT_EQ((std::vector<std::string>{"-P/tmp/kodak db", "-Nvan der Berg", "-FAnn Marie", "-B03011980"}),
              command.Arguments);
}

}  // namespace
}  // namespace orbenta
