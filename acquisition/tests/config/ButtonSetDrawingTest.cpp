// A toolbar drawn into a list row: the used buttons side by side, each image 2 pixels before its
// text and 5 pixels after the text before, centred in the row; unused buttons take no room.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <vector>

#include "acquisition/config/CfgButtonSet.h"
#include "acquisition/config/CfgDeviceCombination.h"
#include "acquisition/config/CfgDeviceConnection.h"
#include "acquisition/config/ui/ButtonSetDrawing.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta {
namespace {

// The columns of Row whose pixel is Color.
std::vector<int> ColumnsOf(const QImage& Image, int Row, QColor Color)
{
    std::vector<int> columns;
    for (int x = 0; x < Image.width(); ++x)
        if (Image.pixelColor(x, Row) == Color) columns.push_back(x);
    return columns;
}

TEST(ButtonSetDrawingTest, UsedButtonsAreDrawnSideBySideWithTheirImages)
{
    testing::TestApp();
    TCfgDeviceConnection sensor(nullptr, nullptr), pan(nullptr, nullptr);
    sensor.SetConnectionID(1);
    sensor.Description = "Sensor";
    pan.SetConnectionID(2);
    pan.Description = "Pan";
    TCfgDeviceCombination first(nullptr), empty(nullptr), second(nullptr);
    first.SetConnection(TXrayDeviceCategory::dtIntraOral, 0, &sensor);
    second.SetConnection(TXrayDeviceCategory::dtPan, -1, &pan);
    TCfgButtonSet set;
    set.SetCombination(0, &first);
    set.SetCombination(1, &empty);
    set.SetCombination(3, &second);

    QPixmap red(6, 4), green(6, 4), blue(6, 4);
    red.fill(Qt::red);
    green.fill(Qt::green);
    blue.fill(Qt::blue);
    QImage canvas(300, 20, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    const QRect row(10, 4, 280, 12);
    DrawButtonSet(set, {&red, &green, nullptr, &blue}, row, painter);
    const int sensorWidth = painter.fontMetrics().horizontalAdvance("Sensor");
    painter.end();

    const int middle = 8;
    EXPECT_EQ((std::vector<int>{10, 11, 12, 13, 14, 15}), ColumnsOf(canvas, middle, Qt::red));
    EXPECT_EQ(std::vector<int>{}, ColumnsOf(canvas, middle, Qt::green)) << "a button without devices is left out";
    const int blueAt = 10 + 6 + 2 + sensorWidth + 5;
    EXPECT_EQ((std::vector<int>{blueAt, blueAt + 1, blueAt + 2, blueAt + 3, blueAt + 4, blueAt + 5}),
              ColumnsOf(canvas, middle, Qt::blue));
    // The 4 rows of the image in the middle of the 12 of the row: 8 to 11.
    EXPECT_EQ(std::vector<int>{}, ColumnsOf(canvas, 7, Qt::red));
    EXPECT_EQ(6u, ColumnsOf(canvas, 11, Qt::red).size());
    EXPECT_EQ(std::vector<int>{}, ColumnsOf(canvas, 12, Qt::red));
}

}  // namespace
}  // namespace orbenta
