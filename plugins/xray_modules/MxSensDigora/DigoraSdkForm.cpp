/*
 * Lays out the detection dialog in its constructor and fills in the installation's path and
 * version through ShowInstallation. The caller ticks the boxes it expects, runs the dialog modally
 * and reads the boxes back after it is accepted. Widgets belong to their Qt parents, so the raw
 * pointers are valid only while the dialog lives.
 */
#include "plugins/xray_modules/MxSensDigora/DigoraSdkForm.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/lang/HvxLang.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta::MxSensDigora {
namespace {

// Labels are fixed to plain text because Qt otherwise guesses the format, and a folder name or
// version containing markup would be rendered instead of shown as it is.
QLabel* PlainLabel(const QString& Text, QWidget* Parent)
{
    auto* label = new QLabel(Text, Parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

TDigoraSdkForm::TDigoraSdkForm(QWidget* Owner) : QDialog(Owner)
{
    setObjectName("DigoraSdkForm");
    setWindowTitle("Soredex installation detected");
    resize(336, 248);
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    lbPath = PlainLabel("Path:", this);
    lbVersion = PlainLabel("Version:", this);
    lbPathValue = PlainLabel({}, this);
    lbPathValue->setObjectName("lbPathValue");
    lbVersionValue = PlainLabel({}, this);
    lbVersionValue->setObjectName("lbVersionValue");
    grid->addWidget(lbPath, 0, 0);
    grid->addWidget(lbPathValue, 0, 1);
    grid->addWidget(lbVersion, 1, 0);
    grid->addWidget(lbVersionValue, 1, 1);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    auto* group = new QGroupBox("Select the Soredex devices present", this);
    auto* boxes = new QVBoxLayout(group);
    // The boxes start clear, and the layout shows them in the order of the calls below.
    const auto box = [&](const char* Name, const char* Caption) {
        auto* check = new QCheckBox(Caption, group);
        check->setObjectName(Name);
        boxes->addWidget(check);
        return check;
    };
    cbFmx = box("cbFmx", "FMX");
    cbOptime = box("cbOptime", "Optime");
    cbPct = box("cbPct", "PCT");
    cbExcelD = box("cbExcelD", "Excel-D");
    cbCranexD = box("cbCranexD", "Cranex-D");
    cbCranexNovus = box("cbCranexNovus", "Cranex-Novus");
    layout->addWidget(group);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    OKBtn = new QPushButton(QString::fromStdString(GetLangStr(118)), this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QString::fromStdString(GetLangStr(119)), this);
    CancelBtn->setObjectName("CancelBtn");
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    // These end exec() with Accepted or Rejected, and DoDetectDevices goes on only with Accepted.
    // Escape also rejects, as in any QDialog.
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TDigoraSdkForm::ShowInstallation(const std::string& Folder, const std::string& Version)
{
    // Changes the display only: "/opt/a,b/" is shown as "/opt/a.b", so the label's text must not
    // be used as a path.
    lbPathValue->setText(QString::fromStdString(StringReplace(ExcludeTrailingPathDelimiter(Folder), ",", ".", rfReplaceAll)));
    lbVersionValue->setText(QString::fromStdString(Version));
}

}  // namespace orbenta::MxSensDigora
