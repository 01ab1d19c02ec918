/*
 * Checks the texts that describe an image: its size in memory, colour depth, dimensions and
 * resolution. One group loads images into a window, opens the dialog on it and reads back what the
 * labels and edits show. The other passes hand-made memory blocks straight to the function that
 * makes the texts, which allows odd depths and blocks too short for a header.
 */
#include "viewer/tools/ImagePropsForm.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstring>

#include "imaging/dib/DibHelpers.h"
#include "model/records/PhotoData.h"
#include "platform/win/Dib.h"
#include "viewer/tools/tests/ToolsTestSupport.h"
#include "viewer/window/O3BitWnd.h"

namespace orbenta {
namespace {

using testing_support::OnNextModal;

class ImageProperties : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing_support::ActivateToolTexts(); }

    // The texts the dialog shows for the window.
    std::vector<std::string> Shown(TO3BitmapWindow* Window)
    {
        Timagepropsform form;
        form.SetWindow(Window);
        std::vector<std::string> texts;
        // The handler must be registered before exec, which blocks until the dialog closes. It
        // copies the texts while the dialog is open and then clicks OK, which lets exec return.
        OnNextModal([&](QDialog&) {
            texts = {form.SizeLabel->text().toStdString(),       form.ColorFormatLabel->text().toStdString(),
                     form.ResolutionLabel->text().toStdString(), form.PixelWidthEdit->text().toStdString(),
                     form.PixelHeightEdit->text().toStdString(), form.DpiXLabel->text().toStdString(),
                     form.DpiYLabel->text().toStdString()};
            form.OKBtn->click();
        });
        form.exec();
        return texts;
    }

    // Pixel sizes are in micrometres, so 100 stands for 25,400 / 100 = 254 dpi.
    std::unique_ptr<TPhotoData> Record(double PixelWidth, double PixelHeight)
    {
        auto record = TPhotoData::CreateFor("P1", "I1", 1, GlobalLangManager.get());
        record->SetPixelSizeX(PixelWidth);
        record->SetPixelSizeY(PixelHeight);
        return record;
    }

    QWidget Parent;
};

TEST_F(ImageProperties, DescribesTheWindowsImageAndPixelSize)
{
    TO3BitmapWindow window(&Parent);
    window.resize(200, 200);
    size_t size = 0;
    const auto gray = Record(100, 50);
    // The two pixel sizes differ so that swapped axes would show: 100 * 0.1 mm = 10 mm across, 300
    // * 0.05 mm = 15 mm down. The 31,064 bytes are shown as 30 whole units of 1024.
    window.SetDibHandle(DibCreateGrayHandle(100, 300, 8, size), gray.get(), false, true);
    // 40 + 1024 + 30,000 bytes.
    EXPECT_EQ((std::vector<std::string>{"30KB", "8bpp, 256 shades", "100x300 pixels, 10.0x15.0 mm", "100.0",
                                        "50.0", "254 dpi", "508 dpi"}),
              Shown(&window));

    // With a pixel width of 0 the horizontal dpi cannot be computed and reads "?", while the
    // height still gives 25,400 / 18.25 = 1391.8, shown as 1392. The block takes 40 + 512 * 512 *
    // 3 = 786,472 bytes, or 768 KB.
    const auto colour = Record(0, 18.25);
    window.SetDibHandle(DibCreateHandle(512, 512, 24, 0, size), colour.get(), false, true);
    EXPECT_EQ((std::vector<std::string>{"768KB", "24bpp, 16M colors, 256 shades", "512x512 pixels, 0.0x9.3 mm", "0.0",
                                        "18.25", "?", "1392 dpi"}),
              Shown(&window));

    // A window whose image was closed and no window at all must give the same texts.
    window.CloseDib();
    EXPECT_EQ((std::vector<std::string>{"?", "?", "?", "0.0", "0.0", "?", "?"}), Shown(&window));
    EXPECT_EQ((std::vector<std::string>{"?", "?", "?", "0.0", "0.0", "?", "?"}), Shown(nullptr));
}

// A DIB of only a header with the given depth.
HGLOBAL HeaderOnly(uint16_t Planes, uint16_t Bits, int32_t Height, size_t Bytes)
{
    HGLOBAL block = GlobalAlloc(GHND, Bytes);
    TBitmapInfoHeader header{};
    header.biSize = sizeof header;
    header.biWidth = 3;
    header.biHeight = Height;
    header.biPlanes = Planes;
    header.biBitCount = Bits;
    // A block smaller than the header stays zeroed as GHND left it, since the copy would run past
    // its end.
    if (Bytes >= sizeof header) std::memcpy(GlobalLock(block), &header, sizeof header);
    GlobalUnlock(block);
    return block;
}

TEST(ImagePropsTexts, NamesColourDepthsAndRefusesShortBlocks)
{
    testing_support::ActivateToolTexts();
    // The size comes from the block, not from the header: 2048 bytes give 2KB for a 3x2 image, and
    // 1023 are cut down to 0KB. Planes multiply the depth, so 2 planes of 4 bits count as 8bpp,
    // and a height of -2 is shown as 2. One byte less than the 40 of a header turns all three
    // texts into "?".
    struct TCase {
        uint16_t Planes, Bits;
        int32_t Height;
        size_t Bytes;
        const char* Size;
        const char* Format;
        const char* Resolution;
    } Cases[] = {
        {1, 1, 2, 2048, "2KB", "1bpp, 2 shades", "3x2 pixels, 0.3x0.2 mm"},
        {1, 4, 2, 1023, "0KB", "4bpp, 16 shades", "3x2 pixels, 0.3x0.2 mm"},
        {1, 16, -2, 40, "0KB", "16bpp, 65536 colors, 32 shades", "3x2 pixels, 0.3x0.2 mm"},
        {1, 32, 2, 40, "0KB", "32bpp", "3x2 pixels, 0.3x0.2 mm"},
        {2, 4, 2, 40, "0KB", "8bpp, 256 shades", "3x2 pixels, 0.3x0.2 mm"},
        {1, 8, 2, 39, "?", "?", "?"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Format);
        HGLOBAL dib = HeaderOnly(C.Planes, C.Bits, C.Height, C.Bytes);
        const TImagePropsTexts texts = MakeImagePropsTexts(dib, 100, 100);
        // The texts are compared after the block is gone, so they must not refer to its memory.
        GlobalFree(dib);
        EXPECT_EQ(C.Size, texts.Size);
        EXPECT_EQ(C.Format, texts.ColorFormat);
        EXPECT_EQ(C.Resolution, texts.Resolution);
        // The dpi depends only on the pixel size passed in, so it is expected even for the block
        // that is too short.
        EXPECT_EQ("254 dpi", texts.DpiX);
    }
}

}  // namespace
}  // namespace orbenta
