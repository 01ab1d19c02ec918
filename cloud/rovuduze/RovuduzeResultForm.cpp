/*
 * Builds the result dialog and fills it from an analysis. ShowResult calls Fill and then runs the
 * dialog modally, so it returns once the user has closed it. Fill can be called again, since it
 * sets the texts and the picture anew. The form keeps no reference to the analysis, the settings
 * or the JPEG bytes after Fill.
 */
#include "cloud/rovuduze/RovuduzeResultForm.h"

#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "cloud/rovuduze/RovuduzeApiData.h"
#include "cloud/rovuduze/RovuduzeFormTexts.h"
#include "cloud/rovuduze/RovuduzeResultTexts.h"
#include "foundation/lang/HvxLangIntf.h"

namespace orbenta {

namespace {

constexpr int32_t CloseTextId = 371;

}  // namespace

TRovuduzeResultForm::TRovuduzeResultForm(QWidget* Owner)
    : QDialog(Owner),
      StatusLabel(NewPlainLabel(this, "StatusLabel")),
      RiskLevelLabel(NewPlainLabel(this, "RiskLevelLabel")),
      YourValueLabel(NewPlainLabel(this, "YourValueLabel")),
      YourValueValueLabel(NewPlainLabel(this, "YourValueValueLabel")),
      ImagePanel(new QWidget(this)),
      Image(NewPlainLabel(ImagePanel, "Image")),
      CloseBtn(new QPushButton(this))
{
    setObjectName("RovuduzeResultForm");
    setWindowTitle("Rovuduze result");
    StatusLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    ImagePanel->setObjectName("ImagePanel");
    ImagePanel->setStyleSheet("background-color: black;");
    Image->setAlignment(Qt::AlignCenter);
    auto* panelLayout = new QVBoxLayout(ImagePanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(Image);
    ImagePanel->setMinimumSize(400, 300);
    CloseBtn->setObjectName("CloseBtn");
    // ShowResult drops the result of exec, so closing the dialog another way makes no difference
    // to its caller.
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(StatusLabel);
    layout->addWidget(RiskLevelLabel);
    auto* value = new QHBoxLayout;
    value->addWidget(YourValueLabel);
    value->addWidget(YourValueValueLabel, 1);
    layout->addLayout(value);
    layout->addWidget(ImagePanel, 1);
    layout->addWidget(CloseBtn, 0, Qt::AlignHCenter);
}

void TRovuduzeResultForm::Fill(const THvxLangIntf* Lang, const TRovuduzeSettings& Settings,
                               const TRovuduzeOpAnalysis& Analysis, const std::string& Jpeg)
{
    YourValueLabel->setText(ServiceText(Settings.Text("opAnalysis.DONE.explanation.chart.legend.yourValue")));
    StatusLabel->setText(
        ServiceText(Settings.Text("opAnalysis.data.status") + ": " + RovuduzeStatusLabel(Settings, Analysis)));
    RiskLevelLabel->setText(ServiceText(RovuduzeRiskLevelLabel(Settings, Analysis)));
    YourValueValueLabel->setText(ServiceText(RovuduzeValueText(Analysis)));
    CloseBtn->setText(QString::fromStdString(ProgramText(Lang, CloseTextId)));
    QPixmap picture;
    // Bytes that do not decode leave the picture null; the label is then cleared, so that a
    // picture from an earlier Fill does not stay.
    picture.loadFromData(reinterpret_cast<const uchar*>(Jpeg.data()), static_cast<uint>(Jpeg.size()), "JPG");
    // Scaled to the panel's minimum of 400 by 300, because the panel's real size is not settled
    // before the dialog is first laid out. A picture of 30 by 20 is enlarged to 400 by about 266:
    // the width reaches its limit first.
    Image->setPixmap(picture.isNull() ? QPixmap()
                                      : picture.scaled(ImagePanel->minimumSize(), Qt::KeepAspectRatio,
                                                       Qt::SmoothTransformation));
}

void TRovuduzeResultForm::ShowResult(const THvxLangIntf* Lang, const TRovuduzeSettings& Settings,
                                     const TRovuduzeOpAnalysis& Analysis, const std::string& Jpeg)
{
    Fill(Lang, Settings, Analysis, Jpeg);
    exec();
}

}  // namespace orbenta
