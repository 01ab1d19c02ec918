/*
 * Drives the DTX Studio link from opening a recording to the programs it starts, with a fake
 * viewer that records its runs and numbered list files that stand for the imaging program's
 * answers. An opening writes an OPP command file, runs DtxSync on it, and then shows the image
 * that the list after the import has and the one before had not. The image's id is kept in an ini
 * file beside the recording, which lets a later opening go straight to the view. Further tests
 * cover the command file's XML, the messages taken from DtxSync's log and the settings frame,
 * without starting DtxSync. Error texts are compared word for word, so rewording one in the link
 * means changing it here.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/loader/DummyConfigLink.h"
#include "foundation/settings/IniFileStorage.h"
#include "foundation/system/Processes.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/testing/EnglishTexts.h"
#include "foundation/tests/TestSupport.h"
#include "foundation/ui/ObjectSettingsFrame.h"
#include "platform/rtl/IniFiles.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "plugins/ct_drivers/common/DtxStudioLink.h"
#include "plugins/ct_drivers/common/OppLink.h"
#include "plugins/ct_drivers/common/tests/CtTestFiles.h"
#include "plugins/ct_drivers/common/tests/ViewerLinkTestSupport.h"
#include "plugins/xray_modules/common/PluginHost.h"

namespace orbenta::CtPlugin {
namespace {

namespace fs = std::filesystem;
using ct_files::Content;
using testing_support::MessageOf;
using testing_support::TScopedEnv;

using viewer_tests::WellFormedXml;
using viewer_tests::XmlQuery;

// The host's side: the open patient as the link asks for it.
class TPatientLink final : public viewer_tests::TImageTakingLink, public IConfigLink7 {
public:
    // Answers for both interfaces, since the link gets the host as IConfigLink and the patient's
    // data come through IConfigLink7.
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IConfigLink, IConfigLink7>(this, iid, obj);
    }
    // No counting: the object is a member of the fixture and lives as long as the test, so
    // releasing it must not delete it.
    int32_t _AddRef() override { return -1; }
    int32_t _Release() override { return -1; }
    // The names carry a letter outside ASCII, an apostrophe and an ampersand, so the command file
    // is right only if it encodes and escapes them.
    void GetFirstName(std::string& Text) override { Text = "Åsa"; }
    void GetLastName(std::string& Text) override { Text = "O'Neil & Co"; }
    // 0 stands for no birth date; the command file then has an empty birthdate attribute.
    TDateTime GetBirthDate() override { return 0; }
    // An empty gender is expected to come out as OTHER.
    void GetGender(std::string& Text) override { Text.clear(); }
    void GetSsn(std::string& Text) override { Text.clear(); }
    int32_t GetSsnFlag() override { return 0; }
};

// A workstation with one recording of a single slice and no DTX Studio. Tests that need the
// program call InstallDtxStudio first; the one on missing parts adds them one at a time.
class DtxStudioLinkTest : public viewer_tests::TBoundViewerLinkTest {
protected:
    void SetUp() override
    {
        TBoundViewerLinkTest::SetUp();
        fs::create_directories(temp.PathOf("common"));
        fs::create_directories(temp.PathOf("vistasoft"));
        fs::create_directories(recording);
        std::ofstream(recording + "/s1.Dcm") << "slice";
    }
    // Returns a member of this class, so it may be called only once the fixture is fully built,
    // not from a base constructor.
    viewer_tests::TImageTakingLink& Host() override { return patient; }

    // DTX Studio as installed: DtxSync in the registered folder, its VDDS entry with a viewer.
    void InstallDtxStudio()
    {
        dtxSync = Viewer(temp.PathOf("dtx studio"), "DtxSync.exe");
        mmoView = Viewer(temp.PathOf("dtx studio"), "mmoview");
        // The link finds DtxSync through this registry value unless the settings name a program
        // folder.
        Registry("HKEY_LOCAL_MACHINE", "[SOFTWARE\\Medicim\\DTX Studio Clinic]\nInstallDir=" + temp.PathOf("dtx studio") + "\n");
        // MMOINFEXPORT is the program asked for the image list, MMOVIEW the one that shows an
        // image. OB_FAKE_VISTASOFT in the code is the path of the fake program; the environment
        // variable of the same name holds the folder with its lists.
        temp.WriteFile("common/VDDS_MMI.INI", "[BVS]\r\nNAME1=DTX_STUDIO\r\n[DTX_STUDIO]\r\nNAME=DTX Studio\r\nMMOINFEXPORT=" +
                                                  std::string(OB_FAKE_VISTASOFT) + "\r\nMMOVIEW=" + mmoView + "\r\n");
    }
    // Writes the answer to the K-th query for the image list, as pairs of image id and type
    // number. The sections count from 1: List(1, {{"OLD", 31}}) gives COUNT=1 and a section MMO1
    // with MMOID=OLD and TYPENR=31.
    void List(int K, const std::vector<std::pair<std::string, int>>& Images)
    {
        std::string text = "[MMOS]\r\nCOUNT=" + std::to_string(Images.size()) + "\r\n";
        for (size_t i = 0; i < Images.size(); ++i)
            text += "[MMO" + std::to_string(i + 1) + "]\r\nMMOID=" + Images[i].first + "\r\nTYPENR=" +
                    std::to_string(Images[i].second) + "\r\n";
        temp.WriteFile("vistasoft/list" + std::to_string(K) + ".ini", text);
    }
    // Each call makes a new link, so whatever one opening passes on to the next has to be on disk.
    // The base class is named because this Link hides the one taking the viewer's id.
    std::unique_ptr<TCtViewerLinkBase> Link(const std::string& Ini = {}) { return TViewerLinkTest::Link("DTXSTUDIO", Ini); }
    std::string CommandFile() const { return PrivateTemp() + "/OppLinkCmd.xml"; }

    TPatientLink patient;
    // The space in the folder name shows that paths reach the programs and the ini file's name in
    // one piece.
    std::string recording = temp.PathOf("patient/rec 1");
    // Empty until InstallDtxStudio has run.
    std::string dtxSync, mmoView;
    // Both variables are set while the fixture is built, thus before SetUp creates the folders
    // they point to.
    TScopedEnv commonEnv{"ORBENTA_COMMON_DATA", temp.PathOf("common")};
    TScopedEnv vistaEnv{"OB_FAKE_VISTASOFT", temp.PathOf("vistasoft")};
};

TEST_F(DtxStudioLinkTest, TheFirstOpeningImportsAndKeepsTheNewImageTheNextOnlyShowsIt)
{
    InstallDtxStudio();
    List(1, {{"OLD", 31}});
    // PHOTO is new as well, but with type 1 it is not taken for the recording's image; NEW with
    // type 33 is.
    List(2, {{"OLD", 31}, {"PHOTO", 1}, {"NEW", 33}});
    Link()->Open(recording, "P-1", "ID1");
    // Asserted, since Runs()[1] below would otherwise read past the end.
    ASSERT_EQ(2u, RunsAfterAWhile(2).size());
    EXPECT_EQ((std::vector<std::string>{dtxSync, CommandFile()}), Runs()[0]);
    EXPECT_EQ((std::vector<std::string>{mmoView, "NEW"}), Runs()[1]);
    // The ini file lies beside the recording folder and carries its name: "patient/rec 1" gives
    // "patient/rec 1.ini".
    EXPECT_EQ("NEW", TMemIniFile(temp.PathOf("patient/rec 1.ini")).ReadString("dtxstudio", "imageid", ""));
    // The command file as another reader sees it: the patient without birth date and gender.
    ASSERT_TRUE(WellFormedXml(CommandFile()));
    EXPECT_EQ("1.2", XmlQuery(CommandFile(), "string(/opp/@version)"));
    EXPECT_EQ("UPDATE_CREATE", XmlQuery(CommandFile(), "string(/opp/command/@type)"));
    EXPECT_EQ("YES", XmlQuery(CommandFile(), "string(/opp/command/@silent)"));
    EXPECT_EQ("P-1", XmlQuery(CommandFile(), "string(/opp/patient/@reference)"));
    EXPECT_EQ("Åsa", XmlQuery(CommandFile(), "string(/opp/patient/@firstName)"));
    EXPECT_EQ("O'Neil & Co", XmlQuery(CommandFile(), "string(/opp/patient/@lastName)"));
    // Counted as well as read, because XPath gives an empty string for a missing attribute too;
    // together the two checks say that it is there and empty.
    EXPECT_EQ("1", XmlQuery(CommandFile(), "count(/opp/patient/@birthdate)"));
    EXPECT_EQ("", XmlQuery(CommandFile(), "string(/opp/patient/@birthdate)"));
    EXPECT_EQ("OTHER", XmlQuery(CommandFile(), "string(/opp/patient/@gender)"));
    EXPECT_EQ("CT_DATA", XmlQuery(CommandFile(), "string(/opp/data/@type)"));
    EXPECT_EQ(recording, XmlQuery(CommandFile(), "string(/opp/data/@path)"));
    EXPECT_EQ("Orbenta", XmlQuery(CommandFile(), "string(/opp/software/@name)"));
    // The second opening finds the image still there: no import, only the view.
    fs::remove(record);
    // The closing slash must lead to the same ini file, otherwise the kept id would not be found
    // and the recording would be imported again.
    Link()->Open(recording + "/", "P-1", "ID1");
    EXPECT_EQ((std::vector<std::vector<std::string>>{{mmoView, "NEW"}}), RunsAfterAWhile(1));
    // Gone from DTX Studio, the recording is imported again.
    fs::remove(record);
    // The list numbers run on over the openings: 1 and 2 belong to the first, 4 and 5 to this one.
    // NEW is in neither, so the kept id no longer holds, and AGAIN is the image the import added.
    List(4, {{"OLD", 31}});
    List(5, {{"OLD", 31}, {"AGAIN", 34}});
    Link()->Open(recording, "P-1", "ID1");
    ASSERT_EQ(2u, RunsAfterAWhile(2).size());
    EXPECT_EQ(dtxSync, Runs()[0][0]);
    EXPECT_EQ((std::vector<std::string>{mmoView, "AGAIN"}), Runs()[1]);
    // The new id has replaced the one kept from the first opening.
    EXPECT_EQ("AGAIN", TMemIniFile(temp.PathOf("patient/rec 1.ini")).ReadString("dtxstudio", "imageid", ""));
}

TEST_F(DtxStudioLinkTest, ARefusedImportGivesTheCodesTextAndTheNewLogMessagesAndKeepsNoImage)
{
    InstallDtxStudio();
    // A list with COUNT=0. No second one is written, as the refused import ends the opening before
    // a new image is looked for.
    List(1, {});
    const std::string log = temp.PathOf("data") + "/DTX Studio/Clinic/Logs/DTX Sync.html";
    fs::create_directories(fs::path(log).parent_path());
    // In the log before DtxSync runs, so it must not appear in the message, which takes only what
    // the run adds.
    std::ofstream(log) << "<tr><td>ERROR</td><td>: an old failure</td></tr>\n";
    TScopedEnv exitCode{"OB_FAKE_CT_VIEWER_EXIT", "3"};
    // The value is the log's path, a ">" and the text to add, so the added text starts with
    // "<tr>".
    TScopedEnv logLine{"OB_FAKE_CT_VIEWER_LOG", log + "><tr><td>ERROR</td><td>:  <b>Reference</b> P-1 not found</td></tr>"};
    // The text for code 3, an empty line, then the new log message without its tags and without
    // the colon and blanks before it.
    EXPECT_EQ("Errorcode 3 executing DtxStudio link command: Reference not found [Reference ID]\r\n\r\nReference P-1 not found",
              MessageOf([&] { Link()->Open(recording, "P-1", ""); }));
    // With no id kept, the next opening would import again rather than look for an image that was
    // never made.
    EXPECT_FALSE(fs::exists(temp.PathOf("patient/rec 1.ini")));
    EXPECT_EQ(1u, Runs().size()) << "no view without an image";
}

// The parts are supplied one after another, so each text also shows the order in which the link
// checks: the VDDS id, its entry, the program folder, then DtxSync itself.
TEST_F(DtxStudioLinkTest, MissingPartsStopTheOpeningWithTheirTexts)
{
    // An id set to nothing differs from one not set at all: the next opening leaves it out and
    // gets the default DTX_STUDIO.
    EXPECT_EQ("Dtx Studio VDDS ID is not configured", MessageOf([&] { Link("[DtxStudio]\nVddsID=\n")->Open(recording, "P-1", ""); }));
    EXPECT_EQ("Dtx Studio VDDS link 'DTX_STUDIO' does not exist on this workstation",
              MessageOf([&] { Link()->Open(recording, "P-1", ""); }));
    // The entry now exists and can list images but names no viewer, which does not stop the
    // opening.
    temp.WriteFile("common/VDDS_MMI.INI", "[BVS]\r\nNAME1=DTX_STUDIO\r\n[DTX_STUDIO]\r\nNAME=DTX Studio\r\nMMOINFEXPORT=" +
                                              std::string(OB_FAKE_VISTASOFT) + "\r\n");
    List(1, {});
    // Neither the registry nor the settings name a program folder.
    EXPECT_EQ("Dtx Studio not detected", MessageOf([&] { Link()->Open(recording, "P-1", ""); }));
    EXPECT_EQ("Dtx Studio program folder does not exist: /no/such/folder",
              MessageOf([&] { Link("[DtxStudio]\nProgramDir=/no/such/folder\n")->Open(recording, "P-1", ""); }));
    fs::create_directories(temp.PathOf("empty"));
    EXPECT_EQ("DtxSync.exe not found: " + temp.PathOf("empty") + "/DtxSync.exe",
              MessageOf([&] { Link("[DtxStudio]\nProgramDir=" + temp.PathOf("empty") + "\n")->Open(recording, "P-1", ""); }));
    // A configured folder runs DtxSync only from the allow-list.
    const std::string configured = Viewer(temp.PathOf("elsewhere"), "DtxSync.exe");
    const std::string ini = "[DtxStudio]\nProgramDir=" + temp.PathOf("elsewhere") + "\n";
    // The file exists, yet a program that is not allowed gives the same text as one that is
    // missing.
    EXPECT_EQ("DtxSync.exe not found: " + configured, MessageOf([&] { Link(ini)->Open(recording, "P-1", ""); }));
    // None of the refused openings so far has started a program.
    EXPECT_TRUE(Runs().empty());
    programs.Allow(configured);
    Link(ini)->Open(recording, "P-1", "");
    // Only DtxSync has run: no new image turns up in the list and the entry has no viewer, so
    // nothing is shown and no exception is raised.
    ASSERT_EQ(1u, Runs().size());
    EXPECT_EQ(configured, Runs()[0][0]);
}

TEST(OppFileTest, TheCommandFileCarriesWhatEachCommandNeeds)
{
    testing_support::TTempFolder temp{"opp-file"};
    TOppFileBasedParameters parameters;
    parameters.SoftwareName = "Orbenta";
    parameters.SoftwareVersion = "2.0";
    // Angle brackets here, quotes in the path and a line break in the note have to survive the way
    // through the XML unchanged.
    parameters.PatientReference = "R<1>";
    parameters.FirstName = "Ann";
    parameters.BirthDate = EncodeDate(1980, 2, 29);
    parameters.Gender = TOppGender::Female;
    parameters.PatientNumber = "77";
    parameters.Note = "line one\nline two";
    parameters.MedicalData.DataType = TOppDataType::Panoramic;
    parameters.MedicalData.Direction = TOppDirection::Lateral;
    parameters.MedicalData.Path = "/data/a \"b\"";
    // Bit n stands for tooth n + 1, so bits 0 and 31 come out as 1 and 32.
    parameters.MedicalData.Teeth = (1U << 0) | (1U << 31);
    // The bit's position picks the name: 2 gives MAXILLA and 10 RIGHT_MANDIBULAR_RAMUS. Bits 0 and
    // 11 have no name and are refused further down.
    parameters.MedicalData.Anatomy = (1U << 2) | (1U << 10);
    parameters.MedicalData.Device.Manufacturer = "M";
    // The model is not set and is still written, as an empty attribute, while the unset level is
    // left out.
    parameters.MedicalData.Device.Window = "400";
    const std::string file = temp.PathOf("opp.xml");
    parameters.WriteToFile(file, TOppFileBasedCommand::Update);
    ASSERT_TRUE(WellFormedXml(file));
    EXPECT_EQ("UPDATE", XmlQuery(file, "string(/opp/command/@type)"));
    EXPECT_EQ("R<1>", XmlQuery(file, "string(/opp/patient/@reference)"));
    EXPECT_EQ("1980-02-29", XmlQuery(file, "string(/opp/patient/@birthdate)"));
    EXPECT_EQ("FEMALE", XmlQuery(file, "string(/opp/patient/@gender)"));
    EXPECT_EQ("0", XmlQuery(file, "count(/opp/patient/@lastName)")) << "an update names only what it has";
    EXPECT_EQ("77", XmlQuery(file, "string(/opp/patient/@patientID)"));
    EXPECT_EQ("line one\nline two", XmlQuery(file, "string(/opp/patient/note)"));
    EXPECT_EQ("PANORAMIC", XmlQuery(file, "string(/opp/data/@type)"));
    EXPECT_EQ("LATERAL", XmlQuery(file, "string(/opp/data/@direction)"));
    EXPECT_EQ("/data/a \"b\"", XmlQuery(file, "string(/opp/data/@path)"));
    EXPECT_EQ("M", XmlQuery(file, "string(/opp/data/device/@manufacturer)"));
    EXPECT_EQ("1", XmlQuery(file, "count(/opp/data/device/@model)"));
    EXPECT_EQ("0", XmlQuery(file, "count(/opp/data/device/@level)"));
    EXPECT_EQ("1 32", XmlQuery(file, "concat(/opp/data/scannedRegion/tooth[1], ' ', /opp/data/scannedRegion/tooth[2])"));
    EXPECT_EQ("MAXILLA RIGHT_MANDIBULAR_RAMUS",
              XmlQuery(file, "concat(/opp/data/scannedRegion/anatomy[1], ' ', /opp/data/scannedRegion/anatomy[2])"));
    // Opening a patient is never silent, names no patient data and carries no medical data.
    parameters.WriteToFile(file, TOppFileBasedCommand::Open);
    // Counts are never negative, so a sum of 0 means that all three are absent.
    EXPECT_EQ("0", XmlQuery(file, "count(/opp/command/@silent) + count(/opp/data) + count(/opp/patient/@patientID)"));

    // Each row spoils one field of parameters that are otherwise complete, so the text belongs to
    // that field alone.
    const struct {
        std::function<void(TOppFileBasedParameters&)> Change;
        std::string Error;
    } refusals[] = {
        {[](TOppFileBasedParameters& p) { p.SoftwareName.clear(); }, "software name is not set"},
        {[](TOppFileBasedParameters& p) { p.SoftwareVersion.clear(); }, "software version is not set"},
        {[](TOppFileBasedParameters& p) { p.PatientReference.clear(); }, "Patient reference ID not set"},
        {[](TOppFileBasedParameters& p) { p.MedicalData.DataType = static_cast<TOppDataType>(9); }, "DtxDataTypeToString: 9 is unhandled"},
        {[](TOppFileBasedParameters& p) { p.MedicalData.Direction = static_cast<TOppDirection>(3); }, "DtxDirectionToString: 3 is unhandled"},
        {[](TOppFileBasedParameters& p) { p.MedicalData.Anatomy = 1U; }, "DtxAnatomyToString: 0 is unhandled"},
        {[](TOppFileBasedParameters& p) { p.MedicalData.Anatomy = 1U << 11; }, "DtxAnatomyToString: 11 is unhandled"},
    };
    for (const auto& refusal : refusals) {
        // Changed on a copy, so that no row inherits the fault of the one before.
        TOppFileBasedParameters changed = parameters;
        refusal.Change(changed);
        // Create is used because Open carries no medical data and would not come to the wrong data
        // type, direction or anatomy.
        EXPECT_EQ(refusal.Error, MessageOf([&] { (void)changed.CommandFileText(TOppFileBasedCommand::Create); }));
    }
    EXPECT_EQ("Command 7 is not implemented",
              MessageOf([&] { (void)parameters.CommandFileText(static_cast<TOppFileBasedCommand>(7)); }));
}

TEST(DtxSyncLogTest, NewWarningsAndErrorsAreTakenWithoutMarkup)
{
    // The message is what follows the first ERROR or WARNING of a line, so a second keyword stays
    // part of the text. The colon may be missing, a tag left open swallows the rest of its line,
    // and a message that ends up empty is dropped. Several messages are joined by CR LF, with none
    // after the last.
    const struct {
        std::string Log;
        std::string Messages;
    } cases[] = {
        {"<td>ERROR</td><td>: <b>Bad</b> data</td>\n", "Bad data"},
        {"WARNING: first ERROR: second\r\n", "first ERROR: second"},
        {"INFO: nothing\nERROR without colon\n", "without colon"},
        {"ERROR: <unclosed\nERROR:   \n", ""},
        {"x ERROR: one\ny WARNING: two\n", "one\r\ntwo"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.Messages, DtxSyncLogMessages(c.Log)) << c.Log;
    EXPECT_EQ("Invalid data", DtxSyncResultText(7));
    // A code without a text of its own still names its number.
    EXPECT_EQ("Unknown DtxSync error code 9", DtxSyncResultText(9));
}

TEST_F(DtxStudioLinkTest, TheFrameEditsTheVddsEntryAndTheProgramFolder)
{
    const std::unique_ptr<TObjectSettings> defaults = GetCtViewersFactoryList().FindByName("DTXSTUDIO")->CreateSettings();
    // The cast to a reference throws if the factory makes settings of another type, which fails
    // the test.
    EXPECT_EQ("DTX_STUDIO", dynamic_cast<TDtxStudioSettings&>(*defaults).VddsID);
    EXPECT_FALSE(dynamic_cast<TDtxStudioSettings&>(*defaults).UseTempDir);
    // Made without a parent widget, so the unique_ptr is the only owner.
    std::unique_ptr<TObjectSettingsFrame> frame(GetCtViewersFactoryList().FindByName("DTXSTUDIO")->CreateFrame(nullptr));
    // The controls are found by their Qt object names; renaming one in the frame gives a null
    // pointer here, which the assertion below catches before it is used.
    auto* combo = frame->findChild<QComboBox*>("VddsBvsComboBox");
    auto* folder = frame->findChild<QLineEdit*>("DtxStudioProgramFolderEdit");
    ASSERT_TRUE(combo && folder && frame->findChild<QWidget*>("SelectDtxStudioProgramFolderBtn"));
    EXPECT_EQ("Vdds imaging program:", frame->findChild<QLabel*>("VddsBvsLabel")->text().toStdString());
    EXPECT_EQ("Folder 3D viewer:", frame->findChild<QLabel*>("DtxStudioProgramFolderLabel")->text().toStdString());
    TMemIniFile ini("", "[DtxStudio]\nVddsID=OTHER\nProgramDir=/opt/dtx\n");
    // Works on ini, which is declared first and therefore outlives it.
    const IntfPtr<ISettingsStorage> storage = MakeIntf<TCustomIniFileStorage>(&ini, false);
    frame->LoadFromStorage(*storage);
    // The text comes from the settings, although no registered program has this id.
    EXPECT_EQ("OTHER", combo->currentText().toStdString());
    EXPECT_EQ("/opt/dtx", folder->text().toStdString());
    // Opening the list offers the registered imaging programs; closing it without a choice keeps the text.
    temp.WriteFile("common/VDDS_MMI.INI", "[BVS]\r\nNAME1=DTX_STUDIO\r\nNAME2=VISTA\r\n");
    combo->showPopup();
    // An empty entry stands before the two registered programs, which makes three.
    ASSERT_EQ(3, combo->count());
    EXPECT_EQ("", combo->itemText(0).toStdString());
    EXPECT_EQ("VISTA", combo->itemText(2).toStdString());
    combo->hidePopup();
    EXPECT_EQ("OTHER", combo->currentText().toStdString());
    // Index 1 is DTX_STUDIO, the first program after the empty entry.
    combo->setCurrentIndex(1);
    // The blanks around the path are to be gone once it is saved.
    folder->setText(" /opt/dtx2 ");
    frame->SaveToStorage(*storage);
    EXPECT_EQ("DTX_STUDIO", ini.ReadString("DtxStudio", "VddsID", ""));
    EXPECT_EQ("/opt/dtx2", ini.ReadString("DtxStudio", "ProgramDir", ""));
}

}  // namespace
}  // namespace orbenta::CtPlugin
