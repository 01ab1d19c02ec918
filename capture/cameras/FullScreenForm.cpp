/*
 * Covers a screen with either one picture or one to four cameras, as setup_.Interface says.
 * showEvent restores the stored choices into the buttons and calls StartCamera, which leads to
 * ShowPicture or ShowCameras. The checked buttons are the state of the view: CreateCameras and
 * SelectedCamera read them, so they must be set before StartCamera. A new camera picture starts
 * that camera's timer, and the timer's end places and shows the camera. Changing the view or the
 * camera frees all cameras and starts again.
 */
#include "capture/cameras/FullScreenForm.h"

#include <QButtonGroup>
#include <algorithm>
#include <cctype>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "capture/cameras/AxisVideo.h"
#include "foundation/lang/HvxLang.h"
#include "model/records/PhotoData.h"
#include "platform/rtl/IniFiles.h"
#include "viewer/window/O3BitWnd.h"

namespace orbenta {

namespace {

constexpr const char* Section = "Settings";
// Layout takes this size for each camera, whatever size its pictures really have; the view scales
// them to it.
const QSize CameraSize(640, 480);

// Without a bar, find gives npos and substr returns the whole text.
std::string BeforeBar(const std::string& Text) { return Text.substr(0, Text.find('|')); }

QToolButton* ToolButton(QWidget* Owner, const char* Name, const std::string& Caption, bool Checkable)
{
    auto* button = new QToolButton(Owner);
    button->setObjectName(Name);
    button->setText(QString::fromStdString(Caption));
    button->setCheckable(Checkable);
    return button;
}

}  // namespace

TFullScreenForm::TFullScreenForm(QWidget* Owner, TWaitingRoomSetup Setup)
    : QDialog(Owner, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), FullBitWindow(new TO3BitmapWindow(this)),
      AxisCamPanel(new QWidget(this)), AxisCamVideoPanel(new QWidget(AxisCamPanel)), setup_(std::move(Setup)),
      photo_(TPhotoData::CreateEmpty(GlobalLangManager.get()))
{
    setObjectName("FullScreenForm");
    FullBitWindow->setObjectName("FullBitWindow");
    // Clicks and wheel turns on the picture reach eventFilter before the picture window.
    FullBitWindow->installEventFilter(this);
    AxisCamPanel->setObjectName("AxisCamPanel");
    AxisCamVideoPanel->setObjectName("AxisCamVideoPanel");
    for (QWidget* panel : {static_cast<QWidget*>(this), AxisCamVideoPanel}) {
        panel->setAutoFillBackground(true);
        QPalette colours = panel->palette();
        colours.setColor(QPalette::Window, setup_.Background);
        panel->setPalette(colours);
    }
    for (int32_t i = 0; i < 4; ++i) {
        AxisCamPanels[size_t(i)] = new QWidget(AxisCamVideoPanel);
        AxisCamPanels[size_t(i)]->setObjectName(QString("AxisCamPanel%1").arg(i + 1));
        AxisCamPanels[size_t(i)]->hide();
        auto* timer = new QTimer(this);
        timer->setSingleShot(true);
        timer->setInterval(100);
        connect(timer, &QTimer::timeout, this, [this, i] { LayOutCamera(i); });
        updateTimers_[size_t(i)] = timer;
    }
    // The buttons must exist before the bar's layout below takes them in.
    BuildToolBar();
    auto* camLayout = new QVBoxLayout(AxisCamPanel);
    camLayout->setContentsMargins(0, 0, 0, 0);
    camLayout->setSpacing(0);
    auto* bar = new QWidget(AxisCamPanel);
    bar->setObjectName("AxisCamToolBar");
    bar->setAutoFillBackground(true);
    QPalette silver = bar->palette();
    silver.setColor(QPalette::Window, QColor(192, 192, 192));
    bar->setPalette(silver);
    auto* barLayout = new QHBoxLayout(bar);
    for (QToolButton* button : {LiveCk, StretchCk, UpdateBtn, View1Btn, View4Btn}) barLayout->addWidget(button);
    for (QToolButton* button : ViewCamBtns) barLayout->addWidget(button);
    barLayout->addStretch(1);
    barLayout->addWidget(CloseBtn);
    camLayout->addWidget(bar);
    camLayout->addWidget(AxisCamVideoPanel, 1);
    const std::string full = GetLangStr(414);
    // Qt's key codes for letters are those of the capitals, so an "f" must become "F" for
    // keyPressEvent to match it.
    if (!full.empty()) closeLetter_ = char(std::toupper(static_cast<unsigned char>(full[0])));
    FullBitWindow->raise();
}

// Members are destroyed before the base class deletes child widgets, so a picture window left to
// Qt would outlive photo_.
TFullScreenForm::~TFullScreenForm()
{
    FreeCameras();
    // The picture window shows the record: it goes first.
    delete FullBitWindow;
}

void TFullScreenForm::BuildToolBar()
{
    LiveCk = ToolButton(AxisCamPanel, "LiveCk", BeforeBar(GetLangStr(576)), true);
    StretchCk = ToolButton(AxisCamPanel, "StretchCk", GetLangStr(582), true);
    UpdateBtn = ToolButton(AxisCamPanel, "UpdateBtn", GetLangStr(1332), false);
    View1Btn = ToolButton(AxisCamPanel, "View1Btn", "1", true);
    View4Btn = ToolButton(AxisCamPanel, "View4Btn", "2x2", true);
    CloseBtn = ToolButton(AxisCamPanel, "CloseBtn", GetLangStr(371), false);
    // Button groups are exclusive by default: checking one view, or one camera, releases the
    // other.
    auto* views = new QButtonGroup(this);
    views->addButton(View1Btn);
    views->addButton(View4Btn);
    auto* cameras = new QButtonGroup(this);
    for (int32_t i = 0; i < 4; ++i) {
        const std::string name = "ViewCam" + std::to_string(i + 1) + "Btn";
        ViewCamBtns[size_t(i)] = ToolButton(AxisCamPanel, name.c_str(), "Cam " + std::to_string(i + 1), true);
        cameras->addButton(ViewCamBtns[size_t(i)]);
        connect(ViewCamBtns[size_t(i)], &QToolButton::clicked, this, [this, i] { CameraClick(i); });
    }
    // The slots hang on clicked, which setChecked does not send, so restoring choices in showEvent
    // and ShowCameras neither stores them again nor restarts the cameras.
    connect(LiveCk, &QToolButton::clicked, this, &TFullScreenForm::LiveClick);
    connect(StretchCk, &QToolButton::clicked, this, &TFullScreenForm::StretchClick);
    connect(UpdateBtn, &QToolButton::clicked, this, &TFullScreenForm::RefreshStills);
    connect(View1Btn, &QToolButton::clicked, this, [this] { ViewClick(false); });
    connect(View4Btn, &QToolButton::clicked, this, [this] { ViewClick(true); });
    connect(CloseBtn, &QToolButton::clicked, this, &QDialog::accept);
}

void TFullScreenForm::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    const TCustomIniFile* ini = setup_.ComputerIni;
    // Without an ini file the form opens with four cameras.
    const bool four = ini == nullptr || ini->ReadBool(Section, "WaitingRoomAxisView4", true);
    (four ? View4Btn : View1Btn)->setChecked(true);
    const int32_t camera = ini ? ini->ReadInteger(Section, "WaitingRoomAxisCamIx", 1) : 1;
    // The stored number counts from 1, and a value outside 1 to 3 picks the fourth button: 2 gives
    // index 1, while 4 and 0 give index 3.
    ViewCamBtns[size_t(camera >= 1 && camera <= 3 ? camera - 1 : 3)]->setChecked(true);
    for (QToolButton* button : ViewCamBtns) button->setEnabled(!four);
    QScreen* monitor = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (monitor) setGeometry(monitor->geometry());
    StartCamera();
}

void TFullScreenForm::resizeEvent(QResizeEvent* Event)
{
    QDialog::resizeEvent(Event);
    FullBitWindow->setGeometry(rect());
    AxisCamPanel->setGeometry(rect());
    for (int32_t i = 0; i < 4; ++i)
        if (cameras_[size_t(i)]) LayOutCamera(i);
}

// The W key and the Live button come here too, with pictures or cameras already in place. Any
// other Interface value changes nothing.
void TFullScreenForm::StartCamera()
{
    if (setup_.Interface == 1) ShowPicture();
    else if (setup_.Interface == 2) ShowCameras();
}

void TFullScreenForm::ShowPicture()
{
    AxisCamPanel->hide();
    FullBitWindow->show();
    FullBitWindow->raise();
    // With no callback, or none of its pictures to be had, the window keeps what it shows.
    HGLOBAL picture = setup_.WaitForPicture ? setup_.WaitForPicture() : nullptr;
    if (picture) FullBitWindow->SetDibHandle(picture, photo_.get(), false, true);
}

void TFullScreenForm::ShowCameras()
{
    FullBitWindow->hide();
    // Existing cameras are kept and only get a new address, so whoever changes the view or the
    // chosen camera must call FreeCameras first.
    if (std::all_of(cameras_.begin(), cameras_.end(), [](const TCamImage* c) { return c == nullptr; })) CreateCameras();
    LiveCk->setChecked(setup_.Live);
    StretchCk->setChecked(setup_.Stretch);
    UpdateBtn->setEnabled(!setup_.Live);
    if (View1Btn->isChecked()) {
        const int32_t selected = SelectedCamera();
        // A single camera sits in slot 0 whichever one is chosen: "Cam 3" sends Hosts[2] to
        // cameras_[0].
        if (selected >= 0 && cameras_[0]) cameras_[0]->SetUrl(AxisCameraUrl(setup_.Hosts[size_t(selected)], setup_.Live));
    } else {
        for (size_t i = 0; i < 4; ++i)
            if (cameras_[i]) cameras_[i]->SetUrl(AxisCameraUrl(setup_.Hosts[i], setup_.Live));
    }
    AxisCamPanel->show();
    AxisCamPanel->raise();
}

int32_t TFullScreenForm::SelectedCamera() const
{
    for (int32_t i = 0; i < 4; ++i)
        if (ViewCamBtns[size_t(i)]->isChecked()) return i;
    return -1;
}

void TFullScreenForm::CreateCameras()
{
    FreeCameras();
    const bool four = View4Btn->isChecked();
    for (int32_t i = 0; i < (four ? 4 : 1); ++i) {
        // A single camera is a child of the whole video area, four are children of one quarter
        // each; LayOutCamera tells the two views apart by this parent.
        QWidget* panel = four ? AxisCamPanels[size_t(i)] : AxisCamVideoPanel;
        auto* camera = new TCamImage(panel);
        camera->setObjectName(QString("AxisCam%1").arg(i + 1));
        // Hidden until LayOutCamera has placed it, normally 100 ms after a picture arrives.
        camera->hide();
        camera->ClickEnabled = true;
        // A running timer is left to run: a stream's pictures would put its layout off for ever.
        camera->OnNewImage = [this, i] {
            if (!updateTimers_[size_t(i)]->isActive()) updateTimers_[size_t(i)]->start();
        };
        // A click on one camera asks all of them for new stills.
        camera->OnClick = [this] { RefreshStills(); };
        cameras_[size_t(i)] = camera;
    }
    for (size_t i = 0; i < 4; ++i) {
        QWidget* panel = AxisCamPanels[i];
        if (!four) {
            // In the single view the quarter panels must go, or they could cover the camera.
            panel->hide();
            continue;
        }
        const QRect client = AxisCamVideoPanel->rect();
        const int w = client.width() / 2;
        const int h = client.height() / 2;
        // Column is i % 2 and row i / 2: in an area of 1920 x 1000, index 2 gets the quarter at
        // (0, 500), 960 x 500.
        panel->setGeometry(int(i % 2) * w, int(i / 2) * h, w, h);
        panel->setAutoFillBackground(true);
        panel->setPalette(AxisCamVideoPanel->palette());
        panel->show();
    }
}

// Deletes the cameras, so it must not be called from a camera's own OnNewImage or OnClick, whose
// handler would still be running. The slots become null because layout, refresh and ShowCameras
// test them.
void TFullScreenForm::FreeCameras()
{
    for (size_t i = 0; i < 4; ++i) {
        updateTimers_[i]->stop();
        delete cameras_[i];
        cameras_[i] = nullptr;
    }
}

void TFullScreenForm::LayOutCamera(int32_t Index)
{
    TCamImage* camera = cameras_[size_t(Index)];
    if (camera == nullptr) return;
    QWidget* panel = camera->parentWidget();
    if (panel != AxisCamVideoPanel) {
        // The quarter is worked out again, as the area may have changed size since CreateCameras.
        const QRect client = AxisCamVideoPanel->rect();
        const int w = client.width() / 2;
        const int h = client.height() / 2;
        panel->setGeometry((Index % 2) * w, (Index / 2) * h, w, h);
    }
    const QRect client = panel->rect();
    // Stretched in a panel of 960 x 540, the frame less its border is 958 x 538, so the camera
    // becomes 717 x 538. Unstretched, it keeps 640 x 480, centred, and is cropped where the panel
    // is smaller.
    if (setup_.Stretch) camera->setGeometry(FitAspect(client.adjusted(1, 1, -1, -1), CameraSize));
    else camera->setGeometry(QRect(QPoint((client.width() - CameraSize.width()) / 2, (client.height() - CameraSize.height()) / 2), CameraSize));
    camera->show();
}

void TFullScreenForm::RefreshStills()
{
    // Live streams bring their own pictures; only stills have to be asked for.
    if (setup_.Live) return;
    for (TCamImage* camera : cameras_)
        if (camera) camera->Refresh();
}

void TFullScreenForm::LiveClick()
{
    // Set before StartCamera, since ShowCameras takes both the addresses and the button states
    // from setup_.
    setup_.Live = LiveCk->isChecked();
    StoreChoice("WaitingRoomAxisLive", setup_.Live);
    if (setup_.StoreChoices) setup_.StoreChoices(setup_.Live, setup_.Stretch);
    StartCamera();
    UpdateBtn->setEnabled(!setup_.Live);
}

void TFullScreenForm::StretchClick()
{
    setup_.Stretch = StretchCk->isChecked();
    StoreChoice("WaitingRoomAxisStretch", setup_.Stretch);
    if (setup_.StoreChoices) setup_.StoreChoices(setup_.Live, setup_.Stretch);
    // Each camera is laid out again with its next picture.
    for (TCamImage* camera : cameras_)
        if (camera) camera->hide();
}

void TFullScreenForm::ViewClick(bool Four)
{
    StoreChoice("WaitingRoomAxisView4", Four);
    for (QToolButton* button : ViewCamBtns) button->setEnabled(!Four);
    // The two views differ in the number of cameras and their parents, so none can be kept. The
    // button group has already switched when clicked arrives, and CreateCameras sees the new view.
    FreeCameras();
    StartCamera();
}

void TFullScreenForm::CameraClick(int32_t Index)
{
    StoreChoice("WaitingRoomAxisCamIx", Index + 1);
    // A fresh camera starts hidden; a reused one would go on showing the former camera's picture
    // until the new one answered.
    FreeCameras();
    StartCamera();
}

void TFullScreenForm::StoreChoice(const char* Key, int32_t Value)
{
    // Without an ini file a choice lasts only as long as the form.
    if (setup_.ComputerIni == nullptr) return;
    setup_.ComputerIni->WriteInteger(Section, Key, Value);
    setup_.ComputerIni->UpdateFile();
}

void TFullScreenForm::keyPressEvent(QKeyEvent* Event)
{
    const int key = Event->key();
    // The keypad flag is masked out, so it does not count as a modifier; Space held with Ctrl,
    // Shift or Alt does not close the form.
    const bool plain = (Event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    // Tested before W: if the language's closing letter is W, the key closes the form instead of
    // starting again.
    if (key == closeLetter_ || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape ||
        (key == Qt::Key_Space && plain)) {
        accept();
        return;
    }
    if (key == Qt::Key_W) {
        StartCamera();
        return;
    }
    // Only the keypad's plus and minus turn pages; those of the main block go on to QDialog.
    if ((Event->modifiers() & Qt::KeypadModifier) && (key == Qt::Key_Plus || key == Qt::Key_Minus)) {
        FullBitWindow->ScrollPage(key == Qt::Key_Minus);
        return;
    }
    QDialog::keyPressEvent(Event);
}

bool TFullScreenForm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == FullBitWindow && Event->type() == QEvent::MouseButtonPress) {
        const auto* click = static_cast<QMouseEvent*>(Event);
        const bool modified = click->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
        // A plain click closes the form only while the picture is unzoomed; zoomed, or with Shift
        // or Ctrl, it goes on to the picture window.
        if (FullBitWindow->GetZoom() == 1.0 && !modified) {
            accept();
            return true;
        }
    }
    if (Watched == FullBitWindow && Event->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(Event);
        bool handled = false;
        // The delta is in eighths of a degree, 120 for a notch of an ordinary wheel. The event
        // ends here whatever handled says, so the window does not get the same turn twice.
        FullBitWindow->HandleMouseWheel(wheel->angleDelta().y(), wheel->globalPosition().toPoint(), wheel->modifiers(), handled);
        return true;
    }
    return QDialog::eventFilter(Watched, Event);
}

}  // namespace orbenta
