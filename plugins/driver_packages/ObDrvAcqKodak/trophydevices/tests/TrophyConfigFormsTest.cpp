// The settings dialogs of the Trophy drivers: what OK writes into the device's settings (folder
// name, stop state, asynchronous mode, mappings and presets) and that Cancel writes nothing.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>

#include <functional>

#include "plugins/driver_packages/ObDrvAcqKodak/trophydevices/TrophyAcqConfigForm.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophydevices/TrophyAcquisitionDevice.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophydevices/TrophyModalityMappingsForm.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophydevices/TrophyVideoCfgForm.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophydevices/TrophyVideoDriver.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophydevices/tests/TrophyDevicesTestSupport.h"

namespace orbenta::ObDrvAcqKodak::trophy_testing {
namespace {

// Drives the settings dialogs through their own widgets and checks what reaches the device. A test
// first queues a step with WhenShown and then calls Configure, which blocks while the dialog is
// open; the step runs inside that dialog's event loop, edits fields and clicks a button. Queuing
// must come first, since nothing after Configure runs until the dialog has closed. Configure
// returns true for OK and false for Cancel, and the settings are then read back from the device.
class TrophyConfigFormsTest : public TrophyTest {
protected:
    IntfPtr<TTrophyAcquisitionDevice> device_ = MakeIntf<TTrophyAcquisitionDevice>(nullptr);
};

TEST_F(TrophyConfigFormsTest, OkStoresEverySettingAndCancelNone)
{
    // 5 has no entry in the dialog's list, so the combo box opens at index -1. The value must
    // survive both Cancel and an OK that leaves the box alone.
    device_->SetStopState(5);
    WhenShown<TTrophyAcqConfigForm>([](TTrophyAcqConfigForm& Form) {
        EXPECT_EQ(-1, Form.StopstateComboBox->currentIndex()) << "a state the list does not know shows none";
        Form.edSdkLocation->setText("trophy2");
        Form.AsyncModeCk->setChecked(true);
        // Passing true creates the mapping when there is none, so the pointer can be used at once.
        // This edits the form's working list directly, without opening the connections dialog.
        Form.Mappings.FindMapping("Pan", true)->DeviceId = "D7";
        Form.Presets = {"16=Bright"};
        Form.CancelBtn->click();
    });
    EXPECT_FALSE(device_->Configure(0, 0));
    EXPECT_EQ("", device_->GetSdkLocation());
    EXPECT_FALSE(device_->GetAsyncMode());
    EXPECT_EQ(5, device_->GetStopState());

    // The edits are the same as in the cancelled run, so a different result can only come from the
    // button. The stop state box stays at -1, which OK must not write over the stored 5.
    WhenShown<TTrophyAcqConfigForm>([](TTrophyAcqConfigForm& Form) {
        Form.edSdkLocation->setText("trophy2");
        Form.AsyncModeCk->setChecked(true);
        Form.Mappings.FindMapping("Pan", true)->DeviceId = "D7";
        Form.Presets = {"16=Bright"};
        Form.OKBtn->click();
    });
    ASSERT_TRUE(device_->Configure(0, 0));
    EXPECT_EQ("trophy2", device_->GetSdkLocation());
    EXPECT_TRUE(device_->GetAsyncMode());
    EXPECT_EQ(5, device_->GetStopState()) << "left as another tool stored it";
    EXPECT_EQ(std::vector<std::string>{"16=Bright"}, device_->GetPresets());
    TTrophyModalityMappings mappings;
    // Loading into a fresh list checks what was stored, not what the closed form held.
    device_->LoadModalityMappings(mappings);
    // Without the create flag a mapping that was not stored gives null, and the ASSERT ends the
    // test before the next line would dereference it.
    ASSERT_NE(nullptr, mappings.FindMapping("Pan"));
    EXPECT_EQ("D7", mappings.FindMapping("Pan")->DeviceId);

    // The third run starts from what the second stored. Picking index 0 is now a real choice, so
    // the stop state changes from 5 to 0.
    WhenShown<TTrophyAcqConfigForm>([](TTrophyAcqConfigForm& Form) {
        EXPECT_EQ("trophy2", Form.edSdkLocation->text().toStdString());
        EXPECT_TRUE(Form.AsyncModeCk->isChecked());
        Form.StopstateComboBox->setCurrentIndex(0);
        Form.Presets.clear();
        Form.OKBtn->click();
    });
    ASSERT_TRUE(device_->Configure(0, 0));
    EXPECT_EQ(0, device_->GetStopState());
    EXPECT_TRUE(device_->GetPresets().empty()) << "the stored presets are rewritten from the list";
}

TEST_F(TrophyConfigFormsTest, ConnectionsDialogHasATabPerSupportedModality)
{
    std::vector<std::string> tabs;
    WhenShown<TTrophyAcqConfigForm>([&](TTrophyAcqConfigForm& Form) {
        // Queued from inside the outer step, just before the click that opens the second dialog,
        // so that the connections dialog is the active modal widget when the timer fires. Its
        // Cancel lets the click return, and the outer form can then be cancelled too.
        WhenShown<TTrophyModalityMappingsForm>([&](TTrophyModalityMappingsForm& Mappings) {
            for (int i = 0; i < Mappings.TabControl->count(); ++i) tabs.push_back(Mappings.TabControl->tabText(i).toStdString());
            Mappings.CancelBtn->click();
        });
        Form.DeviceMappingsBtn->click();
        Form.CancelBtn->click();
    });
    EXPECT_FALSE(device_->Configure(0, 0));
    EXPECT_EQ((std::vector<std::string>{"Intra", "Pan", "Ceph", "Occl", "Tomo"}), tabs);
}

TEST_F(TrophyConfigFormsTest, CameraKeepsItsSdkFolderOnOkOnly)
{
    const IntfPtr<TKodakInstalledCameraTropyAcq> camera = MakeIntf<TKodakInstalledCameraTropyAcq>(nullptr);
    // Cancel has to go first: both rounds use the same camera, and a folder stored by OK would
    // break the empty value expected after Cancel.
    for (const bool ok : {false, true}) {
        WhenShown<TKodakVideoTrophyAcqCfgForm>([ok](TKodakVideoTrophyAcqCfgForm& Form) {
            EXPECT_EQ("Kodak Video Configuration", Form.windowTitle().toStdString());
            Form.edSdkLocation->setText("trophy2");
            (ok ? Form.OKBtn : Form.CancelBtn)->click();
        });
        EXPECT_EQ(ok, camera->Configure(0, 0));
        EXPECT_EQ(ok ? "trophy2" : "", camera->GetSdkLocation());
    }
}

}  // namespace
}  // namespace orbenta::ObDrvAcqKodak::trophy_testing
