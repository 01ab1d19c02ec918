// The date prompt driven as a user answers it: texts that are no date are reported and asked again
// with what was typed; cancel and an empty answer keep the value.
#include "app/mainwindow/InputDateTime.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>

#include <optional>
#include <string>
#include <vector>

#include "foundation/lang/HvxLang.h"
#include "model/ui/ImagePropertiesSqlDlg.h"
#include "platform/ui/tests/QtTestApp.h"
#include "platform/win/MessageDialog.h"

namespace orbenta {
namespace {

// GoogleTest builds a new fixture for each test, so boxes and shown start empty in each one.
class InputDateTimeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orbenta::testing::TestApp();
        // The prompt and the report are language texts.
        if (!GlobalLangManager->IsActive()) {
            GlobalLangManager->SetLangId(9);
            GlobalLangManager->AddResourceSection("glob", HInstance());
            GlobalLangManager->SetActive(true);
        }
        // The provider records the report's text and answers mrOk at once, so no message box waits
        // for a user. It captures this, so TearDown has to put the previous provider back before
        // the fixture is destroyed.
        previous = SetMessageDialogProvider([this](const TMessageDlgRequest& Request) {
            boxes.push_back(Request.Text);
            return mrOk;
        });
    }
    void TearDown() override { SetMessageDialogProvider(previous); }

    // Answers the prompts in turn: a text is typed and confirmed, none cancels. Each prompt's
    // prefilled text is kept.
    bool Ask(TDateTime& Value, std::vector<std::optional<std::string>> Answers)
    {
        QTimer answerer;
        size_t next = 0;
        // InputDateTime returns only when the prompting is over, so the answers have to come from
        // a timer that fires while the dialog's own event loop runs.
        QObject::connect(&answerer, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // A tick that finds no prompt, another modal window or no answer left does nothing.
            // Answers therefore needs an entry for each prompt: one too many would stay open.
            if (dialog == nullptr || dialog->objectName() != "InputStringDlg" || next >= Answers.size()) return;
            auto* edit = dialog->findChild<QLineEdit*>("ValueEdit");
            // Read before the answer overwrites it, so shown holds what the prompt offered, not
            // what was typed.
            shown.push_back(edit->text().toStdString());
            const std::optional<std::string> answer = Answers[next++];
            if (!answer) {
                dialog->reject();
                return;
            }
            edit->setText(QString::fromStdString(*answer));
            dialog->accept();
        });
        answerer.start(5);
        const bool result = InputDateTime(nullptr, "Scan date", Value);
        // Fails when fewer prompts appeared than answers were given.
        EXPECT_EQ(Answers.size(), next);
        return result;
    }

    TMessageDialogProvider previous;
    std::vector<std::string> boxes;
    std::vector<std::string> shown;
};

TEST_F(InputDateTimeTest, ATextThatIsNoDateIsReportedAndAskedAgainUntilOneIs)
{
    TDateTime value = 0;
    ASSERT_TRUE(Ask(value, {"tomorrow", "2025-02-30", "2025-08-26 12:30"}));
    // The time is the fraction of a day: 12:30 is 12.5 / 24.
    EXPECT_DOUBLE_EQ(EncodeDate(2025, 8, 26) + 12.5 / 24, value);
    // The value 0 is offered as an empty field. The accepted third text is missing here because no
    // prompt followed it.
    EXPECT_EQ(std::vector<std::string>({"", "tomorrow", "2025-02-30"}), shown);
    ASSERT_EQ(2u, boxes.size());
    EXPECT_EQ("The date entered is not valid: tomorrow", boxes[0]);
    EXPECT_EQ("The date entered is not valid: 2025-02-30", boxes[1]);
}

TEST_F(InputDateTimeTest, CancelAndAnEmptyAnswerKeepTheValueShownInTheField)
{
    // The added 0.25 is 06:00, so losing the time of day would fail the comparison too.
    const TDateTime start = EncodeDate(2024, 3, 5) + 0.25;
    struct TCase {
        const char* What;
        std::optional<std::string> Answer;
    };
    const TCase cases[] = {{"cancel", std::nullopt}, {"empty", ""}, {"blanks", "   "}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // The cases share one fixture; without this, the second would also see the first one's
        // text.
        shown.clear();
        TDateTime value = start;
        EXPECT_FALSE(Ask(value, {c.Answer}));
        EXPECT_EQ(start, value);
        EXPECT_EQ(std::vector<std::string>{TImagePropertiesController::DateTimeText(start)}, shown);
    }
    // Never cleared in the loop, so this covers all three cases.
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
}  // namespace orbenta
