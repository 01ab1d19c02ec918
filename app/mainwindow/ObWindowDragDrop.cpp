/*
 * Handles image drags for the main window through an event filter on the whole application. Images
 * of the program dropped on the print, paint, email or delete button go to the matching list or to
 * the deletion prompt, while images from other programs are stored for the open patient if page
 * and role allow it. GetPhotoOfDrag tells the two kinds apart, and ownDrag_ marks the time in
 * which the program itself is the source. The filter also turns a pull on the compare button into
 * a drag of the ruler.
 */
#include "app/mainwindow/ObWindowDragDrop.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>

#include <exception>

#include "app/images/NewImageStore.h"
#include "app/images/ImageFileImport.h"
#include "app/mainwindow/DroppedImages.h"
#include "app/mainwindow/MainMessageBoxes.h"
#include "app/mainwindow/ObAppCoreLinked.h"
#include "app/mainwindow/ObWindow.h"
#include "foundation/util/LogCategories.h"
#include "imaging/ui/DibDrawing.h"
#include "model/fields/PocketIndex.h"
#include "model/records/PhotoData.h"
#include "platform/rtl/DateTime.h"
#include "viewer/lists/O3PhotoLb.h"
#include "viewer/ui/MainStatusBarManager.h"
#include "viewer/window/O3BitWnd.h"
#include "viewer/window/O3ImgArea.h"

namespace orbenta {

namespace {

// Bitmaps and files need separate rights, so a role may be able to store one and not the other.
constexpr int32_t RoleStoreBitmap = 3001;
constexpr int32_t RoleImportFiles = 3007;
constexpr int32_t FileDatabasePage = 6;
constexpr int32_t CtViewPage = 8;

// The buttons that take images dragged inside the program.
const char* const DropButtons[] = {"PrintBtn", "EmailBtn", "PaintBtn", "DeleteBtn"};

// The lists are the later services' windows.
class TServiceImagePrepLists : public IImagePrepLists {
public:
    explicit TServiceImagePrepLists(TObWindow& Window) : window_(Window) {}
    void AddPhotoToPrintList(TPhotoData& Photo) override { window_.LaterServices().AddPhotoToPrintList(Photo); }
    void AddPhotoToPaintList(TPhotoData& Photo) override { window_.LaterServices().AddPhotoToPaintList(Photo); }
    void AddPhotoToSendList(TPhotoData& Photo) override { window_.LaterServices().AddPhotoToSendList(Photo); }

private:
    TObWindow& window_;
};

}  // namespace

// The result keeps a reference to the window, which must outlive it.
std::unique_ptr<IImagePrepLists> MakeServiceImagePrepLists(TObWindow& Window)
{
    return std::make_unique<TServiceImagePrepLists>(Window);
}

TObWindowDragDrop::TObWindowDragDrop(TObWindow& Window, TObAppCoreLinked& Core)
    : window_(Window), core_(Core), prepLists_(MakeServiceImagePrepLists(Window))
{
    // A replaceable function, through which RunImageDragOut starts each drag.
    ExecDragOut = [](TO3BitmapWindow& Source, QMimeData* Data) { ExecImageDragOut(Source, Data); };
    // Drags over the window's controls that take none themselves reach the window.
    window_.setAcceptDrops(true);
    // An action has a separate button in each tool bar that shows it, so all bars are searched.
    // Without the flag of its own, Qt would deliver the drag to a parent that accepts drops, and
    // DropButtonOf would not recognise the button.
    for (const char* name : DropButtons)
        if (QAction* action = window_.findChild<QAction*>(name))
            for (QToolBar* bar : window_.findChildren<QToolBar*>())
                if (QWidget* button = bar->widgetForAction(action)) button->setAcceptDrops(true);
    if (QAction* compare = window_.findChild<QAction*>("SvCompareBtn"))
        for (QToolBar* bar : window_.findChildren<QToolBar*>())
            if (QWidget* button = bar->widgetForAction(compare)) compareButton_ = button;
    // The filter now sees the events of every object in the application, so eventFilter has to
    // leave quickly for what does not concern it. The destructor removes it again.
    qApp->installEventFilter(this);
}

TObWindowDragDrop::~TObWindowDragDrop() { qApp->removeEventFilter(this); }

void TObWindowDragDrop::RunImageDragOut(TO3BitmapWindow& Source, QMimeData* Data)
{
    // The guard clears the flag even if the drag throws. While it is set, AcceptsForeignDrag
    // refuses, so the program's own image cannot come back as a new one.
    struct TOwnDrag {
        explicit TOwnDrag(bool& Flag) : flag(Flag) { flag = true; }
        ~TOwnDrag() { flag = false; }
        bool& flag;
    } own(ownDrag_);
    ExecDragOut(Source, Data);
}

TPhotoData* TObWindowDragDrop::GetPhotoOfDrag(const QMimeData& Data) const
{
    // The sources are tried in turn: image window, list, status box. A drag from an image window
    // ends the search even when that window has no photo. Null means that no record of the program
    // is being dragged.
    if (TO3BitmapWindow* source = TO3BitmapWindow::WindowOfDragData(&Data)) return source->PhotoData();
    if (TPhotoData* listed = DraggedPhoto(&Data)) return listed;
    if (ImageAreaHost != nullptr && ImageAreaHost->DragSourceOf(Data) == TAreaDragSource::StatusBox)
        return ImageAreaHost->StatusBoxRecord(Data);
    return nullptr;
}

void TObWindowDragDrop::PrintPrepDragOverPhoto(const QMimeData& Data)
{
    // Despite the name this runs on the drop, called from DropOnButton, and not while the pointer
    // hovers.
    if (TPhotoData* photo = GetPhotoOfDrag(Data)) prepLists_->AddPhotoToPrintList(*photo);
}

void TObWindowDragDrop::PaintPrepDragOverPhoto(const QMimeData& Data)
{
    if (TPhotoData* photo = GetPhotoOfDrag(Data)) prepLists_->AddPhotoToPaintList(*photo);
}

void TObWindowDragDrop::AddDraggedImageToSendList(const QMimeData& Data)
{
    if (TPhotoData* photo = GetPhotoOfDrag(Data)) prepLists_->AddPhotoToSendList(*photo);
}

bool TObWindowDragDrop::IsDropTargetRegistered() const
{
    // Nothing is registered anywhere; the answer is worked out from the current page and patient
    // at each call.
    const int32_t page = window_.MainNotebook()->currentIndex();
    return window_.IsPatientOpen() && page != FileDatabasePage && page != CtViewPage;
}

bool TObWindowDragDrop::AcceptsForeignDrag(const QMimeData& Data) const
{
    if (ownDrag_ || !IsDropTargetRegistered() || !OffersDroppedImages(Data)) return false;
    // A drag over comes with every mouse move: only the kinds offered are looked at here.
    const bool bitmap = Data.hasFormat(QStringLiteral("image/png")) || Data.hasImage();
    // A bitmap takes precedence: a drag that offers both a picture and file addresses is judged by
    // the bitmap right alone, just as DropForeignImages stores it.
    if (bitmap) return core_.IsFunctionAllowed(RoleStoreBitmap, 1);
    return Data.hasUrls() && core_.IsFunctionAllowed(RoleImportFiles, 1);
}

bool TObWindowDragDrop::DropForeignImages(const QMimeData& Data)
{
    // The check is repeated here, so a caller does not have to make it first.
    if (!AcceptsForeignDrag(Data)) return false;
    const TDroppedImages dropped = ReadDroppedImages(Data);
    if (!dropped.Bitmap.isNull()) return StoreDroppedBitmap(dropped);
    // A bitmap offered but unreadable is not a reason to store the files of the same drag.
    if (Data.hasFormat(QStringLiteral("image/png")) || Data.hasImage()) {
        ShowAppErrorBox("The dropped image cannot be read.");
        return false;
    }
    return StoreDroppedFiles(dropped);
}

bool TObWindowDragDrop::StoreDroppedBitmap(const TDroppedImages& Dropped)
{
    size_t size = 0;
    HGLOBAL dib = BitmapToDibHandle(StorableDroppedBitmap(Dropped.Bitmap), size);
    if (dib == nullptr) return false;
    LogImage("Storing a bitmap dropped from another program", llInfo);
    // A bare bitmap carries no date of its own, so it is stored with the current time; files keep
    // the date that loading them gives.
    return InsertPhotoFromDib(window_.ImageHost(), dib, StoredFormatDib2, PocketIndexNotComputed, Now(), {}, {}, "dropped image");
}

bool TObWindowDragDrop::StoreDroppedFiles(const TDroppedImages& Dropped)
{
    bool stored = false;
    for (const std::string& file : Dropped.Files) {
        TDateTime created = 0;
        int32_t kind = 0;
        HGLOBAL data = LoadImageFile(file, "", 0, true, false, created, kind);
        // A file that cannot be loaded is skipped and the rest go on. The result is true as soon
        // as one was stored, for example with two good files out of three.
        if (data == nullptr) continue;
        if (InsertPhotoFromDib(window_.ImageHost(), data, kind, PocketIndexNotComputed, created, {}, {}, file))
            stored = true;
    }
    return stored;
}

const char* TObWindowDragDrop::DropButtonOf(const QWidget* Widget) const
{
    for (const char* name : DropButtons)
        if (QAction* action = window_.findChild<QAction*>(name))
            for (QToolBar* bar : window_.findChildren<QToolBar*>())
                if (bar->widgetForAction(action) == Widget) return name;
    return nullptr;
}

void TObWindowDragDrop::DropOnButton(const char* Button, const QMimeData& Data)
{
    // Made into a string so that the comparisons below look at the text and not at the pointer.
    const std::string name = Button;
    if (name == "PrintBtn") {
        PrintPrepDragOverPhoto(Data);
    } else if (name == "PaintBtn") {
        PaintPrepDragOverPhoto(Data);
    } else if (name == "EmailBtn") {
        AddDraggedImageToSendList(Data);
    } else if (TPhotoData* photo = GetPhotoOfDrag(Data)) {
        window_.ConfirmDeletePhoto(photo);
    }
}

bool TObWindowDragDrop::CompareButtonMouse(QWidget* Button, const QMouseEvent& Event)
{
    if (Event.type() == QEvent::MouseButtonPress) {
        // The press is only remembered and passed on, so a plain click still works as a click.
        comparePress_ = Event.position().toPoint();
        return false;
    }
    // The distance is the sum of both directions: from (10, 10) to (14, 17) it is 11, which starts
    // a drag if the system's threshold is 10.
    if (!(Event.buttons() & Qt::LeftButton) ||
        (Event.position().toPoint() - comparePress_).manhattanLength() < QApplication::startDragDistance())
        return false;
    auto* drag = new QDrag(Button);
    auto* data = new QMimeData;
    // The format name alone identifies the ruler; the data stays empty. The drag takes over the
    // data object, and Qt deletes the drag itself when it is done.
    data->setData(CompareRulerMimeType, {});
    drag->setMimeData(data);
    // The ruler itself follows the pointer over an image; the cursor would hide it.
    QPixmap invisible(1, 1);
    invisible.fill(Qt::transparent);
    drag->setDragCursor(invisible, Qt::MoveAction);
    drag->exec(Qt::MoveAction);
    // The drag swallows the release of the mouse button, so the tool button would otherwise stay
    // pressed.
    if (auto* tool = qobject_cast<QToolButton*>(Button)) tool->setDown(false);
    return true;
}

bool TObWindowDragDrop::eventFilter(QObject* Watched, QEvent* Event)
{
    const QEvent::Type type = Event->type();
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseMove) && Watched == compareButton_ &&
        compareButton_ != nullptr)
        return CompareButtonMouse(compareButton_, *static_cast<QMouseEvent*>(Event));
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
    auto* widget = qobject_cast<QWidget*>(Watched);
    // Dialogs and other top-level windows keep their own drag handling.
    if (widget == nullptr || widget->window() != &window_) return false;
    auto* drop = static_cast<QDropEvent*>(Event);
    const QMimeData* data = drop->mimeData();
    if (data == nullptr) return false;
    try {
        if (GetPhotoOfDrag(*data) != nullptr) {
            // Images of the program: only the drop buttons are the window's; every other control
            // (image areas, lists, status views) handles its drags itself.
            const char* button = DropButtonOf(widget);
            if (button == nullptr) return false;
            // Entering and moving only accept the drag; the action itself waits for the drop.
            if (type == QEvent::Drop) DropOnButton(button, *data);
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            return true;
        }
        // Returning false leaves the event to the control below. The next case differs: an image
        // that may not be stored, or a source that does not permit copying, is refused and the
        // event goes no further.
        if (!OffersDroppedImages(*data) || !IsDropTargetRegistered()) return false;
        if (!AcceptsForeignDrag(*data) || !(drop->possibleActions() & Qt::CopyAction)) {
            drop->setDropAction(Qt::IgnoreAction);
            drop->ignore();
            return true;
        }
        // Other programs' images are copied, never taken away from them.
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        if (type == QEvent::Drop) DropForeignImages(*data);
    } catch (const std::exception& e) {
        // An exception must not pass through Qt's event delivery, so it ends here in a message box
        // and the event counts as handled.
        ShowAppErrorBox(e.what());
    }
    return true;
}

}  // namespace orbenta
