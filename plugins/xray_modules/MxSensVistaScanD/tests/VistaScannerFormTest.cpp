// What the user sees of the scanning dialog besides the scan itself: the hourglass around the
// routine's long steps and the dialog's buttons, the poll counter a double click shows, and where
// the dialog opens. The cursor is the application's override cursor, as in the program; each change
// of it is noted in the stand-in library's call log, so it is seen between the scanner calls.
#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "foundation/ui/FormPlacementUi.h"
#include "foundation/ui/KrLed.h"
#include "foundation/util/CursorStack.h"
#include "plugins/xray_modules/MxSensVistaScanD/tests/VistaScanTestSupport.h"

namespace orbenta::MxSensVistaScanD::test {
namespace {

class VistaScannerFormTest : public VistaScanFixture {
protected:
    void SetUp() override
    {
        VistaScanFixture::SetUp();
        link_.UserIni = folder_.PathOf("user.ini");
        previous_ = SetScreenCursorAccess({});
        InstallQtScreenCursor();
        TScreenCursorAccess qt = SetScreenCursorAccess({});
        SetScreenCursorAccess({qt.Get, [this, qt](TCursor Cursor) {
                                   Note(Cursor == crHourGlass ? "cursor hourglass"
                                        : Cursor == crDefault ? "cursor default"
                                                              : "cursor " + std::to_string(Cursor));
                                   qt.Set(Cursor);
                               }});
    }
    void TearDown() override
    {
        SetScreenCursorAccess(previous_);
        while (QGuiApplication::overrideCursor() != nullptr) QGuiApplication::restoreOverrideCursor();
        VistaScanFixture::TearDown();
    }

    bool Scan(TVistaScanRequest Request = {})
    {
        Request.ParamIndex = 0;
        Request.OnImage = [this](TVistaScannerForm&, HGLOBAL Dib, const TVistaScanFeatures&, const TVistaScanInfo& Info) {
            Note("delivered " + std::to_string(Info.Width()) + "x" + std::to_string(Info.Height()));
            GlobalFree(Dib);
        };
        return ExecuteVistaScan(Request);
    }
    static bool HourglassShown()
    {
        return QGuiApplication::overrideCursor() != nullptr && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
    }
    // The calls from Mark (included) to Until (excluded).
    std::vector<std::string> CallsBetween(const std::string& Mark, const std::string& Until) const
    {
        const std::vector<std::string> calls = Calls();
        const auto from = std::find(calls.begin(), calls.end(), Mark);
        return {from, std::find(from, calls.end(), Until)};
    }
    // A double click where the status panel shows nothing but its own background.
    static void DoubleClickStatusPanel(TVistaScannerForm& Form)
    {
        QTest::mouseDClick(Form.StatusPanel, Qt::LeftButton, {}, QPoint(Form.StatusPanel->width() - 3, Form.StatusPanel->height() / 2));
    }

    TScreenCursorAccess previous_;
};

// The hourglass is up from before the scanner is opened until the dialog shows, comes back to the
// default after each plate is read, and is gone once the library is freed.
TEST_F(VistaScannerFormTest, TheHourglassCoversTheScannerStepsButNotTheOpenDialog)
{
    std::vector<std::string> script = OnePlatePasses();
    script.push_back("plate p1 6 4 0 40000 40000 1 2026 1 1 0 0 0");
    Script(script);
    bool hourglassWhileOpen = true;
    WhenDialogShows([&](TVistaScannerForm&) { hourglassWhileOpen = HourglassShown(); });
    EXPECT_TRUE(Scan());
    EXPECT_FALSE(hourglassWhileOpen);
    EXPECT_EQ((std::vector<std::string>{"cursor hourglass", "Open_Scanner 1", "Get_ScannerFeatures", "Get_LightStatus",
                                        "Set_ImageFilterMode 0", "Set_Prescanmode 250", "Aktivate_Scanner", "cursor default",
                                        "Get_ImageInfo p1", "Read_DiskImage p1", "delivered 6x4", "cursor default",
                                        "Deaktivate_Scanner", "Deaktivate_Scanner", "Delete_Image p1", "Close_Scanner",
                                        "cursor default"}),
              Calls());
    EXPECT_EQ(nullptr, QGuiApplication::overrideCursor());
    EXPECT_EQ(0, CursorStackDepth());
}

// However the routine ends before its dialog, the cursor is the one from before.
TEST_F(VistaScannerFormTest, ARoutineThatEndsEarlyTakesTheHourglassAway)
{
    const struct {
        const char* Failing;
        std::vector<std::string> Calls;
    } cases[] = {
        {"Open_Scanner", {"cursor hourglass", "Open_Scanner 1", "cursor default"}},
        {"Get_LightStatus", {"cursor hourglass", "Open_Scanner 1", "Get_ScannerFeatures", "Get_LightStatus", "Close_Scanner", "cursor default"}},
        {"Aktivate_Scanner",
         {"cursor hourglass", "Open_Scanner 1", "Get_ScannerFeatures", "Get_LightStatus", "Set_ImageFilterMode 0",
          "Set_Prescanmode 250", "Aktivate_Scanner", "Close_Scanner", "cursor default"}},
    };
    for (const auto& c : cases) {
        fs::remove(folder_.PathOf("calls.log"));
        Script({std::string("result ") + c.Failing + " -1001"});
        EXPECT_TRUE(Scan()) << c.Failing;
        EXPECT_EQ(c.Calls, Calls()) << c.Failing;
        EXPECT_EQ(nullptr, QGuiApplication::overrideCursor()) << c.Failing;
        EXPECT_EQ(0, CursorStackDepth()) << c.Failing;
    }
}

// A close request shows the hourglass for the second until the dialog goes.
TEST_F(VistaScannerFormTest, ACloseRequestShowsTheHourglassUntilTheDialogCloses)
{
    Script({"status 04000000"});
    TVistaScanRequest request;
    request.ScanMany = true;
    bool before = true, after = false, stillOpen = false;
    WhenDialogShows([&](TVistaScannerForm& Form) {
        before = HourglassShown();
        Form.CloseBtn->click();
        after = HourglassShown();
        QTimer::singleShot(500, &Form, [&] { stillOpen = Form.isVisible() && HourglassShown(); });
    });
    EXPECT_TRUE(Scan(request));
    EXPECT_FALSE(before);
    EXPECT_TRUE(after);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(nullptr, QGuiApplication::overrideCursor());
    EXPECT_EQ(0, CursorStackDepth());
}

// Reconnect and Eject show the hourglass for exactly their scanner calls, the belt's wait included.
TEST_F(VistaScannerFormTest, ReconnectAndEjectShowTheHourglassWhileTheyWork)
{
    Script({"status 04000000"});
    bool duringBelt = false, afterwards = true;
    WhenDialogShows([&](TVistaScannerForm& Form) {
        Form.EjectBeltMs = 400;
        QTimer::singleShot(100, &Form, [&] {
            Note("reconnect");
            Form.ReconnectBtn->click();
            Note("eject");
            QTimer::singleShot(150, &Form, [&] { duringBelt = HourglassShown(); });
            Form.EjectBtn->click();
            Note("done");
            afterwards = HourglassShown();
            Form.CloseBtn->click();
        });
    });
    EXPECT_TRUE(Scan());
    EXPECT_TRUE(duringBelt);
    EXPECT_FALSE(afterwards);
    EXPECT_EQ((std::vector<std::string>{"reconnect", "cursor hourglass", "Deaktivate_Scanner", "Close_Scanner", "Open_Scanner 1",
                                        "Set_ImageFilterMode 0", "Set_Prescanmode 250", "Aktivate_Scanner", "cursor default",
                                        "eject", "cursor hourglass", "Deaktivate_Scanner", "Run_Beltdrive 255",
                                        "Run_Beltdrive 0", "Aktivate_Scanner", "cursor default"}),
              CallsBetween("reconnect", "done"));
}

// A double click on the status panel shows the running poll count; one on the counter hides it
// again, and the hidden counter is no longer brought up to date.
TEST_F(VistaScannerFormTest, ADoubleClickShowsThePollCounterAndAnotherHidesIt)
{
    Script({"status 04000000"});
    TVistaScanRequest request;
    request.ScanMany = true;
    bool hiddenFirst = false, shown = false, hiddenAgain = false;
    int first = -1, later = -1, whenHidden = -1, afterHidden = -1;
    WhenDialogShows([&](TVistaScannerForm& Form) {
        hiddenFirst = !Form.PollCounterLabel->isVisible();
        DoubleClickStatusPanel(Form);
        shown = Form.PollCounterLabel->isVisible();
        QTimer::singleShot(200, &Form, [&] {
            first = Form.PollCounterLabel->text().toInt();
            QTimer::singleShot(200, &Form, [&] {
                later = Form.PollCounterLabel->text().toInt();
                QTest::mouseDClick(Form.PollCounterLabel, Qt::LeftButton);
                hiddenAgain = !Form.PollCounterLabel->isVisible();
                whenHidden = Form.PollCounterLabel->text().toInt();
                QTimer::singleShot(200, &Form, [&] {
                    afterHidden = Form.PollCounterLabel->text().toInt();
                    Form.CloseBtn->click();
                });
            });
        });
    });
    EXPECT_TRUE(Scan(request));
    EXPECT_TRUE(hiddenFirst);
    EXPECT_TRUE(shown);
    EXPECT_GT(first, 0);
    EXPECT_GT(later, first) << "the counter follows the polls";
    EXPECT_TRUE(hiddenAgain);
    EXPECT_EQ(whenHidden, afterHidden);
}

// A double click on the transport LED ejects the plate as the Eject button does.
TEST_F(VistaScannerFormTest, ADoubleClickOnTheTransportLedEjects)
{
    Script({"status 04000000"});
    WhenDialogShows([&](TVistaScannerForm& Form) {
        Form.EjectBeltMs = 50;
        QTimer::singleShot(100, &Form, [&] {
            Note("double click");
            QTest::mouseDClick(Form.TransportLed, Qt::LeftButton);
            Note("done");
            Form.CloseBtn->click();
        });
    });
    EXPECT_TRUE(Scan());
    EXPECT_EQ((std::vector<std::string>{"double click", "cursor hourglass", "Deaktivate_Scanner", "Run_Beltdrive 255",
                                        "Run_Beltdrive 0", "Aktivate_Scanner", "cursor default"}),
              CallsBetween("double click", "done"));
}

// The routine opens its dialog in the middle of the window it was started from (the plate text and
// caption it gets on showing may let it grow by a few pixels).
TEST_F(VistaScannerFormTest, TheScanningDialogOpensCentredOverItsParent)
{
    Script({"status 04000000"});
    QWidget parent;
    parent.setGeometry(60, 40, 700, 520);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    TVistaScanRequest request;
    request.Parent = &parent;
    QPoint centre;
    WhenDialogShows([&](TVistaScannerForm& Form) {
        centre = Form.frameGeometry().center();
        Form.CloseBtn->click();
    });
    EXPECT_TRUE(Scan(request));
    EXPECT_LE((centre - parent.frameGeometry().center()).manhattanLength(), 8) << centre.x() << "," << centre.y();
}

// The dialog keeps its place in the user's ini: made again, it stands where it was closed, and a
// place that is no longer on the screen is pulled back onto it.
TEST_F(VistaScannerFormTest, TheDialogComesBackWhereItWasClosedAndStaysOnTheScreen)
{
    ASSERT_TRUE(LoadVistaScan());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const auto closedAt = [](const QPoint& Place) {
        TVistaScannerForm form(nullptr);
        form.show();
        form.move(Place);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
        EXPECT_EQ(Place, form.pos());
        form.hide();
    };
    const QPoint place = screen.topLeft() + QPoint(70, 50);
    closedAt(place);
    {
        TVistaScannerForm form(nullptr);
        EXPECT_EQ(place, form.pos());
    }
    closedAt(screen.bottomRight() + QPoint(3000, 2000));
    {
        TVistaScannerForm form(nullptr);
        EXPECT_TRUE(screen.contains(form.frameGeometry())) << form.frameGeometry().x() << "," << form.frameGeometry().y();
    }
}

}  // namespace
}  // namespace orbenta::MxSensVistaScanD::test
