/*
 * Runs one scanning session with the image-plate scanner: load the library, open and activate the
 * scanner, run a modal dialog, then undo those steps in reverse through guard objects. While the
 * dialog is open, the status thread triggers UpdateStatus, which asks the library for a fresh
 * status word and derives the LEDs, the prescan picture, the reading of images and the automatic
 * close from it. Images pass through ReadImage to the OnImage callback, and their names are
 * collected so that they can be deleted while the scanner is still open. The last logged status
 * and the re-entrancy flag are shared by all dialogs.
 */
#include "plugins/xray_modules/MxSensVistaScanD/VistaScannerDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QEventLoop>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <cstring>
#include <new>

#include "acquisition/vistascan/VistaScanDriver.h"
#include "acquisition/vistascan/VistaScanReader.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/ui/KrLed.h"
#include "foundation/util/CursorStack.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "plugins/xray_modules/common/FormPlacement.h"
#include "plugins/xray_modules/common/PluginHost.h"
#include "viewer/window/LastImageKeeperIntf.h"

namespace orbenta::MxSensVistaScanD {

namespace {

constexpr int32_t LineLength = 250;
constexpr int32_t PrescanHeight = 160;
// Flags in the upper part of the status word. Below them, bits 16 to 23 hold two bits per slot,
// and a non-zero low byte makes UpdateStatus read images. For example, 0x06010001 has the
// transport and active bits set, slot 1 in state 1 and a non-zero low byte; it is logged as "ATd
// (06010001)".
constexpr int32_t TransportBit = 1 << 25, ActiveBit = 1 << 26, DataBit = 1 << 27, PrescanBit = 1 << 24;

void Log(const std::string& Text) { LogDevice(Text, 1); }
void ErrorBox(const std::string& Text) { AppMessageDlg(Text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0); }
QString DlgText(const std::string& Text) { return QString::fromStdString(Text); }
// A result checked with the scanner's text in a box of the host's.
bool Check(int32_t Code) { return CheckVistaScanResult(Code, ErrorBox); }
// A result the scanner reports without a box: accepted as CheckVistaScanResult accepts it.
bool Quietly(int32_t Code) { return Code == 0 || Code <= -10000; }

// The last logged status and the re-entrancy flag of the status handling, one for the library.
int32_t& LastStatus()
{
    // Keeps its value from one dialog to the next, so a new session whose first status equals the
    // last one seen writes no log line for it.
    static int32_t status = 0;
    return status;
}
bool& InStatusUpdate()
{
    static bool busy = false;
    return busy;
}

std::chrono::steady_clock::time_point Now() { return std::chrono::steady_clock::now(); }
std::chrono::milliseconds CloseDelay() { return std::chrono::milliseconds(VistaScanState().CloseDelay); }

std::string ImagePlateText(int32_t ScanKind)
{
    switch (ScanKind) {
    case vkIntraOral: return GetLangStr(1393);
    case vkPanoramic:
    case vkTomographic: return GetLangStr(1394);
    case vkCephalometric: return GetLangStr(1395);
    case vkOcclusal: return GetLangStr(1396);
    default: return {};
    }
}

TKrLed* MakeLed(QWidget* Parent, const std::string& Caption, const char* Name)
{
    auto* led = new TKrLed(Parent);
    led->setObjectName(Name);
    led->SetCaption(Caption);
    led->SetLedState(TKrLed::TState::stOff);
    led->setMinimumSize(Caption.empty() ? QSize(16, 16) : QSize(90, 22));
    return led;
}

void SetLed(TKrLed& Led, bool On) { Led.SetLedState(On ? TKrLed::TState::stOn : TKrLed::TState::stOff); }

// Slot states 1 and 2 are the two active ones.
QColor SlotColor(int32_t State, const QWidget& Window)
{
    if (State == 1) return QColor(0x00, 0xFF, 0x00);
    if (State == 2) return QColor(0xFF, 0xFF, 0x00);
    // States 0 and 3 take the window's own background, so the LED of such a slot blends into the
    // panel.
    return Window.palette().color(QPalette::Window);
}

// Hands the raw pixels to the host's last-image keeper when it offers one.
void KeepRawScan(const std::vector<uint16_t>& Pixels, const TVistaScanInfo& Info)
{
    IConfigLink* link = MxModuleBase::PluginLink();
    if (link == nullptr) return;
    ISaveLastImage* keeper = nullptr;
    link->GetLastImagesKeeper(keeper);
    // The pixels arrive here already inverted and mirrored by ReadImage, but before the noise
    // filter, which works on the DIB only. The division is done in floating point to keep the
    // fraction: a ResX of 12500 is passed as 12.5.
    if (keeper != nullptr) keeper->SaveRaw16(Pixels.data(), Info.Width(), orbenta::Now(), Info.ResX() / 1000.0, Info.Height());
}

// The routine's ending: the hourglass off and the library freed on every path out.
struct TScanEnd {
    // Declared first in ExecuteVistaScan and therefore destroyed last: the library must stay
    // loaded until the dialog, its polling thread and the scanner guard are done with it. The flag
    // keeps PopCursor paired with PushHourGlass on the paths that return before the push.
    ~TScanEnd()
    {
        if (hourglass) PopCursor();
        UnloadVistaScan();
    }
    bool hourglass = false;
};

}  // namespace

bool ExecuteVistaScan(const TVistaScanRequest& Request)
{
    TScanEnd end;
    if (!LoadVistaScan()) return false;
    // Written as a negated comparison so that NaN is refused along with zero and negative values;
    // "<= 0" would let NaN through. The test applies even when the noise filter is off.
    if (!(Request.GaussianRadius > 0)) {
        ErrorBox(Format("The value of 'Gaussian radius' is invalid: %s", FloatToStrDot(Request.GaussianRadius)));
        return false;
    }
    PushHourGlass();
    end.hourglass = true;
    const TVistaScanApi& api = VistaScan();
    // ParamIndex counts from 0 and the library from 1, so index 0 opens parameter set 1. From here
    // on a failure returns true, since the scanner's answer does not count in the result.
    if (!Check(api.Open_Scanner(Request.ParamIndex + 1))) return true;
    TVistaScanFeatures features;
    // The function is optional in the library; without it the features keep their initial content
    // and the session goes on.
    if (api.Get_ScannerFeatures != nullptr && !Check(api.Get_ScannerFeatures(features.Bytes.data())))
        return true;
    // Covers every return below. It is declared before the form, so Close_Scanner runs after the
    // form's destructor has terminated the polling thread.
    struct TClose {
        ~TClose() { VistaScan().Close_Scanner(); }
    } close;
    Log("VistaScan checking light status");
    if (!Check(api.Get_LightStatus())) {
        Log("VistaScan failed to check light status");
        return true;
    }
    Log("VistaScan checked light status");
    // A refused filter mode is only logged, without a box, and does not end the session, unlike
    // the steps around it.
    Log(Quietly(api.Set_ImageFilterMode(0)) ? "VistaScan set Image Filter Mode" : "VistaScan failed to set Image Filter Mode");
    if (!Check(api.Set_Prescanmode(LineLength))) {
        Log("VistaScan failed to set PrescanMode");
        return true;
    }
    Log("VistaScan set PrescanMode");
    if (!Check(api.Aktivate_Scanner())) {
        Log("VistaScan scanner failed to activate");
        return true;
    }
    Log("VistaScan scanner activated");

    auto form = std::make_unique<TVistaScannerForm>(Request.Parent);
    // Declared after the form so that it runs first, while the form still exists and the scanner
    // is still open; deleting the images needs both. Deaktivate_Scanner is called here even if the
    // dialog has already done so after the last plate.
    struct TFinish {
        ~TFinish()
        {
            VistaScan().Deaktivate_Scanner();
            if (form) form->DeleteProcessedImages();
        }
        TVistaScannerForm* form;
    } finish{form.get()};
    form->AutoEraseCk->setVisible(features.AutoEraseSupported());
    // Matches the check box, which the dialog's constructor ticks. Its clicked handler reacts to
    // the user only, so the initial mode has to be sent here.
    if (features.AutoEraseSupported() && api.SetEraseMode != nullptr) api.SetEraseMode(1);
    form->ParamIndex = Request.ParamIndex;
    // Must come before exec: showing the dialog starts the polling, and a status with the prescan
    // bit makes the library write into the line buffer that Init sizes. ParamIndex is likewise
    // needed by showEvent for the window title.
    form->Init(LineLength, features);
    form->ScanManyCk->setChecked(Request.ScanMany);
    form->NoiseFilter = Request.NoiseFilter;
    form->GaussianRadius = Request.GaussianRadius;
    form->ReadOnClose = Request.ReadOnClose;
    form->OnImage = Request.OnImage;
    Log("VistaScan ready");
    // Shows the normal pointer while the dialog is in use; the hourglass pushed above stays on the
    // stack until TScanEnd pops it.
    SetScreenCursor(crDefault);
    form->CenterOver(Request.Parent);
    form->exec();
    return true;
}

// ---- the dialog ----

TVistaScannerForm::TVistaScannerForm(QWidget* Owner) : QDialog(Owner)
{
    setObjectName("VistaScannerForm");
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    ImagePlatePanel = new QLabel(this);
    ImagePlatePanel->setObjectName("ImagePlatePanel");
    ImagePlatePanel->setTextFormat(Qt::PlainText);
    ImagePlatePanel->setAlignment(Qt::AlignCenter);
    QFont big = ImagePlatePanel->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.6);
    ImagePlatePanel->setFont(big);
    layout->addWidget(ImagePlatePanel);

    auto* middle = new QHBoxLayout;
    PrescanImage = new QLabel(this);
    PrescanImage->setObjectName("PrescanImage");
    PrescanImage->setFixedSize(LineLength, PrescanHeight);
    middle->addWidget(PrescanImage);
    auto* leds = new QVBoxLayout;
    ActiveLed = MakeLed(this, GetLangStr(23503), "ActiveLed");
    TransportLed = MakeLed(this, GetLangStr(23504), "TransportLed");
    DataLed = MakeLed(this, GetLangStr(23505), "DataLed");
    for (TKrLed* led : {ActiveLed, TransportLed, DataLed}) leds->addWidget(led);
    ScanManyCk = new QCheckBox(DlgText(GetLangStr(23502)), this);
    ScanManyCk->setObjectName("ScanManyCk");
    AutoEraseCk = new QCheckBox(DlgText(GetLangStr(23509)), this);
    AutoEraseCk->setObjectName("AutoEraseCk");
    AutoEraseCk->setChecked(true);
    leds->addWidget(ScanManyCk);
    leds->addWidget(AutoEraseCk);
    leds->addStretch();
    middle->addLayout(leds);
    layout->addLayout(middle);

    StatusPanel = new QWidget(this);
    StatusPanel->setObjectName("StatusPanel");
    auto* status = new QHBoxLayout(StatusPanel);
    status->setContentsMargins(2, 2, 2, 2);
    // From the left: slot 4, 3, 2, 1.
    for (int slot = 4; slot >= 1; --slot) {
        const std::string name = "Slot" + std::to_string(slot) + "Led";
        // The array is indexed by slot number minus 1, whatever the order on screen, so
        // SlotLeds[0] is slot 1 although it is added last, at the right.
        SlotLeds[size_t(slot - 1)] = MakeLed(StatusPanel, "", name.c_str());
        SlotLeds[size_t(slot - 1)]->setObjectName(DlgText(name));
        status->addWidget(SlotLeds[size_t(slot - 1)]);
    }
    PollCounterLabel = new QLabel(StatusPanel);
    PollCounterLabel->setObjectName("PollCounterLabel");
    PollCounterLabel->hide();
    status->addWidget(PollCounterLabel);
    status->addStretch();
    // The double-clicks on these three widgets are handled in eventFilter.
    StatusPanel->installEventFilter(this);
    PollCounterLabel->installEventFilter(this);
    TransportLed->installEventFilter(this);
    layout->addWidget(StatusPanel);

    auto* buttons = new QHBoxLayout;
    ReconnectBtn = new QPushButton(DlgText(GetLangStr(23508)), this);
    ReconnectBtn->setObjectName("ReconnectBtn");
    EjectBtn = new QPushButton(DlgText(GetLangStr(23507)), this);
    EjectBtn->setObjectName("EjectBtn");
    CloseBtn = new QPushButton(DlgText(GetLangStr(371)), this);
    CloseBtn->setObjectName("CloseBtn");
    for (QPushButton* button : {ReconnectBtn, EjectBtn, CloseBtn}) {
        // In a QDialog, Enter would otherwise press an auto-default button and could start an
        // eject or a reconnect unasked.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ReconnectBtn, &QPushButton::clicked, this, [this] { Reconnect(); });
    connect(EjectBtn, &QPushButton::clicked, this, [this] { Eject(); });
    connect(AutoEraseCk, &QCheckBox::clicked, this, [this](bool Checked) {
        if (VistaScan().SetEraseMode != nullptr) VistaScan().SetEraseMode(Checked ? 1 : 0);
    });

    CloseTimer = new QTimer(this);
    CloseTimer->setObjectName("CloseTimer");
    // The dialog closes one second after the decision to close. Polling goes on during that
    // second, so a late image can still be read.
    CloseTimer->setInterval(1000);
    connect(CloseTimer, &QTimer::timeout, this, [this] { CloseTimerTick(); });

    // One byte per pixel, the same layout as the prescan line from the scanner, so a line can be
    // copied in without conversion.
    prescan_ = QImage(LineLength, PrescanHeight, QImage::Format_Grayscale8);
    ClearPrescan();
    // Get_Status is fetched from the library at this point, so the library must be loaded before
    // the dialog is made. Polling is switched on later, in showEvent.
    thread_ = std::make_unique<TVistaScanThread>(
        this, VistaScan().Get_Status, [this] { OnNewStatus(); }, [this] { OnThreadTerminate(); });
    MxModuleBase::RestoreModuleFormPlacement(*this, 0, 0);
}

TVistaScannerForm::~TVistaScannerForm()
{
    MxModuleBase::StoreModuleFormPlacement(*this);
    // The thread's callbacks capture this dialog, so it is ended before the members go away.
    thread_->Terminate();
    // Undoes the push made in reject; a dialog that closed by itself never pushed one.
    if (hourglassShown_) PopCursor();
}

void TVistaScannerForm::Init(int32_t Length, const TVistaScanFeatures& Features)
{
    features_ = Features;
    line_.assign(size_t(Length), 0);
    reversed_.assign(size_t(Length), 0);
    if (features_.Model() == VistaScanModelUnturned) {
        // Slot 1 takes the place of slot 4 and slot 2 that of slot 1; 3 and 4 are not shown.
        auto* status = static_cast<QHBoxLayout*>(StatusPanel->layout());
        // The row starts as 4, 3, 2, 1, counter. Taking out 1 and 2 leaves 4, 3, counter;
        // inserting 1 at position 0 and 2 at position 3 gives 1, 4, 3, 2, counter. With 3 and 4
        // hidden, the user sees 1, 2.
        status->removeWidget(SlotLeds[0]);
        status->removeWidget(SlotLeds[1]);
        status->insertWidget(0, SlotLeds[0]);
        status->insertWidget(3, SlotLeds[1]);
        SlotLeds[2]->hide();
        SlotLeds[3]->hide();
    }
    // Starts the waiting time afresh, so that the automatic close has a valid deadline even if no
    // data bit is ever seen.
    deadline_ = Now() + CloseDelay();
    deactivated_ = false;
}

void TVistaScannerForm::CenterOver(QWidget* Parent)
{
    adjustSize();
    // Without a parent, the free area of the screen is used. For an area centred at (960, 540) and
    // a dialog of 400 x 300, whose own centre is (199, 149), the dialog moves to (761, 391).
    const QRect area = Parent != nullptr ? Parent->frameGeometry()
                                         : (screen() != nullptr ? screen()->availableGeometry() : QRect());
    if (area.isValid()) move(area.center() - rect().center());
    raise();
}

void TVistaScannerForm::DeleteProcessedImages()
{
    // A failed deletion shows its box and the loop goes on with the next name. The list is emptied
    // either way, so a second call does nothing.
    for (const std::string& name : processed_) Check(VistaScan().Delete_Image(name.c_str()));
    processed_.clear();
}

void TVistaScannerForm::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    AutoEraseCk->setEnabled(VistaScan().SetEraseMode != nullptr);
    ImagePlatePanel->setText(DlgText(ImagePlateText(VistaScanState().ScanKind)));
    char name[257] = {};
    if (VistaScan().Get_Paramname != nullptr) VistaScan().Get_Paramname(name, ParamIndex + 1);
    setWindowTitle(DlgText(GetLangStr(23506) + Format(" - %s", std::string(name))));
    // Paints the dialog at once, before the first status can start reading images and hold up the
    // main thread.
    repaint();
    ActivatePolling();
}

void TVistaScannerForm::ActivatePolling() { thread_->Activate(); }
void TVistaScannerForm::DeactivatePolling() { thread_->Deactivate(); }

void TVistaScannerForm::OnNewStatus()
{
    if (PollCounterLabel->isVisible()) PollCounterLabel->setText(QString::number(thread_->GetPollCount()));
    UpdateStatus();
}

void TVistaScannerForm::UpdateStatus()
{
    // processEvents below, and the message boxes further down, can deliver another status while
    // this one is being handled. Such a nested call is dropped; otherwise the same images could be
    // read twice. Little is lost, because the next notification asks for the current status
    // anyway.
    if (InStatusUpdate()) return;
    InStatusUpdate() = true;
    struct TClear {
        ~TClear() { InStatusUpdate() = false; }
    } clear;
    QApplication::processEvents();
    if (VistaScan().Get_Status == nullptr) return;
    // Asked again here instead of using the thread's value, because handling the pending events
    // may have taken time.
    const int32_t status = VistaScan().Get_Status();
    if (status != LastStatus()) {
        LastStatus() = status;
        Log(std::string("New Status: ") + ((status & ActiveBit) != 0 ? "A" : "a") + ((status & TransportBit) != 0 ? "T" : "t") +
            ((status & DataBit) != 0 ? "D" : "d") + " (" + IntToHex(status, 8) + ")");
    }
    for (int slot = 0; slot < 4; ++slot) {
        // Two bits per slot, from bit 16 upwards. For status 0x00060000, slot 1 gets 6 & 3 = 2
        // (yellow) and slot 2 gets (6 >> 2) & 3 = 1 (green).
        const QColor color = SlotColor((status >> (16 + 2 * slot)) & 3, *this);
        // Both colours are set alike, so the slot's state shows whether the LED is on or off.
        SlotLeds[size_t(slot)]->SetLedOnColor(color);
        SlotLeds[size_t(slot)]->SetLedOffColor(color);
    }
    if ((status & PrescanBit) != 0) ReadPrescanLine();
    SetLed(*ActiveLed, (status & ActiveBit) != 0);
    SetLed(*DataLed, (status & DataBit) != 0);
    if ((status & 0xFF) != 0) {
        // With ReadOnClose the images stay on the scanner until done reads them.
        if (!ReadOnClose) ReadImages();
        if (ParamIndex == VistaScanState().ParamSets[vpEndo].Index) {
            Log("Checking fast endo stop...");
            CheckAutoClose(status);
        }
    }
    if ((status & TransportBit) != 0) {
        SetLed(*TransportLed, true);
        transportSeen_ = true;
    } else {
        // A plate has passed and the transport has stopped: unless many plates are wanted, the
        // scanner is deactivated so that it takes no further one. The flag limits this to one
        // call, although idle statuses keep coming.
        if (!deactivated_ && transportSeen_ && !ScanManyCk->isChecked()) {
            VistaScan().Deaktivate_Scanner();
            deactivated_ = true;
            Log("VsDeaktivate_Scanner");
        }
        SetLed(*TransportLed, false);
        ClearPrescan();
    }
    CheckAutoClose(status);
    const bool idle = TransportLed->LedState() == TKrLed::TState::stOff;
    ReconnectBtn->setEnabled(idle);
    EjectBtn->setEnabled(idle);
}

void TVistaScannerForm::CheckAutoClose(int32_t Status)
{
    // With "scan many" ticked, the dialog stays open until the user closes it.
    if (ScanManyCk->isChecked()) return;
    // Each status with the data bit moves the deadline on. With a CloseDelay of 3000 ms and the
    // last data at 10 s, the first status from 13 s on with the transport stopped starts the
    // timer, and the dialog closes about a second later. Without transportSeen_, it would close
    // before the first plate was fed.
    if ((Status & DataBit) != 0) deadline_ = Now() + CloseDelay();
    if (transportSeen_ && (Status & TransportBit) == 0 && Now() >= deadline_ && !CloseTimer->isActive()) {
        Log("Time to close. Closing soon...");
        CloseTimer->start();
    }
}

void TVistaScannerForm::ClearPrescan()
{
    prescan_.fill(0);
    PrescanImage->setPixmap(QPixmap::fromImage(prescan_));
}

void TVistaScannerForm::ReadPrescanLine()
{
    std::fill(line_.begin(), line_.end(), 0);
    if (!Check(VistaScan().Get_Prescanline(line_.data()))) return;
    // The line is shown mirrored, left to right.
    std::copy(line_.rbegin(), line_.rend(), reversed_.begin());
    const int32_t width = std::min<int32_t>(prescan_.width(), static_cast<int32_t>(reversed_.size()));
    // Scrolls the picture down by one row to make room for the new line at the top. It must run
    // from the bottom up: row 159 takes row 158 first, and row 1 takes row 0 last. From the top
    // down, row 0 would be copied into every row.
    for (int y = prescan_.height() - 1; y > 0; --y)
        std::memcpy(prescan_.scanLine(y), prescan_.constScanLine(y - 1), size_t(prescan_.bytesPerLine()));
    std::memcpy(prescan_.scanLine(0), reversed_.data(), size_t(width));
    PrescanImage->setPixmap(QPixmap::fromImage(prescan_));
}

void TVistaScannerForm::ReadImages()
{
    for (;;) {
        char name[257] = {};
        // A result of 0 or less means that no image is waiting. Reading an image does not delete
        // it here; that happens after the dialog has closed.
        if (VistaScan().Get_ImageName(name) <= 0) break;
        name[256] = '\0';
        const bool more = ReadImage(name);
        SetScreenCursor(crDefault);
        if (!more) break;
    }
}

bool TVistaScannerForm::ReadImage(const std::string& Name)
{
    Log("VistaScan processing image.");
    TVistaScanInfo info;
    if (!Check(VistaScan().Get_ImageInfo(info.Bytes.data(), Name.c_str()))) {
        Log("VistaScan Get_Imageinfo failed.");
        return false;
    }
    Log(Format("VistaScan image: Width=%d, Height=%d, ResX=%d, ResY=%d", info.Width(), info.Height(), info.ResX(),
               info.ResY()));
    // A size no plate has is not taken into memory.
    if (!info.SizeAccepted()) {
        ErrorBox(Format("VistaScan image size is invalid: %d x %d", info.Width(), info.Height()));
        return false;
    }
    std::vector<uint16_t> pixels;
    try {
        // Each factor is widened before the multiplication, which could overflow in 32-bit signed
        // arithmetic: 50000 x 50000 is 2500000000, above the limit of 2147483647.
        pixels.assign(size_t(info.Width()) * size_t(info.Height()), 0);
    } catch (const std::bad_alloc&) {
        ErrorBox(VistaScanErrorText(-8));
        return false;
    }
    if (!Check(VistaScan().Read_DiskImage(pixels.data(), Name.c_str()))) {
        SetScreenCursor(crDefault);
        Log("VistaScan Read_DiskImage failed.");
        return false;
    }
    // Done before both uses below, so the kept scan and the DIB have the same orientation.
    InvertAndMirrorScan(pixels, info.Width(), info.Height());
    KeepRawScan(pixels, info);
    HGLOBAL dib = ScanToGrayDib(pixels, info.Width(), info.Height(), info.ResX(), info.ResY());
    if (dib == nullptr) {
        ErrorBox(VistaScanErrorText(-8));
        return false;
    }
    if (NoiseFilter) FilterScanNoise(dib, GaussianRadius);
    if (!OnImage) {
        // With no handler the DIB still belongs to this method and must be freed. The image counts
        // as processed all the same and is deleted from the scanner at the end.
        GlobalFree(dib);
        processed_.push_back(Name);
        return true;
    }
    // Only an image that was handed over is deleted from the scanner afterwards.
    try {
        OnImage(*this, dib, features_, info);
    } catch (const std::exception& e) {
        // The DIB is not freed here, because it has belonged to the handler since the call.
        // Returning false also ends the reading for this status.
        Log(std::string("VistaScan image not delivered: ") + e.what());
        ErrorBox(e.what());
        return false;
    }
    processed_.push_back(Name);
    return true;
}

void TVistaScannerForm::reject()
{
    // Escape, the window's close button and CloseBtn all arrive here. The first request only
    // starts the timer, and further ones are ignored while it runs; the dialog really closes from
    // CloseTimerTick.
    if (closing_) {
        QDialog::reject();
        return;
    }
    if (!CloseTimer->isActive()) {
        Log("Closing soon...");
        CloseTimer->start();
        if (!hourglassShown_) PushHourGlass();
        hourglassShown_ = true;
    }
}

void TVistaScannerForm::CloseTimerTick()
{
    CloseTimer->stop();
    // Polling is stopped before done, which may still read images, so that status handling does
    // not compete with that last reading.
    DeactivatePolling();
    closing_ = true;
    done(QDialog::Rejected);
}

void TVistaScannerForm::done(int Result)
{
    // Must come before the base call ends exec, because ExecuteVistaScan then deactivates the
    // scanner and deletes the images that were handed over.
    if (ReadOnClose) ReadImages();
    QDialog::done(Result);
}

void TVistaScannerForm::OnThreadTerminate()
{
    const int32_t status = thread_->Status();
    // The sign has to be tested too: a negative code is a hardware error but may contain the same
    // bit, as -1 has every bit set. Such codes go to the branch below.
    if ((status & VistaScanStatusErrorBit) != 0 && status >= 0) {
        if (VistaScan().Get_ScannerDiag != nullptr) {
            uint8_t diag[VistaScanDiagSize] = {};
            VistaScan().Get_ScannerDiag(diag);
            std::string text = "VistaScan software error:\r\n\r\n";
            for (int slot = 1; slot <= 4; ++slot) text += Format(" Slot %d: code= %d", slot, int(diag[slot - 1])) + "\r\n";
            ErrorBox(text);
        }
    } else if (status < 0) {
        ErrorBox(Format("VistaScan hardware error: %d.", status));
    }
    Log("Closing...");
}

void TVistaScannerForm::Reconnect()
{
    const IntfPtr<IInterface> hourglass = AutoHourGlass();
    // Stopped first, so that the thread does not ask for the status of a scanner that is being
    // closed.
    DeactivatePolling();
    const TVistaScanApi& api = VistaScan();
    api.Deaktivate_Scanner();
    api.Close_Scanner();
    SetLed(*ActiveLed, false);
    if (!Check(api.Open_Scanner(ParamIndex + 1))) return;
    api.Set_ImageFilterMode(0);
    // The second call is made only if the first succeeded, and polling resumes only after both.
    // After a failure the dialog stays open without polling, and the user can try again or close
    // it. The line length must remain the one Init sized the buffers for.
    if (Check(api.Set_Prescanmode(LineLength)) && Check(api.Aktivate_Scanner()))
        ActivatePolling();
}

void TVistaScannerForm::Eject()
{
    const IntfPtr<IInterface> hourglass = AutoHourGlass();
    TransportLed->setEnabled(false);
    DeactivatePolling();
    const TVistaScanApi& api = VistaScan();
    api.Deaktivate_Scanner();
    api.Run_Beltdrive(255);
    QEventLoop wait;
    QTimer::singleShot(EjectBeltMs, &wait, &QEventLoop::quit);
    // A local event loop keeps painting and timers alive during the wait, 2500 ms by default.
    // Clicks and keys are held back, so a second eject cannot start inside this one.
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    api.Run_Beltdrive(0);
    api.Aktivate_Scanner();
    ActivatePolling();
    TransportLed->setEnabled(true);
}

bool TVistaScannerForm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() == QEvent::MouseButtonDblClick) {
        if (Watched == TransportLed) {
            Eject();
            return true;
        }
        if (Watched == StatusPanel || Watched == PollCounterLabel) {
            // Toggles the poll counter. While the label is hidden, the double-click has to land on
            // the panel; once shown, either widget hides it again. Returning true keeps the event
            // from going further.
            PollCounterLabel->setVisible(!PollCounterLabel->isVisible());
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

}  // namespace orbenta::MxSensVistaScanD
