// The device status strip: its fields keyed by DeviceID and their layout in the strip.
#include <gtest/gtest.h>

#include <QLabel>

#include "acquisition/ui/XRayDevicePanels.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta {
namespace {

struct TPlace {
    int Left, Width;
    bool operator==(const TPlace&) const = default;
};

std::vector<TPlace> Places(const TXRayDevicePanels& Strip)
{
    std::vector<TPlace> places;
    for (int i = 0; i < Strip.PanelCount(); ++i) places.push_back({Strip.PanelAt(i)->x(), Strip.PanelAt(i)->width()});
    return places;
}

class XRayDevicePanelsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::TestApp();
        strip_ = std::make_unique<TXRayDevicePanels>();
        strip_->resize(100, TXRayDevicePanels::StripHeight);
    }
    std::unique_ptr<TXRayDevicePanels> strip_;
};

// The first field spans the strip while it is alone; n fields share the width equally, what
// the division leaves stays uncovered at the right.
TEST_F(XRayDevicePanelsTest, FieldsShareTheWidthFromTheLeft)
{
    strip_->Resize();
    EXPECT_EQ((std::vector<TPlace>{{0, 100}}), Places(*strip_));
    EXPECT_EQ("", strip_->PanelAt(0)->text().toStdString());
    struct Row {
        std::vector<std::string> keys;
        std::vector<TPlace> places;
    };
    for (const Row& row : {Row{{"A"}, {{0, 100}}}, Row{{"A", "B"}, {{0, 50}, {50, 50}}},
                           Row{{"A", "B", "C"}, {{0, 33}, {33, 33}, {66, 33}}}}) {
        SCOPED_TRACE(row.keys.size());
        strip_->Clear();
        for (const std::string& key : row.keys) EXPECT_TRUE(strip_->AddPanel(key, key + " sensor"));
        strip_->Resize();
        EXPECT_EQ(row.places, Places(*strip_));
        for (const TPlace& place : Places(*strip_)) EXPECT_LE(place.Left + place.Width, 100);
        EXPECT_EQ(TXRayDevicePanels::StripHeight, strip_->PanelAt(0)->height());
    }
}

// A key is shown once and found only as written; after Clear the first field is used again, so
// no empty field ever stands before filled ones.
TEST_F(XRayDevicePanelsTest, AKeyHasOneFieldFoundOnlyAsWritten)
{
    EXPECT_FALSE(strip_->AddPanel("", "nothing"));
    EXPECT_TRUE(strip_->AddPanel("PROBE", "Probe sensor"));
    EXPECT_FALSE(strip_->AddPanel("PROBE", "again"));
    EXPECT_TRUE(strip_->AddPanel("probe", "<b>other</b>"));
    ASSERT_EQ(2, strip_->PanelCount());
    EXPECT_EQ(strip_->PanelAt(0), strip_->FindPanel("PROBE"));
    EXPECT_EQ(strip_->PanelAt(1), strip_->FindPanel("probe"));
    EXPECT_EQ(nullptr, strip_->FindPanel("Probe"));
    EXPECT_EQ("Probe sensor", strip_->PanelAt(0)->text().toStdString());
    // A name from a module is text, not markup.
    EXPECT_EQ(Qt::PlainText, strip_->PanelAt(1)->textFormat());
    EXPECT_TRUE(strip_->PanelAt(0)->font().bold());

    QLabel* first = strip_->PanelAt(0);
    first->setAutoFillBackground(true);
    strip_->Clear();
    ASSERT_EQ(1, strip_->PanelCount());
    EXPECT_EQ(first, strip_->PanelAt(0));
    EXPECT_EQ("", first->text().toStdString());
    EXPECT_FALSE(first->autoFillBackground());
    EXPECT_EQ(nullptr, strip_->FindPanel("PROBE"));
    EXPECT_TRUE(strip_->AddPanel("PAN", "Pan unit"));
    ASSERT_EQ(1, strip_->PanelCount());
    EXPECT_EQ("Pan unit", strip_->PanelAt(0)->text().toStdString());
}

}  // namespace
}  // namespace orbenta
