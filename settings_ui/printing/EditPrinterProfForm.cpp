#include "settings_ui/printing/EditPrinterProfForm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "exchange/print/PrinterProfile.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/ui/DialogParts.h"
#include "foundation/util/NumberTexts.h"
#include "model/storage_api/ConfigRecords.h"
#include "model/storage_api/DbServiceConnections.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"

namespace orbenta {

namespace {

constexpr const char* GridTexts[] = {"0.1 mm", "0.25 mm", "0.5 mm", "1 mm", "2 mm", "2.5 mm", "5 mm"};

double SnapTo(double Value, double Step) { return std::round(Value / Step) * Step; }

std::string MmText(double Value) { return FormatFloat("0.#", Value, LocaleNumberSeparators()); }

std::unique_ptr<TCustomIniFile> UserSettings()
{
    return ObSettingsMgr != nullptr ? ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFUSER) : nullptr;
}

QToolButton* ToolButton(QToolBar* Bar, const char* Name, const char* Icon, const QString& Tip)
{
    auto* button = new QToolButton(Bar);
    button->setObjectName(Name);
    button->setIcon(QIcon::fromTheme(Icon));
    button->setToolTip(Tip);
    button->setText(Tip);
    button->setCheckable(true);
    Bar->addWidget(button);
    return button;
}

}  // namespace

double PrintGridStepMm(int Index)
{
    static constexpr double steps[] = {0.1, 0.25, 0.5, 1, 2, 2.5};
    return Index >= 0 && Index < 6 ? steps[Index] : 5;
}

TDPoint DragPrintSlot(TPrintProfSlot& Slot, uint8_t Mode, TDPoint P, TDPoint Offset, double GridStep)
{
    double& l = Slot.RectLeft;
    double& t = Slot.RectTop;
    double& r = Slot.RectRight;
    double& b = Slot.RectBottom;
    constexpr double m = MinPrintSlotSizeMm;
    switch (Mode) {
        case 1: {
            const double dx = P.X + Offset.X - l, dy = P.Y + Offset.Y - t;
            l += dx;
            r += dx;
            t += dy;
            b += dy;
            break;
        }
        case 2: l = std::min(P.X, r - m); t = std::min(P.Y, b - m); break;
        case 3: r = std::max(P.X, l + m); t = std::min(P.Y, b - m); break;
        case 4: r = std::max(P.X, l + m); b = std::max(P.Y, t + m); break;
        case 5: l = std::min(P.X, r - m); b = std::max(P.Y, t + m); break;
        case 6: l = std::min(P.X, r - m); break;
        case 7: t = std::min(P.Y, b - m); break;
        case 8: r = std::max(P.X, l + m); break;
        case 9: b = std::max(P.Y, t + m); break;
        default: break;
    }
    if (GridStep > 0) {
        l = SnapTo(l, GridStep);
        t = SnapTo(t, GridStep);
        r = SnapTo(r, GridStep);
        b = SnapTo(b, GridStep);
        // Rounding may bring a sized edge closer than the minimum: it then goes to the nearest grid
        // line far enough away.
        const double least = std::ceil(m / GridStep - 1e-9) * GridStep;
        const bool left = Mode == 2 || Mode == 5 || Mode == 6, right = Mode == 3 || Mode == 4 || Mode == 8;
        const bool top = Mode == 2 || Mode == 3 || Mode == 7, bottom = Mode == 4 || Mode == 5 || Mode == 9;
        if (left && r - l < m) l = r - least;
        if (right && r - l < m) r = l + least;
        if (top && b - t < m) t = b - least;
        if (bottom && b - t < m) b = t + least;
    }
    switch (Mode) {
        case 3:
        case 8: return {r, t};
        case 4: return {r, b};
        case 5: return {l, b};
        default: return {l, t};
    }
}

TPaperImage::TPaperImage(QWidget* Parent) : QWidget(Parent)
{
    setObjectName("PaperImage");
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

void TPaperImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, Picture);
}

TEditPrinterProfForm::TEditPrinterProfForm(QWidget* Owner, IO3DbPrinterProfilesConnection* Profiles)
    : QDialog(Owner), profiles_(Profiles)
{
    setObjectName("EditPrinterProfForm");
    setWindowTitle(LangText(1024));
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    auto* names = new QVBoxLayout;
    names->addWidget(new QLabel(LangText(1026), this));
    PrinterSelCb = new QComboBox(this);
    PrinterSelCb->setObjectName("PrinterSelCb");
    PrinterSelCb->addItems(QPrinterInfo::availablePrinterNames());
    names->addWidget(PrinterSelCb);
    names->addWidget(new QLabel(LangText(892), this));
    ProfileNameEdit = new QLineEdit(this);
    ProfileNameEdit->setObjectName("ProfileNameEdit");
    names->addWidget(ProfileNameEdit);
    top->addLayout(names, 1);
    auto* orientation = new QGroupBox(LangText(1027), this);
    orientation->setObjectName("PageOrientGrp");
    auto* orientationLayout = new QVBoxLayout(orientation);
    PortraitBtn = new QRadioButton(LangText(1028), orientation);
    PortraitBtn->setObjectName("PortraitBtn");
    LandscapeBtn = new QRadioButton(LangText(1029), orientation);
    LandscapeBtn->setObjectName("LandscapeBtn");
    orientationLayout->addWidget(PortraitBtn);
    orientationLayout->addWidget(LandscapeBtn);
    top->addWidget(orientation);
    auto* grid = new QVBoxLayout;
    SnapToGridCk = new QCheckBox(LangText(1181), this);
    SnapToGridCk->setObjectName("SnapToGridCk");
    GridCb = new QComboBox(this);
    GridCb->setObjectName("GridCb");
    for (const char* text : GridTexts) GridCb->addItem(text);
    grid->addWidget(SnapToGridCk);
    grid->addWidget(GridCb);
    grid->addStretch();
    top->addLayout(grid);
    layout->addLayout(top);

    auto* bar = new QToolBar(this);
    tools_ = new QButtonGroup(this);
    tools_->setExclusive(true);
    MoveItemBtn = ToolButton(bar, "MoveItemBtn", "edit-select", LangText(136));
    const auto kindTip = [](int32_t Kind) { return QString::fromStdString(PrintSlotTypeName(Kind)); };
    AddLabelBtn = ToolButton(bar, "AddLabelBtn", "insert-text", kindTip(pstLabel));
    AddMemoBtn = ToolButton(bar, "AddMemoBtn", "accessories-text-editor", kindTip(pstMemo));
    AddLogoBtn = ToolButton(bar, "AddLogoBtn", "insert-image", kindTip(pstLogo));
    AddPDateBtn = ToolButton(bar, "AddPDateBtn", "x-office-calendar", kindTip(pstPrintDate));
    AddDDataBtn = ToolButton(bar, "AddDDataBtn", "go-home", kindTip(pstDentistData));
    AddPDataBtn = ToolButton(bar, "AddPDataBtn", "contact-new", kindTip(pstPatientData));
    AddImageBtn = ToolButton(bar, "AddImageBtn", "image-x-generic", kindTip(pstImage));
    for (QToolButton* b : {MoveItemBtn, AddLabelBtn, AddMemoBtn, AddLogoBtn, AddPDateBtn, AddDDataBtn, AddPDataBtn,
                           AddImageBtn})
        tools_->addButton(b);
    MoveItemBtn->setChecked(true);
    layout->addWidget(bar);

    auto* paperPanel = new QWidget(this);
    paperPanel->setObjectName("PaperPanel");
    paperPanel->setMinimumSize(320, 320);
    auto* paperLayout = new QVBoxLayout(paperPanel);
    paperLayout->setContentsMargins(0, 0, 0, 0);
    PaperImage = new TPaperImage(paperPanel);
    paperLayout->addWidget(PaperImage);
    PaperImage->installEventFilter(this);
    layout->addWidget(paperPanel, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton* ok = DialogButton("dialog-ok", LangText(118), "OkBtn", this);
    ok->setDefault(true);
    QPushButton* cancel = DialogButton("dialog-cancel", LangText(119), "CancelBtn", this);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName("StatusBar");
    StatusBar->setSizeGripEnabled(false);
    auto* dragLabel = new QLabel(StatusBar);
    dragLabel->setObjectName("DragPanel");
    dragLabel->setMinimumWidth(230);
    auto* paperLabel = new QLabel(StatusBar);
    paperLabel->setObjectName("PaperSizePanel");
    paperLabel->setMinimumWidth(50);
    StatusBar->addWidget(dragLabel);
    StatusBar->addWidget(paperLabel, 1);
    layout->addWidget(StatusBar);

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName("PopupMenu");
    QAction* back = PopupMenu->addAction(LangText(1179));
    back->setObjectName("SendToBackItem");
    QAction* front = PopupMenu->addAction(LangText(1180));
    front->setObjectName("BringToFrontItem");
    QAction* remove = PopupMenu->addAction(QIcon::fromTheme("edit-delete"), LangText(12, "..."));
    remove->setObjectName("DeleteSlotItem");
    QAction* props = PopupMenu->addAction(QIcon::fromTheme("document-properties"), LangText(13, "..."));
    props->setObjectName("EditSlotPropsItem");
    PopupMenu->setDefaultAction(props);

    if (const std::unique_ptr<TCustomIniFile> ini = UserSettings()) {
        SnapToGridCk->setChecked(ini->ReadBool("Settings", "SnapToGrid", true));
        GridCb->setCurrentIndex(std::clamp(ini->ReadInteger("Settings", "GridIndex", 3), 0, 6));
    } else {
        SnapToGridCk->setChecked(true);
        GridCb->setCurrentIndex(3);
    }
    gridStep_ = PrintGridStepMm(GridCb->currentIndex());

    connect(ok, &QPushButton::clicked, this, [this] {
        ShowingErrors([this] {
            Save();
            closingByButton_ = true;
            accept();
        });
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (profile_ != nullptr) profile_->Modified = false;
        closingByButton_ = true;
        reject();
    });
    connect(LandscapeBtn, &QRadioButton::toggled, this, [this](bool Landscape) {
        if (creating_ || profile_ == nullptr) return;
        profile_->Orientation = Landscape;
        Refresh(true);
        MarkModified();
    });
    connect(PrinterSelCb, &QComboBox::activated, this, [this] {
        if (creating_ || profile_ == nullptr) return;
        profile_->PrinterDescription = PrinterSelCb->currentText().toStdString();
        Refresh(true);
    });
    connect(SnapToGridCk, &QCheckBox::toggled, this, [](bool On) {
        if (const std::unique_ptr<TCustomIniFile> ini = UserSettings()) {
            ini->WriteBool("Settings", "SnapToGrid", On);
            ini->UpdateFile();
        }
    });
    connect(GridCb, &QComboBox::activated, this, [this](int Index) {
        gridStep_ = PrintGridStepMm(Index);
        if (const std::unique_ptr<TCustomIniFile> ini = UserSettings()) {
            ini->WriteInteger("Settings", "GridIndex", Index);
            ini->UpdateFile();
        }
    });
    connect(tools_, &QButtonGroup::buttonClicked, this, [this] {
        PaperImage->setCursor(MoveItemBtn->isChecked() ? Qt::ArrowCursor : Qt::CrossCursor);
    });
    connect(back, &QAction::triggered, this, [this] {
        if (profile_ == nullptr || profile_->HitSlot == nullptr) return;
        profile_->MoveSlot(*profile_->HitSlot, profile_->Count() - 1);
        MarkModified();
        Redraw();
    });
    connect(front, &QAction::triggered, this, [this] {
        if (profile_ == nullptr || profile_->HitSlot == nullptr) return;
        profile_->MoveSlot(*profile_->HitSlot, 0);
        MarkModified();
        Redraw();
    });
    connect(remove, &QAction::triggered, this, [this] { DeleteSlot(); });
    connect(props, &QAction::triggered, this, [this] { EditSlotProps(); });

    if (ObSettingsMgr != nullptr) ObSettingsMgr->LoadFormPlacementEx(this, 640, 720, 0, 0);
    creating_ = false;
}

TEditPrinterProfForm::~TEditPrinterProfForm()
{
    if (ObSettingsMgr != nullptr) ObSettingsMgr->SaveFormPlacement(this);
}

void TEditPrinterProfForm::SetProfile(TPrinterProfile& Profile)
{
    profile_ = &Profile;
    creating_ = true;
    ProfileNameEdit->setText(QString::fromStdString(Profile.ProfileName));
    // What the box shows is what the profile stores: a new profile takes the printer shown, and a
    // stored printer this computer does not have is shown by its name.
    const QString stored = QString::fromStdString(Profile.PrinterDescription);
    if (!stored.isEmpty() && PrinterSelCb->findText(stored) < 0) PrinterSelCb->addItem(stored);
    PrinterSelCb->setCurrentText(stored);
    if (stored.isEmpty() && PrinterSelCb->currentIndex() >= 0)
        Profile.PrinterDescription = PrinterSelCb->currentText().toStdString();
    (Profile.Orientation ? LandscapeBtn : PortraitBtn)->setChecked(true);
    creating_ = false;
}

void TEditPrinterProfForm::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    Refresh(true);
}

void TEditPrinterProfForm::resizeEvent(QResizeEvent* Event)
{
    QDialog::resizeEvent(Event);
    if (!creating_ && isVisible()) Refresh(false);
}

void TEditPrinterProfForm::Refresh(bool WithPrinter)
{
    if (profile_ == nullptr) return;
    if (WithPrinter) profile_->SetupPrinter();
    PaperImage->Picture = QImage(PaperImage->size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    PaperImage->Picture.fill(palette().color(QPalette::Window));
    profile_->AttachPreview(&PaperImage->Picture, false);
    Redraw();
    ShowPaperSize();
}

void TEditPrinterProfForm::Redraw()
{
    if (profile_ == nullptr || PaperImage->Picture.isNull()) return;
    PaperImage->Picture.fill(palette().color(QPalette::Window));
    QPainter painter(&PaperImage->Picture);
    profile_->PaintPaper(painter);
    painter.end();
    PaperImage->update();
}

void TEditPrinterProfForm::ShowPaperSize()
{
    StatusBar->findChild<QLabel*>("PaperSizePanel")
        ->setText(QString::fromStdString(GetLangStr(1451) + Format(": %s x %s (mm)", MmText(profile_->PaperWidthMm),
                                                                   MmText(profile_->PaperHeightMm))));
}

void TEditPrinterProfForm::MarkModified()
{
    if (profile_ != nullptr) profile_->Modified = true;
}

bool TEditPrinterProfForm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched != PaperImage || profile_ == nullptr) return QDialog::eventFilter(Watched, Event);
    switch (Event->type()) {
        case QEvent::MouseButtonPress:
            ShowingErrors([&] { PaperMouseDown(*static_cast<QMouseEvent*>(Event)); });
            return true;
        case QEvent::MouseMove: {
            const QPoint at = static_cast<QMouseEvent*>(Event)->position().toPoint();
            ShowingErrors([&] { PaperMouseMove({at.x(), at.y()}); });
            return true;
        }
        case QEvent::MouseButtonRelease: dragging_ = false; return true;
        case QEvent::MouseButtonDblClick:
            ShowingErrors([&] { PaperDoubleClick(); });
            return true;
        default: return QDialog::eventFilter(Watched, Event);
    }
}

void TEditPrinterProfForm::PaperMouseDown(QMouseEvent& Event)
{
    const QPoint at = Event.position().toPoint();
    const TPoint point{at.x(), at.y()};
    if (!MoveItemBtn->isChecked()) return AddSlotAt(point);
    const bool hit = profile_->HitTestSlot(point, false);
    if (hit) profile_->MoveSlot(*profile_->HitSlot, 0);
    profile_->SelectedSlot = profile_->HitSlot;
    Redraw();
    if (Event.button() == Qt::LeftButton) {
        dragging_ = hit;
        if (hit) {
            TDPoint p = profile_->ScreenToPaper(point, true);
            // The pressed point lies on the grid whether snapping is on or not.
            p = {SnapTo(p.X, gridStep_), SnapTo(p.Y, gridStep_)};
            profile_->DragOffsetXMm = profile_->HitSlot->RectLeft - p.X;
            profile_->DragOffsetYMm = profile_->HitSlot->RectTop - p.Y;
            DragStep(p, false);
        }
    } else if (Event.button() == Qt::RightButton && hit) {
        PopupMenu->popup(Event.globalPosition().toPoint());
    }
}

void TEditPrinterProfForm::AddSlotAt(TPoint Point)
{
    const uint8_t kind = AddLabelBtn->isChecked()   ? pstLabel
                         : AddMemoBtn->isChecked()  ? pstMemo
                         : AddLogoBtn->isChecked()  ? pstLogo
                         : AddPDateBtn->isChecked() ? pstPrintDate
                         : AddDDataBtn->isChecked() ? pstDentistData
                         : AddPDataBtn->isChecked() ? pstPatientData
                                                    : pstImage;
    const TDPoint p = profile_->ScreenToPaper(Point, true);
    TPrintProfSlot& slot = profile_->AddSlot();
    slot.SlotType = kind;
    slot.RectLeft = p.X;
    slot.RectTop = p.Y;
    slot.RectRight = p.X + 5;
    slot.RectBottom = p.Y + 5;
    if (kind == pstDentistData) slot.Flags = 21;
    if (kind == pstPatientData) slot.Flags = 1155;
    if (kind == pstImage) slot.Flags = 16;
    profile_->MoveSlot(slot, 0);
    profile_->HitSlot = &slot;
    profile_->HitHandle = 4;
    profile_->SelectedSlot = &slot;
    profile_->DragOffsetXMm = profile_->DragOffsetYMm = 0;
    dragging_ = true;
    MoveItemBtn->setChecked(true);
    PaperImage->setCursor(Qt::ArrowCursor);
    Redraw();
    MarkModified();
}

void TEditPrinterProfForm::PaperMouseMove(TPoint Point)
{
    if (!MoveItemBtn->isChecked()) return;
    const TDPoint p = profile_->ScreenToPaper(Point, true);
    if (dragging_) return DragStep(p, true);
    TPrintProfSlot* const hit = profile_->HitTestSlot(Point, false) ? profile_->HitSlot : nullptr;
    const bool onHandle = hit != nullptr && hit == profile_->SelectedSlot && profile_->HitHandle >= 2;
    PaperImage->setCursor(onHandle ? Qt::CrossCursor : Qt::ArrowCursor);
}

void TEditPrinterProfForm::DragStep(TDPoint P, bool Snap)
{
    TPrintProfSlot* slot = profile_->HitSlot;
    if (slot == nullptr) return;
    const double grid = Snap && SnapToGridCk->isChecked() ? gridStep_ : 0;
    const TDPoint corner =
        DragPrintSlot(*slot, profile_->HitHandle, P, {profile_->DragOffsetXMm, profile_->DragOffsetYMm}, grid);
    StatusBar->findChild<QLabel*>("DragPanel")
        ->setText(QString::fromStdString(Format("x,y=%s, %s  (w,h=%s x %s)  mm", MmText(corner.X), MmText(corner.Y),
                                                MmText(slot->RectRight - slot->RectLeft),
                                                MmText(slot->RectBottom - slot->RectTop))));
    Redraw();
    MarkModified();
}

void TEditPrinterProfForm::PaperDoubleClick()
{
    // The double click takes the place of the second press: nothing is dragged by it.
    dragging_ = false;
    if (profile_->HitSlot != nullptr) EditSlotProps();
}

void TEditPrinterProfForm::EditSlotProps()
{
    if (profile_->HitSlot == nullptr) return;
    if (profile_->EditSlot(this, *profile_->HitSlot)) MarkModified();
    Redraw();
    profile_->HitHandle = 0;
    const QPoint at = PaperImage->mapFromGlobal(QCursor::pos());
    PaperMouseMove({at.x(), at.y()});
}

void TEditPrinterProfForm::DeleteSlot()
{
    TPrintProfSlot* slot = profile_ == nullptr ? nullptr : profile_->HitSlot;
    if (slot == nullptr) return;
    const std::string name = PrintSlotTypeName(slot->SlotType) + ": " + slot->Caption;
    if (AppMessageDlg(Format(GetLangStr(544), name), TMsgDlgType::mtConfirmation, mbOKCancel, 0) != mrOk) return;
    profile_->DeleteSlot(*slot);
    profile_->HitHandle = 0;
    Redraw();
    MarkModified();
}

void TEditPrinterProfForm::Save()
{
    profile_->ProfileName = ProfileNameEdit->text().toStdString();
    TDbPrinterProfile record;
    profile_->SaveToDb(record);
    if (profiles_ != nullptr) profiles_->UpdatePrinterProfile(record, true);
    profile_->Modified = false;
}

void TEditPrinterProfForm::keyPressEvent(QKeyEvent* Event)
{
    // Escape goes through the close question, as the close box does.
    if (Event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(Event);
}

void TEditPrinterProfForm::closeEvent(QCloseEvent* Event)
{
    if (closingByButton_ || profile_ == nullptr || !profile_->Modified) return QDialog::closeEvent(Event);
    const int answer = AppMessageDlg(Format(GetLangStr(1031), ProfileNameEdit->text().toStdString()),
                                     TMsgDlgType::mtConfirmation, mbYesNoCancel, 0);
    if (answer == mrYes) ShowingErrors([this] { Save(); });
    if (answer == mrCancel || (answer == mrYes && profile_->Modified)) {
        Event->ignore();
        return;
    }
    QDialog::closeEvent(Event);
}

}  // namespace orbenta
