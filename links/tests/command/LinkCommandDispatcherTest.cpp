// The link command dispatcher against a recording main window: newpat opens a stored patient,
// stores a new one, leaves an unchanged open one alone and reconciles the stored data; openpat
// and closepat; texts refused while a command runs or without a database; link dates.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/lang/HvxLang.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/testing/EnglishTexts.h"
#include "foundation/util/RecordKeys.h"
#include "exchange/merge/MergeErrors.h"
#include "exchange/merge/MergePatients.h"
#include "links/command/LinkCommandDispatcher.h"
#include "links/tests/command/RecordingLinkHost.h"
#include "platform/rtl/DateTime.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

using linktest::TRecordingHost;

class LinkCommandDispatcherTest : public ::testing::Test {
protected:
    // The field difference names its field in the language's text.
    void SetUp() override { testing_support::ActivateEnglishGlobTexts(); }
    void TearDown() override { GlobalLangManager->SetActive(false); }

    int32_t Run(const std::string& Text, bool CheckFields = true)
    {
        int32_t result = -99;
        std::string answer;
        bool wanted = false;
        handled = dispatcher.ExecuteLinkCommand(Text, result, answer, CheckFields, wanted);
        return result;
    }

    TCoreTestDouble core;
    TRecordingHost host;
    TLinkCommandDispatcher dispatcher{host};
    bool handled = false;
};

TEST_F(LinkCommandDispatcherTest, NewpatOpensTheStoredPatientAndWritesTheSynchronizationFileWhenAsked)
{
    host.Store("K12", "Anna", "Berg");
    host.Settings.SynchAutomaticWrite = true;
    EXPECT_EQ(0, Run("%OBCMD%=newpat|100~K12"));
    EXPECT_TRUE(handled);
    ASSERT_NE(nullptr, host.OpenPatientRecord());
    EXPECT_EQ("PK12", host.OpenPatientRecord()->PatientID);
    // Not reported when missing: a missing patient is stored instead.
    EXPECT_EQ((std::vector<std::string>{"wake 0 shown", "goto 1", "full on", "open K12", "sync"}), host.Calls);

    // Another clinic, the status view of code 11, and a window that stays where it is.
    host.Store("K13", "Bo", "Dahl");
    host.Calls.clear();
    EXPECT_EQ(0, Run("%%OBCMD%%=NewPat|50~2|100~K13|11~3|10~16384", false));
    EXPECT_EQ((std::vector<std::string>{"wake 2 kept", "goto 2", "full on", "open K13", "sync"}), host.Calls);
    EXPECT_EQ("Bo", host.OpenPatientRecord()->FirstName);
}

TEST_F(LinkCommandDispatcherTest, NewpatStoresAPatientThatIsNotStoredYet)
{
    host.PatientLinks = false;
    host.Settings.StartupSplitMode = 4;
    host.Settings.DefDentition = 0;
    EXPECT_EQ(0, Run("%OBCMD%=newpat|100~815|101~  Anna |102~" + std::string(45, 'B') + "|105~Main St 1|112~Note\r\n\r\n"));
    ASSERT_NE(nullptr, host.OpenPatientRecord());
    const TPatientData& added = *host.OpenPatientRecord();
    // Without patient links the practice program's ID is the padded key.
    EXPECT_EQ(PadIdKey30("815"), added.PatientID);
    EXPECT_EQ("815", added.PatientSrcID);
    EXPECT_EQ("815", added.SrcPatientID);
    EXPECT_EQ("Anna", added.FirstName);
    EXPECT_EQ(std::string(40, 'B'), added.LastName);
    EXPECT_EQ("Main St 1", added.Street);
    EXPECT_EQ("Note", added.Notes);
    EXPECT_EQ(4, added.LastView.SplitType);
    EXPECT_TRUE(added.ShowChildStatus);
    EXPECT_EQ((std::vector<std::string>{"wake 0 shown", "goto 1", "full on", "open 815", "full off", "full on",
                                        "add " + PadIdKey30("815") + "/815", "workstation"}),
              host.Calls);

    // Without any name nothing is stored: the command fails and full access ends.
    host.Calls.clear();
    EXPECT_EQ(1, Run("%OBCMD%=newpat|100~816"));
    EXPECT_EQ("full off", host.Calls.back());
    EXPECT_EQ(0u, host.Stored.count("816"));
    // A clinic that does not exist fails before anything is opened.
    EXPECT_EQ(1, Run("%OBCMD%=newpat|50~7|100~815|101~Anna"));
}

TEST_F(LinkCommandDispatcherTest, NewpatLeavesAnUnchangedOpenPatientAloneAndReloadsAChangedOne)
{
    host.Store("K12", "Anna", "Berg");
    ASSERT_EQ(0, Run("%OBCMD%=newpat|100~K12"));
    host.Calls.clear();
    EXPECT_EQ(0, Run("%OBCMD%=newpat|100~K12"));
    EXPECT_EQ(std::vector<std::string>{"wake 0 shown"}, host.Calls);

    // Another workstation changed the stored record: the patient opens again.
    host.Stored["K12"]->ChangedDate += 1.0 / 24;
    host.Calls.clear();
    EXPECT_EQ(0, Run("%OBCMD%=newpat|100~K12"));
    EXPECT_EQ((std::vector<std::string>{"wake 0 shown", "goto 1", "full on", "open K12"}), host.Calls);
}

TEST_F(LinkCommandDispatcherTest, NewpatTakesTheLinksDataIntoTheOpenPatientAsTheSettingsSay)
{
    TPatientData& stored = host.Store("K12", "Ann", "Berg");
    stored.City = "Lund";
    stored.Notes = "old note\r\n\r\n";

    // Fields the link leaves out stay as stored; an empty stored field is filled without a question.
    ASSERT_EQ(0, Run("%OBCMD%=newpat|100~K12|101~Ann|105~Main St 1"));
    EXPECT_TRUE(host.Asked.empty());
    EXPECT_EQ("Main St 1", host.Stored["K12"]->Street);
    EXPECT_EQ("Lund", host.Stored["K12"]->City);
    EXPECT_EQ("Berg", host.Stored["K12"]->LastName);

    // A conflict, asked because the setting wants it: kept, then taken.
    host.Settings.AutoUpdModPatData = false;
    host.Open.reset();
    host.Calls.clear();
    ASSERT_EQ(0, Run("%OBCMD%=newpat|100~K12|101~Anna|107~Malmo"));
    EXPECT_EQ(std::vector<std::string>{"fields Ann -> Anna"}, host.Asked);
    EXPECT_EQ("Ann", host.Stored["K12"]->FirstName);
    EXPECT_EQ("Lund", host.Stored["K12"]->City);
    host.TakeNewFields = true;
    host.Open.reset();
    ASSERT_EQ(0, Run("%OBCMD%=newpat|100~K12|101~Anna|107~Malmo"));
    EXPECT_EQ("Anna", host.Stored["K12"]->FirstName);
    EXPECT_EQ("Malmo", host.Stored["K12"]->City);

    // Notes that differ only by the stored text's trailing empty lines are equal; others are asked.
    host.Asked.clear();
    host.Open.reset();
    ASSERT_EQ(0, Run("%OBCMD%=newpat|100~K12|112~old note"));
    EXPECT_TRUE(host.Asked.empty());
    host.Open.reset();
    host.TakeNewText = true;
    ASSERT_EQ(0, Run("%OBCMD%=newpat|100~K12|112~new note"));
    EXPECT_EQ(std::vector<std::string>{"text 1 -> 1"}, host.Asked);
    EXPECT_EQ("new note", host.Stored["K12"]->Notes);

    // From the synchronisation file nothing is compared or asked.
    host.Asked.clear();
    host.Open.reset();
    ASSERT_EQ(0, Run("%OBCMD%=newpat|100~K12|101~Annika|112~other", false));
    EXPECT_TRUE(host.Asked.empty());
    EXPECT_EQ("Anna", host.Stored["K12"]->FirstName);
}

// updatepat writes exactly the codes the command gives, an empty one clearing its field, each cut
// to its stored length; its result is always 1, and a failure to store shows the one error box.
TEST_F(LinkCommandDispatcherTest, UpdatepatWritesTheGivenCodesAndAnEmptyCodeClears)
{
    TPatientData& stored = host.Store("K12", "Ann", "Berg");
    stored.Gender = "F";
    stored.City = "Lund";
    stored.Street = "Old St 2";
    stored.BirthDate = EncodeDate(1970, 1, 2);
    stored.Notes = "keep";
    EXPECT_EQ(1, Run("%OBCMD%=updatepat|50~2|300~K12|101~  Anna  |104~|112~line\r\n\r\n|115~" + std::string(210, 'O')));
    EXPECT_EQ("update stored 2 K12", host.Calls.back());
    const TPatientData& updated = *host.Stored.at("K12");
    EXPECT_EQ("Anna", updated.FirstName);
    EXPECT_EQ("", updated.Gender);
    EXPECT_EQ(std::string(200, 'O'), updated.OrderNumber);
    // Notes come as they are, trailing empty lines too.
    EXPECT_EQ("line\r\n\r\n", updated.Notes);
    EXPECT_EQ("Berg", updated.LastName);
    EXPECT_EQ("Lund", updated.City);
    EXPECT_EQ(EncodeDate(1970, 1, 2), updated.BirthDate);
    EXPECT_TRUE(host.Errors.empty());

    // A birth date that is given but empty clears it; a street cut to 40 characters.
    EXPECT_EQ(1, Run("%OBCMD%=updatepat|300~K12|103~|105~" + std::string(45, 'S')));
    EXPECT_EQ(0, host.Stored.at("K12")->BirthDate);
    EXPECT_EQ(std::string(40, 'S'), host.Stored.at("K12")->Street);

    // A new link ID in code 100 goes with the patient.
    EXPECT_EQ(1, Run("%OBCMD%=updatepat|300~K12|100~K99|102~Dahl"));
    ASSERT_EQ(1u, host.Stored.count("K99"));
    EXPECT_EQ("Dahl", host.Stored.at("K99")->LastName);
    EXPECT_EQ(0u, host.Stored.count("K12"));

    // A patient not stored changes nothing; a storage failure shows the box.
    EXPECT_EQ(1, Run("%OBCMD%=updatepat|300~K77|101~Nobody"));
    EXPECT_TRUE(host.Errors.empty());
    host.UpdateFails = true;
    EXPECT_EQ(1, Run("%OBCMD%=updatepat|300~K99|101~X"));
    EXPECT_EQ(std::vector<std::string>{"Fatal error updating patient."}, host.Errors);
}

TEST_F(LinkCommandDispatcherTest, OpenpatAndClosepatOpenTheImageAndCloseThePatient)
{
    host.Store("K12", "Anna", "Berg");
    EXPECT_EQ(0, Run("%OBCMD%=openpat|100~K12|200~v12\\B"));
    EXPECT_EQ("image 12", host.Calls.back());
    EXPECT_EQ("open K12 reporting", host.Calls[2]);
    // The open patient is not opened again; an image that is not there gives 1.
    host.Calls.clear();
    EXPECT_EQ(1, Run("%OBCMD%=openpat|100~K12"));
    EXPECT_EQ((std::vector<std::string>{"goto 1", "wake 0 shown", "image 0"}), host.Calls);
    EXPECT_EQ(1, Run("%OBCMD%=openpat|100~K99"));
    EXPECT_EQ(1, Run("%OBCMD%=openpat|101~Anna"));

    EXPECT_EQ(1, Run("%OBCMD%=closepat"));
    EXPECT_EQ(nullptr, host.OpenPatientRecord());
    EXPECT_EQ("close ending full access", host.Calls.back());

    // With the setting that asks for it, a command without its clinic is refused with a message,
    // in front of the window brought forward for it.
    host.Settings.NeedDentistID = true;
    host.Calls.clear();
    EXPECT_EQ(0, Run("%OBCMD%=openpat|100~K12"));
    EXPECT_EQ(std::vector<std::string>{"wake 0 shown"}, host.Calls);
    EXPECT_EQ(std::vector<std::string>{"Link-Error: Need field DentistID for this operation:\r\n\"openpat\""}, host.Errors);
    EXPECT_EQ(0, Run("%OBCMD%=openpat|50~1|100~K12|200~v12"));
    EXPECT_EQ("image 12", host.Calls.back());
    host.Settings.NeedDentistID = false;

    // A command this version does not run is handled without doing anything.
    host.Calls.clear();
    EXPECT_EQ(0, Run("%OBCMD%=runapp|1~/bin/sh"));
    EXPECT_TRUE(handled);
    EXPECT_TRUE(host.Calls.empty());
}

TEST_F(LinkCommandDispatcherTest, TextsAreRefusedWhileACommandRunsWithoutADatabaseAndWithoutAPrefix)
{
    host.Store("K12", "Anna", "Berg");
    bool innerHandled = true;
    host.DuringOpen = [&] {
        int32_t result = 0;
        std::string answer;
        bool wanted = false;
        innerHandled = dispatcher.ExecuteLinkCommand("%OBCMD%=closepat", result, answer, true, wanted);
    };
    EXPECT_EQ(0, Run("%OBCMD%=newpat|100~K12"));
    EXPECT_FALSE(innerHandled);
    EXPECT_NE(nullptr, host.OpenPatientRecord());
    host.DuringOpen = nullptr;
    // The flag went with the command.
    Run("%OBCMD%=closepat");
    EXPECT_TRUE(handled);

    Run("newpat|100~K12");
    EXPECT_FALSE(handled);

    host.Connected = false;
    int32_t result = 0;
    std::string answer;
    bool wanted = true;
    EXPECT_FALSE(dispatcher.ExecuteLinkCommand("%OBCMD%=newpat|100~K12|10~4096", result, answer, true, wanted));
    EXPECT_EQ("Cannot link to Orbenta when the database is disconnected", answer);
    EXPECT_FALSE(wanted);
    host.Connected = true;
    EXPECT_TRUE(dispatcher.ExecuteLinkCommand("%OBCMD%=closepat|10~4096", result, answer, true, wanted));
    EXPECT_TRUE(wanted);
}

// Every command of the table: what it answers and what it asks of the window.
TEST_F(LinkCommandDispatcherTest, TheCommandTableRunsEachCommandAndAnswersItsResult)
{
    host.Store("K12", "Anna", "Berg");
    testing_support::TTempFolder temp("link-table");
    const std::string ini = temp.WriteFile("Link.ini", "[x]\n");
    const struct {
        std::string Text;
        int32_t Result;
        std::string Answer;
        std::vector<std::string> Calls;
    } cases[] = {
        {"%OBCMD%=quit|40~ExtAdmin", 0, "", {"quit"}},
        {"%OBCMD%=setreturnwnd|11~77", 0, "", {"return window 77"}},
        {"%OBCMD%=SetReturnWnd", 0, "", {"return window 0"}},
        {"%OBCMD%=getxrayinfo", 0, ";;;", {}},
        {"%OBCMD%=closepat|40~Nurse", 1, "", {"roles Nurse", "close ending full access"}},
        // newphoto opens the patient and starts the acquisition of the inform, the default one
        // without code 600, or the video capture.
        {"%OBCMD%=newphoto|100~K12|11~0|201~11,12", 0, "", {"goto 1", "full on", "open K12 reporting", "wake 1 shown", "xray -1"}},
        {"%OBCMD%=newphoto|100~K12|600~2|201~21", 0, "", {"goto 1", "wake 1 shown", "xray 2"}},
        {"%OBCMD%=newphoto|100~K12|600~x|11~1|10~16384", 0, "", {"goto 1", "wake 1 kept", "video"}},
        {"%OBCMD%=newphoto|100~K12|11~5", 0, "", {"goto 1", "wake 1 shown"}},
        {"%OBCMD%=newphoto|100~K99", 1, "", {"goto 1", "full on", "open K99 reporting", "full off"}},
        {"%OBCMD%=newphoto|50~7|100~K12", 1, "", {"goto 7"}},
        {"%OBCMD%=setadminlinkdllpath|12~" + temp.PathOf("Link.DLL"), 0, "", {"admin cfg " + ini}},
        {"%OBCMD%=setadminlinkdllpath|12~C:\\Prog\\Link.DLL", -1, "Not an existing .ini file: C:\\Prog\\Link.ini", {}},
        {"%OBCMD%=mergepat|100~K12|301~K13", -1, "The link command mergepat is not enabled on this workstation", {}},
        {"%OBCMD%=runapp|1~/bin/sh", 0, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        host.Calls.clear();
        int32_t result = -99;
        std::string answer;
        bool wanted = true;
        EXPECT_TRUE(dispatcher.ExecuteLinkCommand(c.Text, result, answer, true, wanted));
        EXPECT_FALSE(wanted);
        EXPECT_EQ(c.Result, result);
        EXPECT_EQ(c.Answer, answer);
        EXPECT_EQ(c.Calls, host.Calls);
    }
    EXPECT_EQ("", dispatcher.LinkRoleText());
    // The teeth of the last acquisition wait for the input form, once.
    EXPECT_EQ("21", dispatcher.TakePendingTeeth());
    EXPECT_EQ("", dispatcher.TakePendingTeeth());

    host.Informs = {"Sensor", "", "Pan", ""};
    int32_t result = 0;
    std::string answer;
    bool wanted = false;
    EXPECT_TRUE(dispatcher.ExecuteLinkCommand("%OBCMD%=getxrayinfo|10~4096|40~ExtPower", result, answer, true, wanted));
    EXPECT_EQ("Sensor;;Pan;", answer);
    EXPECT_TRUE(wanted);
    EXPECT_EQ("ExtPower", dispatcher.LinkRoleText());
}

// The first command that reaches a patient takes the window in front as the one to return to;
// quit and setreturnwnd take none and leave the roles alone.
TEST_F(LinkCommandDispatcherTest, TheReturnWindowIsTakenOnceAndRolesComeFromCode40)
{
    host.Store("K12", "Anna", "Berg");
    host.ReturnWindowHeld = false;
    Run("%OBCMD%=quit");
    EXPECT_EQ(std::vector<std::string>{"quit"}, host.Calls);
    host.Calls.clear();
    EXPECT_EQ(0, Run("%OBCMD%=openpat|100~K12|200~v12|40~ExtBasic;ExtPower"));
    EXPECT_EQ("roles ExtBasic;ExtPower", host.Calls[0]);
    EXPECT_EQ("return window taken", host.Calls[1]);
    host.Calls.clear();
    EXPECT_EQ(1, Run("%OBCMD%=closepat"));
    EXPECT_EQ((std::vector<std::string>{"close ending full access"}), host.Calls);
}

TEST_F(LinkCommandDispatcherTest, ABlockedWindowAnOpenInputFormAndAGarbledTextAreRefusedWithTheirReason)
{
    host.Store("K12", "Anna", "Berg");
    const auto refusal = [&](const std::string& Text) {
        int32_t result = 0;
        std::string answer;
        bool wanted = false;
        EXPECT_FALSE(dispatcher.ExecuteLinkCommand(Text, result, answer, true, wanted)) << Text;
        EXPECT_FALSE(wanted);
        return answer;
    };
    host.Blocked = true;
    EXPECT_EQ("A dialog of Orbenta is open", refusal("%OBCMD%=openpat|100~K12"));
    host.Blocked = false;
    host.Sending = true;
    EXPECT_EQ("Orbenta is sending images", refusal("%OBCMD%=getxrayinfo"));
    host.Sending = false;

    // The input form's patient stays; what touches no patient still runs.
    host.InUse = true;
    for (const char* text : {"%OBCMD%=openpat|100~K12", "%OBCMD%=closepat", "%OBCMD%=newpat|100~K12",
                             "%OBCMD%=newphoto|100~K12", "%OBCMD%=quit", "%OBCMD%=mergepat"})
        EXPECT_EQ("The open patient is in use", refusal(text));
    // The user sees each refused command named.
    EXPECT_EQ((std::vector<std::string>{"in use: openpat", "in use: closepat", "in use: newpat", "in use: newphoto",
                                        "in use: quit", "in use: mergepat"}),
              host.Calls);
    host.Calls.clear();
    EXPECT_EQ(0, Run("%OBCMD%=getxrayinfo"));
    EXPECT_TRUE(handled);
    EXPECT_EQ(0, Run("%OBCMD%=setreturnwnd|11~5"));
    EXPECT_TRUE(handled);
    host.InUse = false;

    EXPECT_EQ("Field 101 is not valid in code page 65001", refusal("%OBCMD%=newpat|100~K13|101~M\xFCller"));
    EXPECT_EQ(0u, host.Stored.count("K13"));

    // A closed connection is opened again first.
    host.Closed = true;
    host.Calls.clear();
    EXPECT_EQ(1, Run("%OBCMD%=closepat"));
    EXPECT_EQ("reconnect", host.Calls.front());
}

// The log window traces each command, nested one level, with its fields in code order.
TEST_F(LinkCommandDispatcherTest, TheTraceShowsTheCommandItsFieldsAndItsEnd)
{
    host.Store("K12", "Anna", "Berg");
    host.Tracing = true;
    EXPECT_EQ(0, Run("%OBCMD%=OpenPat|200~v12|100~K12"));
    EXPECT_EQ((std::vector<std::string>{"begin link Command: 'openpat|200~v12|100~K12'", "   Command: 'openpat'",
                                        "   parms: '|200~v12|100~K12'", "   Field Count: 2", "   field 100='K12'",
                                        "   field 200='v12'", "end link Command"}),
              host.Trace);
    EXPECT_EQ(0, host.Indent);
    host.Trace.clear();
    Run("%OBCMD%=frobnicate");
    EXPECT_EQ("   Link command not recognized: frobnicate", host.Trace[4]);
    host.Trace.clear();
    Run("%OBCMD%=newphoto|100~K12|201~18");
    ASSERT_EQ(8u, host.Trace.size());
    EXPECT_EQ("   do newphoto: 'K12', '18'", host.Trace[6]);
}

// A text of several lines runs line by line; the answer holds the lines that wanted one, whichever
// they are: a text that ends with a line break is answered too.
TEST_F(LinkCommandDispatcherTest, LinesOfOneTextRunInTurnAndAnswerTogether)
{
    host.Store("K12", "Anna", "Berg");
    const struct {
        std::string Text;
        std::optional<std::string> Answer;
    } cases[] = {
        {"%OBCMD%=openpat|100~K12\r\n%OBCMD%=getxrayinfo|10~4096", "%OBRES%=0|;;;"},
        {"%OBCMD%=closepat|10~4096\r%OBCMD%=getxrayinfo|10~4096", "%OBRES%=1|\r\n0|;;;"},
        {"%OBCMD%=getxrayinfo|10~4096\r\n%OBCMD%=closepat", "%OBRES%=0|;;;"},
        {"%OBCMD%=getxrayinfo|10~4096\r\n", "%OBRES%=0|;;;"},
        {"%OBCMD%=getxrayinfo\r\n%OBCMD%=closepat", std::nullopt},
        {"%OBCMD%=mergepat|10~4096", "%OBRES%=-1|The link command mergepat is not enabled on this workstation"},
        {"hello\r\n%OBCMD%=getxrayinfo|10~4096", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(c.Answer, dispatcher.ExecuteLinkLines(c.Text, true));
    }
}

// While the open patient is in use (the X-ray input form is open) the patient commands are
// refused, so that the caller may send them again; the patient stays.
TEST_F(LinkCommandDispatcherTest, PatientCommandsAreRefusedWhileTheOpenPatientIsInUse)
{
    host.Store("K12", "Anna", "Berg");
    host.Store("K13", "Ben", "Lund");
    Run("%OBCMD%=openpat|100~K12");
    host.InUse = true;
    host.Calls.clear();
    for (const char* text : {"%OBCMD%=openpat|100~K13", "%OBCMD%=closepat", "%OBCMD%=newpat|100~K13"}) {
        Run(text);
        EXPECT_FALSE(handled) << text;
    }
    EXPECT_EQ((std::vector<std::string>{"in use: openpat", "in use: closepat", "in use: newpat"}), host.Calls);
    ASSERT_NE(nullptr, host.OpenPatientRecord());
    EXPECT_EQ("K12", host.OpenPatientRecord()->PatientSrcID);
    host.InUse = false;
    Run("%OBCMD%=openpat|100~K13");
    EXPECT_TRUE(handled);
    EXPECT_EQ("K13", host.OpenPatientRecord()->PatientSrcID);
}

// A patient ID longer than a stored one can be is refused with a message, never cut: cut, it names
// the stored patient whose ID is the cut text, whose record the command would then open or rewrite.
TEST_F(LinkCommandDispatcherTest, AnOverLongPatientIdIsRefusedAndNeverCut)
{
    const std::string cut(32, 'K');
    const std::string longer = cut + "9";
    host.Store(cut, "Otto", "Zeller");
    host.Store("K12", "Anna", "Berg");
    host.Settings.AcceptMergePat = true;
    for (const std::string& text :
         {"%OBCMD%=newpat|100~" + longer + "|101~Anna|102~Berg", "%OBCMD%=openpat|100~" + longer,
          "%OBCMD%=newphoto|100~" + longer, "%OBCMD%=updatepat|300~" + longer + "|101~Anna",
          "%OBCMD%=updatepat|300~K12|100~" + longer, "%OBCMD%=mergepat|100~K12|301~K13," + longer}) {
        SCOPED_TRACE(text);
        host.Calls.clear();
        host.Errors.clear();
        int32_t result = 0;
        std::string answer;
        bool wanted = false;
        EXPECT_TRUE(dispatcher.ExecuteLinkCommand(text, result, answer, true, wanted));
        EXPECT_EQ(1, result);
        EXPECT_EQ("The patient ID is longer than 32 characters: " + longer, answer);
        EXPECT_EQ(std::vector<std::string>{"Link-Error: " + answer}, host.Errors);
        EXPECT_EQ(std::vector<std::string>{"wake 0 shown"}, host.Calls);
        EXPECT_EQ(nullptr, host.OpenPatientRecord());
    }
    ASSERT_EQ(2u, host.Stored.size());
    EXPECT_EQ("Otto", host.Stored.at(cut)->FirstName);
    EXPECT_EQ("Anna", host.Stored.at("K12")->FirstName);
    // An ID of the longest length is taken as it stands.
    Run("%OBCMD%=openpat|100~" + cut);
    ASSERT_NE(nullptr, host.OpenPatientRecord());
    EXPECT_EQ(cut, host.OpenPatientRecord()->PatientSrcID);
}

TEST(LinkDateTest, DatesAreReadInTheUsersOrInTheLinksForms)
{
    TLinkDateForms dayFirst;
    dayFirst.Locale.ShortDateFormat = "dd/mm/yyyy";
    dayFirst.Locale.DateSeparator = '/';
    TLinkDateForms linkForm = dayFirst;
    linkForm.LinkDateFormat = "yyyy-mm-dd";
    linkForm.LinkTimeFormat = "hh-nn";
    uint16_t thisYear = 0, month = 0, day = 0;
    DecodeDate(Date(), thisYear, month, day);
    const struct {
        const char* Value;
        const TLinkDateForms& Forms;
        TLinkDateRead Read;
        TDateTime Date;
    } cases[] = {
        {"12.03.1980", dayFirst, TLinkDateRead::Read, EncodeDate(1980, 3, 12)},
        {"12/3/1980", dayFirst, TLinkDateRead::Read, EncodeDate(1980, 3, 12)},
        {" 01.02.03 ", dayFirst, TLinkDateRead::Read, EncodeDate(2003, 2, 1)},
        {"12.03", dayFirst, TLinkDateRead::Read, EncodeDate(thisYear, 3, 12)},
        {"12.03.1980 14:30", dayFirst, TLinkDateRead::Read, EncodeDateTime(1980, 3, 12, 14, 30, 0, 0)},
        {"1980-03-12", linkForm, TLinkDateRead::Read, EncodeDate(1980, 3, 12)},
        {"1980-03-12 14-30", linkForm, TLinkDateRead::Read, EncodeDateTime(1980, 3, 12, 14, 30, 0, 0)},
        {"00.00.0000", dayFirst, TLinkDateRead::NoDate, 0},
        {"", dayFirst, TLinkDateRead::NoDate, 0},
        {"31.02.2000", dayFirst, TLinkDateRead::Invalid, 0},
        {"12.13.1980", dayFirst, TLinkDateRead::Invalid, 0},
        {"March 12", dayFirst, TLinkDateRead::Invalid, 0},
        {"12..1980", dayFirst, TLinkDateRead::Invalid, 0},
        {"12.03.19801", dayFirst, TLinkDateRead::Invalid, 0},
        {"12.03.1980 25:00", dayFirst, TLinkDateRead::Invalid, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value);
        TDateTime read = 0;
        EXPECT_EQ(c.Read, ReadLinkDate(c.Value, c.Forms, read));
        if (c.Read == TLinkDateRead::Read) {
            EXPECT_DOUBLE_EQ(c.Date, read);
        }
    }
}

TEST(LinkDateTest, ABirthDateThatIsNoDateIsReportedAndStoredAsNone)
{
    TCoreTestDouble core;
    TLinkSettings settings;
    settings.DateForms.Locale.ShortDateFormat = "dd/mm/yyyy";
    std::vector<std::string> errors;
    const auto report = [&](const std::string& Text) { errors.push_back(Text); };
    const auto fields = [](const std::string& Text) { return ParseLinkText(Text)->Fields; };
    EXPECT_EQ(0, BuildLinkPatientData(fields("%OBCMD%=newpat|103~00.00.0000"), 1, settings, report)->BirthDate);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(0, BuildLinkPatientData(fields("%OBCMD%=newpat|103~1980-31-12"), 1, settings, report)->BirthDate);
    EXPECT_EQ(std::vector<std::string>{"Patient's birth date is improperly formatted:\r\n1980-31-12\r\nCheck the Date "
                                       "Format in the Regional Settings in the Control Panel."},
              errors);
    EXPECT_EQ(EncodeDate(1980, 12, 31),
              BuildLinkPatientData(fields("%OBCMD%=newpat|103~31.12.1980"), 1, settings, report)->BirthDate);
}

}  // namespace
}  // namespace orbenta
