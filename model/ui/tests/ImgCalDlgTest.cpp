// The calibration dialog, driven offscreen: each of the three edits drives the other two, OK is
// refused for values that cannot be a length, and Cancel gives the value back unchanged.
#include "model/ui/ImgCalDlg.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "foundation/testing/EnglishTexts.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta {
namespace {

class ImgCalDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::TestApp();
        testing_support::ActivateEnglishGlobTexts();
    }
    void TearDown() override { GlobalLangManager->SetActive(false); }

    // Runs the dialog on Value, lets Steps act on it, then presses OK when it is enabled (else
    // Cancel).
    bool Run(double Value, const std::function<void(TImageCalibrationDlg&)>& Steps, double& NewValue, double& Percentage)
    {
        TImageCalibrationDlg dialog(nullptr);
        dialog.SetTexts("Pixel width", "Pixel width:", "mm");
        QTimer::singleShot(0, [&] {
            Steps(dialog);
            (dialog.OkBtn->isEnabled() ? dialog.OkBtn : dialog.CancelBtn)->click();
        });
        return dialog.Execute(Value, NewValue, Percentage);
    }
    static std::string Text(const QLineEdit* Edit) { return Edit->text().toStdString(); }
};

TEST_F(ImgCalDlgTest, EachEditDrivesTheOthers)
{
    double value = 0, percentage = 0;
    EXPECT_TRUE(Run(10, [](TImageCalibrationDlg& d) {
        EXPECT_EQ("10", Text(d.ValueEdit));
        EXPECT_EQ("+0", Text(d.PercentageEdit));
        EXPECT_EQ("1", Text(d.FactorEdit));
        EXPECT_EQ("Percentage:", d.PercentageLabel->text().toStdString());
        d.PercentageEdit->setText("+10");
        EXPECT_EQ("11", Text(d.ValueEdit));
        EXPECT_EQ("1.1", Text(d.FactorEdit));
        EXPECT_EQ("+10", Text(d.PercentageEdit)) << "the edit being typed in is left alone";
    }, value, percentage));
    EXPECT_DOUBLE_EQ(11, value);
    EXPECT_DOUBLE_EQ(10, percentage);

    EXPECT_TRUE(Run(10, [](TImageCalibrationDlg& d) {
        d.FactorEdit->setText("0,5");
        EXPECT_EQ("5", Text(d.ValueEdit));
        EXPECT_EQ("-50", Text(d.PercentageEdit));
    }, value, percentage));
    EXPECT_DOUBLE_EQ(5, value);
    EXPECT_DOUBLE_EQ(-50, percentage);

    EXPECT_TRUE(Run(8, [](TImageCalibrationDlg& d) {
        d.ValueEdit->setText("10");
        EXPECT_EQ("+25", Text(d.PercentageEdit));
        EXPECT_EQ("1.25", Text(d.FactorEdit));
    }, value, percentage));
    EXPECT_DOUBLE_EQ(10, value);
    EXPECT_DOUBLE_EQ(25, percentage);
}

TEST_F(ImgCalDlgTest, ValuesThatCannotBeALengthDisableOk)
{
    const struct {
        QLineEdit* TImageCalibrationDlg::*Edit;
        const char* Text;
        bool Ok;
    } cases[] = {
        {&TImageCalibrationDlg::PercentageEdit, "-100", false}, {&TImageCalibrationDlg::PercentageEdit, "-99,5", true},
        {&TImageCalibrationDlg::PercentageEdit, "ten", false},  {&TImageCalibrationDlg::PercentageEdit, "", false},
        {&TImageCalibrationDlg::FactorEdit, "0", false},        {&TImageCalibrationDlg::FactorEdit, "-1", false},
        {&TImageCalibrationDlg::ValueEdit, "0", false},         {&TImageCalibrationDlg::ValueEdit, "12,5", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        double value = 0, percentage = 0;
        bool enabled = false;
        const bool confirmed = Run(10, [&](TImageCalibrationDlg& d) {
            (d.*c.Edit)->setText(c.Text);
            enabled = d.OkBtn->isEnabled();
        }, value, percentage);
        EXPECT_EQ(c.Ok, enabled);
        EXPECT_EQ(c.Ok, confirmed);
        if (!c.Ok) {
            EXPECT_DOUBLE_EQ(10, value) << "Cancel gives the value back";
            EXPECT_DOUBLE_EQ(0, percentage);
        }
    }
}

TEST_F(ImgCalDlgTest, ZeroIsRefusedAndNumbersTakeEitherSeparator)
{
    TImageCalibrationDlg dialog(nullptr);
    double value = 0, percentage = 0;
    EXPECT_EQ("Not allowed when value is zero", testing_support::MessageOf([&] { dialog.Execute(0, value, percentage); }));

    const struct {
        const char* Text;
        bool Valid;
        double Number;
    } numbers[] = {{"12,5", true, 12.5}, {" 3.25 ", true, 3.25}, {"+10", true, 10}, {"", false, 0}, {"1,2,3", false, 0},
                   {"abc", false, 0}};
    for (const auto& n : numbers) {
        double number = 0;
        EXPECT_EQ(n.Valid, TImageCalibrationDlg::ParseNumber(n.Text, number)) << n.Text;
        if (n.Valid) {
            EXPECT_DOUBLE_EQ(n.Number, number) << n.Text;
        }
    }
}

}  // namespace
}  // namespace orbenta
