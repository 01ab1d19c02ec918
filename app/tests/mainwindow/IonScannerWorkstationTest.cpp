// The Ion module as a user sets up a first slide scanner, through the real main window on a real
// embedded database: the module lies in the program folder of the build tree as the build shipped
// it, the scanner is the capture tests' fake camera in the place of the program's video devices
// (a 1600 x 1200 picture darker left and top, brighter right and bottom). The hardware dialog
// lists the module's three connection types, adds the first and sets its source in the device's
// own dialog; from the X-ray input form the live window opens and a snapshot is stored for the
// open patient: 1000 x 750 pixels, upright, at 100 micrometres. Without the scanner the user is
// told which device is missing and nothing is stored.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "acquisition/XrayManager.h"
#include "acquisition/config/CfgDeviceConnection.h"
#include "acquisition/config/ui/AddDeviceConnectionForm.h"
#include "acquisition/config/ui/AssignmentsFrame.h"
#include "acquisition/config/ui/DeviceConnectionsFrame.h"
#include "acquisition/config/ui/XrayConfigSqlDlg.h"
#include "acquisition/manager/XRayModuleManager.h"
#include "acquisition/ui/InputFormMx.h"
#include "app/mainwindow/ObWindowComponents.h"
#include "app/mainwindow/ObWindowXray.h"
#include "app/tests/mainwindow/ModalFormDriver.h"
#include "app/tests/mainwindow/VideoFormSupport.h"
#include "app/tests/mainwindow/WindowFlowFixture.h"
#include "app/tests/mainwindow/XrayBindingSupport.h"
#include "capture/video/V4l2Device.h"
#include "platform/rtl/SysUtils.h"
#include "viewer/lists/O3PhotoLb.h"

namespace orbenta::window_flow_test {
namespace {

// The scanner's picture: gray x / 16 + y / 8, so that every corner differs.
fakecam::TFakePixel SlidePattern(uint32_t X, uint32_t Y, uint64_t)
{
    const auto level = static_cast<uint8_t>(X / 16 + Y / 8);
    return {level, level, level};
}

fakecam::TFakeCameraConfig ScannerCamera()
{
    fakecam::TFakeCameraConfig config;
    config.Card = "USB OVT Scanner";
    config.PixelFormats = {V4L2_PIX_FMT_BGR24};
    config.Sizes = {{1600, 1200}};
    config.FramesPerSecond = 30;
    config.Pattern = SlidePattern;
    return config;
}

class IonScannerWorkstationTest : public WindowOnDatabaseTest {
protected:
    void TearDown() override
    {
        SetVideoDeviceFolder("/dev");
        WindowOnDatabaseTest::TearDown();
    }
    TXrayManager& Xray() { return window->Components().Xray().Manager(); }

    // Runs Body on the next modal window once it is shown; a window Body left open is closed.
    template <typename T>
    static void OnNextModal(const std::function<void(T&)>& Body)
    {
        QTimer::singleShot(0, [Body] {
            QWidget* modal = QApplication::activeModalWidget();
            auto* shown = dynamic_cast<T*>(modal);
            if (shown == nullptr) {
                ADD_FAILURE() << (modal != nullptr ? modal->objectName().toStdString() : "no modal window");
                if (modal != nullptr) modal->close();
                return;
            }
            Body(*shown);
            if (QApplication::activeModalWidget() == shown) shown->close();
        });
    }

    // The program's video devices: one node, the fake scanner behind it when Scanner is set.
    void UseVideoDevices(bool Scanner)
    {
        const std::string devices = temp.PathOf("dev");
        fs::create_directories(devices);
        if (Scanner) std::ofstream{devices + "/video0"};
        SetVideoDeviceFolder(devices);
    }

    // The modules of the program folder, a patient; then the hardware dialog adds the module's
    // first connection type with the source Source, the toolbar it made bound to this workstation.
    void AddScannerInTheHardwareDialog(const std::string& Source)
    {
        StartWindow();
        orbenta::testing::UseXrayModuleFolder(OB_PROGRAM_FOLDER, false);
        RestartProgram();
        OpenNewPatient("ION-1");
        std::vector<std::string> offered;
        std::vector<std::string> stored;
        OnNextModal<TXrayConfigSqlDlg>([&](TXrayConfigSqlDlg& Dialog) {
            Dialog.Pages->setCurrentIndex(0);
            OnNextModal<TAddDeviceConnectionForm>([&](TAddDeviceConnectionForm& Form) {
                Form.FilterEdit->setText("Ion");
                QTreeWidgetItem* ion = nullptr;
                for (int i = 0; i < Form.Tree->topLevelItemCount(); ++i)
                    if (Form.Tree->topLevelItem(i)->text(0) == "Ion") ion = Form.Tree->topLevelItem(i);
                ASSERT_NE(nullptr, ion) << "the module is not offered";
                for (int i = 0; i < ion->childCount(); ++i) offered.push_back(ion->child(i)->text(0).toStdString());
                Form.Tree->setCurrentItem(ion->child(0));
                Form.findChild<QPushButton*>("OKBtn")->click();
            });
            Dialog.Connections->NewBtn->click();
            OnNextModal<QDialog>([&](QDialog& Device) {
                auto* source = Device.findChild<QComboBox*>("cbSource");
                ASSERT_NE(nullptr, source) << "no scanner settings in the device dialog";
                EXPECT_EQ("OVT Scanner", source->currentText().toStdString());
                source->setEditText(QString::fromStdString(Source));
                Device.findChild<QPushButton*>("OKBtn")->click();
            });
            Dialog.Connections->ConfigureBtn->click();
            Dialog.Connections->SaveBtn->click();
            for (const TCfgDeviceConnection* connection : Dialog.Connections->AllConnections())
                stored.push_back(connection->ModuleName);
            Dialog.CloseBtn->click();
        });
        answers = {mrYes};
        Item("CfgXraySettingsItem")->trigger();
        EXPECT_EQ((std::vector<std::string>{"Ion Slides2PC(Mk1)", "Ion Slides2PCMk2", "Ion Slides2PCMk3"}), offered);
        ASSERT_EQ(std::vector<std::string>{"Ion"}, stored) << FirstBox();
        boxes.clear();
        captions.clear();
        ASSERT_TRUE(Xray().IsInformAvailable(0)) << FirstBox();
    }
};

TEST_F(IonScannerWorkstationTest, AScannerAddedInTheHardwareDialogStoresItsSnapshotUprightForThePatient)
{
    TScopedFakeCamera scanner(ScannerCamera());
    UseVideoDevices(true);
    AddScannerInTheHardwareDialog("ovt");
    if (HasFatalFailure()) return;
    const std::string patient = window->CurrentPatient().PatientID;

    const bool shown = WithModalForm<TInputFormMx>([&] { Item("NewPhoto1Btn")->trigger(); }, [&](TInputFormMx& Form) {
        // The X-ray command opens the scanner's live window; that first request takes nothing.
        Form.findChild<QAction*>("XrayNormalItem")->trigger();
        ASSERT_TRUE(ProcessEventsUntil([&] { return Xray().ModuleManager()->GetCurrentAcquireState() == 3; },
                                       std::chrono::seconds(60)))
            << FirstBox();
        ASSERT_TRUE(ProcessEventsUntil([&] { return scanner.Camera().FramesDelivered() > 2; }, std::chrono::seconds(30)));
        EXPECT_FALSE(Form.IsImageShown());
        auto* snapshot = qobject_cast<QPushButton*>(
            [] {
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (top->objectName() == "IonVideoSdkForm" && top->isVisible()) return top->findChild<QPushButton*>("SnapShotBtn");
                return static_cast<QPushButton*>(nullptr);
            }());
        ASSERT_NE(nullptr, snapshot) << "no live window";
        snapshot->click();
        ASSERT_TRUE(ProcessEventsUntil([&] { return Form.IsImageShown(); }, std::chrono::seconds(30))) << FirstBox();
        Form.findChild<QPushButton*>("InsertBtn")->click();
        EXPECT_EQ(1, Form.SavedCount()) << FirstBox();
    });
    ASSERT_TRUE(shown) << "no form was shown; " << FirstBox();

    ASSERT_EQ(1, window->PhotoList()->Count()) << FirstBox();
    int32_t kind = 0;
    const std::string bytes = StoredBytes(*window->PhotoList()->GetItem(0), kind);
    ASSERT_FALSE(bytes.empty());
    // djpeg: 1000 x 750, each corner as the scanner's picture has it (scaled by 1.6).
    const orbenta::testing::TPnm picture = Djpeg(bytes);
    ASSERT_EQ(1000, picture.Width);
    ASSERT_EQ(750, picture.Height);
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{20, 20}, {980, 20}, {20, 730}, {980, 730}})
        EXPECT_NEAR(x * 1.6 / 16 + y * 1.6 / 8, picture.At(x, y, 0), 8) << x << "," << y;
    // isql-fb: the snapshot's pixel size, under the open patient.
    const std::vector<std::string> rows =
        Rows("select XMUPERD from IMAGE where PATIENTID = " + UnpadIdKey(patient) + ";");
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(0u, rows[0].find("100")) << rows[0];
}

TEST_F(IonScannerWorkstationTest, WithoutTheScannerTheUserHearsWhichDeviceIsMissingAndNothingIsStored)
{
    UseVideoDevices(false);
    AddScannerInTheHardwareDialog("OVT Scanner");
    if (HasFatalFailure()) return;
    const bool shown = WithModalForm<TInputFormMx>([&] { Item("NewPhoto1Btn")->trigger(); }, [&](TInputFormMx& Form) {
        Form.findChild<QAction*>("XrayNormalItem")->trigger();
        ASSERT_TRUE(ProcessEventsUntil([&] { return !boxes.empty(); }, std::chrono::seconds(60)));
        EXPECT_EQ("ION device not found: OVT Scanner", boxes.front());
        EXPECT_FALSE(Form.IsImageShown());
        EXPECT_NE(3, Xray().ModuleManager()->GetCurrentAcquireState());
    });
    ASSERT_TRUE(shown) << "no form was shown";
    EXPECT_EQ(0, window->PhotoList()->Count());
    EXPECT_TRUE(Rows("select IMAGEID from IMAGE;").empty());
}

}  // namespace
}  // namespace orbenta::window_flow_test
