// Shared pieces of the video capture tests: the Qt application, English texts, the recording
// core, a receiver of grabbed frames, and checks of DIB rows against the fake camera's pattern.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "capture/video/DvVideo.h"

#include "capture/video/SampleGrabberCB.h"
#include "capture/video/fake/FakeV4l2Device.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/testing/EnglishTexts.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta::videotest {

// The event type the tests' grabs post.
inline QEvent::Type GrabbedMessage()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

// Receives grabbed frames and copies each DIB at once, as the video form does.
class TGrabReceiver : public QObject {
public:
    struct TGrab {
        TBitmapInfoHeader Header{};
        std::vector<uint8_t> Bits;
    };
    bool event(QEvent* Event) override
    {
        if (Event->type() != GrabbedMessage()) return QObject::event(Event);
        const auto* dib = static_cast<const TBitmapInfoHeader*>(static_cast<TFrameGrabbedEvent*>(Event)->Dib());
        TGrab grab;
        grab.Header = *dib;
        const auto* bits = reinterpret_cast<const uint8_t*>(dib) + dib->biSize;
        grab.Bits.assign(bits, bits + dib->biSizeImage);
        Grabs.push_back(std::move(grab));
        return true;
    }
    std::vector<TGrab> Grabs;
};

// The frame sequence whose pattern a row of DIB rows (bottom row first) shows at picture row Y,
// or -1 when the row is no pattern row. Gray (YUYV) frames compare the green of the pattern only.
inline int64_t PatternSequenceOfRow(const uint8_t* Rows, int32_t Width, int32_t Height, int32_t Y, bool Gray)
{
    const size_t rowBytes = (static_cast<size_t>(Width) * 3 + 3) & ~size_t{3};
    const uint8_t* row = Rows + static_cast<size_t>(Height - 1 - Y) * rowBytes;
    const int64_t sequence = Gray ? 0 : static_cast<uint8_t>(row[0]);
    for (int32_t x = 0; x < Width; ++x) {
        const fakecam::TFakePixel expected = fakecam::FakePatternPixel(static_cast<uint32_t>(x), static_cast<uint32_t>(Y),
                                                                       static_cast<uint64_t>(sequence));
        const uint8_t* p = row + 3 * x;
        if (Gray) {
            if (p[0] != expected.Green || p[1] != expected.Green || p[2] != expected.Green) return -1;
        } else if (p[0] != expected.Blue || p[1] != expected.Green || p[2] != expected.Red) {
            return -1;
        }
    }
    return sequence;
}

class VideoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::TestApp();
        testing_support::ActivateEnglishGlobTexts();
    }
    // The video lines logged so far (category 8).
    std::vector<std::string> VideoLog() const
    {
        std::vector<std::string> lines;
        for (const auto& call : core.Logs())
            if (call.Category == 8) lines.push_back(call.Text);
        return lines;
    }
    bool Logged(const std::string& Line) const
    {
        for (const std::string& line : VideoLog())
            if (line == Line) return true;
        return false;
    }
    std::vector<std::string> Errors() const { return core.LogsAt(3); }

    TCoreTestDouble core;
};

// A shown form with an image panel, the camera's place, and the camera made on it.
class CameraPanelTest : public VideoTest {
protected:
    void SetUp() override
    {
        VideoTest::SetUp();
        form = std::make_unique<QWidget>();
        form->resize(900, 700);
        panel = new QWidget(form.get());
        panel->setGeometry(0, 0, 800, 600);
        form->show();
    }
    void TearDown() override
    {
        video.reset();
        form.reset();
    }
    TDvVideo& Make(const std::shared_ptr<fakecam::TFakeCamera>& Camera, TDvVideoServices Services = {})
    {
        Services.Opener = Camera->Opener();
        video = std::make_unique<TDvVideo>(form.get(), panel, std::move(Services));
        return *video;
    }

    std::unique_ptr<QWidget> form;
    QWidget* panel = nullptr;
    std::unique_ptr<TDvVideo> video;
};

}  // namespace orbenta::videotest
