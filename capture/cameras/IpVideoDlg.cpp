/*
 * Lets the user edit a camera's address and tune its picture, with the camera's own view as the
 * preview. A scroll bar that moves marks its value as changed, and a timer carries the marked
 * values to the control, so dragging does not recompute the picture at each step. The control is
 * known only while Open runs; Open also puts the earlier adjustments back on Cancel. The address
 * is not given to the control here: the caller reads it from Url.
 */
#include "capture/cameras/IpVideoDlg.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "foundation/ui/DialogParts.h"

namespace orbenta {

namespace {

// The order must match Bars() and the name and caption lists in the constructor, since one index
// serves them all. Index has to be below 4.
int32_t& ValueOf(TPictureAdjustments& Adjustments, size_t Index)
{
    int32_t* values[] = {&Adjustments.Contrast, &Adjustments.Brightness, &Adjustments.Saturation, &Adjustments.Sharpness};
    return *values[Index];
}

}  // namespace

TIpVideoForm::TIpVideoForm(QWidget* Owner)
    : QDialog(Owner), URLEdit(new QLineEdit(this)), sbContrast(new QScrollBar(Qt::Horizontal, this)),
      sbBrightness(new QScrollBar(Qt::Horizontal, this)), sbSaturation(new QScrollBar(Qt::Horizontal, this)),
      sbSharpness(new QScrollBar(Qt::Horizontal, this)), ValueChangeTimer(new QTimer(this))
{
    setWindowTitle("IP Video");
    URLEdit->setObjectName("URLEdit");
    ValueChangeTimer->setObjectName("ValueChangeTimer");
    ValueChangeTimer->setInterval(2000);
    connect(ValueChangeTimer, &QTimer::timeout, this, &TIpVideoForm::ApplyChanged);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("URL:", this), 0, 0);
    grid->addWidget(URLEdit, 0, 1, 1, 2);
    auto* configure = new QPushButton("Configure...", this);
    configure->setObjectName("ConfigureBtn");
    connect(configure, &QPushButton::clicked, this, &TIpVideoForm::Configure);
    grid->addWidget(configure, 0, 3);
    const char* names[] = {"sbContrast", "sbBrightness", "sbSaturation", "sbSharpness"};
    const char* captions[] = {"Contrast", "Brightness", "Saturation", "Sharpness"};
    for (size_t i = 0; i < 4; ++i) {
        QScrollBar* bar = Bars()[i];
        bar->setObjectName(names[i]);
        bar->setRange(0, 255);
        bar->setMinimumWidth(200);
        values_[i] = new QLabel(this);
        values_[i]->setObjectName(QString(names[i]).mid(2) + "Value");
        auto* reset = new QPushButton("Default", this);
        reset->setObjectName(QString(names[i]).mid(2) + "DefaultBtn");
        connect(reset, &QPushButton::clicked, this, &TIpVideoForm::SetDefaults);
        connect(bar, &QScrollBar::valueChanged, this, [this, i](int Value) {
            values_[i]->setNum(Value);
            // Outside Open there is no camera to compare with, so a moving bar updates its label
            // and nothing else.
            if (control_ == nullptr) return;
            TPictureAdjustments current = control_->Adjustments();
            if (Value != ValueOf(current, i)) changed_[i] = true;
        });
        const int row = int(i) + 1;
        grid->addWidget(new QLabel(captions[i], this), row, 0);
        grid->addWidget(bar, row, 1);
        grid->addWidget(values_[i], row, 2);
        grid->addWidget(reset, row, 3);
    }
    QDialogButtonBox* buttons = OkCancelButtons(*this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
}

bool TIpVideoForm::Open(TIpVideoCtrl& Control)
{
    control_ = &Control;
    URLEdit->setText(QString::fromStdString(NormaliseIpVideoUrl(Control.Url())));
    kept_ = Control.Adjustments();
    // control_ is already set, but the bars take the camera's own values, so they are not marked
    // as changed. Clearing changed_ afterwards also removes marks left from an earlier run.
    for (size_t i = 0; i < 4; ++i) Bars()[i]->setValue(ValueOf(kept_, i));
    changed_ = {};
    ValueChangeTimer->start();
    const bool ok = exec() == QDialog::Accepted;
    ValueChangeTimer->stop();
    // Undoes whatever the timer has already applied.
    if (!ok) Control.SetAdjustments(kept_);
    control_ = nullptr;
    return ok;
}

std::string TIpVideoForm::Url() const { return NormaliseIpVideoUrl(URLEdit->text().trimmed().toStdString()); }

void TIpVideoForm::ApplyChanged()
{
    if (control_ == nullptr) return;
    TPictureAdjustments values = control_->Adjustments();
    for (size_t i = 0; i < 4; ++i) {
        if (!changed_[i]) continue;
        // The bar is read at the tick, so any number of moves since the last one costs a single
        // update for that value.
        ValueOf(values, i) = Bars()[i]->value();
        control_->SetAdjustments(values);
        changed_[i] = false;
    }
}

void TIpVideoForm::SetDefaults()
{
    // Going through the bars lets valueChanged update the labels and set the marks; the camera
    // follows at the next tick.
    sbBrightness->setValue(128);
    sbContrast->setValue(128);
    sbSaturation->setValue(128);
    sbSharpness->setValue(0);
}

void TIpVideoForm::Configure()
{
    const std::string url = Url();
    if (url.empty()) return;
    QDesktopServices::openUrl(QUrl(QString::fromStdString(url + "/Simple/index.htm")));
}

}  // namespace orbenta
