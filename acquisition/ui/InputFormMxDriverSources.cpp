// The input form's sources that are stored configurations of the driver packages' still-image
// drivers: one entry each in the image menu; the driver acquires with its own dialog over the form
// and its images come to the form's roads for the patient the form was opened for.
#include <QAction>
#include <QMenu>

#include "acquisition/manager/XRayModuleManager.h"
#include "acquisition/ui/InputFormAcquisitionMgr.h"
#include "acquisition/ui/InputFormMx.h"
#include <filesystem>

#include "acquisition/ct/CtViewMgrBase.h"
#include "foundation/base/HvxApp.h"
#include "foundation/util/SystemFolders.h"
#include "foundation/util/TextUtils.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"

namespace orbenta {

namespace fs = std::filesystem;

void TInputFormMx::BuildDriverSourceCommands(QMenu& ImageMenu)
{
    const std::vector<std::string> sources = host_.InputFormDriverSources();
    for (size_t i = 0; i < sources.size(); ++i) {
        auto* item = new QAction(QIcon::fromTheme("camera-photo"), QString::fromStdString(sources[i]), this);
        item->setObjectName(QString("DriverSourceItem%1").arg(i));
        const auto index = static_cast<int32_t>(i);
        const std::vector<std::string> modalities = host_.InputFormDriverSourceModalities(index);
        if (modalities.size() > 1) {
            // A driver with buttons of several modalities (Pan, Ceph, Ct) offers each: the driver
            // acquires what the manager's modality names.
            auto* buttons = new QMenu(this);
            buttons->setObjectName(QString("DriverSourceMenu%1").arg(i));
            for (const std::string& modality : modalities) {
                QAction* button = buttons->addAction(QIcon::fromTheme("camera-photo"), QString::fromStdString(modality));
                button->setObjectName(QString("DriverSourceItem%1%2").arg(i).arg(QString::fromStdString(modality)));
                connect(button, &QAction::triggered, this,
                        [this, index, modality] { DriverSourceItemClick(index, modality); });
            }
            item->setMenu(buttons);
        } else {
            connect(item, &QAction::triggered, this, [this, index] { DriverSourceItemClick(index); });
        }
        ImageMenu.insertAction(xraySep_, item);
    }
}

bool TInputFormMx::DriverSourceItemClick(int32_t Index, const std::string& Modality)
{
    if (manager_.IsAcquisitionPrepared() || !host_.IsPatientOpen()) return false;
    SaveWaitingImage();
    TInputFormAcquisitionMgr::TFormSide side;
    side.Patient = patient_;
    if (!Modality.empty()) side.Modality = Modality;
    side.Sequence = [this] { return sequence_.Current(); };
    side.StepIndex = [this] { return sequence_.Step(); };
    side.NextStep = [this] { NextSequenceStep(false); };
    side.PrevStep = [this] { sequence_.PreviousSequenceStep(); };
    side.SelectedTeeth = [this] { return SelectedToothText(); };
    side.Accept = [this](HGLOBAL Dib, double PixelSize, TDateTime Time) {
        // A buffered image keeps the time it was scanned.
        const TDateTime taken = Time != 0 ? Time : Now();
        if (multiImageItem_->isChecked())
            AcceptXrayImageMulti(Dib, nullptr, taken, {}, {}, {}, MxFormatDib, PixelSize, 0, 1.0, 0, 0, false);
        else
            AcceptXrayImage(Dib, true, true, true, taken, "", true);
    };
    side.ImportCt = [this](const std::string& SourceName, const std::vector<std::string>& Files, TDateTime) {
        return ImportCtFiles(SourceName, Files);
    };
    side.Store = [this] {
        // Storing an image moves the sequence on by itself.
        const int step = sequence_.Step();
        if (!multiImageItem_->isChecked() && IsImageShown()) InsertBtnClick();
        if (sequence_.Step() == step) NextSequenceStep(false);
    };
    TInputFormAcquisitionMgr mgr(std::move(side));
    return host_.AcquireFromDriverSource(Index, this, &mgr);
}

bool TInputFormMx::ImportCtFiles(const std::string& SourceName, const std::vector<std::string>& Files)
{
    auto* viewer = dynamic_cast<TCtViewMgrBase*>(manager_.CtViewManager);
    TCtDriver* driver = viewer != nullptr ? viewer->GetSelectedCtDriver() : nullptr;
    if (driver == nullptr) {
        ShowErrorMsg("The CT recording of " + SourceName + " cannot be stored: no CT driver is chosen on the CT page");
        return false;
    }
    // Only the files handed over make the recording: they are gathered in a folder of their own.
    const fs::path folder = fs::path(SystemFolderPath(TSystemFolder::Temp)) / ("ct-" + NewGuidStr(true, true));
    std::error_code error;
    if (!fs::create_directory(folder, error)) {
        ShowErrorMsg("Unable to create folder: " + folder.string() + "\r\n\r\n" + error.message());
        return false;
    }
    bool imported = false;
    try {
        for (const std::string& file : Files) {
            fs::copy_file(file, folder / fs::path(file).filename(), error);
            if (error) throw Exception("Error copying file " + file + ": " + error.message());
        }
        imported = ImportCtRecording(driver->GetCtId(), folder.string() + "/");
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
    }
    fs::remove_all(folder, error);
    return imported;
}

}  // namespace orbenta
