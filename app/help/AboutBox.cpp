#include "app/help/AboutBox.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/lang/HvxLang.h"
#include "foundation/system/VersionStrings.h"
#include "platform/win/ProgramFiles.h"

namespace orbenta {

namespace {

// The installation's own logo file. Asked of the icon theme, it would be found only where the
// installation's icons are searched, and the lookup reads hicolor's whole index before the
// start-up picture shows.
QIcon ProgramLogo()
{
    const QString file = QString::fromStdString(ProgramDataFolder() + "/orbenta.svg");
    return QFileInfo::exists(file) ? QIcon(file) : QApplication::windowIcon();
}

// Plain text keeps markup characters in the texts from being interpreted. A PointSize of 0 keeps
// the inherited font size.
QLabel* InfoLabel(QWidget* Parent, const char* Name, const std::string& Text, int PointSize = 0, bool Bold = false)
{
    auto* label = new QLabel(Parent);
    label->setObjectName(Name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    label->setText(QString::fromStdString(Text));
    QFont font = label->font();
    if (PointSize > 0) font.setPointSize(PointSize);
    font.setBold(Bold);
    label->setFont(font);
    return label;
}

}  // namespace

TAboutFrame::TAboutFrame(const TObVersionStrings& Version, QWidget* Parent) : QWidget(Parent)
{
    setObjectName("AboutFrame");
    setFixedSize(526, 470);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);

    HvxLogoBtn = new QToolButton(this);
    HvxLogoBtn->setObjectName("HvxLogoBtn");
    HvxLogoBtn->setAutoRaise(true);
    HvxLogoBtn->setIcon(ProgramLogo());
    HvxLogoBtn->setIconSize(QSize(128, 128));
    HvxLogoBtn->setCursor(Qt::PointingHandCursor);

    ProdNameLabel = InfoLabel(this, "ProdNameLabel", Version.GetVersionText(), 18, true);
    ProdVersionLabel = InfoLabel(this, "ProdVersionLabel", Version.GetVersionBuildText());
    UDILabel = InfoLabel(this, "UDILabel", Version.GetEditionName());
    CopyrightLabel = InfoLabel(this, "CopyrightLabel", std::string("Copyright © 2026 the Orbenta developers.") + " " +
                                                           "All rights reserved.");
    CommentsLabel = InfoLabel(this, "CommentsLabel", GetLangStr(270));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(HvxLogoBtn, 0, Qt::AlignHCenter);
    for (QLabel* label : {ProdNameLabel, ProdVersionLabel, UDILabel, CopyrightLabel, CommentsLabel}) {
        layout->addWidget(label);
        label->installEventFilter(this);
    }
    layout->addStretch();
}

// Returning true ends the press here. A label would otherwise pass it up to the frame, whose
// mousePressEvent would call OnMouseDown a second time.
bool TAboutFrame::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() == QEvent::MouseButtonPress && qobject_cast<QLabel*>(Watched)) {
        if (OnMouseDown) OnMouseDown();
        return true;
    }
    return QWidget::eventFilter(Watched, Event);
}

void TAboutFrame::mousePressEvent(QMouseEvent* Event)
{
    Event->accept();
    if (OnMouseDown) OnMouseDown();
}

TAboutBox::TAboutBox(const TObVersionStrings& Version, QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
{
    setObjectName("AboutBox");
    setWindowTitle(QString::fromStdString(GetLangStr(131) + " " + "Orbenta"));
    Frame = new TAboutFrame(Version, this);
    AdvProgress = new QProgressBar(this);
    AdvProgress->setObjectName("AdvProgress");
    AdvProgress->setFixedHeight(12);
    AdvProgress->setTextVisible(false);
    AdvProgress->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Frame);
    layout->addWidget(AdvProgress);
    // Room for the bar is kept while it is hidden, so showing it does not resize the dialog: 526
    // by 470 + 1 + 12 = 483. The sizes are valid before the first show because both were fixed
    // above.
    setFixedSize(Frame->width(), Frame->height() + 1 + AdvProgress->height());

    AutoCloseTimer = new QTimer(this);
    AutoCloseTimer->setObjectName("AutoCloseTimer");
    AutoCloseTimer->setInterval(2500);
    AutoCloseTimer->setSingleShot(true);
    connect(AutoCloseTimer, &QTimer::timeout, this, &TAboutBox::AutoCloseTimerTimer);
    Frame->OnMouseDown = [this] { reject(); };
}

// The value has to be set to 0: a fresh QProgressBar reports -1, which AutoCloseTimerTimer would
// take for progress under way.
void TAboutBox::SetProgressMax(int32_t Max)
{
    AdvProgress->setMaximum(Max);
    AdvProgress->show();
    AdvProgress->setValue(0);
}

// QProgressBar ignores a position outside its range, so the bar then stays where it was.
void TAboutBox::SetProgressPosition(int32_t Position) { AdvProgress->setValue(Position); }

int32_t TAboutBox::GetProgressPosition() const { return AdvProgress->value(); }

void TAboutBox::HideProgress() { AdvProgress->hide(); }

// repaint draws at once, without waiting for the event loop.
void TAboutBox::RefreshInfo() { Frame->repaint(); }

void TAboutBox::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    repaint();
    if (NonModal) AutoCloseTimer->start();
    else AdvProgress->hide();
}

// A key without Shift, Ctrl or Alt closes the box; combinations with them go on to QDialog.
void TAboutBox::keyPressEvent(QKeyEvent* Event)
{
    if ((Event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0) {
        reject();
        return;
    }
    QDialog::keyPressEvent(Event);
}

void TAboutBox::mousePressEvent(QMouseEvent* Event)
{
    Event->accept();
    reject();
}

void TAboutBox::AutoCloseTimerTimer()
{
    AutoCloseTimer->stop();
    // Progress under way: the start-up closes the picture when it is done.
    if (AdvProgress->isVisible() && AdvProgress->value() != 0) return;
    // A modal box ends its exec loop with Rejected. Otherwise the picture closes only while it is
    // the active window; the timer is single-shot, so a picture left open here is not tried again
    // until it is next shown. A visible bar still at 0 does not hold it open, one at 10 does.
    if (isModal()) done(QDialog::Rejected);
    else if (QApplication::activeWindow() == this) close();
}

}  // namespace orbenta
