// The file-based X-ray device and profile configuration dialog driven as a user drives it
// (offscreen), over the test module MxProbe loaded by the program's module manager from the
// configuration the program starts with (the settings groups the dialog saves to). The files the
// dialog writes are judged by Python's ini reader.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/config/InformConfig.h"
#include "acquisition/config/filedlg/InformDevCfgDlg.h"
#include "acquisition/config/filedlg/InstanceTree.h"
#include "acquisition/config/filedlg/XrayConfigDlg.h"
#include "acquisition/config/filedlg/XrayDevInstNewDlg.h"
#include "acquisition/config/filedlg/XrayInformCfgFrame.h"
#include "acquisition/config/filedlg/XrayModulesInfoDlg.h"
#include "acquisition/loader/MxModulesCache.h"
#include "acquisition/manager/XRayModuleManager.h"
#include "settings_ui/tools/ProgressDlg.h"
#include "acquisition/tests/ReadelfNote.h"
#include "foundation/settings/ProgramSettings.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/testing/EnglishTexts.h"
#include "foundation/testing/SettingsMgrTestDouble.h"
#include "foundation/tests/TestSupport.h"
#include "platform/rtl/IniFiles.h"
#include "platform/tests/ToolRunner.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadelfNoteTexts;
using testing_support::RunToolCapture;
using testing_support::TScopedEnv;
using testing_support::TTempFolder;

constexpr const char* kSensorID = "{0F0E0D0C-0B0A-0908-0706-050403020100}";
constexpr const char* kPanID = "{1F1E1D1C-1B1A-1918-1716-151413121110}";
constexpr const char* kModuleDescription = "Probe X-ray module of the tests";

// Runs Act on the next modal dialog that comes up other than Below, once it is shown.
void OnNextDialog(std::function<void(QDialog&)> Act, QWidget* Below = nullptr)
{
    auto* timer = new QTimer;
    QPointer<QWidget> below(Below);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, below, Act = std::move(Act)] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || dialog == below.data() || !dialog->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        Act(*dialog);
    });
    timer->start();
}

// The file dialog that comes up next is answered with Path.
void ChooseFileNext(const std::string& Path, QWidget* Below = nullptr)
{
    OnNextDialog(
        [Path](QDialog& Dialog) {
            auto* files = qobject_cast<QFileDialog*>(&Dialog);
            ASSERT_NE(nullptr, files);
            // Typed as a user types it: the dialog's own check of the name runs.
            auto* name = files->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(nullptr, name);
            // A user types into the active dialog's name field: only then does the name typed
            // replace the file its list still selects from the dialog's last use. On a slow
            // machine the chooser that just closed can still be the active window.
            files->activateWindow();
            ASSERT_TRUE(QTest::qWaitFor([files] { return files->isActiveWindow(); }));
            name->setFocus();
            name->setText(QString::fromStdString(Path));
            QMetaObject::invokeMethod(files, "accept");
            EXPECT_FALSE(files->isVisible()) << Path;
        },
        Below);
}

// Python's reader of an ini file: "section key=value" lines, or the section names with Sections.
std::vector<std::string> ReadIni(const std::string& Path, bool Sections = false)
{
    const std::string reader =
        "import configparser, sys\n"
        "ini = configparser.ConfigParser(interpolation=None, strict=False)\n"
        "ini.optionxform = str\n"
        "ini.read(sys.argv[1])\n"
        "for s in ini.sections():\n"
        "    if sys.argv[2] == 'sections': print(s)\n"
        "    else:\n"
        "        for k, v in ini[s].items(): print(s + ' ' + k + '=' + v)\n";
    const auto read = RunToolCapture({"python3", "-c", reader, Path, Sections ? "sections" : "values"});
    EXPECT_EQ(0, read.ExitCode) << read.Output;
    std::vector<std::string> lines;
    std::istringstream text(read.Output);
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}

std::string ReadWholeFile(const std::string& Path)
{
    std::ifstream in(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class XrayConfigDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::TestApp();
        testing_support::ActivateEnglishGlobTexts();
        GlobalLangManager->SetActive(false);
        GlobalLangManager->AddResourceSection("remotexray", HInstance());
        GlobalLangManager->SetActive(true);
        fs::create_directories(folder_.PathOf("lib"));
        fs::create_directories(folder_.PathOf("settings"));
        fs::copy_file(OB_MX_MODULE_FILE, folder_.PathOf("lib/MxProbe.so"));
        fs::permissions(folder_.PathOf("lib/MxProbe.so"), fs::perms(0755));
        fs::permissions(folder_.PathOf("lib"), fs::perms(0755));
        settings_.MxDriverPath = folder_.PathOf("lib");
        ObSettingsMgr = &settingsMgr_;
        // What the dialog saved at an earlier run: the sensor in profile 1, the pan unit in
        // profile 2.
        TMemIniFile modules(ModulesFile());
        modules.WriteString("MxProbe", "InstanceCount", "2");
        modules.WriteString("MxProbe", "DeviceStartMode", "0");
        modules.WriteString("MxProbe;0", "DeviceID", "PROBE");
        modules.WriteString("MxProbe;0", "InstanceID", kSensorID);
        modules.WriteString("MxProbe;0", "Description", "Chair sensor");
        modules.WriteString("MxProbe;1", "DeviceID", "PROBEPAN");
        modules.WriteString("MxProbe;1", "InstanceID", kPanID);
        modules.WriteString("MxProbe;1", "Description", "Pan unit");
        modules.UpdateFile();
        TMemIniFile informs(InformsFile());
        informs.WriteString("inform;0", "ModuleName", "MxProbe");
        informs.WriteString("inform;0", "Enabled", "1");
        informs.WriteString("inform;0", "dtIntraOral0", kSensorID);
        informs.WriteString("inform;1", "ModuleName", "MxProbe");
        informs.WriteString("inform;1", "Enabled", "1");
        informs.WriteString("inform;1", "EnableAutoAcquire", "1");
        for (const char* key : {"dtPan", "dtCeph", "dtTmj"}) informs.WriteString("inform;1", key, kPanID);
        informs.UpdateFile();
        StartProgram();
    }
    void TearDown() override
    {
        dialog_.reset();
        if (program_) program_->ShutdownXrayModules();
        program_.reset();
        cache_.Clear();
        ObSettingsMgr = nullptr;
        // The language is the process's: the tests after these find none loaded, as before.
        GlobalLangManager->SetActive(false);
    }

    // The program's start: the module manager loads the configuration kept in the settings.
    void StartProgram()
    {
        dialog_.reset();
        if (program_) program_->ShutdownXrayModules();
        program_ = std::make_unique<TMxXRayModuleManager>(&settings_);
        program_->ModulesCache = &cache_;
        program_->LoadXrayConfiguration();
    }
    void Open()
    {
        dialog_ = std::make_unique<TXrayConfigDlg>(
            TXrayConfigSources{*program_, cache_, settings_,
                               [this](TMxXRayModuleManager& Manager) {
                                   tested_.push_back(Manager.GetCurrentInformIndex());
                                   testedManager_ = &Manager;
                               },
                               [this] { ++buttonUpdates_; }, [this](int32_t Context) { helpShown_.push_back(Context); }},
            nullptr);
        dialog_->show();
    }

    std::string ModulesFile() const { return folder_.PathOf("settings/2_MxProbe.ini"); }
    std::string InformsFile() const { return folder_.PathOf("settings/1_informs.ini"); }

    TInstanceTree& List() { return *dialog_->vtInstances; }
    // The texts of the list's rows, cells joined by "|".
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        for (int i = 0; i < List().topLevelItemCount(); ++i) {
            std::string row;
            for (int c = 0; c < List().columnCount(); ++c) row += (c ? "|" : "") + List().topLevelItem(i)->text(c).toStdString();
            rows.push_back(row);
        }
        return rows;
    }
    QTreeWidgetItem* Row(const std::string& Description)
    {
        for (int i = 0; i < List().topLevelItemCount(); ++i)
            if (List().topLevelItem(i)->text(2).toStdString() == Description) return List().topLevelItem(i);
        ADD_FAILURE() << "no row " << Description;
        return nullptr;
    }
    void ClickCell(QTreeWidgetItem* Item, int Column)
    {
        const QRect row = List().visualItemRect(Item);
        const int x = List().header()->sectionViewportPosition(Column) + List().header()->sectionSize(Column) / 2;
        QTest::mouseClick(List().viewport(), Qt::LeftButton, {}, QPoint(x, row.center().y()));
    }
    void PressDelete(QWidget& Widget)
    {
        Widget.setFocus();
        QTest::keyClick(&Widget, Qt::Key_Delete);
    }
    int ProgramInstanceCount() { return program_->FindModuleByName("MxProbe")->GetDeviceInstanceCount(); }

    TCoreTestDouble core_;
    TTempFolder folder_{"xrayconfigdlg"};
    TScopedEnv data_{"XDG_DATA_HOME", folder_.PathOf("data")};
    TScopedEnv config_{"XDG_CONFIG_HOME", folder_.PathOf("config")};
    TScopedEnv cacheHome_{"XDG_CACHE_HOME", folder_.PathOf("cache")};
    TSettingsMgrTestDouble settingsMgr_{folder_.PathOf("settings")};
    TProgramSettings settings_;
    TMxModulesCache cache_;
    std::unique_ptr<TMxXRayModuleManager> program_;
    std::unique_ptr<TXrayConfigDlg> dialog_;
    std::vector<int> tested_;
    TMxXRayModuleManager* testedManager_ = nullptr;
    int buttonUpdates_ = 0;
    std::vector<int32_t> helpShown_;
};

// The list shows every device of the working copy; the program's manager is untouched until OK,
// which copies and saves only when something changed; Cancel with changes asks first.
TEST_F(XrayConfigDlgTest, TheWorkingCopyIsAppliedOnOkOnlyWhenChanged)
{
    const IXRayModule* before = program_->FindModuleByName("MxProbe").get();
    const std::string modules = ReadWholeFile(ModulesFile());
    const std::string informs = ReadWholeFile(InformsFile());
    Open();
    const std::string sensor = "Intraoral sensor of the probe", pan = "Panoramic unit of the probe";
    const IntfPtr<IXRayModule> working = dialog_->Working().FindModuleByName("MxProbe");
    ASSERT_TRUE(working);
    EXPECT_NE(before, working.get()) << "the dialog edits a copy";
    const std::string sensorType = working->GetDeviceInfo(0)->GetDescription();
    const std::string panType = working->GetDeviceInfo(1)->GetDescription();
    const std::vector<std::string> expected{sensorType + "|" + kModuleDescription + "|Chair sensor|X|||",
                                            panType + "|" + kModuleDescription + "|Pan unit||X||"};
    std::vector<std::string> sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, Rows());

    // OK without changes copies and saves nothing.
    dialog_->OKBtn->click();
    EXPECT_FALSE(dialog_->isVisible());
    EXPECT_EQ(before, program_->FindModuleByName("MxProbe").get());
    EXPECT_EQ(0, buttonUpdates_);
    EXPECT_EQ(modules, ReadWholeFile(ModulesFile()));
    EXPECT_EQ(informs, ReadWholeFile(InformsFile()));

    // Cancel without changes closes without a question; with changes it asks, No keeps it open.
    TMessageBoxRecorder boxes(mrNo);
    Open();
    dialog_->CancelBtn->click();
    EXPECT_FALSE(dialog_->isVisible());
    EXPECT_EQ(0u, boxes.Count());
    Open();
    List().setCurrentItem(Row("Pan unit"));
    PressDelete(List());
    EXPECT_EQ(1, List().topLevelItemCount());
    EXPECT_EQ("Chair sensor", List().SelectedInstance()->GetDescription()) << "the previous row when the last goes";
    EXPECT_EQ(2, ProgramInstanceCount());
    dialog_->CancelBtn->click();
    ASSERT_EQ(1u, boxes.Count());
    EXPECT_EQ("Are you sure you want to cancel?\r\nChanges will be lost", boxes.Boxes()[0].Text);
    EXPECT_TRUE(dialog_->isVisible());
    boxes.SetAnswer(mrYes);
    dialog_->CancelBtn->click();
    EXPECT_FALSE(dialog_->isVisible());
    EXPECT_EQ(2, ProgramInstanceCount());
    EXPECT_EQ(modules, ReadWholeFile(ModulesFile()));

    // The same deletion with OK: the program takes the copy, saves it and refreshes its buttons;
    // an export in between does not count as saving it.
    Open();
    List().setCurrentItem(Row("Pan unit"));
    dialog_->bnDelete->click();
    fs::create_directories(folder_.PathOf("work"));
    ChooseFileNext(folder_.PathOf("work/between.mxe"));
    dialog_->bnExport->click();
    ASSERT_TRUE(fs::exists(folder_.PathOf("work/between.mxe")));
    dialog_->OKBtn->click();
    EXPECT_FALSE(dialog_->isVisible());
    EXPECT_EQ(1, ProgramInstanceCount());
    EXPECT_EQ(1, buttonUpdates_);
    const std::vector<std::string> saved = ReadIni(ModulesFile());
    EXPECT_THAT(saved, ::testing::Contains("MxProbe InstanceCount=1"));
    EXPECT_THAT(saved, ::testing::Contains(std::string("MxProbe;0 InstanceID=") + kSensorID));
    const std::vector<std::string> profiles = ReadIni(InformsFile());
    EXPECT_THAT(profiles, ::testing::Contains(std::string("inform;0 dtIntraOral0=") + kSensorID));
    EXPECT_THAT(profiles, ::testing::Contains("inform;1 ModuleName=")) << "profile 2 lost its only device";

    // The next start finds what was saved.
    StartProgram();
    EXPECT_EQ(1, ProgramInstanceCount());
    EXPECT_TRUE(program_->IsInformConfigured(0));
    EXPECT_FALSE(program_->IsInformConfigured(1));
}

// A click in a profile column takes the device out of the profile that holds it and puts it back
// with the profile's automatic-acquisition choice cleared; the profile columns sort the held
// devices first, and a header click sorts as the hardware dialog's lists do.
TEST_F(XrayConfigDlgTest, AProfileCellTogglesTheDeviceAndClearsAutoAcquire)
{
    Open();
    TInformConfig& second = dialog_->Working().GetInformConfig(1);
    ASSERT_EQ(OptionOn, second.EnableAutoAcquire);
    int32_t position = 0;
    ClickCell(Row("Pan unit"), 4);
    EXPECT_FALSE(second.FindInstance(kPanID, position));
    EXPECT_EQ("", Row("Pan unit")->text(4).toStdString());
    EXPECT_TRUE(dialog_->Changed());
    EXPECT_EQ(OptionOn, second.EnableAutoAcquire);
    ClickCell(Row("Pan unit"), 4);
    EXPECT_TRUE(second.FindInstance(kPanID, position));
    EXPECT_EQ("X", Row("Pan unit")->text(4).toStdString());
    EXPECT_EQ(OptionNotSet, second.EnableAutoAcquire);
    EXPECT_EQ(1, dialog_->Pages[1]->vtInstances->topLevelItemCount()) << "the page shows the profile again";

    // The sensor into profile 4 too: both rows there, held ones first.
    ClickCell(Row("Chair sensor"), 6);
    EXPECT_EQ("X", Row("Chair sensor")->text(6).toStdString());
    struct Case {
        int column;
        const char* first;
    };
    for (const Case& c : {Case{3, "Chair sensor"}, Case{4, "Pan unit"}, Case{2, "Chair sensor"}, Case{2, "Pan unit"}}) {
        List().SortByColumn(c.column);
        SCOPED_TRACE(c.column);
        EXPECT_EQ(c.first, List().topLevelItem(0)->text(2).toStdString());
        EXPECT_EQ(QColor(0xF7, 0xF7, 0xF7), List().topLevelItem(0)->background(c.column).color());
        EXPECT_EQ(Qt::NoBrush, List().topLevelItem(0)->background(c.column == 2 ? 1 : 2).style());
    }
}

// Export writes every module's configuration with its devices and tooth status, then the four
// profiles; importing it for all devices replaces every device and profile, importing it for
// profile 3 reads only the third profile section and only the devices it lists.
TEST_F(XrayConfigDlgTest, ExportThenImportAllAndOneProfile)
{
    Open();
    // A change of the working copy before the export is still applied by OK after it.
    ClickCell(Row("Chair sensor"), 5);
    const std::string exported = folder_.PathOf("work/devices.mxe");
    fs::create_directories(folder_.PathOf("work"));
    ChooseFileNext(exported);
    dialog_->bnExport->click();
    ASSERT_TRUE(fs::exists(exported));
    EXPECT_FALSE(fs::exists(exported + ".part"));
    const std::vector<std::string> sections = ReadIni(exported, true);
    const auto at = [&](const std::string& Name) { return std::find(sections.begin(), sections.end(), Name) - sections.begin(); };
    for (const char* name : {"MxProbe", "MxProbe;0", "MxProbe;1", "inform;0", "inform;1", "inform;2", "inform;3"})
        EXPECT_LT(at(name), static_cast<long>(sections.size())) << name;
    EXPECT_LT(at("MxProbe;1"), at("inform;0")) << "the modules come first";
    EXPECT_THAT(sections, ::testing::Contains(::testing::EndsWith("AdultTeeth")));
    const std::vector<std::string> values = ReadIni(exported);
    EXPECT_THAT(values, ::testing::Contains(std::string("inform;2 dtIntraOral0=") + kSensorID));
    EXPECT_THAT(values, ::testing::Contains("MxProbe;1 Description=Pan unit"));

    // Everything deleted, then imported again.
    dialog_->bnDelete->click();
    dialog_->bnDelete->click();
    ASSERT_EQ(0, List().topLevelItemCount());
    OnNextDialog([&](QDialog& Chooser) {
        auto* sources = Chooser.findChild<QListWidget*>("lbImportSources");
        ASSERT_NE(nullptr, sources);
        EXPECT_EQ("Orbenta all devices", sources->item(0)->text().toStdString());
        EXPECT_EQ("Orbenta devices for profile 3", sources->item(3)->text().toStdString());
        EXPECT_EQ("delivered=0 dropped=0 (to profile 1)", sources->item(5)->text().toStdString());
        sources->setCurrentRow(0);
        ChooseFileNext(exported, &Chooser);
        Chooser.accept();
    });
    dialog_->bnImport->click();
    EXPECT_EQ(2, List().topLevelItemCount());
    EXPECT_EQ("X", Row("Chair sensor")->text(5).toStdString());
    EXPECT_EQ("X", Row("Pan unit")->text(4).toStdString());
    EXPECT_TRUE(dialog_->Changed());

    // Profile 3 of another file: its section lists a third device; a fourth the file has is not
    // listed by it, and the file's other profiles are not read.
    const std::string other = folder_.PathOf("work/other.mxe");
    fs::copy_file(exported, other);
    {
        TMemIniFile ini(other);
        ini.WriteString("MxProbe", "InstanceCount", "4");
        ini.WriteString("MxProbe;2", "DeviceID", "PROBEPAN");
        ini.WriteString("MxProbe;2", "InstanceID", "{2F2E2D2C-2B2A-2928-2726-252423222120}");
        ini.WriteString("MxProbe;2", "Description", "Imported pan");
        ini.WriteString("MxProbe;3", "DeviceID", "PROBE");
        ini.WriteString("MxProbe;3", "InstanceID", "{3F3E3D3C-3B3A-3938-3736-353433323130}");
        ini.WriteString("MxProbe;3", "Description", "Not listed");
        ini.EraseSection("inform;2");
        ini.WriteString("inform;2", "ModuleName", "MxProbe");
        ini.WriteString("inform;2", "Enabled", "1");
        ini.WriteString("inform;2", "dtPan", "{2F2E2D2C-2B2A-2928-2726-252423222120}");
        ini.WriteString("inform;0", "Enabled", "0");
        ini.UpdateFile();
    }
    OnNextDialog([&](QDialog& Chooser) {
        Chooser.findChild<QListWidget*>("lbImportSources")->setCurrentRow(3);
        ChooseFileNext(other, &Chooser);
        Chooser.accept();
    });
    dialog_->bnImport->click();
    EXPECT_EQ(dialog_->tsProfileConfig, dialog_->PageControl->currentWidget());
    EXPECT_EQ(2, dialog_->pcInforms->currentIndex());
    std::vector<std::string> descriptions;
    for (int i = 0; i < List().topLevelItemCount(); ++i) descriptions.push_back(List().topLevelItem(i)->text(2).toStdString());
    EXPECT_THAT(descriptions, ::testing::UnorderedElementsAre("Chair sensor", "Pan unit", "Imported pan"));
    EXPECT_EQ("X", Row("Imported pan")->text(5).toStdString());
    EXPECT_EQ("", Row("Chair sensor")->text(5).toStdString()) << "profile 3 is the file's";
    EXPECT_TRUE(dialog_->Working().GetInformConfig(0).Enabled) << "profile 1 is not read";

    dialog_->OKBtn->click();
    const std::vector<std::string> saved = ReadIni(ModulesFile());
    EXPECT_THAT(saved, ::testing::Contains("MxProbe InstanceCount=3"));
    EXPECT_THAT(saved, ::testing::Contains("MxProbe;2 Description=Imported pan"));
    EXPECT_THAT(ReadIni(InformsFile()),
                ::testing::Contains("inform;2 dtPan={2F2E2D2C-2B2A-2928-2726-252423222120}"));
}

// A chosen ".ini" file other than an old program's settings is a driver settings file: its
// profiles, and each module's devices from the file named after the module's library beside it.
// An old program's settings ("Orbenta.ini" without UseXrayMx) without the old program file beside
// them are refused with the reason and change nothing.
TEST_F(XrayConfigDlgTest, DriverSettingsFilesAreImportedAndOlderOnesNeedTheirProgramFile)
{
    const std::string other = "{5F5E5D5C-5B5A-5958-5756-555453525150}";
    fs::create_directories(folder_.PathOf("other"));
    {
        TMemIniFile module(folder_.PathOf("other/MxProbe.ini"));
        module.WriteString("MxProbe", "InstanceCount", "1");
        module.WriteString("MxProbe;0", "DeviceID", "PROBE");
        module.WriteString("MxProbe;0", "InstanceID", other);
        module.WriteString("MxProbe;0", "Description", "Other practice's sensor");
        module.UpdateFile();
    }
    auto writeProfiles = [&](const std::string& Name, const char* UseXrayMx) {
        TMemIniFile ini(folder_.PathOf("other/" + Name));
        ini.WriteString("inform;0", "ModuleName", "MxProbe");
        ini.WriteString("inform;0", "Enabled", "1");
        ini.WriteString("inform;0", "dtIntraOral0", other);
        if (UseXrayMx != nullptr) ini.WriteString("Options", "UseXrayMx", UseXrayMx);
        ini.UpdateFile();
        return folder_.PathOf("other/" + Name);
    };
    struct Case {
        const char* file;
        const char* useXrayMx;
        bool imported;
    };
    for (const Case& c : {Case{"Orbenta.ini", nullptr, false}, Case{"orbenta.INI", "0", false},
                          Case{"Orbenta.ini", "1", true}, Case{"drivers.ini", nullptr, true}}) {
        SCOPED_TRACE(std::string(c.file) + " " + (c.useXrayMx ? c.useXrayMx : "-"));
        fs::remove_all(folder_.PathOf("other/Orbenta.ini"));
        const std::string file = writeProfiles(c.file, c.useXrayMx);
        Open();
        const size_t errors = core_.LogsAt(3).size();
        OnNextDialog([&](QDialog& Chooser) {
            Chooser.findChild<QListWidget*>("lbImportSources")->setCurrentRow(0);
            ChooseFileNext(file, &Chooser);
            Chooser.accept();
        });
        dialog_->bnImport->click();
        std::vector<std::string> descriptions;
        for (int i = 0; i < List().topLevelItemCount(); ++i) descriptions.push_back(List().topLevelItem(i)->text(2).toStdString());
        if (c.imported) {
            EXPECT_EQ(std::vector<std::string>{"Other practice's sensor"}, descriptions);
            EXPECT_EQ("X", List().topLevelItem(0)->text(3).toStdString());
            EXPECT_TRUE(dialog_->Changed());
            continue;
        }
        EXPECT_THAT(descriptions, ::testing::UnorderedElementsAre("Chair sensor", "Pan unit"));
        EXPECT_FALSE(dialog_->Changed());
        ASSERT_EQ(errors + 1, core_.LogsAt(3).size());
        EXPECT_THAT(core_.LogsAt(3).back(), ::testing::HasSubstr("is missing or names no X-ray device: nothing was imported"));
    }
}

// Writes an older installation's program file with the device code Code (none: no code) as the
// string its settings import reads, and beside it the old program's settings.
class XrayOlderInstallationTest : public XrayConfigDlgTest {
protected:
    std::string WriteOldInstallation(const char* ProgramName, std::vector<std::string> ProgramArguments, bool WithDevice)
    {
        fs::create_directories(folder_.PathOf("old"));
        std::vector<std::string> command{"python3", OB_PE_FIXTURE_SCRIPT, folder_.PathOf(std::string("old/") + ProgramName)};
        command.insert(command.end(), ProgramArguments.begin(), ProgramArguments.end());
        const auto made = RunToolCapture(command);
        EXPECT_EQ(0, made.ExitCode) << made.Output;
        TMemIniFile ini(folder_.PathOf("old/Orbenta.ini"));
        ini.WriteString("Xray", "AutoSave", "1");
        ini.WriteString("Xray", "EnableAutoAcquire", "0");
        ini.WriteString("Xray", "ViewLargeFilmButtons", "1");
        ini.WriteString("Xray", "ViewImageSequences", "0");
        ini.WriteString("Xray", "EnableMultiImage", "1");
        ini.WriteString("Xray", "BrightnessOffset", "-12");
        if (WithDevice) ini.WriteString("Xray", "ProbeSensor", "Old chair sensor");
        // The old tooth status: tooth 1 turned (3) and mirrored, with its own contrast.
        ini.WriteString("AdultTeeth", "Version", "105");
        ini.WriteString("AdultTeeth", "Tooth1", R"(3 1 40 60 0 85 2 "18" "" "" 0 1 1 0 0)");
        ini.UpdateFile();
        return folder_.PathOf("old/Orbenta.ini");
    }
    // Chooses the import entry Entry and then File.
    void Import(int Entry, const std::string& File)
    {
        OnNextDialog([&](QDialog& Chooser) {
            Chooser.findChild<QListWidget*>("lbImportSources")->setCurrentRow(Entry);
            ChooseFileNext(File, &Chooser);
            Chooser.accept();
        });
        dialog_->bnImport->click();
    }
};

struct TOlderImportCase {
    int entry;  // of the import chooser
    const char* section;
    bool withDevice;
};

void PrintTo(const TOlderImportCase& Case, std::ostream* Out) { *Out << Case.section; }

class XrayOlderImportTest : public XrayOlderInstallationTest, public ::testing::WithParamInterface<TOlderImportCase> {};

// The older installation's program file names its device code ("Prb": the test module's code in
// another case, the file's name in capitals as a Windows disk may hold it): its settings go to the
// profile chosen (all devices: profile 1; profile 2, whose automatic acquisition was on) through
// that module, with the device its settings name, and OK saves them with the old tooth status,
// also when no device came with them.
TEST_P(XrayOlderImportTest, TheSettingsReachTheMappedModulesProfile)
{
    const TOlderImportCase& c = GetParam();
    const std::string file = WriteOldInstallation("ORBENTA.EXE", {"--string", "50000=Prb"}, c.withDevice);
    Open();
    const size_t errors = core_.LogsAt(3).size();
    Import(c.entry, file);
    EXPECT_EQ(errors, core_.LogsAt(3).size()) << core_.LogsAt(3).back();
    EXPECT_TRUE(dialog_->Changed());
    std::vector<std::string> descriptions;
    for (int i = 0; i < List().topLevelItemCount(); ++i) descriptions.push_back(List().topLevelItem(i)->text(2).toStdString());
    if (c.withDevice) {
        EXPECT_THAT(descriptions, ::testing::UnorderedElementsAre("Chair sensor", "Pan unit", "Old chair sensor"));
        EXPECT_EQ("X", Row("Old chair sensor")->text(3).toStdString()) << "in profile 1";
    } else {
        EXPECT_THAT(descriptions, ::testing::UnorderedElementsAre("Chair sensor", "Pan unit"));
    }
    dialog_->OKBtn->click();
    ASSERT_FALSE(dialog_->isVisible());

    const std::vector<std::string> profiles = ReadIni(InformsFile());
    for (const char* value : {"EnableAutoSave=1", "EnableAutoAcquire=0", "ViewLargeFilmButtons=1",
                                     "ViewImageSequences=0", "EnableMultiImage=1", "BrightnessOffset=-12"})
        EXPECT_THAT(profiles, ::testing::Contains(std::string(c.section) + " " + value));
    const std::vector<std::string> modules = ReadIni(ModulesFile());
    EXPECT_THAT(modules, ::testing::Contains(::testing::StartsWith("MxProbe_AdultTeeth Tooth1=3 1 40 60 ")));
    if (c.withDevice) {
        EXPECT_THAT(modules, ::testing::Contains("MxProbe InstanceCount=3"));
        EXPECT_THAT(modules, ::testing::Contains("MxProbe;2 Description=Old chair sensor"));
    }
}

INSTANTIATE_TEST_SUITE_P(Profiles, XrayOlderImportTest,
                         ::testing::Values(TOlderImportCase{0, "inform;0", true}, TOlderImportCase{2, "inform;1", false}));

// Without a device code in the old program file nothing is changed and the user is told why; a
// code no module has imports nothing, as the modules offer no driver for it.
TEST_F(XrayOlderInstallationTest, WithoutADeviceCodeNothingChanges)
{
    struct Case {
        const char* name;
        const char* program;
        std::vector<std::string> arguments;
    };
    const std::vector<Case> cases{
        {"no string tables", "Orbenta.exe", {}},
        {"only another string", "Orbenta.exe", {"--string", "50001=Prb"}},
        {"damaged file", "Orbenta.exe", {"--string", "50000=Prb", "--damage", "string-length-past-block"}},
        {"another program's name", "Other.exe", {"--string", "50000=Prb"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder_.PathOf("old"));
        const std::string file = WriteOldInstallation(c.program, c.arguments, true);
        Open();
        const size_t errors = core_.LogsAt(3).size();
        Import(0, file);
        EXPECT_EQ(2, List().topLevelItemCount());
        EXPECT_FALSE(dialog_->Changed());
        ASSERT_EQ(errors + 1, core_.LogsAt(3).size());
        EXPECT_THAT(core_.LogsAt(3).back(), ::testing::HasSubstr(folder_.PathOf("old/Orbenta.exe") +
                                                                 "\" is missing or names no X-ray device: nothing was imported"));
        EXPECT_NE(OptionOn, dialog_->Working().GetInformConfig(0).EnableAutoSave);
    }

    fs::remove_all(folder_.PathOf("old"));
    const std::string file = WriteOldInstallation("Orbenta.exe", {"--string", "50000=VIR4"}, true);
    Open();
    const size_t errors = core_.LogsAt(3).size();
    Import(1, file);
    EXPECT_EQ(errors, core_.LogsAt(3).size());
    EXPECT_EQ(2, List().topLevelItemCount());
    EXPECT_NE(OptionOn, dialog_->Working().GetInformConfig(0).EnableAutoSave);
    EXPECT_TRUE(dialog_->Changed()) << "the lists were rebuilt from the import";
    EXPECT_THAT(core_.LogsAt(1), ::testing::Contains("No X-ray driver for the older installation's device code vir4"));
}

TEST(OlderDriverModuleCodeTest, RenamedDriversGoToTheirModules)
{
    const std::vector<std::pair<const char*, const char*>> cases{
        {"vir3", "VIR"}, {"VIR4", "VIR"}, {"dgx35", "DGX"}, {"CdrPan", "CDR"}, {"dox", "GDX"},
        {"gix", "GDX"},  {"VIX", "GDX"},  {"dgx", "dgx"},   {"vir", "vir"},   {"prb", "prb"}, {"", ""},
    };
    for (const auto& [old, module] : cases) EXPECT_EQ(module, OlderDriverModuleCode(old)) << old;
}

// The new-device dialog asks for a driver and a device, deletes a device made for a module or
// connection type the user then changes or cancels, and hands the one made over on OK with the
// profile it proposes.
TEST_F(XrayConfigDlgTest, TheNewDeviceDialogKeepsOnlyTheDeviceItHandsOver)
{
    Open();
    IXRayModule& module = *dialog_->Working().FindModuleByName("MxProbe");
    TMessageBoxRecorder boxes(mrOk);
    OnNextDialog([&](QDialog& Dialog) {
        auto& add = dynamic_cast<TXrayDevInstNewDlg&>(Dialog);
        EXPECT_EQ(std::string(kModuleDescription), add.cb_Modules->itemText(0).toStdString());
        EXPECT_FALSE(add.bnConfigure->isEnabled());
        add.OKBtn->click();
        add.cb_Modules->setCurrentIndex(0);
        EXPECT_EQ(2, add.cb_Devices->count()) << "two connection types: none chosen for the user";
        add.OKBtn->click();
        ASSERT_EQ(2u, boxes.Count());
        EXPECT_EQ("Please select an X-ray driver", boxes.Boxes()[0].Text);
        EXPECT_EQ("Error", boxes.Boxes()[0].Caption);
        EXPECT_EQ(TMsgDlgType::mtError, boxes.Boxes()[0].DlgType);
        EXPECT_EQ("Please select an X-ray device", boxes.Boxes()[1].Text);
        EXPECT_TRUE(add.isVisible());
        add.cb_Devices->setCurrentIndex(1);
        EXPECT_EQ(3, module.GetDeviceInstanceCount());
        EXPECT_TRUE(add.bnConfigure->isEnabled());
        add.cb_Devices->setCurrentIndex(0);
        EXPECT_EQ(3, module.GetDeviceInstanceCount()) << "the first one made is deleted again";
        EXPECT_EQ("PROBE", module.GetDeviceInstance(2)->GetDeviceID());
        // Another module choice (here none) deletes it as well and empties the device list.
        add.cb_Modules->setCurrentIndex(-1);
        EXPECT_EQ(2, module.GetDeviceInstanceCount());
        EXPECT_EQ(0, add.cb_Devices->count());
        EXPECT_FALSE(add.bnConfigure->isEnabled());
        add.cb_Modules->setCurrentIndex(0);
        add.cb_Devices->setCurrentIndex(0);
        EXPECT_EQ(3, module.GetDeviceInstanceCount());
        add.CancelBtn->click();
    });
    dialog_->bnAdd->click();
    EXPECT_EQ(2, module.GetDeviceInstanceCount()) << "Cancel deletes it";
    EXPECT_EQ(2, List().topLevelItemCount());
    EXPECT_FALSE(dialog_->Changed());

    // OK: a pan unit; profile 1 holds no pan unit yet, so it is proposed and its tab shown.
    OnNextDialog([&](QDialog& Dialog) {
        auto& add = dynamic_cast<TXrayDevInstNewDlg&>(Dialog);
        add.cb_Modules->setCurrentIndex(0);
        add.cb_Devices->setCurrentIndex(1);
        add.OKBtn->click();
    });
    dialog_->bnAdd->click();
    EXPECT_EQ(3, module.GetDeviceInstanceCount());
    ASSERT_EQ(3, List().topLevelItemCount());
    IXrayDeviceInstance* added = List().SelectedInstance();
    ASSERT_NE(nullptr, added);
    EXPECT_EQ("PROBEPAN", added->GetDeviceID());
    EXPECT_EQ(0, dialog_->pcInforms->currentIndex());
    int32_t position = 0;
    EXPECT_TRUE(dialog_->Working().GetInformConfig(0).FindInstance(added->GetInstanceID(), position));
    EXPECT_TRUE(dialog_->Changed());
}

// Edit opens the device's own dialog with its assignments; a cancelled dialog changes nothing.
TEST_F(XrayConfigDlgTest, EditShowsTheDevicesOwnDialog)
{
    Open();
    List().setCurrentItem(Row("Pan unit"));
    bool shown = false;
    OnNextDialog([&](QDialog& Dialog) {
        shown = true;
        Dialog.reject();
    });
    dialog_->bnEdit->click();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(dialog_->Changed());
}

// The profile page: check boxes only where the module starts its devices itself (start mode 0),
// the current intra-oral sensor chosen among the sensors with sensor selection, the Enabled box,
// the Delete key and the Test button; the page's selection is the list's.
TEST_F(XrayConfigDlgTest, TheProfilePageEditsItsProfile)
{
    {
        TMemIniFile modules(ModulesFile());
        modules.WriteString("MxProbe", "SensorSelection", "1");
        modules.WriteString("MxProbe", "InstanceCount", "3");
        modules.WriteString("MxProbe;2", "DeviceID", "PROBE");
        modules.WriteString("MxProbe;2", "InstanceID", "{4F4E4D4C-4B4A-4948-4746-454443424140}");
        modules.WriteString("MxProbe;2", "Description", "Second sensor");
        modules.UpdateFile();
        TMemIniFile informs(InformsFile());
        informs.WriteString("inform;0", "dtIntraOral1", "{4F4E4D4C-4B4A-4948-4746-454443424140}");
        informs.WriteString("inform;0", "CurrentIntraOralIndex", "0");
        informs.UpdateFile();
    }
    StartProgram();
    Open();
    TXrayInformCfgFrame& page = *dialog_->Pages[0];
    TInformConfig& profile = dialog_->Working().GetInformConfig(0);
    ASSERT_EQ(2, page.vtInstances->topLevelItemCount());
    EXPECT_EQ(std::string(kModuleDescription), page.lbModule->text().toStdString());
    EXPECT_TRUE(page.cbEnabled->isChecked());
    QTreeWidgetItem* first = page.vtInstances->topLevelItem(0);
    QTreeWidgetItem* second = page.vtInstances->topLevelItem(1);
    EXPECT_EQ("1", first->text(1).toStdString());
    EXPECT_EQ("2", second->text(1).toStdString());

    second->setCheckState(0, Qt::Checked);
    EXPECT_EQ(1, profile.CurrentIntraOralIndex);
    EXPECT_EQ(Qt::Unchecked, first->checkState(0)) << "one current sensor";
    EXPECT_TRUE(dialog_->Changed());
    second->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(-1, profile.CurrentIntraOralIndex);

    // Test: the input form on the working copy with this profile selected.
    page.bnTest->click();
    EXPECT_EQ(std::vector<int>{0}, tested_);
    EXPECT_EQ(&dialog_->Working(), testedManager_);

    page.cbEnabled->click();
    EXPECT_FALSE(profile.Enabled);

    // Selecting on the page selects the device in the list.
    dialog_->PageControl->setCurrentWidget(dialog_->tsProfileConfig);
    page.vtInstances->setCurrentItem(second);
    EXPECT_EQ("Second sensor", List().SelectedInstance()->GetDescription());

    // Deleting the profile's devices with the Delete key forgets the driver once none is left.
    PressDelete(*page.vtInstances);
    PressDelete(*page.vtInstances);
    EXPECT_EQ(0, page.vtInstances->topLevelItemCount());
    EXPECT_EQ("", profile.ModuleName);
    EXPECT_EQ("", page.lbModule->text().toStdString());
    EXPECT_FALSE(page.bnTest->isEnabled());
    EXPECT_EQ(3, List().topLevelItemCount()) << "the devices stay in the module";
    EXPECT_EQ("", Row("Chair sensor")->text(3).toStdString());

    // With another start mode no device has a check box.
    dialog_.reset();
    {
        TMemIniFile modules(ModulesFile());
        modules.WriteString("MxProbe", "DeviceStartMode", "1");
        modules.UpdateFile();
    }
    StartProgram();
    Open();
    for (int i = 0; i < dialog_->Pages[0]->vtInstances->topLevelItemCount(); ++i)
        EXPECT_FALSE(dialog_->Pages[0]->vtInstances->topLevelItem(i)->flags() & Qt::ItemIsUserCheckable);
}

// Detect asks only the modules a profile is free for; one that finds nothing changes nothing.
TEST_F(XrayConfigDlgTest, DetectWithoutFindingsLeavesTheLists)
{
    Open();
    QTreeWidgetItem* first = List().topLevelItem(0);
    dialog_->bnDetect->click();
    EXPECT_FALSE(dialog_->Changed());
    EXPECT_EQ(first, List().topLevelItem(0)) << "the list is not rebuilt";
}

// The installed drivers of a folder: a library the program has loaded (here from another folder,
// under the same name), one it has not with the interface version it reports, a file that is no
// module; version and build time as readelf reads them from each library's note.
TEST_F(XrayConfigDlgTest, TheInstalledDriversListReadsTheLibrariesNotes)
{
    fs::create_directories(folder_.PathOf("drivers"));
    fs::copy_file(OB_MX_MODULE_FILE, folder_.PathOf("drivers/MxProbe.so"));
    const std::string old = folder_.PathOf("drivers/MxOld.so");
    fs::copy_file(std::string(OB_MX_PROBE_DIR) + "/MxBoundaryProbeV14.so", old);
    std::ofstream(folder_.PathOf("drivers/MxBroken.so")) << "not a library";
    TXrayModulesInfoDlg dialog(*program_, nullptr, {});
    dialog.Fill(folder_.PathOf("drivers"));
    EXPECT_EQ("15", dialog.lbInterfaceVersion->text().toStdString());

    const std::vector<std::string> probe = ReadelfNoteTexts(folder_.PathOf("drivers/MxProbe.so"));
    ASSERT_EQ(4u, probe.size());
    ASSERT_EQ(1, dialog.lvModules->topLevelItemCount());
    const QTreeWidgetItem& loaded = *dialog.lvModules->topLevelItem(0);
    EXPECT_EQ(kModuleDescription, loaded.text(0).toStdString());
    EXPECT_EQ(probe[2], loaded.text(1).toStdString());
    EXPECT_EQ(probe[3], loaded.text(2).toStdString());
    EXPECT_EQ(folder_.PathOf("drivers/MxProbe.so"), loaded.text(3).toStdString());

    const std::vector<std::string> notLoaded = ReadelfNoteTexts(old);
    ASSERT_EQ(4u, notLoaded.size());
    ASSERT_EQ(1, dialog.lvNotLoaded->topLevelItemCount());
    const QTreeWidgetItem& other = *dialog.lvNotLoaded->topLevelItem(0);
    EXPECT_EQ("MxOld", other.text(0).toStdString());
    EXPECT_EQ(notLoaded[2], other.text(1).toStdString());
    EXPECT_EQ("14.2.7", notLoaded[2]);
    EXPECT_EQ(notLoaded[3], other.text(2).toStdString());
    EXPECT_EQ(old, other.text(3).toStdString());
    EXPECT_EQ("14", other.text(4).toStdString());
    EXPECT_THAT(core_.LogsAt(1), ::testing::Contains(::testing::HasSubstr(
                                     "Mx DLL " + folder_.PathOf("drivers/MxBroken.so") + " does not have")));

    // Listing ran none of them: the program has still only the module it loaded.
    EXPECT_EQ(1, program_->GetModuleCount());
    dialog.Fill(folder_.PathOf("missing"));
    EXPECT_EQ(0, dialog.lvModules->topLevelItemCount());
    EXPECT_EQ(0, dialog.lvNotLoaded->topLevelItemCount());
}

// The input form's device dialog: each device once with its categories; OK writes the current
// profile into the computer's settings.
TEST_F(XrayConfigDlgTest, TheInputFormsDeviceDialogListsEachDeviceWithItsCategories)
{
    {
        TMemIniFile informs(InformsFile());
        informs.WriteString("inform;0", "dtPan", kPanID);
        informs.WriteString("inform;0", "dtCeph", kPanID);
        informs.WriteString("inform;0", "dtTmj", kPanID);
        informs.UpdateFile();
    }
    StartProgram();
    ASSERT_TRUE(program_->SelectInform(0));
    TInformDevCfgDlg dialog(nullptr, {});
    dialog.Fill(*program_);
    ASSERT_EQ(2, dialog.vtInstances->topLevelItemCount());
    const IXRayModule& module = *program_->FindModuleByName("MxProbe");
    IXrayDeviceInstance* sensor = program_->GetIntraOralInstance(0);
    IXrayDeviceInstance* pan = program_->GetSlotInstance(static_cast<int>(TXrayDeviceCategory::dtPan));
    ASSERT_TRUE(sensor && pan);
    EXPECT_EQ("INTRA", dialog.CategoriesOf(sensor)) << "the only intra-oral position has no number";
    EXPECT_EQ("OPG, RSP, TMJ", dialog.CategoriesOf(pan));
    const QTreeWidgetItem& row = *dialog.vtInstances->NodeOf(pan);
    EXPECT_EQ(std::string(kModuleDescription) + ": PROBEPAN", row.text(0).toStdString());
    EXPECT_EQ("Pan unit", row.text(1).toStdString());
    dialog.vtInstances->SortByColumn(0);
    EXPECT_EQ(sensor, dialog.vtInstances->NodeAt(0)->Instance.get());
    dialog.vtInstances->SortByColumn(0);
    EXPECT_EQ(pan, dialog.vtInstances->NodeAt(0)->Instance.get());
    (void)module;

    dialog.show();
    dialog.OKBtn->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_THAT(ReadIni(folder_.PathOf("settings/15_obini.ini")),
                ::testing::Contains(std::string("inform;0 dtPan=") + kPanID));
}

// Each Help button of these dialogs asks the program's help (its default topic) through what the
// host hands over: the configuration dialog's and those of the dialogs it opens, and the input
// form's device dialog's; without the host's help the button is disabled.
TEST_F(XrayConfigDlgTest, HelpButtonsAskTheProgramsHelp)
{
    Open();
    dialog_->HelpBtn->click();
    const auto clickHelp = [](QDialog& Dialog) {
        auto* help = Dialog.findChild<QPushButton*>("HelpBtn");
        ASSERT_NE(nullptr, help) << Dialog.objectName().toStdString();
        help->click();
        Dialog.reject();
    };
    for (QPushButton* opens : {dialog_->bnImport, dialog_->bnAdd, dialog_->bnInfo}) {
        SCOPED_TRACE(opens->objectName().toStdString());
        OnNextDialog(clickHelp);
        opens->click();
    }
    EXPECT_EQ((std::vector<int32_t>{0, 0, 0, 0}), helpShown_);

    std::vector<int32_t> fromInputForm;
    TInformDevCfgDlg devices(nullptr, [&](int32_t Context) { fromInputForm.push_back(Context); });
    devices.HelpBtn->click();
    EXPECT_EQ(std::vector<int32_t>{0}, fromInputForm);
    TInformDevCfgDlg withoutHelp(nullptr, {});
    EXPECT_FALSE(withoutHelp.HelpBtn->isEnabled());
}

// The modules load while the dialog opens, in a progress window of its own: the program's progress
// display sees none of it and is the program's again once the dialog is open.
TEST_F(XrayConfigDlgTest, TheModulesLoadInAProgressWindowOfTheirOwn)
{
    const size_t before = core_.Progress().size();
    Open();
    EXPECT_EQ(before, core_.Progress().size()) << "the loading reported to the program's own display";
    for (QWidget* shown : QApplication::topLevelWidgets())
        EXPECT_EQ(nullptr, dynamic_cast<TProgressDlg*>(shown)) << "the progress window stays after the loading";
    TObject sender;
    CoreBeginTransferProgress(&sender, "After", 1);
    ASSERT_EQ(before + 1, core_.Progress().size());
    EXPECT_EQ("After", core_.Progress().back().Text);
    CoreEndTransferProgress(&sender);
}

}  // namespace
}  // namespace orbenta
