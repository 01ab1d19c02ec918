// The main window's single-image pages and its notifications page.
//
// The implant (view mode 3), ceph (4) and document (5) pages each list the open patient's images
// of their class beside one image window; a click on a thumbnail shows the image there. The
// implant and ceph pages carry the compare page's enhancement and filter buttons and two up-downs
// that step the contrast and the brightness of the shown image; the document page a scan button
// and the check box that asks for a scanned document's date. The notifications page (mode 10)
// lists the program's message boxes, newest first.
//
// The main window owns one and builds its pages through it; the lists and windows show the open
// patient's records without owning them: the window lets them go (ForgetPhoto, Clear) before it
// frees the records. GUI thread only.
#pragma once

#include <QAbstractSpinBox>
#include <QPointer>
#include <QString>
#include <QTreeWidget>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/win/MessageDialog.h"

class QWidget;

namespace orbenta {

class TObWindow;
class TO3BitmapWindow;
class TO3PhotoListBox;
class TPhotoData;

// The reset, equalise and stretch buttons and the filter buttons (super filter A to D, median,
// emboss) of a page, named after the page's prefix ("Comp", "Imp", "Ceph"): their actions carry the
// names the window's commands are bound to.
QWidget* CreateEnhanceButtons(const QString& Page, QWidget* Parent);

// An up-down control that keeps no position of its own: each step is handed on, +1 up, -1 down.
class TStepUpDown : public QAbstractSpinBox {
public:
    explicit TStepUpDown(QWidget* Parent);
    void stepBy(int Steps) override;
    std::function<void(int Steps)> OnStep;

protected:
    StepEnabled stepEnabled() const override;
};

class TImagePages {
public:
    // Window must outlive it; the pages are made by CreatePage.
    explicit TImagePages(TObWindow& Window);
    ~TImagePages();

    // The page of the view mode (3, 4, 5 or 10), made once into Parent.
    QWidget* CreatePage(int32_t Mode, QWidget* Parent);
    // The thumbnail list and the image window of a single-image mode; none for other modes.
    TO3PhotoListBox* List(int32_t Mode) const;
    TO3BitmapWindow* ImageWindow(int32_t Mode) const;
    // The filter buttons' prefix of a mode: "Comp" (0), "Imp" (3), "Ceph" (4); empty otherwise.
    static QString ButtonPrefix(int32_t Mode);

    // The record goes: no list or window keeps it.
    void ForgetPhoto(const TPhotoData* Photo);
    // Every list and window of the pages let go of their records.
    void Clear();


private:
    struct TPage {
        TO3PhotoListBox* List = nullptr;
        TO3BitmapWindow* Window = nullptr;
    };
    QWidget* CreateImagePage(int32_t Mode, QWidget* Parent);
    QWidget* CreateNotificationsPage(QWidget* Parent);
    void ConnectPage(int32_t Mode);
    const TPage* PageOf(int32_t Mode) const;

    TObWindow& window_;
    TPage pages_[3];
};

}  // namespace orbenta
