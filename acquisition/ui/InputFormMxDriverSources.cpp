// The input form's sources that are stored configurations of the driver packages' still-image
// drivers: one entry each in the image menu; the driver acquires with its own dialog over the form
// and its images come to the form's roads for the patient the form was opened for.
#include <QAction>
#include <QMenu>

#include "acquisition/manager/XRayModuleManager.h"
#include "acquisition/ui/InputFormAcquisitionMgr.h"
#include "acquisition/ui/InputFormMx.h"
#include "platform/rtl/DateTime.h"

namespace orbenta {

void TInputFormMx::BuildDriverSourceCommands(QMenu& ImageMenu)
{
    const std::vector<std::string> sources = host_.InputFormDriverSources();
    for (size_t i = 0; i < sources.size(); ++i) {
        auto* item = new QAction(QIcon::fromTheme("camera-photo"), QString::fromStdString(sources[i]), this);
        item->setObjectName(QString("DriverSourceItem%1").arg(i));
        const auto index = static_cast<int32_t>(i);
        connect(item, &QAction::triggered, this, [this, index] { DriverSourceItemClick(index); });
        ImageMenu.insertAction(xraySep_, item);
    }
}

bool TInputFormMx::DriverSourceItemClick(int32_t Index)
{
    if (manager_.IsAcquisitionPrepared() || !host_.IsPatientOpen()) return false;
    SaveWaitingImage();
    TInputFormAcquisitionMgr::TFormSide side;
    side.Patient = patient_;
    side.Sequence = [this] { return sequence_.Current(); };
    side.StepIndex = [this] { return sequence_.Step(); };
    side.NextStep = [this] { NextSequenceStep(false); };
    side.PrevStep = [this] { sequence_.PreviousSequenceStep(); };
    side.SelectedTeeth = [this] { return SelectedToothText(); };
    side.Accept = [this](HGLOBAL Dib, double PixelSize) {
        if (multiImageItem_->isChecked())
            AcceptXrayImageMulti(Dib, nullptr, Now(), {}, {}, {}, MxFormatDib, PixelSize, 0, 1.0, 0, 0, false);
        else
            AcceptXrayImage(Dib, true, true, true, Now(), "", true);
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

}  // namespace orbenta
