/*
 * Collects photos for sending and hands them on by mail, to a clinic or patient address, to the
 * Exquise data folder, to disk, by drag and drop or through the clipboard. Menu items carry their
 * book index, format and recipient as properties; SendToEmailItemClick turns these into an entry
 * and a format, and Send picks the matching sending function. Those functions get the form itself
 * and call back through the ISendImagesHost methods at the end for the images, texts and patient
 * data. Drag and clipboard share one list of prepared temporary files, which is deleted before the
 * next preparation and when the form is destroyed. The address book arrives after construction and
 * may be null, so its users check it first.
 */
#include "exchange/export/EPrepSelectionForm.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QFormLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>
#include <exception>
#include <filesystem>
#include <system_error>

#include "exchange/export/ExportFormsHost.h"
#include "exchange/export/ExternalComProgramsCfg.h"
#include "exchange/mail/EmailAddressBook.h"
#include "exchange/mail/CTaktReferral.h"
#include "exchange/mail/EmailOptions.h"
#include "exchange/mail/MailFiles.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/system/SystemQueries.h"
#include "foundation/ui/DialogParts.h"
#include "foundation/util/CursorStack.h"
#include "foundation/util/FileUtils.h"
#include "foundation/util/LogCategories.h"
#include "model/records/DentistData.h"
#include "model/records/PatientData.h"
#include "model/records/PhotoData.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "viewer/lists/GetStrDg.h"
#include "viewer/lists/O3PhotoLb.h"

namespace orbenta {

namespace {

namespace fs = std::filesystem;

constexpr int32_t SendCaptionText = 765;
constexpr int32_t SendSubjectText = 775;
constexpr int32_t SendMessageText = 328;
constexpr int32_t SendListHintText = 608;
constexpr int32_t ClearHintText = 609;
constexpr int32_t AddAllHintText = 1246;
constexpr int32_t ToEmailHintText = 610;
constexpr int32_t ToClinicHintText = 1229;
constexpr int32_t ToPatientHintText = 1231;
constexpr int32_t ExquiseHintText = 1996;
constexpr int32_t DragHintText = 2162;
constexpr int32_t CopyHintText = 2163;
constexpr int32_t ToDiskHintText = 611;
constexpr int32_t AttachText = 301;
constexpr int32_t SendToText = 1135;
constexpr int32_t SingleOriginalText = 473;
constexpr int32_t SingleProcessedText = 1668;
constexpr int32_t PackageFormatText = 472;
constexpr int32_t SecureText = 523;
constexpr int32_t CTaktNoAddressText = 1324;
constexpr int32_t ExquiseNotStartedText = 2028;
constexpr int32_t EnterAddressText = 1134;
constexpr int32_t AddressPromptText = 540;
constexpr int32_t PreparingText = 2164;
constexpr int32_t DragFromHereText = 2165;
constexpr int32_t CopiedText = 2166;
constexpr int32_t ProcessedText = 1958;
constexpr int32_t OriginalText = 2167;

// The entry of an address-book item (its index in the book), of a clinic item (its format) and
// the recipient of clinic and patient items.
constexpr const char* BookIndexProperty = "bookIndex";
constexpr const char* FormatProperty = "sendFormat";
constexpr const char* RecipientNameProperty = "recipientName";
constexpr const char* RecipientAddressProperty = "recipientAddress";
// The send menu's fixed items: the four formats, the C-takt item and a separator.
constexpr int CTaktSendItem = 4;
// The formats take indexes 0 to 3, the C-takt item 4 and the separator 5, so the first
// address-book item stands at 6. BuildMenus has to add them in this order, because SendToMenuPopup
// finds them by position.
constexpr int FixedSendItems = 6;

std::string SendPackageText() { return Format(GetLangStr(PackageFormatText), "Orbenta"); }

// An unknown kind gives an empty text, so a book entry of such a kind still gets a menu item, just
// without a format beside its name.
std::string FormatTextOfKind(int32_t Kind)
{
    switch (Kind) {
    case SendFormatSingleOriginal: return GetLangStr(SingleOriginalText);
    case SendFormatPackage: return SendPackageText();
    case SendFormatSecurePackage: return SendPackageText() + " " + GetLangStr(SecureText);
    case SendFormatCTakt: return "C-takt";
    case SendFormatSingleProcessed: return GetLangStr(SingleProcessedText);
    default: return {};
    }
}

// QMenu draws what follows the tab in the shortcut column, which lines the format texts up on the
// right.
QString SendMenuCaption(const std::string& Prefix, const std::string& FormatText)
{
    return QString::fromStdString(Prefix + "...\t" + FormatText);
}

// A "short|long" hint's short part as the button's text and tip, the long one for the status bar.
QToolButton* AddSendToolButton(QToolBar& Bar, QAction* Before, const char* Name, const std::string& Hint,
                           const char* Icon)
{
    auto* button = new QToolButton(&Bar);
    button->setObjectName(Name);
    // A hint "Send|Send the images" gives the text "Send" and the status tip "Send the images".
    // Without a bar, find returns npos and substr yields the whole hint, so both parts are the
    // same.
    const size_t bar = Hint.find('|');
    const QString shortHint = QString::fromStdString(Hint.substr(0, bar));
    button->setText(shortHint);
    button->setToolTip(shortHint);
    button->setStatusTip(QString::fromStdString(bar == std::string::npos ? Hint : Hint.substr(bar + 1)));
    button->setIcon(QIcon::fromTheme(Icon));
    Bar.insertWidget(Before, button);
    return button;
}

// The menu is a child of its button and therefore lies below the toolbar, where BuildMenus looks
// it up by this object name. InstantPopup opens the menu on a press, so the button needs no click
// handler of its own.
QMenu* AttachSendMenu(QToolButton& Button, const char* Name)
{
    auto* menu = new QMenu(&Button);
    menu->setObjectName(Name);
    Button.setMenu(menu);
    Button.setPopupMode(QToolButton::InstantPopup);
    return menu;
}

void ShowSendError(const std::string& Text) { AppMessageDlg(Text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0); }

}  // namespace

// The base class builds the list and the toolbar first; this constructor then extends both. The
// order matters: the configurations are created before the buttons and menus that read them, and
// the menus are filled before their items are connected.
TEPrepSelectionForm::TEPrepSelectionForm(QWidget* Parent, IExportFormsHost& Forms, IEPrepSelectionHost& Host,
                                         int ThumbWidth, THooks Hooks)
    : TPrepSelectionForm(Parent, "EPrepSelectionForm", GetLangStr(SendCaptionText), "ToEmailBtn",
                         GetLangStr(ToEmailHintText), "mail-send", ThumbWidth, std::move(Hooks)),
      forms_(Forms), host_(Host)
{
    // Copy is the default action, though a target may also ask for a move. StartDrag runs the drag
    // through this member, so replacing the callable changes how a drag is carried out.
    ExecDrag = [](QDrag& Drag) { Drag.exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction); };
    const std::string listHint = GetLangStr(SendListHintText);
    PhotoListbox()->setToolTip(QString::fromStdString(listHint.substr(0, listHint.find('|'))));

    options_ = CreateEmailOptions(host_.UseCentralEmailCfg());
    comCfg_ = CreateExternalComProgramsCfg(false);
    // A failed load is reported and the form still opens. Both objects exist before the try block,
    // so later code can use options_ and comCfg_ without a null check. If the first load throws,
    // the second is not attempted.
    try {
        options_->Load(true);
        comCfg_->Load(false);
    } catch (const std::exception& error) {
        ShowSendError(error.what());
    }

    // The cast relies on the base class having put the action button directly into a QToolBar.
    auto* toolBar = static_cast<QToolBar*>(ActionButton()->parentWidget());
    QToolButton* help = toolBar->findChild<QToolButton*>("HelpBtn");
    // The send buttons stand before the help button.
    QAction* helpAction = nullptr;
    // A widget in a toolbar is represented by an action, and insertWidget wants that action. If no
    // help button is found, helpAction stays null and the new buttons go to the end of the bar.
    for (QAction* action : toolBar->actions())
        if (toolBar->widgetForAction(action) == help) helpAction = action;
    // Inserting before the same help action each time leaves the buttons in the order of these
    // calls.
    auto insert = [&](const char* Name, const std::string& Hint, const char* Icon) {
        return AddSendToolButton(*toolBar, helpAction, Name, Hint, Icon);
    };
    sendToMenu_ = AttachSendMenu(*ActionButton(), "SendToMenu");
    QToolButton* toClinic = insert("ToClinicBtn", GetLangStr(ToClinicHintText), "mail-send");
    clinicMenu_ = AttachSendMenu(*toClinic, "SendToClinicMenu");
    QToolButton* toPatient = insert("ToPatientBtn", GetLangStr(ToPatientHintText), "mail-send");
    patientMenu_ = AttachSendMenu(*toPatient, "SendToPatientMenu");
    QToolButton* exquise = insert("ExportExquiseToolBtn", GetLangStr(ExquiseHintText), "folder-remote");
    QMenu* exquiseMenu = AttachSendMenu(*exquise, "SendToExquiseMenu");
    SetToolVisible(*exquise, comCfg_->ExtMailEnabled);
    QToolButton* drag = insert("DragImagesBtn", GetLangStr(DragHintText), "edit-copy");
    QMenu* dragMenu = AttachSendMenu(*drag, "DragImagesPopupMenu");
    QToolButton* copy = insert("CopyImagesToClipboardBtn", GetLangStr(CopyHintText), "edit-paste");
    QMenu* copyMenu = AttachSendMenu(*copy, "CopyImagesToClipboardPopupMenu");
    QToolButton* toDisk = insert("ToDiskBtn", GetLangStr(ToDiskHintText), "document-save-as");
    QToolButton* clear = insert("ClearBtn", GetLangStr(ClearHintText), "edit-clear");
    QToolButton* addAll = insert("AddAllBtn", GetLangStr(AddAllHintText), "list-add");

    auto* form = new QFormLayout;
    subject_ = new QLineEdit(this);
    subject_->setObjectName("SubjectEdit");
    note_ = new QPlainTextEdit(this);
    note_->setObjectName("NoteMemo");
    form->addRow(QString::fromStdString(GetLangStr(SendSubjectText)), subject_);
    form->addRow(QString::fromStdString(GetLangStr(SendMessageText)), note_);
    // The cast holds only while the base class uses a QVBoxLayout as its top layout. The fields
    // and the two panels are appended below what it already contains.
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    layout->addLayout(form);

    dragPanel_ = new QLabel(this);
    dragPanel_->setObjectName("DragPanel");
    dragPanel_->setFrameShape(QFrame::StyledPanel);
    dragPanel_->setAlignment(Qt::AlignCenter);
    dragPanel_->setWordWrap(true);
    dragPanel_->setTextFormat(Qt::PlainText);
    // A QLabel has no drag support of its own, so its mouse events are routed to eventFilter,
    // which starts the drag.
    dragPanel_->installEventFilter(this);
    dragPanel_->hide();
    layout->addWidget(dragPanel_);
    preparePanel_ = new QWidget(this);
    preparePanel_->setObjectName("DragDropPreparePanel");
    auto* prepareLayout = new QVBoxLayout(preparePanel_);
    prepareMessage_ = new QLabel(preparePanel_);
    prepareMessage_->setObjectName("lblMessage");
    prepareMessage_->setTextFormat(Qt::PlainText);
    progress_ = new QProgressBar(preparePanel_);
    progress_->setObjectName("DragDropExportProgressBar");
    progress_->setRange(0, 100);
    prepareLayout->addWidget(prepareMessage_);
    prepareLayout->addWidget(progress_);
    preparePanel_->hide();
    layout->addWidget(preparePanel_);

    // The connections below take menu items by index, so the menus must be filled by now; at() on
    // an empty list would be out of range.
    BuildMenus();
    const auto items = [](QMenu* Menu) { return Menu->actions(); };
    // The index passed on is the item's place in the menu: 0 for originals, 1 for processed
    // images, 2 for the package.
    for (int i = 0; i < 3; ++i)
        connect(items(exquiseMenu).at(i), &QAction::triggered, this, [this, i] { SendToExquiseItemClick(i); });
    connect(items(dragMenu).at(0), &QAction::triggered, this, [this] { PrepareDragFiles(false, 0); });
    connect(items(dragMenu).at(1), &QAction::triggered, this, [this] { PrepareDragFiles(true, 0); });
    connect(items(copyMenu).at(0), &QAction::triggered, this, [this] { PrepareDragFiles(false, 1); });
    connect(items(copyMenu).at(1), &QAction::triggered, this, [this] { PrepareDragFiles(true, 1); });
    // The three recipient menus are brought up to date each time they open, so a change of clinic,
    // patient or address book shows without the form being told.
    connect(sendToMenu_, &QMenu::aboutToShow, this, [this] { SendToMenuPopup(); });
    connect(clinicMenu_, &QMenu::aboutToShow, this, [this] { SendToClinicMenuPopup(); });
    connect(patientMenu_, &QMenu::aboutToShow, this, [this] { SendToPatientMenuPopup(); });
    // Connecting to the menu instead of its items covers the items that are added and removed at
    // each opening.
    for (QMenu* menu : {sendToMenu_, clinicMenu_, patientMenu_})
        connect(menu, &QMenu::triggered, this, [this](QAction* Item) { SendToEmailItemClick(Item); });
    connect(toDisk, &QToolButton::clicked, this, [this] { ToDiskBtnClick(); });
    connect(clear, &QToolButton::clicked, this, [this] { ClearBtnClick(); });
    connect(addAll, &QToolButton::clicked, this, [this] { AddAllBtnClick(); });
    // The send buttons, the subject and the note are in place: the window opens at their size.
    FitToContents();
    subject_->setFocus();
    // The book is read once the window shows, so that a slow storage does not hold it back.
    QTimer::singleShot(0, this, [this] { LoadAddressBook(); });
}

// Files offered by drag or clipboard thus last no longer than the form.
TEPrepSelectionForm::~TEPrepSelectionForm() { DeletePreparedFiles(); }

void TEPrepSelectionForm::BuildMenus()
{
    // The wording follows the mail mode: "send to" in direct mode, "attach" otherwise. It is read
    // once here, so a later change of mode would not alter these captions.
    const std::string prefix = GetLangStr(options_->EmailMode == emDirect ? SendToText : AttachText);
    for (const int32_t format : {SendFormatSingleOriginal, SendFormatSingleProcessed, SendFormatPackage,
                                 SendFormatSecurePackage}) {
        QAction* item = sendToMenu_->addAction(SendMenuCaption(prefix, FormatTextOfKind(format)));
        item->setProperty(FormatProperty, format);
    }
    QAction* cTakt = sendToMenu_->addAction(SendMenuCaption(GetLangStr(CTaktNoAddressText), GetLangStr(SingleOriginalText)));
    cTakt->setProperty(FormatProperty, SendFormatCTakt);
    sendToMenu_->addSeparator();
    auto* toolBar = static_cast<QToolBar*>(ActionButton()->parentWidget());
    // The constructor keeps these three menus in local variables only, so they are found again by
    // object name. The names must match those given to AttachSendMenu, or findChild returns null.
    for (const char* name : {"SendToExquiseMenu", "DragImagesPopupMenu", "CopyImagesToClipboardPopupMenu"}) {
        QMenu* menu = toolBar->findChild<QMenu*>(name);
        menu->addAction(QString::fromStdString(GetLangStr(SingleOriginalText)));
        menu->addAction(QString::fromStdString(GetLangStr(SingleProcessedText)));
        if (menu->objectName() == "SendToExquiseMenu") menu->addAction(QString::fromStdString(SendPackageText()));
    }
}

void TEPrepSelectionForm::LoadAddressBook()
{
    book_ = CreateEmailAddressBook(host_.Storage(), host_.UseCentralEmailCfg());
    // Until this has run, or when no book could be created, book_ is null: the send menu then
    // shows its fixed items only and there is no default entry.
    if (book_) LoadEmailAddressBook(book_, true);
}

// Quiet skips a photo whose ImageId is already listed, so adding all images twice does not double
// the list. Without Quiet the photo goes straight to AddPhoto, which has to deal with duplicates
// itself.
void TEPrepSelectionForm::AddPhotoToSendList(TPhotoData& Photo, bool Quiet)
{
    if (Quiet)
        for (const TPhotoData* listed : Photos())
            if (listed->ImageId == Photo.ImageId) return;
    AddPhoto(Photo);
}

void TEPrepSelectionForm::ClearBtnClick() { PhotoListbox()->Clear(); }

void TEPrepSelectionForm::AddAllBtnClick()
{
    for (TPhotoData* photo : host_.ImagesToAddAll()) AddPhotoToSendList(*photo, true);
}

void TEPrepSelectionForm::ToDiskBtnClick()
{
    host_.StoreCompareLayout();
    // No recipient entry is given here, as the package goes to disk. The default entry and the
    // options still go along, as they do for mail.
    TSendTarget target{nullptr, book_ ? book_->GetDefaultEntry() : nullptr, options_.get()};
    SendTransportPackage(*this, target, true);
}

void TEPrepSelectionForm::SendToMenuPopup()
{
    // The list is a copy, so removing actions from the menu does not shift the indexes of the
    // loop. With 6 fixed and 3 book items it holds 9, and those at 6, 7 and 8 go. The fixed items
    // remain, so items[CTaktSendItem] is still valid afterwards.
    const QList<QAction*> items = sendToMenu_->actions();
    for (int i = FixedSendItems; i < items.size(); ++i) {
        sendToMenu_->removeAction(items[i]);
        items[i]->deleteLater();
    }
    // Referrals are offered only where the installation lists the link program.
    const bool cTakt = CTaktLinkListed();
    items[CTaktSendItem]->setVisible(cTakt);
    if (!book_) return;
    for (int32_t i = 0; i < book_->GetCount(); ++i) {
        const TEmailEntry& entry = book_->GetEntry(i);
        // An entry whose address is just "@" is not offered, and a C-takt entry needs the link
        // program like the fixed item does.
        if (entry.Addresses == "@" || (entry.Kind == SendFormatCTakt && !cTakt)) continue;
        QAction* item = sendToMenu_->addAction(
            QString::fromStdString(entry.DisplayName() + "\t " + FormatTextOfKind(entry.Kind)));
        // The index in the book is stored, not the place in the menu. If entry 1 of three is
        // skipped, the items carry 0 and 2 and still lead to the right entries.
        item->setProperty(BookIndexProperty, i);
    }
}

// Rebuilds the whole menu: for each clinic group a disabled heading, then three items per address,
// with a separator between addresses. The current clinic's ID is passed to ClinicMenuGroups along
// with the clinics.
void TEPrepSelectionForm::SendToClinicMenuPopup()
{
    clinicMenu_->clear();
    const std::string attach = GetLangStr(AttachText);
    for (const TClinicMenuGroup& group : ClinicMenuGroups(host_.Clinics(), forms_.OpenClinic().ClinicID)) {
        QAction* header = clinicMenu_->addAction(QString::fromStdString("- " + group.ClinicName + " -"));
        header->setEnabled(false);
        // Format -1 marks an item that sends nothing; SendToEmailItemClick returns on negative
        // formats.
        header->setProperty(FormatProperty, -1);
        for (size_t i = 0; i < group.Addresses.size(); ++i) {
            if (i > 0) clinicMenu_->addSeparator()->setProperty(FormatProperty, -1);
            const std::string& address = group.Addresses[i];
            // The text number 0 stands for the package, whose caption is composed with the program
            // name and so has no single language text to look up.
            for (const auto& [text, format] : {std::pair{SingleOriginalText, SendFormatSingleOriginal},
                                               std::pair{SingleProcessedText, SendFormatSingleProcessed},
                                               std::pair{0, SendFormatPackage}}) {
                const std::string formatText = text == 0 ? SendPackageText() : GetLangStr(text);
                QAction* item = clinicMenu_->addAction(SendMenuCaption(attach, formatText + " - " + address));
                item->setProperty(FormatProperty, format);
                // Name and address are copied into the item, so a click does not depend on the
                // clinic list still being the same.
                item->setProperty(RecipientNameProperty, QString::fromStdString(group.ClinicName));
                item->setProperty(RecipientAddressProperty, QString::fromStdString(address));
                item->setStatusTip(QString::fromStdString(group.ClinicName + "|" + address));
            }
        }
    }
}

void TEPrepSelectionForm::SendToPatientMenuPopup()
{
    patientMenu_->clear();
    // Clearing comes first, so that without an open patient the menu is empty instead of showing
    // the previous patient's addresses.
    if (!host_.IsPatientOpen()) return;
    const std::string caption = forms_.PatientCaption();
    for (const std::string& address : PatientAddresses(forms_.OpenPatient().Email)) {
        QAction* item = patientMenu_->addAction(
            SendMenuCaption(GetLangStr(AttachText), GetLangStr(SingleProcessedText) + " - " + address));
        // Patients are offered processed single images only, one item per address found in the
        // patient's e-mail field.
        item->setProperty(FormatProperty, SendFormatSingleProcessed);
        item->setProperty(RecipientNameProperty, QString::fromStdString(caption));
        item->setProperty(RecipientAddressProperty, QString::fromStdString(address));
        item->setStatusTip(QString::fromStdString(caption + "|" + address));
    }
}

// Serves all three recipient menus. A book index selects an entry of the book; a recipient address
// makes a temporary entry from the item's properties; a bare format leaves the recipient open. In
// the last case direct mode asks for an address, while other modes send with a null entry.
void TEPrepSelectionForm::SendToEmailItemClick(QAction* Item)
{
    if (Item == nullptr) return;
    const TEmailEntry* entry = nullptr;
    std::unique_ptr<TEmailEntry> temporary;
    int32_t format = -1;
    if (Item->property(BookIndexProperty).isValid()) {
        const int32_t index = Item->property(BookIndexProperty).toInt();
        // The index was stored when the menu opened, so it is checked against the book as it is
        // now.
        if (!book_ || index < 0 || index >= book_->GetCount()) return;
        entry = &book_->GetEntry(index);
        format = entry->Kind;
    } else if (Item->property(FormatProperty).isValid()) {
        format = Item->property(FormatProperty).toInt();
        if (format < 0) return;
        // Recipient items are recognised before the C-takt test, so an item that has an address
        // keeps it whatever its format.
        if (Item->property(RecipientAddressProperty).isValid()) {
            temporary = std::make_unique<TEmailEntry>(Item->property(RecipientNameProperty).toString().toStdString(),
                                                      Item->property(RecipientAddressProperty).toString().toStdString(),
                                                      format, "", 0);
        } else if (format == SendFormatCTakt) {
            temporary = std::make_unique<TEmailEntry>("C-takt", "", SendFormatCTakt, "", 0);
        }
    } else {
        return;
    }
    bool typed = false;
    // Reached with no entry only by the fixed format items, since book, recipient and C-takt items
    // have theirs by now. Cancelling or entering only blanks ends the action without sending.
    if (!entry && !temporary && options_->EmailMode == emDirect) {
        std::string address;
        if (!InputStringDialog(this, GetLangStr(EnterAddressText), GetLangStr(AddressPromptText), false, address) ||
            Trim(address).empty())
            return;
        address = Trim(address);
        temporary = std::make_unique<TEmailEntry>(address, address, format, "", 0);
        typed = true;
    }
    if (temporary) {
        const TEmailEntry* defaults = book_ ? book_->GetDefaultEntry() : nullptr;
        // The default entry's flags win whenever there is one. Without it a typed address gets 4,
        // and a clinic, patient or C-takt recipient gets 0.
        temporary->SendFlags = defaults ? defaults->SendFlags : typed ? 4 : 0;
        entry = temporary.get();
    }
    // The entry may point into temporary, which lives until this method returns; it must not be
    // used after Send has come back.
    Send(entry, format);
}

void TEPrepSelectionForm::Send(const TEmailEntry* Entry, int32_t Format)
{
    // Sets sending_ for the duration of the call. The destructor clears it on every way out,
    // including an exception from a sending function, so the flag cannot stay set.
    struct TSendingFlag {
        explicit TSendingFlag(bool& Flag) : flag(Flag) { flag = true; }
        ~TSendingFlag() { flag = false; }
        bool& flag;
    } busy(sending_);
    const TSendTarget target{Entry, book_ ? book_->GetDefaultEntry() : nullptr, options_.get()};
    switch (Format) {
    case SendFormatSingleOriginal:
    // C-takt shares the path of the single originals; the sending function can tell the two apart
    // by the entry's kind.
    case SendFormatCTakt: SendSingleFiles(*this, target, false); break;
    case SendFormatSingleProcessed: SendSingleFiles(*this, target, true); break;
    case SendFormatPackage:
    case SendFormatSecurePackage:
        // The compare layout is stored before the package is built, as in the other two places
        // that write a package.
        host_.StoreCompareLayout();
        SendTransportPackage(*this, target, false);
        break;
    // A format outside the known ones, such as an unexpected kind in a book entry, drops the
    // recipient and sends processed single images.
    default: SendSingleFiles(*this, TSendTarget{nullptr, target.DefaultEntry, options_.get()}, true); break;
    }
}

// The last field is the opposite of RandomNames: true asks for ordinary names. Whether images are
// stamped is read from the forms host at each export, so a changed setting applies to the next
// one.
TListedImageExport TEPrepSelectionForm::ExportHow(bool Filtered, bool RandomNames)
{
    return TListedImageExport{Filtered, forms_.StampImagesEnabled(), !RandomNames};
}

// An empty selection returns before the host is called, so nothing is written to the folder.
std::vector<TListedImageFile> TEPrepSelectionForm::BuildExportFileList(const std::string& Folder, bool RandomNames,
                                                                       bool Filtered)
{
    const std::vector<TPhotoData*> photos = Photos();
    if (photos.empty()) return {};
    LogGeneral("Building list of image files", 1);
    std::vector<TListedImageFile> files = host_.ExportImages(photos, Folder, ExportHow(Filtered, RandomNames));
    LogGeneral("Building list of image files done", 1);
    return files;
}

// Returns an existing, empty folder for the open patient, or an empty string when no data folder
// is known. It throws when Exquise is not running and no folder is configured, or when the target
// cannot be prepared. Whatever an earlier export left in the target is deleted.
std::string TEPrepSelectionForm::ExquiseTargetFolder()
{
    // A configured folder takes precedence; the running process is searched for only when there is
    // none.
    std::string folder = comCfg_->DataFolder;
    if (folder.empty()) {
        uint32_t process = 0;
        if (!FindExquiseProcess(process)) throw Exception(GetLangStr(ExquiseNotStartedText));
        folder = FindExquiseDataFolder(process);
    }
    LogLink("Exquise data folder: " + folder, 1);
    if (folder.empty()) return {};
    const std::string extDoc = GetExtDocFolder(folder);
    const std::string target = extDoc + "/" + ExquisePatientFolderName(forms_.OpenPatient().PatientSrcID) + "/Orbenta";
    std::error_code error;
    if (fs::is_directory(target, error)) {
        // A link in place of a folder would let the emptying reach outside the data folder.
        const fs::path real = fs::canonical(target, error);
        const fs::path base = fs::canonical(extDoc, error);
        if (error || real.parent_path().parent_path() != base)
            throw Exception("The document folder is not below the data folder: " + target);
        if (!DeleteDirContents(target, false)) throw Exception("Unable to empty directory: " + target);
    } else if (!fs::create_directories(target, error) || error) {
        throw Exception("Unable to create directory: " + target);
    }
    return target;
}

// Exceptions from finding the folder, exporting or writing the package all end in one message
// here, so none leaves the click handler.
void TEPrepSelectionForm::SendToExquiseItemClick(int Item)
{
    if (!host_.IsPatientOpen()) return;
    try {
        const std::string target = ExquiseTargetFolder();
        if (target.empty()) return;
        // The pointer is held in a local so that the object lives until the try block is left,
        // also by an exception.
        IntfPtr<IInterface> hourglass = AutoHourGlass();
        if (Item == 0 || Item == 1) {
            // The files are wanted in the folder itself, under ordinary names, so the returned
            // list is not used.
            BuildExportFileList(target, false, Item == 1);
        } else if (Item == 2) {
            host_.StoreCompareLayout();
            const TSendTarget sendTarget{nullptr, book_ ? book_->GetDefaultEntry() : nullptr, options_.get()};
            WritePackageToFile(*this, sendTarget, target + "/ObData.dat");
        }
    } catch (const std::exception& error) {
        ShowSendError(error.what());
    }
}

// Exports the listed photos to the temporary folder and then offers them: Mode 0 shows the panel
// to drag from, Mode 1 puts the file links on the clipboard. A photo that fails is reported and
// left out, and the rest go on.
void TEPrepSelectionForm::PrepareDragFiles(bool Filtered, int Mode)
{
    const std::vector<TPhotoData*> photos = Photos();
    dragPanel_->hide();
    preparePanel_->show();
    prepareMessage_->setText(QString::fromStdString(Format(GetLangStr(PreparingText), int(photos.size()))));
    progress_->setValue(0);
    // Removing the previous files first means prepared_ never mixes two runs, for example
    // originals with processed images.
    DeletePreparedFiles();
    std::string folder;
    try {
        folder = GetTempDir();
    } catch (const std::exception& error) {
        ShowSendError(error.what());
        preparePanel_->hide();
        return;
    }
    const TListedImageExport how = ExportHow(Filtered, false);
    for (size_t i = 0; i < photos.size(); ++i) {
        // The events processed after each file may have freed a record further down the list.
        if (!Lists(photos[i])) continue;
        TPhotoData& photo = *photos[i];
        try {
            const std::string path = host_.PreparedFileName(photo, folder);
            host_.ExportImageToFile(photo, path, how);
            // Added only after the export succeeded, so failed images are neither offered nor
            // counted in the messages.
            prepared_.push_back(path);
        } catch (const std::exception& error) {
            ShowSendError(Format("Error exporting image '%s': %s", photo.GetDisplayId(), error.what()));
        }
        // With 4 photos the bar goes 0, 25, 50, 100: the value is based on the photos before this
        // one, and the last is set to 100 outright.
        progress_->setValue(i + 1 == photos.size() ? 100 : int(std::lround(double(i) * 100 / double(photos.size()))));
        progress_->repaint();
        // Lets the window repaint during a long export. User input is held back, so a click cannot
        // start a second preparation while this loop is using prepared_.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    // If nothing could be exported, the drag panel stays hidden and the clipboard keeps its
    // contents.
    if (!prepared_.empty()) {
        QString kind = QString::fromStdString(GetLangStr(Filtered ? ProcessedText : OriginalText)).toLower();
        const int count = int(prepared_.size());
        if (Mode == 0) {
            dragPanel_->setText(QString::fromStdString(Format(GetLangStr(DragFromHereText), count, kind.toStdString())));
            dragPanel_->show();
        } else {
            auto* data = new QMimeData;
            QList<QUrl> urls;
            for (const std::string& path : prepared_) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path)));
            data->setUrls(urls);
            // The clipboard takes ownership of the data object. It holds links, not image data, so
            // pasting works only while the prepared files exist.
            QApplication::clipboard()->setMimeData(data);
            AppMessageDlg(Format(GetLangStr(CopiedText), count, kind.toStdString()), TMsgDlgType::mtInformation,
                          {TMsgDlgBtn::mbOK}, 0);
        }
    }
    preparePanel_->hide();
}

void TEPrepSelectionForm::StartDrag()
{
    if (prepared_.empty()) return;
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const std::string& path : prepared_) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path)));
    data->setUrls(urls);
    QDrag drag(this);
    // The drag takes ownership of the data object, so it is not deleted here.
    drag.setMimeData(data);
    drag.setPixmap(dragPanel_->grab());
    // The press position is in the panel's coordinates and the pixmap is a picture of the panel,
    // so the picture stays under the pointer at the point where it was gripped.
    drag.setHotSpot(pressPos_);
    ExecDrag(drag);
}

// Turns a left press followed by enough movement on the drag panel into one drag. Events of other
// objects go to the base class, which may have filters of its own.
bool TEPrepSelectionForm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched != dragPanel_) return TPrepSelectionForm::eventFilter(Watched, Event);
    switch (Event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(Event);
        pressed_ = mouse->button() == Qt::LeftButton;
        pressPos_ = mouse->position().toPoint();
        return pressed_;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(Event);
        if (!pressed_ || !(mouse->buttons() & Qt::LeftButton)) return false;
        // Small movements are swallowed until the platform's drag distance is reached. With a
        // distance of 10, a move by (3, 4) counts 7 and waits, while (6, 5) counts 11 and starts
        // the drag.
        if ((mouse->position().toPoint() - pressPos_).manhattanLength() < QApplication::startDragDistance())
            return true;
        // Cleared before the drag starts, because running a drag processes further events, and a
        // mouse move among them must not start a second one.
        pressed_ = false;
        StartDrag();
        return true;
    }
    case QEvent::MouseButtonRelease: pressed_ = false; return false;
    default: return false;
    }
}

// A file that is already gone or cannot be deleted is passed over without a message, and the list
// is emptied in any case, so it is not tried again.
void TEPrepSelectionForm::DeletePreparedFiles()
{
    for (const std::string& path : prepared_) {
        std::error_code ignored;
        fs::remove(path, ignored);
    }
    prepared_.clear();
}

// ---- ISendImagesHost ----

bool TEPrepSelectionForm::IsPatientOpen() { return host_.IsPatientOpen(); }
const TPatientData& TEPrepSelectionForm::Patient() { return forms_.OpenPatient(); }
std::string TEPrepSelectionForm::PatientCaption() { return forms_.PatientCaption(); }
const TDentistData& TEPrepSelectionForm::Clinic() { return forms_.OpenClinic(); }
int32_t TEPrepSelectionForm::ClinicID() { return forms_.OpenClinic().ClinicID; }
std::string TEPrepSelectionForm::Subject() { return subject_->text().toStdString(); }
// The editor separates lines with a single line feed, and the sending side gets carriage return
// and line feed: "a", break, "b" grows from 3 characters to 4.
std::string TEPrepSelectionForm::Note() { return note_->toPlainText().replace('\n', "\r\n").toStdString(); }
size_t TEPrepSelectionForm::ImageCount() { return Photos().size(); }

std::vector<TListedImageName> TEPrepSelectionForm::ListedImages()
{
    std::vector<TListedImageName> listed;
    for (const TPhotoData* photo : Photos()) listed.push_back({photo->ImageId, photo->GetDisplayId()});
    return listed;
}

// Writes the images to the mail folder under random names and describes each by its photo record.
// Since the file names then say nothing about the image, the key, number and texts travel beside
// them.
std::vector<TExportedImage> TEPrepSelectionForm::ExportListedImages(bool Filtered)
{
    std::vector<TExportedImage> images;
    for (const TListedImageFile& file : BuildExportFileList(MailFilesFolder(), true, Filtered)) {
        TExportedImage image;
        image.Spec = file.Spec;
        image.ImageKey = file.Photo->ImageId;
        image.ImageNo = file.Photo->VNumber;
        // The order of the three texts is fixed: creation time, tooth codes, notes. A reader of
        // Text finds them by position.
        image.Text = {FormatDateTime("c", file.Photo->CreatedTime), forms_.ToothCodesText(*file.Photo),
                      file.Photo->Notes};
        images.push_back(std::move(image));
    }
    return images;
}

void TEPrepSelectionForm::AddListedImages(TPatientPkg& Package)
{
    const std::vector<TPhotoData*> photos = Photos();
    // Photos are added from last to first: a list A, B, C reaches the package as C, B, A.
    for (auto photo = photos.rbegin(); photo != photos.rend(); ++photo) host_.AddPhotoToPackage(Package, **photo);
}

std::optional<std::string> TEPrepSelectionForm::AskPackageFileName() { return host_.AskPackageFileName(); }
int32_t TEPrepSelectionForm::PrimaryLanguage() { return host_.PrimaryLanguage(); }
std::string TEPrepSelectionForm::ProgramNameAndVersion() { return host_.ProgramNameAndVersion(); }
bool TEPrepSelectionForm::InformWhenHandedOver() { return host_.InformEmailSent(); }
QWidget* TEPrepSelectionForm::Window() { return this; }
void TEPrepSelectionForm::Close() { close(); }

}  // namespace orbenta
