// The annotation tool box: one button per drawing and measuring tool, which tells the active image
// window what the next drag creates, and one page per kind of annotation that shows and edits the
// selected annotation's values (lengths, angles, line style, pixel values, the selection, the
// implant). At most one exists; the image window reaches it through ToolBox. GUI thread only.
#pragma once

#include <QImage>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/util/Geometry.h"
#include "model/annotations/ui/AnnotEditor.h"
#include "platform/win/GlobalMemory.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QToolButton;

namespace orbenta {

class TAiImplant;
class TAiLineSeq;
class TAnnotations;
class TAnnotItem;
class TImplantItem;
class TO3LineHistGraph;
struct IToolBoxHost;
struct IToolBoxWindow;
struct TImplantParams;

// An up and a down arrow.
class TUpDown : public QWidget {
public:
    TUpDown(QWidget* Parent, const char* Name);
    QToolButton* UpBtn;
    QToolButton* DownBtn;
    std::function<void(bool Up)> OnClick;
};

class TToolBoxForm : public QWidget {
public:
    // Host (not owned) must outlive the form. Frees itself when closed.
    explicit TToolBoxForm(IToolBoxHost& Host, QWidget* Parent = nullptr);
    ~TToolBoxForm() override;

    // Binds the tool box to an image window (none forgets the bound one).
    void SetWindow(IToolBoxWindow* Window);
    void ShowItem(TAnnotItem* Item, bool Full);
    // The sampling page's values of the pixel at an annotation point.
    void ShowSample(const TPoint& Point);
    void FocusEndoLength();
    // A text or coloured dot just drawn: the box where its text is typed takes the keyboard, the
    // "?" it starts with selected, so that typing replaces it.
    void FocusNewItemText(TAnnotItem& Item);
    // File end (without a mark) or Real length (with one) of the current line sequence.
    void FinishLineSeq();
    // The image window created an implant with the fixed-implant tool.
    void BeginFixedImplant(TAiImplant& Implant);
    void ShowImplant(TAiImplant* Implant, bool Select, bool Parametric);
    // The kind of the first tool button down, 0 when none is.
    int32_t GetToolKind() const;
    // Chooses a tool as its button does.
    void SelectTool(int32_t Kind, bool Shift = false);
    // Line width and colour of a new rectangle, ellipse or arrow.
    TAnnotToolStyle ShapeStyle() const;
    int32_t PageIndex() const;
    TAnnotItem* CurrentItem() const { return current_; }
    // The implant file of the current implant; false after a message.
    bool SaveImplantFile(const std::string& FileName);
    bool LoadImplantFile(const std::string& FileName);

    // Tool buttons, in the order of ToolButtons.
    std::array<QToolButton*, 18> ToolBtns{};
    QToolButton* MoveItemBtn = nullptr;
    QToolButton* DrawLineSeqBtn = nullptr;
    QToolButton* SamplingBtn = nullptr;
    QToolButton* LockedBtn = nullptr;
    QLineEdit* ItemNameEdit = nullptr;
    QPushButton* SaveBtn = nullptr;
    QStackedWidget* PageControl = nullptr;
    TUpDown* AdjustCUd = nullptr;
    TUpDown* AdjustBUd = nullptr;
    // Page 0.
    QLineEdit* ImgWidthEdit = nullptr;
    QLineEdit* ImgHeightEdit = nullptr;
    QLineEdit* CalWidthEdit = nullptr;
    QLineEdit* CalHeightEdit = nullptr;
    // Page 1.
    QLineEdit* LineLengthEdit = nullptr;
    QPushButton* LineCalibrateBtn = nullptr;
    // Page 2.
    QLineEdit* EndoStopLengthEdit = nullptr;
    QLineEdit* EndoRemainingEdit = nullptr;
    QLineEdit* EndoRootLengthEdit = nullptr;
    QLineEdit* EndoCalRemainingEdit = nullptr;
    QLineEdit* EndoCalRootLengthEdit = nullptr;
    QLineEdit* EndoActualStopEdit = nullptr;
    // Page 3.
    QListWidget* LSeqLineLengthsLb = nullptr;
    QLabel* LSeqTotalLabel = nullptr;
    QLineEdit* LSeqTotalEdit = nullptr;
    QLabel* LSeqRemainderLabel = nullptr;
    QLineEdit* LSeqRemainderEdit = nullptr;
    QLabel* LSeqRealLengthLabel = nullptr;
    QPushButton* LSeqAddBtn = nullptr;
    QPushButton* LSeqDeleteBtn = nullptr;
    QPushButton* LSeqFileEndBtn = nullptr;
    QPushButton* LSeqRealLengthBtn = nullptr;
    QCheckBox* LSeqNegativeCk = nullptr;
    // Page 4.
    QLineEdit* AngleEdit = nullptr;
    // Page 5.
    QTabWidget* ImpFixedTabs = nullptr;
    QLineEdit* ImpFixedFamilyNameEdit = nullptr;
    QLineEdit* ImpFixedImplantNameEdit = nullptr;
    QLineEdit* ImpFixedAngleEdit = nullptr;
    QLineEdit* ImpFixedHeightEdit = nullptr;
    QLineEdit* ImpFixedWidthEdit = nullptr;
    QCheckBox* ImpFixedTaperedCk = nullptr;
    QLineEdit* ImpFixedTaperWidthEdit = nullptr;
    QLabel* ImpFixedTaperWidthUnit = nullptr;
    QCheckBox* ImpFixedThreadedCk = nullptr;
    QComboBox* ImpFixedLengthTypeCb = nullptr;
    QComboBox* ImpFixedHeadTypeCb = nullptr;
    QLineEdit* ImpFixedHeadHeightEdit = nullptr;
    QLineEdit* ImpFixedHeadWidthEdit = nullptr;
    QComboBox* ImpFixedFootTypeCb = nullptr;
    QLineEdit* ImpFixedFootHeightEdit = nullptr;
    TUpDown* ImpFixedAngleUpDown = nullptr;
    TUpDown* ImpFixedHeightUpDown = nullptr;
    TUpDown* ImpFixedWidthUpDown = nullptr;
    TUpDown* ImpFixedTaperWidthUpDown = nullptr;
    TUpDown* ImpFixedHeadHeightUpDown = nullptr;
    TUpDown* ImpFixedHeadWidthUpDown = nullptr;
    TUpDown* ImpFixedFootHeightUpDown = nullptr;
    QPushButton* ImpFixedSaveBtn = nullptr;
    QPushButton* ImpFixedLoadBtn = nullptr;
    QLabel* ImpFixedImage = nullptr;
    // Page 6.
    TO3LineHistGraph* LineHistGraph = nullptr;
    // Page 7.
    QLineEdit* ImpAngAngleEdit = nullptr;
    QLineEdit* ImpAngSDistEdit = nullptr;
    QLineEdit* ImpAngADistEdit = nullptr;
    QLineEdit* ImpAngDDistEdit = nullptr;
    QCheckBox* ImpAngIsLeftCk = nullptr;
    // Page 8.
    QLineEdit* SampXEdit = nullptr;
    QLineEdit* SampYEdit = nullptr;
    std::array<QLineEdit*, 9> SampValueEdits{};  // R, G, B, C, M, Y, H, S, V
    // Page 9.
    QPlainTextEdit* CDotMemo = nullptr;
    // Page 10.
    QCheckBox* hidetomorulersck = nullptr;
    // Page 11.
    QLineEdit* SelXEdit = nullptr;
    QLineEdit* SelYEdit = nullptr;
    QLineEdit* SelWEdit = nullptr;
    QLineEdit* SelHEdit = nullptr;
    QPushButton* CropSelectionBtn = nullptr;
    QPushButton* CopySelectionBtn = nullptr;
    QPushButton* ExportSelectionBtn = nullptr;
    QCheckBox* CompressSelectionCk = nullptr;
    // Page 12.
    QComboBox* ImpTypeCb = nullptr;
    QComboBox* ImpSizeCb = nullptr;
    QComboBox* ImpWidthCb = nullptr;
    QComboBox* ImpHeightCb = nullptr;
    QLabel* ImpAngleLbl = nullptr;
    QLabel* ImplantImage = nullptr;
    // Page 15.
    QLineEdit* LineWidthEdit = nullptr;
    QCheckBox* DefaultLineWidthCk = nullptr;
    QPushButton* linecolorpanel = nullptr;
    QCheckBox* DefaultLineColorCk = nullptr;

protected:
    void closeEvent(QCloseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void BuildTools();
    void BuildPages();
    QWidget* BuildImplantFixedPage();
    void FormCreate();
    IToolBoxWindow* Window() const;
    // The current item when it is still the active window's selected annotation.
    TAnnotItem* EditedItem() const;
    TAnnotations* List() const;
    void SaveImage();
    void RebuildWindow();
    void ShowPage(int32_t Page);
    void ShowPixelSize();
    void ShowValues(TAnnotItem& Item);
    void ClearPageOnToolSelection(int32_t Page);
    void ShowLineSeq(TAiLineSeq& Seq);
    void UpdateLineSeqButtons();
    void SelectLineSeqEntry(int32_t Row);
    void ShowSelection();
    void ShowShapeStyle(TAnnotItem& Item);
    void ReleaseWindow(IToolBoxWindow& Window);

    void MoveItemBtnClick(int32_t Index);
    void DrawTextBtnDblClick();
    void SaveBtnClick();
    void ItemNameEditChange();
    void LineCalibrateBtnClick();
    void LSeqAddBtnClick();
    void LSeqDeleteBtnClick();
    void LSeqLineLengthsLbClick();
    void LSeqNegativeCkClick();
    void ImpAngIsLeftCkClick();
    void CropSelection();
    void CopySelectionBtnClick();
    void ExportSelectionBtnClick();
    void hidetomorulersckClick();
    void LineWidthEditChange();
    void DefaultLineWidthCkClick();
    void linecolorpanelClick();
    void DefaultLineColorCkClick();
    // A new DIB of the selection, the caller's; none without one.
    HGLOBAL CutSelection() const;

    // The implant page.
    void FillImplantEditors(const TImplantParams& Params);
    TImplantParams ReadImplantEditors() const;
    void ApplyImplantEditors(bool Rebuild);
    void ImpFixedChange(bool Rebuild);
    void ImpFixedTaperedCkClick();
    void ImplantArrow(QLineEdit* Edit, bool Up, double Step, bool Whole);
    void ImpFixedSaveBtnClick();
    void ImpFixedLoadBtnClick();
    void DrawImplantPreview(TImplantItem* Implant);
    std::string ImplantFileFilter() const;
    std::string LastImplantFolder() const;
    void SetLastImplantFolder(const std::string& FileName);

    IToolBoxHost& host_;
    TAnnotItem* current_ = nullptr;
    IToolBoxWindow* bound_ = nullptr;
    bool updating_ = false;
    double implantStep_ = 0.1;
    double angleStep_ = 1.0;
    uint32_t lineColor_ = 0x008000;
};

// The process's tool box, none while there is none.
extern TToolBoxForm* ToolBox;

// The implant's outline, white on grey, scaled so that its height fills half the picture's
// height about the centre; only the grey without an implant.
void DrawImplantOutline(QImage& Picture, TImplantItem* Implant);

}  // namespace orbenta
