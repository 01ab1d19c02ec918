// The NewTom module: the bridge's argument vector, the checks on its path, the NNTScan list, a
// start for each category through the module's connection with the recording bridge of the tests,
// the device's settings and its settings frame.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QTimer>
#include <QLineEdit>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "foundation/tests/TestSupport.h"
#include "platform/rtl/IniFiles.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "plugins/xray_modules/MxSensNewTom/NewTomCfgFrame.h"
#include "plugins/xray_modules/MxSensNewTom/NewTomModule.h"
#include "plugins/xray_modules/MxSensNewTom/NntBridge.h"
#include "plugins/xray_modules/MxSensNewTom/NntScanConfigs.h"
#include "plugins/xray_modules/common/ModuleLibrary.h"
#include "plugins/xray_modules/common/tests/ModuleTestDoubles.h"

namespace orbenta::MxSensNewTom::test {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

TNntPatient AnnDoe()
{
    TNntPatient patient;
    patient.PatientId = "123";
    patient.Surname = "Doe";
    patient.FirstName = "Ann";
    patient.Sex = "female";
    patient.BirthDate = EncodeDate(1970, 3, 5);
    return patient;
}

TEST(NntBridgeCommandTest, SwitchesAndValuesAreSeparateArgumentsInTheBridgesOrder)
{
    struct TCase {
        const char* name;
        void (*change)(TNntPatient&);
        Args expected;
    };
    const std::vector<TCase> cases = {
        {"Ann Doe", [](TNntPatient&) {},
         {"/PATID", "123", "/SURNAME", "Doe", "/NAME", "Ann", "/SEX", "F", "/DATEB", "05,03,1970"}},
        {"quotes dropped", [](TNntPatient& p) { p.Surname = "O\"Doe\""; p.PatientId = "\"12\"3"; },
         {"/PATID", "123", "/SURNAME", "ODoe", "/NAME", "Ann", "/SEX", "F", "/DATEB", "05,03,1970"}},
        {"no sex", [](TNntPatient& p) { p.Sex.clear(); },
         {"/PATID", "123", "/SURNAME", "Doe", "/NAME", "Ann", "/DATEB", "05,03,1970"}},
        {"male", [](TNntPatient& p) { p.Sex = "male"; },
         {"/PATID", "123", "/SURNAME", "Doe", "/NAME", "Ann", "/SEX", "M", "/DATEB", "05,03,1970"}},
        {"lower-case f", [](TNntPatient& p) { p.Sex = "f"; },
         {"/PATID", "123", "/SURNAME", "Doe", "/NAME", "Ann", "/SEX", "F", "/DATEB", "05,03,1970"}},
        {"no birth date, a social-security number", [](TNntPatient& p) { p.BirthDate = 0; p.SocialSecurityNumber = "99 1"; },
         {"/PATID", "123", "/SURNAME", "Doe", "/NAME", "Ann", "/SSNM", "99 1", "/SEX", "F"}},
        {"a document", [](TNntPatient& p) { p.DocumentId = "D7"; p.Surname.clear(); p.FirstName.clear(); },
         {"/PATID", "123", "/NOTCREATE", "/DOCID", "D7", "/SEX", "F", "/DATEB", "05,03,1970"}},
        {"nothing but an empty id", [](TNntPatient& p) { p = {}; }, {"/PATID", ""}},
        {"a value that looks like a switch or a shell", [](TNntPatient& p) { p = {}; p.Surname = "x; rm -rf ~ /PATID"; },
         {"/PATID", "", "/SURNAME", "x; rm -rf ~ /PATID"}},
    };
    for (const TCase& c : cases) {
        TNntPatient patient = AnnDoe();
        c.change(patient);
        const TProcessCommand command = NntBridgeCommand("/opt/new tom/NntBridge.exe", patient);
        EXPECT_EQ("/opt/new tom/NntBridge.exe", command.Program) << c.name;
        EXPECT_EQ(c.expected, command.Arguments) << c.name;
    }
}

TEST(NntBridgeProblemTest, OnlyAnExecutableOfTheUserThatNobodyElseMayChangeIsStarted)
{
    testing_support::TTempFolder temp("nnt-path");
    const std::string program = temp.PathOf("NntBridge.exe");
    std::ofstream(program) << "#!/bin/sh\n";
    EXPECT_EQ("NNtBridge.exe filename is not configured", NntBridgeProblem(""));
    EXPECT_EQ("NNtBridge filename does not exist: " + temp.PathOf("none"), NntBridgeProblem(temp.PathOf("none")));
    for (const auto& [mode, accepted] : std::vector<std::pair<mode_t, bool>>{
             {0755, true}, {0700, true}, {0644, false}, {0775, false}, {0757, false}}) {
        ::chmod(program.c_str(), mode);
        EXPECT_EQ(accepted, NntBridgeProblem(program).empty()) << std::oct << mode;
    }
    EXPECT_FALSE(NntBridgeProblem(temp.Path().string()).empty()) << "a folder";
}

TEST(NntScanConfigsTest, SectionZeroAlwaysAndEveryOtherSectionWithAScanner)
{
    const struct {
        const char* text;
        std::vector<std::string> items;
    } cases[] = {
        {"[NNTScan0]\r\nScanner=VGi\r\n[NNTScan3]\r\nScanner=Giano\r\n", {"0: VGi", "3: Giano"}},
        {"[NNTScan3]\r\nScanner=Giano\r\n[NNTScan5]\r\nScanner=\r\n[NNTScan10]\r\nScanner=X\r\n", {"0: ", "3: Giano"}},
        {"", {"0: "}},
        {"[NNTScan9]\r\nScanner=Last\r\n[nntscan1]\r\nscanner=One\r\n", {"0: ", "1: One", "9: Last"}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.items, NntScanConfigItems(TMemIniFile("NNTScan.ini", c.text))) << c.text;
}

TEST(NntScanConfigsTest, TheListComesFromTheAdministratorsFolder)
{
    testing_support::TTempFolder temp("nnt-admin");
    testing_support::TScopedEnv admin("ORBENTA_ADMIN_CONFIG", temp.Path().string());
    EXPECT_EQ(Args{"0: "}, ListNntScanConfigs());
    std::ofstream(temp.PathOf("NNTScan.ini")) << "[NNTScan0]\nScanner=A\n[NNTScan3]\nScanner=B\n";
    EXPECT_EQ((Args{"0: A", "3: B"}), ListNntScanConfigs());
}

// The program's link with the open patient, and the CT recordings it is asked for.
class TNewTomLink : public MxTest::TRecordingLink, public IConfigLink7, public IConfigLink3 {
public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        if ((iid == IConfigLink7::IID || iid == IConfigLink3::IID) && !WithPatient) {
            *obj = nullptr;
            return E_NOINTERFACE;
        }
        return QueryInterfaceOf<IConfigLink, IConfigLink7, IConfigLink3>(this, iid, obj);
    }
    int32_t TakeRecording(const std::string& CtID, int32_t Parameter) override
    {
        Requests.push_back("TakeRecording(" + CtID + "," + std::to_string(Parameter) + ")");
        return 1;
    }
    void GetFirstName(std::string& Text) override { Text = Patient.FirstName; }
    void GetLastName(std::string& Text) override { Text = Patient.Surname; }
    TDateTime GetBirthDate() override { return Patient.BirthDate; }
    void GetGender(std::string& Text) override { Text = Patient.Sex; }
    void GetSsn(std::string& Text) override { Text = Patient.SocialSecurityNumber; }
    int32_t GetSsnFlag() override { return 0; }
    void GetPatientIdText(std::string& Text) override { Text = Patient.PatientId; }

    bool WithPatient = true;
    TNntPatient Patient = AnnDoe();
    std::vector<std::string> Requests;
};

class NewTomModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(temp_.PathOf("locks"));
        link_.LockFolder = temp_.PathOf("locks");
        MxModuleBase::InitModuleLibrary(nullptr, &link_, {});
        module_ = IntfPtr<IXRayModule>(new TNewTomModule(&host_));
        ASSERT_TRUE(module_->OpenModule());
        // The bridge in a folder with a blank in its name.
        fs::create_directories(temp_.PathOf("new tom"));
        bridge_ = temp_.PathOf("new tom/NntBridge.exe");
        fs::copy_file(OB_FAKE_NNT_BRIDGE, bridge_);
        fs::permissions(bridge_, fs::perms(0755));
        programs_.Allow(bridge_);
    }
    void TearDown() override
    {
        module_.reset();
        MxModuleBase::ExitModuleLibrary();
    }
    TXRayModule& Module() const { return *static_cast<TXRayModule*>(module_->GetModuleObject()); }
    TNewTomDevice& Device()
    {
        IntfPtr<IXrayDeviceInstance> instance = module_->CreateDeviceInstance(NewTomDeviceID);
        instance->Activate();
        auto& device = *static_cast<TNewTomDevice*>(static_cast<TXRayDeviceInstance*>(instance->GetInstanceObject()));
        device.NntBridgeFn = bridge_;
        return device;
    }
    // Starts an exposure of Category on the connection, as the host does with trigger mode 2.
    void Start(TXrayDeviceCategory Category)
    {
        Module().DeviceCategory = Category;
        module_->GetDeviceInfo(0)->StartXray(0, 0);
    }
    // What the bridge recorded once it has ended; empty when nothing came within a few seconds.
    std::vector<std::string> Recorded(std::chrono::milliseconds Wait = std::chrono::seconds(10)) const
    {
        const auto until = std::chrono::steady_clock::now() + Wait;
        while (std::chrono::steady_clock::now() < until) {
            std::ifstream in(record_);
            std::vector<std::string> lines;
            for (std::string line; std::getline(in, line);) lines.push_back(line);
            if (!lines.empty() && lines.back() == "end") return lines;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return {};
    }

    testing_support::TTempFolder temp_{"newtom"};
    std::string record_ = temp_.PathOf("argv.txt");
    testing_support::TScopedEnv recordEnv_{"OB_FAKE_NNT_BRIDGE_RECORD", record_};
    std::string bridge_;
    // The installation's list of the programs the system may start.
    testing_support::TScopedProgramList programs_{temp_.PathOf("admin"), {}};
    TNewTomLink link_;
    MxTest::TRecordingHost host_;
    IntfPtr<IXRayModule> module_;
};

TEST_F(NewTomModuleTest, ThePanoramicStartRunsTheBridgeInItsFolderWithThePatientsArguments)
{
    Device();
    Start(TXrayDeviceCategory::dtPan);
    EXPECT_TRUE(link_.Messages.empty()) << ::testing::PrintToString(link_.Messages);
    const Args expected = {"cwd " + temp_.PathOf("new tom"), "/PATID", "123", "/SURNAME", "Doe", "/NAME", "Ann",
                           "/SEX", "F", "/DATEB", "05,03,1970", "end"};
    EXPECT_EQ(expected, Recorded());
    EXPECT_TRUE(link_.Requests.empty());
    EXPECT_EQ(as_idle, module_->GetDeviceInfo(0)->GetAcquireState());
}

TEST_F(NewTomModuleTest, TheTomoStartAsksForTheCtRecordingAndNeverStartsTheBridge)
{
    Device();
    Start(TXrayDeviceCategory::dtTomo);
    EXPECT_EQ(Args{"TakeRecording(NewTomCT,4)"}, link_.Requests);
    EXPECT_TRUE(Recorded(std::chrono::milliseconds(500)).empty());
    EXPECT_TRUE(link_.Messages.empty());
}

TEST_F(NewTomModuleTest, AStartThatCannotRunTheBridgeIsReportedAndStartsNothing)
{
    const struct {
        const char* name;
        std::string path;
        bool patient;
        std::string message;
    } cases[] = {
        {"no path", "", true, "NNtBridge.exe filename is not configured"},
        {"missing", temp_.PathOf("none.exe"), true, "NNtBridge filename does not exist: " + temp_.PathOf("none.exe")},
        {"no patient data", "bridge", false, "offers no patient data"},
        {"not listed", "unlisted", true, "unlisted"},
    };
    // A second bridge the installation does not list.
    const std::string unlisted = temp_.PathOf("new tom/unlisted");
    fs::copy_file(OB_FAKE_NNT_BRIDGE, unlisted);
    fs::permissions(unlisted, fs::perms(0755));
    TNewTomDevice& device = Device();
    for (const auto& c : cases) {
        link_.Messages.clear();
        link_.WithPatient = c.patient;
        device.NntBridgeFn = c.path == "bridge" ? bridge_ : c.path == "unlisted" ? unlisted : c.path;
        Start(TXrayDeviceCategory::dtCeph);
        ASSERT_EQ(1u, link_.Messages.size()) << c.name;
        EXPECT_NE(std::string::npos, link_.Messages[0].find("Exception occurred in module")) << c.name;
        EXPECT_NE(std::string::npos, link_.Messages[0].find(c.message)) << c.name << ": " << link_.Messages[0];
    }
    EXPECT_FALSE(fs::exists(record_));
}

TEST_F(NewTomModuleTest, StopLeavesTheConnectionPrepared)
{
    Device();
    module_->GetDeviceInfo(0)->StopXray();
    EXPECT_EQ(as_Prepared, module_->GetDeviceInfo(0)->GetAcquireState());
}

TEST_F(NewTomModuleTest, TheModuleAndItsConnectionAreDescribedAsTheHostKnowsThem)
{
    EXPECT_EQ("NewTom", module_->GetModuleName());
    EXPECT_EQ("NEWTOM", module_->GetModuleCode());
    EXPECT_EQ(2, module_->GetXrayTriggerMode());
    EXPECT_TRUE(module_->GetUsesAllDevices());
    EXPECT_EQ(0, module_->GetPollMode());
    ASSERT_EQ(1, module_->GetDeviceInfoCount());
    const IntfPtr<IXRayDeviceInfo> connection = module_->GetDeviceInfo(0);
    EXPECT_EQ("NewTom", connection->GetDeviceID());
    EXPECT_EQ(CategoryBit(TXrayDeviceCategory::dtPan) | CategoryBit(TXrayDeviceCategory::dtCeph) |
                  CategoryBit(TXrayDeviceCategory::dtTomo),
              connection->GetSupportedCategories());
    EXPECT_FALSE(connection->SupportsPortSelection());
    EXPECT_FALSE(connection->GetExposureSoundSupport());
    EXPECT_FALSE(module_->CreateDeviceInstance("Newtom"));
}

TEST_F(NewTomModuleTest, TheDevicesSettingsAreKeptInItsSectionAndCopied)
{
    TNewTomDevice& device = Device();
    TNewTomDevice fresh(&Module(), true);
    fresh.Initialize();
    EXPECT_EQ(0, fresh.NntScanCfgIndex);
    EXPECT_EQ("NntBridge.exe", fresh.NntBridgeFn);

    device.NntScanCfgIndex = 1;
    device.NntBridgeFn = "/opt/nnt/NntBridge.exe";
    TMemIniFile ini("module.ini", "");
    device.SaveSettings(ini);
    EXPECT_EQ("1", ini.ReadString(device.GetSectionName(), "NntScanCfgIndex", ""));
    EXPECT_EQ("/opt/nnt/NntBridge.exe", ini.ReadString(device.GetSectionName(), "NntBridgeFn", ""));
    TNewTomDevice loaded(&Module(), true);
    loaded.Initialize();
    ini.WriteString(loaded.GetSectionName(), "NntScanCfgIndex", "1");
    ini.WriteString(loaded.GetSectionName(), "NntBridgeFn", "/opt/nnt/NntBridge.exe");
    loaded.LoadSettings(ini);
    EXPECT_EQ(1, loaded.NntScanCfgIndex);
    EXPECT_EQ("/opt/nnt/NntBridge.exe", loaded.NntBridgeFn);

    fresh.AssignFrom(device);
    EXPECT_EQ(1, fresh.NntScanCfgIndex);
    EXPECT_EQ("/opt/nnt/NntBridge.exe", fresh.NntBridgeFn);
}

TEST_F(NewTomModuleTest, TheFrameKeepsTheItemsPositionNotItsSectionNumber)
{
    orbenta::testing::TestApp();
    testing_support::TScopedEnv admin("ORBENTA_ADMIN_CONFIG", temp_.Path().string());
    std::ofstream(temp_.PathOf("NNTScan.ini")) << "[NNTScan0]\nScanner=A\n[NNTScan3]\nScanner=B\n";
    TNewTomDevice& device = Device();
    for (const auto& [stored, shown] : std::vector<std::pair<int, int>>{{1, 1}, {0, 0}, {3, 0}, {-2, 0}}) {
        device.NntScanCfgIndex = stored;
        TNewTomCfgFrame frame(nullptr);
        frame.EditedInstance = &device;
        frame.LoadFromObject();
        ASSERT_EQ(2, frame.NntScanConfigCombo->count());
        EXPECT_EQ("3: B", frame.NntScanConfigCombo->itemText(1).toStdString());
        EXPECT_EQ(shown, frame.NntScanConfigCombo->currentIndex()) << stored;
        EXPECT_EQ(bridge_, frame.ExePathEdit->text().toStdString());
    }
    TNewTomCfgFrame frame(nullptr);
    frame.EditedInstance = &device;
    frame.LoadFromObject();
    frame.NntScanConfigCombo->setCurrentIndex(1);
    frame.ExePathEdit->setText("/opt/other/NntBridge.exe");
    frame.SaveToObject();
    EXPECT_EQ(1, device.NntScanCfgIndex);
    EXPECT_EQ("/opt/other/NntBridge.exe", device.NntBridgeFn);
}

TEST_F(NewTomModuleTest, TheFileDialogStartsInTheBridgesFolderAndTheChosenFileReplacesThePath)
{
    orbenta::testing::TestApp();
    const std::string other = temp_.PathOf("other.exe");
    std::ofstream(other) << "#!/bin/sh\n";
    TNewTomCfgFrame frame(nullptr);
    frame.EditedInstance = &Device();
    frame.LoadFromObject();
    std::string title, startFolder;
    QTimer::singleShot(0, [&] {
        auto* dialog = frame.findChild<QFileDialog*>("SelectProgramDialog");
        ASSERT_NE(nullptr, dialog);
        title = dialog->windowTitle().toStdString();
        startFolder = dialog->directory().absolutePath().toStdString();
        dialog->selectFile(QString::fromStdString(other));
        static_cast<QDialog*>(dialog)->accept();
    });
    frame.SelectProgramBtnClick();
    EXPECT_EQ("Select NNTBridge filename", title);
    EXPECT_EQ(temp_.PathOf("new tom"), startFolder);
    EXPECT_EQ(other, frame.ExePathEdit->text().toStdString());
}

}  // namespace
}  // namespace orbenta::MxSensNewTom::test
