// Calibrating with a measured line: the pixel size reaches the annotation list and the image
// record, and the record stored in a real embedded Firebird database comes back with it.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "model/annotations/AnnotLines.h"
#include "model/records/DbImage2D.h"
#include "model/storage_api/DbRecordConnections.h"
#include "model/ui/ImgCalDlg.h"
#include "storage/firebird/tests/FbBackendTestSupport.h"
#include "viewer/tools/tests/ToolBoxTestSupport.h"

namespace orbenta::fbtest {
namespace {

using testing_support::OnNextModal;
using toolbox_test::MakeDib;
using toolbox_test::TFakeHost;
using toolbox_test::TFakeWindow;

class ToolBoxDatabaseTest : public FbBackendTest {
protected:
    void SetUp() override
    {
        FbBackendTest::SetUp();
        orbenta::testing::TestApp();
        Exec("insert into CLINIC (CLINICID, CLINICNAME) values (1, 'Main')");
        Exec("insert into PATIENT (PATIENTID, CLINICID, PATIENTLINK) values (5, 1, 'L5')");
        fb = &Open();
        previous_ = ObSettingsMgr;
        ObSettingsMgr = &settings;
    }
    void TearDown() override
    {
        ObSettingsMgr = previous_;
        FbBackendTest::TearDown();
    }

    TOb3FirebirdBaseConnection* fb = nullptr;
    testing_support::TTempFolder temp{"toolbox-db"};
    TSettingsMgrTestDouble settings{temp.Path().string()};

private:
    IObSettingsMgr* previous_ = nullptr;
};

// Answers the calibration dialog with a real length.
void AnswerCalibration(const char* RealLength, const char* ExpectedPrefill)
{
    OnNextModal([=](QDialog& Dialog) {
        auto& dialog = static_cast<TImageCalibrationDlg&>(Dialog);
        EXPECT_EQ("Calibrate", dialog.windowTitle().toStdString());
        EXPECT_EQ(ExpectedPrefill, dialog.ValueEdit->text().toStdString());
        dialog.ValueEdit->setText(RealLength);
        QTest::mouseClick(dialog.OkBtn, Qt::LeftButton);
    });
}

TEST_F(ToolBoxDatabaseTest, LineCalibrationSetsThePixelSizeOnTheListAndTheStoredRecord)
{
    TDbImage2D image(GlobalLangManager.get());
    TPhotoData& photo = image.PhotoData();
    photo.SetPatientId("5");
    photo.SetClinicId(1);
    photo.Display.XMuPerD = 50;
    photo.Display.YMuPerD = 60;
    photo.Annotations->Calibration = {50, 60};
    // 100 pixels long: 5 mm at 50 micrometres.
    photo.Annotations->AddItem(std::make_unique<TAiLine>(photo.Annotations.get(), 10, 10, 110, 10));
    std::string id, guid;
    int32_t number = 0;
    fb->InsertImage2D(image, false, 0, id, guid, number);
    photo.SetImageId(id.c_str());  // as the image store keeps it after the insertion

    TFakeWindow window;
    window.photo = &photo;
    window.SetDib(MakeDib(400, 300, 8));
    TFakeHost host;
    host.active = &window;
    host.OnSave = [&](IToolBoxWindow&) { fb->UpdateImage2D(image, true, false, false); };
    TToolBoxForm form(host);
    form.show();
    form.SetWindow(&window);  // the Move tool selects the line
    ASSERT_EQ(&photo.Annotations->Item(0), form.CurrentItem());
    ASSERT_EQ(1, form.PageIndex());

    // 20 mm real: 200 micrometres per pixel both ways.
    AnswerCalibration("20", "5");
    QTest::mouseClick(form.LineCalibrateBtn, Qt::LeftButton);
    EXPECT_EQ(1, host.saves);
    EXPECT_DOUBLE_EQ(200, photo.Annotations->Calibration.PixelSizeX);
    EXPECT_DOUBLE_EQ(200, photo.Annotations->Calibration.PixelSizeY);
    EXPECT_DOUBLE_EQ(200, photo.Display.XMuPerD);
    EXPECT_DOUBLE_EQ(200, photo.Display.YMuPerD);
    EXPECT_EQ("20mm", form.LineLengthEdit->text().toStdString());

    TDbImage2D read(GlobalLangManager.get());
    fb->SelectImage2D(1, "5", id, read, rmFullRecord);
    EXPECT_DOUBLE_EQ(200, read.PhotoData().Display.XMuPerD);
    EXPECT_DOUBLE_EQ(200, read.PhotoData().Display.YMuPerD);
    ASSERT_EQ(1, read.PhotoData().Annotations->GetCount());

    // A line without length cannot calibrate: the dialog refuses, nothing is stored.
    auto& empty = dynamic_cast<TAiLine&>(photo.Annotations->Item(0));
    empty.P2 = empty.P1;
    form.ShowItem(&empty, true);
    QTest::mouseClick(form.LineCalibrateBtn, Qt::LeftButton);
    EXPECT_EQ(1, host.saves);
    EXPECT_DOUBLE_EQ(200, photo.Display.XMuPerD);
}

}  // namespace
}  // namespace orbenta::fbtest
