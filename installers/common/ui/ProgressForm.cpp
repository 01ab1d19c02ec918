/*
 * Lays out a small fixed-size dialog by hand and passes the extraction's reports on to its label
 * and bar. The way back is a single flag: a click on the button sets zip_.Cancel and hides the
 * window, and the extraction has to look at the flag itself. Clicks and repaints arrive only while
 * Qt events are processed, so the extraction must let them run between its steps.
 */
#include "installers/common/ui/ProgressForm.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include "platform/ui/MainForm.h"
#include "platform/win/MessageDialog.h"

namespace orbenta {
namespace {

constexpr int kProgressClientWidth = 300;
constexpr int kProgressClientHeight = 100;
constexpr int kProgressControlWidth = 280;

}  // namespace

TProgressForm::TProgressForm(TZip& Zip, QWidget* Owner) : QDialog(Owner), zip_(Zip)
{
    setObjectName("ProgressForm");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    setWindowTitle(QApplication::applicationDisplayName());
    setFixedSize(kProgressClientWidth, kProgressClientHeight);
    const int left = (kProgressClientWidth - kProgressControlWidth) / 2;

    ProgressLabel = new QLabel(this);
    ProgressLabel->setObjectName("ProgressLabel");
    // A file name that looks like markup is shown as written; by default the label would guess the
    // format.
    ProgressLabel->setTextFormat(Qt::PlainText);
    ProgressLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    ProgressLabel->setGeometry(left, 15, kProgressControlWidth, 16);
    ProgressLabel->setText("wait ...");

    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName("ProgressBar");
    ProgressBar->setRange(0, 65535);
    ProgressBar->setTextVisible(false);
    ProgressBar->setGeometry(left, 35, kProgressControlWidth, 18);

    CancelButton = new QPushButton(QString::fromStdString(MsgDlgText("&Cancel")), this);
    CancelButton->setObjectName("CancelButton");
    CancelButton->setIcon(QIcon::fromTheme("process-stop"));
    CancelButton->setDefault(true);
    // Sized first, since the centring below needs the width the translated caption takes.
    CancelButton->adjustSize();
    CancelButton->move((kProgressClientWidth - CancelButton->width()) / 2, 60);
    connect(CancelButton, &QPushButton::clicked, this, [this] {
        zip_.Cancel = true;
        hide();
    });
}

void TProgressForm::ShowProgress()
{
    ProgressLabel->setText("wait ...");
    const QWidget* main = ApplicationMainForm();
    QRect area;
    if (main && main->isVisible())
        area = main->frameGeometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // A main window frame at (200, 150) of 800 x 600 has its centre at (599, 449); less the form's
    // own (149, 49) that gives (450, 400). Without a window or screen the area is invalid and the
    // form is not moved.
    if (area.isValid()) move(area.center() - rect().center());
    show();
}

void TProgressForm::SetProgressLabel(const std::string& Text)
{
    ProgressLabel->setText(QString::fromStdString(Text));
}

void TProgressForm::SetProgressPosition(int Position)
{
    // QProgressBar ignores a value outside 0 to 65535, so the caller scales to that range.
    ProgressBar->setValue(Position);
}

void TProgressForm::HideProgress()
{
    hide();
}

}  // namespace orbenta
