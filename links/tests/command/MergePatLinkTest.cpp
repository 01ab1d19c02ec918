// mergepat through the link dispatcher, on the real embedded database and folders: the practice
// program's fields reach the merge, its failures come back as numbers and texts, and Cancel on
// the progress window undoes the merge.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "exchange/merge/MergePatientsProgressForm.h"
#include "exchange/merge/tests/MergeTestSupport.h"
#include "foundation/system/LockFiles.h"
#include "links/tests/command/RecordingLinkHost.h"

namespace orbenta::mergetest {

// Each test gets a fresh database and folders from MergeTest and sends whole link texts through
// the dispatcher, so parsing, settings check and merge run together.
class MergePatLinkTest : public MergeTest {
protected:
    void SetUp() override
    {
        MergeTest::SetUp();
        host.Settings.AcceptMergePat = true;
        // The dispatcher gets its merge from this factory and owns it through the unique_ptr; a
        // null factory answers -1011, as the failure test shows.
        host.MakeMerge = [this] { return std::unique_ptr<TMergePatients>(NewMerge()); };
    }
    // The result and the answer of the link text.
    std::pair<int32_t, std::string> Run(const std::string& Text)
    {
        // No test expects -99, so a command that leaves the result unset fails its comparison.
        int32_t result = -99;
        std::string answer;
        bool wanted = false;
        EXPECT_TRUE(dispatcher.ExecuteLinkCommand(Text, result, answer, true, wanted));
        return {result, answer};
    }

    linktest::TRecordingHost host;
    // Declared after host because it is built from it: members are constructed in this order and
    // destroyed in reverse.
    TLinkCommandDispatcher dispatcher{host};
};

TEST_F(MergePatLinkTest, MergesTheSourcesOfTheLinkIntoItsDestination)
{
    // Spaces around an ID are dropped, ";" and "," both separate, and the trailing comma adds no
    // empty source. D9 ends with 10 + 10 = 20 images under the name of the first source, Ann.
    EXPECT_EQ((std::pair<int32_t, std::string>{0, ""}), Run("%OBCMD%=mergepat|100~D9|301~ A1 ; B2,|302~0"));
    EXPECT_EQ((std::vector<std::string>{"D9|Ann|20"}), PatientsAndImageCounts());
    EXPECT_EQ((std::vector<std::string>{"merge created", "merge shown"}), host.Calls);
    EXPECT_EQ((std::vector<std::string>{"A1", "B2"}), MergePatSourceIds(" A1 ; B2,"));
    // A source ID keeps all 40 characters, whereas GetLinkPatientId cuts the ID of code 100 to 32.
    EXPECT_EQ(std::string(40, 'x'), MergePatSourceIds(std::string(40, 'x')).at(0));
}

TEST_F(MergePatLinkTest, LockAndExecuteAsSeparateCommands)
{
    // Action 2 needs no destination: it only locks, which shows as "~" after each source ID while
    // the image counts stay at 10.
    EXPECT_EQ(0, Run("%OBCMD%=mergepat|301~A1,B2|302~2").first);
    EXPECT_EQ((std::vector<std::string>{"A1~|Ann|10", "B2~|Ben|10"}), PatientsAndImageCounts());
    // Action 4 relies on the lock made before. Only A1 is named, yet the locked B2 goes in too,
    // hence 20 images and no "B2~" left.
    EXPECT_EQ(0, Run("%OBCMD%=mergepat|100~D9|301~A1|302~4").first);
    EXPECT_EQ((std::vector<std::string>{"D9|Ann|20"}), PatientsAndImageCounts());
}

TEST_F(MergePatLinkTest, FailuresComeBackAsNumberAndText)
{
    TFileLocker other;
    other.FolderSetting = locks.string();
    other.OwnerOverride = "Reception";
    ASSERT_TRUE(other.Init(MergeLockFileName, "merge patients"));
    // Holds the same lock file in the same folder as the merge; OwnerOverride supplies the name in
    // the answer.
    ASSERT_TRUE(other.Lock());
    EXPECT_EQ((std::pair<int32_t, std::string>{-1009, "Another user is already busy locking/merging patients (Reception)"}),
              Run("%OBCMD%=mergepat|100~D9|301~A1"));
    other.Unlock();

    const struct {
        std::string Text;
        int32_t Result;
        std::string Answer;
    } cases[] = {
        {"%OBCMD%=mergepat|100~D9|301~", 0, ""},
        {"%OBCMD%=mergepat|100~D9|301~A1|302~5", -1, "Invalid merge action 5"},
        {"%OBCMD%=mergepat|100~D9|301~A1|302~4", -1010, "Patients must be locked before merging"},
        {"%OBCMD%=mergepat|100~|301~A1", -1008, "Destination patient ID cannot be empty"},
        {"%OBCMD%=mergepat|100~D9|301~..", -1, "Invalid patient ID for a merge: '..'"},
        {"%OBCMD%=mergepat|100~../x|301~A1", -1, "Invalid patient ID for a merge: '../x'"},
        {"%OBCMD%=mergepat|100~D9|301~a/b", -1, "Invalid patient ID for a merge: 'a/b'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ((std::pair<int32_t, std::string>{c.Result, c.Answer}), Run(c.Text));
    }
    // Code 100 is absent here as well, so -1011 instead of -1008 shows that the missing merge is
    // noticed before the missing destination.
    host.MakeMerge = nullptr;
    EXPECT_EQ((std::pair<int32_t, std::string>{-1011, "File database path not set"}), Run("%OBCMD%=mergepat|301~A1"));
    // MakeMerge is still null, so -1 instead of -1011 shows that the setting is checked first.
    host.Settings.AcceptMergePat = false;
    EXPECT_EQ((std::pair<int32_t, std::string>{-1, "The link command mergepat is not enabled on this workstation"}),
              Run("%OBCMD%=mergepat|100~D9|301~A1"));
    // Checked once for all the refusals above: none may have changed a patient or a file.
    EXPECT_EQ(UnmergedPatients, PatientsAndImageCounts());
    EXPECT_EQ(UnmergedFiles, Files());
}

TEST_F(MergePatLinkTest, CancelOnTheProgressWindowUndoesTheMerge)
{
    testing::TestApp();
    // Clicks Cancel once the window shows a text: the merge sees the click when it shows the next.
    QTimer clicker;
    bool clicked = false;
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* form = dynamic_cast<TMergePatientsProgressForm*>(widget);
            // The flag limits the timer to one click, since it keeps firing until the test ends.
            if (!clicked && form && form->isVisible() && !form->InfoLabel->text().isEmpty() &&
                form->CancelButton->isEnabled()) {
                clicked = true;
                form->CancelButton->click();
            }
        }
    });
    // Run blocks this thread, so the timer fires only when Qt events are processed during the
    // merge.
    clicker.start(0);
    EXPECT_EQ((std::pair<int32_t, std::string>{-1013, "Aborted"}), Run("%OBCMD%=mergepat|100~D9|301~A1,B2"));
    EXPECT_TRUE(clicked);
    EXPECT_EQ(UnmergedPatients, PatientsAndImageCounts());
    EXPECT_EQ(UnmergedFiles, Files());
}

}  // namespace orbenta::mergetest
