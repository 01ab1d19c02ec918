/*
 * Shows a framed title and bar and moves the bar for work that runs on the window's own thread.
 * The indicator's Begin, Set and End calls pass straight to Start, SetPosition and Close and
 * ignore their Sender. TInstalledProgress puts the dialog into the application core's indicator
 * slot and the earlier indicator back afterwards.
 */
#include "settings_ui/tools/ProgressDlg.h"

#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace orbenta {

TProgressDlg::TProgressDlg(QWidget* Parent) : QDialog(Parent)
{
    setObjectName("ProgressDlg");
    auto* panel = new QFrame(this);
    panel->setFrameShape(QFrame::StyledPanel);
    lbTitle = new QLabel(panel);
    lbTitle->setObjectName("lbTitle");
    lbTitle->setTextFormat(Qt::PlainText);
    ProgressBar = new QProgressBar(panel);
    ProgressBar->setObjectName("ProgressBar");
    ProgressBar->setMinimumWidth(300);
    auto* inner = new QVBoxLayout(panel);
    inner->addWidget(lbTitle);
    inner->addWidget(ProgressBar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
}

void TProgressDlg::Start(const std::string& Text, int32_t Minimum, int32_t Maximum)
{
    lbTitle->setText(QString::fromStdString(Text));
    // A Total of 0 arrives as the range 0 to 0, which Qt draws as a busy bar.
    ProgressBar->setRange(Minimum, Maximum);
    ProgressBar->setValue(0);
    show();
    // Work that keeps the event loop waiting would leave the new window unpainted, so it is drawn
    // here.
    repaint();
}

void TProgressDlg::Step() { ProgressBar->setValue(ProgressBar->value() + 1); }

void TProgressDlg::SetPosition(int32_t Value)
{
    ProgressBar->setValue(Value);
    repaint();
}

void TProgressDlg::Close() { close(); }

HRESULT TProgressDlg::QueryInterface(const TGUID& iid, void** obj)
{
    return QueryInterfaceOf<IProgressIndicator>(this, iid, obj);
}

void TProgressDlg::BeginProgress(TObject*, const std::string& Text, int32_t Total) { Start(Text, 0, Total); }

void TProgressDlg::EndProgress(TObject*) { Close(); }

void TProgressDlg::SetProgress(TObject*, int32_t Position) { SetPosition(Position); }

TInstalledProgress::TInstalledProgress(TProgressDlg& Dialog) : core_(ApplicationBaseCore)
{
    if (core_ == nullptr) return;
    // Nested installations must end in reverse order, since each restores what it found.
    previous_ = core_->ProgressIndicator;
    core_->ProgressIndicator = IntfPtr<IProgressIndicator>(static_cast<IProgressIndicator*>(&Dialog));
}

TInstalledProgress::~TInstalledProgress()
{
    if (core_ != nullptr) core_->ProgressIndicator = previous_;
}

}  // namespace orbenta
