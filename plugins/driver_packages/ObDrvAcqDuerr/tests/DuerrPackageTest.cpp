// The Duerr package as the host meets it: the package loaded through the host's package loader,
// VistaScan Easy's program (the stand-in) named by a registry stand-in and listed by the
// administrator. Its drivers in order with their buttons, an intra-oral plate taken through a job
// file and handed over with its pixel size and orientation, the job's patient, scan mode and
// auto-close, a program that is missing or vanishes mid-job, raw images refused or discarded, the
// wait box's Cancel, and the settings dialog with its devices and scan modes.
#include <gtest/gtest.h>

#include <signal.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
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
#include "foundation/system/Processes.h"
#include "foundation/tests/TestSupport.h"
#include "imaging/core/ImageDataCore.h"
#include "model/records/ObImageData.h"
#include "platform/rtl/IniFiles.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "plugins/driver_packages/ObDrvAcqDuerr/tests/FakeVistaScanPlate.h"
#include "plugins/driver_packages/common/tests/PackageDialogDriver.h"
#include "plugins/driver_packages/common/tests/PackageTestDoubles.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;
using ObDrvAcqBase::testing::TFakeAppIntf;
using ObDrvAcqBase::testing::WithModalDialog;
using ObDrvAcqDuerr::test::FakePlateHeight;
using ObDrvAcqDuerr::test::FakePlateSample;
using ObDrvAcqDuerr::test::FakePlateWidth;

// The comma in the last name is deliberate test data: the job must keep it as "Berg, van der" in
// the patient's field, yet show "Jan van der Berg" in the identifier string.
IntfPtr<IPersistentValues> Patient()
{
    IntfPtr<IPersistentValues> patient = TPersistentValues::Create("TPatient");
    patient->SetString("PAT_PATIENTID", "P-17");
    patient->SetString("PAT_FIRSTNAME", "Jan");
    patient->SetString("PAT_LASTNAME", "Berg, van der");
    return patient;
}

// A host of one modality for the open patient that records the images it is given; with Second
// it also answers the auto-close wish of the second interface.
class TPatientMgr : public THvxInterfacedObject, public virtual IAcquisitionMgr2 {
public:
    // The class implements both interfaces, but with Second unset it denies the second one when
    // asked. The driver then meets a host that cannot state an auto-close wish, although
    // GetAutoClose exists.
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        if (!Second) return QueryInterfaceOf<IAcquisitionMgr>(this, iid, obj);
        return QueryInterfaceOf<IAcquisitionMgr, IAcquisitionMgr2>(this, iid, obj);
    }
    void AcquisitionReserved1() override {}
    void AcquisitionReserved2() override {}
    IntfPtr<IPersistentValues> GetSequenceStep() override { return TPersistentValues::Create("TImageSequenceStep"); }
    std::string GetModality() override { return Modality; }
    IntfPtr<IPersistentValues> GetElements() override { return TPersistentValues::Create(""); }
    IntfPtr<IPersistentValues> GetDentist() override { return TPersistentValues::Create("TDentist"); }
    int32_t GetStepIndex() override { return 0; }
    bool IsAcquisitionDone() override { return true; }
    void AcquisitionReserved9() override {}
    IntfPtr<IPersistentValues> GetPatient() override { return Patient(); }
    // More than one step stands for a sequence; the scan mode test uses 3 steps to see auto-close
    // turned off despite the host's wish.
    int32_t GetStepCount() override { return Count; }
    void AddImage(IInterface*, IPersistentValues* Image) override
    {
        // A separate values object is kept, so a test can still examine the image after Acquire
        // has returned.
        IntfPtr<IPersistentValues> copy = TPersistentValues::Create("");
        copy->Assign(Image, true);
        Images.push_back(copy);
    }
    void NextStep() override {}
    void PrevStep() override {}
    bool GetAutoClose() override { return AutoClose; }
    void AcquisitionReserved16() override {}

    // Tests set these before Acquire. The defaults describe a host with the first interface only,
    // one step and an intra-oral modality.
    bool Second = false;
    bool AutoClose = true;
    int32_t Count = 1;
    std::string Modality = "Intra";
    std::vector<IntfPtr<IPersistentValues>> Images;
};

// Gives each test a freshly loaded package and a small installation of its own: one temporary
// folder for the package and one for the program, its registry, job folder and record. The program
// writes its arguments and the jobs it takes to the record, which the tests read back to see what
// the driver really sent. Log lines collected by the host show what it reported.
class DuerrPackageTest : public ::testing::Test {
protected:
    // The folders, the program, the registry file and the defaults ini are put in place before the
    // package is loaded, so it finds a complete installation from the start.
    void SetUp() override
    {
        orbenta::testing::TestApp();
        SetProgramDataVersion(DataModelVersion.Major, DataModelVersion.Minor);
        fs::create_directories(vse_.PathOf("bin"));
        fs::create_directories(vse_.PathOf("vse/jobs"));
        fs::copy_file(OB_FAKE_VISTASCAN_CONFIG, Program());
        fs::copy_file(OB_VSE_SCANNER_INI, vse_.PathOf("VistaScanConfig.ini"));
        WriteRegistry(Program());
        const std::string path = folder_.PathOf("ObDrvAcqDuerr.so");
        fs::copy_file(OB_DUERR_PACKAGE, path);
        fs::permissions(path, fs::perms(0755));
        // The network scanners' defaults belong beside the package, not in the program's folder;
        // the settings dialog test reads its modes from there.
        fs::copy_file(OB_VSE_NETDEF_INI, folder_.PathOf("VistaScanNetDef.ini"));
        packages_.SetFolder(folder_.Path().string());
        // The count is asserted because the next line takes item 0.
        ASSERT_EQ(1, packages_.GetCount());
        ASSERT_TRUE(packages_.GetItem(0).Load(true));
        package_ = packages_.GetItem(0).Package;
        ASSERT_TRUE(package_);
    }
    void TearDown() override
    {
        // The test's own reference goes before the manager is cleared, so no object of the loaded
        // package is still held here when the manager lets go of its items.
        package_.reset();
        packages_.Clear();
        // VistaScan Easy is the user's program: after a finished job it runs on, as it would on
        // the desktop. The test ends it.
        if (const uint32_t left = Running()) ::kill(static_cast<pid_t>(left), SIGKILL);
    }

    std::string Program() const { return vse_.PathOf("bin/VistaScanConfig"); }
    std::string Jobs() const { return vse_.PathOf("vse/jobs") + "/"; }
    std::string Images() const { return vse_.PathOf("vse/images") + "/"; }
    // The process id of the program at this test's own path, or 0 when none runs. The temporary
    // path keeps it from matching an installation elsewhere on the machine.
    uint32_t Running() const { return FindProgramProcess(Program(), true, false, true); }

    // Opening the stream truncates the file, so a second call replaces the earlier registry
    // completely. The program's entry holds its path followed by the switch that selects its mode.
    void WriteRegistry(const std::string& ProgramPath)
    {
        fs::create_directories(vse_.PathOf("registry"));
        std::ofstream(vse_.PathOf("registry/HKEY_LOCAL_MACHINE.ini"))
            << "[Software\\Duerr\\VistaScan]\nVistaScanEasyApp=" << ProgramPath << " /VistaScanEasy\nIniFile="
            << vse_.PathOf("VistaScanConfig.ini") << "\nVistaScanEasyJobs=" << Jobs() << "\n";
    }

    IntfPtr<IDriver> DriverAt(int32_t Index) { return package_->GetDriver(Index); }
    // Index 1 is the VistaScanIntra driver, the one most tests here acquire with.
    IntfPtr<IImageAcquireDriver> Intra() { return Supports<IImageAcquireDriver>(DriverAt(1)); }

    // Acquire, with the wait box closed after a minute should the test go wrong.
    bool Acquire(IImageAcquireDriver& Driver, IAcquisitionMgr* Mgr)
    {
        QWidget parent;
        QTimer guard;
        guard.setSingleShot(true);
        // The timer fires inside the wait box's own event loop while Acquire is still blocked.
        // Closing that box goes the way of its Cancel, so a stuck test ends with a failed
        // expectation and does not hang.
        QObject::connect(&guard, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        });
        guard.start(60000);
        return Driver.Acquire(nullptr, &parent, Mgr);
    }

    std::vector<std::string> Recorded() const
    {
        // Read from disk on each call, as the program keeps adding lines. Without a record file
        // the list is empty, which the tests use as the sign that nothing was started.
        std::vector<std::string> lines;
        std::ifstream in(record_);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // The first job the program took, as "key=value" lines joined by "|".
    std::string FirstJob() const
    {
        // Finding position 0 means the line starts with "job ". An empty result lets the callers'
        // searches fail visibly instead of crashing.
        for (const std::string& line : Recorded())
            if (line.rfind("job ", 0) == 0) return line;
        return {};
    }

    // Compares the whole text, so a line that merely contains it does not count.
    bool Logged(const std::string& Text) const
    {
        return std::any_of(host_->Log->Lines.begin(), host_->Log->Lines.end(),
                           [&](const auto& Line) { return Line.Text == Text; });
    }
    std::vector<std::string> Errors() const
    {
        // Lines of level 3 are the ones these tests treat as errors. The order of logging is kept,
        // so a comparison with a one-element list also proves that no second error followed.
        std::vector<std::string> texts;
        for (const auto& line : host_->Log->Lines)
            if (line.Level == 3) texts.push_back(line.Text);
        return texts;
    }
    bool ErrorStarts(const std::string& Start) const
    {
        const std::vector<std::string> errors = Errors();
        return std::any_of(errors.begin(), errors.end(), [&](const std::string& E) { return E.rfind(Start, 0) == 0; });
    }
    // Added to failing expectations only, so that the whole log can be read beside the message.
    std::string AllLines() const
    {
        std::string all;
        for (const auto& line : host_->Log->Lines) all += std::to_string(line.Level) + " " + line.Text + "\n";
        return all;
    }

    // The order of these members matters. The record path and the environment need vse_ first, and
    // the manager needs the host. Destruction runs backwards, so the package and manager go while
    // the environment is still set and the folders still exist.
    testing_support::TTempFolder folder_{"duerrpackage"};
    testing_support::TTempFolder vse_{"duerrvse"};
    std::string record_ = vse_.PathOf("record");
    testing_support::TScopedEnv registryEnv_{"ORBENTA_REGISTRY_DIR", vse_.PathOf("registry")};
    testing_support::TScopedEnv recordEnv_{"FAKE_VSE_RECORD", record_};
    testing_support::TScopedEnv modeEnv_{"FAKE_VSE_MODE", std::nullopt};
    testing_support::TScopedEnv plateEnv_{"FAKE_VSE_PLATE", std::nullopt};
    // Starts with no program listed. A test that wants VistaScan Easy started has to call Allow
    // first; the others thereby check the refusal.
    testing_support::TScopedProgramList programs_{vse_.PathOf("admin"), {}};
    IntfPtr<TFakeAppIntf> host_ = MakeIntf<TFakeAppIntf>();
    TDriverPackageManager packages_{host_.get()};
    IntfPtr<IDriverPackage> package_;
};

TEST_F(DuerrPackageTest, ThePackageOffersItsEightDriversInOrder)
{
    EXPECT_EQ("Duerr", package_->GetPackageName());
    EXPECT_FALSE(package_->GetPackageFlag());
    EXPECT_EQ(0, package_->GetPackageOptions());
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"VistaRay", "Duerr VistaRay"},
        {"VistaScanIntra", "Duerr VistaScan Intra"},
        {"VistaScanCombi", "Duerr VistaScan Combi"},
        {"VistaScanMini", "Duerr VistaScan Mini"},
        {"VistaScanPerio", "Duerr VistaScan Perio (USB)"},
        {"VistaScanPerioNet", "Duerr VistaScan Perio (NET)"},
        {"VistaCamVistaEasy", "VistaCam (VistaEasy)"},
        {"VistaPano", "Duerr VistaPano"},
    };
    // Asserted, not just expected: the loop below indexes the expected list by the driver count.
    ASSERT_EQ(static_cast<int32_t>(expected.size()), package_->GetDriverCount());
    for (int32_t i = 0; i < package_->GetDriverCount(); ++i) {
        const IntfPtr<IDriver> driver = DriverAt(i);
        EXPECT_EQ(expected[i].first, driver->GetDriverId());
        EXPECT_EQ(expected[i].second, driver->GetDescription());
        // Only the camera at index 6 is a video driver. The other seven acquire images and can be
        // configured, so one flag predicts all three answers.
        const bool video = i == 6;
        EXPECT_EQ(video, Supports<IVideoAcquireDriver>(driver) != nullptr) << i;
        EXPECT_EQ(!video, Supports<IImageAcquireDriver>(driver) != nullptr) << i;
        EXPECT_EQ(!video, driver->CanConfigure()) << i;
    }
    // Every image driver has two intra-oral buttons that close by themselves; the Combi adds the
    // panoramic and cephalometric ones and their modalities.
    auto categories = [&](int32_t Index) {
        std::vector<std::string> found;
        const IntfPtr<IPersistentValues> buttons = DriverAt(Index)->GetDriverInfo()->GetValues("AcquireButtons", false);
        for (int32_t b = 0; b < buttons->GetCount(); ++b) {
            const IntfPtr<IPersistentValues> button = buttons->GetValuesAt(b, false);
            // A plus marks a button that closes by itself and a minus one that does not, so
            // "Intra+" checks category and flag in one comparison.
            found.push_back(button->GetString("AcquireCategory", "") + (button->GetBoolean("AutoClose", false) ? "+" : "-"));
            // Both sizes of the package's button images.
            EXPECT_EQ(2, button->GetValues("ButtonImages", false)->GetCount());
        }
        return found;
    };
    EXPECT_EQ((std::vector<std::string>{"Intra+", "Intra+"}), categories(1));
    EXPECT_EQ((std::vector<std::string>{"Intra+", "Intra+", "Pan+", "Ceph+"}), categories(2));
    const IntfPtr<IPersistentValues> modalities = DriverAt(2)->GetDriverInfo()->GetValues("SupportedCategories", false);
    std::vector<std::string> names;
    for (int32_t m = 0; m < modalities->GetCount(); ++m) names.push_back(modalities->GetStringAt(m, ""));
    // Only the presence of these two is checked; the Combi may list further categories in any
    // order.
    EXPECT_NE(names.end(), std::find(names.begin(), names.end(), "Tomo"));
    EXPECT_NE(names.end(), std::find(names.begin(), names.end(), "Occl"));
}

TEST_F(DuerrPackageTest, AnIntraPlateIsHandedOverTurnedWithItsPixelSizeAndItsFilesCleanedUp)
{
    programs_.Allow(Program());
    const IntfPtr<TPatientMgr> mgr = MakeIntf<TPatientMgr>();
    // With the second interface, a host wish of true and a single step, the job is expected to
    // carry AutoClose=1.
    mgr->Second = true;
    ASSERT_TRUE(Acquire(*Intra(), mgr.get())) << AllLines();
    ASSERT_EQ(1u, mgr->Images.size()) << AllLines();
    EXPECT_TRUE(Errors().empty()) << AllLines();
    // No configuration library is installed: the registry named the program and the job folder.
    EXPECT_TRUE(Logged("Loaded job path: " + Jobs())) << AllLines();
    for (const auto& line : host_->Log->Lines) EXPECT_EQ(std::string::npos, line.Text.find("ddConfigLib")) << line.Text;
    // The program was started in its mode and given the patient, the driver's device type and the
    // intra-oral record's scan mode ("Last used configuration").
    const std::vector<std::string> recorded = Recorded();
    ASSERT_FALSE(recorded.empty());
    // The program records its arguments before any job, so the first line shows how it was
    // started.
    EXPECT_EQ("argv /VistaScanEasy", recorded[0]);
    const std::string job = FirstJob();
    // A match at position 0 proves both that this was the first job taken and that numbering began
    // at 001.
    EXPECT_EQ(0u, job.find("job VSJob001.ini ")) << job;
    for (const char* part : {"IdentifierString=P-17: Jan van der Berg", "PatientID=P-17", "PatientLastName=Berg, van der",
                             "PatientFirstName=Jan", "DeviceType=VSCAN", "ScanMode=-2", "AutoClose=1", "CreateXYZ=1"})
        EXPECT_NE(std::string::npos, job.find(part)) << part << " in " << job;
    // No device was chosen in the settings, so ScanJobText leaves the key out entirely.
    EXPECT_EQ(std::string::npos, job.find("DeviceUid")) << job;

    const std::unique_ptr<TObImageData> image = TObImageData::CreateFromValues(mgr->Images[0].get());
    EXPECT_DOUBLE_EQ(25, image->GetCore().GetImageRes().X);
    EXPECT_DOUBLE_EQ(25, image->GetCore().GetImageRes().Y);
    // A fixed moment that belongs to the plate; the time of the test run would not match it.
    EXPECT_EQ(EncodeDateTime(2026, 3, 14, 9, 30, 5, 0), image->GetMeta().GetImageTime());
    // Upright (the first raw row on top) and turned a quarter clockwise: the picture is the
    // plate's height wide, and the raw point (x, y) shows at column H - 1 - y, row x.
    const IntfPtr<IHvxMemoryIpp> buffer = image->GetIppBuffer();
    ASSERT_TRUE(buffer && buffer->GetData() != nullptr);
    // Width and height are exchanged by the quarter turn, which is checked before any point is
    // read by position.
    ASSERT_EQ(FakePlateHeight, buffer->GetDimensions().X);
    ASSERT_EQ(FakePlateWidth, buffer->GetDimensions().Y);
    // Takes a raw point to its place in the turned buffer. Raw point (60, 70) lies at column H -
    // 71 and, counted from the top, row 60; as the bottom row comes first, that is buffer row W -
    // 61. GetStep gives the distance between rows, which may exceed the width.
    auto shown = [&](int X, int Y) {
        // The buffer keeps the bottom row first.
        const int column = FakePlateHeight - 1 - Y;
        const int row = FakePlateWidth - 1 - X;
        return static_cast<const uint8_t*>(buffer->GetData())[row * buffer->GetStep() + column];
    };
    // The points lie near the four corners and are expected to get brighter in this order, each by
    // more than 10. A mirrored or wrongly turned picture would swap corners and break the order.
    const int points[][2] = {{60, 70}, {340, 70}, {60, 230}, {340, 230}};
    for (int i = 0; i + 1 < 4; ++i)
        EXPECT_LT(shown(points[i][0], points[i][1]) + 10, shown(points[i + 1][0], points[i + 1][1])) << i;
    // The raw plate itself brightens from left to right. Together with the comparison above this
    // shows that the picture was not inverted.
    EXPECT_LT(FakePlateSample(60, 70), FakePlateSample(340, 70));

    // The job done (its file removed by the program), the plate's files were removed.
    EXPECT_FALSE(fs::exists(Images() + "plate1.dat"));
    EXPECT_FALSE(fs::exists(Images() + "plate1.xyz"));
    // Only the plate's two files go; the image folder itself has to remain for the next job.
    EXPECT_TRUE(fs::is_directory(Images()));
}

TEST_F(DuerrPackageTest, TheJobTakesTheModalitysScanModeAndTheHostsAutoClose)
{
    // The program vanishes once it has the job: the wait box closes as soon as the job driver
    // notices, and nothing is handed over.
    programs_.Allow(Program());
    // Set for this test alone and restored at its end. Without a plate no image can arrive, so
    // only the job's text is examined.
    testing_support::TScopedEnv vanish("FAKE_VSE_MODE", "vanish");
    const IntfPtr<IPersistentValues> settings = Intra()->GetDriverSettings();
    // Different values in the two records show which one a modality reads: "Tomo" and "pan" give 3
    // from "P", "Intra" gives 1 from "I". "Ceph" is left untouched and gives -2.
    settings->GetValues("P", false)->SetInteger("VistaScanScanMode", 3);
    settings->GetValues("I", false)->SetInteger("VistaScanScanMode", 1);
    struct TCase {
        const char* Modality;
        bool SecondInterface;
        bool HostAutoClose;
        int32_t Steps;
        const char* ScanMode;
        const char* AutoClose;
    };
    // The order of the rows is part of the test, because the driver keeps its flag between
    // acquisitions. Row one sets 1 and row two keeps it; row three has three steps and sets 0,
    // which row four keeps; in row five the host itself says no.
    const TCase cases[] = {
        {"Tomo", true, true, 1, "ScanMode=3", "AutoClose=1"},
        // Without the second interface the flag of the acquisition before stays.
        {"Intra", false, false, 1, "ScanMode=1", "AutoClose=1"},
        {"pan", true, true, 3, "ScanMode=3", "AutoClose=0"},
        {"Intra", false, false, 1, "ScanMode=1", "AutoClose=0"},
        {"Ceph", true, false, 1, "ScanMode=-2", "AutoClose=0"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Modality);
        // The record is started afresh, so the first job and the last line read below belong to
        // this case.
        fs::remove(record_);
        const IntfPtr<TPatientMgr> mgr = MakeIntf<TPatientMgr>();
        mgr->Second = c.SecondInterface;
        mgr->AutoClose = c.HostAutoClose;
        mgr->Modality = c.Modality;
        mgr->Count = c.Steps;
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(Acquire(*Intra(), mgr.get())) << AllLines();
        // Thirty seconds is half the guard's minute, so passing shows that the box closed by
        // itself and was not closed by the guard.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
        EXPECT_TRUE(mgr->Images.empty());
        const std::string job = FirstJob();
        // The added bar ends the value: "ScanMode=3|" cannot match a mode such as 30.
        EXPECT_NE(std::string::npos, job.find(std::string(c.ScanMode) + "|")) << job;
        EXPECT_NE(std::string::npos, job.find(std::string(c.AutoClose) + "|")) << job;
        EXPECT_EQ("vanished", Recorded().back());
        // Each job driver start cleans the job folder: the next job is VSJob001.ini again.
        EXPECT_EQ(0u, job.find("job VSJob001.ini ")) << job;
    }
    // "Tomo" is logged with its own modality code.
    bool tomo = false;
    for (const auto& line : host_->Log->Lines)
        if (line.Text == "Scan mode selected: Scan mode=3, Modality='Tomo'") tomo = true;
    EXPECT_TRUE(tomo) << AllLines();
}

// Covers both ways of not finding the program: the registry names a file that is not there, or
// there is no registry file at all. Acquire still answers true, so the logged error and the
// missing images are what tells the outcome.
TEST_F(DuerrPackageTest, WithoutTheProgramTheDriverSaysItIsNotInstalledAndStartsNothing)
{
    struct TCase {
        bool Registry;
        std::string ProgramPath;
        const char* Error;
    };
    const TCase cases[] = {
        {true, vse_.PathOf("bin/missing"), "VistaScanEasy is not installed."},
        {false, "", "Unable to locate VistaScanEasy in registry. VistaScanEasy is not installed."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Error);
        // The log is shared by the cases, and the exact comparison of errors below needs only this
        // case's lines.
        host_->Log->Lines.clear();
        if (c.Registry)
            WriteRegistry(c.ProgramPath);
        else
            fs::remove(vse_.PathOf("registry/HKEY_LOCAL_MACHINE.ini"));
        const IntfPtr<TPatientMgr> mgr = MakeIntf<TPatientMgr>();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(Acquire(*Intra(), mgr.get()));
        // Far below the guard's minute, so no wait box was held open for a job that could not
        // start.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_EQ(std::vector<std::string>{c.Error}, Errors()) << AllLines();
        EXPECT_TRUE(mgr->Images.empty());
        // The program creates the record when it runs, so a missing file shows that nothing was
        // launched.
        EXPECT_FALSE(fs::exists(record_));
    }
}

TEST_F(DuerrPackageTest, AProgramInAnotherModeIsEndedAndStartedAgainButNoOtherOne)
{
    programs_.Allow(Program());
    testing_support::TScopedEnv vanish("FAKE_VSE_MODE", "vanish");
    // The located program runs without its switch; a copy elsewhere (with folders of its own)
    // runs too.
    const std::string other = vse_.PathOf("other/VistaScanConfig");
    // The copy gets its own registry and job folder. It therefore does not take the jobs meant for
    // the program under test.
    fs::create_directories(vse_.PathOf("other/registry"));
    fs::create_directories(vse_.PathOf("other/vse/jobs"));
    fs::copy_file(Program(), other);
    std::ofstream(vse_.PathOf("other/registry/HKEY_LOCAL_MACHINE.ini"))
        << "[Software\\Duerr\\VistaScan]\nVistaScanEasyJobs=" << vse_.PathOf("other/vse/jobs") << "/\n";
    // Started without the expected switch but with the test's own environment, so its arguments
    // land in the same record and can be looked for below.
    ASSERT_EQ(0, StartProcess(TProcessCommand{Program(), {"/Config"}}, ""));
    // The shell sets the copy's environment: "sh" after the script becomes $0, the registry folder
    // $1 and the program $2. With exec the shell is replaced by the program, and its record goes
    // to /dev/null so that it adds nothing to the lines counted below.
    ASSERT_EQ(0, StartProcess(TProcessCommand{"sh", {"-c", "ORBENTA_REGISTRY_DIR=\"$1\" FAKE_VSE_RECORD=/dev/null exec \"$2\" /VistaScanEasy",
                                                     "sh", vse_.PathOf("other/registry"), other}},
                              ""));
    uint32_t wrong = 0;
    // Starting does not wait for the process to show up, so it is looked for up to 100 times at 20
    // milliseconds, about two seconds. The id found is kept for the comparison after the
    // acquisition.
    for (int i = 0; i < 100 && (wrong = Running()) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_NE(0u, wrong);
    const IntfPtr<TPatientMgr> mgr = MakeIntf<TPatientMgr>();
    // The question's answer is the default one, Yes.
    ASSERT_TRUE(Acquire(*Intra(), mgr.get())) << AllLines();
    const std::vector<std::string> recorded = Recorded();
    EXPECT_NE(recorded.end(), std::find(recorded.begin(), recorded.end(), "argv /Config"));
    // Exactly one start in the right mode: the copy's start is not in this record, and a second
    // launch by the driver would make it 2.
    EXPECT_EQ(1, std::count(recorded.begin(), recorded.end(), "argv /VistaScanEasy")) << AllLines();
    EXPECT_NE(std::string::npos, FirstJob().find("DeviceType=VSCAN|"));
    // The program in the other mode is no more (at most a child of this test not yet collected).
    EXPECT_NE(wrong, Running());
    // The copy elsewhere was left alone.
    const uint32_t copy = FindProgramProcess(other, true, false, true);
    // Expected and not asserted, so that the clean-up below still runs when this fails.
    EXPECT_NE(0u, copy);
    // The test's teardown looks only for the main program, so the copy has to be ended here. The
    // check for 0 matters: kill with 0 would signal the test's whole process group.
    if (copy != 0) ::kill(static_cast<pid_t>(copy), SIGKILL);
}

TEST_F(DuerrPackageTest, AProgramTheAdministratorDidNotListIsNotStarted)
{
    // Allow is not called in this test, so the list of permitted programs is empty although the
    // registry names an existing one.
    const IntfPtr<TPatientMgr> mgr = MakeIntf<TPatientMgr>();
    QTimer cancel;
    // The box waits for the user: Cancel ends the wait.
    QObject::connect(&cancel, &QTimer::timeout, [] {
        // The timer repeats every 300 milliseconds. Ticks before the box is up find no modal
        // window or no such button and do nothing.
        if (QWidget* modal = QApplication::activeModalWidget())
            if (auto* button = modal->findChild<QPushButton*>("CancelBtn")) button->click();
    });
    cancel.start(300);
    EXPECT_TRUE(Acquire(*Intra(), mgr.get()));
    // Only the start of the message is compared; the reason that follows it is left open.
    EXPECT_TRUE(ErrorStarts("Error launching VistaScanEasy:\r\n\r\n")) << AllLines();
    EXPECT_FALSE(fs::exists(record_));
    EXPECT_EQ(0u, Running());
}

TEST_F(DuerrPackageTest, RawImagesTooShortOrTooSmallAreNotHandedOver)
{
    programs_.Allow(Program());
    struct TCase {
        const char* Mode;
        const char* Plate;
        size_t Images;
        std::string Error;
    };
    // The three rows mark the limits. A file shorter than its description promises is an error;
    // 7x7 is refused; 4x100 is taken although one side is below 8, so an image is discarded only
    // when both sides are too small.
    const TCase cases[] = {
        {"short", "400x300", 0, "Error reading image '" + Images() + "plate1.xyz'\r\n\r\nImage file is too small"},
        {"", "7x7", 0, "Discarding new image because it is smaller than 8x8 pixels (Img: 7x7)"},
        {"", "4x100", 1, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Plate);
        host_->Log->Lines.clear();
        // Both variables live for one pass of the loop, so each case starts its program with its
        // own mode and plate.
        testing_support::TScopedEnv mode("FAKE_VSE_MODE", c.Mode);
        testing_support::TScopedEnv plate("FAKE_VSE_PLATE", c.Plate);
        const IntfPtr<TPatientMgr> mgr = MakeIntf<TPatientMgr>();
        ASSERT_TRUE(Acquire(*Intra(), mgr.get())) << AllLines();
        EXPECT_EQ(c.Images, mgr->Images.size()) << AllLines();
        if (c.Error.empty())
            EXPECT_TRUE(Errors().empty()) << AllLines();
        else
            EXPECT_EQ(std::vector<std::string>{c.Error}, Errors()) << AllLines();
        // The next case's program starts with the next plate.
        if (const uint32_t running = Running()) ::kill(static_cast<pid_t>(running), SIGKILL);
        // Waits up to five seconds for the process to disappear. A program still found running
        // could be used again and would keep the plate it was started with.
        for (int i = 0; i < 100 && Running() != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

TEST_F(DuerrPackageTest, CancelInTheWaitBoxClosesTheScanWindow)
{
    programs_.Allow(Program());
    // A plate too small to be taken: the job stays open until the user cancels.
    testing_support::TScopedEnv plate("FAKE_VSE_PLATE", "2x2");
    const IntfPtr<TPatientMgr> mgr = MakeIntf<TPatientMgr>();
    bool cancelled = false;
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        const std::vector<std::string> recorded = Recorded();
        // Two recorded lines mean the program has started and taken its job. Cancelling sooner
        // would test a start that was broken off and not an open scan window.
        if (cancelled || recorded.size() < 2) return;
        if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal->objectName() == "VistaScanWaitForm") {
            // Set before the click, so a tick that arrives while the click is being handled does
            // not press the button a second time.
            cancelled = true;
            modal->findChild<QPushButton*>("CancelBtn")->click();
        }
    });
    cancel.start(100);
    ASSERT_TRUE(Acquire(*Intra(), mgr.get()));
    EXPECT_TRUE(cancelled);
    // Acquire may return before the program has ended. Waiting up to five seconds lets it write
    // its last line before the record is read.
    for (int i = 0; i < 100 && Running() != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::vector<std::string> recorded = Recorded();
    ASSERT_GE(recorded.size(), 3u);
    // The number is 002 because the file of the open job still occupies 001. The text is that of
    // CloseJobText, with the same identifier string as the scan job, and it must be the last job
    // before the program closes.
    EXPECT_EQ(0u, recorded[recorded.size() - 2].find("job VSJob002.ini [parameter]|IdentifierString=P-17: Jan van der Berg||"
                                                     "[command]|PreScanWindowControl=CloseRequest"))
        << recorded[recorded.size() - 2];
    EXPECT_EQ("closed", recorded.back());
}

TEST_F(DuerrPackageTest, TheConfigurationLibraryNamesTheJobFolderAndTheProgramAheadOfTheRegistry)
{
    programs_.Allow(Program());
    const fs::path vendor = VendorSdkFolder("ddconfig");
    fs::create_directories(vendor);
    // Overwriting lets the test run even if a library is already in that folder.
    fs::copy_file(OB_FAKE_DDCONFIG, vendor / "ddconfig.so", fs::copy_options::overwrite_existing);
    // The registry names a program that is not there and no job folder.
    std::ofstream(vse_.PathOf("registry/HKEY_LOCAL_MACHINE.ini"))
        << "[Software\\Duerr\\VistaScan]\nVistaScanEasyApp=" << vse_.PathOf("nowhere/VistaScanConfig")
        << " /VistaScanEasy\nIniFile=" << vse_.PathOf("VistaScanConfig.ini") << "\n";
    // These two variables tell the library which job folder and program folder to name. As the
    // registry has neither in usable form, an acquisition that works must have taken them from the
    // library.
    testing_support::TScopedEnv jobs("FAKE_DDCONFIG_JOBS", vse_.PathOf("vse/jobs"));
    testing_support::TScopedEnv folder("FAKE_DDCONFIG_PROGRAM", vse_.PathOf("bin"));
    testing_support::TScopedEnv vanish("FAKE_VSE_MODE", "vanish");
    const IntfPtr<TPatientMgr> mgr = MakeIntf<TPatientMgr>();
    const bool acquired = Acquire(*Intra(), mgr.get());
    // Removed before the first expectation, so the folder is gone whatever the checks below say.
    // Left behind, the library would be found by other tests, and the plate test expects no
    // mention of it in the log.
    fs::remove_all(vendor.parent_path());
    EXPECT_TRUE(acquired);
    EXPECT_TRUE(Logged("Loaded ddConfigLib: " + (vendor / "ddconfig.so").string())) << AllLines();
    EXPECT_TRUE(Logged("Loaded job path: " + Jobs())) << AllLines();
    // The job arrived in the folder the library named, and it was taken by a program started from
    // the folder the library named.
    EXPECT_EQ(0u, FirstJob().find("job VSJob001.ini ")) << Recorded().size();
    EXPECT_TRUE(Errors().empty()) << AllLines();
}

// The main program's side of the camera: the open patient and the pictures it is given.
class TVideoMgr : public THvxInterfacedObject, public virtual IVideoAcquisitionMgr {
public:
    // Only the video interface is answered, so the camera driver cannot treat this host as one for
    // still images.
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IVideoAcquisitionMgr>(this, iid, obj);
    }
    std::string GetPatientFolder() override { return {}; }
    bool IsPatientOpen() override { return true; }
    void AddImage(IInterface*, IPersistentValues* Image) override
    {
        // As with the image host, a separate object is kept for the checks after the video has
        // stopped.
        IntfPtr<IPersistentValues> copy = TPersistentValues::Create("");
        copy->Assign(Image, true);
        Images.push_back(copy);
    }
    IntfPtr<IPersistentValues> GetDentist() override { return TPersistentValues::Create("TDentist"); }
    IntfPtr<IPersistentValues> GetPatient() override { return Patient(); }
    std::vector<IntfPtr<IPersistentValues>> Images;
};

TEST_F(DuerrPackageTest, TheCameraDriverHandsOverTheCamerasPicture)
{
    programs_.Allow(Program());
    // Width and height differ on purpose: a turned picture would come back as 48 by 64.
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(200, 40, 40));
    ASSERT_TRUE(picture.save(QString::fromStdString(vse_.PathOf("camera.png"))));
    testing_support::TScopedEnv png("FAKE_VSE_PNG", vse_.PathOf("camera.png"));
    const IntfPtr<IVideoAcquireDriver> camera = Supports<IVideoAcquireDriver>(DriverAt(6));
    ASSERT_TRUE(camera);
    // The camera has no settings dialog, in line with CanConfigure answering false for index 6, so
    // nothing opens that would need closing.
    EXPECT_FALSE(camera->Configure(nullptr, nullptr));
    const IntfPtr<TVideoMgr> mgr = MakeIntf<TVideoMgr>();
    QWidget parent;
    // The same one-minute guard as in Acquire, repeated here because that helper takes an image
    // driver only.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    guard.start(60000);
    EXPECT_TRUE(camera->StartVideo(nullptr, &parent, mgr.get()));
    EXPECT_TRUE(camera->StopVideo());
    ASSERT_EQ(1u, mgr->Images.size()) << AllLines();
    const std::unique_ptr<TObImageData> image = TObImageData::CreateFromValues(mgr->Images[0].get());
    const IntfPtr<IHvxMemoryIpp> buffer = image->GetIppBuffer();
    ASSERT_TRUE(buffer);
    // The camera's picture keeps its orientation, unlike the plate in the intra-oral test, which
    // is handed over turned.
    EXPECT_EQ(64, buffer->GetDimensions().X);
    EXPECT_EQ(48, buffer->GetDimensions().Y);
    const std::string job = FirstJob();
    // The camera goes through the same kind of job file as the scanners, told apart by its device
    // type.
    EXPECT_NE(std::string::npos, job.find("DeviceType=VIDEO|")) << job;
    EXPECT_EQ(std::string::npos, job.find("DeviceUid")) << job;
    EXPECT_NE(std::string::npos, job.find("PatientID=P-17|")) << job;
}

TEST_F(DuerrPackageTest, StayOnTopIsVistaScansOwnOptionInTheMachineWideFolder)
{
    // Points the machine-wide data folder into the test's own folder, so no real VistaScan option
    // is read or written.
    testing_support::TScopedEnv common("ORBENTA_COMMON_DATA", vse_.PathOf("common"));
    QWidget parent;
    // Without VistaScan's option file the box is off and cannot be changed.
    ASSERT_TRUE(WithModalDialog([&] { Intra()->Configure(nullptr, &parent); }, "VistaScanCfgDlg", [&](QDialog& Dialog) {
        auto* onTop = Dialog.findChild<QCheckBox*>("StayOnTopCheck");
        EXPECT_FALSE(onTop->isEnabled());
        EXPECT_FALSE(onTop->isChecked());
    }, "OkBtn"));
    // Confirming with OK must not create VistaScan's folder when it was not there before.
    EXPECT_FALSE(fs::exists(vse_.PathOf("common/Duerr")));
    fs::create_directories(vse_.PathOf("common/Duerr/Config"));
    const std::string options = vse_.PathOf("common/Duerr/Config/VistaScanConfig.ini");
    // The second key is there to be preserved: it has nothing to do with the check box.
    std::ofstream(options) << "[Settings]\nScanDlgsAlwaysOnTop=1\nLanguage=de\n";
    ASSERT_TRUE(WithModalDialog([&] { Intra()->Configure(nullptr, &parent); }, "VistaScanCfgDlg", [&](QDialog& Dialog) {
        auto* onTop = Dialog.findChild<QCheckBox*>("StayOnTopCheck");
        EXPECT_TRUE(onTop->isEnabled());
        EXPECT_TRUE(onTop->isChecked());
        onTop->setChecked(false);
    }, "OkBtn"));
    const TMemIniFile written(options);
    // The default is true, so a missing key would fail here; only a 0 really written passes.
    EXPECT_FALSE(written.ReadBool("Settings", "ScanDlgsAlwaysOnTop", true));
    // Shows that the one option was changed inside the file and the rest of it was not replaced.
    EXPECT_EQ("de", written.ReadString("Settings", "Language", ""));
}

// The entries in display order, so that one comparison covers content, order and count.
std::vector<std::string> Items(const QComboBox& Combo)
{
    std::vector<std::string> items;
    for (int i = 0; i < Combo.count(); ++i) items.push_back(Combo.itemText(i).toStdString());
    return items;
}

TEST_F(DuerrPackageTest, TheSettingsDialogOffersTheModesOfTheDeviceType)
{
    const IntfPtr<IPersistentValues> settings = DriverAt(0)->GetDriverSettings();
    // A value other than the default, to prove that the dialog shows what is stored.
    settings->GetValues("I", false)->SetDouble("VistaScanGamma", 1.5);
    QWidget parent;
    bool ok = false;
    // VistaRay: its two modes on every page, none selected for a stored "Last used".
    ASSERT_TRUE(WithModalDialog([&] { ok = DriverAt(0)->Configure(nullptr, &parent); }, "VistaScanCfgDlg", [&](QDialog& Dialog) {
        EXPECT_EQ("VistaScan Settings", Dialog.windowTitle().toStdString());
        auto* type = Dialog.findChild<QComboBox*>("DeviceTypeComboBox");
        // The box lists VSCAN at 0, IMDA at 1 and VRAY at 2, as the stored types in these tests
        // show.
        EXPECT_EQ(2, type->currentIndex());
        EXPECT_TRUE(type->isEnabled());
        for (const char* frame : {"IntraFrame", "OcclFrame", "PanFrame", "CephFrame"}) {
            auto* modes = Dialog.findChild<QWidget*>(frame)->findChild<QComboBox*>("ScanModeCombo");
            // The sensor's two modes carry no image types, so ForModality offers them on every
            // page.
            EXPECT_EQ((std::vector<std::string>{"full resolution", "binning mode"}), Items(*modes)) << frame;
        }
        auto* intra = Dialog.findChild<QWidget*>("IntraFrame");
        EXPECT_EQ("1.5", intra->findChild<QLineEdit*>("GammaEdit")->text().toStdString());
        // Index 1 is "binning mode", whose number is also 1 and is the value stored after OK.
        intra->findChild<QComboBox*>("ScanModeCombo")->setCurrentIndex(1);
        intra->findChild<QLineEdit*>("GammaEdit")->setText("0.8");
        // Changes a second page as well, to show that each page writes to its own record: "I" for
        // intra-oral and "P" for panoramic.
        Dialog.findChild<QWidget*>("PanFrame")->findChild<QComboBox*>("RotationCombo")->setCurrentIndex(2);
    }, "OkBtn"));
    EXPECT_TRUE(ok);
    EXPECT_EQ("VRAY", settings->GetString("VistaScanDeviceType", ""));
    EXPECT_EQ(1, settings->GetValues("I", false)->GetInteger("VistaScanScanMode", 0));
    EXPECT_DOUBLE_EQ(0.8, settings->GetValues("I", false)->GetDouble("VistaScanGamma", 0));
    EXPECT_EQ(2, settings->GetValues("P", false)->GetInteger("VistaScanRotation", 0));

    // An unreadable number keeps the dialog open and the stored value.
    ASSERT_TRUE(WithModalDialog([&] { ok = DriverAt(0)->Configure(nullptr, &parent); }, "VistaScanCfgDlg", [&](QDialog& Dialog) {
        Dialog.findChild<QWidget*>("CephFrame")->findChild<QLineEdit*>("StrengthEdit")->setText("strong");
        // OK is pressed inside the callback, where the dialog has to refuse it and stay visible.
        // Cancel then ends it, so Configure answers false.
        Dialog.findChild<QPushButton*>("OkBtn")->click();
        EXPECT_TRUE(Dialog.isVisible());
    }, "CancelBtn"));
    EXPECT_FALSE(ok);
    // The strength is still 1.2, so nothing of the refused text reached the settings.
    EXPECT_DOUBLE_EQ(1.2, settings->GetValues("C", false)->GetDouble("VistaScanNoiseFilterStrength", 0));

    // The network scanners' defaults beside the package: a stored mode that vanished selects
    // "Last used configuration".
    const IntfPtr<IPersistentValues> mini = DriverAt(3)->GetDriverSettings();
    // No mode has the number 42, so ForModality falls back to the entry numbered -2.
    mini->GetValues("I", false)->SetInteger("VistaScanScanMode", 42);
    ASSERT_TRUE(WithModalDialog([&] { DriverAt(3)->Configure(nullptr, &parent); }, "VistaScanCfgDlg", [&](QDialog& Dialog) {
        EXPECT_EQ(1, Dialog.findChild<QComboBox*>("DeviceTypeComboBox")->currentIndex());
        auto* modes = Dialog.findChild<QWidget*>("IntraFrame")->findChild<QComboBox*>("ScanModeCombo");
        EXPECT_EQ("Last used configuration", modes->currentText().toStdString()) << Items(*modes).size();
        auto* pan = Dialog.findChild<QWidget*>("PanFrame")->findChild<QComboBox*>("ScanModeCombo");
        // The order is that of LoadFromNetDef, -2 before -1, unlike a mode list, where -1 comes
        // first. Of the numbered modes only the panoramic one passes this page's filter.
        EXPECT_EQ((std::vector<std::string>{"Last used configuration", "Choose configuration", "Pano 5lp (50um)"}), Items(*pan));
    }, "CancelBtn"));
}

TEST_F(DuerrPackageTest, TheDeviceListComesFromTheRunningProgramAndTheEmptyItemResetsTheModes)
{
    programs_.Allow(Program());
    // One intra-oral and one panoramic mode, so that the filter of a page has something to leave
    // out.
    std::ofstream(Jobs() + "modes-intra.ini") << "[0]\nModeName=Intra 20lp\nimgtypes=intra\n[1]\nModeName=Pano 5lp\n"
                                                 "imgtypes=pano\n";
    const IntfPtr<IPersistentValues> settings = Intra()->GetDriverSettings();
    // Zero in all five records serves twice: it selects the mode of section "0" at first, and
    // later it differs from the -2 that the reset must write.
    for (const char* record : {"I", "E", "P", "C", "O"}) settings->GetValues(record, false)->SetInteger("VistaScanScanMode", 0);
    QWidget parent;
    ASSERT_TRUE(WithModalDialog([&] { Intra()->Configure(nullptr, &parent); }, "VistaScanCfgDlg", [&](QDialog& Dialog) {
        auto* devices = Dialog.findChild<QComboBox*>("DeviceSelectCombo");
        // The list is opened as a user would do it before its entries are compared. The first
        // entry is empty and stands for no particular device.
        devices->showPopup();
        EXPECT_EQ((std::vector<std::string>{"", "VistaScan Mini Plus", "VistaScan Perio Net"}), Items(*devices));
        devices->hidePopup();
        // The scanner library beside VistaScan's ini, which has no version note here.
        auto* versions = Dialog.findChild<QListWidget*>("VersionsList");
        ASSERT_EQ(1, versions->count());
        EXPECT_EQ(vse_.PathOf("libVistaScan.so") + ": (no versioninfo)", versions->item(0)->text().toStdString());
        devices->setCurrentIndex(1);
        // Setting the index from code does not emit activated, which Qt keeps for the user's
        // choice, so the test emits it to run the dialog's reaction.
        emit devices->activated(1);
        auto* type = Dialog.findChild<QComboBox*>("DeviceTypeComboBox");
        // The chosen device determines the type, so the box is locked while a device is selected;
        // the empty item unlocks it again further down.
        EXPECT_FALSE(type->isEnabled());
        EXPECT_EQ(0, type->currentIndex());
        auto* intra = Dialog.findChild<QWidget*>("IntraFrame")->findChild<QComboBox*>("ScanModeCombo");
        // The two fixed entries have no image types and stay on every page, while "Pano 5lp" is
        // filtered out of the intra-oral one.
        EXPECT_EQ((std::vector<std::string>{"Choose configuration", "Last used configuration", "Intra 20lp"}), Items(*intra));
        EXPECT_EQ("Intra 20lp", intra->currentText().toStdString());
    }, "OkBtn"));
    // Identifier, name and mode-list file are stored together, so the next opening can show the
    // device by name.
    EXPECT_EQ("dev-intra", settings->GetString("DeviceUid", ""));
    EXPECT_EQ("VistaScan Mini Plus", settings->GetString("DeviceName", ""));
    EXPECT_EQ(Jobs() + "modes-intra.ini", settings->GetString("DeviceModeListFn", ""));

    // The empty item: every record's mode becomes "Last used configuration", which the network
    // scanners' list then shows.
    ASSERT_TRUE(WithModalDialog([&] { Intra()->Configure(nullptr, &parent); }, "VistaScanCfgDlg", [&](QDialog& Dialog) {
        auto* devices = Dialog.findChild<QComboBox*>("DeviceSelectCombo");
        EXPECT_EQ("VistaScan Mini Plus", devices->currentText().toStdString());
        devices->setCurrentIndex(0);
        emit devices->activated(0);
        auto* type = Dialog.findChild<QComboBox*>("DeviceTypeComboBox");
        EXPECT_TRUE(type->isEnabled());
        // Index 1 is the network scanners' type. The signal is again emitted by hand, as the new
        // mode lists depend on it.
        type->setCurrentIndex(1);
        emit type->activated(1);
        for (const char* frame : {"IntraFrame", "OcclFrame", "PanFrame", "CephFrame"})
            EXPECT_EQ("Last used configuration",
                      Dialog.findChild<QWidget*>(frame)->findChild<QComboBox*>("ScanModeCombo")->currentText().toStdString())
                << frame;
    }, "OkBtn"));
    EXPECT_EQ("", settings->GetString("DeviceUid", "x"));
    EXPECT_EQ("IMDA", settings->GetString("VistaScanDeviceType", ""));
    // All five records are checked, including "E" and "O", although only four pages are looked at
    // above. The default of 0 makes a missing value fail as well.
    for (const char* record : {"I", "E", "P", "C", "O"})
        EXPECT_EQ(-2, settings->GetValues(record, false)->GetInteger("VistaScanScanMode", 0)) << record;
}

}  // namespace
}  // namespace orbenta
