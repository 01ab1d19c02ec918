// The camera's button parameters dialog on a stand-in camera: what it reads at opening, what it
// sends on Update and at once for the events switch, and what closing takes back.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "foundation/testing/EnglishTexts.h"
#include "platform/ui/tests/QtTestApp.h"
#include "settings_ui/devices/PedalCommandDlgs.h"

namespace orbenta {
namespace {

// A camera that keeps its parameters and records what it was told.
class TFakeCamera final : public IVistaCamPressureDevice {
public:
    bool Readable = true;
    // Delay, sensitivity, threshold and button events, in the order Calls prints them: this value
    // sent back reads "set 0/250/1024/on".
    TVistaCamPressureParams Held{0, 250, 1024, true};
    // The tests compare the whole list, so an extra call, a repeated one or another order fails
    // them too.
    std::vector<std::string> Calls;

    bool Open() override
    {
        // No expected list holds "open", so a form that opened the camera itself would fail the
        // tests.
        Calls.push_back("open");
        return true;
    }
    bool GetPressureParams(TVistaCamPressureParams& Params) override
    {
        Calls.push_back("get");
        // An unreadable camera leaves Params untouched, so whatever the form then shows did not
        // come from Held.
        if (Readable) Params = Held;
        return Readable;
    }
    void SetPressureParams(const TVistaCamPressureParams& Params) override
    {
        Calls.push_back("set " + std::to_string(Params.Delay) + "/" + std::to_string(Params.Sensitivity) + "/" +
                        std::to_string(Params.Threshold) + (Params.ButtonEvents ? "/on" : "/off"));
        Held = Params;
    }
    void SetCameraOn(bool On) override { Calls.push_back(On ? "camera on" : "camera off"); }
};

// Shows the dialog, runs Body on it and closes it with Close.
void WithForm(TFakeCamera& Camera, const std::function<void(TVistaCamPressureForm&)>& Body, const char* Close)
{
    orbenta::testing::TestApp();
    testing_support::ActivateEnglishGlobTexts();
    TVistaCamPressureForm form(nullptr, Camera, {});
    // exec() blocks until the dialog closes, so the body is queued first and runs inside the
    // dialog's event loop.
    QTimer::singleShot(0, &form, [&] {
        Body(form);
        form.findChild<QPushButton*>(Close)->click();
    });
    form.exec();
}

TEST(VistaCamPressureForm, ClosingWithoutEditsSendsNothing)
{
    TFakeCamera camera;
    WithForm(camera, [](TVistaCamPressureForm& Form) {
        EXPECT_EQ(250, Form.SensitivityEdit->value());
        EXPECT_EQ(1024, Form.ThresholdEdit->value());
        EXPECT_TRUE(Form.EnableButtonEventsCk->isChecked());
        EXPECT_FALSE(Form.UpdateBtn->isEnabled());
    }, "CloseBtn");
    EXPECT_EQ((std::vector<std::string>{"get"}), camera.Calls);
}

TEST(VistaCamPressureForm, UnsentEditsAreTakenBackOnClose)
{
    // Close is the object name of the button pressed last, and Calls the full record expected, the
    // "get" of opening included.
    struct TCase {
        const char* Name;
        std::function<void(TVistaCamPressureForm&)> Edit;
        const char* Close;
        std::vector<std::string> Calls;
    } const cases[] = {
        {"edited, not sent",
         [](TVistaCamPressureForm& Form) { Form.DelayEdit->setValue(100); }, "CancelBtn",
         {"get", "set 0/250/1024/on"}},
        {"sent with Update, edited again",
         [](TVistaCamPressureForm& Form) {
             Form.DelayEdit->setValue(100);
             EXPECT_TRUE(Form.UpdateBtn->isEnabled());
             Form.UpdateBtn->click();
             EXPECT_FALSE(Form.UpdateBtn->isEnabled());
             // This edit is never sent. Closing goes back to the values read at opening,
             // 0/250/1024, not to the 100/250/1024 that Update sent.
             Form.ThresholdEdit->setValue(500);
         },
         "CloseBtn", {"get", "set 100/250/1024/on", "set 0/250/1024/on"}},
        {"sent with Update only", [](TVistaCamPressureForm& Form) {
             // With nothing edited after Update, closing sends no second set: the 300 stays in the
             // camera.
             Form.SensitivityEdit->setValue(300);
             Form.UpdateBtn->click();
         },
         "CloseBtn", {"get", "set 0/300/1024/on"}},
        {"events switched off at once, camera switched on and back off",
         [](TVistaCamPressureForm& Form) {
             // The events switch sends its set without Update, and closing does not take it back.
             // The camera box is clicked once, so the "camera off" comes from closing.
             Form.EnableButtonEventsCk->click();
             Form.EnableCameraCk->click();
         },
         "CloseBtn", {"get", "set 0/250/1024/off", "camera on", "camera off"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFakeCamera camera;
        WithForm(camera, c.Edit, c.Close);
        EXPECT_EQ(c.Calls, camera.Calls);
    }
}

// A camera that cannot be read shows zeros and is never "restored" to them.
TEST(VistaCamPressureForm, AnUnreadCameraIsNotRestoredToZeros)
{
    TFakeCamera camera;
    camera.Readable = false;
    WithForm(camera, [](TVistaCamPressureForm& Form) {
        EXPECT_EQ(0, Form.SensitivityEdit->value());
        EXPECT_FALSE(Form.EnableButtonEventsCk->isChecked());
        // On a readable camera an unsent edit like this makes Cancel send a set; here no values
        // were read to go back to, so only "get" is recorded.
        Form.DelayEdit->setValue(40);
    }, "CancelBtn");
    EXPECT_EQ((std::vector<std::string>{"get"}), camera.Calls);
}

}  // namespace
}  // namespace orbenta
