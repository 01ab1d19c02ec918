/*
 * Exports the open patient's images as JPEG files into a chosen folder, either with optional text
 * files or as a set of web pages. The constructor builds the controls and fills them from the
 * stored settings; OK leads through OKBtnClick to RunExport, which stores the choices, secures the
 * folder, writes the patient part and calls ExportImage for each chosen image. In the web format
 * the entries of the images gather in one string, which becomes the left page after the last
 * image. Patient data, pictures, stamps and stored thumbnails come from the host. Picture blocks
 * sit in TExportBlock, so an early return frees them.
 */
#include "exchange/export/ExportPatForm.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>

#include "exchange/export/ExportBlocks.h"
#include "exchange/export/ExportFormsHost.h"
#include "exchange/export/PatientExportPages.h"
#include "exchange/import/SelectFolderDialog.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/ui/DialogParts.h"
#include "foundation/util/SystemFolders.h"
#include "foundation/util/CursorStack.h"
#include "foundation/util/GlobalMem.h"
#include "imaging/codecs/DibCompression.h"
#include "imaging/dib/DibGeometry.h"
#include "imaging/dib/DibUtils.h"
#include "model/records/DbImage2DHelper.h"
#include "model/records/DentistData.h"
#include "model/records/PatientData.h"
#include "model/records/PhotoData.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/win/Dib.h"

namespace orbenta {

namespace {

// JPEG quality of the full-size pictures in both formats.
constexpr int32_t ExportQuality = 95;
// The large thumbnails' own JPEG quality, as they are stored.
constexpr int32_t ThumbnailQuality = 75;

// Gives null without a settings manager, so each caller tests the result: loading then keeps its
// defaults and saving skips that part.
std::unique_ptr<TCustomIniFile> OpenExportSettings(const char* Name, int32_t Group)
{
    return ObSettingsMgr != nullptr ? ObSettingsMgr->OpenDbIni(Name, Group) : nullptr;
}

// Zero stands for "no date" and gives an empty text; formatted, it would show up as a day in 1899.
std::string ShortDate(TDateTime Value)
{
    return Value == 0 ? std::string() : FormatDateTime("ddddd", Value, ProgramFormatSettings());
}

// Writes a finished text or picture file; a failure is shown ("Cannot create file ...").
bool WriteExportFile(const std::string& Path, const std::string& Content)
{
    try {
        // The writer reports by exception. Turned into false here, a failure can end the export
        // (the frame pages) or be passed over (the text files and the left page).
        WriteFileSafely(Path, Content);
        return true;
    } catch (const std::exception& error) {
        AppMessageDlg(error.what(), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
        return false;
    }
}

// Counts by the same flag that RunExport tests when "all" is unchecked, so the number in the label
// agrees with the images that would be taken.
int32_t SelectedCount(const std::vector<TPhotoData*>& Images)
{
    int32_t count = 0;
    for (const TPhotoData* photo : Images) count += photo->GetFlag(PhotoFlagBatchPrint) ? 1 : 0;
    return count;
}

// The JPEG at Quality of the DIB, written as Path with the image's creation time. False after
// the writer or the coder reported why.
bool WriteDibAsJpeg(HGLOBAL Dib, int32_t Quality, const std::string& Path, TDateTime FileTime)
{
    // Filled in by the coder: the length of the JPEG data, which decides how much of the block is
    // written.
    size_t size = 0;
    // Our coder writes the upright picture of a bottom-up DIB itself: no flip around it.
    const TExportBlock jpeg(CompressDibToJpeg(Dib, Quality, size, 0));
    // An empty block means that the coder failed; the file is then not touched.
    return jpeg && SaveGlobalMemToFile(Path, jpeg.Get(), size, FileTime);
}

// The thumbnail of the web page: the stored large thumbnail, else (an X-ray keeps none) one made
// from the displayed picture at the large thumbnails' size.
HGLOBAL WebThumbnail(IExportFormsHost& Host, TPhotoData& Photo, HGLOBAL Displayed)
{
    // Either way the caller owns the result. It must be a block of its own, because ExportImage
    // frees it and Displayed separately.
    if (HGLOBAL stored = Host.LargeThumbnailDib(Photo)) return stored;
    int32_t width = 0, height = 0;
    ThumbnailSizeOfDib(Displayed, PhotoDataSettings().LargeThumbSize, width, height);
    return ResizeDib(Displayed, width, height, true);
}

}  // namespace

TExportPatForm::TExportPatForm(QWidget* Parent, IExportFormsHost& Host) : QDialog(Parent), host_(Host)
{
    setObjectName("ExportPatForm");
    setWindowTitle(LangText(928));
    auto* layout = new QVBoxLayout(this);
    auto* folderRow = new QGridLayout;
    curDirLabel_ = new QLabel(LangText(830), this);
    curDirLabel_->setObjectName("CurDirLabel");
    curPathEdit_ = new QLineEdit(this);
    curPathEdit_->setObjectName("CurPathEdit");
    curDirLabel_->setBuddy(curPathEdit_);
    selectDirBtn_ = new QPushButton(QIcon::fromTheme("folder-open"), QString(), this);
    selectDirBtn_->setObjectName("SelectDirBtn");
    selectDirBtn_->setToolTip(LangText(654));
    folderRow->addWidget(curDirLabel_, 0, 0);
    folderRow->addWidget(curPathEdit_, 1, 0);
    folderRow->addWidget(selectDirBtn_, 1, 1);
    layout->addLayout(folderRow);

    // Read here only for the two counts; RunExport asks the host for the list again.
    const std::vector<TPhotoData*> images = host_.PatientImages();
    selCntLabel_ = new QLabel(QString::fromStdString(Format(GetLangStr(929), SelectedCount(images))), this);
    selCntLabel_->setObjectName("SelCntLabel");
    selCntLabel_->setTextFormat(Qt::PlainText);
    expAllCk_ = new QCheckBox(QString::fromStdString(Format(GetLangStr(930), int32_t(images.size()))), this);
    expAllCk_->setObjectName("ExpAllCk");
    auto* allRow = new QHBoxLayout;
    allRow->addWidget(expAllCk_);
    allRow->addWidget(selCntLabel_);
    allRow->addStretch();
    layout->addLayout(allRow);

    exportFormatGrp_ = new QGroupBox(LangText(481), this);
    exportFormatGrp_->setObjectName("ExportFormatGrp");
    auto* formats = new QVBoxLayout(exportFormatGrp_);
    // The two radio buttons share the group box as parent, which makes them exclusive in Qt.
    // LoadSettings therefore checks just one, and the export and SaveSettings only ask
    // webPageFormat_.
    folderFormat_ = new QRadioButton(LangText(935), exportFormatGrp_);
    folderFormat_->setObjectName("FolderFormatItem");
    webPageFormat_ = new QRadioButton(LangText(936), exportFormatGrp_);
    webPageFormat_->setObjectName("WebPageFormatItem");
    formats->addWidget(folderFormat_);
    formats->addWidget(webPageFormat_);
    layout->addWidget(exportFormatGrp_);

    compressCk_ = new QCheckBox(LangText(931), this);
    compressCk_->setObjectName("CompressCk");
    expPatInfoCk_ = new QCheckBox(LangText(932), this);
    expPatInfoCk_->setObjectName("ExpPatInfoCk");
    expPhotoInfoCk_ = new QCheckBox(LangText(933), this);
    expPhotoInfoCk_->setObjectName("ExpPhotoInfoCk");
    for (QCheckBox* box : {compressCk_, expPatInfoCk_, expPhotoInfoCk_}) layout->addWidget(box);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(LangText(118), QDialogButtonBox::AcceptRole);
    ok->setObjectName("OKBtn");
    ok->setIcon(QIcon::fromTheme("document-save-as"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(LangText(119), QDialogButtonBox::RejectRole);
    cancel->setObjectName("CancelBtn");
    cancel->setIcon(QIcon::fromTheme("dialog-cancel"));
    QPushButton* help = buttons->addButton(LangText(29), QDialogButtonBox::HelpRole);
    help->setObjectName("HelpBtn");
    help->setIcon(QIcon::fromTheme("help-browser"));
    layout->addWidget(buttons);

    connect(selectDirBtn_, &QPushButton::clicked, this, [this] { SelectDirBtnClick(); });
    // Not connected to accept: OKBtnClick closes the window only after RunExport returned true.
    connect(ok, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    // Cancel keeps nothing of the changed choices, since SaveSettings is called from RunExport
    // alone.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { host_.ShowHelp("ExportPatForm"); });

    // Sets the controls, so it has to come after all of them are made.
    LoadSettings();
    if (ObSettingsMgr != nullptr) ObSettingsMgr->LoadFormPlacement(this, 0, 0);
}

TExportPatForm::~TExportPatForm()
{
    // Unlike the choices, the placement is also kept after a cancel.
    if (ObSettingsMgr != nullptr) ObSettingsMgr->SaveFormPlacement(this);
}

// The folder is the first that is not empty of three: the one stored by the last export, the
// configured root folder, the home folder.
void TExportPatForm::LoadSettings()
{
    std::string folder;
    if (const auto folders = OpenExportSettings("folders", GROUP_FOLDERSETTINGS))
        folder = folders->ReadString("Settings", "PatExpPath", "");
    if (folder.empty()) folder = host_.RootFolder("exportpatient");
    // Without a root folder the user's home folder, where a user looks for what was exported.
    if (folder.empty()) folder = SystemFolderPath(TSystemFolder::Home);
    curPathEdit_->setText(QString::fromStdString(folder));
    // The same defaults as in the reads below, so a missing store and a missing key give the same
    // choices.
    bool all = true, compress = true, patientInfo = false, photoInfo = false;
    int32_t format = 0;
    if (const auto ini = OpenExportSettings("obini", GROUP_OBINI_WORKPLACE)) {
        all = ini->ReadBool("Settings", "PatExpAll", true);
        compress = ini->ReadBool("Settings", "PatExpCompress", true);
        patientInfo = ini->ReadBool("Settings", "PatExpPatInfo", false);
        photoInfo = ini->ReadBool("Settings", "PatExpPhotoInfo", false);
        // Only 1 selects the web page; 0 and any other number, say 7, fall back to the folder
        // format.
        format = ini->ReadInteger("Settings", "PatExpFormat", 0);
    }
    expAllCk_->setChecked(all);
    compressCk_->setChecked(compress);
    expPatInfoCk_->setChecked(patientInfo);
    expPhotoInfoCk_->setChecked(photoInfo);
    (format == 1 ? webPageFormat_ : folderFormat_)->setChecked(true);
}

// The path and the other choices live in two settings groups. Each is opened, written and flushed
// on its own, so one that cannot be opened does not hold back the other. Keys and number codes
// must match LoadSettings.
void TExportPatForm::SaveSettings()
{
    if (const auto folders = OpenExportSettings("folders", GROUP_FOLDERSETTINGS)) {
        // Kept as typed; RunExport makes the path absolute only for its own use.
        folders->WriteString("Settings", "PatExpPath", curPathEdit_->text().toStdString());
        folders->UpdateFile();
    }
    if (const auto ini = OpenExportSettings("obini", GROUP_OBINI_WORKPLACE)) {
        ini->WriteBool("Settings", "PatExpAll", expAllCk_->isChecked());
        ini->WriteBool("Settings", "PatExpCompress", compressCk_->isChecked());
        ini->WriteBool("Settings", "PatExpPatInfo", expPatInfoCk_->isChecked());
        ini->WriteBool("Settings", "PatExpPhotoInfo", expPhotoInfoCk_->isChecked());
        ini->WriteInteger("Settings", "PatExpFormat", webPageFormat_->isChecked() ? 1 : 0);
        ini->UpdateFile();
    }
}

void TExportPatForm::SelectDirBtnClick()
{
    TObSelectFolderDialog dialog;
    dialog.Title = GetLangStr(654);
    dialog.SetFolder(host_.RootFolder("exportpatient"));
    // Folder goes in as the current path and comes back as the chosen one. A cancelled dialog or
    // an empty result leaves the edit field as it was.
    dialog.Folder = curPathEdit_->text().toStdString();
    if (dialog.Execute(this) && !dialog.Folder.empty()) curPathEdit_->setText(QString::fromStdString(dialog.Folder));
}

void TExportPatForm::OKBtnClick()
{
    // A folder that cannot be had keeps the window, so that the user can choose another.
    if (RunExport()) accept();
}

bool TExportPatForm::RunExport()
{
    // Stored before anything can fail, so the choices are kept even when the folder cannot be
    // made.
    SaveSettings();
    std::error_code ignored;
    // A relative path counts from the current directory of the process. The error code overload is
    // used so that a failure does not throw.
    const std::filesystem::path chosen = std::filesystem::absolute(curPathEdit_->text().toStdString(), ignored);
    // Joining an empty name leaves exactly one separator at the end, so file names can simply be
    // appended below: "/home/a/../b" becomes "/home/b/", and "/home/b/" stays as it is.
    const std::string folder = (chosen.lexically_normal() / "").string();
    if (!std::filesystem::is_directory(folder, ignored)) {
        // Stays 0 when the user declines to create the folder; the message below then shows
        // ECANCELED instead.
        int error = 0;
        if (AppMessageDlg(Format(GetLangStr(934), folder), TMsgDlgType::mtConfirmation,
                          {TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}, 0) == mrOk)
            error = MakeFolders(folder);
        // Looks at the folder again rather than at the error code, which covers both a declined
        // question and a failed creation.
        if (!std::filesystem::is_directory(folder, ignored)) {
            AppMessageDlg("Error creating folder:\r\n\r\n" + SysErrorMessage(error != 0 ? error : ECANCELED),
                          TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
            return false;
        }
    }
    // Taken only after the folder questions, and held in a local variable until the function
    // returns.
    IntfPtr<IInterface> hourglass = AutoHourGlass();
    const bool webPage = webPageFormat_->isChecked();
    const TPatientData& patient = host_.OpenPatient();
    if (webPage) {
        const TDentistData& clinic = host_.OpenClinic();
        // Filled by position: the order must follow the fields of the struct, as two swapped texts
        // would still compile.
        const TExportClinicFacts clinicFacts{clinic.ClinicName, clinic.Street,    clinic.Zip,
                                             clinic.City,       clinic.Telephone, clinic.Email};
        // Also by position. The name shown is the host's caption, which follows the user's display
        // switches and rights, not the name fields of the record.
        const TExportPatientFacts patientFacts{host_.PatientCaption(), patient.Street,
                                               patient.Zip,            patient.City,
                                               patient.Telephone,      ShortDate(patient.BirthDate),
                                               patient.Gender,         patient.Notes};
        // Written before the images, and the first failure ends the export, so no time goes into
        // pictures without their frame. Pages already written stay in the folder.
        if (!WriteExportFile(folder + ExportFramesetPage, ExportFramesetPageText()) ||
            !WriteExportFile(folder + ExportTopPage, ExportTopPageText(clinicFacts, patientFacts)) ||
            !WriteExportFile(folder + ExportBackground, ExportBackgroundGif()))
            return false;
    } else if (expPatInfoCk_->isChecked()) {
        // A patient without a practice ID is named by the key: ".txt" alone would be a hidden file.
        const std::string name = patient.PatientSrcID.empty() ? patient.GetPatientIDText() : patient.PatientSrcID;
        // The result is not used: the failure was shown, and the images are exported all the same.
        WriteExportFile(folder + ExportFileNamePart(name) + ".txt",
                        ExportPatientInfoText(patient.PatientSrcID, patient.FirstName, patient.LastName,
                                              ShortDate(patient.BirthDate)));
    }
    // Begun in both formats, but filled and written for the web page only.
    std::string leftPage = ExportLeftPageHead();
    for (TPhotoData* photo : host_.PatientImages()) {
        // With "all" checked the flag does not matter; otherwise only flagged images pass.
        if (!expAllCk_->isChecked() && !photo->GetFlag(PhotoFlagBatchPrint)) continue;
        // An image that fails does not stop the others, and the export still counts as done.
        ExportImage(*photo, folder, webPage, leftPage);
    }
    // Has to wait for the loop, because the entries stand between head and tail.
    if (webPage) WriteExportFile(folder + ExportLeftPage, leftPage + ExportLeftPageTail());
    return true;
}

// Returns false at the first step that fails. Files written up to then stay, but LeftPage is
// unchanged.
bool TExportPatForm::ExportImage(TPhotoData& Photo, const std::string& Folder, bool WebPage, std::string& LeftPage)
{
    // All files of the image share this name: an id of 12 gives 12.jpg, 12.txt in the folder
    // format and 12-s.jpg for the web page.
    const std::string id = ExportFileNamePart(Photo.GetDisplayId());
    // Comes before the picture is loaded, so the text file is written even for an image that does
    // not load.
    if (!WebPage && expPhotoInfoCk_->isChecked())
        WriteExportFile(Folder + id + ".txt",
                        ExportImageInfoText(id, Photo.ToothCodes, ShortDate(Photo.CreatedTime)));
    TExportBlock displayed(host_.LoadDisplayedDib(Photo));
    if (!displayed) return false;
    // Reset frees the old block if normalizing gives another handle and keeps it if the handle is
    // the same. A null result leaves the holder empty, which the next test catches.
    displayed.Reset(NormalizeDibHandle(displayed.Get()));
    if (!displayed) return false;
    TExportBlock exported;
    // The stamped picture is a second block, used for the folder format only; while it is empty,
    // the displayed picture is written.
    if (!WebPage && host_.StampImagesEnabled()) exported.Reset(host_.StampDib(displayed.Get(), Photo));
    if (!WriteDibAsJpeg(exported ? exported.Get() : displayed.Get(), ExportQuality, Folder + id + ".jpg",
                        Photo.CreatedTime))
        return false;
    if (!WebPage) return true;
    const TExportBlock thumbnail(WebThumbnail(host_, Photo, displayed.Get()));
    if (!thumbnail || !WriteDibAsJpeg(thumbnail.Get(), ThumbnailQuality, Folder + id + "-s.jpg", Photo.CreatedTime))
        return false;
    TExportThumbEntry entry;
    entry.DisplayId = id;
    {
        // The header at the start of the block gives the size for the page; it may be read only
        // between lock and unlock.
        const auto* info = static_cast<const TBitmapInfoHeader*>(GlobalLock(thumbnail.Get()));
        entry.Width = info->biWidth;
        // A top-down DIB has a negative height: -150 must reach the page as 150.
        entry.Height = std::abs(info->biHeight);
        GlobalUnlock(thumbnail.Get());
    }
    entry.Date = ShortDate(Photo.CreatedTime);
    // In the user's tooth numbering, whereas the text file of the folder format takes the stored
    // codes.
    entry.Teeth = host_.ToothCodesText(Photo);
    // The last step, so the page lists an image only once its picture and thumbnail are written.
    LeftPage += ExportLeftPageEntry(entry);
    return true;
}

}  // namespace orbenta
