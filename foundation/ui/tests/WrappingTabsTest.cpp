// The wrapping page control: at a width too narrow for one row every tab stays visible and whole
// on further rows, without overlapping another; clicks and the arrow keys choose pages, and the
// current page's tab stays pressed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <vector>

#include "foundation/ui/WrappingTabs.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta {
namespace {

class WrappingTabsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"General", "Printing", "Printer profiles", "Foot pedal", "Scanners", "Waiting room",
                                 "Auto-import", "Video", "X-ray drivers"}) {
            auto* page = new QLabel(name);
            page->setObjectName(QString(name).remove(' '));
            tabs.addTab(page, name);
        }
        tabs.OnCurrentChanged = [this](int Index) { changes.push_back(Index); };
    }
    std::vector<QRect> TabRects() const
    {
        std::vector<QRect> rects;
        for (int i = 0; i < tabs.count(); ++i)
            rects.push_back(QRect(tabs.tabButton(i)->mapTo(&tabs, QPoint(0, 0)), tabs.tabButton(i)->size()));
        return rects;
    }

    QApplication& app = orbenta::testing::TestApp();
    TWrappingTabs tabs;
    std::vector<int> changes;
};

TEST_F(WrappingTabsTest, AtANarrowWidthEveryTabShowsWholeOnMoreRows)
{
    tabs.resize(tabs.tabButton(0)->sizeHint().width() * 3, 300);
    tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
    const std::vector<QRect> rects = TabRects();
    int rows = 0, lastTop = -1;
    for (size_t i = 0; i < rects.size(); ++i) {
        SCOPED_TRACE(tabs.tabText(int(i)).toStdString());
        EXPECT_TRUE(tabs.tabButton(int(i))->isVisible());
        EXPECT_TRUE(tabs.rect().contains(rects[i]));
        EXPECT_GE(rects[i].width(), tabs.tabButton(int(i))->sizeHint().width()) << "the name is cut";
        for (size_t j = 0; j < i; ++j) EXPECT_FALSE(rects[i].intersects(rects[j])) << tabs.tabText(int(j)).toStdString();
        if (rects[i].top() != lastTop) ++rows;
        lastTop = rects[i].top();
    }
    EXPECT_GT(rows, 1);
    // The pages lie below the last row of tabs.
    EXPECT_GT(tabs.currentWidget()->mapTo(&tabs, QPoint(0, 0)).y(), rects.back().bottom());
}

TEST_F(WrappingTabsTest, ClicksAndArrowKeysChooseThePageAndItsTabStaysPressed)
{
    tabs.resize(240, 300);
    tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
    EXPECT_EQ(0, tabs.currentIndex());
    EXPECT_TRUE(tabs.tabButton(0)->isChecked());

    QTest::mouseClick(tabs.tabButton(5), Qt::LeftButton);
    EXPECT_EQ(5, tabs.currentIndex());
    EXPECT_EQ("Waitingroom", tabs.currentWidget()->objectName().toStdString());
    EXPECT_TRUE(tabs.tabButton(5)->isChecked());
    EXPECT_FALSE(tabs.tabButton(0)->isChecked());

    tabs.tabButton(5)->setFocus();
    QTest::keyClick(tabs.tabButton(5), Qt::Key_Right);
    EXPECT_EQ(6, tabs.currentIndex());
    EXPECT_TRUE(tabs.tabButton(6)->hasFocus());
    QTest::keyClick(tabs.tabButton(6), Qt::Key_Left);
    QTest::keyClick(tabs.tabButton(5), Qt::Key_Left);
    EXPECT_EQ(4, tabs.currentIndex());
    // At the ends the keys stay on the first and the last tab.
    tabs.setCurrentIndex(8);
    tabs.tabButton(8)->setFocus();
    QTest::keyClick(tabs.tabButton(8), Qt::Key_Right);
    EXPECT_EQ(8, tabs.currentIndex());
    EXPECT_TRUE(tabs.tabButton(8)->isChecked());

    tabs.setCurrentWidget(tabs.widget(1));
    EXPECT_TRUE(tabs.tabButton(1)->isChecked());
    EXPECT_EQ((std::vector<int>{5, 6, 5, 4, 8, 1}), changes);
    EXPECT_EQ("Printing", tabs.tabText(1).toStdString());
}

}  // namespace
}  // namespace orbenta
