// The one-shot grabber between a producer thread (the capture thread's place) and the main
// thread that arms it and reads what it delivered.
#include <QCoreApplication>

#include <atomic>
#include <thread>

#include "capture/video/DsUtils.h"
#include "capture/video/tests/VideoTestSupport.h"

namespace orbenta::videotest {
namespace {

// Checks that TSampleGrabberCB copies one frame per arming into its DIB and delivers it to the
// receiver through the main thread's event loop. The frames are filled with a single value, so a
// copy shows whether two frames were mixed. In the threaded test a producer calls BufferCB without
// pause while the main thread arms, waits and compares, and a tee is passed that the grab stops.
// The other tests call BufferCB from the main thread and pass no tee.
constexpr int32_t W = 64, H = 48;

TBitmapInfoHeader Header24()
{
    return CreateRgbMediaType(W, H)->Format->bmiHeader;
}

// Every byte of frame n is n.
std::vector<uint8_t> Frame(uint8_t N, size_t Length) { return std::vector<uint8_t>(Length, N); }

class SampleGrabberTest : public VideoTest {};

TEST_F(SampleGrabberTest, EachArmingDeliversExactlyOneWholeFrameFromAProducerThread)
{
    TSampleGrabberCB grabber(Header24());
    ASSERT_NE(nullptr, grabber.Dib());
    const size_t size = grabber.BitsSize();
    EXPECT_EQ(static_cast<size_t>(W * 3 * H), size);
    auto tee = std::make_shared<TTeeStreamControl>();
    TGrabReceiver receiver;

    std::atomic<bool> stop{false};
    std::atomic<int> produced{0};
    std::jthread producer([&] {
        for (uint8_t n = 1; !stop.load(); ++n) {
            // n wraps from 255 to 0, and a frame of zeros would look like a DIB not yet written.
            if (n == 0) n = 1;
            const std::vector<uint8_t> frame = Frame(n, size);
            // Every frame reaches the grabber, armed or not: the grabber alone keeps to one per arming.
            grabber.BufferCB(0, frame.data(), frame.size());
            produced.fetch_add(1);
        }
    });

    for (int arm = 0; arm < 20; ++arm) {
        SCOPED_TRACE(arm);
        // The previous grab left the tee stopped, so it is started again before each arming;
        // otherwise the Flowing check below would prove nothing.
        tee->StartNow();
        grabber.Arm(&receiver, GrabbedMessage(), tee);
        ASSERT_TRUE(testing::ProcessEventsUntil([&] { return receiver.Grabs.size() == static_cast<size_t>(arm + 1); }));
        EXPECT_FALSE(tee->Flowing());  // the grab stopped the capture output
        // More frames pass before the next arming: none of them reaches the DIB or the window.
        const int before = produced.load();
        // Waits for at least 51 more calls of BufferCB; the event loop then runs once more, so a
        // second grab posted by mistake would be counted below.
        ASSERT_TRUE(testing::ProcessEventsUntil([&] { return produced.load() > before + 50; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(static_cast<size_t>(arm + 1), receiver.Grabs.size());
        const auto* bits = static_cast<const uint8_t*>(grabber.Dib()) + sizeof(TBitmapInfoHeader);
        const std::vector<uint8_t>& copied = receiver.Grabs.back().Bits;
        ASSERT_EQ(size, copied.size());
        EXPECT_EQ(copied, std::vector<uint8_t>(bits, bits + size)) << "the DIB changed after its frame";
        // One frame, not a mix of two.
        EXPECT_EQ(std::vector<uint8_t>(size, copied.front()), copied);
        EXPECT_EQ(W, receiver.Grabs.back().Header.biWidth);
        EXPECT_EQ(H, receiver.Grabs.back().Header.biHeight);
    }
    // The jthread joins as the test returns, before the grabber and the counters declared above it
    // are destroyed, and this flag is what ends its loop.
    stop = true;
}

TEST_F(SampleGrabberTest, CopiesTheShorterOfBufferAndDib)
{
    const size_t dibSize = static_cast<size_t>(W * 3 * H);
    const struct {
        size_t Length;
        // The smaller of Length and the DIB's 64 * 3 * 48 = 9216 bytes: 4608 bytes fill half of
        // it, 10216 are cut to 9216. An empty buffer still delivers a DIB, all zeros.
        size_t Filled;
    } cases[] = {{dibSize, dibSize}, {dibSize / 2, dibSize / 2}, {dibSize + 1000, dibSize}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Length);
        TSampleGrabberCB grabber(Header24());
        TGrabReceiver receiver;
        grabber.Arm(&receiver, GrabbedMessage(), nullptr);
        const std::vector<uint8_t> frame = Frame(7, c.Length);
        EXPECT_EQ(S_OK, grabber.BufferCB(0, frame.data(), frame.size()));
        ASSERT_TRUE(testing::ProcessEventsUntil([&] { return !receiver.Grabs.empty(); }));
        const std::vector<uint8_t>& bits = receiver.Grabs.front().Bits;
        ASSERT_EQ(dibSize, bits.size());
        std::vector<uint8_t> expected(dibSize, 0);
        std::fill(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(c.Filled), 7);
        EXPECT_EQ(expected, bits);
    }
}

TEST_F(SampleGrabberTest, FramesBeforeArmingAreIgnored)
{
    TSampleGrabberCB grabber(Header24());
    TGrabReceiver receiver;
    const std::vector<uint8_t> frame = Frame(9, grabber.BitsSize());
    EXPECT_EQ(S_OK, grabber.BufferCB(0, frame.data(), frame.size()));
    // Gives a message posted by mistake the chance to arrive before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(receiver.Grabs.empty());
    const auto* bits = static_cast<const uint8_t*>(grabber.Dib()) + sizeof(TBitmapInfoHeader);
    // The DIB starts as zeros, so a 9 anywhere would mean that the unarmed grabber had copied.
    EXPECT_EQ(std::vector<uint8_t>(grabber.BitsSize(), 0), std::vector<uint8_t>(bits, bits + grabber.BitsSize()));
}

TEST_F(SampleGrabberTest, AnImpossibleFormatGivesAGrabberWithoutBitsThatDeliversNothing)
{
    TBitmapInfoHeader header = Header24();
    header.biWidth = 0;
    TSampleGrabberCB grabber(header);
    EXPECT_EQ(nullptr, grabber.Dib());
    TGrabReceiver receiver;
    // Arming and BufferCB are still accepted without a DIB: the call below returns S_OK and no
    // grab arrives.
    grabber.Arm(&receiver, GrabbedMessage(), nullptr);
    const std::vector<uint8_t> frame = Frame(1, 100);
    EXPECT_EQ(S_OK, grabber.BufferCB(0, frame.data(), frame.size()));
    QCoreApplication::processEvents();
    EXPECT_TRUE(receiver.Grabs.empty());
}

}  // namespace
}  // namespace orbenta::videotest
