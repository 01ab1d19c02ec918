// A new grey-level mapping on a shown image: the window shows what a window that showed the image
// with those levels from the start shows, whether only the colours changed (gray images keep
// their resampled values and hold no copy of their pixels) or the pixels themselves (colour images
// are mapped pixel by pixel).
#include <gtest/gtest.h>

#include <QImage>

#include <cstring>
#include <memory>

#include "foundation/lang/HvxLang.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/ui/DibDrawing.h"
#include "model/records/PhotoData.h"
#include "platform/ui/tests/QtTestApp.h"
#include "platform/win/GlobalMemory.h"
#include "viewer/window/O3BitWnd.h"

namespace orbenta {
namespace {

class TSettingsHost : public IImageWindowHost {
public:
    TImageWindowSettings Settings;
    const TImageWindowSettings& WindowSettings() override { return Settings; }
    int32_t WheelFunction() override { return 1; }
    bool IsCurrentWindow(const TO3BitmapWindow&) override { return true; }
    bool IsSmallAreaWindow(const TO3BitmapWindow&) override { return false; }
    bool CheckRoleFunction(int32_t) override { return true; }
    void RefreshThumbnail(TO3BitmapWindow&) override {}
    void SaveImageChanges(TO3BitmapWindow&) override {}
};

// An image of Width x Height whose values run through every level: 8-bit gray (identity table)
// or 24-bit colour with distinct channels. Rows bottom-up.
HGLOBAL LevelsDib(int Width, int Height, bool Colour) {
    size_t Size = 0;
    HGLOBAL Handle = Colour ? DibCreateHandle(Width, Height, 24, 0, Size) : DibCreateGrayHandle(Width, Height, 8, Size);
    void* Dib = GlobalLock(Handle);
    auto* Bits = static_cast<uint8_t*>(DibGetBits(Dib));
    const int64_t RowBytes = DibRowBytes(Dib);
    for (int Row = 0; Row < Height; ++Row) {
        for (int X = 0; X < Width; ++X) {
            const auto Value = static_cast<uint8_t>((X * 7 + Row * 13) % 256);
            if (Colour) {
                Bits[Row * RowBytes + X * 3] = Value;
                Bits[Row * RowBytes + X * 3 + 1] = static_cast<uint8_t>(255 - Value);
                Bits[Row * RowBytes + X * 3 + 2] = static_cast<uint8_t>(Value / 2);
            } else {
                Bits[Row * RowBytes + X] = Value;
            }
        }
    }
    GlobalUnlock(Handle);
    return Handle;
}

class ImageWindowLevels : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        orbenta::testing::TestApp();
        if (GlobalLangManager->IsActive()) return;
        GlobalLangManager->SetLangId(9);
        GlobalLangManager->AddResourceSection("glob", HInstance());
        GlobalLangManager->SetActive(true);
    }
    void SetUp() override { ImageWindowHost = &Host; }
    void TearDown() override { ImageWindowHost = nullptr; }

    static std::unique_ptr<TPhotoData> Record(uint32_t Flags, double Shadow, double Highlight) {
        auto R = TPhotoData::CreateFor("P1", "I1", 7, GlobalLangManager.get());
        R->Flags = TPhotoData::DefaultFlags | Flags;
        R->Display.Shadow = Shadow;
        R->Display.Highlight = Highlight;
        return R;
    }
    static std::unique_ptr<TO3BitmapWindow> Window(int Width, int Height) {
        auto W = std::make_unique<TO3BitmapWindow>(nullptr);
        W->Options = 0;
        W->resize(Width, Height);
        W->DoResize();
        return W;
    }
    static QImage Frame(TO3BitmapWindow& W) {
        QImage Shot(W.size(), QImage::Format_RGB32);
        Shot.fill(Qt::magenta);
        W.render(&Shot);
        return Shot;
    }

    TSettingsHost Host;
};

TEST_F(ImageWindowLevels, ALevelChangeShowsWhatAFreshWindowShows) {
    struct TCase {
        const char* Name;
        bool Colour;
        uint32_t Flags;
        int ImageWidth, ImageHeight, WindowWidth, WindowHeight;
        bool Smooth;
    } Cases[] = {
        {"gray, shrunk smoothly into an odd-width window", false, 0, 300, 200, 151, 77, true},
        {"gray, enlarged, nearest neighbour", false, 0, 31, 17, 200, 101, false},
        {"gray inverted", false, PhotoFlagInvert, 64, 48, 130, 90, true},
        {"gray, one row", false, 0, 57, 1, 121, 40, true},
        {"colour", true, 0, 120, 80, 97, 63, true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Host.Settings.UseResampling = C.Smooth;
        auto Shown = Record(C.Flags, 0, 1);
        auto W = Window(C.WindowWidth, C.WindowHeight);
        W->SetDibHandle(LevelsDib(C.ImageWidth, C.ImageHeight, C.Colour), Shown.get(), true, true);
        const QImage Before = Frame(*W);
        // Two changes in a row, the second back towards the first, then the frame.
        for (const auto& [Shadow, Highlight] : {std::pair{0.2, 0.7}, std::pair{0.1, 0.6}}) {
            Shown->Display.Shadow = Shadow;
            Shown->Display.Highlight = Highlight;
            W->UpdateEnhancement({}, true, false, true);
        }
        const QImage After = Frame(*W);
        // A gray image's new levels are only its colours: the window holds no second copy of
        // its pixels until a caller asks for the displayed DIB itself, which then shows alike.
        EXPECT_EQ(!C.Colour, W->GetShownPixels() == W->GetOrgDibHandle());
        const QList<QRgb> Colours = W->GetShownColours();
        EXPECT_EQ(Colours, DibShownColourTable(W->GetDisplayedDib()));
        EXPECT_NE(W->GetOrgDibHandle(), W->GetDisplayedDib());
        EXPECT_EQ(After, Frame(*W));

        auto Fresh = Record(C.Flags, 0.1, 0.6);
        auto Expected = Window(C.WindowWidth, C.WindowHeight);
        Expected->SetDibHandle(LevelsDib(C.ImageWidth, C.ImageHeight, C.Colour), Fresh.get(), true, true);
        EXPECT_EQ(Frame(*Expected), After);
        EXPECT_NE(Before, After);
    }
}

TEST_F(ImageWindowLevels, AnInvertedGrayImageShowsItsLevelsTurnedOver) {
    Host.Settings.UseResampling = false;
    Host.Settings.OutsideColor = QColor(0, 0, 80);
    auto Shown = Record(PhotoFlagInvert, 0, 1);
    auto W = Window(80, 48);  // the 32 x 24 image at twice its size, centred: columns 8 to 71
    W->SetDibHandle(LevelsDib(32, 24, false), Shown.get(), true, true);
    for (int Shot = 0; Shot < 2; ++Shot) {  // as first painted, and painted again
        const QImage Frame = this->Frame(*W);
        for (int Y = 0; Y < 48; ++Y) {
            for (int X = 0; X < 80; ++X) {
                const int Row = 24 - 1 - Y / 2;  // stored rows run bottom-up
                const int Level = 255 - ((X - 8) / 2 * 7 + Row * 13) % 256;
                const QRgb Expected = X < 8 || X >= 72 ? qRgb(0, 0, 80) : qRgb(Level, Level, Level);
                ASSERT_EQ(Expected, Frame.pixel(X, Y)) << X << "," << Y;
            }
        }
    }
}

}  // namespace
}  // namespace orbenta
