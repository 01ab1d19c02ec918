/*
 * Builds the page with a label, a path edit and a browse button, and moves the path between the
 * edit and a TObXdbSettings object. The base class calls SettingsToControls and
 * ControlsToSettings; the folder dialog changes only the edit, so a chosen folder reaches the
 * settings with the next ControlsToSettings.
 */
#include "storage/xdb/ui/ObXDbCfgFrame.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "foundation/lang/HvxLang.h"
#include "storage/xdb/ObXdbSettings.h"

namespace orbenta {

namespace {

const char* const SelectFolderCaption = "Select database directory";

QString Q(const std::string& Text)
{
    return QString::fromStdString(Text);
}

}  // namespace

// The widgets get this page as their parent, so Qt deletes them with it.
TObXdbCfgFrame::TObXdbCfgFrame(QWidget* Owner)
    : TObjectSettingsFrame(Owner),
      DbPathLabel(new QLabel(Q(GetLangStr(361)), this)),
      DbPathEdit(new QLineEdit(this)),
      SelectDbPathBtn(new QToolButton(this))
{
    DbPathLabel->setObjectName("DbPathLabel");
    DbPathEdit->setObjectName("DbPathEdit");
    SelectDbPathBtn->setObjectName("SelectDbPathBtn");
    DbPathLabel->setBuddy(DbPathEdit);
    SelectDbPathBtn->setIcon(QIcon::fromTheme("folder-open"));
    SelectDbPathBtn->setToolTip(SelectFolderCaption);
    // The button shows only an icon, so screen readers need a name for it.
    SelectDbPathBtn->setAccessibleName(SelectFolderCaption);

    auto* layout = new QGridLayout(this);
    layout->addWidget(DbPathLabel, 0, 0);
    layout->addWidget(DbPathEdit, 0, 1);
    layout->addWidget(SelectDbPathBtn, 0, 2);
    // The empty row 1 takes the spare height and keeps the controls at the top.
    layout->setRowStretch(1, 1);
    connect(SelectDbPathBtn, &QToolButton::clicked, this, [this] { SelectDbPathBtnClick(); });
}

void TObXdbCfgFrame::SettingsToControls()
{
    // With no settings, or settings of another type, the cast gives null and the edit keeps its
    // text.
    if (auto* settings = dynamic_cast<TObXdbSettings*>(Settings())) DbPathEdit->setText(Q(settings->DbPath));
}

void TObXdbCfgFrame::ControlsToSettings()
{
    if (auto* settings = dynamic_cast<TObXdbSettings*>(Settings())) settings->DbPath = DbPathEdit->text().toStdString();
}

void TObXdbCfgFrame::DbPathChosen(const std::string& Folder)
{
    if (!Folder.empty()) DbPathEdit->setText(Q(Folder));
}

void TObXdbCfgFrame::SelectDbPathBtnClick()
{
    // The dialog is modal: the call returns only once it is closed, with an empty string on
    // cancel.
    DbPathChosen(QFileDialog::getExistingDirectory(this, SelectFolderCaption, DbPathEdit->text(),
                                                   QFileDialog::ShowDirsOnly)
                     .toStdString());
}

}  // namespace orbenta
