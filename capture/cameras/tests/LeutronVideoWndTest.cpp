/*
 * Drives the video window against a fake grabber library loaded with dlopen from the program's
 * library folder, and checks what reaches the grabber and what comes back. The fixture asks that
 * library for a pointer to its state; the tests set fields there to steer the fake, act on the
 * window, and then read the recorded calls and values. Since the state belongs to the loaded
 * library, it is reset before each test, and the window goes before the library handle is closed.
 * The placement rule is a plain function and is tested without the fixture.
 */
#include "capture/cameras/LeutronVideoWnd.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QTest>
#include <cstring>
#include <memory>

#include "capture/cameras/LeutronGrabber.h"
#include "capture/cameras/tests/FakeLeutronControl.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/util/LogCategories.h"
#include "platform/ui/tests/QtTestApp.h"
#include "platform/win/Dib.h"
#include "platform/win/ProgramFiles.h"

namespace orbenta {
namespace {

using testing::TFakeLeutronState;

// Log lines and message boxes are caught by core_ and boxes. As members they exist before SetUp
// creates the window and outlive it, so nothing the window reports on creation or destruction is
// missed.
class LeutronVideoWndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs its application object before the first widget is constructed, so this precedes
        // the window.
        testing::TestApp();
        const std::string path = ProgramLibraryFolder() + "/" + LeutronLibraryName;
        // RTLD_NOW makes an unresolved symbol fail here, where dlerror can name it, instead of at
        // a later call. RTLD_LOCAL keeps the library's symbols out of the global lookup, so the
        // entry has to be fetched through this handle.
        library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(nullptr, library_) << dlerror();
        auto entry = reinterpret_cast<testing::TFakeLeutronControlEntry>(dlsym(library_, "FakeLeutronControl"));
        ASSERT_NE(nullptr, entry);
        grabber = entry();
        *grabber = TFakeLeutronState{};
        // Created after the reset, so that calls made while it is built are not wiped from the
        // record.
        window = std::make_unique<TLeutronVideoWnd>(nullptr);
        window->resize(400, 200);
    }
    void TearDown() override
    {
        window.reset();
        // The handle is null when dlopen failed in SetUp; googletest runs TearDown in that case
        // too.
        if (library_ != nullptr) dlclose(library_);
    }
    std::vector<std::string> Errors() const { return core_.LogsAt(llError); }

    TFakeLeutronState* grabber = nullptr;
    TCoreTestDouble core_;
    TMessageBoxRecorder boxes;
    std::unique_ptr<TLeutronVideoWnd> window;

private:
    void* library_ = nullptr;
};

TEST(LeutronPlacementTest, TheLivePictureIsPlacedByTheStretchRule)
{
    struct Case {
        QSize client, image;
        bool stretch;
        QRect rect;
        int32_t mode;
    };
    // Unstretched, the image keeps its size and is centred: (800 - 640) / 2 = 80 and (600 - 480) /
    // 2 = 60, with negative offsets where it overhangs. Stretched, it fills the tighter direction:
    // 400 high gives 400 * 4 / 3 = 533 wide, and (800 - 533) / 2 = 133. The mode is 2 where the
    // picture exceeds the client area in either direction and 3 where it fits.
    for (const Case& c : {
             Case{{800, 600}, {640, 480}, false, {80, 60, 640, 480}, 3},
             Case{{320, 240}, {640, 480}, false, {-160, -120, 640, 480}, 2},
             Case{{640, 200}, {640, 480}, false, {0, -140, 640, 480}, 2},
             Case{{800, 400}, {640, 480}, true, {133, 0, 533, 400}, 3},
             Case{{400, 800}, {640, 480}, true, {0, 250, 400, 300}, 3},
             // Never larger than the image: centred again.
             Case{{1000, 1000}, {320, 240}, true, {340, 380, 320, 240}, 3},
             // Without an image size the aspect is 1.
             Case{{300, 200}, {0, 0}, true, {50, 0, 200, 200}, 3},
         }) {
        const TLeutronPlacement placement = LeutronPlacement(c.client, c.image, c.stretch);
        EXPECT_EQ(c.rect, placement.Rect) << c.client.width() << "x" << c.client.height() << " stretch " << c.stretch;
        EXPECT_EQ(c.mode, placement.LiveMode);
    }
}

TEST_F(LeutronVideoWndTest, OpeningASourceSetsGrabberCameraAndConnectorAndAFailureNamesThem)
{
    ASSERT_TRUE(window->OpenSource("PicPort", "Camera A", true, "VID1"));
    EXPECT_EQ("PicPort", grabber->Grabber);
    EXPECT_EQ("Camera A", grabber->Camera);
    EXPECT_EQ("VID1", grabber->Connector);
    EXPECT_TRUE(grabber->Live);
    // The grabber draws into the child widget, not the outer window, so it is the child's native
    // handle that must arrive.
    EXPECT_EQ(static_cast<uint64_t>(window->VideoPort()->winId()), grabber->DisplayWindow);
    EXPECT_EQ((std::vector<std::string>{"SetLoadWindowEnable(0)", "OpenTask(0)", "SetGrabber(PicPort)",
                                        "SetCamera(Camera A)", "SetConnector(VID1)",
                                        "Command(Set image aspect ratio to fixed)"}),
              grabber->Calls);
    // Laid out unstretched: a 640 x 480 image is larger than the window->
    EXPECT_EQ(2, grabber->LiveMode);
    EXPECT_TRUE(Errors().empty());

    grabber->Calls.clear();
    // The task is still open, so the second opening starts at SetGrabber. The refused camera ends
    // it before SetConnector, and one error names all three parts of the source.
    grabber->FailingName = "Camera X";
    EXPECT_FALSE(window->OpenSource("PicPort", "Camera X", true, "VID2"));
    EXPECT_EQ((std::vector<std::string>{"SetGrabber(PicPort)", "SetCamera(Camera X)"}), grabber->Calls);
    EXPECT_EQ((std::vector<std::string>{"Leutron: Unable to OpenSource (PicPort, Camera X, VID2)"}), Errors());
}

TEST_F(LeutronVideoWndTest, AFailedStatusShowsTheGrabbersOwnMessagesAsAWarning)
{
    ASSERT_TRUE(window->OpenTask());
    grabber->Status = 5;
    grabber->ShortMessage = "Grabber busy";
    grabber->LongMessage = "The grabber is used by another program.";
    // The mirror flag reaches the grabber although the call returns false: the failure comes from
    // the status, not from a refused setting.
    EXPECT_FALSE(window->SetMirror(true, false));
    EXPECT_TRUE(grabber->HorizontalMirror);
    ASSERT_EQ(1u, boxes.Count());
    EXPECT_EQ("The grabber is used by another program.", boxes.Boxes()[0].Text);
    EXPECT_EQ("Grabber busy", boxes.Boxes()[0].Caption);
    EXPECT_EQ(TMsgDlgType::mtWarning, boxes.Boxes()[0].DlgType);
}

TEST_F(LeutronVideoWndTest, TheConnectionDialogChangesTheNamesOnlyWhenConfirmed)
{
    std::string grabberName = "G", camera = "C", connector = "K";
    // The state reset in SetUp leaves the dialog unconfirmed, so the three in-out strings must
    // keep what the caller put in.
    EXPECT_FALSE(window->SelectSource(grabberName, camera, connector));
    EXPECT_EQ("G", grabberName);
    EXPECT_EQ("C", camera);
    EXPECT_EQ("K", connector);
    grabber->DialogConfirms = true;
    grabber->DialogGrabber = "PicPort Color";
    grabber->DialogCamera = "CCIR";
    grabber->DialogConnector = "SVHS";
    EXPECT_TRUE(window->SelectSource(grabberName, camera, connector));
    EXPECT_EQ("PicPort Color", grabberName);
    EXPECT_EQ("CCIR", camera);
    EXPECT_EQ("SVHS", connector);
}

TEST_F(LeutronVideoWndTest, PictureParametersAreLimitedAndRoundedAndDefaultToTheMiddle)
{
    double c = 0, b = 0, h = 0, s = 0;
    window->GetImageParams(c, b, h, s);
    EXPECT_EQ((std::vector<double>{50, 50, 50, 50}), (std::vector<double>{c, b, h, s}));
    ASSERT_TRUE(window->OpenTask());
    // -3 is raised to 0. 42.5 becomes 43, so values are rounded and not cut off; 99.6 would then
    // round to 100, and the 99 is the upper limit. Saturation is not in the mask, so its argument
    // of 10 is ignored.
    window->SetImageParams(LeutronContrast | LeutronBrightness | LeutronHue, -3, 99.6, 42.5, 10);
    EXPECT_EQ(0, grabber->Contrast);
    EXPECT_EQ(99, grabber->Brightness);
    EXPECT_EQ(43, grabber->Hue);
    EXPECT_EQ(50, grabber->Saturation) << "not chosen";
    grabber->Active = false;
    window->SetImageParams(LeutronSaturation, 10, 10, 10, 10);
    EXPECT_EQ(50, grabber->Saturation) << "an inactive grabber takes nothing";
}

TEST_F(LeutronVideoWndTest, DraggingAdjustsContrastAndBrightnessOrHueAndSaturationFromTheMiddle)
{
    // An image of exactly the window's size makes the port cover the whole window, so that drag
    // distances are plain fractions of 400 and 200.
    grabber->MaxWidth = 400;
    grabber->MaxHeight = 200;
    ASSERT_TRUE(window->OpenSource("PicPort", "Camera A", true, "VID1"));
    window->SetStretch(true);
    ASSERT_EQ(QRect(0, 0, 400, 200), window->VideoPort()->geometry());
    std::vector<std::vector<double>> reports;
    window->OnParams = [&](TLeutronVideoWnd&, int32_t Kind, double C, double B, double H, double S) {
        reports.push_back({double(Kind), C, B, H, S});
    };
    QWidget* port = window->VideoPort();
    // Half the width to the right and a quarter of the height down.
    QTest::mousePress(port, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(port, QPoint(300, 150));
    // The event itself names the left button as held, so the move counts as a drag whatever
    // mouseMove delivers.
    QMouseEvent move(QEvent::MouseMove, QPointF(300, 150), port->mapToGlobal(QPointF(300, 150)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(port, &move);
    QTest::mouseRelease(port, Qt::LeftButton, {}, QPoint(300, 150));
    // The press, the move and the release each report. The count is only a lower bound because
    // mouseMove may add a report, so the checks go by the first and the last two.
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ((std::vector<double>{LeutronDragLeft, 50, 50, 50, 50}), reports.front());
    // 200 of 400 pixels to the right add 50 to the contrast, 50 + 50 = 100, limited to 99. 50 of
    // 200 pixels down take 25 from the brightness, 50 - 25 = 25.
    EXPECT_EQ((std::vector<double>{LeutronDragLeft, 99, 25, 50, 50}), reports[reports.size() - 2]);
    EXPECT_EQ((std::vector<double>{LeutronDragEnded, 99, 25, 50, 50}), reports.back());

    // Another drag starts from the middle again, with the right button on hue and saturation.
    reports.clear();
    QTest::mousePress(port, Qt::RightButton, {}, QPoint(200, 100));
    QMouseEvent left(QEvent::MouseMove, QPointF(100, 50), port->mapToGlobal(QPointF(100, 50)), Qt::NoButton,
                     Qt::RightButton, {});
    QApplication::sendEvent(port, &left);
    QTest::mouseRelease(port, Qt::RightButton, {}, QPoint(100, 50));
    // 100 of 400 pixels to the left give hue 50 - 25 = 25, and 50 of 200 pixels up give saturation
    // 50 + 25 = 75. Contrast and brightness keep the first drag's result.
    EXPECT_EQ((std::vector<double>{LeutronDragOther, 99, 25, 25, 75}), reports[reports.size() - 2]);
    EXPECT_EQ(LeutronDragEnded, reports.back()[0]);
}

TEST_F(LeutronVideoWndTest, AGrabbedImageBecomesADibWithItsWholeColourTableAndRows)
{
    size_t size = 1;
    EXPECT_EQ(nullptr, window->GrabDib(false, size)) << "no task";
    ASSERT_TRUE(window->OpenTask());
    EXPECT_EQ(nullptr, window->GrabDib(false, size)) << "no image";

    // An 8-bit image whose header leaves the colour count and the image size at 0.
    grabber->ImageInfo = testing::GrabberImageHeader(3, 2, 8);
    for (int i = 0; i < 256; ++i) grabber->ImageInfo.append({char(i), char(i), char(i), 0});
    // Rows of three 8-bit pixels are padded to four bytes, so two rows take 8. The length is given
    // because the text holds zero bytes and would otherwise end at the first.
    grabber->ImageBits = std::string("\x01\x02\x03\x00\x04\x05\x06\x00", 8);
    HGLOBAL dib = window->GrabDib(true, size);
    ASSERT_NE(nullptr, dib);
    // Header 40, colour table 256 * 4 = 1024 and rows 8 make 1072 bytes; the rows therefore start
    // at 40 + 1024 = 1064.
    EXPECT_EQ(40u + 1024u + 8u, size);
    EXPECT_EQ(size, GlobalSize(dib));
    const auto* bytes = static_cast<const char*>(GlobalLock(dib));
    EXPECT_EQ(0, std::memcmp(bytes, grabber->ImageInfo.data(), grabber->ImageInfo.size()));
    EXPECT_EQ(0, std::memcmp(bytes + 1064, grabber->ImageBits.data(), 8));
    GlobalUnlock(dib);
    GlobalFree(dib);
    EXPECT_EQ("MakeSnap", grabber->Calls.back());

    grabber->Active = false;
    grabber->Calls.clear();
    EXPECT_EQ(nullptr, window->GrabDib(true, size)) << "a snap needs an active grabber";
    EXPECT_TRUE(grabber->Calls.empty());
}

}  // namespace
}  // namespace orbenta
