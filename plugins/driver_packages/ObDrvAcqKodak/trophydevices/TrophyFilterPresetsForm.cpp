/*
 * Lets the user choose a vendor filter preset per image type and hands the choices back as
 * "id=name" lines. Execute checks the presets library, opens the dialog and queues FillList, which
 * builds the rows and the tree side by side; EditSelected changes one row through the second
 * dialog, and accept writes the rows to the caller's list. A row's tree position is its index in
 * rows_, so the two must stay in step. Presets that were only suggested are not written back.
 */
#include "plugins/driver_packages/ObDrvAcqKodak/trophydevices/TrophyFilterPresetsForm.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <optional>
#include <system_error>

#include "foundation/base/HvxApp.h"
#include "foundation/ui/DialogParts.h"
#include "foundation/system/TrustedPrograms.h"
#include "foundation/util/CursorStack.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakTrace.h"
#include "plugins/driver_packages/ObDrvAcqKodak/Trophy2DSdkDrivers.h"

namespace orbenta::ObDrvAcqKodak {
namespace {

using MxSensKodakHelper::SharedTrophyPresets;
using MxSensKodakHelper::TrophyImageTypeIdName;
using MxSensKodakHelper::TTrophyPresetsSdkDriver;

constexpr const char* DefaultPreset = "acqdefault";
// The vendor's preset editor, as the administrator lists it.
constexpr const char* PresetEditorProgram = "TrophyPresetEditor";

QString PresetText(const std::string& Text) { return QString::fromStdString(Text); }

bool PresetsLibraryAvailable()
{
    TTrophyPresetsSdkDriver& presets = SharedTrophyPresets();
    // The load is tried only when CanLoad agrees.
    return presets.CanLoad() && presets.Load(true);
}

std::vector<std::string> FavoriteNames(const TTrophyPresetsSdkDriver& Presets, int32_t ImageTypeId)
{
    std::vector<std::string> names;
    int32_t count = 0;
    // A failed count gives an empty list, the same as a type without favorites.
    if (!Presets.GetFavoritePresetCount(ImageTypeId, count)) return names;
    for (int32_t i = 0; i < count; ++i) names.push_back(Presets.GetFavoritePresetName(ImageTypeId, i));
    return names;
}

// The stored preset of an image type id; none when the list has no line for it.
std::optional<std::string> StoredPreset(const std::vector<std::string>* Presets, int32_t ImageTypeId)
{
    if (Presets == nullptr) return std::nullopt;
    const std::string id = std::to_string(ImageTypeId);
    // Ids are compared as text and in full, so id 1 matches neither "12=x" nor "01=x". The first
    // matching line wins, and "1=" counts as stored with an empty name.
    for (const std::string& line : *Presets)
        if (const size_t equals = line.find('='); equals != std::string::npos && line.substr(0, equals) == id)
            return line.substr(equals + 1);
    return std::nullopt;
}

}  // namespace

TKodakTrophyFilterPresetsForm::TKodakTrophyFilterPresetsForm(QWidget* Parent) : QDialog(Parent)
{
    setObjectName("KodakTrophyFilterPresetsForm");
    setWindowTitle("Trophy filter presets");
    auto* layout = new QVBoxLayout(this);
    PresetsTreeView = new QTreeWidget(this);
    PresetsTreeView->setObjectName("PresetsTreeView");
    PresetsTreeView->setColumnCount(2);
    PresetsTreeView->setHeaderLabels({"Image type", "Preset"});
    PresetsTreeView->setRootIsDecorated(false);
    PresetsTreeView->header()->resizeSection(0, 270);
    PresetsTreeView->header()->resizeSection(1, 150);
    layout->addWidget(PresetsTreeView);
    EditBtn = DialogButton("document-edit", LangText(123, "..."), "EditBtn", this);
    CsAdapLibraryBtn = DialogButton("applications-graphics", "CS Adapt library...", "CsAdapLibraryBtn", this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(EditBtn);
    buttons->addWidget(CsAdapLibraryBtn);
    buttons->addStretch();
    buttons->addWidget(OkCancelButtons(*this));
    layout->addLayout(buttons);
    OkBtn = findChild<QPushButton*>("OKBtn");
    CancelBtn = findChild<QPushButton*>("CancelBtn");
    std::string problem;
    // The button is usable only if a command for the editor is found when the dialog is made; the
    // problem text is not shown here.
    CsAdapLibraryBtn->setEnabled(TrustedProgramCommand(PresetEditorProgram, problem).has_value());
    connect(EditBtn, &QPushButton::clicked, this, &TKodakTrophyFilterPresetsForm::EditSelected);
    connect(PresetsTreeView, &QTreeWidget::itemDoubleClicked, this, &TKodakTrophyFilterPresetsForm::EditSelected);
    connect(CsAdapLibraryBtn, &QPushButton::clicked, this, &TKodakTrophyFilterPresetsForm::StartPresetEditor);
}

bool TKodakTrophyFilterPresetsForm::Execute(std::vector<std::string>* Presets)
{
    {
        // The inner scope ends the hourglass before the dialog opens. Without the library the
        // method returns false and shows no dialog.
        const IntfPtr<IInterface> hourGlass = AutoHourGlass();
        if (!PresetsLibraryAvailable()) return false;
    }
    // Borrowed from the caller and written in accept, so it must outlive the dialog. It may be
    // null: then every row starts as a suggestion and nothing is stored.
    presets_ = Presets;
    // Filled once the dialog is on screen: the library may take its time.
    QMetaObject::invokeMethod(this, [this] { FillList(); }, Qt::QueuedConnection);
    return exec() == QDialog::Accepted;
}

void TKodakTrophyFilterPresetsForm::FillList()
{
    // Draws the still empty dialog at once, since the library calls below hold up the event loop.
    repaint();
    const IntfPtr<IInterface> hourGlass = AutoHourGlass();
    TTrophyPresetsSdkDriver& presets = SharedTrophyPresets();
    rows_.clear();
    PresetsTreeView->clear();
    int32_t count = 0;
    if (!presets.Loaded() || !presets.GetImageTypeIdCount(count)) return;
    for (int32_t i = 0; i < count; ++i) {
        TImgTypePreset row;
        // A type whose id cannot be read gets neither a row nor a tree item, which keeps the
        // indexes equal.
        if (!presets.GetImageTypeId(i, row.ImageTypeId)) continue;
        row.DisplayText =
            Format("%s (Id=%s)", presets.GetImageTypeIdName(row.ImageTypeId), TrophyImageTypeIdName(row.ImageTypeId));
        if (const std::optional<std::string> stored = StoredPreset(presets_, row.ImageTypeId)) {
            row.PresetName = *stored;
        } else {
            // Without a stored line the default preset is offered if it is among the type's
            // favorites, written as in the constant whatever the library's letter case. Otherwise
            // the name stays empty.
            row.Suggested = true;
            for (const std::string& name : FavoriteNames(presets, row.ImageTypeId))
                if (SameText(name, DefaultPreset)) row.PresetName = DefaultPreset;
        }
        rows_.push_back(row);
        PresetsTreeView->addTopLevelItem(new QTreeWidgetItem({PresetText(row.DisplayText), PresetText(row.PresetName)}));
    }
}

void TKodakTrophyFilterPresetsForm::EditSelected()
{
    const QList<QTreeWidgetItem*> selected = PresetsTreeView->selectedItems();
    if (selected.isEmpty()) return;
    // Valid as a row index only because items are added in row order and the tree is not sorted;
    // turning sorting on would edit the wrong row.
    const int index = PresetsTreeView->indexOfTopLevelItem(selected.front());
    if (index < 0 || static_cast<size_t>(index) >= rows_.size()) return;
    TImgTypePreset& row = rows_[static_cast<size_t>(index)];
    // The editor works on a copy, so cancelling leaves the row as it was.
    std::string name = row.PresetName;
    TTrophyEditPresetForm editor(this);
    if (!editor.Execute(row.ImageTypeId, name)) return;
    row.PresetName = name;
    // Confirming turns a suggestion into a choice, even if the same preset was picked, and it is
    // then stored.
    row.Suggested = false;
    selected.front()->setText(1, PresetText(name));
}

void TKodakTrophyFilterPresetsForm::StartPresetEditor()
{
    TProcessCommand command{PresetEditorProgram, {}};
    // The command has to pass this check before it is started; if refused, nothing more happens
    // here.
    if (!UseTrustedProgram(command)) return;
    if (const int error = StartProcess(command, {}); error != 0)
        ShowErrorMsg(Format("Error creating process \"%s\"\r\n\r\n%s", command.DisplayText(), std::system_category().message(error)));
}

void TKodakTrophyFilterPresetsForm::accept()
{
    // Stored before the dialog closes, so the caller's list is complete when Execute returns true.
    // Cancel does not come through here and leaves the list untouched.
    StoreRows();
    QDialog::accept();
}

void TKodakTrophyFilterPresetsForm::StoreRows()
{
    if (presets_ == nullptr) return;
    // The list is rebuilt from the rows: id 3 with preset "soft" becomes "3=soft". Leaving
    // suggestions out means they are worked out afresh next time.
    presets_->clear();
    for (const TImgTypePreset& row : rows_)
        if (!row.Suggested) presets_->push_back(Format("%d=%s", row.ImageTypeId, row.PresetName));
}

TTrophyEditPresetForm::TTrophyEditPresetForm(QWidget* Parent) : QDialog(Parent)
{
    setObjectName("TrophyEditPresetForm");
    setWindowTitle("Select Trophy image filter preset");
    auto* layout = new QVBoxLayout(this);
    PresetListbox = new QListWidget(this);
    PresetListbox->setObjectName("PresetListbox");
    layout->addWidget(PresetListbox);
    layout->addWidget(OkCancelButtons(*this));
    OkBtn = findChild<QPushButton*>("OKBtn");
    CancelBtn = findChild<QPushButton*>("CancelBtn");
    connect(PresetListbox, &QListWidget::itemDoubleClicked, this, &TTrophyEditPresetForm::accept);
}

// OK and a double click close the dialog only with an entry selected.
void TTrophyEditPresetForm::accept()
{
    // Otherwise a click on OK with no current row would return an empty preset name.
    if (PresetListbox->currentRow() >= 0) QDialog::accept();
}

// Use a new form for each call, as EditSelected does: the title and the list are added to and not
// reset. PresetName changes only when the dialog is accepted.
bool TTrophyEditPresetForm::Execute(int32_t ImageTypeId, std::string& PresetName)
{
    if (!PresetsLibraryAvailable()) return false;
    TTrophyPresetsSdkDriver& presets = SharedTrophyPresets();
    setWindowTitle(windowTitle() + " - " + PresetText(presets.GetImageTypeIdName(ImageTypeId)));
    int selected = -1, fallback = -1;
    for (const std::string& name : FavoriteNames(presets, ImageTypeId)) {
        PresetListbox->addItem(PresetText(name));
        // The current preset must match exactly, the default in any letter case. With favorites
        // "soft", "AcqDefault" and "sharp", the name "sharp" selects row 2, while "Sharp" falls
        // back to row 1.
        if (name == PresetName && selected < 0) selected = PresetListbox->count() - 1;
        if (SameText(name, DefaultPreset) && fallback < 0) fallback = PresetListbox->count() - 1;
    }
    // With neither found this is -1: no row is current, and accept refuses to close until one is
    // picked.
    PresetListbox->setCurrentRow(selected >= 0 ? selected : fallback);
    OkBtn->setEnabled(PresetListbox->count() > 0);
    if (exec() != QDialog::Accepted) return false;
    const QListWidgetItem* item = PresetListbox->currentItem();
    PresetName = item != nullptr ? item->text().toStdString() : std::string();
    return true;
}

}  // namespace orbenta::ObDrvAcqKodak
