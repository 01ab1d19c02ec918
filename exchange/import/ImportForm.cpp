#include "exchange/import/ImportForm.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeDatabase>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>

#include "exchange/import/FolderWatch.h"
#include "exchange/import/ImportFormHost.h"
#include "exchange/import/SelectFolderDialog.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/util/CursorStack.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/NumberTexts.h"
#include "imaging/dib/DibUtils.h"
#include "model/records/PhotoData.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "viewer/window/O3BitWnd.h"

namespace orbenta {

namespace {

constexpr const char* ImportDlgSettings = "importdlg";
constexpr const char* ImportSettingsSection = "Settings";
constexpr int ImportItemRowRole = Qt::UserRole + 1;

QString ImportLangText(int32_t Id) { return QString::fromStdString(GetLangStr(Id)); }

// Two lines per file: the name in bold, then the date and, at the right, the size.
class TImportItemDelegate : public QStyledItemDelegate {
public:
    TImportItemDelegate(const std::vector<TImportFileItem>& Items, const bool& Icons, QObject* Parent)
        : QStyledItemDelegate(Parent), items_(Items), icons_(Icons)
    {
    }
    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        const int row = Index.data(ImportItemRowRole).toInt();
        if (row < 0 || row >= static_cast<int>(items_.size())) return;
        const TImportFileItem& item = items_[static_cast<size_t>(row)];
        QStyleOptionViewItem plain = Option;
        initStyleOption(&plain, Index);
        plain.text.clear();
        plain.icon = QIcon();
        plain.widget->style()->drawControl(QStyle::CE_ItemViewItem, &plain, Painter, plain.widget);
        Painter->save();
        const bool selected = (Option.state & QStyle::State_Selected) != 0;
        Painter->setPen(Option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        const int margin = icons_ ? 34 : 2;
        if (icons_) {
            const QIcon icon = Index.data(Qt::DecorationRole).value<QIcon>();
            icon.paint(Painter, QRect(Option.rect.left(), Option.rect.top() + 1, 32, 32));
        }
        const int line = Option.fontMetrics.height();
        QRect first = Option.rect.adjusted(margin, 1, -4, 0);
        first.setHeight(line);
        QFont bold = Option.font;
        bold.setBold(true);
        Painter->setFont(bold);
        Painter->drawText(first, Qt::AlignLeft | Qt::TextSingleLine, QString::fromStdString(item.Name));
        Painter->setFont(Option.font);
        const QRect second = first.translated(0, line);
        const QString size = QString::fromStdString(FormatByteSize(item.Size));
        if (item.Date != 0)
            Painter->drawText(second, Qt::AlignLeft | Qt::TextSingleLine,
                              ImportListDateText(Option.fontMetrics, second.width(),
                                                 QString::fromStdString(FormatDateTime("c", item.Date)), size));
        Painter->drawText(second, Qt::AlignRight | Qt::TextSingleLine, size);
        Painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex&) const override
    {
        const int height = static_cast<int>(Option.fontMetrics.height() * 2.7 + 0.5);
        return {100, icons_ ? std::max(height, 34) : height};
    }

private:
    const std::vector<TImportFileItem>& items_;
    const bool& icons_;
};

}  // namespace

QString ImportListDateText(const QFontMetrics& Metrics, int Width, const QString& Date, const QString& Size)
{
    // Two blanks keep the date apart from the size.
    const int room = Width - Metrics.horizontalAdvance(Size) - 2 * Metrics.horizontalAdvance(QLatin1Char(' '));
    return room <= 0 ? QString() : Metrics.elidedText(Date, Qt::ElideRight, room);
}

namespace {

QToolButton* MakeImportToolButton(QWidget* Parent, const char* Name, const QString& Text, const char* Icon)
{
    auto* button = new QToolButton(Parent);
    button->setObjectName(Name);
    button->setText(Text);
    button->setToolTip(Text);
    button->setIcon(QIcon::fromTheme(Icon));
    button->setCheckable(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return button;
}

}  // namespace

TImportForm::TImportForm(IImportFormHost& Host, QWidget* Parent)
    : QDialog(Parent), host_(Host), previewRecord_(TPhotoData::CreateEmpty(nullptr)), watch_(new TFolderWatch(this))
{
    setObjectName("ImportForm");
    setWindowTitle(ImportLangText(655));
    setModal(true);
    CreateControls();
    if (ObSettingsMgr != nullptr) {
        ObSettingsMgr->LoadFormPlacementEx(this, 900, 640, 2, 2);
        ini_ = ObSettingsMgr->OpenDbIni(ImportDlgSettings, GROUP_OBINI_DEFUSERCOMPUTER);
    }
    ReadSettings();
    creating_ = false;
    UpdateSortButtons();
    if (ini_) history_.LoadFromIni(*ini_);
    FillFolderBox();
    if (history_.Count() > 0) {
        curCaption_ = history_.Item(0).Caption;
        curPath_ = history_.Item(0).Path;
    } else {
        // Without a history the practice's import folder is where the dialog starts.
        curPath_ = host_.ImportRootFolder();
        curCaption_ = curPath_;
    }
    curPathCb_->setEditText(QString::fromStdString(curCaption_));
}

TImportForm::~TImportForm()
{
    watch_->Stop();
    preview_->CloseDib();
    if (ObSettingsMgr != nullptr) ObSettingsMgr->SaveFormPlacement(this);
    WriteSettings();
}

void TImportForm::CreateControls()
{
    auto* column = new QVBoxLayout(this);

    auto* source = new QHBoxLayout;
    curPathLabel_ = new QLabel(ImportLangText(656) + ":", this);
    curPathLabel_->setObjectName("CurPathLabel");
    curPathCb_ = new QComboBox(this);
    curPathCb_->setObjectName("CurPathCb");
    curPathCb_->setEditable(true);
    curPathCb_->setInsertPolicy(QComboBox::NoInsert);
    curPathCb_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    curPathCb_->installEventFilter(this);
    if (curPathCb_->lineEdit() != nullptr) curPathCb_->lineEdit()->installEventFilter(this);
    selectPathBtn_ = new QPushButton(QIcon::fromTheme("folder-open"), "...", this);
    selectPathBtn_->setObjectName("SelectPathBtn");
    selectPathBtn_->setToolTip(ImportLangText(654));
    selectDeviceBtn_ = new QToolButton(this);
    selectDeviceBtn_->setObjectName("SelectDeviceBtn");
    selectDeviceBtn_->setText(ImportLangText(1364));
    selectDeviceBtn_->setIcon(QIcon::fromTheme("camera-photo"));
    selectDeviceBtn_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    selectDeviceBtn_->setPopupMode(QToolButton::InstantPopup);
    deviceMenu_ = new QMenu(selectDeviceBtn_);
    deviceMenu_->setObjectName("DeviceFolderMenu");
    selectDeviceBtn_->setMenu(deviceMenu_);
    source->addWidget(curPathLabel_);
    source->addWidget(curPathCb_);
    source->addWidget(selectPathBtn_);
    source->addWidget(selectDeviceBtn_);
    column->addLayout(source);

    auto* sorts = new QHBoxLayout;
    const std::array<std::pair<const char*, int32_t>, ImportSortModeCount> sortButtons{
        {{"SortNameBtn", 72}, {"SortTypeBtn", 1204}, {"SortDateBtn", 242}, {"SortSizeBtn", 145}}};
    for (int32_t mode = 0; mode < ImportSortModeCount; ++mode) {
        QToolButton* button = MakeImportToolButton(this, sortButtons[static_cast<size_t>(mode)].first,
                                                   ImportLangText(sortButtons[static_cast<size_t>(mode)].second),
                                                   "view-sort-ascending");
        sortBtns_[static_cast<size_t>(mode)] = button;
        connect(button, &QToolButton::clicked, this,
                [this, mode] { SortBtnClick(static_cast<TImportSortMode>(mode)); });
        sorts->addWidget(button);
    }
    sorts->addStretch();
    column->addLayout(sorts);

    auto* splitter = new QSplitter(this);
    list_ = new QListWidget(splitter);
    list_->setObjectName("ImgFilesLb");
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setUniformItemSizes(true);
    list_->installEventFilter(this);
    auto* right = new QWidget(splitter);
    auto* rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    preview_ = new TO3BitmapWindow(right);
    preview_->setObjectName("PreviewWindow");
    preview_->setMinimumSize(240, 180);
    rightColumn->addWidget(preview_, 1);
    auto* turns = new QHBoxLayout;
    rot90Btn_ = MakeImportToolButton(right, "Rot90Btn", ImportLangText(23).remove('&'), "object-rotate-left");
    rot180Btn_ = MakeImportToolButton(right, "Rot180Btn", ImportLangText(570).remove('&'), "object-flip-vertical");
    rot270Btn_ = MakeImportToolButton(right, "Rot270Btn", ImportLangText(876).remove('&'), "object-rotate-right");
    mirrorXBtn_ = MakeImportToolButton(right, "MirrorXBtn", ImportLangText(209), "object-flip-horizontal");
    mirrorYBtn_ = MakeImportToolButton(right, "MirrorYBtn", ImportLangText(210), "object-flip-vertical");
    for (QToolButton* button : {rot90Btn_, rot180Btn_, rot270Btn_, mirrorXBtn_, mirrorYBtn_}) {
        turns->addWidget(button);
        connect(button, &QToolButton::toggled, this, [this, button](bool Down) {
            // The three turns are one group of which at most one is down; all may be up.
            if (Down && (button == rot90Btn_ || button == rot180Btn_ || button == rot270Btn_))
                for (QToolButton* other : {rot90Btn_, rot180Btn_, rot270Btn_})
                    if (other != button) {
                        const QSignalBlocker blocker(other);
                        other->setChecked(false);
                    }
            if (preview_->GetOrgDibHandle() != nullptr) ShowPreview();
        });
    }
    rightColumn->addLayout(turns);
    auto* teeth = new QHBoxLayout;
    auto* toothLabel = new QLabel(ImportLangText(133) + ":", right);
    toothLabel->setObjectName("ToothPosLabel");
    toothPosEdit_ = new QLineEdit(right);
    toothPosEdit_->setObjectName("ToothPosEdit");
    teeth->addWidget(toothLabel);
    teeth->addWidget(toothPosEdit_, 1);
    rightColumn->addLayout(teeth);
    auto* notes = new QHBoxLayout;
    auto* notesLabel = new QLabel(ImportLangText(387) + ":", right);
    notesLabel->setObjectName("ImageNotesLabel");
    notesEdit_ = new QLineEdit(right);
    notesEdit_->setObjectName("ImageNotesEdit");
    notes->addWidget(notesLabel);
    notes->addWidget(notesEdit_, 1);
    rightColumn->addLayout(notes);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 2);
    column->addWidget(splitter, 1);

    auto* checks = new QHBoxLayout;
    deleteFileCk_ = new QCheckBox(ImportLangText(658), this);
    deleteFileCk_->setObjectName("DeleteFileCk");
    askDateCk_ = new QCheckBox(ImportLangText(1003), this);
    askDateCk_->setObjectName("AskDateCk");
    closeWhenDoneCk_ = new QCheckBox(ImportLangText(1008), this);
    closeWhenDoneCk_->setObjectName("CloseWhenDoneCk");
    previewCk_ = new QCheckBox(ImportLangText(657), this);
    previewCk_->setObjectName("PreviewCk");
    for (QCheckBox* check : {deleteFileCk_, askDateCk_, closeWhenDoneCk_, previewCk_}) checks->addWidget(check);
    checks->addStretch();
    column->addLayout(checks);

    auto* buttons = new QHBoxLayout;
    optionsBtn_ = new QPushButton(QIcon::fromTheme("configure"), ImportLangText(166), this);
    optionsBtn_->setObjectName("OptionsBtn");
    optionsMenu_ = new QMenu(optionsBtn_);
    optionsMenu_->setObjectName("OptionsMenu");
    auto addOption = [this](const char* Name, int32_t Text) {
        QAction* item = optionsMenu_->addAction(ImportLangText(Text));
        item->setObjectName(Name);
        item->setCheckable(true);
        return item;
    };
    recompressItem_ = addOption("RecompressJpegItem", 797);
    displayIconsItem_ = addOption("DisplayFileIconsItem", 983);
    allTypesItem_ = addOption("DisplayAllFileTypesItem", 858);
    selectAllItem_ = addOption("SelectAllItem", 600);
    optionsBtn_->setMenu(optionsMenu_);
    deleteBtn_ = new QPushButton(QIcon::fromTheme("edit-delete"), ImportLangText(690), this);
    deleteBtn_->setObjectName("DeleteImageBtn");
    importBtn_ = new QPushButton(QIcon::fromTheme("document-open"), ImportLangText(433), this);
    importBtn_->setObjectName("ImportBtn");
    importBtn_->setDefault(true);
    closeBtn_ = new QPushButton(QIcon::fromTheme("window-close"), ImportLangText(371), this);
    closeBtn_->setObjectName("CloseBtn");
    buttons->addWidget(optionsBtn_);
    buttons->addWidget(deleteBtn_);
    buttons->addStretch();
    buttons->addWidget(importBtn_);
    buttons->addWidget(closeBtn_);
    column->addLayout(buttons);
    statusBar_ = new QStatusBar(this);
    statusBar_->setObjectName("StatusBar");
    statusBar_->setSizeGripEnabled(false);
    column->addWidget(statusBar_);

    connect(selectPathBtn_, &QPushButton::clicked, this, [this] { SelectFolderBtnClick(); });
    connect(deviceMenu_, &QMenu::aboutToShow, this, [this] {
        deviceMenu_->clear();
        for (const TDeviceFolderEntry& entry : DeviceFolders()) {
            QAction* item = deviceMenu_->addAction(QString::fromStdString(entry.Caption));
            connect(item, &QAction::triggered, this,
                    [this, entry] { SetCurrentFolder(entry.Caption, entry.Path); });
        }
    });
    connect(curPathCb_, qOverload<int>(&QComboBox::activated), this, [this](int Index) {
        if (Index >= 0 && Index < history_.Count()) {
            const TPathHistoryItem item = history_.Item(Index);
            SetCurrentFolder(item.Caption, item.Path);
        }
    });
    connect(list_, &QListWidget::itemClicked, this, [this] { ChoosePreviewItem(); });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { ChoosePreviewItem(); });
    connect(list_, &QListWidget::currentRowChanged, this, [this] {
        if (!reloading_ && !running_) ChoosePreviewItem();
    });
    connect(previewCk_, &QCheckBox::toggled, this, [this] {
        if (!creating_) ChoosePreviewItem();
    });
    for (QAction* item : {displayIconsItem_, allTypesItem_})
        connect(item, &QAction::toggled, this, [this] {
            if (!creating_) ReloadFileList();
        });
    connect(selectAllItem_, &QAction::toggled, this, [this](bool On) {
        if (creating_) return;
        if (On)
            list_->selectAll();
        else
            list_->clearSelection();
    });
    connect(deleteBtn_, &QPushButton::clicked, this, [this] { DeleteImageBtnClick(); });
    connect(importBtn_, &QPushButton::clicked, this, [this] { ImportBtnClick(); });
    connect(closeBtn_, &QPushButton::clicked, this, &QDialog::reject);
}

void TImportForm::ReadSettings()
{
    auto readBool = [this](const char* Key, bool Default) {
        return ini_ ? ini_->ReadBool(ImportSettingsSection, Key, Default) : Default;
    };
    recompressItem_->setChecked(readBool("ImportRecompress", true));
    displayIconsItem_->setChecked(readBool("ImportDisplayIcons", false));
    deleteFileCk_->setChecked(readBool("ImportDelete", false));
    askDateCk_->setChecked(readBool("ImportAskDate", false));
    closeWhenDoneCk_->setChecked(readBool("ImportCloseWhenDone", false));
    previewCk_->setChecked(readBool("ImportPreview", true));
    selectAllItem_->setChecked(readBool("SelectAll", true));
    const int32_t mode = ini_ ? ini_->ReadInteger(ImportSettingsSection, "ImportSortMode", 2) : 2;
    sortMode_ = static_cast<TImportSortMode>(mode >= 0 && mode < ImportSortModeCount ? mode : 2);
    for (int32_t i = 0; i < ImportSortModeCount; ++i)
        descending_[static_cast<size_t>(i)] =
            ini_ && ini_->ReadInteger(ImportSettingsSection, "ImportSortDirection" + std::to_string(i), 0) == 1;
    optionsBtn_->setEnabled(host_.IsFunctionAllowed(4000, true));
}

void TImportForm::WriteSettings()
{
    if (!ini_) return;
    ini_->WriteBool(ImportSettingsSection, "ImportRecompress", recompressItem_->isChecked());
    ini_->WriteBool(ImportSettingsSection, "ImportDisplayIcons", displayIconsItem_->isChecked());
    ini_->WriteBool(ImportSettingsSection, "ImportDisplayAllFiletypes", allTypesItem_->isChecked());
    ini_->WriteBool(ImportSettingsSection, "ImportDelete", deleteFileCk_->isChecked());
    ini_->WriteBool(ImportSettingsSection, "ImportAskDate", askDateCk_->isChecked());
    ini_->WriteBool(ImportSettingsSection, "ImportCloseWhenDone", closeWhenDoneCk_->isChecked());
    ini_->WriteBool(ImportSettingsSection, "ImportPreview", previewCk_->isChecked());
    ini_->WriteBool(ImportSettingsSection, "SelectAll", selectAllItem_->isChecked());
    try {
        ini_->UpdateFile();
    } catch (const std::exception& e) {
        LogGeneral(std::string("Import settings not stored: ") + e.what(), 1);
    }
}

void TImportForm::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    if (!firstShow_) return;
    firstShow_ = false;
    // The list is filled once the dialog is on screen.
    QTimer::singleShot(0, this, [this] { FirstLoad(); });
}

void TImportForm::FirstLoad()
{
    // A folder chosen meanwhile was listed already.
    if (listed_) return;
    ReloadFileList();
    StartWatching();
}

void TImportForm::FillFolderBox()
{
    const QSignalBlocker blocker(curPathCb_);
    const QString text = curPathCb_->currentText();
    curPathCb_->clear();
    for (int32_t i = 0; i < history_.Count(); ++i) curPathCb_->addItem(QString::fromStdString(history_.Item(i).Caption));
    curPathCb_->setEditText(text);
}

void TImportForm::UpdateSortButtons()
{
    for (int32_t mode = 0; mode < ImportSortModeCount; ++mode) {
        QToolButton* button = sortBtns_[static_cast<size_t>(mode)];
        const bool active = mode == static_cast<int32_t>(sortMode_);
        button->setChecked(active);
        const bool down = descending_[static_cast<size_t>(mode)];
        button->setIcon(QIcon::fromTheme(!active ? "view-sort" : down ? "view-sort-descending" : "view-sort-ascending"));
    }
}

bool TImportForm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(Event);
        if ((Watched == curPathCb_ || Watched == curPathCb_->lineEdit()) &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            // A typed folder, made absolute from the working folder.
            const std::string typed = Trim(curPathCb_->currentText().toStdString());
            if (!typed.empty()) {
                const std::string path = std::filesystem::absolute(typed).lexically_normal().string();
                SetCurrentFolder(path, path);
            }
            return true;
        }
        if (Watched == list_ && key->key() == Qt::Key_Delete) {
            DeleteImageBtnClick();
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

void TImportForm::keyPressEvent(QKeyEvent* Event)
{
    // Enter belongs to the folder box and the list; Escape closes, unless a list is loading.
    if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) return;
    if (Event->key() == Qt::Key_Escape && (reloading_ || running_)) return;
    QDialog::keyPressEvent(Event);
}

void TImportForm::SetCurrentFolder(const std::string& Caption, const std::string& Path)
{
    if (Path.empty() || Caption.empty()) return;
    fileMask_.clear();
    if (!history_.Add(Caption, Path)) return;
    FillFolderBox();
    curPathCb_->setCurrentIndex(0);
    curPathCb_->setEditText(QString::fromStdString(Caption));
    curCaption_ = Caption;
    curPath_ = Path;
    device_.reset();
    if (ini_) {
        try {
            history_.SaveToIni(*ini_);
            ini_->UpdateFile();
        } catch (const std::exception& e) {
            LogGeneral(std::string("Import folder history not stored: ") + e.what(), 1);
        }
    }
    // Before the dialog is on screen, its first load lists the folder.
    if (firstShow_) return;
    ReloadFileList();
    StartWatching();
}

void TImportForm::SelectFolderBtnClick()
{
    TObSelectFolderDialog dialog;
    dialog.Title = GetLangStr(654);
    dialog.Options = SelectFolderClassic | SelectFolderShowPath;
    dialog.SetFolder(host_.ImportRootFolder());
    dialog.Folder = IsFileSystemFolder() ? curPath_ : std::string();
    if (!dialog.Execute(this) || dialog.Folder.empty()) return;
    SetCurrentFolder(dialog.Folder, dialog.Folder);
}

bool TImportForm::IsFileSystemFolder() const
{
    std::error_code error;
    return !curPath_.empty() && curPath_[0] == '/' && std::filesystem::is_directory(curPath_, error);
}

std::string TImportForm::FullPath(const TImportFileItem& Item) const
{
    // The name as found: the key is lower case, and names differ by case here.
    return IncludeTrailingPathDelimiter(curPath_) + Item.Name;
}

void TImportForm::LoadItems(std::vector<TImportFileItem>& Items)
{
    Items.clear();
    if (curPath_.empty()) return;
    if (IsFileSystemFolder()) {
        Items = ListImportFolder(curPath_, fileMask_, allTypesItem_->isChecked());
        return;
    }
    // A device that is gone may come back (plugged in again); the user decides how often to try.
    constexpr int32_t maxTries = 10;
    for (int32_t tries = 0; !device_ && tries < maxTries; ++tries) {
        device_ = FindDeviceFolder(curPath_, curCaption_);
        if (device_) break;
        LogGeneral("Device folder not found: " + curPath_, 1);
        if (AppMessageDlg(GetLangStr(798) + "\r\n" + curCaption_, TMsgDlgType::mtConfirmation,
                          {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbCancel}, 0) != mrYes)
            return;
    }
    if (!device_) return;
    const auto files = LoadDeviceFolderItems(*device_, allTypesItem_->isChecked(), [this](const std::string& Text) {
        statusBar_->showMessage(QString::fromStdString(Text));
        statusBar_->repaint();
    });
    for (const TDeviceFileInfo& file : files) Items.push_back(ImportItemOfDeviceFile(file));
}

void TImportForm::ReloadFileList()
{
    if (reloading_) return;
    reloading_ = true;
    listed_ = true;
    PushHourGlass();
    try {
        notesEdit_->clear();
        ClearPreview();
        items_.clear();
        list_->clear();
        LoadItems(items_);
        for (const TImportFileItem& item : items_)
            LogGeneral(Format("Adding file %s, %s", item.Key.c_str(), FormatDateTime("c", item.Date).c_str()), 1);
        FillFileList(0);
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
    }
    statusBar_->clearMessage();
    PopCursor();
    reloading_ = false;
    if (!items_.empty() && previewCk_->isChecked()) ChoosePreviewItem();
}

void TImportForm::FillFileList(int32_t Current)
{
    SortImportItems(items_, sortMode_, descending_[static_cast<size_t>(sortMode_)]);
    const QSignalBlocker blocker(list_);
    list_->setUpdatesEnabled(false);
    list_->clear();
    if (list_->itemDelegate() == nullptr || dynamic_cast<TImportItemDelegate*>(list_->itemDelegate()) == nullptr)
        list_->setItemDelegate(new TImportItemDelegate(items_, iconsShown_, list_));
    iconsShown_ = displayIconsItem_->isChecked();
    const QMimeDatabase mimes;
    for (size_t i = 0; i < items_.size(); ++i) {
        auto* entry = new QListWidgetItem(QString::fromStdString(items_[i].Name), list_);
        entry->setData(ImportItemRowRole, static_cast<int>(i));
        if (iconsShown_)
            entry->setIcon(QIcon::fromTheme(mimes.mimeTypeForFile(QString::fromStdString(items_[i].Name),
                                                                  QMimeDatabase::MatchExtension)
                                                .iconName(),
                                            QIcon::fromTheme("image-x-generic")));
    }
    if (selectAllItem_->isChecked()) list_->selectAll();
    if (!items_.empty()) {
        const int32_t row = std::clamp<int32_t>(Current, 0, static_cast<int32_t>(items_.size()) - 1);
        list_->setCurrentRow(row, selectAllItem_->isChecked() ? QItemSelectionModel::NoUpdate
                                                              : QItemSelectionModel::ClearAndSelect);
        list_->setFocus();
    }
    list_->setUpdatesEnabled(true);
}

void TImportForm::SortBtnClick(TImportSortMode Mode)
{
    const auto index = static_cast<size_t>(Mode);
    if (ini_) ini_->WriteInteger(ImportSettingsSection, "ImportSortMode", static_cast<int32_t>(Mode));
    if (Mode == sortMode_) {
        descending_[index] = !descending_[index];
        if (ini_)
            ini_->WriteInteger(ImportSettingsSection, "ImportSortDirection" + std::to_string(index),
                               descending_[index] ? 1 : 0);
    }
    sortMode_ = Mode;
    UpdateSortButtons();
    LogGeneral(Format("Button %s sort set to %s", sortBtns_[index]->objectName().toStdString().c_str(),
                      descending_[index] ? "Descending" : "Ascending"),
               1);
    // The current file stays current in the new order.
    const int row = list_->currentRow();
    const std::string key = row >= 0 && row < static_cast<int>(items_.size()) ? items_[static_cast<size_t>(row)].Key
                                                                                : std::string();
    SortImportItems(items_, sortMode_, descending_[index]);
    int32_t current = 0;
    for (size_t i = 0; i < items_.size(); ++i)
        if (!key.empty() && SameText(items_[i].Key, key)) current = static_cast<int32_t>(i);
    FillFileList(current);
    if (!items_.empty()) {
        list_->item(current)->setSelected(true);
        ChoosePreviewItem();
    }
}

// ---- watching ----

void TImportForm::StartWatching()
{
    watch_->Stop();
    if (IsFileSystemFolder()) watch_->Start(curPath_, [this] { RescanFolder(); });
}

void TImportForm::StopWatching() { watch_->Stop(); }

void TImportForm::RescanFolder()
{
    if (reloading_ || running_ || !IsFileSystemFolder()) return;
    std::vector<TImportFileItem> found;
    try {
        found = ListImportFolder(curPath_, fileMask_, allTypesItem_->isChecked());
    } catch (const std::exception& e) {
        LogGeneral(e.what(), 1);
        return;
    }
    std::set<std::string> foundKeys;
    for (const TImportFileItem& item : found) foundKeys.insert(item.Key);
    std::set<std::string> selected;
    for (int32_t row : SelectedRows()) selected.insert(items_[static_cast<size_t>(row)].Key);
    const int currentRow = list_->currentRow();
    std::string currentKey =
        currentRow >= 0 && currentRow < static_cast<int>(items_.size()) ? items_[static_cast<size_t>(currentRow)].Key : "";
    bool changed = false;
    std::set<std::string> listedKeys;
    for (auto it = items_.begin(); it != items_.end();) {
        if (foundKeys.count(it->Key) == 0) {
            LogGeneral(Format("File deleted: %s, %s", it->Key.c_str(), FormatDateTime("c", it->Date).c_str()), 1);
            if (it->Key == currentKey) ClearPreview();
            it = items_.erase(it);
            changed = true;
        } else {
            listedKeys.insert(it->Key);
            ++it;
        }
    }
    const TImportFileItem* newest = nullptr;
    std::string newestKey;
    TDateTime newestDate = -1e9;
    for (TImportFileItem& item : found) {
        if (listedKeys.count(item.Key) != 0) continue;
        LogGeneral(Format("New file: %s, %s", item.Key.c_str(), FormatDateTime("c", item.Date).c_str()), 1);
        if (newest == nullptr || item.Date > newestDate) {
            newest = &item;
            newestKey = item.Key;
            newestDate = item.Date;
        }
        items_.push_back(item);
        changed = true;
    }
    if (!changed) return;
    if (!newestKey.empty() && previewCk_->isChecked()) currentKey = newestKey;
    SortImportItems(items_, sortMode_, descending_[static_cast<size_t>(sortMode_)]);
    int32_t current = 0;
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].Key == currentKey) current = static_cast<int32_t>(i);
    FillFileList(current);
    if (!selectAllItem_->isChecked()) {
        // What the user had selected stays selected.
        for (size_t i = 0; i < items_.size(); ++i)
            if (selected.count(items_[i].Key) != 0) list_->item(static_cast<int>(i))->setSelected(true);
    }
    if (!items_.empty()) {
        list_->item(current)->setSelected(true);
        ChoosePreviewItem();
    }
}

// ---- preview ----

std::vector<int32_t> TImportForm::SelectedRows() const
{
    std::vector<int32_t> rows;
    for (int i = 0; i < list_->count(); ++i)
        if (list_->item(i)->isSelected()) rows.push_back(i);
    return rows;
}

TImportOrientation TImportForm::Orientation() const
{
    return {rot90Btn_->isChecked(), rot180Btn_->isChecked(), rot270Btn_->isChecked(), mirrorXBtn_->isChecked(),
            mirrorYBtn_->isChecked()};
}

void TImportForm::ClearPreview()
{
    previewRow_ = -1;
    preview_->CloseDib();
}

void TImportForm::ChoosePreviewItem()
{
    ClearPreview();
    const int row = list_->currentRow();
    if (row < 0 || row >= static_cast<int>(items_.size()) || !list_->item(row)->isSelected()) return;
    toothPosEdit_->clear();
    const TImportFileItem& item = items_[static_cast<size_t>(row)];
    if (!IsImportableImageExt(AnsiLowerCase(ExtractFileExt(item.Name)))) return;
    for (QToolButton* button : {rot90Btn_, rot180Btn_, rot270Btn_, mirrorXBtn_, mirrorYBtn_}) {
        const QSignalBlocker blocker(button);
        button->setChecked(false);
    }
    previewRow_ = row;
    if (previewCk_->isChecked()) ShowPreview();
}

void TImportForm::ShowPreview()
{
    if (previewRow_ < 0 || previewRow_ >= static_cast<int32_t>(items_.size())) {
        preview_->CloseDib();
        return;
    }
    TDateTime date = 0;
    int32_t kind = 0;
    HGLOBAL dib = LoadItemImage(items_[static_cast<size_t>(previewRow_)], true, date, kind);
    if (dib == nullptr) {
        preview_->CloseDib();
        return;
    }
    ApplyOrientationToDib(dib, Orientation());
    preview_->SetDibHandle(dib, previewRecord_.get(), false, true);
}

// ---- files ----

HGLOBAL TImportForm::LoadItemImage(const TImportFileItem& Item, bool AsDib, TDateTime& Date, int32_t& Kind)
{
    Date = 0;
    Kind = 0;
    if (IsFileSystemFolder()) return host_.LoadImageFile(FullPath(Item), AsDib, Date, Kind);
    if (!device_) return nullptr;
    HGLOBAL block = nullptr;
    try {
        ReadDeviceFileThroughTemp(*device_, Item.Device, [&](const std::string& TempFile) {
            TDateTime fileDate = 0;
            block = host_.LoadImageFile(TempFile, AsDib, fileDate, Kind);
        });
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
        return nullptr;
    }
    // The date the device gave, not the temporary file's.
    Date = Item.Date;
    return block;
}

bool TImportForm::DeleteSourceFile(const TImportFileItem& Item)
{
    if (!IsFileSystemFolder()) {
        if (device_ && device_->DeleteFile(Item.Device)) return true;
        ShowErrorMsg(Format(GetLangStr(660), Item.Name.c_str()));
        return false;
    }
    const std::string path = FullPath(Item);
    struct stat info {};
    if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) == 0) {
        const TModalResult answer = AppMessageDlg(GetLangStr(1016), TMsgDlgType::mtConfirmation,
                                                  {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel}, 0);
        if (answer != mrYes) return false;
        if (chmod(path.c_str(), info.st_mode | S_IWUSR) != 0) {
            ShowErrorMsg(GetLangStr(1017));
            return false;
        }
    }
    if (unlink(path.c_str()) != 0) {
        ShowErrorMsg(Format(GetLangStr(660), Item.Name.c_str()));
        return false;
    }
    return true;
}

void TImportForm::DeleteImageBtnClick()
{
    const std::vector<int32_t> rows = SelectedRows();
    if (rows.empty() || running_) return;
    const std::string question = rows.size() == 1 ? GetLangStr(679)
                                                  : Format(GetLangStr(678), static_cast<int>(rows.size()));
    if (AppMessageDlg(question, TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0) != mrYes)
        return;
    StopWatching();
    ClearPreview();
    const int current = list_->currentRow();
    std::set<size_t> deleted;
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        if (!DeleteSourceFile(items_[static_cast<size_t>(*row)])) break;
        deleted.insert(static_cast<size_t>(*row));
    }
    std::vector<TImportFileItem> kept;
    for (size_t i = 0; i < items_.size(); ++i)
        if (deleted.count(i) == 0) kept.push_back(std::move(items_[i]));
    items_ = std::move(kept);
    const bool all = selectAllItem_->isChecked();
    {
        // The former current index stays current, alone selected.
        const QSignalBlocker blocker(selectAllItem_);
        selectAllItem_->setChecked(false);
        FillFileList(current);
        selectAllItem_->setChecked(all);
    }
    ChoosePreviewItem();
    StartWatching();
}

}  // namespace orbenta
