/*
 * Checks the dialogs that edit, choose and compute scale factors, together with the ini file that
 * stores them. Each test points the configuration folder at a temporary one, usually writes an ini
 * file there, and registers a handler that operates the next modal dialog. It then calls the
 * function that opens the dialog and compares the return value, the outputs, the recorded messages
 * and the file. Since the dialogs block, the handler has to be registered before the call and has
 * to close the dialog itself.
 */
#include "viewer/tools/ScaleFactors.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <clocale>

#include "foundation/tests/TestSupport.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFiles.h"
#include "viewer/tools/tests/ToolsTestSupport.h"

namespace orbenta {
namespace {

using testing_support::OnNextModal;
using testing_support::ReadWholeFile;
using testing_support::TRecordedMessages;
using testing_support::TScopedEnv;
using testing_support::TTempFolder;
using testing_support::WriteWholeFile;

class ScaleFactors : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing_support::ActivateToolTexts(); }
    void SetUp() override { std::filesystem::create_directories(Folder.PathOf("config/Orbenta")); }

    std::string FileName() const { return Folder.PathOf("config/Orbenta/ScaleFactors.ini"); }
    void WriteFactors(const std::string& Text) { WriteWholeFile(FileName(), Text); }
    std::string Read(const std::string& Section, const std::string& Key) const
    {
        return TMemIniFile(FileName()).ReadString(Section, Key, "<none>");
    }
    static std::vector<std::string> Column(const QTableWidget& Table, int Column)
    {
        std::vector<std::string> texts;
        // Each cell of the column needs an item, because item() returns null for a cell that has
        // none.
        for (int row = 0; row < Table.rowCount(); ++row) texts.push_back(Table.item(row, Column)->text().toStdString());
        return texts;
    }

    // Config takes its path from Folder, and members are initialised in the order of their
    // declaration, so Folder has to stay first.
    TTempFolder Folder{"scale"};
    TScopedEnv Config{"XDG_CONFIG_HOME", Folder.PathOf("config")};
};

TEST_F(ScaleFactors, TheFileLiesInTheUsersConfigurationFolder)
{
    EXPECT_EQ(FileName(), ScaleFactorsIniFileName());
}

TEST_F(ScaleFactors, EditorShowsNumbersInTheLocaleAndOkWithoutChangesLeavesTheFile)
{
    // The three values cover a decimal comma, needless zeros and text that is no number. They are
    // shown as 1.25, 1.1 and 1.7E308, and only the last one causes a message.
    const std::string text = "[ScaleFactors]\r\nPan=1,25\r\nCeph=1.100\r\nIntra=x\r\n[LastScales]\r\nLastPanScale=Pan\r\n";
    WriteFactors(text);
    TRecordedMessages messages;
    std::vector<std::string> names, values;
    std::string title;
    OnNextModal([&](QDialog& Dlg) {
        auto& form = dynamic_cast<TEditScaleFactorsForm&>(Dlg);
        title = form.windowTitle().toStdString();
        names = Column(*form.scalefactorsvl, 0);
        values = Column(*form.scalefactorsvl, 1);
        // Showing values in another form than the file holds must not count as a change.
        EXPECT_FALSE(form.Modified());
        // Enter in the table is OK.
        form.scalefactorsvl->setFocus();
        QTest::keyClick(form.scalefactorsvl, Qt::Key_Return);
    });
    EXPECT_TRUE(EditScaleFactors(nullptr));
    EXPECT_EQ("Edit scale factors", title);
    EXPECT_EQ((std::vector<std::string>{"Pan", "Ceph", "Intra"}), names);
    EXPECT_EQ((std::vector<std::string>{"1.25", "1.1", "1.7E308"}), values);
    EXPECT_EQ(std::vector<std::string>{"Invalid number:\r\nx"}, messages.Texts);
    // The file must match byte for byte: without changes OK must not rewrite even "1,25" or "x".
    EXPECT_EQ(text, ReadWholeFile(FileName()));
}

TEST_F(ScaleFactors, EditorSavesEveryRowWithAPointAndKeepsTheLastChoices)
{
    WriteFactors("[ScaleFactors]\r\nPan=1,25\r\nCeph=1.1\r\nOld=2\r\n[LastScales]\r\nLastPanScale=Pan\r\n");
    OnNextModal([&](QDialog& Dlg) {
        auto& form = dynamic_cast<TEditScaleFactorsForm&>(Dlg);
        // Only Ceph is edited, yet Pan must also come out with a point, because saving writes all
        // rows anew.
        form.scalefactorsvl->item(1, 1)->setText("1.08");
        // Ctrl+Delete deletes the current row, Insert adds one, which is filled in.
        form.scalefactorsvl->setCurrentCell(2, 0);
        // Row 2 is "Old". Deleting it leaves two rows, and the inserted row becomes row 2 and the
        // current one, so the texts set below go into the new row.
        QTest::keyClick(form.scalefactorsvl, Qt::Key_Delete, Qt::ControlModifier);
        QTest::keyClick(form.scalefactorsvl, Qt::Key_Insert);
        EXPECT_EQ(3, form.scalefactorsvl->rowCount());
        EXPECT_EQ(2, form.scalefactorsvl->currentRow());
        form.scalefactorsvl->item(2, 0)->setText("Ceph 2");
        form.scalefactorsvl->item(2, 1)->setText("0.95");
        form.OKBtn->click();
    });
    EXPECT_TRUE(EditScaleFactors(nullptr));
    EXPECT_EQ("1.25", Read("ScaleFactors", "Pan"));
    EXPECT_EQ("1.08", Read("ScaleFactors", "Ceph"));
    EXPECT_EQ("0.95", Read("ScaleFactors", "Ceph 2"));
    EXPECT_EQ("<none>", Read("ScaleFactors", "Old"));
    // Saving replaces the factors but must keep the other section of the file.
    EXPECT_EQ("Pan", Read("LastScales", "LastPanScale"));
}

// Switches the process's number format to German (decimal comma) for its lifetime.
class TGermanNumbers {
public:
    TGermanNumbers()
    {
        // The returned pointer may refer to storage that the next setlocale call overwrites, so
        // the name is copied before the format is changed.
        const char* previous = std::setlocale(LC_NUMERIC, nullptr);
        saved_ = previous ? previous : "C";
        // If the locale is missing, setlocale returns null and changes nothing. Active then stays
        // false and the destructor just sets the old format again.
        active_ = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    }
    ~TGermanNumbers() { std::setlocale(LC_NUMERIC, saved_.c_str()); }
    bool Active() const { return active_; }

private:
    std::string saved_;
    bool active_ = false;
};

TEST_F(ScaleFactors, EditorShowsAndReadsTheLocalesCommaAndSavesAPoint)
{
    // The format has to be switched before the dialog opens, so that its table is filled with
    // commas.
    TGermanNumbers german;
    if (!german.Active()) GTEST_SKIP() << "de_DE.UTF-8 locale not installed";
    WriteFactors("[ScaleFactors]\r\nPan=1,25\r\nCeph=1.1\r\n");
    TRecordedMessages messages;
    std::vector<std::string> values;
    OnNextModal([&](QDialog& Dlg) {
        auto& form = dynamic_cast<TEditScaleFactorsForm&>(Dlg);
        values = Column(*form.scalefactorsvl, 1);
        // A point is no decimal separator here.
        form.scalefactorsvl->item(1, 1)->setText("1.08");
        // This click is refused with a message and the dialog stays open, so the same handler can
        // correct the value and click again. Exactly one message is therefore expected.
        form.OKBtn->click();
        form.scalefactorsvl->item(1, 1)->setText("1,08");
        form.OKBtn->click();
    });
    EXPECT_TRUE(EditScaleFactors(nullptr));
    EXPECT_EQ((std::vector<std::string>{"1,25", "1,1"}), values);
    EXPECT_EQ(std::vector<std::string>{"Invalid value entered!"}, messages.Texts);
    EXPECT_EQ("1.25", Read("ScaleFactors", "Pan"));
    EXPECT_EQ("1.08", Read("ScaleFactors", "Ceph"));

    // The choice reads the shown comma as well.
    OnNextModal([](QDialog& Dlg) { Dlg.accept(); });
    double factor = 0;
    EXPECT_TRUE(SelectScaleFactor(nullptr, "Pan", factor));
    EXPECT_DOUBLE_EQ(1.25, factor);
}

TEST_F(ScaleFactors, EditorRefusesRowsThatCannotBeStoredAndPointsAtThem)
{
    const std::string text = "[ScaleFactors]\r\nPan=1.3\r\nCeph=1.1\r\n";
    struct TCase {
        const char* Name;
        const char* Value;
    } Cases[] = {{"Ceph", "abc"}, {"Ceph", ""}, {"Ceph", "1,1"}, {"pan", "1.1"}, {"", "1.1"}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(::testing::Message() << C.Name << "=" << C.Value);
        WriteFactors(text);
        // Created anew for each case, so that the one expected message belongs to this case alone.
        TRecordedMessages messages;
        int selected = -1;
        bool stillOpen = false;
        OnNextModal([&](QDialog& Dlg) {
            auto& form = dynamic_cast<TEditScaleFactorsForm&>(Dlg);
            form.scalefactorsvl->item(1, 0)->setText(C.Name);
            form.scalefactorsvl->item(1, 1)->setText(C.Value);
            form.OKBtn->click();
            stillOpen = form.isVisible();
            selected = form.scalefactorsvl->currentRow();
            // The refused dialog is still open and would block the test, so Cancel closes it and
            // makes the call return false.
            form.CancelBtn->click();
        });
        EXPECT_FALSE(EditScaleFactors(nullptr));
        EXPECT_TRUE(stillOpen);
        EXPECT_EQ(1, selected);
        EXPECT_EQ(std::vector<std::string>{"Invalid value entered!"}, messages.Texts);
        EXPECT_EQ(text, ReadWholeFile(FileName()));
    }
}

TEST_F(ScaleFactors, SelectionStartsAtTheLastChoiceAndRemembersTheNewOne)
{
    // The stored choice "ceph" differs in case from the row "Ceph" and must still select row 1.
    // After OK the choice is saved in the spelling of the row.
    WriteFactors("[ScaleFactors]\r\nPan=1.3\r\nCeph=1,05\r\nIntra=1\r\n[LastScales]\r\nLastPanScale=ceph\r\n");
    int startRow = -1;
    std::string title;
    OnNextModal([&](QDialog& Dlg) {
        auto& form = dynamic_cast<TSelectScaleFactorForm&>(Dlg);
        title = form.windowTitle().toStdString();
        startRow = form.ScaleFactorsGrid->currentRow();
        form.OKBtn->click();
    });
    double factor = 0;
    EXPECT_TRUE(SelectScaleFactor(nullptr, "Pan", factor));
    EXPECT_EQ("Select scale factor (Pan)", title);
    EXPECT_EQ(1, startRow);
    EXPECT_DOUBLE_EQ(1.05, factor);
    EXPECT_EQ("Ceph", Read("LastScales", "LastPanScale"));

    // Another row by double click; then Cancel leaves the factor and the choice.
    OnNextModal([&](QDialog& Dlg) {
        auto& form = dynamic_cast<TSelectScaleFactorForm&>(Dlg);
        // Emitting the signal does not move the current cell as a real double click would, so the
        // row is selected first.
        form.ScaleFactorsGrid->setCurrentCell(2, 0);
        emit form.ScaleFactorsGrid->cellDoubleClicked(2, 0);
    });
    EXPECT_TRUE(SelectScaleFactor(nullptr, "Pan", factor));
    EXPECT_DOUBLE_EQ(1.0, factor);
    EXPECT_EQ("Intra", Read("LastScales", "LastPanScale"));

    OnNextModal([&](QDialog& Dlg) {
        auto& form = dynamic_cast<TSelectScaleFactorForm&>(Dlg);
        startRow = form.ScaleFactorsGrid->currentRow();
        // Another row is selected before cancelling, so a dialog that stored the choice too early
        // would be noticed.
        form.ScaleFactorsGrid->setCurrentCell(0, 0);
        form.reject();
    });
    EXPECT_FALSE(SelectScaleFactor(nullptr, "Pan", factor));
    EXPECT_EQ(2, startRow);
    EXPECT_DOUBLE_EQ(1.0, factor);
    EXPECT_EQ("Intra", Read("LastScales", "LastPanScale"));

    // A type without a last choice starts at the first row.
    OnNextModal([&](QDialog& Dlg) {
        startRow = dynamic_cast<TSelectScaleFactorForm&>(Dlg).ScaleFactorsGrid->currentRow();
        Dlg.reject();
    });
    // The last choice is kept for each type: "Intra", saved for Pan, must not move the start row
    // for Ceph.
    SelectScaleFactor(nullptr, "Ceph", factor);
    EXPECT_EQ(0, startRow);
}

TEST_F(ScaleFactors, SelectionWithoutFactorsIsOkAndLeavesTheFactor)
{
    int rows = -1;
    OnNextModal([&](QDialog& Dlg) {
        rows = dynamic_cast<TSelectScaleFactorForm&>(Dlg).ScaleFactorsGrid->rowCount();
        Dlg.accept();
    });
    // With nothing to choose from the call still returns true and leaves the factor alone, so a
    // caller has to set a usable value beforehand.
    double factor = 1.4;
    EXPECT_TRUE(SelectScaleFactor(nullptr, "Pan", factor));
    EXPECT_EQ(0, rows);
    EXPECT_DOUBLE_EQ(1.4, factor);
    EXPECT_FALSE(std::filesystem::exists(FileName()));
}

TEST_F(ScaleFactors, CorrectionFromAKnownLength)
{
    // Either field determines the other through the measured length of 12: known 10 gives 12 / 10
    // = 1.2, and factor 2 gives 12 / 2 = 6. Bad input disables OK and resets the other field to
    // the value for factor 1, which is "1" or "12". Unlike the table editor, these fields accept
    // "7,5" as 7.5.
    struct TCase {
        const char* Field;  // "known" or "factor"
        const char* Text;
        bool OkEnabled;
        const char* Other;  // the other field afterwards
        bool Ok;
        double Known, Factor;  // the outputs
    } Cases[] = {
        {"known", "10", true, "1.2", true, 10, 1.2},
        {"known", "7,5", true, "1.6", true, 7.5, 1.6},
        {"known", "0", false, "1", false, 12, 1.0},
        {"known", "abc", false, "1", false, 12, 1.0},
        {"factor", "2", true, "6", true, 6, 2},
        {"factor", "-1", false, "12", false, 12, 1.0},
        {"known", "10", true, "1.2", false, 12, 1.0},  // cancelled
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(::testing::Message() << C.Field << " " << C.Text);
        TAdjustScaleFactorForm form;
        bool enabled = false;
        std::string other, measured;
        OnNextModal([&](QDialog&) {
            measured = form.MeasuredLengthEdit->text().toStdString();
            const bool known = std::string(C.Field) == "known";
            (known ? form.ScaledLengthEdit : form.ScaleFactorEdit)->setText(C.Text);
            enabled = form.OKBtn->isEnabled();
            other = (known ? form.ScaleFactorEdit : form.ScaledLengthEdit)->text().toStdString();
            // Clicking a disabled button does nothing and would leave the dialog open, so the
            // cases with bad input end with Cancel.
            if (C.Ok)
                form.OKBtn->click();
            else
                form.CancelBtn->click();
        });
        // The known length starts at -1 to show that it is written even on Cancel, where it
        // becomes the measured 12.
        double known = -1, factor = 1.0;
        EXPECT_EQ(C.Ok, form.Execute(known, factor, 12));
        EXPECT_EQ("12", measured);
        EXPECT_EQ(C.OkEnabled, enabled);
        EXPECT_EQ(C.Other, other);
        EXPECT_DOUBLE_EQ(C.Known, known);
        EXPECT_DOUBLE_EQ(C.Factor, factor);
    }
}

TEST_F(ScaleFactors, CorrectionRefusesAMeasuredLengthOfZero)
{
    TAdjustScaleFactorForm form;
    double known = 0, factor = 1.5;
    try {
        // No handler is registered, because the exception must come before the dialog opens. The
        // factor passed in has to keep its 1.5.
        form.Execute(known, factor, 0);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ("Not allowed when value is zero", e.Message);
    }
    EXPECT_FALSE(form.isVisible());
    EXPECT_DOUBLE_EQ(1.5, factor);
}

}  // namespace
}  // namespace orbenta
