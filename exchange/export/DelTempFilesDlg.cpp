/*
 * Shows the regular files of one folder in a sorted list, from which the user can delete a
 * selection or start an import of the folder. The list is read from disk at each show, and the
 * item texts are the full paths that deletion later uses, so no separate record of the files is
 * kept. Files named through SetPreselectedFiles before the dialog shows come up selected. Erase
 * and Close end the dialog with their own result codes, while Import leaves it open.
 */
#include "exchange/export/DelTempFilesDlg.h"

#include <QDialogButtonBox>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <utility>

#include "foundation/lang/HvxLang.h"
#include "foundation/settings/ObSettingsMgrIntf.h"

namespace orbenta {

namespace {

QString DelTempText(int32_t Id) { return QString::fromStdString(GetLangStr(Id)); }

}  // namespace

Tdeltempfilesdlg::Tdeltempfilesdlg(QWidget* Parent, const std::string& Folder,
                                   std::function<void(const std::string&)> Import,
                                   std::function<bool(const std::string&)> Offered)
    : QDialog(Parent), folder_(Folder), import_(std::move(Import)), offered_(std::move(Offered))
{
    setObjectName("deltempfilesdlg");
    setWindowTitle(DelTempText(599));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(DelTempText(614), this);
    label->setObjectName("delfileslabel");
    layout->addWidget(label);
    tempfileslb_ = new QListWidget(this);
    tempfileslb_->setObjectName("tempfileslb");
    tempfileslb_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tempfileslb_->setSortingEnabled(true);
    label->setBuddy(tempfileslb_);
    layout->addWidget(tempfileslb_);

    auto* buttons = new QDialogButtonBox(this);
    // ActionRole buttons do not close a QDialog by themselves, so the click handlers decide when
    // it ends. Auto-default is off so that focus on another button does not take the Enter key
    // from Import.
    const auto add = [&](const char* Name, const QString& Text, const char* Icon) {
        QPushButton* button = buttons->addButton(Text, QDialogButtonBox::ActionRole);
        button->setObjectName(Name);
        button->setIcon(QIcon::fromTheme(Icon));
        button->setAutoDefault(false);
        return button;
    };
    QPushButton* erase = add("eraseallbtn", DelTempText(601), "edit-delete");
    QPushButton* selectAll = add("selectallbtn", DelTempText(600), "edit-select-all");
    QPushButton* import = add("importbtn", DelTempText(16) + "...", "document-open");
    import->setDefault(true);
    QPushButton* closeBtn = add("closebtn", DelTempText(371), "window-close");
    layout->addWidget(buttons);

    connect(erase, &QPushButton::clicked, this, [this] {
        EraseSelected();
        done(ResultErase);
    });
    connect(selectAll, &QPushButton::clicked, tempfileslb_, &QListWidget::selectAll);
    connect(import, &QPushButton::clicked, this, [this] {
        if (import_) import_(folder_);
    });
    // Close keeps the files: what the user has not imported yet stays for later.
    connect(closeBtn, &QPushButton::clicked, this, [this] { done(ResultClose); });
    if (ObSettingsMgr != nullptr) ObSettingsMgr->LoadFormPlacement(this, 0, 0);
}

Tdeltempfilesdlg::~Tdeltempfilesdlg()
{
    if (ObSettingsMgr != nullptr) ObSettingsMgr->SaveFormPlacement(this);
}

void Tdeltempfilesdlg::showEvent(QShowEvent* Event)
{
    // Filling here rather than in the constructor lets files set after construction be
    // preselected, and picks up changes on disk when the dialog is shown again.
    FillList();
    QDialog::showEvent(Event);
}

void Tdeltempfilesdlg::FillList()
{
    tempfileslb_->clear();
    std::error_code error;
    // With the error_code forms a missing or unreadable folder gives an empty list instead of an
    // exception, and a failing step ends the listing with what was found so far.
    for (std::filesystem::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
        // Files only: subfolders, and what links point at, are not the hand-over's.
        std::error_code kindError;
        if (it->symlink_status(kindError).type() != std::filesystem::file_type::regular) continue;
        if (offered_ && !offered_(it->path().string())) continue;
        tempfileslb_->addItem(QString::fromStdString(it->path().string()));
    }
    // Selection waits until the sorted list is complete. The match is on the exact path text, so
    // "/tmp/p/a.png" does not select an item "/tmp/p/./a.png".
    for (int i = 0; i < tempfileslb_->count(); ++i) {
        QListWidgetItem* item = tempfileslb_->item(i);
        if (std::find(preselected_.begin(), preselected_.end(), item->text().toStdString()) == preselected_.end())
            continue;
        item->setSelected(true);
        // The Current flag moves the current item without touching the selection, so items
        // selected earlier in the loop stay selected.
        tempfileslb_->setCurrentItem(item, QItemSelectionModel::Current);
    }
}

void Tdeltempfilesdlg::EraseSelected()
{
    for (const QListWidgetItem* item : tempfileslb_->selectedItems()) {
        // A file that cannot be deleted stays, without a message.
        std::error_code ignored;
        std::filesystem::remove(item->text().toStdString(), ignored);
    }
}

}  // namespace orbenta
