// The printer profile editor: the user picks the printer and orientation and places, sizes,
// orders and configures the profile's slots with the mouse on a scaled picture of the sheet. OK
// stores the profile at once; Cancel leaves the caller's profile object with its edits unstored.
// GUI thread only.
#pragma once

#include <QDialog>
#include <QImage>

#include <cstdint>
#include <string>

#include "foundation/util/Geometry.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QRadioButton;
class QStatusBar;
class QToolButton;

namespace orbenta {

struct IO3DbPrinterProfilesConnection;
class TPrinterProfile;
class TPrintProfSlot;

// The smallest width and height a slot keeps while it is sized, in millimetres.
inline constexpr double MinPrintSlotSizeMm = 2.5;

// The grid step of the grid list's entry Index, in millimetres.
double PrintGridStepMm(int Index);

// One step of dragging Slot with the pointer at P (millimetres): mode 1 moves it by Offset from
// P, modes 2 to 9 move the handle (corners from the top left clockwise, then the middles of the
// left, top, right and bottom edges), keeping MinPrintSlotSizeMm to the opposite edge. With a
// GridStep above 0 both corners are then rounded to its multiples, a sized edge staying the
// minimum away. Returns the corner the status line shows.
TDPoint DragPrintSlot(TPrintProfSlot& Slot, uint8_t Mode, TDPoint P, TDPoint Offset, double GridStep);

// The picture of the sheet: paints the editor's preview image and hands the mouse to the editor.
class TPaperImage : public QWidget {
public:
    explicit TPaperImage(QWidget* Parent);
    QImage Picture;

protected:
    void paintEvent(QPaintEvent* Event) override;
};

class TEditPrinterProfForm : public QDialog {
public:
    // Profiles: where OK stores the profile; none stores nothing.
    TEditPrinterProfForm(QWidget* Owner, IO3DbPrinterProfilesConnection* Profiles);
    ~TEditPrinterProfForm() override;

    // Binds the profile (the caller's) and shows its name, printer and orientation.
    void SetProfile(TPrinterProfile& Profile);

    QComboBox* PrinterSelCb;
    QLineEdit* ProfileNameEdit;
    QRadioButton* PortraitBtn;
    QRadioButton* LandscapeBtn;
    QCheckBox* SnapToGridCk;
    QComboBox* GridCb;
    TPaperImage* PaperImage;
    QToolButton* MoveItemBtn;
    QToolButton* AddLabelBtn;
    QToolButton* AddMemoBtn;
    QToolButton* AddLogoBtn;
    QToolButton* AddPDateBtn;
    QToolButton* AddDDataBtn;
    QToolButton* AddPDataBtn;
    QToolButton* AddImageBtn;
    QStatusBar* StatusBar;
    QMenu* PopupMenu;

protected:
    void showEvent(QShowEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void Refresh(bool WithPrinter);
    void Redraw();
    void MarkModified();
    void PaperMouseDown(QMouseEvent& Event);
    void PaperMouseMove(TPoint Point);
    void PaperDoubleClick();
    void AddSlotAt(TPoint Point);
    void DragStep(TDPoint P, bool Snap);
    void EditSlotProps();
    void DeleteSlot();
    void Save();
    void ShowPaperSize();

    IO3DbPrinterProfilesConnection* profiles_;
    TPrinterProfile* profile_ = nullptr;
    QButtonGroup* tools_;
    double gridStep_ = 1;
    bool dragging_ = false;
    bool creating_ = true;
    // The close that OK or Cancel start needs no question.
    bool closingByButton_ = false;
};

}  // namespace orbenta
