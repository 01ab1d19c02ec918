// A new grey-level mapping on a shown image: the window shows what a window that showed the image
// with those levels from the start shows, whether only the colours changed (gray images keep
// their resampled values and hold no copy of their pixels) or the pixels themselves (colour images
// are mapped pixel by pixel).
#include <gtest/gtest.h>

#include <QImage>
#include <QRegion>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstring>
#include <memory>

#include "foundation/lang/HvxLang.h"
#include "foundation/values/HvxMemory.h"
#include "imaging/core/ImageDataCore.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/dib/IntensityPalette.h"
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

// A picture of Width x Height that no turn or mirror leaves alike: levels rising across and,
// less, down, a bright block left of the centre and above it, a dark stripe near the right edge;
// levels up to 2^Bits - 1 (CV_16U), top row first.
cv::Mat AsymmetricPicture(int Width, int Height, int Bits) {
    const double Top = (1 << Bits) - 1;
    cv::Mat Values(Height, Width, CV_64F);
    for (int Y = 0; Y < Height; ++Y)
        for (int X = 0; X < Width; ++X) Values.at<double>(Y, X) = Top * (0.1 + 0.6 * X / Width + 0.25 * Y / Height);
    cv::rectangle(Values, cv::Rect(Width / 5, Height / 6, Width / 4, Height / 5), cv::Scalar(Top * 0.97), -1);
    cv::rectangle(Values, cv::Rect(Width - Width / 8, 0, Width / 20, Height), cv::Scalar(Top * 0.03), -1);
    cv::Mat Noise(Height, Width, CV_64F);
    cv::RNG(5).fill(Noise, cv::RNG::NORMAL, 0, Top / 60);
    cv::Mat Levels;
    cv::Mat(Values + Noise).convertTo(Levels, CV_16U);
    return cv::min(Levels, Top);
}

// The display DIB of the picture: 8-bit levels as they are (Bits 8), else a 16-bit image's
// display DIB. The DIB's rows run bottom-up: its first stored row is the picture's top row turned
// to the bottom, as the image data's first row.
HGLOBAL PictureDib(const cv::Mat& Picture, int Bits) {
    size_t Size = 0;
    if (Bits == 8) {
        HGLOBAL Handle = DibCreateGrayHandle(Picture.cols, Picture.rows, 8, Size);
        void* Dib = GlobalLock(Handle);
        cv::Mat Stored(Picture.rows, Picture.cols, CV_8UC1, DibGetBits(Dib), static_cast<size_t>(DibRowBytes(Dib)));
        Picture.convertTo(Stored, CV_8U);
        GlobalUnlock(Handle);
        return Handle;
    }
    std::unique_ptr<TImageDataCore> Core = TImageDataCore::Create();
    IntfPtr<IHvxMemoryIpp> Buffer = Core->GetIppBuffer();
    Buffer->AllocateWH(IppFormat16uC1, Picture.cols, Picture.rows);
    Picture.copyTo(cv::Mat(Picture.rows, Picture.cols, CV_16UC1, Buffer->GetData(), static_cast<size_t>(Buffer->GetStep())));
    Core->SetPrecision(Bits);
    return Core->ConvertToDib(Size, false);
}

TEST_F(ImageWindowLevels, TheFrameIsThePictureResampledThroughItsLevels) {
    // The window's frame against OpenCV's: the shown 8-bit levels (a 16-bit image's scaled so
    // that its highest used bit is the top one, to the nearest level) turned upright, area-resized
    // into the fitted rectangle, mapped through the record's level table and made 32-bit, the
    // outside colour around. After a level change, after a full repaint, and for a part of the
    // window painted alone (the rest untouched).
    struct TCase {
        const char* Name;
        int Bits;
        int WindowWidth, WindowHeight;
        QRect Dest;
    } Cases[] = {
        {"8-bit, halved", 8, 160, 100, QRect(5, 0, 150, 100)},
        {"12 of 16 bits, halved", 12, 160, 100, QRect(5, 0, 150, 100)},
        {"16 bits, by 0.42", 16, 126, 90, QRect(0, 3, 126, 84)},
        {"8-bit, by 0.42", 8, 126, 90, QRect(0, 3, 126, 84)},
    };
    Host.Settings.UseResampling = true;
    Host.Settings.OutsideColor = QColor(0, 0, 80);
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const cv::Mat Picture = AsymmetricPicture(300, 200, C.Bits);
        auto Shown = Record(0, 0, 1);
        auto W = Window(C.WindowWidth, C.WindowHeight);
        W->SetDibHandle(PictureDib(Picture, C.Bits), Shown.get(), true, true);
        Frame(*W);
        Shown->Display.Shadow = 0.15;
        Shown->Display.Highlight = 0.8;
        W->UpdateEnhancement({}, true, false, true);

        // The shown 8-bit levels, upright.
        cv::Mat Levels(Picture.size(), CV_8UC1);
        for (int Y = 0; Y < Picture.rows; ++Y) {
            for (int X = 0; X < Picture.cols; ++X) {
                const double Used = Picture.at<uint16_t>(Y, X) * std::pow(2.0, 16 - C.Bits);
                Levels.at<uint8_t>(Y, X) = static_cast<uint8_t>(C.Bits == 8 ? Picture.at<uint16_t>(Y, X)
                                                                            : std::lround(Used * 255 / 65535));
            }
        }
        cv::Mat Upright, Small, Mapped;
        cv::flip(Levels, Upright, 0);
        cv::resize(Upright, Small, cv::Size(C.Dest.width(), C.Dest.height()), 0, 0, cv::INTER_AREA);
        TRGBQuad Table[256];
        for (int V = 0; V < 256; ++V) Table[V] = {uint8_t(V), uint8_t(V), uint8_t(V), 0};
        ApplyIntensityToPalette({}, Table, 256, Shown->GetIntensity());
        cv::Mat Lut(1, 256, CV_8UC1);
        for (int V = 0; V < 256; ++V) Lut.at<uint8_t>(V) = Table[V].rgbRed;
        cv::LUT(Small, Lut, Mapped);
        cv::Mat Expected(C.WindowHeight, C.WindowWidth, CV_8UC4, cv::Scalar(80, 0, 0, 255));
        cv::cvtColor(Mapped, Expected(cv::Rect(C.Dest.x(), C.Dest.y(), C.Dest.width(), C.Dest.height())),
                     cv::COLOR_GRAY2BGRA);
        EXPECT_GT(cv::countNonZero(Mapped == 0), 0);  // the window cuts off at both ends
        EXPECT_GT(cv::countNonZero(Mapped == 255), 0);

        auto Same = [&](const QImage& Shot) {
            const cv::Mat Ours(Shot.height(), Shot.width(), CV_8UC4, const_cast<uchar*>(Shot.constBits()),
                               static_cast<size_t>(Shot.bytesPerLine()));
            return cv::norm(Ours, Expected, cv::NORM_INF) == 0;
        };
        EXPECT_TRUE(Same(Frame(*W))) << "after the level change";
        W->InvalidateImage(true);
        EXPECT_TRUE(Same(Frame(*W))) << "after a full repaint";

        const QRect Part(20, 10, 50, 30);
        QImage Shot(W->size(), QImage::Format_RGB32);
        Shot.fill(Qt::magenta);
        W->render(&Shot, Part.topLeft(), QRegion(Part));  // the part where it lies in the window
        for (int Y = 0; Y < Shot.height(); ++Y) {
            for (int X = 0; X < Shot.width(); ++X) {
                const cv::Vec4b E = Expected.at<cv::Vec4b>(Y, X);
                const QRgb Want = Part.contains(X, Y) ? qRgb(E[2], E[1], E[0]) : QColor(Qt::magenta).rgb();
                ASSERT_EQ(Want, Shot.pixel(X, Y)) << X << "," << Y;
            }
        }
    }
}

}  // namespace
}  // namespace orbenta
