#include "exchange/export/PaintPrepSelectionForm.h"

#include <QToolButton>

#include <exception>
#include <filesystem>

#include "exchange/export/DelTempFilesDlg.h"
#include "exchange/export/ExportBlocks.h"
#include "exchange/export/ExportFormsHost.h"
#include "exchange/export/PaintFiles.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/system/Processes.h"
#include "foundation/system/TrustedPrograms.h"
#include "foundation/util/CursorStack.h"
#include "imaging/dib/ImageFileHelpers.h"
#include "model/records/PhotoData.h"
#include "model/records/PatientData.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/win/MessageDialog.h"

namespace orbenta {

namespace {

void ShowPaintError(const std::string& Text) { AppMessageDlg(Text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0); }

// The paint program the setting selects, the bitmaps as its arguments. Its path and fixed arguments
// are those of the listed entry the setting names (TrustedPrograms.h): the stored switches are a
// database row's word and are not passed.
TProcessCommand PaintCommand(const TPaintProgramSettings& Settings, const std::vector<std::string>& Bitmaps)
{
    return TProcessCommand{Settings.AppFilePath, Bitmaps};
}

}  // namespace

TPaintPrepSelectionForm::TPaintPrepSelectionForm(QWidget* Parent, IExportFormsHost& Host, int ThumbWidth,
                                                 THooks Hooks)
    : TPrepSelectionForm(Parent, "PaintPrepSelectionForm", GetLangStr(552), "DoPaintBtn", GetLangStr(606),
                         "applications-graphics", ThumbWidth, std::move(Hooks)),
      host_(Host)
{
    connect(DoPaintBtn(), &QToolButton::clicked, this, [this] { DoPaintBtnClick(); });
}

void TPaintPrepSelectionForm::DoPaintBtnClick()
{
    if (Photos().empty()) return;
    const TPaintProgramSettings settings = host_.PaintSettings();
    const std::string folder = PaintFolderOf(settings.TempPath);
    std::error_code ignored;
    if (!std::filesystem::is_directory(folder, ignored) &&
        AppMessageDlg(GetLangStr(677) + "\r\n" + folder, TMsgDlgType::mtConfirmation,
                      {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0) == mrYes)
        MakeFolders(folder);
    if (!std::filesystem::is_directory(folder, ignored)) return;
    written_.clear();
    // Both ways of the setting open the files on the paint program's command line: there is no
    // DDE to open them through here.
    if (settings.LinkMode != 0 && settings.LinkMode != 1) return;
    std::vector<std::string> bitmaps;
    if (!WriteHandOverFiles(folder, bitmaps)) return;
    TProcessCommand command = PaintCommand(settings, bitmaps);
    std::string problem;
    if (command.Program.empty() || !UseTrustedProgram(command, problem)) {
        ShowPaintError(GetLangStr(560) + ":\r\n" + command.DisplayText() + (problem.empty() ? "" : "\r\n\r\n" + problem));
        return;
    }
    RunProgram(command, "", false, false, false, true, 0, false);
}

bool TPaintPrepSelectionForm::WriteHandOverFiles(const std::string& Folder, std::vector<std::string>& Bitmaps)
{
    IntfPtr<IInterface> hourglass = AutoHourGlass();
    try {
        const std::string patientIni = Folder + "Patient.ini";
        WritePatientInfoIni(patientIni, host_.OpenPatient());
        written_.push_back(patientIni);
        for (TPhotoData* photo : Photos()) {
            const TExportBlock dib(host_.LoadDisplayedDib(*photo));
            if (!dib) continue;
            const std::string stem = Folder + PaintFileStem(*photo);
            const std::string bitmap = stem + ".bmp";
            if (const int32_t error = SaveDibToBitmapFile(dib.Get(), bitmap, false, photo->CreatedTime)) {
                ShowPaintError("Error writing file:\r\n" + bitmap + "\r\n\r\n" + SysErrorMessage(error));
                continue;
            }
            WriteImageInfoIni(stem + ".ini", *photo);
            written_.push_back(bitmap);
            written_.push_back(stem + ".ini");
            Bitmaps.push_back(bitmap);
        }
        // Which patient each file is for: a later window of another patient does not offer them.
        const TPatientData& patient = host_.OpenPatient();
        MarkPaintFiles(written_, {patient.DentistID, patient.PatientID, host_.PatientCaption()});
    } catch (const std::exception& error) {
        ShowPaintError(error.what());
        return false;
    }
    return true;
}

void TPaintPrepSelectionForm::CloseWithoutAsking()
{
    ask_ = false;
    close();
}

bool TPaintPrepSelectionForm::CanClose()
{
    if (!ask_ || written_.empty()) return true;
    const auto otherPatient = [this](const std::string& File) {
        const std::optional<TPaintFilePatient> handedOver = PaintFilePatient(File);
        return handedOver && !handedOver->IsPatient(host_.OpenPatient()) ? handedOver : std::nullopt;
    };
    // A file handed over for another patient is imported into the open one only when the user
    // says so, its patient named.
    const auto accept = [this, otherPatient](const std::string& File) {
        const std::optional<TPaintFilePatient> other = otherPatient(File);
        if (!other) return true;
        const std::string question =
            Format("The file was handed over to the paint program for the patient %s, not for the open patient %s:\r\n%s"
                   "\r\n\r\nImport it into the open patient all the same?",
                   other->Caption, host_.PatientCaption(), File);
        return AppMessageDlgEx(question, TMsgDlgType::mtWarning, mbYesNo, 0, TMsgDlgBtn::mbNo) == mrYes;
    };
    Tdeltempfilesdlg dialog(
        this, PaintFolderOf(host_.PaintSettings().TempPath),
        [this, accept](const std::string& Folder) { host_.ImportImageFile(Folder, "bmp", accept); },
        [otherPatient](const std::string& File) { return !otherPatient(File); });
    dialog.SetPreselectedFiles(written_);
    const int result = dialog.exec();
    return result == Tdeltempfilesdlg::ResultErase || result == Tdeltempfilesdlg::ResultClose;
}

}  // namespace orbenta
