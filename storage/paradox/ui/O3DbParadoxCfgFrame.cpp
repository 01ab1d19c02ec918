/*
 * Builds the Paradox settings page and moves two folder texts between its edits and a
 * TParadoxSettings. SettingsToControls fills the edits and ControlsToSettings writes them back;
 * both do nothing when the frame's settings are missing or of another class. A folder picked with
 * the button goes through DbPathChosen into the edit only, so it reaches the settings with the
 * next ControlsToSettings.
 */
#include "storage/paradox/ui/O3DbParadoxCfgFrame.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "foundation/lang/HvxLang.h"
#include "storage/paradox/ParadoxSettings.h"

namespace orbenta {

namespace {

QString Q(const std::string& Text)
{
    return QString::fromStdString(Text);
}

// The cast gives null for a null pointer and for settings of another class, so callers test one
// result for both.
TParadoxSettings* ParadoxSettingsOf(TObjectSettings* Settings)
{
    return dynamic_cast<TParadoxSettings*>(Settings);
}

}  // namespace

TO3DbParadoxCfgFrame::TO3DbParadoxCfgFrame(QWidget* Owner)
    : TObjectSettingsFrame(Owner),
      DbPathLabel(new QLabel(Q(GetLangStr(361)), this)),
      DbPathEdit(new QLineEdit(this)),
      SelectDbPathBtn(new QToolButton(this)),
      NetPathLabel(new QLabel("NET path:", this)),
      NetPathEdit(new QLineEdit(this))
{
    setObjectName("O3DbParadoxCfgFrame");
    DbPathLabel->setObjectName("DbPathLabel");
    DbPathEdit->setObjectName("DbPathEdit");
    SelectDbPathBtn->setObjectName("SelectDbPathBtn");
    NetPathLabel->setObjectName("NetPathLabel");
    NetPathEdit->setObjectName("NetPathEdit");
    NetPathEdit->setPlaceholderText(Q(GetLangStr(1839)));
    SelectDbPathBtn->setIcon(QIcon::fromTheme("folder-open"));
    SelectDbPathBtn->setText("...");
    // Both labels lead to the database folder, as the page always did.
    DbPathLabel->setBuddy(DbPathEdit);
    NetPathLabel->setBuddy(DbPathEdit);

    auto* layout = new QGridLayout(this);
    layout->addWidget(DbPathLabel, 0, 0);
    layout->addWidget(DbPathEdit, 0, 1);
    layout->addWidget(SelectDbPathBtn, 0, 2);
    layout->addWidget(NetPathLabel, 1, 0);
    // Spans two columns, since this row has no button.
    layout->addWidget(NetPathEdit, 1, 1, 1, 2);
    // The empty row below takes the spare height and keeps both edits at the top.
    layout->setRowStretch(2, 1);
    connect(SelectDbPathBtn, &QToolButton::clicked, this, [this] { SelectDbPathBtnClick(); });
}

void TO3DbParadoxCfgFrame::SettingsToControls()
{
    TParadoxSettings* settings = ParadoxSettingsOf(Settings());
    if (!settings) return;
    DbPathEdit->setText(Q(settings->DbPath));
    NetPathEdit->setText(Q(settings->NetPath));
}

void TO3DbParadoxCfgFrame::ControlsToSettings()
{
    TParadoxSettings* settings = ParadoxSettingsOf(Settings());
    if (!settings) return;
    // Only the two paths are assigned, so the other settings keep their loaded values.
    settings->DbPath = DbPathEdit->text().toStdString();
    settings->NetPath = NetPathEdit->text().toStdString();
}

void TO3DbParadoxCfgFrame::DbPathChosen(const std::string& Folder)
{
    if (!Folder.empty()) DbPathEdit->setText(Q(Folder));
}

void TO3DbParadoxCfgFrame::SelectDbPathBtnClick()
{
    const QString chosen = QFileDialog::getExistingDirectory(this, "Select database directory", DbPathEdit->text());
    // A cancelled dialog returns an empty string, which DbPathChosen ignores.
    DbPathChosen(chosen.toStdString());
}

}  // namespace orbenta
