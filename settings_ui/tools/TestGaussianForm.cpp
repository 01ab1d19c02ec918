/*
 * Builds a dialog with a radius slider and four buttons and links their signals to the handlers.
 * Moving the slider rewrites the label beside it, while Test and Reset hand true or false to the
 * callback given at construction. OK and Cancel only end the dialog with its result and do not
 * call that callback.
 */
#include "settings_ui/tools/TestGaussianForm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <utility>

#include "foundation/ui/DialogParts.h"
#include "platform/rtl/Format.h"

namespace orbenta {

// Six decimals, as the label has always shown them.
std::string GaussianRadiusText(int Position) { return Format("(%.6f)", Position / 1000.0); }

TTestGaussianForm::TTestGaussianForm(QWidget* Parent, std::function<void(bool On)> SetTestFilter)
    : QDialog(Parent), setTestFilter_(std::move(SetTestFilter))
{
    setObjectName("TestGaussianForm");
    setWindowTitle("Test Gaussian filter");
    RadiusTb = new QSlider(Qt::Horizontal, this);
    RadiusTb->setObjectName("RadiusTb");
    RadiusTb->setRange(1, 10000);
    RadiusTb->setTickInterval(1000);
    RadiusTb->setTickPosition(QSlider::TicksBelow);
    RadiusLabel = new QLabel("Radius:", this);
    RadiusLabel->setObjectName("RadiusLabel");
    RadiusValueLabel = new QLabel("(1.0)", this);
    RadiusValueLabel->setObjectName("RadiusValueLabel");
    TestBtn = DialogButton("media-playback-start", "Test", "TestBtn", this);
    ResetBtn = DialogButton("edit-undo", "Reset", "ResetBtn", this);
    OkBtn = DialogButton("dialog-ok", LangText(118), "OkBtn", this);
    CancelBtn = DialogButton("dialog-cancel", LangText(119), "CancelBtn", this);
    // Enter therefore cancels unless another button has the focus.
    CancelBtn->setDefault(true);

    auto* radius = new QHBoxLayout;
    radius->addWidget(RadiusLabel);
    radius->addWidget(RadiusTb, 1);
    radius->addWidget(RadiusValueLabel);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* made : {TestBtn, ResetBtn}) buttons->addWidget(made);
    buttons->addStretch(1);
    for (QPushButton* made : {OkBtn, CancelBtn}) buttons->addWidget(made);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(radius);
    layout->addLayout(buttons);

    // Connected after setRange, whose move of the slider from 0 up to 1 thus does not reach the
    // handler.
    connect(RadiusTb, &QSlider::valueChanged, this, [this] { RadiusTbChange(); });
    connect(TestBtn, &QPushButton::clicked, this, [this] { TestBtnClick(); });
    connect(ResetBtn, &QPushButton::clicked, this, [this] { ResetBtnClick(); });
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TTestGaussianForm::RadiusTbChange()
{
    // The division by 1000.0 keeps the fraction: position 2500 shows "(2.500000)", the lowest
    // position 1 shows "(0.001000)".
    RadiusValueLabel->setText(QString::fromStdString(GaussianRadiusText(RadiusTb->value())));
}

void TTestGaussianForm::TestBtnClick()
{
    // An empty std::function throws when called, so a form made without a callback ignores the
    // click.
    if (setTestFilter_) setTestFilter_(true);
}

void TTestGaussianForm::ResetBtnClick()
{
    if (setTestFilter_) setTestFilter_(false);
}

}  // namespace orbenta
