// The Sirona package as the host meets it: the package loaded through the host's package loader,
// the stand-ins for SIDIIN and JW SDX in the installation's vendor folders. Its three drivers,
// the settings dialog with the SIDIIN form and its working copies, acquisitions through the SIDIIN
// demonstration and the JW SDX component handed to the host upright with their pixel sizes, the
// image types per modality, a link number that starts nothing, and the SLIDA exchange with a
// stand-in for Sidexis: the orders it reads, the images it sends back for the open patient, image
// names and mailbox files the link refuses, and the SLIDA settings form.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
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
    // Builds a new set of values on each call, so a caller that changes them does not affect the
    // next one. The birth date 1980-05-17 comes out as 17.05.1980 in the SLIDA orders.
    IntfPtr<IPersistentValues> GetPatient() override
    {
        IntfPtr<IPersistentValues> patient = TPersistentValues::Create("TPatient");
        patient->SetString("PAT_PATIENTLINK", "P-17");
        patient->SetString("PAT_FIRSTNAME", "Anna");
        patient->SetString("PAT_LASTNAME", "Berg");
        patient->SetString("PAT_GENDER", "v");
        patient->SetDateTime("PAT_DATEOFBIRTH", EncodeDate(1980, 5, 17));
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
        // The package is copied into a folder of its own, which is why the manager must find
        // exactly one.
        const std::string path = folder_.PathOf("ObDrvAcqSirona.so");
        fs::copy_file(OB_SIRONA_PACKAGE, path);
        // Sets fixed rights whatever those of the built file are: everyone may read and run it,
        // the owner alone may write.
        fs::permissions(path, fs::perms(0755));
        packages_.SetFolder(folder_.Path().string());
        // A fatal failure in SetUp keeps the test body from running, so no test works with an
        // empty package_.
        ASSERT_EQ(1, packages_.GetCount());
        ASSERT_TRUE(packages_.GetItem(0).Load(true));
        package_ = packages_.GetItem(0).Package;
        ASSERT_TRUE(package_);
    }
    void TearDown() override
    {
        // The object's code lives in the loaded package, so this reference is given up before the
        // manager drops its packages.
        package_.reset();
        packages_.Clear();
        // Removes the common parent of both vendor folders, which lie outside the test's temporary
        // folders.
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
    // The reference outlives the pointers used to get it, so this relies on the package keeping
    // the driver and its settings alive. Tests also rely on a later Driver(Index) using the values
    // changed here.
    IPersistentValues& Settings(int32_t Index) { return *Driver(Index)->GetDriverSettings(); }

    // Acquire, with the dialogs closed after a minute should the test go wrong; a demonstration
    // window that shows is answered with Acquire.
    bool Acquire(int32_t Index, IAcquisitionMgr* Mgr, int* DemoWindows = nullptr, std::string* StatusAtDemo = nullptr)
    {
        QWidget parent;
        // Acquire blocks in its dialog's event loop, so the timers are what can act meanwhile. As
        // local objects they stop when this method returns.
        QTimer guard, demo;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        });
        QObject::connect(&demo, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            // Other modal windows, such as the acquisition dialog itself, are left alone.
            if (modal == nullptr || !modal->isVisible() || modal->objectName() != "SironaSidiinDemoAcqForm") return;
            if (DemoWindows != nullptr) ++*DemoWindows;
            // Read before the click, while the demonstration window is still open. With several
            // windows the text at the last one remains.
            if (StatusAtDemo != nullptr)
                for (QWidget* widget : QApplication::topLevelWidgets())
                    if (widget->objectName() == "SironaAcqDlg")
                        *StatusAtDemo = widget->findChild<QLabel*>("pnStatus")->text().toStdString();
            modal->findChild<QPushButton*>("AcquireBtn")->click();
        });
        guard.start(60000);
        demo.start(10);
        return Driver(Index)->Acquire(nullptr, &parent, Mgr);
    }

    // Level 3 is where the tests look for the errors shown to the user.
    std::vector<std::string> Messages(int32_t Level) const
    {
        std::vector<std::string> texts;
        for (const auto& line : host_->Log->Lines)
            if (line.Level == Level) texts.push_back(line.Text);
        return texts;
    }
    // Serves as failure output and for searching the log where the level does not matter.
    std::string AllLines() const
    {
        std::string all;
        for (const auto& line : host_->Log->Lines) all += std::to_string(line.Level) + " " + line.Text + "\n";
        return all;
    }
    // Binary mode keeps zero bytes and line breaks as they are. A file that does not exist gives
    // an empty string.
    static std::string ReadAll(const std::string& File)
    {
        std::ifstream in(File, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Splits at the line feed, so a carriage return stays at the end of the line, and the expected
    // texts for the SIDIIN input carry it. A file that does not exist gives an empty list, which
    // lets tests poll for it.
    std::vector<std::string> Lines(const std::string& File) const
    {
        std::vector<std::string> lines;
        std::ifstream in(File);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // SLIDA through the stand-in for Sidexis, which the list of programs allows.
    void UseSlida(int32_t Index)
    {
        // SdkUsed 2 selects SLIDA; 0 is JW SDX and 1 is SIDIIN.
        IPersistentValues& values = Settings(Index);
        values.SetInteger("SdkUsed", 2);
        values.SetString("SidexisExeFn", sidexis_);
        values.SetInteger("SidexisType", 1);
        values.SetString("SidexisMailslotFn", run_.PathOf("sidexis.sdx"));
        values.SetString("OrbentaMailslotFn", ownMailbox_);
        fs::create_directories(run_.PathOf("own"));
        fs::copy_file(OB_FAKE_SIDEXIS, sidexis_, fs::copy_options::overwrite_existing);
        // The list starts empty, and a program that is not on it is not started.
        programs_.Allow(sidexis_);
    }

    testing_support::TTempFolder folder_{"sironapackage"};
    // Declared before the record paths and variables that are built from it.
    testing_support::TTempFolder run_{"sironarun"};
    std::string sidiinRecord_ = run_.PathOf("sidiin");
    std::string jwRecord_ = run_.PathOf("jwsdx");
    // Keeps the SIDIIN exchange folder, which falls back to the user's cache when no data path is
    // set, inside the test's folder.
    testing_support::TScopedEnv cacheHome_{"XDG_CACHE_HOME", run_.PathOf("cache")};
    testing_support::TScopedEnv sidiinEnv_{"FAKE_SIDIIN_RECORD", sidiinRecord_};
    testing_support::TScopedEnv jwEnv_{"FAKE_JWSDX_RECORD", jwRecord_};
    std::string sidexis_ = run_.PathOf("Sidexis");
    std::string ownMailbox_ = run_.PathOf("own/Orbenta.sdx");
    std::string sidexisRecord_ = run_.PathOf("sidexis.orders");
    testing_support::TScopedEnv sidexisMailbox_{"FAKE_SIDEXIS_MAILBOX", run_.PathOf("sidexis.sdx")};
    testing_support::TScopedEnv sidexisReply_{"FAKE_SIDEXIS_REPLY", ownMailbox_};
    testing_support::TScopedEnv sidexisRecordEnv_{"FAKE_SIDEXIS_RECORD", sidexisRecord_};
    testing_support::TScopedProgramList programs_{run_.PathOf("etc"), {}};
    // The package manager below gets a plain pointer to this object, so the host must be created
    // before it and destroyed after it.
    IntfPtr<TFakeAppIntf> host_ = MakeIntf<TFakeAppIntf>();
    TDriverPackageManager packages_{host_.get()};
    // As the last member it is destroyed first, before the manager its package came from.
    IntfPtr<IDriverPackage> package_;
};

TEST_F(SironaPackageTest, ThePackageOffersOrthophosXiosAndXiosPlus)
{
    EXPECT_EQ("Sirona", package_->GetPackageName());
    EXPECT_FALSE(package_->GetPackageFlag());
    EXPECT_EQ(0, package_->GetPackageOptions());
    // The order counts too: the other tests address the drivers by these positions.
    const struct {
        const char* Id;
        const char* Description;
        std::vector<std::string> Modalities;
    } drivers[] = {
        {"SironaOrthophos", "Sirona Orthophos", {"Pan", "Ceph", "Tomo", "Occl"}},
        {"SironaXios", "Sirona Xios", {"Intra"}},
        {"SironaXiosPlus", "Sirona Xios+", {"Intra"}},
    };
    // Fatal, because the loop below asks for a driver at each of the three positions.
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
    // 5 stands for no link. The dialog then shows SIDIIN as chosen, and OK stores it as 1.
    values.SetInteger("SdkUsed", 5);
    QWidget parent;
    bool ok = false;
    // Configure blocks until its dialog closes, so ok is set after the checks inside the dialog
    // have run.
    const auto configure = [&] { ok = Driver(1)->Configure(nullptr, &parent); };
    // The calls nest like the windows: the outer one handles the settings dialog and the inner
    // ones the form opened from it. The button name at the end of each call says how its window is
    // closed.
    ASSERT_TRUE(WithModalDialog(configure, "SironaCfgDlg", [&](QDialog& Dialog) {
        EXPECT_EQ("Select Sirona SDK", Dialog.findChild<QGroupBox*>("AcqGroup")->title().toStdString());
        EXPECT_TRUE(Dialog.findChild<QRadioButton*>("UseSidiinCk")->isChecked());
        EXPECT_EQ("Setup...", Dialog.findChild<QPushButton*>("SetupSidiinSdkBtn")->text().toStdString());
        // A confirmed form changes the working copies.
        EXPECT_TRUE(WithModalDialog([&] { Dialog.findChild<QPushButton*>("SetupSidiinSdkBtn")->click(); },
                                    "SidiinCfgForm", [](QDialog& Form) {
            EXPECT_EQ("Sidexis SIDIIN configuration", Form.windowTitle().toStdString());
            // No value has been stored, so 2000 is the form's default.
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
            // Shows 750 from the form confirmed before, although the dialog has not yet written
            // anything to the settings.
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
        // The link and the wait time are both changed here, and the outer Cancel must drop both,
        // even though the inner form was confirmed.
        Dialog.findChild<QRadioButton*>("UseJwSdxCk")->setChecked(true);
        EXPECT_TRUE(WithModalDialog([&] { Dialog.findChild<QPushButton*>("SetupSidiinSdkBtn")->click(); },
                                    "SidiinCfgForm", [](QDialog& Form) {
            Form.findChild<QLineEdit*>("WaitTimeEdit")->setText("100");
        }, "OKBtn"));
    }, "CancelBtn"));
    // Was true after the first run, so false here can only come from the cancelled one.
    EXPECT_FALSE(ok);
    EXPECT_EQ(1, values.GetInteger("SdkUsed", -1));
    EXPECT_EQ(750, values.GetInteger("WaitTimeBetween", 0));

    // The JW SDX choice is kept as 0.
    ASSERT_TRUE(WithModalDialog(configure, "SironaCfgDlg", [&](QDialog& Dialog) {
        Dialog.findChild<QRadioButton*>("UseJwSdxCk")->setChecked(true);
    }, "OKBtn"));
    EXPECT_EQ(0, values.GetInteger("SdkUsed", -1));
}

TEST_F(SironaPackageTest, TheChoosersStartAtTheEditsFolderAndReplaceItsText)
{
    // The outer folder is the chooser's starting point and the inner one is what gets chosen.
    fs::create_directories(run_.PathOf("exchange/next"));
    std::ofstream(run_.PathOf("exchange/Orbenta.sdx")) << "";
    QWidget parent;
    ASSERT_TRUE(WithModalDialog([&] { Driver(0)->Configure(nullptr, &parent); }, "SironaCfgDlg", [&](QDialog& Dialog) {
        EXPECT_TRUE(WithModalDialog([&] { Dialog.findChild<QPushButton*>("SetupSidiinSdkBtn")->click(); },
                                    "SidiinCfgForm", [&](QDialog& Form) {
            auto* edit = Form.findChild<QLineEdit*>("DatapathEdit");
            edit->setText(QString::fromStdString(run_.PathOf("exchange")));
            ASSERT_TRUE(WithModalDialog([&] { Form.findChild<QPushButton*>("SelectDataPathBtn")->click(); },
                                        "SelectFolderDlg", [&](QDialog& Choice) {
                // The dialog arrives as its base class; the object name is what tells that it is
                // the file chooser.
                auto& files = static_cast<QFileDialog&>(Choice);
                EXPECT_EQ("Select SIDIIN data path", files.windowTitle().toStdString());
                // Both paths are resolved first, so a link in the path of the temporary folder
                // makes no difference.
                EXPECT_EQ(fs::canonical(run_.PathOf("exchange")),
                          fs::canonical(files.directory().absolutePath().toStdString()));
                // Typed whole, as a user may: a name the chooser resolves itself depends on its
                // folder listing, which its own thread may not have read yet.
                auto* name = Choice.findChild<QLineEdit*>("fileNameEdit");
                // The name field belongs to Qt's own file dialog; a native one of the desktop
                // would not have it.
                ASSERT_NE(nullptr, name);
                name->setText(QString::fromStdString(run_.PathOf("exchange/next")));
                Choice.accept();
            }));
            EXPECT_EQ(run_.PathOf("exchange/next"), edit->text().toStdString());
        }, "OKBtn"));
        EXPECT_TRUE(WithModalDialog([&] { Dialog.findChild<QPushButton*>("SetupSlidaSdkBtn")->click(); },
                                    "SlidaCfgForm", [&](QDialog& Form) {
            ASSERT_TRUE(WithModalDialog([&] { Form.findChild<QPushButton*>("SelectOrbentaMailslotBtn")->click(); },
                                        "SelectMailslotDlg", [&](QDialog& Choice) {
                auto& files = static_cast<QFileDialog&>(Choice);
                EXPECT_EQ("Select Orbenta mailslot file", files.windowTitle().toStdString());
                // Qt adds this ending to a name typed without one.
                EXPECT_EQ("sdx", files.defaultSuffix().toStdString());
                auto* name = Choice.findChild<QLineEdit*>("fileNameEdit");
                ASSERT_NE(nullptr, name);
                name->setText(QString::fromStdString(run_.PathOf("exchange/Orbenta.sdx")));
                Choice.accept();
            }));
            EXPECT_EQ(run_.PathOf("exchange/Orbenta.sdx"),
                      Form.findChild<QLineEdit*>("OrbentaMailslotFnEdit")->text().toStdString());
        }, "OKBtn"));
    }, "OKBtn"));
    // The two paths went through different forms, SIDIIN and SLIDA, and both reach the settings
    // with the dialog's OK.
    EXPECT_EQ(run_.PathOf("exchange/next"), Settings(0).GetString("DataPath", ""));
    EXPECT_EQ(run_.PathOf("exchange/Orbenta.sdx"), Settings(0).GetString("OrbentaMailslotFn", ""));
}

TEST_F(SironaPackageTest, AWaitTimeThatIsNoNumberKeepsTheSidiinFormOpen)
{
    QWidget parent;
    ASSERT_TRUE(WithModalDialog([&] { Driver(0)->Configure(nullptr, &parent); }, "SironaCfgDlg", [&](QDialog& Dialog) {
        EXPECT_TRUE(WithModalDialog([&] { Dialog.findChild<QPushButton*>("SetupSidiinSdkBtn")->click(); },
                                    "SidiinCfgForm", [](QDialog& Form) {
            Form.findChild<QLineEdit*>("WaitTimeEdit")->setText("abc");
            // Pressed by hand, since this OK must be refused. Cancel then closes the form at the
            // end of the step.
            Form.findChild<QPushButton*>("OKBtn")->click();
            EXPECT_TRUE(Form.isVisible());
        }, "CancelBtn"));
    }, "OKBtn"));
    EXPECT_EQ(std::vector<std::string>{"'abc' is not a valid integer value"}, Messages(3));
    // The default is the form's own value, so this holds whether nothing was stored or 2000 was.
    // The rejected text must not have become 0.
    EXPECT_EQ(2000, Settings(0).GetInteger("WaitTimeBetween", 2000));
}

TEST_F(SironaPackageTest, WithoutTheJwSdxComponentItsSetupNamesTheMissingFile)
{
    // The package is already loaded at this point, so the component is needed only once its setup
    // is opened.
    fs::remove(JwSdxLibrary());
    QWidget parent;
    ASSERT_TRUE(WithModalDialog([&] { Driver(1)->Configure(nullptr, &parent); }, "SironaCfgDlg", [&](QDialog& Dialog) {
        // No form is expected, so the click is not wrapped in another WithModalDialog. The error
        // goes to the host's log.
        Dialog.findChild<QPushButton*>("SetupJxSdkBtn")->click();
    }, "CancelBtn"));
    const std::vector<std::string> errors = Messages(3);
    ASSERT_EQ(1u, errors.size()) << AllLines();
    // The start of the text is fixed. What follows the blank line must name the full path, which
    // the next check looks for.
    EXPECT_EQ(0u, errors[0].find("Error loading DLL: jwsdx.so\r\n\r\n")) << errors[0];
    EXPECT_NE(std::string::npos, errors[0].find(JwSdxLibrary())) << errors[0];
    EXPECT_FALSE(fs::exists(jwRecord_));
}

TEST_F(SironaPackageTest, TheSidiinDemonstrationDeliversEachImageOfTheSequence)
{
    IPersistentValues& values = Settings(1);
    // With DemoMode the images come from a window of the package, so the SIDIIN program must not
    // be started; the absent record at the end shows it.
    values.SetBoolean("DemoMode", true);
    values.SetInteger("WaitTimeBetween", 0);
    const IntfPtr<TPatientMgr> mgr = MakeIntf<TPatientMgr>();
    // Two images are asked for, and the manager reports that it is done after the second.
    mgr->Count = 2;
    mgr->DoneAfter = 2;
    int windows = 0;
    std::string status;
    ASSERT_TRUE(Acquire(1, mgr.get(), &windows, &status)) << AllLines();
    // One window for each image.
    EXPECT_EQ(2, windows);
    // While SIDIIN acquires, the dialog asks for the exposure.
    EXPECT_EQ("Expose now....!", status);
    ASSERT_EQ(2u, mgr->Images.size());
    for (const IntfPtr<IPersistentValues>& image : mgr->Images) {
        // Rebuilds the image from the values the driver handed over, as a receiver has to do.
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
    // The acquisitions follow one another on the real clock, so the pause is switched off.
    Settings(0).SetInteger("WaitTimeBetween", 0);
    const struct {
        const char* Modality;
        const char* Type;
    } cases[] = {{"Pan", "Type=XP\r"}, {"ceph", "Type=XC\r"}, {"tomo", "Type=XI\r"}, {"Occl", "Type=XI\r"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Modality);
        // A new manager for each run, so the image count starts at 0 again.
        const IntfPtr<TPatientMgr> mgr = MakeIntf<TPatientMgr>();
        mgr->Modality = c.Modality;
        ASSERT_TRUE(Acquire(0, mgr.get())) << AllLines();
        EXPECT_EQ(1u, mgr->Images.size());
        const std::vector<std::string> input = Lines(sidiinRecord_ + ".in");
        EXPECT_NE(input.end(), std::find(input.begin(), input.end(), c.Type));
        EXPECT_NE(input.end(), std::find(input.begin(), input.end(), "LastName=Berg\r"));
    }
    // One recorded line for each program start, four modalities and therefore four lines.
    EXPECT_EQ(4u, Lines(sidiinRecord_).size());
}

TEST_F(SironaPackageTest, JwSdxImagesReachTheHostUprightWithTheHeadersPixelSize)
{
    // 0 selects JW SDX.
    Settings(2).SetInteger("SdkUsed", 0);
    const IntfPtr<TPatientMgr> mgr = MakeIntf<TPatientMgr>();
    mgr->Count = 2;
    mgr->DoneAfter = 2;
    ASSERT_TRUE(Acquire(2, mgr.get())) << AllLines();
    ASSERT_EQ(2u, mgr->Images.size());
    const std::unique_ptr<TObImageData> image = TObImageData::CreateFromValues(mgr->Images[0].get());
    // The tolerance allows for rounding of the pixel size on its way through the picture's header.
    EXPECT_NEAR(40.0, image->GetCore().GetImageRes().X, 0.01);
    const IntfPtr<IHvxMemoryIpp> buffer = image->GetIppBuffer();
    ASSERT_TRUE(buffer && buffer->GetData() != nullptr);
    ASSERT_EQ(40, buffer->GetDimensions().X);
    ASSERT_EQ(30, buffer->GetDimensions().Y);
    // The buffer keeps the bottom row first.
    const auto* rows = static_cast<const uint8_t*>(buffer->GetData());
    // With the bottom row first, byte 0 is column 0 of row 29, the last of the 30 rows.
    EXPECT_EQ(FakeSironaSample(0, 29, 40, 30), rows[0]);
    // The last row in memory is the top one of the picture. Rows are GetStep() bytes apart, which
    // may be more than the 40 pixels, so the offset uses the step instead of the width.
    EXPECT_EQ(FakeSironaSample(39, 0, 40, 30), rows[29 * buffer->GetStep() + 39]);
    // Two images need two Acquire calls, but the component is initialised and given its type once.
    EXPECT_EQ((std::vector<std::string>{"CheckVersion", "Initialize Orbenta", "SetType 1", "Acquire", "Acquire"}),
              Lines(jwRecord_));
}

TEST_F(SironaPackageTest, ThePauseBetweenSidiinAcquisitionsHoldsAcrossDialogsUntilTheLauncherChanges)
{
    IPersistentValues& values = Settings(1);
    // This test runs on the real clock. The second acquisition has to come within 400 ms of the
    // first for a wait to be logged.
    values.SetInteger("WaitTimeBetween", 400);
    // Counts the log lines that announce a pause by their first word.
    const auto waits = [&] {
        return std::count_if(host_->Log->Lines.begin(), host_->Log->Lines.end(),
                             [](const auto& Line) { return Line.Text.rfind("Waiting ", 0) == 0; });
    };
    // Each run opens a dialog of its own. One wait in two runs shows that the time of the last
    // acquisition outlives the dialog.
    for (int run = 0; run < 2; ++run) {
        const IntfPtr<TPatientMgr> mgr = MakeIntf<TPatientMgr>();
        ASSERT_TRUE(Acquire(1, mgr.get())) << AllLines();
    }
    EXPECT_EQ(1, waits()) << AllLines();
    // The demonstration is another driver, which has not acquired yet.
    values.SetBoolean("DemoMode", true);
    const IntfPtr<TPatientMgr> mgr = MakeIntf<TPatientMgr>();
    ASSERT_TRUE(Acquire(1, mgr.get())) << AllLines();
    EXPECT_EQ(1, waits()) << AllLines();
    // Two starts from the loop; the demonstration started no program.
    EXPECT_EQ(2u, Lines(sidiinRecord_).size());
}

TEST_F(SironaPackageTest, JwSdxIsToldTheImageTypeOfEachModality)
{
    Settings(0).SetInteger("SdkUsed", 0);
    // The types sent are 2 for pan, 3 for Ceph and 1 for both Tomo and Occl, so the last
    // acquisition sends no SetType.
    for (const char* modality : {"pan", "Ceph", "Tomo", "Occl"}) {
        const IntfPtr<TPatientMgr> mgr = MakeIntf<TPatientMgr>();
        mgr->Modality = modality;
        ASSERT_TRUE(Acquire(0, mgr.get())) << AllLines();
        EXPECT_EQ(1u, mgr->Images.size());
    }
    // The component stays initialised between the dialogs; each other type is sent again.
    EXPECT_EQ((std::vector<std::string>{"CheckVersion", "Initialize Orbenta", "SetType 2", "Acquire", "SetType 3",
                                        "Acquire", "SetType 1", "Acquire", "Acquire"}),
              Lines(jwRecord_));
}

TEST_F(SironaPackageTest, AnUnknownLinkStartsNothingUntilAbort)
{
    // 0, 1 and 2 are the known links, so 3 leaves the dialog with nothing to start.
    Settings(1).SetInteger("SdkUsed", 3);
    const IntfPtr<TPatientMgr> mgr = MakeIntf<TPatientMgr>();
    // Starts as true, so the false expected below must come from Acquire.
    bool acquired = true;
    ASSERT_TRUE(WithModalDialog([&] { acquired = Acquire(1, mgr.get()); }, "SironaAcqDlg", [&](QDialog& Dialog) {
        // Gives delayed starts and timers 300 ms to show themselves before the test concludes that
        // nothing happens.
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

TEST_F(SironaPackageTest, SidexisIsAskedForTheExposureAndItsImageOfTheOpenPatientComesBack)
{
    UseSlida(0);
    const IntfPtr<TPatientMgr> mgr = MakeIntf<TPatientMgr>();
    // The order asks for a tomography while the reply carries another type, which tells whose type
    // the image takes.
    mgr->Modality = "Tomo";
    ASSERT_TRUE(Acquire(0, mgr.get())) << AllLines();
    EXPECT_TRUE(Messages(3).empty()) << AllLines();
    // N, A and X orders for the patient: gender "v" is "F", the tomography is "XV".
    const std::vector<std::string> orders = Lines(sidexisRecord_);
    // Fatal, because the checks below read the orders at positions 0 to 2.
    ASSERT_EQ(3u, orders.size());
    // Checks the start of the order; what follows the two backslashes is left open.
    EXPECT_EQ(0u, orders[0].find("N|Berg|Anna|17.05.1980|P-17|F||\\\\")) << orders[0];
    EXPECT_EQ(0u, orders[1].find("A|Berg|Anna|17.05.1980|P-17|")) << orders[1];
    const std::string x = orders[2];
    EXPECT_EQ(0u, x.find("X|")) << x;
    EXPECT_NE(std::string::npos, x.find("|Berg|Anna|17.05.1980|P-17|F|N|  XV||")) << x;
    // The image message's type "  XC" makes it a cephalometric image, of the message's time.
    ASSERT_EQ(1u, mgr->Images.size());
    const std::unique_ptr<TObImageData> image = TObImageData::CreateFromValues(mgr->Images[0].get());
    // Ceph instead of the requested Tomo: the type in the reply wins over the manager's modality.
    EXPECT_EQ("Ceph", image->GetImageMeta().GetModality());
    EXPECT_EQ(EncodeDate(2026, 12, 31) + EncodeTime(10, 20, 30, 0), image->GetMeta().GetImageTime());
    const IntfPtr<IHvxMemoryIpp> buffer = image->GetIppBuffer();
    ASSERT_TRUE(buffer);
    EXPECT_EQ(40, buffer->GetDimensions().X);
    // The image and the mailbox are gone once read.
    EXPECT_FALSE(fs::exists(run_.PathOf("own/img1.tif")));
    EXPECT_FALSE(fs::exists(ownMailbox_));
}

TEST_F(SironaPackageTest, AnImageOfAnotherPatientIsIgnoredAndCountsForNothing)
{
    UseSlida(1);
    testing_support::TScopedEnv other("FAKE_SIDEXIS_OTHER_FIRST", "1");
    const IntfPtr<TPatientMgr> mgr = MakeIntf<TPatientMgr>();
    ASSERT_TRUE(Acquire(1, mgr.get())) << AllLines();
    ASSERT_EQ(1u, mgr->Images.size());
    // The manager was asked once whether it is done, for the matching image. A question after the
    // ignored one would make it two.
    EXPECT_EQ(1, mgr->DoneQuestions);
    EXPECT_NE(std::string::npos, AllLines().find("Ignoring SLIDA image of different patient: other.tif"));
    // On the intra-oral sensor the take-X-ray order asks for "XI".
    EXPECT_NE(std::string::npos, Lines(sidexisRecord_).at(2).find("|  XI|")) << Lines(sidexisRecord_).at(2);
}

TEST_F(SironaPackageTest, AnImageNameThatLeavesTheMailboxFolderIsNeitherLoadedNorDeleted)
{
    UseSlida(1);
    // Lies one folder above the mailbox, which is where "../outside.tif" leads from there.
    std::ofstream(run_.PathOf("outside.tif")) << "keep";
    testing_support::TScopedEnv image("FAKE_SIDEXIS_IMAGE", "../outside.tif");
    const IntfPtr<TPatientMgr> mgr = MakeIntf<TPatientMgr>();
    bool acquired = true;
    ASSERT_TRUE(WithModalDialog([&] { acquired = Acquire(1, mgr.get()); }, "SironaAcqDlg", [&](QDialog&) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < until && fs::exists(ownMailbox_) + !fs::exists(sidexisRecord_) != 0)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        // One poll more, for a mailbox that came just now.
        const auto poll = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
        while (std::chrono::steady_clock::now() < poll) QApplication::processEvents(QEventLoop::AllEvents, 20);
    }, "AbortBtn"));
    EXPECT_FALSE(acquired);
    EXPECT_TRUE(mgr->Images.empty());
    // The file still has its content, so it was neither deleted nor overwritten.
    EXPECT_EQ("keep", ReadAll(run_.PathOf("outside.tif")));
    // The mailbox itself is used up although its image was refused, so the same message does not
    // come again.
    EXPECT_FALSE(fs::exists(ownMailbox_));
    EXPECT_NE(std::string::npos, AllLines().find("Slida image file is no file of the mailslot folder: ../outside.tif"));
}

TEST_F(SironaPackageTest, AMailboxThatDoesNotParseIsKeptAsideAndEndsThePolling)
{
    UseSlida(1);
    // Sidexis is not started: the list of programs no longer names it.
    testing_support::TScopedProgramList none(run_.PathOf("none"), {});
    // The length is given because the text holds zero bytes, at the first of which a plain literal
    // would end.
    std::ofstream(ownMailbox_, std::ios::binary) << std::string("\x01\x00M\x00", 4);
    const IntfPtr<TPatientMgr> mgr = MakeIntf<TPatientMgr>();
    bool acquired = true;
    ASSERT_TRUE(WithModalDialog([&] { acquired = Acquire(1, mgr.get()); }, "SironaAcqDlg", [&](QDialog& Dialog) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Waits for both expected errors, first the refused program start and then the unreadable
        // mailbox, for at most 10 seconds.
        while (std::chrono::steady_clock::now() < until && Messages(3).size() < 2)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        // The status stays empty, since no exposure was requested.
        EXPECT_EQ("", Dialog.findChild<QLabel*>("pnStatus")->text().toStdString());
    }, "AbortBtn"));
    EXPECT_FALSE(acquired);
    const std::vector<std::string> errors = Messages(3);
    ASSERT_EQ(2u, errors.size()) << AllLines();
    EXPECT_NE(std::string::npos, errors[0].find(sidexis_)) << errors[0];
    EXPECT_EQ(0u, errors[1].find("Error loading 'M' order from stream")) << errors[1];
    EXPECT_FALSE(fs::exists(ownMailbox_));
    int kept = 0;
    // The kept file's name starts with the mailbox's own; the rest of the name is left open, so
    // the folder is searched.
    for (const fs::directory_entry& entry : fs::directory_iterator(run_.PathOf("own")))
        if (entry.path().filename().string().rfind("Orbenta.sdx.unread-", 0) == 0) {
            ++kept;
            // The bytes must be the same as those written, so nothing of the unread message is
            // lost.
            EXPECT_EQ(std::string("\x01\x00M\x00", 4), ReadAll(entry.path().string()));
        }
    // Exactly one copy, taken on the one poll that read the mailbox.
    EXPECT_EQ(1, kept);
    EXPECT_FALSE(fs::exists(sidexisRecord_));
}

TEST_F(SironaPackageTest, TheSlidaFormKeepsItsValuesAndRefusesACodePageThatIsNoNumber)
{
    QWidget parent;
    IPersistentValues& values = Settings(0);
    ASSERT_TRUE(WithModalDialog([&] { Driver(0)->Configure(nullptr, &parent); }, "SironaCfgDlg", [&](QDialog& Dialog) {
        Dialog.findChild<QRadioButton*>("UseSlidaCk")->setChecked(true);
        EXPECT_TRUE(WithModalDialog([&] { Dialog.findChild<QPushButton*>("SetupSlidaSdkBtn")->click(); },
                                    "SlidaCfgForm", [&](QDialog& Form) {
            EXPECT_EQ("Sidexis SLIDA configuration", Form.windowTitle().toStdString());
            EXPECT_EQ("", Form.findChild<QLineEdit*>("CodePageEdit")->text().toStdString());
            auto* type = Form.findChild<QComboBox*>("SidexisTypeCombo");
            EXPECT_EQ("Autodetect", type->currentText().toStdString());
            // The position in the list is what gets stored, as the 2 expected in SidexisType
            // shows.
            type->setCurrentIndex(2);
            Form.findChild<QLineEdit*>("SidexisMailslotFnEdit")->setText("/srv/sidexis.sdx");
            Form.findChild<QCheckBox*>("OpenPatientCk")->setChecked(true);
            Form.findChild<QLineEdit*>("CodePageEdit")->setText("abc");
            // This OK is refused because of the code page. After the correction, the OK at the end
            // of the step closes the form.
            Form.findChild<QPushButton*>("OKBtn")->click();
            EXPECT_TRUE(Form.isVisible());
            Form.findChild<QLineEdit*>("CodePageEdit")->setText("850");
        }, "OKBtn"));
    }, "OKBtn"));
    // One refused OK gives one message; the corrected value adds none.
    EXPECT_EQ(std::vector<std::string>{"'abc' is not a valid integer value"}, Messages(3));
    EXPECT_EQ(2, values.GetInteger("SdkUsed", -1));
    EXPECT_EQ(2, values.GetInteger("SidexisType", -1));
    EXPECT_EQ(850, values.GetInteger("SlidaCodePage", -1));
    EXPECT_EQ("/srv/sidexis.sdx", values.GetString("SidexisMailslotFn", ""));
    EXPECT_TRUE(values.GetBoolean("ChangeTakeXrayToOpenPatient", false));
}

TEST_F(SironaPackageTest, OpenPatientOrdersReplaceTheTakeXrayOrdersWhenSet)
{
    UseSlida(1);
    // With this setting the orders are N, U and A, without the X order that asks Sidexis for an
    // exposure.
    Settings(1).SetBoolean("ChangeTakeXrayToOpenPatient", true);
    const IntfPtr<TPatientMgr> mgr = MakeIntf<TPatientMgr>();
    bool acquired = true;
    ASSERT_TRUE(WithModalDialog([&] { acquired = Acquire(1, mgr.get()); }, "SironaAcqDlg", [&](QDialog& Dialog) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Orders arrive one after another, so the test waits for the third, for at most 20
        // seconds.
        while (std::chrono::steady_clock::now() < until && Lines(sidexisRecord_).size() < 3)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        // The user is asked for the exposure even though no X order was sent.
        EXPECT_EQ("Expose now....!", Dialog.findChild<QLabel*>("pnStatus")->text().toStdString());
    }, "AbortBtn"));
    // No image arrived before Abort, so the acquisition counts as failed.
    EXPECT_FALSE(acquired);
    const std::vector<std::string> orders = Lines(sidexisRecord_);
    ASSERT_EQ(3u, orders.size());
    EXPECT_EQ('N', orders[0][0]);
    EXPECT_EQ('U', orders[1][0]);
    EXPECT_EQ('A', orders[2][0]);
    // Looks for a field that starts with 0 anywhere in the order, not at a fixed place.
    EXPECT_NE(std::string::npos, orders[2].find("|0")) << orders[2];
}

TEST_F(SironaPackageTest, CheckingTheSlidaConfigurationOfASidexisThatDoesNotRunShowsNoMessage)
{
    // Set for this test alone and restored at its end, so the check finds the installation made
    // below.
    testing_support::TScopedEnv registry("ORBENTA_REGISTRY_DIR", run_.PathOf("registry"));
    testing_support::TScopedEnv common("ORBENTA_COMMON_DATA", run_.PathOf("common"));
    fs::create_directories(run_.PathOf("registry"));
    fs::create_directories(run_.PathOf("xg"));
    std::ofstream(run_.PathOf("registry/HKEY_LOCAL_MACHINE.ini"))
        << "[Software\\Sirona Dental Systems\\Paths]\nVZSIDEXIS=" << run_.PathOf("xg") << "\n";
    // No partner is entered yet, so the program must take the first slot, whose key OffManName has
    // no number.
    std::ofstream(run_.PathOf("xg/SiFileDb.ini")) << "[Location]\nNet=0\n";
    QWidget parent;
    ASSERT_TRUE(WithModalDialog([&] { Driver(0)->Configure(nullptr, &parent); }, "SironaCfgDlg", [&](QDialog& Dialog) {
        EXPECT_TRUE(WithModalDialog([&] { Dialog.findChild<QPushButton*>("SetupSlidaSdkBtn")->click(); },
                                    "SlidaCfgForm", [&](QDialog& Form) {
            // The check runs on the click and writes the ini file at once, so the two Cancels that
            // follow do not undo it.
            Form.findChild<QPushButton*>("CheckSlidaCfgBtn")->click();
            EXPECT_TRUE(Form.isVisible());
        }, "CancelBtn"));
    }, "CancelBtn"));
    // Passes if no log line has level 2 or higher, so a Sidexis that is not running may be noted
    // at most at a lower level.
    EXPECT_TRUE(host_->Log->Lines.end() == std::find_if(host_->Log->Lines.begin(), host_->Log->Lines.end(),
                                                         [](const auto& Line) { return Line.Level >= 2; }))
        << AllLines();
    EXPECT_NE(std::string::npos, ReadAll(run_.PathOf("xg/SiFileDb.ini")).find("OffManName=Orbenta"));

    // Without any Sidexis the check says so and the form stays open.
    std::ofstream(run_.PathOf("registry/HKEY_LOCAL_MACHINE.ini"), std::ios::trunc);
    // The registry text is empty now, so the same click must end in an error instead of a change.
    ASSERT_TRUE(WithModalDialog([&] { Driver(0)->Configure(nullptr, &parent); }, "SironaCfgDlg", [&](QDialog& Dialog) {
        EXPECT_TRUE(WithModalDialog([&] { Dialog.findChild<QPushButton*>("SetupSlidaSdkBtn")->click(); },
                                    "SlidaCfgForm", [&](QDialog& Form) {
            Form.findChild<QPushButton*>("CheckSlidaCfgBtn")->click();
            EXPECT_TRUE(Form.isVisible());
        }, "CancelBtn"));
    }, "CancelBtn"));
    // The list holds this one error, which also confirms that the first check logged none.
    EXPECT_EQ(std::vector<std::string>{"No Sidexis installation found"}, Messages(3));
}

}  // namespace
}  // namespace orbenta
