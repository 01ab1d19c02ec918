// Live video through a driver package as a user reaches it on the real main window: the program
// finds the test package in its own driver folder, shows the video driver's button on the
// acquisition tool bar, starts the driver on a click and stores what the driver grabs as a new
// image of the open patient, and nothing without one. isql-fb counts what was stored.
#include <gtest/gtest.h>

#include <QToolBar>
#include <QToolButton>

#include <string>
#include <vector>

#include "acquisition/interfaces/DriverPackageIntf.h"
#include "app/mainwindow/ObWindowComponents.h"
#include "app/mainwindow/VideoAcquisition.h"
#include "app/tests/mainwindow/WindowFlowFixture.h"
#include "foundation/util/RecordKeys.h"
#include "model/records/AcquisitionValues.h"
#include "viewer/window/FootPedal.h"

namespace orbenta {
namespace {

using orbenta::testing::ProcessEventsUntil;

constexpr const char* ProbePackage = "ObDrvAcqProbe.so";

class VideoAcquisitionTest : public window_flow_test::PatientFlowsTest {
protected:
    // A common configuration of the package's video driver and its button, as the device settings
    // store them; the buttons are placed when the program starts.
    void ConfigureVideoDriver()
    {
        auto configuration = TDriverSettings::Create();
        configuration->SetDriverPackageFn(ProbePackage);
        configuration->SetDriverID("ProbeVideo");
        configuration->SetDriverDescription("Probe live video");
        configuration->SetSettingsID("video-1");
        configuration->SetSettingsDescription("Chair camera");
        core->AddDriverSettings(*configuration, dcsCommon);
        window->Components().Video().Manager().RegisterDriverButtons(*configuration, 1);
    }
    // The package's own record of what the host called, and what it grabs (the camera's part).
    IntfPtr<IPersistentValues> ProbeSection()
    {
        const IntfPtr<IDriver> driver = core->GetDriverByName(ProbePackage, "ProbeVideo", true);
        return driver ? driver->GetPackageSettings() : IntfPtr<IPersistentValues>();
    }
    std::string Calls() { return ProbeSection()->GetString("Calls", ""); }
    // The bar's entries between its first one and the video button.
    std::vector<QAction*> DriverButtons() const
    {
        std::vector<QAction*> found;
        const QList<QAction*> entries = window->findChild<QToolBar*>("AcquisitionToolBar")->actions();
        for (qsizetype i = 1; i < entries.size() && entries[i]->objectName() != "VideoBtn"; ++i)
            found.push_back(entries[i]);
        return found;
    }
    size_t StoredImages(const std::string& PatientId)
    {
        const std::vector<std::string> rows =
            Rows("select count(*) from IMAGE where PATIENTID = " + UnpadIdKey(PatientId) + ";");
        return rows.size() == 1 ? std::stoul(rows.front()) : 0;
    }
};

TEST_F(VideoAcquisitionTest, TheDriversButtonStartsItAndItsGrabIsStoredForTheOpenPatient)
{
    StartWindow();
    ConfigureVideoDriver();
    RestartProgram();
    const std::vector<QAction*> buttons = DriverButtons();
    ASSERT_EQ(1u, buttons.size()) << FirstBox();
    EXPECT_EQ("Chair camera", buttons[0]->text().toStdString());
    auto* button = qobject_cast<QToolButton*>(window->findChild<QToolBar*>("AcquisitionToolBar")->widgetForAction(buttons[0]));
    ASSERT_NE(nullptr, button);
    // Like the video button, it waits for a patient.
    EXPECT_FALSE(button->isEnabled());

    const std::string patient = OpenNewPatient("V1");
    ASSERT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ("StartVideo video-1", Calls()) << FirstBox();

    // The pedal's save grabs a frame: the driver hands it back and it becomes the patient's image.
    ProbeSection()->SetString("GrabJpeg", MakeFile("frame.jpg", {"convert", "-size", "40x30", "gradient:black-white",
                                                                  temp.PathOf("frame.jpg")}));
    window->Components().OnPedalSignal(pbSave);
    EXPECT_EQ(1, window->PhotoList()->Count()) << FirstBox();
    window->Components().OnPedalSignal(pbFreeze);
    EXPECT_EQ("StartVideo video-1;DoGrab;ToggleLiveFreeze", Calls());
    EXPECT_EQ(1u, StoredImages(patient));
}

TEST_F(VideoAcquisitionTest, WithoutAPatientAGrabStoresNothing)
{
    StartWindow();
    ConfigureVideoDriver();
    RestartProgram();
    const std::string patient = OpenNewPatient("V2");
    ASSERT_EQ(1u, DriverButtons().size());
    DriverButtons()[0]->trigger();
    ProbeSection()->SetString("GrabJpeg", MakeFile("frame.jpg", {"convert", "-size", "40x30", "gradient:black-white",
                                                                  temp.PathOf("frame.jpg")}));
    Item("ClosePatientItem")->trigger();
    ASSERT_FALSE(window->IsPatientOpen());
    window->Components().OnPedalSignal(pbSave);
    // The driver heard of the patient's change and grabbed, but the program took nothing.
    EXPECT_EQ("StartVideo video-1;PatientChanged;DoGrab", Calls());
    EXPECT_EQ(0u, StoredImages(patient));
}

}  // namespace
}  // namespace orbenta
