/*
 * Builds the list of import sources and reports the chosen one as a row and as a number. Fill adds
 * each row together with its number, so a row is also the index into numbers_. OK and a double
 * click both end in accept, which does nothing without a selection.
 */
#include "acquisition/config/filedlg/XrayImportDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "acquisition/manager/XRayModuleManager.h"
#include "foundation/ui/DialogParts.h"
#include "platform/rtl/Format.h"

namespace orbenta {

namespace {

// Shared by the entries that aren't a module's own, so SelectedIndex has to tell them apart: row 0
// is all devices, row 1 the first profile. It differs from the -1 that SelectedNumber gives
// without a selection.
constexpr int kOwnEntry = -2;

}  // namespace

TXrayImportDlg::TXrayImportDlg(QWidget* Parent, TShowHelp ShowHelp) : QDialog(Parent)
{
    setObjectName("XrayImportDlg");
    setWindowTitle(QStringLiteral("?Import devices"));
    Label = new QLabel(QStringLiteral("?Select the source from where to import"), this);
    lbImportSources = new QListWidget(this);
    lbImportSources->setObjectName("lbImportSources");
    OKBtn = DialogButton("dialog-ok", QStringLiteral("?&OK"), "OKBtn", this);
    OKBtn->setDefault(true);
    CancelBtn = DialogButton("dialog-cancel", QStringLiteral("?Cancel"), "CancelBtn", this);
    HelpBtn = MakeHelpButton(QStringLiteral("?&Help"), std::move(ShowHelp), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label);
    layout->addWidget(lbImportSources, 1);
    layout->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(lbImportSources, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

void TXrayImportDlg::Fill(TMxXRayModuleManager& Manager, int ProfileIndex)
{
    lbImportSources->clear();
    numbers_.clear();
    auto add = [this](const std::string& Text, int Number) {
        // Module status texts come from outside the program: shown as they are.
        lbImportSources->addItem(QString::fromStdString(Text));
        numbers_.push_back(Number);
    };
    add("Orbenta all devices", kOwnEntry);
    for (int i = 1; i <= TMxXRayModuleManager::InformCount; ++i) add("Orbenta devices for profile " + std::to_string(i), kOwnEntry);
    for (int i = 0; i < Manager.GetModuleCount(); ++i) {
        const std::string status = Manager.GetModule(i)->GetStatusText();
        // The status is joined on outside Format, so a percent sign in it is not read as a
        // placeholder. Modules without a status get no row, which is why i is stored: with four
        // profiles and a status only from module 2, row 5 has number 2. ProfileIndex counts from 0
        // and is shown from 1.
        if (!status.empty()) add(status + Format(" (to profile %d)", ProfileIndex + 1), i);
    }
}

int TXrayImportDlg::SelectedIndex() const
{
    const QList<QListWidgetItem*> selected = lbImportSources->selectedItems();
    return selected.isEmpty() ? -1 : lbImportSources->row(selected.first());
}

int TXrayImportDlg::SelectedNumber() const
{
    const int index = SelectedIndex();
    return index >= 0 && index < static_cast<int>(numbers_.size()) ? numbers_[static_cast<size_t>(index)] : -1;
}

void TXrayImportDlg::accept()
{
    if (SelectedIndex() >= 0) QDialog::accept();
}

}  // namespace orbenta
