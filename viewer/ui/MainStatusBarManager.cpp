/*
 * Fills a Qt status bar with a fixed row of panels and turns the window's calls into changes of
 * their text, width or progress. The constructor adds the panels through AddTextPanel and marks
 * each with the property "obStatusPanel", by which a later manager on the same bar finds and
 * deletes them. The bar owns the panels and this class keeps plain pointers, so a manager must not
 * be used once its bar is gone or another manager has taken the bar over.
 */
#include "viewer/ui/MainStatusBarManager.h"

#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>

#include <utility>

namespace orbenta {

namespace {

constexpr int RoleTextId = 1929;

// Auto-size panels take the width of their text; the others keep the width given.
void SetPanelWidth(QWidget* Panel, int Width, bool AutoSize)
{
    // setFixedWidth sets both the minimum and the maximum, so both have to be undone here;
    // otherwise a role panel once fixed at 0 could not come back.
    if (AutoSize) {
        Panel->setMinimumWidth(0);  // the text's own width, not less
        Panel->setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
        Panel->setFixedWidth(Width);
    }
}

}  // namespace

TMainStatusBarManager::TMainStatusBarManager(QStatusBar* Bar, TLangText LangText)
    : bar_(Bar), langText_(std::move(LangText))
{
    // Only marked direct children go, which spares the bar's own parts and widgets added by
    // others. removeWidget merely takes a widget out of the bar, so the delete is needed too.
    for (QWidget* old : bar_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (old->property("obStatusPanel").toBool()) {
            bar_->removeWidget(old);
            delete old;
        }
    }
    progress_ = new QProgressBar(bar_);
    progress_->setObjectName("ProgressPanel");
    progress_->setProperty("obStatusPanel", true);
    progress_->setTextVisible(false);
    progress_->setFixedWidth(145);
    bar_->addWidget(progress_);
    status_ = AddTextPanel("StatusTextPanel", 20, true, 1);
    // The stretching panel takes what the others leave; a long text must not squeeze them.
    status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    user_ = AddTextPanel("UserPanel", 0, true);
    // Starts at width 0 and stays invisible, even with a text set, until ShowRolePanel(true).
    role_ = AddTextPanel("RolePanel", 0, false);
    AddTextPanel("BlankPanel4", 0, false);
    AddTextPanel("BlankPanel5", 150, false);
    version_ = AddTextPanel("VersionPanel", 20, true);
    version_->setAlignment(Qt::AlignCenter);
    counter_ = AddTextPanel("ImageCounterPanel", 50, false);
    counter_->setAlignment(Qt::AlignCenter);
    // Rich text is acceptable here because SetImageCounter writes nothing but numbers, a slash or
    // "?".
    counter_->setTextFormat(Qt::RichText);
    AddTextPanel("BlankPanel8", 0, false);
    AddTextPanel("BlankPanel9", 0, false);
}

QLabel* TMainStatusBarManager::AddTextPanel(const char* Name, int Width, bool AutoSize, int Stretch)
{
    auto* panel = new QLabel(bar_);
    panel->setObjectName(Name);
    // Role names, user names and hints come from the database and the system: never markup.
    panel->setTextFormat(Qt::PlainText);
    panel->setProperty("obStatusPanel", true);
    SetPanelWidth(panel, Width, AutoSize);
    bar_->addWidget(panel, Stretch);
    return panel;
}

void TMainStatusBarManager::StartProgress(int Min, int Max, int Position)
{
    // The range comes first because QProgressBar ignores a value outside its current range: going
    // from 0-10 to 0-100, position 50 would be lost if it were set before.
    progress_->setRange(Min, Max);
    progress_->setValue(Position);
}

// A step beyond the range is ignored, not limited: at 9 of 10, a step of 3 leaves the bar at 9.
void TMainStatusBarManager::StepProgress(int Delta) { SetProgress(progress_->value() + Delta); }

void TMainStatusBarManager::SetProgress(int Position)
{
    progress_->setValue(Position);
    bar_->repaint();
}

void TMainStatusBarManager::SetStatusText(const std::string& Text) { status_->setText(QString::fromStdString(Text)); }

void TMainStatusBarManager::SetUserText(const std::string& Text) { user_->setText(QString::fromStdString(Text)); }

void TMainStatusBarManager::SetRoleText(const std::string& RoleName)
{
    role_->setText(QString::fromStdString(langText_(RoleTextId) + " " + RoleName));
}

void TMainStatusBarManager::ClearRoleText() { role_->clear(); }

void TMainStatusBarManager::ShowRolePanel(bool On)
{
    if (On)
        SetPanelWidth(role_, 0, true);
    else
        SetPanelWidth(role_, 0, false);
}

void TMainStatusBarManager::SetVersionText(const std::string& Text) { version_->setText(QString::fromStdString(Text)); }

void TMainStatusBarManager::SetImageCounter(int Number, int Total)
{
    if (Number < 0) {
        counter_->setText("?");
        return;
    }
    const QString text = Total <= 0 ? QString::number(Number) : QString("%1/%2").arg(Number).arg(Total);
    counter_->setText(text);
    const int width = counter_->fontMetrics().horizontalAdvance(text) + 25;
    // The minimum width is compared as well, since the actual width can match before this size was
    // ever fixed. Skipping an equal width avoids a new layout for each image.
    if (counter_->width() != width || counter_->minimumWidth() != width) counter_->setFixedWidth(width);
}

}  // namespace orbenta
