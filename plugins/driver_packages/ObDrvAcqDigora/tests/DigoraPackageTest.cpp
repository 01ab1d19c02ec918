// The Digora package as the host meets it: a copy of the built library in a package folder,
// loaded through the host's package loader, with the fake DSD bridge (a scripted scanner) in its
// vendor folder "dsd". Its drivers in order with their buttons and modalities, the configuration
// dialog's fields by device model, and the acquisition dialog taking a scanned plate for the
// host; without the bridge it names the library it looked for.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "acquisition/loader/VendorLibrary.h"
#include "acquisition/packages/DriverPackages.h"
#include "foundation/values/PersistentValues.h"
#include "imaging/core/ImageDataCore.h"
#include "model/records/ObImageData.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "plugins/driver_packages/common/tests/PackageDialogDriver.h"
#include "plugins/driver_packages/common/tests/PackageTestDoubles.h"
#include "plugins/xray_modules/MxSensDigora/tests/FakeDsdOcx.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;
using ObDrvAcqBase::testing::TFakeAcquisitionMgr;
using ObDrvAcqBase::testing::TFakeAppIntf;
using ObDrvAcqBase::testing::WithModalDialog;

// Loads a fresh copy of the package for each test and takes it down again afterwards. The fake
// bridge is not part of SetUp: a test that needs a scanner calls InstallFakeBridge and writes a
// script, the others run without one.
class DigoraPackageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs its application object before the first widget, and the environment below has
        // to stand before the package is loaded and starts reading it.
        orbenta::testing::TestApp();
        SetProgramDataVersion(DataModelVersion.Major, DataModelVersion.Minor);
        ::setenv("OB_FAKE_DSD_SCRIPT", folder_.PathOf("script").c_str(), 1);
        ::setenv("ORBENTA_COMMON_DATA", folder_.PathOf("common").c_str(), 1);
        // The scanner layer keeps its values in the user's folders: the test's own, as the tests
        // of the package run one after another on one account.
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
            ::setenv(name, folder_.PathOf(name).c_str(), 1);
        // The copy is alone in its folder with the library extension, so the manager must count
        // exactly one package there.
        const std::string path = folder_.PathOf("ObDrvAcqDigora.so");
        fs::copy_file(OB_DIGORA_PACKAGE, path);
        // copy_file takes over the permissions of the built library; this sets them to a fixed
        // value, writable by the owner only.
        fs::permissions(path, fs::perms(0755));
        packages_.SetFolder(folder_.Path().string());
        ASSERT_EQ(1, packages_.GetCount());
        ASSERT_TRUE(packages_.GetItem(0).Load(true));
        // The test holds its own reference to the package, which TearDown has to give up before it
        // clears the manager.
        package_ = packages_.GetItem(0).Package;
        ASSERT_TRUE(package_);
    }
    void TearDown() override
    {
        // The code behind this object lives in the loaded library, so the reference goes before
        // the manager drops its packages.
        package_.reset();
        packages_.Clear();
        // Takes away a bridge that a test installed, so that the next one starts without it; the
        // test of the missing bridge depends on that. A folder that was never made is no error for
        // remove_all.
        fs::remove_all(fs::path(VendorSdkFolder("dsd")).parent_path());
        ::unsetenv("OB_FAKE_DSD_SCRIPT");
        ::unsetenv("ORBENTA_COMMON_DATA");
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) ::unsetenv(name);
    }
    // The target name DsdBridge.so is the one the acquisition dialog reports when the library is
    // missing. An existing copy is overwritten.
    static void InstallFakeBridge()
    {
        fs::create_directories(VendorSdkFolder("dsd"));
        fs::copy_file(OB_FAKE_DSD_BRIDGE, VendorSdkFolder("dsd") + "/DsdBridge.so", fs::copy_options::overwrite_existing);
    }
    // Searches by driver id and gives an empty pointer for an unknown one. The tests use the
    // result without a check, so they must pass ids from the driver table.
    IntfPtr<IImageAcquireDriver> Driver(const std::string& Id)
    {
        for (int32_t i = 0; i < package_->GetDriverCount(); ++i)
            if (package_->GetDriver(i)->GetDriverId() == Id) return Supports<IImageAcquireDriver>(package_->GetDriver(i));
        return {};
    }
    // Collects the level 3 lines logged since the start of the test, oldest first. The list grows
    // over the rounds of one test, so a test with several rounds has to count on the earlier ones.
    std::vector<std::string> Errors() const
    {
        std::vector<std::string> errors;
        for (const auto& line : host_->Log->Lines)
            if (line.Level == 3) errors.push_back(line.Text);
        return errors;
    }

    // The order of these members matters, as they are destroyed from the last to the first: the
    // package reference goes before the manager, the manager before the host it holds by plain
    // pointer, and the folder goes last.
    testing_support::TTempFolder folder_{"digorapackage"};
    IntfPtr<TFakeAppIntf> host_ = MakeIntf<TFakeAppIntf>();
    TDriverPackageManager packages_{host_.get()};
    IntfPtr<IDriverPackage> package_;
};

// Compares by position, so a driver that moved in the table fails here just like one that was
// renamed.
TEST_F(DigoraPackageTest, ThePackageOffersItsFourteenDriversInOrder)
{
    EXPECT_EQ("Soredex Driver Package", package_->GetPackageName());
    EXPECT_FALSE(package_->GetPackageFlag());
    EXPECT_EQ(0, package_->GetPackageOptions());
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"PspIx", "Acteon PspIx"},
        {"Optime", "Soredex Optime"},
        {"PCT", "Soredex PCT"},
        {"FMX", "Soredex FMX/Classic"},
        {"Excel-D", "Soredex Excel-D"},
        {"Cranex-D", "Soredex Cranex-D"},
        {"Novus", "Soredex Cranex-Novus"},
        {"NovusE", "Soredex Cranex-Novus e"},
        {"InstrExpress", "Instrumentarium Express"},
        {"InstrExpressOrigo", "Instrumentarium Express Origo"},
        {"ScanExam", "Kavo ScanExam"},
        {"ScanExamOne", "Kavo ScanExam One"},
        {"PanExam", "Kavo PanExam"},
        {"Op30", "Instrumentarium OP30 (DSD)"},
    };
    // An assertion and not an expectation, because the loop below asks for a driver at each
    // expected index.
    ASSERT_EQ(static_cast<int32_t>(expected.size()), package_->GetDriverCount());
    for (size_t i = 0; i < expected.size(); ++i) {
        const IntfPtr<IDriver> driver = package_->GetDriver(static_cast<int32_t>(i));
        EXPECT_EQ(expected[i].first, driver->GetDriverId());
        EXPECT_EQ(expected[i].second, driver->GetDescription());
        EXPECT_TRUE(driver->CanConfigure());
    }
}

// The four cases cover a single button with a category, a single button without one and two
// buttons, and show that modalities may differ from the button categories: PCT has one button and
// five modalities.
TEST_F(DigoraPackageTest, EachDriverNamesItsButtonsAndModalitiesInOrder)
{
    const struct {
        std::string Id;
        std::vector<std::string> Categories;
        std::vector<std::string> Modalities;
    } cases[] = {
        {"PCT", {""}, {"Pan", "Ceph", "Tomo", "Occl", "Tmj"}},
        {"Optime", {"Intra"}, {"Intra"}},
        {"PanExam", {"Pan", "Ceph"}, {"Pan", "Ceph"}},
        {"Op30", {""}, {"Pan", "Ceph"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Id);
        const IntfPtr<IPersistentValues> info = Driver(c.Id)->GetDriverInfo();
        ASSERT_TRUE(info);
        const IntfPtr<IPersistentValues> buttons = info->GetValues("AcquireButtons", false);
        ASSERT_TRUE(buttons);
        std::vector<std::string> categories;
        // One button with an empty category gives a list with one empty string, which differs from
        // an empty list; so the comparison also checks the number of buttons.
        for (int32_t i = 0; i < buttons->GetCount(); ++i) {
            const IntfPtr<IPersistentValues> button = buttons->GetValuesAt(i, false);
            categories.push_back(button->GetString("AcquireCategory", ""));
            // The default is false, so a button that lacks the value fails as well.
            EXPECT_TRUE(button->GetBoolean("AutoClose", false));
            EXPECT_EQ(1, button->GetValues("ButtonImages", false)->GetCount());
        }
        EXPECT_EQ(c.Categories, categories);
        const IntfPtr<IPersistentValues> modalities = info->GetValues("SupportedCategories", false);
        std::vector<std::string> names;
        for (int32_t i = 0; i < modalities->GetCount(); ++i) names.push_back(modalities->GetStringAt(i, ""));
        EXPECT_EQ(c.Modalities, names);
    }
}

// One model without either group of fields, one with the network fields and one with automatic
// scanning, each confirmed with the same entries.
TEST_F(DigoraPackageTest, TheConfigurationOffersAndWritesOnlyTheFieldsOfTheModel)
{
    const struct {
        std::string Id;
        bool Network, AutoScan;
    } cases[] = {{"Cranex-D", false, false}, {"InstrExpressOrigo", true, false}, {"PCT", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Id);
        const IntfPtr<IImageAcquireDriver> driver = Driver(c.Id);
        QWidget parent;
        bool ok = false;
        // Configure blocks in the modal dialog, so the helper lets the lambda work on it from
        // inside that call. The lambda runs before the dialog is confirmed through bnOK.
        ASSERT_TRUE(WithModalDialog([&] { ok = driver->Configure(nullptr, &parent); }, "DigoraCfgDlg", [&](QDialog& Dialog) {
            auto* ip = Dialog.findChild<QLineEdit*>("IPEdit");
            auto* autoScan = Dialog.findChild<QCheckBox*>("AutoScanCk");
            auto* close = Dialog.findChild<QCheckBox*>("CloseIfNotUsedCk");
            auto* seconds = Dialog.findChild<QSpinBox*>("CloseIfNotUsedSe");
            EXPECT_EQ(c.Network, ip->isEnabled());
            EXPECT_EQ(c.Network, close->isEnabled());
            EXPECT_EQ(c.Network, seconds->isEnabled());
            EXPECT_EQ(c.AutoScan, autoScan->isEnabled());
            EXPECT_EQ(c.AutoScan, autoScan->isChecked());  // on by default where offered
            // Setting a value from code works on a disabled widget too. All fields are therefore
            // changed for each model, and the checks after the dialog show that the disabled ones
            // were not written.
            ip->setText("192.0.2.9");
            autoScan->setChecked(false);
            close->setChecked(true);
            seconds->setValue(30);
            Dialog.findChild<QCheckBox*>("UseLockingCk")->setChecked(true);
            Dialog.findChild<QLineEdit*>("LockDirectoryEdit")->setText("/srv/locks");
        }, "bnOK"));
        EXPECT_TRUE(ok);
        const IntfPtr<IPersistentValues> values = driver->GetDriverSettings();
        // For a model without the network fields the defaults passed here, the empty text and -1,
        // come back because the value was never stored.
        EXPECT_EQ(c.Network ? "192.0.2.9" : "", values->GetString("IpAddress", ""));
        EXPECT_EQ(c.Network ? 1 : -1, values->HasValue("CloseIfNotUsed") ? 1 : -1);
        // The 30 entered in the spin box is in seconds and is stored as 30000 milliseconds.
        EXPECT_EQ(c.Network ? 30000 : -1, values->GetInteger("CloseIfNotUsedTimeOut", -1));
        EXPECT_EQ(c.AutoScan ? 1 : -1, values->HasValue("AutoScanImagePlates") ? 1 : -1);
        // Locking does not depend on the model, so both of its values must be there in all three
        // cases.
        EXPECT_TRUE(values->GetBoolean("UseLocking", false));
        EXPECT_EQ("/srv/locks", values->GetString("LockDirectory", ""));
    }
}

// Clicks OK with a bad address, sees the dialog stay open, then cancels. The address begins like a
// valid one and goes on as a path, so a check of its beginning alone would let it through.
TEST_F(DigoraPackageTest, AnAddressThatIsNoAddressIsRefusedAndNothingIsWritten)
{
    const IntfPtr<IImageAcquireDriver> driver = Driver("Optime");
    QWidget parent;
    // Starts as true, so that the false expected below must come from Configure.
    bool ok = true;
    ASSERT_TRUE(WithModalDialog([&] { ok = driver->Configure(nullptr, &parent); }, "DigoraCfgDlg", [&](QDialog& Dialog) {
        Dialog.findChild<QLineEdit*>("IPEdit")->setText("1.2.3.4/../../x");
        // A valid change beside the bad address: neither of the two may reach the settings.
        Dialog.findChild<QCheckBox*>("UseLockingCk")->setChecked(true);
        Dialog.findChild<QPushButton*>("bnOK")->click();
        // The click runs Confirm at once, so the dialog is still visible here only if the address
        // was refused.
        EXPECT_TRUE(Dialog.isVisible());
        Dialog.findChild<QPushButton*>("bnCancel")->click();
    }));
    EXPECT_FALSE(ok);
    ASSERT_FALSE(Errors().empty());
    EXPECT_EQ("The Optime IP address '1.2.3.4/../../x' is not valid", Errors()[0]);
    EXPECT_FALSE(driver->GetDriverSettings()->HasValue("IpAddress"));
    EXPECT_FALSE(driver->GetDriverSettings()->HasValue("UseLocking"));
}

// Follows one raw image from the scripted scanner through the conversion to the image the host
// receives. Sides of 7 and 5 pixels differ on purpose of the checks: swapped sides or unturned
// rows would not match.
TEST_F(DigoraPackageTest, AScannedPlateReachesTheHostUpright16BitWithItsPixelSize)
{
    InstallFakeBridge();
    // The script asks for 12 bits in format 1, the raw path of the conversion, so the image takes
    // 7 x 2 x 5 = 70 bytes. The pixel sizes are written with a decimal comma and differ between
    // the directions, which shows up a swap.
    std::ofstream(folder_.PathOf("script")) << "version 67108864\nsize 7 5\nformat 12 1\npixelsize 0\n"
                                               "parms PIXELSIZEH 0,030\nparms PIXELSIZEV 0,040\nparms IMAGETYPE Intraoral\n"
                                               "statuses 9 12 11\nimage\n";
    const IntfPtr<IImageAcquireDriver> driver = Driver("Optime");
    driver->GetDriverSettings()->SetString("IpAddress", "192.0.2.7");
    const IntfPtr<TFakeAcquisitionMgr> mgr = MakeIntf<TFakeAcquisitionMgr>();
    mgr->Count = 1;
    mgr->DoneAfter = 1;
    QWidget parent;
    // The message looks at the first error only if there is one, since the list may be empty when
    // Acquire fails.
    ASSERT_TRUE(driver->Acquire(nullptr, &parent, mgr.get())) << (Errors().empty() ? "" : Errors()[0]);
    ASSERT_EQ(1u, mgr->Images.size());
    const std::unique_ptr<TObImageData> image = TObImageData::CreateFromValues(mgr->Images[0].get());
    TImageDataCore& core = image->GetCore();
    // The samples times 16, the scanner's bottom-first rows upright (the buffer keeps its rows
    // bottom first).
    const IntfPtr<IHvxMemoryIpp> buffer = image->GetIppBuffer();
    // Asserted, as the pixel loop below reads straight from this memory and trusts the dimensions
    // checked next.
    ASSERT_TRUE(buffer && buffer->GetData() != nullptr);
    ASSERT_EQ(7, buffer->GetDimensions().X);
    ASSERT_EQ(5, buffer->GetDimensions().Y);
    EXPECT_EQ(IppFormat16uC1, buffer->GetPixelFormat());
    const auto* rows = static_cast<const uint8_t*>(buffer->GetData());
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            uint16_t value = 0;
            // The top row, y = 0, is the buffer's row 4. GetStep gives the distance between rows
            // in bytes, which may be more than the 14 that seven samples take, and each x advances
            // by 2 bytes.
            std::memcpy(&value, rows + static_cast<size_t>((4 - y) * buffer->GetStep() + 2 * x), 2);
            EXPECT_EQ(MxSensDigora::test::FakeRawPixel(x, y, 7, 5) * 16, value) << x << "," << y;
        }
    // The script's 0,030 arrives as 30 and 0,040 as 40, a factor of 1000.
    EXPECT_DOUBLE_EQ(30, core.GetImageRes().X);
    EXPECT_DOUBLE_EQ(40, core.GetImageRes().Y);
    EXPECT_EQ("Intra", image->GetImageMeta().GetModality());
    // The scanner's parameter lines end up in the notes as name=value, with the comma kept as it
    // came.
    EXPECT_NE(std::string::npos, image->GetImageMeta().GetNotes().find("PIXELSIZEH=0,030"));
    // The text after the check is evaluated only when the check fails, and then the list has a
    // first entry.
    EXPECT_TRUE(Errors().empty()) << Errors()[0];
}

// Runs the dialog with an idle time of 200 ms against three status sequences and looks at who
// closes it, the dialog itself or the test.
TEST_F(DigoraPackageTest, TheIdleTimerClosesTheDialogOnlyWhileTheScannerStaysConnected)
{
    InstallFakeBridge();
    const IntfPtr<IImageAcquireDriver> driver = Driver("Optime");
    driver->GetDriverSettings()->SetString("IpAddress", "192.0.2.7");
    driver->GetDriverSettings()->SetBoolean("CloseIfNotUsed", true);
    // Written straight into the record, as the configuration dialog offers no less than 5 seconds.
    driver->GetDriverSettings()->SetInteger("CloseIfNotUsedTimeOut", 200);
    const struct {
        std::string Statuses;
        bool ClosesItself;
    } cases[] = {{"9", true}, {"9 8", false}, {"9 12", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Statuses);
        // The temporary stream is closed at the end of this statement, so the script is complete
        // before Acquire starts the scanner.
        std::ofstream(folder_.PathOf("script")) << "version 67108864\nstatuses " << c.Statuses << "\n";
        const IntfPtr<TFakeAcquisitionMgr> mgr = MakeIntf<TFakeAcquisitionMgr>();
        QWidget parent;
        bool closedByTest = false;
        // Left open, the dialog is closed by the test well after the idle time.
        QTimer closer;
        // The timer belongs to one round: when the dialog closes by itself, the timer is destroyed
        // at the end of the round and cannot close the dialog of the next one.
        closer.setSingleShot(true);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                closedByTest = true;
                dialog->reject();
            }
        });
        closer.start(1500);
        // False in each case, as no image is taken; only closedByTest tells the two ways of
        // closing apart.
        EXPECT_FALSE(driver->Acquire(nullptr, &parent, mgr.get()));
        EXPECT_EQ(!c.ClosesItself, closedByTest);
    }
}

// With automatic scanning switched off in the settings, the plate must stay unscanned until the
// button is clicked, and one click must be enough to finish the acquisition.
TEST_F(DigoraPackageTest, APctWithoutAutoScanWaitsForTheScanButton)
{
    InstallFakeBridge();
    std::ofstream(folder_.PathOf("script")) << "version 67108864\nstatuses 9 12\n";
    const IntfPtr<IImageAcquireDriver> driver = Driver("PCT");
    // Has to be stored explicitly, because a missing value counts as true.
    driver->GetDriverSettings()->SetBoolean("AutoScanImagePlates", false);
    const IntfPtr<TFakeAcquisitionMgr> mgr = MakeIntf<TFakeAcquisitionMgr>();
    mgr->Count = 1;
    mgr->DoneAfter = 1;
    QWidget parent;
    bool acquired = false;
    ASSERT_TRUE(WithModalDialog([&] { acquired = driver->Acquire(nullptr, &parent, mgr.get()); }, "DigoraAcqDlg",
                                [&](QDialog& Dialog) {
                                    auto* scan = Dialog.findChild<QToolButton*>("bnScanPlate");
                                    EXPECT_TRUE(scan->isVisible());
                                    auto* status = Dialog.findChild<QLabel*>("pnStatusText");
                                    // The plate waits: busy, no image.
                                    EXPECT_TRUE(QTest::qWaitFor([&] { return status->text() == "Busy scanning image plate"; }, 3000))
                                        << status->text().toStdString();
                                    // Gives an unwanted automatic scan some time to deliver an
                                    // image, so that the empty list below means more than that the
                                    // test looked too early.
                                    QTest::qWait(300);
                                    EXPECT_TRUE(mgr->Images.empty());
                                    // The lambda does not close the dialog itself, so the true
                                    // result and the single image checked below follow from this
                                    // click.
                                    scan->click();
                                }));
    EXPECT_TRUE(acquired) << (Errors().empty() ? "" : Errors()[0]);
    EXPECT_EQ(1u, mgr->Images.size());
}

// InstallFakeBridge is left out here, so the vendor folder holds no bridge. The dialog must still
// open, show the full path of the library in its status text and end without images.
TEST_F(DigoraPackageTest, WithoutTheBridgeTheAcquisitionNamesItAndTakesNothing)
{
    const IntfPtr<IImageAcquireDriver> driver = Driver("Optime");
    driver->GetDriverSettings()->SetString("IpAddress", "192.0.2.7");
    const IntfPtr<TFakeAcquisitionMgr> mgr = MakeIntf<TFakeAcquisitionMgr>();
    QWidget parent;
    // Opened again, the tool bar lays out the window's earlier placement: the scan button stays away.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        // Starts as true, so that the false expected below must come from Acquire.
        bool acquired = true;
        ASSERT_TRUE(WithModalDialog([&] { acquired = driver->Acquire(nullptr, &parent, mgr.get()); }, "DigoraAcqDlg",
                                    [&](QDialog& Dialog) {
                                        EXPECT_FALSE(Dialog.findChild<QToolButton*>("bnScanPlate")->isVisible());
                                        EXPECT_NE(std::string::npos, Dialog.findChild<QLabel*>("pnStatusText")
                                                                         ->text()
                                                                         .toStdString()
                                                                         .find(VendorSdkFolder("dsd") + "/DsdBridge.so"));
                                        // Changes the width by 40 in the first round and by 80 in
                                        // the second, so the second opening meets a placement that
                                        // differs from the dialog's own size.
                                        Dialog.resize(Dialog.width() + 40 * round, Dialog.height());
                                        Dialog.reject();
                                    }));
        EXPECT_FALSE(acquired);
        EXPECT_TRUE(mgr->Images.empty());
        // Each opening logs exactly one error: one after the first round, two after the second,
        // the newest last.
        ASSERT_EQ(static_cast<size_t>(round), Errors().size());
        EXPECT_EQ("The Digora scanner driver is not installed: its bridge library " + VendorSdkFolder("dsd") +
                      "/DsdBridge.so is missing.",
                  Errors().back());
    }
}

}  // namespace
}  // namespace orbenta
