// The patient status marks: the six states in their list order, colours and language texts, and
// the box drawn for them (pixels read back from an image).
#include "model/ui/PatientStatusMark.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>

#include "foundation/testing/EnglishTexts.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta {
namespace {

class PatientStatusMarkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::TestApp();
        testing_support::ActivateEnglishGlobTexts();
    }
    void TearDown() override { GlobalLangManager->SetActive(false); }

    // A 40 x 20 box drawn at (5, 5) on white.
    static QImage Drawn(int32_t Status)
    {
        QImage image(60, 40, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setPen(Qt::blue);
        DrawStatusIndexBox(painter, QRect(5, 5, 40, 20), Status);
        // The pen the caller had is back.
        EXPECT_EQ(QColor(Qt::blue), painter.pen().color());
        return image;
    }
    static bool HasBlack(const QImage& Image)
    {
        for (int y = 0; y < Image.height(); ++y)
            for (int x = 0; x < Image.width(); ++x)
                if (Image.pixelColor(x, y) == QColor(Qt::black)) return true;
        return false;
    }
};

TEST_F(PatientStatusMarkTest, TheSixStatesHaveTheirPlaceColourAndText)
{
    const struct {
        int32_t Status;
        int32_t ItemIndex;
        QColor Color;
        const char* Text;
    } cases[] = {
        {300, 1, QColor(0, 255, 0), "Tr"},   {350, 2, QColor(255, 255, 0), "uT"}, {400, 3, QColor(0, 255, 255), "Di"},
        {500, 4, QColor(255, 192, 0), "uD"}, {600, 5, QColor(255, 0, 0), "At"},   {700, 6, QColor(255, 0, 185), "Ca"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Status);
        int32_t index = -1;
        EXPECT_TRUE(StatusIndexToItemIndex(c.Status, index));
        EXPECT_EQ(c.ItemIndex, index);
        EXPECT_EQ(c.Color, GetStatusIndexColor(c.Status));
        EXPECT_EQ(c.Text, GetStatusIndexText(c.Status));
        const QImage image = Drawn(c.Status);
        EXPECT_EQ(c.Color, image.pixelColor(44, 24));  // the box's far corner, away from the text
        EXPECT_EQ(QColor(Qt::white), image.pixelColor(46, 26));
        EXPECT_TRUE(HasBlack(image)) << "the text in black";
    }
    // Image states are other values: 100 and 200 are no patient state.
    for (const int32_t other : {0, -999, 100, 200, 301}) {
        SCOPED_TRACE(other);
        int32_t index = -1;
        EXPECT_FALSE(StatusIndexToItemIndex(other, index));
        EXPECT_EQ(0, index);
        EXPECT_EQ("", GetStatusIndexText(other));
        const QImage image = Drawn(other);
        EXPECT_EQ(QApplication::palette().color(QPalette::Button), image.pixelColor(10, 10));
        EXPECT_FALSE(HasBlack(image)) << "no text";
    }
}

}  // namespace
}  // namespace orbenta
