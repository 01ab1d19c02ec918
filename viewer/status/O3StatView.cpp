/*
 * Draws a dental patient's image status: panels hold a grid of boxes, and a box shows one of its
 * photos under a clickable strip of six cells. A panel creates, places and clears its boxes and
 * shows a note while they are all empty. The boxes keep plain pointers to photos, a current index
 * and a cached expanded thumbnail, which must be dropped when the shown photo leaves. Clicks,
 * menus and drops end in calls to the shared host, which opens, stores and saves. Painting and
 * mouse handling first recompute the metrics that separate strip, image and caption.
 */
#include "viewer/status/O3StatView.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QToolTip>

#include <algorithm>
#include <exception>

#include "foundation/lang/HvxLang.h"
#include "foundation/util/LogCategories.h"
#include "imaging/codecs/DibCompression.h"
#include "imaging/dib/DibFilterProcessor.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/ui/DibDrawing.h"
#include "model/fields/PocketIndex.h"
#include "model/fields/ToothUtils.h"
#include "model/records/PatientData.h"
#include "model/records/PhotoData.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "viewer/lists/O3PhotoLb.h"
#include "viewer/status/StatPopupList.h"
#include "viewer/status/StatusViewHost.h"

namespace orbenta {

// One instance serves all panels and boxes and is created on the first call. Callers get a
// reference, so a changed setting takes effect at the next paint without being passed around.
TStatViewSettings& StatViewSettings()
{
    static TStatViewSettings settings;
    return settings;
}

TStatBoxCaption StatBoxCaption(const TPhotoData& Photo, int32_t Count, int32_t NumberingSystem,
                               const TStatViewSettings& Settings)
{
    TStatBoxCaption caption;
    const std::string count = std::to_string(Count);
    caption.Line1Left = Settings.CaptionPhotoId ? Photo.GetDisplayId() : count;
    std::string marks;
    if (Photo.HasNotes() && (Settings.CaptionToothPos || !Settings.CaptionNotes)) marks += "!";
    if (Photo.GetFlag(PhotoFlagBatchPrint)) marks += "*";
    if (Photo.GetFlag(PhotoFlagPrintWide)) marks += "<>";
    if (Settings.CaptionCreatedDate) caption.Line1Right = Photo.GetCreatedDateText();
    if (!marks.empty()) caption.Line1Right += " " + marks;
    if (Settings.CaptionPhotoId) caption.Line2Count = count;
    const bool notes = Settings.CaptionNotes && Photo.HasNotes();
    // Letters take the notes branch even with tooth positions switched on.
    if (Photo.GetFlag(PhotoFlagIsLetter) || !Settings.CaptionToothPos) {
        if (notes) caption.Line2Text = Photo.GetNotesFirstLine();
    } else {
        caption.Line2Text = fdi2externalLc(Photo.ToothCodes, NumberingSystem);
        caption.Line2RightAligned = true;
    }
    return caption;
}

// Carries a reference to the source box instead of image bytes, so the box must outlive the drag.
// Drop targets recognise the object by dynamic_cast and fetch the photo through Box(); the empty
// byte array merely registers the format.
TStatBoxDragData::TStatBoxDragData(TO3StatViewBox& Box) : box_(Box)
{
    setData(MimeType, QByteArray());
}

// ---------------------------------------------------------------------------------------------
// Panels

TO3StatViewPanel::TO3StatViewPanel(TStatPanelId Id, uint8_t Kind, IStatusViewHost& Host, QWidget* Parent)
    : QWidget(Parent), id_(Id), kind_(Kind), host_(Host)
{
    setObjectName(StatPanelName(Id));
    setAutoFillBackground(true);
}

TO3StatViewPanel::~TO3StatViewPanel() = default;

// Every panel other than the two Io ones counts as X-ray, so a newly added panel id would get the
// X-ray layouts unless it is listed here.
bool TO3StatViewPanel::IsXray() const { return id_ != TStatPanelId::IoMain && id_ != TStatPanelId::IoNew; }

void TO3StatViewPanel::SetLayoutKind(uint8_t Kind)
{
    kind_ = Kind;
    LayoutBoxes();
}

void TO3StatViewPanel::SetGuideLines(bool Value)
{
    guideLines_ = Value;
    update();
}

// Can be called again at any time: the old boxes go first, and their photo lists with them, so
// photos have to be added afresh. Layout runs once at the end because it needs the final number of
// boxes.
void TO3StatViewPanel::BuildBoxes()
{
    DestroyBoxes();
    for (const TStatBoxDef& def : StatPanelBoxes(id_)) {
        auto* box = new TO3StatViewBox(*this, host_, def.PocketIndex);
        box->setObjectName(def.Name);
        boxes_.push_back(box);
        // A child widget created after its parent is already visible stays hidden until it is
        // shown.
        box->show();
    }
    LayoutBoxes();
}

// Deletes the boxes at once instead of waiting for the Qt parent to do it. The photos they point
// to are not deleted. Clearing the vector keeps later loops off the dead pointers.
void TO3StatViewPanel::DestroyBoxes()
{
    for (TO3StatViewBox* box : boxes_) delete box;
    boxes_.clear();
}

void TO3StatViewPanel::InvalidateBoxes()
{
    for (TO3StatViewBox* box : boxes_) {
        // A negative index means nothing is selected; a box that has photos then falls back to its
        // first one.
        if (box->Count() > 0 && box->CurrentIndex() < 0) box->SetCurrentIndex(0);
        box->update();
    }
    UpdateEmptyNote();
}

int TO3StatViewPanel::AddPhotoToBox(int BoxIndex, TPhotoData* Photo) { return Box(BoxIndex).AddPhoto(Photo); }

// ClearPhotos does not touch the empty note, so the note is refreshed once here after the last box
// is cleared.
void TO3StatViewPanel::ClearBoxes()
{
    for (TO3StatViewBox* box : boxes_) box->ClearPhotos();
    update();
    UpdateEmptyNote();
}

void TO3StatViewPanel::RemoveImage(const std::string& ImageId)
{
    for (TO3StatViewBox* box : boxes_) box->RemoveImage(ImageId);
    UpdateEmptyNote();
}

// The note needs three things together: simple mode, at least two boxes, and no photo in any of
// them. Whatever changes a box's content has to reach this method, or the note goes stale;
// AddPhoto and TakeCurrentPhoto call it themselves, while RemoveImage and ClearPhotos leave it to
// the panel.
void TO3StatViewPanel::UpdateEmptyNote()
{
    const bool empty =
        std::none_of(boxes_.begin(), boxes_.end(), [](const TO3StatViewBox* Box) { return Box->Count() > 0; });
    if (!StatViewSettings().SimpleMode || BoxCount() < 2 || !empty) {
        if (emptyNote_) emptyNote_->hide();
        return;
    }
    // The label is created at first need and then reused; the panel owns it as its Qt parent.
    if (!emptyNote_) {
        emptyNote_ = new QLabel(this);
        emptyNote_->setObjectName("EmptyNote");
        emptyNote_->setAlignment(Qt::AlignCenter);
        emptyNote_->setWordWrap(true);
        emptyNote_->setTextFormat(Qt::PlainText);
        // The label covers the whole panel, so without this attribute it would swallow the clicks
        // meant for the boxes beneath.
        emptyNote_->setAttribute(Qt::WA_TransparentForMouseEvents);
        // White on the panel's colour, as the boxes write their captions in this mode.
        QPalette palette = emptyNote_->palette();
        palette.setColor(QPalette::WindowText, Qt::white);
        emptyNote_->setPalette(palette);
    }
    // Text and geometry are set on each call, since the patient or the panel size may have changed
    // while the note was hidden.
    emptyNote_->setText(QString::fromStdString(GetLangStr(host_.CurrentPatient() != nullptr ? 1595 : 957)));
    emptyNote_->setGeometry(rect());
    emptyNote_->show();
    // The boxes are siblings of the label and would cover it if they were created or raised later.
    emptyNote_->raise();
}

void TO3StatViewPanel::PaintAll()
{
    for (TO3StatViewBox* box : boxes_) box->update();
}

// Box i gets place i. If the layout yields fewer places than there are boxes, the surplus ones are
// hidden but keep their photos: with 4 boxes and 3 places the fourth disappears until a layout
// with room for it is chosen.
void TO3StatViewPanel::LayoutBoxes()
{
    if (boxes_.empty()) return;
    const std::vector<QRect> places = IsXray() ? XrPanelLayout(kind_, size(), BoxCount())
                                               : IoPanelLayout(kind_, size(), BoxCount());
    for (size_t i = 0; i < boxes_.size(); ++i) {
        boxes_[i]->setVisible(i < places.size());
        if (i < places.size()) boxes_[i]->setGeometry(places[i]);
    }
}

// The tile is built once and shared by all panels. Its side of 8 is even, so the checkerboard
// continues without a seam where tiles meet.
const QBrush& TO3StatViewPanel::PatternBrush() const
{
    // A two-colour dither of the light and medium grey of the system palette.
    static const QBrush brush = [] {
        QImage pattern(8, 8, QImage::Format_RGB32);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) pattern.setPixel(x, y, ((x + y) % 2) ? qRgb(0xC0, 0xC0, 0xC0) : qRgb(0xA0, 0xA0, 0xA4));
        return QBrush(pattern);
    }();
    return brush;
}

void TO3StatViewPanel::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    LayoutBoxes();
    if (emptyNote_) emptyNote_->setGeometry(rect());
}

// Exceptions are logged here because Qt does not support letting them escape from an event
// handler; the same holds for the paint handler of the boxes.
void TO3StatViewPanel::paintEvent(QPaintEvent* Event)
{
    QWidget::paintEvent(Event);
    try {
        QPainter painter(this);
        painter.setPen(QPen(QColor(0x80, 0x00, 0x80), 2));
        if (IsXray() && guideLines_ && kind_ == XrLayoutMain) {
            for (const std::vector<QPoint>& line : XrGuideLines(size()))
                painter.drawPolyline(line.data(), int(line.size()));
        } else if (!IsXray() && kind_ == IoLayoutTwoRows) {
            // The occlusal column is set apart.
            const int x = 3 * width() / 4;
            // Three quarters across: in a panel 800 pixels wide the line stands at x = 600, 3
            // pixels short of the top and bottom edges.
            painter.drawLine(x, 3, x, height() - 4);
        }
    } catch (const std::exception& E) {
        LogImage(std::string("Exception in TO3StatViewPanel.Paint: ") + E.what(), llError);
    }
}

// ---------------------------------------------------------------------------------------------
// Boxes

namespace {

// "short|long" language texts; a text without "|" is both.
std::pair<std::string, std::string> HintParts(int32_t Id)
{
    // "Open|Opens the image" gives "Open" for the tooltip and "Opens the image" for the status
    // line. Only the first bar splits, so later ones stay in the long part.
    const std::string text = GetLangStr(Id);
    const size_t bar = text.find('|');
    if (bar == std::string::npos) return {text, text};
    return {text.substr(0, bar), text.substr(bar + 1)};
}

// Indexed by the same cell number that StripCellLeft and StripCellRight take, so the table order
// must match the cells' order on screen. The last cell has no letter because PaintStrip draws a
// diagonal there.
struct TStripCellStyle {
    const char* Letter;
    QRgb Colour;  // as red, green, blue
};
// The cells' letters and colours, from left to right.
constexpr TStripCellStyle StripCells[6] = {
    {"A", qRgb(0xB3, 0xAF, 0xCC)}, {"N", qRgb(0xCC, 0xCC, 0x9D)}, {"S", qRgb(0xC9, 0xA3, 0xA3)},
    {"L", qRgb(0xA7, 0xD9, 0xD0)}, {"D", qRgb(0xCC, 0xCC, 0x9D)}, {"", qRgb(0x9E, 0xC5, 0xC7)},
};

// Tells RecodeAfterDrop whether the photo came from one of these folders, in which case its
// properties may open after the drop.
bool IsNewOrOtherPanel(TStatPanelId Id)
{
    return Id == TStatPanelId::XrNew || Id == TStatPanelId::XrOther || Id == TStatPanelId::IoNew;
}

}  // namespace

TO3StatViewBox::TO3StatViewBox(TO3StatViewPanel& Panel, IStatusViewHost& Host, int32_t PocketIndex)
    : QWidget(&Panel), panel_(Panel), host_(Host), pocketIndex_(PocketIndex),
      processor_(std::make_unique<TObDibFilterProcessor>())
{
    setAcceptDrops(true);
    // Without tracking, Qt reports moves only while a button is held, and the status line hints
    // would not follow the pointer.
    setMouseTracking(true);
}

TO3StatViewBox::~TO3StatViewBox() { DropCache(); }

// Stores the index unchecked. CurrentPhoto clamps it when reading and paintEvent clamps the stored
// value, so an index that is out of range for a while does no harm there.
void TO3StatViewBox::SetCurrentIndex(int Index)
{
    currentIndex_ = Index;
    update();
}

// Returns null only for an empty box. Otherwise a stale index is clamped: index 7 with 3 photos
// yields the third one.
TPhotoData* TO3StatViewBox::CurrentPhoto() const
{
    if (photos_.empty()) return nullptr;
    return photos_[size_t(std::clamp(currentIndex_, 0, Count() - 1))];
}

// The box stores the pointer without owning the photo. The current index is left alone, so a
// caller that wants the new photo shown passes the returned position to SetCurrentIndex, as
// DropFrom does.
int TO3StatViewBox::AddPhoto(TPhotoData* Photo)
{
    const size_t position = SortedInsertPosition(photos_, *Photo);
    photos_.insert(photos_.begin() + std::ptrdiff_t(position), Photo);
    // The note can only change when the box goes from empty to one photo, so later additions skip
    // the check.
    if (photos_.size() == 1) panel_.UpdateEmptyNote();
    return int(position);
}

// Removes the first photo with this id and returns false if there is none. The note is not
// refreshed here because the panel does so after asking all its boxes.
bool TO3StatViewBox::RemoveImage(const std::string& ImageId)
{
    const auto found = std::find_if(photos_.begin(), photos_.end(),
                                    [&](const TPhotoData* Photo) { return Photo->ImageId == ImageId; });
    if (found == photos_.end()) return false;
    const int index = int(found - photos_.begin());
    photos_.erase(found);
    if (index == currentIndex_) {
        // The cache is recognised by its source handle. Keeping it after the photo has gone could
        // let a new thumbnail with a reused handle value pass for the old picture.
        DropCache();
        update();
    }
    // Removing the last of 3 photos while it is current moves the index from 2 to 1; removing the
    // only photo leaves 0, never -1.
    if (currentIndex_ >= Count()) currentIndex_ = std::max(Count() - 1, 0);
    return true;
}

// Hands the shown photo over to the caller and takes it out of this box, which is the source's
// half of a drag move. The caller must put it somewhere, since no box lists it afterwards.
TPhotoData* TO3StatViewBox::TakeCurrentPhoto()
{
    TPhotoData* photo = CurrentPhoto();
    if (!photo) return nullptr;
    photos_.erase(photos_.begin() + std::clamp(currentIndex_, 0, Count() - 1));
    if (currentIndex_ >= Count()) currentIndex_ = std::max(Count() - 1, 0);
    DropCache();
    update();
    if (photos_.empty()) panel_.UpdateEmptyNote();
    return photo;
}

void TO3StatViewBox::ClearPhotos()
{
    currentIndex_ = 0;
    photos_.clear();
    // Lets the next set of photos make its own attempt at loading a large thumbnail.
    largeThumbTried_ = false;
    DropCache();
    update();
}

// The cached DIB can be the very handle of the photo's thumbnail, when no separate expanded copy
// exists. That memory belongs to the record, so it is freed only if the two handles differ. Both
// are reset so that the next paint starts anew.
void TO3StatViewBox::DropCache()
{
    if (cachedDib_ && cachedDib_ != cachedSource_) GlobalFree(cachedDib_);
    cachedDib_ = nullptr;
    cachedSource_ = nullptr;
}

// ---- commands ----

void TO3StatViewBox::OpenFromStrip(int Command, bool WithShift)
{
    if (photos_.empty()) return;
    switch (Command) {
    case 0:
        // With Shift the compare area is not reset first, so the photos join what is already open.
        if (!WithShift) host_.ResetCompareArea(Count() > 4 ? 11 : 6);
        // Loops over a copy of the list, so the iteration stays valid even if a host call changes
        // photos_ on the way.
        for (TPhotoData* photo : std::vector<TPhotoData*>(photos_)) {
            host_.OpenPhoto(*photo);
            host_.RefreshMiniImageAreas();
        }
        break;
    case 1: {
        TPhotoData* newest = photos_.front();
        for (TPhotoData* photo : photos_)
            if (photo->CreatedTime > newest->CreatedTime) newest = photo;
        host_.OpenPhoto(*newest);
        break;
    }
    // CurrentPhoto cannot be null here because the empty box has already returned above.
    case 2: host_.OpenPhoto(*CurrentPhoto()); break;
    default: return;
    }
    host_.SavePatientRecord();
}

void TO3StatViewBox::OpenCurrentImage()
{
    TPhotoData* photo = CurrentPhoto();
    if (!photo) return;
    host_.SelectPhotoInList(photo, false);
    host_.ResetCompareArea(1);
    host_.OpenPhoto(*photo);
    if (panel_.OnSelectCompareMode) panel_.OnSelectCompareMode();
    // Selects the photo once more so that the list ends on it whatever the steps in between did to
    // the selection.
    host_.SelectPhotoInList(photo, false);
    host_.SavePatientRecord();
}

void TO3StatViewBox::OpenProperties()
{
    TPhotoData* photo = CurrentPhoto();
    if (!photo) return;
    host_.SelectPhotoInList(photo, false);
    host_.OpenPhoto(*photo);
    host_.SavePatientRecord();
    host_.OpenImageProperties(*photo);
}

// A non-positive index beeps and stays put. Otherwise the index is first limited to the count, so
// a stale 5 with 3 photos steps to 2, the last one.
void TO3StatViewBox::ShowPrevious()
{
    if (currentIndex_ <= 0) {
        host_.Beep();
        return;
    }
    SetCurrentIndex(std::min(currentIndex_, Count()) - 1);
}

// An empty box also ends in the beep, since its index 0 is not below -1.
void TO3StatViewBox::ShowNext()
{
    if (currentIndex_ >= Count() - 1) {
        host_.Beep();
        return;
    }
    SetCurrentIndex(currentIndex_ + 1);
}

// The list is modal and lives only for this call. Its selection handler is attached after Fill, so
// filling the list cannot act like a click by the user.
void TO3StatViewBox::ShowPopupList(QPoint GlobalPos)
{
    auto form = std::make_unique<TTStatPopupListForm>(this);
    form->Fill(*this);
    TO3PhotoListBox& list = form->SPhotoListBox();
    list.OnSelectionChange = [this, &list] {
        PopupListClick(list.ItemIndex(), QApplication::keyboardModifiers() & Qt::ShiftModifier);
    };
    // Beside the click, kept on its monitor.
    const QScreen* screen = QApplication::screenAt(GlobalPos);
    // QRect::right() is the last pixel inside, hence the +1 below. If no screen lies under the
    // point, a very large rectangle practically switches the limits off.
    const QRect monitor = screen ? screen->geometry() : QRect(QPoint(0, 0), QSize(1 << 20, 1 << 20));
    int left = GlobalPos.x();
    // On a monitor from 0 to 1920, a click at 1800 with a form 300 wide moves the left edge to
    // 1620.
    if (left + form->width() > monitor.right() + 1) left = monitor.right() + 1 - form->width();
    if (GlobalPos.x() <= monitor.left()) left = monitor.left() + 1;
    // Centres the form on the click vertically but keeps its top edge at least one pixel inside
    // the monitor.
    const int top = std::max(GlobalPos.y() - form->height() / 2, monitor.top() + 1);
    form->move(left, top);
    form->exec();
    list.OnSelectionChange = nullptr;
}

// Picking an entry only makes it current; with Shift it is opened too. The index is checked
// because a list selection can be -1.
void TO3StatViewBox::PopupListClick(int Index, bool WithShift)
{
    if (Index < 0 || Index >= Count()) return;
    SetCurrentIndex(Index);
    if (WithShift) host_.OpenPhoto(*photos_[size_t(Index)]);
}

// Takes over the DIB: the caller must not use or free it after the call. Without a patient there
// is no record to attach the image to, so it is released at once.
void TO3StatViewBox::AddDibToBox(HGLOBAL Dib)
{
    TPatientData* patient = host_.CurrentPatient();
    if (!Dib) return;
    if (!patient) {
        GlobalFree(Dib);
        return;
    }
    std::unique_ptr<TPhotoData> photo = TPhotoData::CreateFull(patient->PatientID, patient->BirthDate, patient->FirstName,
                                                               patient->LastName, "", 0, GlobalLangManager.get());
    photo->PocketIndex = pocketIndex_;
    photo->CreatedTime = Now();
    // This assignment replaces all flags, so it has to come before SetFlag marks a letter.
    photo->Flags = PhotoFlagRowOrder;
    TStatImageStorage storage = TStatImageStorage::Xray;
    {
        // The braces end the lock before the handle is passed on to InsertNewImage.
        const TLockedDib locked(Dib);
        const TBitmapInfoHeader* info = locked.Info();
        if (!info) {
            GlobalFree(Dib);
            return;
        }
        // Few bits per pixel mean a scanned document: 1 plane with 1 bit is a letter, while 1
        // plane with 8 or 24 bits goes on to the colour test, which separates intraoral photos
        // from X-rays.
        const bool letter = info->biPlanes > 1 || info->biBitCount <= 7;
        photo->SetFlag(PhotoFlagIsLetter, letter);
        if (letter)
            storage = TStatImageStorage::Document;
        else if (PocketIndexFromDibInfo(locked.Dib()) == PocketClassColour)
            storage = TStatImageStorage::IntraOral;
    }
    // A false result means the image was not stored, so the DIB is still this method's to free.
    if (!host_.InsertNewImage(photo, Dib, storage) && Dib) GlobalFree(Dib);
}

// A clipboard without a picture yields a null image and nothing happens. The converted DIB becomes
// the property of AddDibToBox.
void TO3StatViewBox::PasteFromClipboard()
{
    const QImage image = QApplication::clipboard()->image();
    if (image.isNull()) return;
    size_t size = 0;
    HGLOBAL dib = BitmapToDib(image, size);
    if (dib) AddDibToBox(dib);
}

// Enabled states are fixed when the menu is built, so it is made anew for each request. Storing
// items need both a patient and the function permission, and the paste item also needs a picture
// on the clipboard.
std::unique_ptr<QMenu> TO3StatViewBox::MakeContextMenu()
{
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName("StatViewPopupMenu");
    const bool patient = host_.CurrentPatient() != nullptr;
    const bool images = Count() > 0;
    const bool mayStore = patient && host_.IsFunctionAllowed(3001);
    auto add = [&](const char* Name, const char* Text, bool Enabled, std::function<void()> Action) {
        QAction* action = menu->addAction(QString::fromUtf8(Text));
        action->setObjectName(Name);
        action->setEnabled(Enabled);
        // Passing this as the context object makes Qt cut the connection if the box is destroyed,
        // so the captured pointer is not used afterwards.
        QObject::connect(action, &QAction::triggered, this, std::move(Action));
    };
    add("StatViewOpenItem", "Open", patient && images, [this] { OpenCurrentImage(); });
    add("StatViewAcquireItem", "Acquire photo here...", mayStore,
        [this] { host_.AcquireAtPosition(PocketIndexToPosition(pocketIndex_)); });
    add("StatViewImportItem", "Import photo here...", mayStore, [this] { host_.ImportImageAt(pocketIndex_); });
    add("StatViewPasteItem", "Paste photo here", mayStore && !QApplication::clipboard()->image().isNull(),
        [this] { PasteFromClipboard(); });
    menu->addSeparator();
    add("StatPopupWhatsThisItem", GetLangStr(1232).c_str(), true, [this] { host_.ShowStatusViewHelp(); });
    add("StatViewPropertiesItem", "Properties...", patient && images && host_.IsFunctionAllowed(3025),
        [this] { OpenProperties(); });
    return menu;
}

// ---- drag and drop ----

bool TO3StatViewBox::CanAcceptDrag(const QMimeData* Data) const
{
    if (const auto* box = dynamic_cast<const TStatBoxDragData*>(Data)) return box->Box().Count() > 0;
    if (DraggedPhoto(Data)) return true;
    return host_.ImageWindowDragPhoto(Data) != nullptr;
}

// Finds the photo by the kind of drag, takes it out of its source box where there is one, and
// files it here. Returning false leaves dropEvent without an accepted action.
bool TO3StatViewBox::DropFrom(const QMimeData* Data)
{
    TPhotoData* photo = nullptr;
    bool fromNewFolder = false;
    if (const auto* boxDrag = dynamic_cast<const TStatBoxDragData*>(Data)) {
        TO3StatViewBox& source = boxDrag->Box();
        // Must come before TakeCurrentPhoto, which would already have removed the photo from this
        // box.
        if (&source == this) return false;
        photo = source.TakeCurrentPhoto();
        fromNewFolder = IsNewOrOtherPanel(source.Panel().Id());
    } else if (const auto* listDrag = dynamic_cast<const TPhotoDragData*>(Data)) {
        // Only the list of another box hands over that box's current image.
        TO3StatViewBox* source = TTStatPopupListForm::BoxOfList(listDrag->Source());
        if (!source || source == this) return false;
        photo = source->TakeCurrentPhoto();
        fromNewFolder = IsNewOrOtherPanel(source->Panel().Id());
    } else {
        photo = host_.ImageWindowDragPhoto(Data);
        // A photo from an image window may already be listed here; adding it again would put the
        // same pointer in the box twice.
        if (photo && std::find(photos_.begin(), photos_.end(), photo) != photos_.end()) return false;
    }
    if (!photo) return false;
    photo->PocketIndex = pocketIndex_;
    // The count is read before the photo is added: dropped into a box of 3 it gets sequence 3.
    // Both fields are set before AddPhoto, so the sorted insert sees the photo with its new place.
    photo->PocketSeq = Count();
    SetCurrentIndex(AddPhoto(photo));
    RecodeAfterDrop(*photo, fromNewFolder);
    return true;
}

// Proposes the tooth codes of this box in the user's numbering system and stores the answer
// converted back to FDI. Cancelling the prompt keeps the old codes but not the old place: the
// photo stays in this box and its changes are saved either way.
void TO3StatViewBox::RecodeAfterDrop(TPhotoData& Photo, bool FromNewFolder)
{
    const int32_t system = host_.ToothNumberingSystem();
    std::string codes = fdi2externalLc(PocketIndexToPosition(pocketIndex_), system);
    bool accepted = true;
    if (!StatViewSettings().AutoAcceptNewToothCodes) {
        bool ok = false;
        const QString entered = QInputDialog::getText(this, QString::fromStdString(GetLangStr(1540)),
                                                      QString::fromStdString(GetLangStrColon(1541)), QLineEdit::Normal,
                                                      QString::fromStdString(codes), &ok);
        accepted = ok;
        codes = entered.toStdString();
    }
    if (accepted) {
        Photo.ToothCodes = external2fdiLc(codes, system);
        update();
        // The patient record is written only if recomputing the status mask reports a change.
        if (host_.UpdatePatientStatusMask()) host_.SavePatientRecord();
    }
    host_.SaveImageChanges(Photo);
    // OpenProperties works on the current photo, which is the dropped one because DropFrom
    // selected it just before.
    if (FromNewFolder && StatViewSettings().AutoOpenNewNotes) OpenProperties();
    host_.UpdateStatusViewButtons(true);
}

void TO3StatViewBox::dragEnterEvent(QDragEnterEvent* Event)
{
    host_.ShowStatusText(GetLangStr(379));
    if (CanAcceptDrag(Event->mimeData())) Event->acceptProposedAction();
}

void TO3StatViewBox::dragMoveEvent(QDragMoveEvent* Event)
{
    // Ignoring the event makes the cursor show that a drop is not possible here.
    if (CanAcceptDrag(Event->mimeData())) Event->acceptProposedAction();
    else Event->ignore();
}

void TO3StatViewBox::dropEvent(QDropEvent* Event)
{
    if (DropFrom(Event->mimeData())) Event->acceptProposedAction();
}

// ---- mouse ----

void TO3StatViewBox::mousePressEvent(QMouseEvent* Event)
{
    pressedInImage_ = false;
    if (Event->button() != Qt::LeftButton || photos_.empty()) return;
    // The border between strip and image depends on the font chosen for the main window's width,
    // so it is measured again before the position is judged.
    ComputeMetrics();
    const QPoint pos = Event->position().toPoint();
    if (pos.y() >= ImageTop()) {
        host_.SelectPhotoInList(CurrentPhoto(), false);
        host_.RefreshMiniImageAreas();
        pressedInImage_ = true;
        pressPos_ = pos;
        return;
    }
    StripClick(pos, Event->modifiers());
}

// Qt sends this event in place of the second press, so the strip must react here too; otherwise
// every other click would be lost when browsing quickly.
void TO3StatViewBox::mouseDoubleClickEvent(QMouseEvent* Event)
{
    if (Event->button() != Qt::LeftButton || photos_.empty()) return;
    ComputeMetrics();
    const QPoint pos = Event->position().toPoint();
    if (pos.y() >= ImageTop()) OpenCurrentImage();
    else StripClick(pos, Event->modifiers());
}

void TO3StatViewBox::StripClick(QPoint Pos, Qt::KeyboardModifiers Modifiers)
{
    switch (StripCellAt(Pos.x(), width())) {
    case TStripCell::AllImages: OpenFromStrip(0, Modifiers & Qt::ShiftModifier); break;
    case TStripCell::Newest: OpenFromStrip(1, false); break;
    case TStripCell::Selected: OpenFromStrip(2, false); break;
    case TStripCell::List: ShowPopupList(mapToGlobal(Pos)); break;
    case TStripCell::Diagnose: OpenProperties(); break;
    case TStripCell::NextPrevious:
        // The last cell is split by its diagonal: the part above it steps back, the part below
        // steps forward.
        if (AboveNextPreviousDiagonal(Pos, width(), StripHeight())) ShowPrevious();
        else ShowNext();
        break;
    }
}

void TO3StatViewBox::mouseMoveEvent(QMouseEvent* Event)
{
    const QPoint pos = Event->position().toPoint();
    if (pressedInImage_ && (Event->buttons() & Qt::LeftButton)) {
        // Small movements during a click do not count as a drag until they reach the platform's
        // start distance.
        if ((pos - pressPos_).manhattanLength() < QApplication::startDragDistance()) return;
        // Disarmed before exec, which blocks in its own event loop; a move arriving meanwhile
        // would otherwise start a second drag.
        pressedInImage_ = false;
        auto* drag = new QDrag(this);
        drag->setMimeData(new TStatBoxDragData(*this));
        // The result is not needed, because the target has already pulled the photo out through
        // TakeCurrentPhoto.
        drag->exec(Qt::MoveAction);
        return;
    }
    if (photos_.empty()) return;
    ComputeMetrics();
    host_.ShowStatusText(GetBoxHint(pos).second);
}

// Returns the short text for the tooltip and the long one for the status line, both empty for an
// empty box. Callers run ComputeMetrics first, as this const method relies on its values.
std::pair<std::string, std::string> TO3StatViewBox::GetBoxHint(QPoint Pos) const
{
    if (photos_.empty()) return {};
    if (Pos.y() >= ImageTop()) return HintParts(373);
    // Ordered like the TStripCell values that index it. The gap at 379 is intended: dragEnterEvent
    // shows that text.
    static constexpr int32_t CellTexts[6] = {374, 375, 376, 377, 378, 380};
    return HintParts(CellTexts[int(StripCellAt(Pos.x(), width()))]);
}

// Only tooltips are handled here, and they return true even when nothing is shown, so Qt does not
// process them further. Strip tips hang below their cell; over the image the tip shows the photo's
// notes, if it has any.
bool TO3StatViewBox::event(QEvent* Event)
{
    if (Event->type() != QEvent::ToolTip) return QWidget::event(Event);
    auto* help = static_cast<QHelpEvent*>(Event);
    if (photos_.empty()) {
        QToolTip::hideText();
        return true;
    }
    ComputeMetrics();
    const QPoint pos = help->pos();
    if (pos.y() < ImageTop()) {
        const int cell = int(StripCellAt(pos.x(), width()));
        const QPoint below = mapToGlobal(QPoint(StripCellLeft(cell, width()), StripHeight()));
        QToolTip::showText(below, QString::fromStdString(GetBoxHint(pos).first), this);
    } else if (const TPhotoData* photo = CurrentPhoto(); photo && photo->HasNotes()) {
        const QPoint at = help->globalPos() + QPoint(0, 2 * StripHeight());
        // Notes come from the database: shown as plain text, wrapped at 300 pixels.
        QToolTip::showText(at, QString::fromStdString(photo->Notes).toHtmlEscaped().replace('\n', "<br>"), this);
    } else {
        QToolTip::hideText();
    }
    return true;
}

void TO3StatViewBox::contextMenuEvent(QContextMenuEvent* Event)
{
    ComputeMetrics();
    // The menu belongs to the image area only. An empty box gets one too, so that a photo can be
    // acquired, imported or pasted into it.
    if (Event->pos().y() < ImageTop()) return;
    std::unique_ptr<QMenu> menu = MakeContextMenu();
    menu->exec(Event->globalPos());
}

// ---- painting ----

namespace {

QFont SizedFont(int PointSize)
{
    QFont font = QApplication::font();
    font.setPointSize(PointSize);
    return font;
}

// The strip font grows in steps with the main window: up to 100 pixels gives 6 points, up to 500
// gives 8, anything wider 9.
QFont StripFont(int32_t MainWidth) { return SizedFont(MainWidth <= 100 ? 6 : MainWidth <= 500 ? 8 : 9); }

QFont CaptionFont(int32_t MainWidth)
{
    const int size = MainWidth <= 120 ? 4 : MainWidth <= 620 ? 5 : MainWidth <= 720 ? 6 : MainWidth <= 820 ? 7 : 8;
    return SizedFont(size);
}

}  // namespace

// Divides the height into strip, image and two caption lines. In a box 150 high with caption lines
// of 9 and an image top of 14, the captions start at 132 and the image gets 132 - 14 - 1 = 117
// pixels. In a very low box the result can be zero or negative, so painting checks it.
void TO3StatViewBox::ComputeMetrics()
{
    const int32_t mainWidth = host_.MainWindowWidth();
    stripHeight_ = QFontMetrics(StripFont(mainWidth)).height();
    captionHeight_ = 2 * QFontMetrics(CaptionFont(mainWidth)).height();
    captionTop_ = height() - captionHeight_;
    imageHeight_ = captionTop_ - ImageTop() - 1;
}

// Works from back to front: background, captions, image, then the strip on top. In simple mode the
// captions are skipped and the strip's area is filled with the panel's colour.
void TO3StatViewBox::paintEvent(QPaintEvent* /*Event*/)
{
    try {
        ComputeMetrics();
        const TStatViewSettings& settings = StatViewSettings();
        const QColor background = settings.SimpleMode ? panel_.palette().color(QPalette::Window)
                                                      : palette().color(QPalette::Button);
        QPainter painter(this);
        painter.fillRect(rect(), background);
        const TPhotoData* shown = nullptr;
        if (!photos_.empty() && host_.CurrentPatient()) {
            // Here the clamped index is written back, so the browse marks drawn by PaintStrip
            // agree with the image shown.
            currentIndex_ = std::clamp(currentIndex_, 0, Count() - 1);
            TPhotoData& photo = *photos_[size_t(currentIndex_)];
            shown = &photo;
            LogImage(Format("Painting status image: %s", photo.GetDisplayId()), llInfo);
            if (!settings.SimpleMode) PaintCaptions(painter, photo);
            PaintImage(painter, photo);
        }
        // Runs after PaintImage because only then is it known whether a DIB could be expanded. It
        // covers an empty box, a missing patient, an unreadable thumbnail and a box without room
        // for an image.
        if (!shown || !cachedDib_ || imageHeight_ <= 0) {
            if (settings.SimpleMode) painter.fillRect(rect(), background);
            else painter.fillRect(QRect(0, ImageTop(), width() + 1, imageHeight_ + 1), panel_.PatternBrush());
        }
        if (settings.SimpleMode) painter.fillRect(QRect(0, 0, width(), StripHeight()), background);
        else PaintStrip(painter);
    } catch (const std::exception& E) {
        LogImage(std::string("Exception in TO3StatViewBox.Paint: ") + E.what(), llError);
    }
}

void TO3StatViewBox::PaintCaptions(QPainter& Painter, const TPhotoData& Photo)
{
    const TStatViewSettings& settings = StatViewSettings();
    const bool simple = settings.SimpleMode;
    const QColor text = simple ? Qt::white : Qt::black, count = simple ? Qt::green : Qt::blue;
    const TStatBoxCaption caption = StatBoxCaption(Photo, Count(), host_.ToothNumberingSystem(), settings);
    Painter.setFont(CaptionFont(host_.MainWindowWidth()));
    const int lineHeight = captionHeight_ / 2;
    const QRect line1(1, captionTop_, width() - 2, lineHeight), line2(1, captionTop_ + lineHeight, width() - 2, lineHeight);
    Painter.setPen(settings.CaptionPhotoId ? text : count);
    Painter.drawText(line1, Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(caption.Line1Left));
    Painter.setPen(text);
    Painter.drawText(line1, Qt::AlignRight | Qt::AlignVCenter, QString::fromStdString(caption.Line1Right));
    int notesLeft = 1;
    if (!caption.Line2Count.empty()) {
        Painter.setPen(count);
        Painter.drawText(line2, Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(caption.Line2Count));
        // Leaves 4 pixels after the count: if "3" is 5 pixels wide, the notes start at x = 10.
        notesLeft = 1 + Painter.fontMetrics().horizontalAdvance(QString::fromStdString(caption.Line2Count)) + 4;
    }
    Painter.setPen(text);
    if (caption.Line2RightAligned)
        Painter.drawText(line2, Qt::AlignRight | Qt::AlignVCenter, QString::fromStdString(caption.Line2Text));
    else
        Painter.drawText(line2.adjusted(notesLeft - 1, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::fromStdString(caption.Line2Text));
}

// Prefers the large thumbnail to the small one and expands it only when the source handle changes,
// so repeated paints reuse the cached DIB. The image settings are applied anew each time.
void TO3StatViewBox::PaintImage(QPainter& Painter, const TPhotoData& Photo)
{
    // Loading a large thumbnail fills in the record itself, hence the cast.
    TPhotoData& record = const_cast<TPhotoData&>(Photo);
    if (imageHeight_ > 0 && !cachedDib_ && !record.LargeThumbnail && Photo.PocketIndex >= 10000 &&
        Photo.PocketIndex <= 19999 && !largeThumbTried_) {
        host_.LoadLargeThumbnail(record);
        // One attempt lasts until ClearPhotos; without the flag a photo that has no large
        // thumbnail would be looked up again at each paint.
        largeThumbTried_ = true;
    }
    HGLOBAL source = record.LargeThumbnail ? record.LargeThumbnail : record.Thumbnail;
    const int32_t format = record.LargeThumbnail ? record.LargeThumbnailFormat : 0;
    const size_t sourceSize = record.LargeThumbnail ? size_t(record.LargeThumbnailSize) : size_t(record.ThumbnailSize);
    if (source != cachedSource_) {
        DropCache();
        // Stored even if the expansion fails, so a damaged thumbnail is not decoded again for
        // every paint while it stays the source.
        cachedSource_ = source;
        HGLOBAL dib = nullptr;
        size_t dibSize = 0;
        if (source && !GetExpandedDib(PhotoFlagRowOrder, source, sourceSize, dibSize, format, dib, false, 1)) dib = nullptr;
        cachedDib_ = dib;
    }
    if (!cachedDib_ || imageHeight_ <= 0) return;
    TDibSize size;
    {
        const TLockedDib locked(cachedDib_);
        if (!locked) return;
        size = DibGetSize(locked.Dib());
    }
    if (size.Width <= 0 || size.Height <= 0) return;
    int32_t drawnWidth = 0, drawnHeight = 0;
    host_.FitImageToArea(Photo, size.Width, size.Height, width(), imageHeight_, drawnWidth, drawnHeight);
    const QRect area(0, ImageTop(), width(), imageHeight_);
    Painter.fillRect(area, StatViewSettings().OutsideColor);
    // Centres the fitted image: 150 pixels drawn in a width of 200 start at 25, and OutsideColor
    // fills the rest.
    const int left = (width() - drawnWidth) / 2, top = ImageTop() + (imageHeight_ - drawnHeight) / 2;
    // Clears the processor on every way out, including an exception while drawing, so it does not
    // keep working data or the cached DIB between paints.
    struct TClearProcessor {
        TObDibFilterProcessor& Processor;
        ~TClearProcessor() { Processor.ClearAll(); }
    } clear{*processor_};
    processor_->SetDib(cachedDib_, false);
    // A failure in the settings is logged and the picture is still drawn, from whatever DIB the
    // processor currently holds.
    try {
        processor_->ApplyImageSettings(record, {}, false, false);
    } catch (const std::exception& E) {
        LogImage(Format("Exception in TO3StatViewBox.Paint with image %s: %s", Photo.GetDisplayId(), E.what()), llError);
    }
    DrawDibToDc(Painter, processor_->GetCurrentDib().Handle(), left, top, drawnWidth, drawnHeight, 0, 0, size.Width,
                size.Height, StatViewSettings().UseResampling && !Photo.GetFlag(PhotoFlagIsLetter));
}

// An empty box gets plain grey cells without letters, though the separators and the diagonal are
// still drawn.
void TO3StatViewBox::PaintStrip(QPainter& Painter)
{
    const int w = width(), h = StripHeight();
    Painter.setPen(Qt::gray);
    Painter.drawRect(0, 0, w - 1, h - 1);
    Painter.setFont(StripFont(host_.MainWindowWidth()));
    for (int cell = 0; cell < 6; ++cell) {
        const int left = StripCellLeft(cell, w), right = StripCellRight(cell, w);
        const QRect inner(left + 1, 1, right - left - 2, h - 2);
        if (photos_.empty()) {
            Painter.fillRect(inner, QColor(0xC0, 0xC0, 0xC0));
        } else {
            Painter.fillRect(inner, QColor(StripCells[cell].Colour));
            Painter.setPen(Qt::black);
            Painter.drawText(inner, Qt::AlignCenter, StripCells[cell].Letter);
        }
        // Between two cells a white line and a grey line side by side give a raised edge; the
        // first cell has the frame instead.
        if (cell > 0) {
            Painter.setPen(Qt::white);
            Painter.drawLine(left - 1, 0, left - 1, h - 1);
            Painter.setPen(Qt::gray);
            Painter.drawLine(left, 0, left, h - 1);
        }
    }
    // The browse cell: its diagonal, and the marks of the first and the last image.
    const int left = StripCellLeft(5, w), right = StripCellRight(5, w);
    Painter.setPen(Qt::black);
    Painter.drawLine(right - 1, 0, left, h - 1);
    if (photos_.empty()) return;
    // The marks scale with the box: with a width of 240 and a strip height of 16, c is 10 and d is
    // 4, so the first-image circle spans left + 9 to left + 14 and rows 3 to 8, in the upper half.
    const int c = w / 24, d = h / 4;
    if (currentIndex_ <= 0) Painter.drawEllipse(QRect(QPoint(left + c - 1, d - 1), QPoint(left + c + 4, d + 4)));
    // The last-image circle sits lower right: with the same sizes it spans left + 27 to left + 32
    // and rows 8 to 13. A single photo is both first and last and gets both circles.
    if (currentIndex_ >= Count() - 1) {
        const int x = left + w / 6 - c, e = h - h / 4;
        Painter.drawEllipse(QRect(QPoint(x - 3, e - 4), QPoint(x + 2, e + 1)));
    }
}

}  // namespace orbenta
