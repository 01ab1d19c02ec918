// The print-from-profile window: one printer profile as a page preview filled with the open
// patient's data, a printer choice, images dropped into the image slots, memo texts edited in
// place, and printing. At most one exists; it is modeless, owns its profile and frees itself
// when it closes.
#pragma once

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QMenu;
class QAction;
class QPushButton;

namespace orbenta {

class IPrinterProfileHost;
class TPhotoData;
class TPrinterProfile;

// For each Image slot with a search text: the image whose converted tooth codes (ToothCodes)
// hold the lower-cased text, the newest by date and time to the second, the first in Images
// among equals. A slot without a match keeps no image.
void PreassignProfileImages(TPrinterProfile& Profile, const std::vector<TPhotoData*>& Images,
                            const std::function<std::string(const TPhotoData&)>& ToothCodes);

class TPrintFromProfForm : public QWidget {
public:
    TPrintFromProfForm(QWidget* Owner, std::unique_ptr<TPrinterProfile> Profile, IPrinterProfileHost& Host);
    ~TPrintFromProfForm() override;

    TPrinterProfile& Profile() const { return *profile_; }
    QWidget* PaperPanel() const { return paperPanel_; }
    QWidget* PaperImage() const { return paperImage_; }
    QComboBox* PrinterSelCb() const { return printerSelCb_; }
    QPushButton* PrintBtn() const { return printBtn_; }
    QPushButton* CloseBtn() const { return closeBtn_; }
    QMenu* PopupMenu() const { return popupMenu_; }
    QAction* ClearImageItem() const { return clearImageItem_; }
    // The preview as last painted.
    const QImage& Preview() const { return preview_; }

    // The paper image's events, in its pixels.
    bool PaperImageDragOver(QPoint Point, TPhotoData* Dragged);
    void PaperImageDragDrop(QPoint Point, TPhotoData* Dragged);
    void PaperImageMouseDown(Qt::MouseButton Button, QPoint Point, QPoint Global);
    void PrintBtnClick();

protected:
    void showEvent(QShowEvent* Event) override;
    // The paper panel's resizes repaint the preview at its new size.
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    void PaintPreview();
    void PrinterSelCbClick(int Index);
    void ClearImageItemClick();

    std::unique_ptr<TPrinterProfile> profile_;
    IPrinterProfileHost& host_;
    bool creating_ = true;
    bool shown_ = false;
    QImage preview_;
    QWidget* paperPanel_ = nullptr;
    QWidget* paperImage_ = nullptr;
    QLabel* printerNameLabel_ = nullptr;
    QComboBox* printerSelCb_ = nullptr;
    QPushButton* printBtn_ = nullptr;
    QPushButton* closeBtn_ = nullptr;
    QMenu* popupMenu_ = nullptr;
    QAction* clearImageItem_ = nullptr;
};

// Opens the window on the profile over Owner unless one is open (the profile is then freed).
void ShowPrintFromProfForm(QWidget* Owner, std::unique_ptr<TPrinterProfile> Profile, IPrinterProfileHost& Host);
// Closes the open window, if any.
void ClosePrintFromProfForm();
// The open window, or none.
TPrintFromProfForm* PrintFromProfForm();

}  // namespace orbenta
