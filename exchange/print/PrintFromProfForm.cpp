/*
 * Shows a printer profile as a live preview, lets the user drop images into its slots or clear
 * them, and prints the result. The first show fills the printer list, sets up the printer, assigns
 * matching images and paints; later changes of slot, printer or panel size end in PaintPreview.
 * Preview and print both go through the profile's PaintPaper, once onto a QImage and once onto the
 * printer. The slot last hit is kept in the profile as HitSlot, which the drop and the popup menu
 * act on. One window exists at a time, and it deletes itself on closing.
 */
#include "exchange/print/PrintFromProfForm.h"

#include <QAction>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

#include "exchange/print/ImagePrinting.h"
#include "exchange/print/PrintCanvas.h"
#include "exchange/print/PrinterProfile.h"
#include "exchange/print/PrinterProfileHost.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/util/CursorStack.h"
#include "model/records/PhotoData.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

// A QPointer, so it does not dangle once the window is destroyed; empty means no window.
QPointer<TPrintFromProfForm> OpenProfileForm;

QString ProfileFormText(const std::string& Text) { return QString::fromStdString(Text); }

// The picture the profile paints on; drags and the right button go to the form.
class TPaperImage : public QWidget {
public:
    TPaperImage(QWidget* Parent, TPrintFromProfForm& Form, IPrinterProfileHost& Host)
        : QWidget(Parent), form_(Form), host_(Host)
    {
        setObjectName("PaperImage");
        setAcceptDrops(true);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawImage(0, 0, form_.Preview());
    }
    void dragEnterEvent(QDragEnterEvent* Event) override { Over(*Event); }
    void dragMoveEvent(QDragMoveEvent* Event) override { Over(*Event); }
    void dropEvent(QDropEvent* Event) override
    {
        form_.PaperImageDragDrop(Event->position().toPoint(), host_.ProfilePhotoOfDrag(*Event->mimeData()));
        Event->acceptProposedAction();
    }
    void mousePressEvent(QMouseEvent* Event) override
    {
        form_.PaperImageMouseDown(Event->button(), Event->position().toPoint(), Event->globalPosition().toPoint());
    }

private:
    // Asked on entering and on each move, so acceptance follows the slot under the cursor.
    void Over(QDropEvent& Event)
    {
        if (form_.PaperImageDragOver(Event.position().toPoint(), host_.ProfilePhotoOfDrag(*Event.mimeData())))
            Event.acceptProposedAction();
        else
            Event.ignore();
    }

    TPrintFromProfForm& form_;
    IPrinterProfileHost& host_;
};

TPoint ProfilePoint(QPoint Point) { return {Point.x(), Point.y()}; }

}  // namespace

// Gives each image slot that names tooth codes in Parameter2 the newest image whose codes contain
// that text. A slot without a match keeps the ImageId it had, and one image may fill several
// slots.
void PreassignProfileImages(TPrinterProfile& Profile, const std::vector<TPhotoData*>& Images,
                            const std::function<std::string(const TPhotoData&)>& ToothCodes)
{
    for (int32_t i = 0; i < Profile.Count(); ++i) {
        TPrintProfSlot& slot = Profile.Slot(i);
        if (slot.SlotType != pstImage || slot.Parameter2.empty()) continue;
        const std::string wanted = LowerCase(slot.Parameter2);
        const TPhotoData* best = nullptr;
        std::string bestTime;
        for (const TPhotoData* photo : Images) {
            if (ToothCodes(*photo).find(wanted) == std::string::npos) continue;
            // Compared as the text to the second: images of the same second are equals.
            const std::string time = FormatDateTime("yyyy-mm-dd hh:nn:ss", photo->CreatedTime);
            // The zero-padded fields run from year to second, so comparing text compares time:
            // 09:59:59 sorts before 10:00:00. Being strict, the test leaves the first listed of
            // two equals in place.
            if (best == nullptr || time > bestTime) {
                best = photo;
                bestTime = time;
            }
        }
        if (best != nullptr) slot.ImageId = best->ImageId;
    }
}

// Takes over the profile but only refers to Host, which must outlive the window because the
// destructor still calls it. No preview is painted here; that waits for showEvent.
TPrintFromProfForm::TPrintFromProfForm(QWidget* Owner, std::unique_ptr<TPrinterProfile> Profile,
                                       IPrinterProfileHost& Host)
    : QWidget(Owner, Qt::Window), profile_(std::move(Profile)), host_(Host)
{
    setObjectName("PrintFromProfForm");
    // close() therefore also destroys the window and its profile; nobody else may delete it or
    // keep a plain pointer to it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(ProfileFormText(GetLangStr(1030)));
    profile_->SetHost(&host_);
    auto* layout = new QVBoxLayout(this);
    paperPanel_ = new QWidget(this);
    paperPanel_->setObjectName("PaperPanel");
    paperPanel_->setAttribute(Qt::WA_OpaquePaintEvent);
    paperPanel_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    paperImage_ = new TPaperImage(paperPanel_, *this, host_);
    paperPanel_->installEventFilter(this);
    layout->addWidget(paperPanel_, 1);

    auto* row = new QHBoxLayout;
    printerNameLabel_ = new QLabel(ProfileFormText(GetLangStr(1026)), this);
    printerNameLabel_->setObjectName("PrinterNameLabel");
    printerSelCb_ = new QComboBox(this);
    printerSelCb_->setObjectName("PrinterSelCb");
    // Editable only so that showEvent can display the profile's printer text even when no
    // installed printer has that name; the read-only line edit stops typing.
    printerSelCb_->setEditable(true);
    printerSelCb_->lineEdit()->setReadOnly(true);
    printerNameLabel_->setBuddy(printerSelCb_);
    printBtn_ = new QPushButton(QIcon::fromTheme("document-print"), ProfileFormText(GetLangStr(159) + "..."), this);
    printBtn_->setObjectName("PrintBtn");
    closeBtn_ = new QPushButton(QIcon::fromTheme("window-close"), ProfileFormText(GetLangStr(371)), this);
    closeBtn_->setObjectName("CloseBtn");
    row->addWidget(printerNameLabel_);
    row->addWidget(printerSelCb_, 1);
    row->addWidget(printBtn_);
    row->addWidget(closeBtn_);
    layout->addLayout(row);

    popupMenu_ = new QMenu(this);
    popupMenu_->setObjectName("PopupMenu");
    clearImageItem_ = popupMenu_->addAction(ProfileFormText(GetLangStr(1032)));
    clearImageItem_->setObjectName("ClearImageItem");
    clearImageItem_->setIcon(QIcon::fromTheme("edit-clear"));

    connect(printBtn_, &QPushButton::clicked, this, [this] { PrintBtnClick(); });
    connect(closeBtn_, &QPushButton::clicked, this, &QWidget::close);
    connect(clearImageItem_, &QAction::triggered, this, [this] { ClearImageItemClick(); });
    // activated comes from the user's choice alone, so filling the list in showEvent does not set
    // up the printer again.
    connect(printerSelCb_, &QComboBox::activated, this, [this](int Index) { PrinterSelCbClick(Index); });

    if (ObSettingsMgr != nullptr)
        ObSettingsMgr->LoadFormPlacementEx(this, 369, 604, 0, 0);
    else
        resize(369, 604);
    printBtn_->setEnabled(!QPrinterInfo::availablePrinterNames().isEmpty());
    creating_ = false;
}

// The base class would clear the QPointer only after this body, too late for the host call below,
// hence the explicit reset.
TPrintFromProfForm::~TPrintFromProfForm()
{
    if (ObSettingsMgr != nullptr) ObSettingsMgr->SaveFormPlacement(this);
    // Gone before the host hears of it, so that the main window sees no open window.
    if (OpenProfileForm == this) OpenProfileForm = nullptr;
    host_.PrintFromProfileClosed();
}

void TPrintFromProfForm::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    // Show events can come again, for instance after hiding. Running the rest twice would
    // overwrite images the user has dropped or cleared.
    if (shown_) return;
    shown_ = true;
    printerSelCb_->clear();
    printerSelCb_->addItems(QPrinterInfo::availablePrinterNames());
    printerSelCb_->setEditText(ProfileFormText(profile_->PrinterDescription));
    profile_->SetupPrinter();
    PreassignProfileImages(*profile_, host_.ProfilePatientImages(),
                           [this](const TPhotoData& Photo) { return host_.ProfileToothCodes(Photo); });
    PaintPreview();
}

bool TPrintFromProfForm::eventFilter(QObject* Watched, QEvent* Event)
{
    // Resizes before the first show are skipped, as the printer is not set up yet. The event is
    // passed on in either case.
    if (Watched == paperPanel_ && Event->type() == QEvent::Resize && !creating_ && shown_) PaintPreview();
    return QWidget::eventFilter(Watched, Event);
}

void TPrintFromProfForm::PaintPreview()
{
    paperImage_->setGeometry(0, 0, paperPanel_->width(), paperPanel_->height());
    // At least one pixel each way, since a QPainter cannot begin on an empty image; a panel of
    // width 0 gives width 1.
    preview_ = QImage(std::max(1, paperPanel_->width()), std::max(1, paperPanel_->height()), QImage::Format_RGB32);
    profile_->AttachPreview(&preview_, false);
    {
        // The block ends the painter before the image is shown or replaced by the next call.
        QPainter painter(&preview_);
        profile_->PaintPaper(painter);
    }
    profile_->SetMemoParent(paperPanel_);
    paperImage_->update();
}

void TPrintFromProfForm::PrinterSelCbClick(int Index)
{
    if (Index < 0) return;
    profile_->PrinterDescription = printerSelCb_->itemText(Index).toStdString();
    profile_->SetupPrinter();
    PaintPreview();
}

bool TPrintFromProfForm::PaperImageDragOver(QPoint Point, TPhotoData* Dragged)
{
    return Dragged != nullptr && profile_->HitTestSlot(ProfilePoint(Point), true);
}

void TPrintFromProfForm::PaperImageDragDrop(QPoint Point, TPhotoData* Dragged)
{
    if (Dragged == nullptr || !profile_->HitTestSlot(ProfilePoint(Point), true)) return;
    // HitSlot is the slot found by the successful hit test just above, so the test must come
    // first.
    profile_->HitSlot->ImageId = Dragged->ImageId;
    PaintPreview();
}

void TPrintFromProfForm::PaperImageMouseDown(Qt::MouseButton Button, QPoint Point, QPoint Global)
{
    if (Button != Qt::RightButton || !profile_->HitTestSlot(ProfilePoint(Point), true)) return;
    clearImageItem_->setEnabled(!profile_->HitSlot->ImageId.empty());
    // popup returns at once; the slot hit here stays in HitSlot until the menu item is clicked.
    popupMenu_->popup(Global);
}

void TPrintFromProfForm::ClearImageItemClick()
{
    if (profile_->HitSlot == nullptr) return;
    profile_->HitSlot->ImageId.clear();
    PaintPreview();
}

// Prints on the printer set up anew, with the preview detached, and closes the window only when no
// failure text came back.
void TPrintFromProfForm::PrintBtnClick()
{
    std::string failure;
    {
        const IntfPtr<IInterface> hourglass = AutoHourGlass();
        profile_->SetupPrinter();
        profile_->AttachPreview(nullptr, true);
        QPrinter& printer = profile_->Printer();
        printer.setDocName("Orbenta");
        // Made before the painter begins, as TPrintDocument requires.
        TPrintDocument document(printer);
        QPainter painter;
        if (painter.begin(&printer)) {
            // Stored before PaintPaper, so that what was typed in the memos is there when the page
            // is painted.
            profile_->StoreMemoTexts();
            profile_->PaintPaper(painter);
            TPrintCanvas canvas(printer, painter);
            canvas.SetFont("Arial", 10);
            painter.setPen(Qt::black);
            // Starts 6 mm from the left, one text line above the page's lower end: at 600 pixels
            // per inch 600 * 6 / 25.4 is 141.7, so 142.
            canvas.TextOut(RoundEven(canvas.PixelsPerInch() * 6 / 25.4),
                           RoundEven(profile_->PageHeightPx - canvas.TextHeight()), "Orbenta");
            failure = document.End(painter);
        } else {
            failure = PrinterNotReadyText(printer);
        }
    }
    // Nothing was printed: the window stays, with its images, for another printer or a retry.
    if (!failure.empty()) {
        host_.ShowProfileError(failure);
        return;
    }
    close();
}

void TPrintFromProfForm::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(Event);
}

// While a window is open the call does nothing: that window keeps its own profile, and the one
// passed in is destroyed on return.
void ShowPrintFromProfForm(QWidget* Owner, std::unique_ptr<TPrinterProfile> Profile, IPrinterProfileHost& Host)
{
    if (OpenProfileForm) return;
    OpenProfileForm = new TPrintFromProfForm(Owner, std::move(Profile), Host);
    OpenProfileForm->show();
}

// Deletion on close is deferred to the event loop, so PrintFromProfForm can still return the
// window right after this call.
void ClosePrintFromProfForm()
{
    if (OpenProfileForm) OpenProfileForm->close();
}

// Null when no window exists; the result is not owned and should not be kept across events.
TPrintFromProfForm* PrintFromProfForm() { return OpenProfileForm.data(); }

}  // namespace orbenta
