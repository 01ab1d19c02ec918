// The sequence editor on a list of its own: edits reach the list at once, positions are typed in
// the program's numbering and kept as FDI codes, and OK accepts only positions of the chart.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "acquisition/ui/EditImgSeqDlg.h"
#include "acquisition/ui/InformChartHost.h"
#include "foundation/settings/ProgramSettings.h"
#include "model/tests/ModelTestSupport.h"
#include "platform/rtl/Format.h"
#include "platform/ui/tests/QtTestApp.h"
#include "platform/win/MessageDialog.h"
#include "viewer/status/O3ToothStatus.h"

namespace orbenta {
namespace {

class EditImgSeqDlgTest : public testing_support::EnglishToothTablesTest {
protected:
    void SetUp() override
    {
        orbenta::testing::TestApp();
        EnglishToothTablesTest::SetUp();
        previous_ = SetMessageDialogProvider([this](const TMessageDlgRequest& Request) {
            boxes.push_back(Request.Text);
            return mrYes;
        });
        chart = std::make_unique<TO3ToothStatus>(host_);
        chart->LoadFromIni(0, nullptr);
    }
    void TearDown() override
    {
        SetMessageDialogProvider(previous_);
        chart.reset();
        EnglishToothTablesTest::TearDown();
    }
    // Runs Act while the dialog is shown; true when it closed with OK.
    bool Run(TEditImgSeqDlg& Dialog, const std::function<void()>& Act)
    {
        QTimer::singleShot(0, [&] {
            Act();
            if (Dialog.isVisible()) Dialog.CancelBtn->click();
        });
        return Dialog.exec() == QDialog::Accepted;
    }

    TImageSeqList list{timageseq{"A", "", "", {{"18", "", ""}, {"PAN", "", ""}}}, timageseq{"Second", "", "", {}},
                       timageseq{"Third", "", "", {{"11", "", ""}}}};
    std::vector<std::string> boxes;
    std::unique_ptr<TO3ToothStatus> chart;

private:
    TProgramSettings settings_;
    TInformChartHost host_{settings_};
    TMessageDialogProvider previous_;
};

TEST_F(EditImgSeqDlgTest, EditsReachTheListAtOnce)
{
    TEditImgSeqDlg dialog(nullptr, list, 0);
    Run(dialog, [&] {
        ASSERT_EQ(3, dialog.imgseqlistlb->count());
        EXPECT_EQ(0, dialog.imgseqlistlb->currentRow());
        EXPECT_EQ(2, dialog.seqitemslb->count());
        EXPECT_EQ("18", dialog.toothposedit->text().toStdString());
        dialog.seqnameedit->setText("B");
        EXPECT_EQ("B", dialog.imgseqlistlb->item(0)->text().toStdString());
        dialog.soundafteredit->setText("after.wav");
        dialog.seqitemslb->setCurrentRow(1);
        EXPECT_EQ("pan", dialog.toothposedit->text().toStdString());
        dialog.notesmemo->setPlainText("patient standing");
        // A sequence without steps leaves the step fields disabled and empty.
        dialog.imgseqlistlb->setCurrentRow(1);
        EXPECT_FALSE(dialog.toothposedit->isEnabled());
        EXPECT_TRUE(dialog.toothposedit->text().isEmpty());
        EXPECT_TRUE(dialog.addseqitembtn->isEnabled());
        // Deleting the last of three (Yes) selects the new last one.
        dialog.imgseqlistlb->setCurrentRow(2);
        dialog.delseqbtn->click();
        EXPECT_EQ(1, dialog.imgseqlistlb->currentRow());
        EXPECT_EQ("Second", dialog.seqnameedit->text().toStdString());
    });
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ("B", list[0].Name);
    EXPECT_EQ("after.wav", list[0].SoundAfter);
    EXPECT_EQ("patient standing", list[0].Steps[1].Notes);
    EXPECT_EQ(std::vector<std::string>{Format(GetLangStr(872), "Third")}, boxes);
}

TEST_F(EditImgSeqDlgTest, PositionsAreTypedInTheProgramsNumberingAndKeptAsFdiCodes)
{
    constexpr int32_t Universal = 1;
    TEditImgSeqDlg dialog(nullptr, list, Universal);
    Run(dialog, [&] {
        // FDI 18 is the universal 1.
        EXPECT_EQ("1", dialog.toothposedit->text().toStdString());
        dialog.toothposedit->setText("3");
        EXPECT_EQ("3", dialog.seqitemslb->item(0)->text().toStdString());
    });
    EXPECT_EQ("16", list[0].Steps[0].ToothPositions);
}

TEST_F(EditImgSeqDlgTest, OkAcceptsOnlyPositionsOfTheChart)
{
    list[2].Steps.push_back({"12 99", "", ""});
    TEditImgSeqDlg dialog(nullptr, list, 0);
    dialog.SetToothChart(chart.get());
    bool stayedOpen = false;
    EXPECT_FALSE(Run(dialog, [&] {
        dialog.OKBtn->click();
        stayedOpen = dialog.isVisible();
        // The step of the first unknown token is selected, the cursor after it.
        EXPECT_EQ(2, dialog.imgseqlistlb->currentRow());
        EXPECT_EQ(1, dialog.seqitemslb->currentRow());
        EXPECT_EQ("12 99", dialog.toothposedit->text().toStdString());
        EXPECT_EQ(5, dialog.toothposedit->cursorPosition());
    }));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(std::vector<std::string>{Format(GetLangStr(1007), "99", "Third")}, boxes);

    list[2].Steps.pop_back();
    boxes.clear();
    TEditImgSeqDlg valid(nullptr, list, 0);
    valid.SetToothChart(chart.get());
    EXPECT_TRUE(Run(valid, [&] { valid.OKBtn->click(); }));
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
}  // namespace orbenta
