// Drag and drop at the main window. Images dragged inside the program (from a thumbnail list, a
// status-view box or an image window) onto the print, e-mail, paint and delete buttons go to
// the print, paint and e-mail/export lists and to the delete command. Bitmaps and image files
// dragged from other programs onto the window are stored as new images of the open patient
// (bitmaps with role function 3001, files with 3007, through the import's path). An image window's
// image dragged out to other programs is marked as the window's own drag while it runs, so that
// the window never takes it back. Main thread only.
#pragma once

#include <QObject>
#include <QPoint>

#include <cstdint>
#include <functional>
#include <memory>

class QMimeData;
class QMouseEvent;
class QWidget;

namespace orbenta {

class TObAppCoreLinked;
class TObWindow;
class TO3BitmapWindow;
class TPhotoData;
struct TDroppedImages;

// The print, paint and e-mail/export preparation lists that images are dragged onto.
class IImagePrepLists {
public:
    virtual ~IImagePrepLists() = default;
    virtual void AddPhotoToPrintList(TPhotoData& Photo) = 0;
    virtual void AddPhotoToPaintList(TPhotoData& Photo) = 0;
    // Adds the image unless it is listed already.
    virtual void AddPhotoToSendList(TPhotoData& Photo) = 0;
};

// The images dropped for printing, painting and sending go to the later services' windows.
std::unique_ptr<IImagePrepLists> MakeServiceImagePrepLists(TObWindow& Window);

class TObWindowDragDrop : public QObject {
public:
    // Watches the application's drag events for the window's widgets. The window and the core
    // must outlive it.
    TObWindowDragDrop(TObWindow& Window, TObAppCoreLinked& Core);
    ~TObWindowDragDrop() override;

    void SetPrepLists(std::unique_ptr<IImagePrepLists> Lists) { prepLists_ = std::move(Lists); }

    // Set while an image window of the program is the source of a drag out to other programs.
    bool IsOwnDrag() const { return ownDrag_; }
    // Runs such a drag (Data taken over) with the own-drag flag set; it is cleared when the drag
    // ends, also by an exception.
    void RunImageDragOut(TO3BitmapWindow& Source, QMimeData* Data);
    // How the drag runs once marked (the window system's drag; a test drops meanwhile).
    std::function<void(TO3BitmapWindow& Source, QMimeData* Data)> ExecDragOut;

    // The record under an in-program drag: the image window's image, the thumbnail list's dragged
    // entry or the status-view box's image; none for any other drag.
    TPhotoData* GetPhotoOfDrag(const QMimeData& Data) const;
    // The print, e-mail, paint and delete buttons take drags of images of the program.
    bool AcceptImageDragOver(const QMimeData& Data) const { return GetPhotoOfDrag(Data) != nullptr; }
    void PrintPrepDragOverPhoto(const QMimeData& Data);
    void PaintPrepDragOverPhoto(const QMimeData& Data);
    void AddDraggedImageToSendList(const QMimeData& Data);

    // Whether drops from other programs reach the window: with an open patient, on every page but
    // the file database (6) and the CT view (8), whose pages take dropped files themselves.
    bool IsDropTargetRegistered() const;
    // Whether the window takes a drag of Data from another program now.
    bool AcceptsForeignDrag(const QMimeData& Data) const;
    // Stores what a drop from another program brings; true when an image was stored.
    bool DropForeignImages(const QMimeData& Data);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // The object name of the drop button Widget is, or none.
    const char* DropButtonOf(const QWidget* Widget) const;
    void DropOnButton(const char* Button, const QMimeData& Data);
    bool StoreDroppedBitmap(const TDroppedImages& Dropped);
    bool StoreDroppedFiles(const TDroppedImages& Dropped);

    // The compare-view button dragged away from its place starts the drag of a temporary ruler.
    bool CompareButtonMouse(QWidget* Button, const QMouseEvent& Event);

    TObWindow& window_;
    TObAppCoreLinked& core_;
    std::unique_ptr<IImagePrepLists> prepLists_;
    bool ownDrag_ = false;
    QWidget* compareButton_ = nullptr;
    QPoint comparePress_;
};

}  // namespace orbenta
