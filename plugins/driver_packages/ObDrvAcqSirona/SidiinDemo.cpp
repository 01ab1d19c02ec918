/*
 * Plays SIDIIN's part of the exchange inside the driver's own process. The launcher reads the
 * input file from the exchange folder, shows its values in a modal window and, once that is
 * accepted, draws a picture, saves it and writes the output file that the driver reads next. The
 * picture is saved before the output file is written to disk, so a failed save ends in an error
 * box and not in a file that names a missing image. Cancelling is reported through the output
 * file, not through the return value.
 */
#include "plugins/driver_packages/ObDrvAcqSirona/SidiinDemo.h"

#include <QFont>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstring>
#include <filesystem>

#include "imaging/core/ImageData.h"
#include "imaging/core/ImageDataCore.h"
#include "imaging/dib/DibHelpers.h"
#include "platform/win/GlobalMemory.h"
#include "plugins/driver_packages/ObDrvAcqSirona/SidiinDriver.h"

namespace orbenta::ObDrvAcqSirona {
namespace {

namespace fs = std::filesystem;

QString DemoText(const std::string& Value) { return QString::fromStdString(Value); }

}  // namespace

TSironaSidiinDemoAcqForm::TSironaSidiinDemoAcqForm(const std::string& ImageDataPath, const std::string& FileFormat,
                                                   const std::string& Type)
{
    setObjectName("SironaSidiinDemoAcqForm");
    setWindowTitle("Sirona Sidiin Demo Acquisition window");
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox("Parameters", this);
    auto* form = new QFormLayout(group);
    ImageDataPathLb = new QLabel(DemoText(ImageDataPath), group);
    // QLabel guesses the format by default; a value from the ini file that looks like markup would
    // then be rendered instead of shown as written.
    ImageDataPathLb->setTextFormat(Qt::PlainText);
    FileFormatLb = new QLabel(DemoText(FileFormat), group);
    FileFormatLb->setTextFormat(Qt::PlainText);
    TypeLb = new QLabel(DemoText(Type), group);
    TypeLb->setTextFormat(Qt::PlainText);
    form->addRow("Image data path: ", ImageDataPathLb);
    form->addRow("File format: ", FileFormatLb);
    form->addRow("Type:", TypeLb);
    layout->addWidget(group);
    auto* buttons = new QHBoxLayout;
    AcquireBtn = new QPushButton("Acquire", this);
    AcquireBtn->setObjectName("AcquireBtn");
    AcquireBtn->setDefault(true);
    CancelBtn = new QPushButton("&Cancel", this);
    CancelBtn->setObjectName("CancelBtn");
    buttons->addStretch();
    buttons->addWidget(AcquireBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    // These two results are what exec() hands back to the launcher; Escape and closing the window
    // also count as a rejection.
    connect(AcquireBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void SaveSidiinDemoImage(const std::string& File, const std::string& Type)
{
    constexpr int32_t kWidth = 1200, kHeight = 1100;
    QImage picture(kWidth, kHeight, QImage::Format_RGB888);
    picture.fill(Qt::white);
    {
        // The painter has a block of its own because it must have finished with the picture before
        // the pixels are read below.
        QPainter painter(&picture);
        QFont font = painter.font();
        font.setPointSize(24);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRect(100, 100, kWidth - 100, kHeight - 100), Qt::AlignLeft | Qt::AlignTop, DemoText(Type));
    }
    size_t size = 0;
    HGLOBAL dib = DibCreateHandle(kWidth, kHeight, 24, 0, size);
    if (dib == nullptr) throw std::bad_alloc();
    try {
        {
            // The inner block ends the lock before the handle is passed on to the image.
            TLockedBlock block(dib);
            auto* bits = static_cast<uint8_t*>(DibGetBits(block.Data()));
            const int64_t rowBytes = DibRowBytes(block.Data());
            // Bottom-up rows of blue, green, red.
            for (int32_t y = 0; y < kHeight; ++y) {
                const uchar* source = picture.constScanLine(y);
                // Row 0 of the picture goes to row 1099 of the DIB, row 1099 to row 0. The step is
                // rowBytes because DIB rows are padded to four bytes; at this width 3 * 1200 =
                // 3600 needs no padding, but another width might.
                uint8_t* target = bits + (kHeight - 1 - y) * rowBytes;
                for (int32_t x = 0; x < kWidth; ++x) {
                    target[3 * x] = source[3 * x + 2];
                    target[3 * x + 1] = source[3 * x + 1];
                    target[3 * x + 2] = source[3 * x];
                }
            }
        }
        const std::unique_ptr<TImageData> image = TImageData::Create(false);
        image->LoadFromDibHandle(dib);
        image->GetCore().SetImageRes(40, 40);
        image->SaveToTiffFile(File, false);
    } catch (...) {
        // The handle stays this function's to free on both paths, even after the image has loaded
        // it.
        GlobalFree(dib);
        throw;
    }
    GlobalFree(dib);
}

bool TSironaSidiinDemoLauncher::Launch()
{
    try {
        const fs::path folder = DataPath;
        const TMemIniFile input((folder / SidiinInputFileName).string());
        std::string imagePath = input.ReadString("Config", "ImageDataPath", "");
        // The driver leaves the key out when images belong in the exchange folder itself, so an
        // absent path means that folder.
        if (imagePath.empty()) imagePath = DataPath;
        const std::string format = input.ReadString("Config", "FileFormat", "TIF");
        const std::string type = input.ReadString("Info", "Type", "XI");
        TSironaSidiinDemoAcqForm form(imagePath, format, type);
        TMemIniFile output((folder / SidiinOutputFileName).string());
        if (form.exec() == QDialog::Accepted) {
            // Type "XI" gives "Img_XI.tif" in the image folder.
            const std::string file = (fs::path(imagePath) / ("Img_" + type + ".tif")).string();
            SaveSidiinDemoImage(file, type);
            output.WriteString("Config", "ImageDataPathFile", file);
            output.WriteString("Info", "Type", type);
            output.WriteString("Info", "ErrorNr", "");
            output.WriteString("Info", "ErrorMsg", "");
            output.WriteString("Info", "DebugInfo", "0");
        } else {
            // The driver takes 1 as the user's abort and shows no error box for it.
            output.WriteString("Info", "ErrorNr", "1");
            output.WriteString("Info", "ErrorMsg", "Abort");
        }
        output.UpdateFile();
        // Also true after Cancel: the launch itself worked, and the driver learns the outcome from
        // the output file.
        return true;
    } catch (const std::exception& e) {
        ShowError(std::string("Error starting Sidiin: ") + e.what());
        return false;
    }
}

}  // namespace orbenta::ObDrvAcqSirona
