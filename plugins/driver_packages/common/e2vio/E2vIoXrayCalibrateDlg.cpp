/*
 * Sums a series of equal exposures pixel by pixel, turns the sums into per-pixel gains and writes
 * them as the sensor's correction file. Execute takes over the driver's image and state events,
 * runs the dialog and puts the former settings back. SetPage is the hub: entering the calibrating
 * page climbs the driver's ladder to waiting, and leaving it climbs down and drops the sums.
 * Between two images control goes from ImageReceived through a queued ArmForNextImage back to the
 * driver, and the last image goes to Finish. The page number, the image count and the sums are the
 * state these methods share.
 */
#include "plugins/driver_packages/common/e2vio/E2vIoXrayCalibrateDlg.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "imaging/tiff/TiffDib.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SafeFileWrite.h"
#include "plugins/driver_packages/common/e2vio/E2vIoXrayUsbDrv.h"

namespace orbenta::E2vIo {
namespace {

// The most images a series takes: their 32-bit sums cannot overflow.
constexpr int32_t MaxImages = 1000;

QLabel* TextLabel(QWidget* Parent, const char* Text)
{
    auto* label = new QLabel(Text, Parent);
    label->setWordWrap(true);
    return label;
}

// The strip is repainted at once instead of on the next pass of the event loop, so a state shows
// even when the driver then blocks this thread, as it does during its pause before arming.
void Paint(QLabel& Strip, const char* Background, const char* Text)
{
    Strip.setStyleSheet(QString("background-color: %1; color: %2;").arg(Background, Text));
    Strip.repaint();
}

}  // namespace

// Works in two passes: the first finds the overall mean m, the second compares each pixel's own
// mean with it. Every sum must hold exactly N images, since both passes divide by N. On false the
// map is left untouched.
bool ComputeGainMap(const std::vector<uint32_t>& Sums, uint32_t N, TGainMap& Map)
{
    if (N == 0 || Sums.empty()) return false;
    uint64_t total = 0;
    for (const uint32_t sum : Sums) total += sum;
    const long double mean = static_cast<long double>(total) / N / static_cast<long double>(Sums.size());
    // Ties go to the even neighbour (the default rounding mode).
    const long double m = std::nearbyintl(mean);
    if (m <= 0) return false;
    Map.Mean = static_cast<uint16_t>(m);
    Map.Gains.resize(Sums.size());
    Map.Inverted.resize(Sums.size());
    for (size_t i = 0; i < Sums.size(); ++i) {
        // The pixel's mean is cut to a whole number, not rounded: a sum of 2999 over 3 images
        // gives 999.
        const auto pixel = static_cast<uint16_t>(Sums[i] / N);
        uint16_t gain = 0;
        // A pixel outside 70 % to 120 % of the mean keeps gain 0. As m is at least 1 here, a pixel
        // of 0 fails the lower bound, so the division below never meets a zero.
        if (0.7L * m <= pixel && pixel <= 1.2L * m) {
            // Maps the ratio m / pixel from 0.5..2.0 onto 1..65535. With m = 1000 and pixel = 800
            // the ratio is 1.25, and 0.75 * 65534 / 1.5 + 1 gives 32768. The window keeps the
            // ratio between about 0.83 and 1.43, so the result fits 16 bits and cannot collide
            // with the 0 of a rejected pixel.
            const auto value = static_cast<double>((m / pixel - 0.5L) * 65534.0L / 1.5L + 1.0L);
            gain = static_cast<uint16_t>(std::nearbyint(value));
        }
        Map.Gains[i] = gain;
        Map.Inverted[i] = static_cast<uint16_t>(65535 - pixel);
    }
    return true;
}

std::string GainMapFileContent(const std::string& SerialHex, const std::string& WrittenAt,
                               const std::vector<uint16_t>& Gains)
{
    // The buffer starts out zeroed, and each text is cut one byte short of its field's end, so
    // both stay zero-terminated: the serial number in bytes 32 to 63, the time in 96 to 511.
    std::string content(512 + Gains.size() * 2, '\0');
    std::memcpy(content.data() + 32, SerialHex.data(), std::min<size_t>(SerialHex.size(), 31));
    std::memcpy(content.data() + 96, WrittenAt.data(), std::min<size_t>(WrittenAt.size(), 415));
    for (size_t i = 0; i < Gains.size(); ++i) {
        // Low byte first whatever the host's byte order: a gain of 32768 (0x8000) is stored as 00
        // 80.
        content[512 + 2 * i] = static_cast<char>(Gains[i] & 0xFF);
        content[513 + 2 * i] = static_cast<char>(Gains[i] >> 8);
    }
    return content;
}

TE2VCalibrationForm::TE2VCalibrationForm(QWidget* Parent, TE2vIoXrayUsbDriver& Driver)
    : QDialog(Parent), driver_(Driver)
{
    setObjectName("E2VCalibrationForm");
    setWindowTitle("E2V sensor calibration");
    auto* layout = new QVBoxLayout(this);
    pages_ = new QStackedWidget(this);
    layout->addWidget(pages_);

    // The pages are added in the order of pgIntro, pgCalibrating and pgFinished, because SetPage
    // selects them by the fixed indexes 0, 1 and 2.
    auto* intro = new QWidget(pages_);
    auto* introLayout = new QVBoxLayout(intro);
    introLayout->addWidget(TextLabel(intro, "Take N images at the same exposure level. N should be typically between 9 "
                                            "and 16 (the higher, the better). A chosen N around 15 is far enough."));
    auto* nRow = new QHBoxLayout;
    nRow->addWidget(new QLabel("N:", intro));
    NText = new QLineEdit("15", intro);
    NText->setObjectName("NText");
    nRow->addWidget(NText);
    introLayout->addLayout(nRow);
    introLayout->addWidget(TextLabel(intro, "Click Next to start the calibration process."));
    pages_->addWidget(intro);

    auto* calibrating = new QWidget(pages_);
    auto* calibratingLayout = new QVBoxLayout(calibrating);
    MessageLabel = new QLabel(calibrating);
    MessageLabel->setObjectName("MessageLabel");
    StatusPanel = new QLabel(calibrating);
    StatusPanel->setObjectName("StatusPanel");
    StatusPanel->setAutoFillBackground(true);
    calibratingLayout->addWidget(MessageLabel);
    calibratingLayout->addWidget(StatusPanel);
    pages_->addWidget(calibrating);

    auto* final = new QWidget(pages_);
    auto* finalLayout = new QVBoxLayout(final);
    finalLayout->addWidget(TextLabel(final, "Calibration finished"));
    pages_->addWidget(final);

    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    buttons->addStretch();
    NextBtn = new QPushButton(QString::fromStdString(GetLangStr(1088) + " >"), this);
    NextBtn->setObjectName("NextBtn");
    CancelBtn = new QPushButton(QString::fromStdString(GetLangStr(119)), this);
    CancelBtn->setObjectName("CancelBtn");
    buttons->addWidget(NextBtn);
    buttons->addWidget(CancelBtn);
    connect(NextBtn, &QPushButton::clicked, this, [this] { NextClicked(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] {
        // Changing the page first takes the driver down before the dialog closes. A dialog closed
        // in another way gets the same treatment from the restore step in Execute.
        SetPage(pgCancelled);
        reject();
    });
}

TE2VCalibrationForm::~TE2VCalibrationForm() = default;

bool TE2VCalibrationForm::Execute(int32_t N)
{
    const auto savedState = driver_.OnStateChanged;
    const auto savedImage = driver_.OnImage;
    const bool savedSkip = driver_.SkipCalibrationCheck;
    const bool savedWarn = driver_.WarnIfNotCalibrated;
    const TE2vSensorParameters savedLarge = driver_.LargeSensorParams;
    const TE2vSensorParameters savedSmall = driver_.SmallSensorParams;
    const auto restore = [&] {
        // The page changes while the form's handlers are still installed, so the caller's handler
        // does not see this descent. The handlers capture this form and must be gone before it is
        // destroyed.
        SetPage(pgCancelled);
        driver_.OnStateChanged = savedState;
        driver_.OnImage = savedImage;
        driver_.SkipCalibrationCheck = savedSkip;
        driver_.WarnIfNotCalibrated = savedWarn;
        driver_.LargeSensorParams = savedLarge;
        driver_.SmallSensorParams = savedSmall;
    };
    driver_.OnStateChanged = [this](int32_t, int32_t) {
        if (page_ == pgCalibrating) UpdateStatus();
    };
    driver_.OnImage = [this](const uint16_t* Buffer, int32_t Width, int32_t Height, double PixelSize) {
        ImageReceived(Buffer, Width, Height, PixelSize);
    };
    // Unbinned at gain "1.0", without the old correction being required.
    driver_.SkipCalibrationCheck = true;
    driver_.WarnIfNotCalibrated = false;
    for (TE2vSensorParameters* overrides : {&driver_.LargeSensorParams, &driver_.SmallSensorParams}) {
        overrides->BinningMode = 0;
        overrides->Gain = 0;
    }
    bool finished = false;
    try {
        setWindowTitle(QString::fromStdString(driver_.GetSdkName() + " sensor calibration"));
        n_ = N;
        SetPage(pgIntro);
        UpdateStatus();
        exec();
        // Read before restore(), which moves the page on to pgCancelled.
        finished = page_ == pgFinished;
    } catch (...) {
        restore();
        throw;
    }
    restore();
    return finished;
}

void TE2VCalibrationForm::NextClicked()
{
    if (page_ == pgIntro)
        SetPage(pgCalibrating);
    else if (page_ == pgFinished)
        accept();
}

void TE2VCalibrationForm::SetPage(int Page)
{
    if (Page == page_) return;
    page_ = Page;
    if (Page == pgIntro) {
        NextBtn->setEnabled(true);
        pages_->setCurrentIndex(0);
    } else if (Page == pgCalibrating) {
        NextBtn->setEnabled(false);
        const std::string text = NText->text().trimmed().toStdString();
        char* end = nullptr;
        const long n = std::strtol(text.c_str(), &end, 10);
        // Text such as "12x", an empty box or a number outside the range keeps the previous n_,
        // and the series still starts.
        if (!text.empty() && end != nullptr && *end == '\0' && n >= 1 && n <= MaxImages)
            n_ = static_cast<int32_t>(n);
        else
            ShowWarningMsg("N must be a number from 1 to " + std::to_string(MaxImages) + "; " + std::to_string(n_) +
                           " images are taken");
        pages_->setCurrentIndex(1);
        count_ = 0;
        sums_.clear();
        try {
            // Starting from the loaded state makes the climb open the sensor anew and send the
            // overrides Execute has set.
            driver_.DescendTo(exrLoaded);
            driver_.ClimbTo(exrWaitingForImage);
        } catch (const std::exception& e) {
            ShowErrorMsg(e.what());
        }
        // The target name and the file header need the serial number, which is known only once the
        // sensor was opened. The nested call has already updated the controls, hence the plain
        // return.
        if (driver_.State() < exrDeviceOpened || driver_.State() == exrSensorUnplugged) {
            SetPage(pgIntro);
            return;
        }
        target_ = !driver_.CalibrationFile().empty()
                      ? driver_.CalibrationFile()
                      : driver_.CalibrationFolder() + CalibrationFileNames(driver_.SerialNumber())[2];
        sensorInfo_ = driver_.SensorInfo();
    } else {
        NextBtn->setText(QString::fromStdString(GetLangStr(371)));
        NextBtn->setEnabled(true);
        pages_->setCurrentIndex(2);
    }
    if (Page != pgCalibrating) {
        // When this runs inside an image event the driver only notes the descent and carries it
        // out after the image has been handled.
        driver_.DescendTo(exrLoaded);
        sums_.clear();
        sums_.shrink_to_fit();
    }
    UpdateStatus();
}

void TE2VCalibrationForm::UpdateStatus()
{
    if (page_ == pgIntro) NText->setText(QString::number(n_));
    if (page_ == pgCalibrating) {
        // Shows the image being waited for, so it is one ahead of the images already summed. The
        // state change after each image refreshes it.
        MessageLabel->setText(QString("Calibration %1/%2").arg(count_ + 1).arg(n_));
        const int32_t state = driver_.State();
        StatusPanel->setText(QString::fromStdString(E2vIoStateCaption(state)));
        if (state < exrArmed)
            Paint(*StatusPanel, "yellow", "black");
        else if (state == exrArmed || state == exrWaitingForImage)
            Paint(*StatusPanel, "green", "white");
        else if (state == exrLoadingImage)
            Paint(*StatusPanel, "navy", "white");
        else
            Paint(*StatusPanel, "palette(button)", "black");
    } else if (page_ == pgFinished) {
        MessageLabel->setText("Calibration finished");
        Paint(*StatusPanel, "palette(button)", "black");
    }
}

void TE2VCalibrationForm::ImageReceived(const uint16_t* Buffer, int32_t Width, int32_t Height, double PixelSize)
{
    if (page_ != pgCalibrating) return;
    // Empty sums mark the first image of a series; its size becomes binding for all later ones.
    if (sums_.empty()) {
        width_ = Width;
        height_ = Height;
        sums_.assign(static_cast<size_t>(Width) * static_cast<size_t>(Height), 0);
    } else if (Width != width_ || Height != height_) {
        ShowErrorMsg("Image is of different size (" + std::to_string(Width) + " x " + std::to_string(Height) +
                     ") then the first one (" + std::to_string(width_) + " x " + std::to_string(height_) + "): ");
        SetPage(pgIntro);
        return;
    }
    for (size_t i = 0; i < sums_.size(); ++i) sums_[i] += Buffer[i];
    ++count_;
    // During the event the driver's state lies above waiting, so a climb made here would do
    // nothing. The queued call runs once the driver is back at its parameters-set state.
    if (count_ < n_) {
        // Armed again once this image event has returned.
        QMetaObject::invokeMethod(this, [this] { ArmForNextImage(); }, Qt::QueuedConnection);
        return;
    }
    Finish(PixelSize);
}

void TE2VCalibrationForm::ArmForNextImage()
{
    // The user may have cancelled between the queuing and this call.
    if (page_ == pgCalibrating) driver_.ClimbTo(exrWaitingForImage);
}

// Runs inside the driver's image event, so a standard exception from writing a file ends up in
// ReadImage, which reports it; the page then stays at calibrating.
void TE2VCalibrationForm::Finish(double PixelSize)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct TRestoreCursor {
        ~TRestoreCursor() { QApplication::restoreOverrideCursor(); }
    } restoreCursor;
    TGainMap map;
    if (!ComputeGainMap(sums_, static_cast<uint32_t>(n_), map)) {
        ShowErrorMsg("The images are black (their mean is 0): no calibration file is written");
        SetPage(pgIntro);
        return;
    }
    MakeFolders(std::filesystem::path(target_).parent_path().string());
    const TDateTime now = Now();
    const std::time_t seconds = std::time(nullptr);
    std::tm local{};
    localtime_r(&seconds, &local);
    char writtenAt[32];
    std::strftime(writtenAt, sizeof writtenAt, "%Y/%m/%d %H:%M:%S", &local);
    // The old correction stays until the new one is complete.
    WriteFileSafely(target_, GainMapFileContent(sensorInfo_.SerialHex(), writtenAt, map.Gains));
    // A pixel size of 19.0 gives 52632; zero or less gives 0.
    const auto ppm = static_cast<int32_t>(PixelSize > 0 ? std::lround(1e6 / PixelSize) : 0);
    SaveRawToTiffFile(std::filesystem::path(target_).replace_extension(".tif").string(), width_, width_ * 2, now,
                      height_, 16, ppm, ppm, map.Inverted.data(), true, false);
    SetPage(pgFinished);
}

bool TE2vIoXrayUsbDriver::Calibrate(QWidget* Owner, bool Large)
{
    const uint16_t selection = SensorSelection;
    SensorSelection = Large ? 1 : 4;
    bool finished = false;
    try {
        TE2VCalibrationForm form(Owner, *this);
        // Execute writes this 12 into the N box, replacing the 15 set by the constructor, so 12 is
        // what the user sees first.
        finished = form.Execute(12);
    } catch (...) {
        SensorSelection = selection;
        throw;
    }
    SensorSelection = selection;
    return finished;
}

}  // namespace orbenta::E2vIo
