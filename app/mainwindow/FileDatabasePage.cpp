/*
 * Shows the open patient's files in a list with the notes of the selected one beside it, and runs
 * the commands on them: copy in, delete, open, edit notes. ListFiles reads the folder into items_
 * and builds the list from it, each entry carrying its index, so the two must be filled together.
 * Commands find their file through SelectedItem, which follows that index back into items_.
 * Copying and deleting end with a new listing and a call to the host, so pointers into items_ do
 * not outlive them. Rights, the folder and starting programs come from the host.
 */
#include "app/mainwindow/FileDatabasePage.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

#include "exchange/import/EditFdbItemDlg.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/lang/HvxLang.h"
#include "platform/rtl/Format.h"

namespace orbenta {

namespace {

QString Text(int32_t Id) { return QString::fromStdString(GetLangStr(Id)); }

// Entries carry their index into the page's items.
constexpr int ItemIndexRole = Qt::UserRole;
constexpr int ItemDateRole = Qt::UserRole + 1;

// An entry: its icon at the left edge one pixel below the top, the name 34 pixels from the left,
// and one text line lower the date and time unless unknown.
class TFileItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        // The base class's paint is not called, so the background, the colours, the icon and both
        // lines must all be drawn here.
        const bool selected = Option.state & QStyle::State_Selected;
        Painter->fillRect(Option.rect, Option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
        Painter->setPen(Option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        const QIcon icon = Index.data(Qt::DecorationRole).value<QIcon>();
        if (!icon.isNull()) icon.paint(Painter, QRect(Option.rect.left(), Option.rect.top() + 1, 32, 32));
        const int lineHeight = Option.fontMetrics.height();
        QRect line(Option.rect.left() + 34, Option.rect.top(), Option.rect.width() - 34, lineHeight);
        // Plain text: no mnemonic or markup processing of names from outside.
        Painter->drawText(line, Qt::AlignLeft | Qt::TextSingleLine, Index.data(Qt::DisplayRole).toString());
        const QString date = Index.data(ItemDateRole).toString();
        // The second line is the first one moved down by one font height; sizeHint reserves room
        // for both lines even when the date is missing.
        if (!date.isEmpty()) Painter->drawText(line.translated(0, lineHeight), Qt::AlignLeft | Qt::TextSingleLine, date);
    }
    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        const int width = std::max(Option.fontMetrics.horizontalAdvance(Index.data(Qt::DisplayRole).toString()),
                                   Option.fontMetrics.horizontalAdvance(Index.data(ItemDateRole).toString()));
        // 37 is the 34 pixels left of the text plus 3 spare. The height fits the 32-pixel icon or
        // two text lines, whichever is taller: a font height of 14 gives max(34, 30) = 34, one of
        // 17 gives max(34, 36) = 36.
        return QSize(width + 37, std::max(34, 2 * Option.fontMetrics.height() + 2));
    }
};

// The type is decided by the name's extension alone, so no file is opened while a long folder is
// listed. When the theme lacks the type's own icon, its generic one is used; that can be null too,
// and paint then draws none.
QIcon IconOfFile(const std::string& Name)
{
    static const QMimeDatabase mimes;
    const QMimeType type = mimes.mimeTypeForFile(QString::fromStdString(Name), QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(type.iconName());
    return icon.isNull() ? QIcon::fromTheme(type.genericIconName()) : icon;
}

}  // namespace

std::vector<std::string> DroppedLocalFiles(const QMimeData& Data)
{
    std::vector<std::string> files;
    if (!Data.hasUrls()) return files;
    for (const QUrl& url : Data.urls()) {
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        // A relative path would be resolved against the program's working directory, so only paths
        // from the root are taken.
        if (path.startsWith('/')) files.push_back(path.toStdString());
    }
    return files;
}

TDropAcceptance DropAcceptance(bool PatientOpen, int32_t ViewMode)
{
    if (!PatientOpen) return {};
    const bool files = ViewMode == 6 || ViewMode == 8;
    // With a patient open exactly one of the two is true: mode 6 gives files only, mode 3 bitmaps
    // only.
    return {files, !files};
}

TFileDatabasePage::TFileDatabasePage(IFileDatabaseHost& Host, QWidget* Parent) : QWidget(Parent), host_(Host)
{
    auto* leftPanel = new QWidget(this);
    leftPanel->setObjectName("FDatabaseLeftPanel");
    list_ = new QListWidget(leftPanel);
    list_->setObjectName("FDatabaseLb");
    // A view does not take ownership of its delegate; the list as its parent deletes it.
    list_->setItemDelegate(new TFileItemDelegate(list_));
    list_->setContextMenuPolicy(Qt::DefaultContextMenu);
    // A context-menu event can arrive at the list or at its viewport, so both are filtered and
    // eventFilter brings the position to one coordinate system.
    list_->installEventFilter(this);
    list_->viewport()->installEventFilter(this);
    auto* import = new QPushButton(Text(16) + "...", leftPanel);
    import->setObjectName("FDbImportBtn");
    import->setIcon(QIcon::fromTheme("document-open"));
    auto* left = new QVBoxLayout(leftPanel);
    left->setContentsMargins(0, 0, 0, 0);
    left->addWidget(list_, 1);
    left->addWidget(import);

    auto* notesLabel = new QLabel(Text(143) + ":", this);
    notesLabel->setObjectName("FDatabaseNotesLabel");
    notes_ = new QPlainTextEdit(this);
    notes_->setObjectName("FDatabaseNotesMemo");
    notes_->setReadOnly(true);
    auto* right = new QVBoxLayout;
    right->addWidget(notesLabel);
    right->addWidget(notes_, 1);
    auto* row = new QHBoxLayout(this);
    row->addWidget(leftPanel);
    row->addLayout(right, 1);

    popup_ = new QMenu(this);
    popup_->setObjectName("FDatabaseLbPopup");
    // Run is a parameter of this helper, so the connection keeps a copy of it. The page as the
    // connection's context ends the connection with the page, which the commands capture.
    auto add = [this](const char* Name, const QString& Caption, const char* Icon, std::function<void()> Run) {
        QAction* action = popup_->addAction(QIcon::fromTheme(Icon), Caption);
        action->setObjectName(Name);
        connect(action, &QAction::triggered, this, [Run] { Run(); });
        return action;
    };
    openItem_ = add("FDbLbOpenItem", Text(141).remove('&'), "document-open", [this] { OpenSelectedFile(); });
    deleteItem_ = add("FDbLbDeleteItem", Text(12) + "...", "edit-delete", [this] { DeleteSelectedFile(); });
    explorerItem_ = add("FDbLbOpenExplorerHereItem", Text(984) + "...", "folder-open", [this] { OpenFolder(); });
    popup_->addSeparator();
    // The main window gives it the list's help.
    popup_->addAction(QIcon::fromTheme("help-faq"), Text(1232))->setObjectName("FdbLbWhatsThisItem");
    propertiesItem_ = add("FDbLbPropertiesItem", Text(21) + "...", "document-properties", [this] { EditSelectedNotes(); });

    connect(import, &QPushButton::clicked, this, [this] { ImportFile(); });
    connect(list_, &QListWidget::currentRowChanged, this, [this] {
        ShowNotes();
        host_.SelectionChanged();
    });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { OpenSelectedFile(); });
}

TFileDatabasePage::~TFileDatabasePage() = default;

// Rebuilds items_ and the list together and leaves nothing selected. Of several listing errors
// only the first is shown, after the list is complete, so that one bad folder does not bring a row
// of boxes.
void TFileDatabasePage::ListFiles()
{
    std::vector<std::string> errors;
    items_ = ListPatientMediaFiles(host_.PatientFolder(), errors);
    // items_ is already new while the list still holds old entries; a row change signalled now
    // would look up an old index in the new items. Because the host hears no SelectionChanged
    // either, the notes are emptied by hand below.
    const QSignalBlocker blocker(list_);
    list_->clear();
    for (size_t i = 0; i < items_.size(); ++i) {
        const TFileDbItem& item = items_[i];
        auto* entry = new QListWidgetItem(IconOfFile(item.Name), QString::fromStdString(item.Name), list_);
        entry->setData(ItemIndexRole, static_cast<int>(i));
        // A date of 0 means unknown; without the role the delegate draws the name only.
        if (item.DateTime != 0) entry->setData(ItemDateRole, QString::fromStdString(FormatDateTime("c", item.DateTime)));
    }
    list_->setCurrentRow(-1);
    notes_->clear();
    if (!errors.empty()) ReportError(errors.front());
}

// The pointer leads into items_ and holds only until the next ListFiles. An entry can be current
// without being selected, so both are asked.
const TFileDbItem* TFileDatabasePage::SelectedItem() const
{
    const QListWidgetItem* entry = list_->currentItem();
    if (entry == nullptr || !entry->isSelected()) return nullptr;
    const int index = entry->data(ItemIndexRole).toInt();
    return index >= 0 && index < static_cast<int>(items_.size()) ? &items_[static_cast<size_t>(index)] : nullptr;
}

void TFileDatabasePage::SelectItem(int Index)
{
    list_->setCurrentRow(Index);
    // Setting the row it already has signals nothing, and the entry may have lost its selection
    // meanwhile; hence the explicit selection and the ShowNotes after it.
    if (QListWidgetItem* entry = list_->item(Index)) entry->setSelected(true);
    ShowNotes();
}

void TFileDatabasePage::ShowNotes()
{
    const TFileDbItem* item = SelectedItem();
    QString text;
    if (item != nullptr)
        for (size_t i = 0; i < item->Notes.size(); ++i) text += (i ? "\n" : "") + QString::fromStdString(item->Notes[i]);
    notes_->setPlainText(text);
}

void TFileDatabasePage::ReportError(const std::string& Text)
{
    AppMessageDlg(Text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
}

// Copies each file on its own: a failure is reported and the loop goes on. With three files of
// which the second fails, the user sees one error box, the list is rebuilt once after the loop,
// and the result is true.
bool TFileDatabasePage::AddFiles(const std::vector<std::string>& Files)
{
    if (!host_.IsFunctionAllowed(3029)) return false;
    const std::string folder = host_.PatientFolder();
    if (folder.empty()) return false;
    bool copied = false;
    for (const std::string& file : Files) {
        std::string target;
        std::string error;
        // The wait cursor covers only the copy itself and is taken back before a possible error
        // box.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        const TCopyResult result = CopyFileToFolder(file, folder, target, error);
        QGuiApplication::restoreOverrideCursor();
        if (result == TCopyResult::Copied) {
            copied = true;
            continue;
        }
        ReportError(Format(GetLangStr(968), "\r\n", file, "\r\n", target) +
                    (error.empty() ? std::string() : "\r\n\r\n" + error));
    }
    if (copied) {
        ListFiles();
        host_.FilesChanged();
    }
    return copied;
}

void TFileDatabasePage::ImportFile()
{
    // Without a folder there is no target, so the user is not asked for a file. The role is
    // checked in AddFiles.
    if (host_.PatientFolder().empty()) return;
    if (const std::optional<std::string> file = host_.ChooseImportFile(GetLangStr(1886))) AddFiles({*file});
}

bool TFileDatabasePage::DeleteSelectedFile()
{
    const TFileDbItem* item = SelectedItem();
    if (item == nullptr) return false;
    // The right depends on the file's date as well, so the same user may delete one entry and not
    // another.
    if (!host_.IsFunctionAllowedFor(3000, item->DateTime)) return false;
    if (AppMessageDlg(Format(GetLangStr(544), item->Name), TMsgDlgType::mtConfirmation,
                      {TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}, 0) != mrOk)
        return false;
    std::string error;
    const bool deleted = DeleteMediaFile(host_.PatientFolder(), item->Name, error);
    if (!deleted) ReportError(error);
    // Listed again after a failure too, so the page shows what the folder holds now. This replaces
    // items_, so item must not be used from here on.
    ListFiles();
    host_.FilesChanged();
    return deleted;
}

// Double click and the pop-up both end here, so the role is checked here and not only when the
// menu is prepared. Entries of kind 1 are played by the host; others go to the desktop's opener,
// but only if their type passes the check first, since that opener chooses the program by the
// file's type.
void TFileDatabasePage::OpenSelectedFile()
{
    const TFileDbItem* item = SelectedItem();
    if (item == nullptr || !host_.IsFunctionAllowed(2000)) return;
    if (item->Kind == 1) {
        host_.PlaySound(item->Path);
        return;
    }
    if (!IsFileTheDesktopMayOpen(item->Path)) {
        ReportError("Error executing file:\r\n\r\n" + item->Path +
                    "\r\n\r\nOnly pictures, sound, video and documents are opened from the patient's folder.");
        return;
    }
    if (!host_.StartProgram("xdg-open", {item->Path}))
        ReportError("Error executing file:\r\n\r\n" + item->Path + "\r\n\r\nThe file could not be opened.");
}

void TFileDatabasePage::OpenFolder()
{
    const std::string folder = host_.PatientFolder();
    if (folder.empty() || !QFileInfo(QString::fromStdString(folder)).isDir() || !host_.IsFunctionAllowed(5001)) return;
    host_.StartProgram("xdg-open", {folder});
}

void TFileDatabasePage::EditSelectedNotes()
{
    const TFileDbItem* selected = SelectedItem();
    if (selected == nullptr) return;
    // SelectedItem gives a const pointer; its distance from the start of items_ is the index of
    // the entry to change, so a pointer to the third item gives 2.
    TFileDbItem& item = items_[static_cast<size_t>(selected - items_.data())];
    Teditfdbitemdlg dialog(this);
    dialog.SetNotes(item.Notes);
    if (dialog.exec() != QDialog::Accepted) return;
    // The entry and the page take the new notes before they are written; if writing throws, the
    // error is shown and both keep the new text.
    item.Notes = ParseNotesText(dialog.NotesText());
    ShowNotes();
    try {
        WriteItemNotes(item);
    } catch (const std::exception& e) {
        ReportError(e.what());
    }
}

// Selects before it enables, because the rights below are asked for the selected item. A click on
// empty space clears the selection, which leaves only the folder command and the help usable.
void TFileDatabasePage::PreparePopup(QPoint Pos)
{
    QListWidgetItem* entry = list_->itemAt(Pos);
    if (entry == nullptr) {
        list_->setCurrentRow(-1);
        list_->clearSelection();
    } else {
        SelectItem(list_->row(entry));
    }
    list_->setFocus();
    const TFileDbItem* item = SelectedItem();
    const std::string folder = host_.PatientFolder();
    openItem_->setEnabled(item != nullptr && host_.IsFunctionAllowed(2000));
    deleteItem_->setEnabled(item != nullptr && host_.IsFunctionAllowedFor(3000, item->DateTime));
    const bool folderExists = !folder.empty() && QFileInfo(QString::fromStdString(folder)).isDir();
    explorerItem_->setEnabled(folderExists && host_.IsFunctionAllowed(5001));
    propertiesItem_->setEnabled(item != nullptr && host_.IsFunctionAllowed(3025) && host_.IsFunctionAllowed(3001));
}

bool TFileDatabasePage::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() == QEvent::ContextMenu && (Watched == list_ || Watched == list_->viewport())) {
        auto* menuEvent = static_cast<QContextMenuEvent*>(Event);
        // itemAt expects viewport coordinates, so a position given relative to the list is mapped;
        // one from the viewport is used as it is.
        const QPoint pos = Watched == list_ ? list_->viewport()->mapFrom(list_, menuEvent->pos()) : menuEvent->pos();
        PreparePopup(pos);
        popup_->popup(menuEvent->globalPos());
        // The event is finished here, so neither the list nor its parents react to it with a menu
        // of their own.
        return true;
    }
    return QWidget::eventFilter(Watched, Event);
}

}  // namespace orbenta
