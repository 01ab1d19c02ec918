// The image roads, the image commands and the save command of the X-ray input form.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include <algorithm>
#include <utility>

#include "acquisition/manager/XRayModuleManager.h"
#include "acquisition/ui/InformImages.h"
#include "acquisition/ui/InputFormMx.h"
#include "acquisition/ui/InputFormMxParts.h"
#include "acquisition/ui/SideDialogs.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/ProgramSettings.h"
#include "foundation/log/LogFile.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/RecordKeys.h"
#include "imaging/codecs/DibCompression.h"
#include "imaging/codecs/JpegTransform.h"
#include "imaging/dib/DibGeometry.h"
#include "imaging/dib/DibUtils.h"
#include "imaging/ui/DibDrawing.h"
#include "model/fields/ToothUtils.h"
#include "model/records/PhotoData.h"
#include "model/records/SecondOpinionData.h"
#include "model/ui/ImagePropertiesSqlDlg.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"
#include "viewer/lists/O3PhotoLb.h"
#include "viewer/status/O3ToothStatus.h"
#include "viewer/tools/ScaleFactors.h"
#include "viewer/window/O3BitWnd.h"
#include "viewer/window/SaveLastImagesIntf.h"

namespace orbenta {

namespace {

using input_form_mx::Log;
using input_form_mx::RoleSave;

constexpr int32_t RoleCopy = 3015;

// A block freed on every way out unless it is handed on.
class TBlockGuard {
public:
    // Takes ownership of the block; a null block is allowed and simply means there is nothing to
    // free.
    explicit TBlockGuard(HGLOBAL Block) : block_(Block) {}
    ~TBlockGuard()
    {
        if (block_ != nullptr) GlobalFree(block_);
    }
    TBlockGuard(const TBlockGuard&) = delete;
    TBlockGuard& operator=(const TBlockGuard&) = delete;
    HGLOBAL get() const { return block_; }
    // Takes over a new block and frees the old one, unless both are the same handle. That makes it
    // correct to put back a handle that a conversion left unchanged.
    void reset(HGLOBAL Block)
    {
        if (block_ != nullptr && block_ != Block) GlobalFree(block_);
        block_ = Block;
    }
    // Leaves the guard empty, so the destructor does nothing and the receiver is the sole owner.
    HGLOBAL release() { return std::exchange(block_, nullptr); }

private:
    HGLOBAL block_;
};

// The stored kind of an image file's bytes: 1 JPEG, 4 JPEG 2000; 0 for any other format, which
// is stored through its DIB (a file of another format cannot be stored as it is).
int32_t StoredKindOfImageFile(HGLOBAL Block)
{
    // The pointer is valid only while the block is locked, so the extension is worked out before
    // the unlock and the kind is derived from that text.
    const void* bytes = GlobalLock(Block);
    const std::string extension = ImageFileExtensionOf(bytes, static_cast<int64_t>(GlobalSize(Block)));
    GlobalUnlock(Block);
    if (extension == ".jpg") return StoredFormatJpeg;
    if (extension == ".jp2" || extension == ".j2k") return StoredFormatJpeg2000;
    return 0;
}

// The decoded DIB of an image file; raises the decoder's error.
HGLOBAL DecodedDib(HGLOBAL Block)
{
    // The decoder reports the size through this variable; the callers need just the handle.
    size_t size = 0;
    return DecodeImageHandleToDib(Block, size, ErrorModeRaise);
}

// The one local file of a drop; empty for anything else.
std::string DroppedFileName(const QMimeData* Data)
{
    // Two files dropped together, or a web address, give an empty name. Both the drag-enter and
    // the drop handler ask here, so what is offered as droppable is also what gets imported.
    if (Data == nullptr || !Data->hasUrls() || Data->urls().size() != 1) return {};
    const QUrl url = Data->urls().front();
    return url.isLocalFile() ? url.toLocalFile().toStdString() : std::string();
}

}  // namespace

std::string TInputFormMx::ConfigurationSection() const
{
    return manager_.CurrentInformSection();
}

// isHidden asks about the panel itself. isVisible would also turn false while the form around it
// is not on screen, and the image would then count as absent.
bool TInputFormMx::IsImageShown() const { return !imagePanel_->isHidden() && bitWindow_->GetOrgDibHandle() != nullptr; }

// This is the window's own handle, not a copy. Code that hands the bitmap on to an entry or to the
// store takes a CopyDibHandle of it first.
HGLOBAL TInputFormMx::ShownDib() const { return bitWindow_->GetOrgDibHandle(); }

int TInputFormMx::MultiImageCount() const { return static_cast<int>(entries_.size()); }

// ---- command states ----

void TInputFormMx::EnableImageCommands(bool Enabled)
{
    // The copy commands need a role of their own and are recognised by an object name beginning
    // with "Copy"; a renamed command would lose that check.
    const bool copy = Enabled && host_.IsFunctionAllowed(RoleCopy);
    for (QAction* command : imageCommands_)
        command->setEnabled(command->objectName().startsWith("Copy") ? copy : Enabled);
    // Works in one direction: switching the image commands off leaves the save commands as they
    // are. InsertBtnClick switches those off itself once no entry is waiting.
    if (Enabled) EnableSaving(true);
}

void TInputFormMx::EnableSaving(bool Enabled)
{
    // A caller can ask for saving but cannot force it: a missing role or savingDisabled_ keeps the
    // button and the named actions off.
    const bool allowed = Enabled && host_.IsFunctionAllowed(RoleSave) && !savingDisabled_;
    insertBtn_->setEnabled(allowed);
    for (const char* name : {"SaveItem", "SaveCloseItem", "SaveBtn", "SaveCloseBtn"})
        if (QAction* action = findChild<QAction*>(name)) action->setEnabled(allowed);
}

// ---- reception ----

void TInputFormMx::NewImage(IXrayDeviceInstance*, TMxImageRecord& Delivered)
{
    // The block is the form's from the call on; the form works on a copy in its own memory.
    const TMxBlockOwner delivered(Delivered.Memory);
    // The record lets go at once so that the block has a single owner; the code below reaches it
    // through the local owner, not through the record.
    Delivered.Memory = nullptr;
    try {
        // Has to come before anything touches current_: an earlier image may still be waiting for
        // the auto-save timer, and its display values would be overwritten below.
        SaveWaitingImage();
        const TMxImageRecord record = MxReadImageRecord(Delivered);
        std::string position = DeliveredToothPosition(record);
        const bool multi = multiImageItem_->isChecked();
        if (multi) {
            // An image without a position of its own is the selected tooth's; each delivered image
            // consumes the selection.
            if (position.empty() && toothStatusWnd_->isVisible() && CurrentToothEntry() != nullptr)
                position = SelectedToothText();
            // Done after the position was read from the selection. With no image on view the
            // selection has served its purpose, and clearing it keeps the next delivery from
            // inheriting the same tooth. With an image on view the selection stays, as it belongs
            // to that image.
            if (!IsImageShown()) {
                SelectTeethByText("");
                toothCodesEdit_->clear();
            }
        } else {
            ConfirmSelectedToothFor(position);
        }
        // An acquisition time of 0 means the device gave none, so the moment of arrival is used.
        const TDateTime date = record.AcquisitionTime != 0 ? record.AcquisitionTime : Now();
        if (record.Format != MxFormatImageFile && record.Format != MxFormatDib) return;
        TBlockGuard block(GlobalCopyOfMxBlock(delivered.get()));
        if (block.get() == nullptr) throw Exception("The image is empty");
        if (multi) {
            // 0 tells AcceptXrayImageMulti to read the size from the bitmap; any other value is
            // used there for both axes.
            const double pixelSize = record.PixelSizeFromBitmap ? 0 : record.PixelSizeX;
            AcceptXrayImageMulti(block.release(), nullptr, date, record.Notes, position, "", record.Format, pixelSize,
                                 record.Shadow, record.Highlight, record.ParmC, record.Gamma, false);
            return;
        }
        // Filled in before AcceptXrayImage, because AcceptImage takes no sizes or contrast values
        // as parameters and works on what current_ holds.
        TPhotoDisplayRecord& display = current_->Display;
        display.XMuPerD = record.PixelSizeX;
        display.YMuPerD = record.PixelSizeY;
        display.Shadow = record.Shadow;
        display.Highlight = record.Highlight;
        display.ParmC = record.ParmC;
        display.Gamma = record.Gamma;
        bool pixelSizeFromDib = record.PixelSizeFromBitmap;
        // A file image on this road is decoded: it is stored as its DIB.
        if (record.Format == MxFormatImageFile) {
            // The decoder runs first, then reset frees the file's bytes and keeps the bitmap. The
            // pixel size delivered with the record stays in force, and AcceptImage writes it into
            // the bitmap instead of reading it from there.
            block.reset(DecodedDib(block.get()));
            pixelSizeFromDib = false;
        }
        AcceptXrayImage(block.release(), pixelSizeFromDib, true, true, date, "", true);
    } catch (const std::exception& e) {
        ShowErrorMsg(std::string("DeviceNewImage exception: ") + e.what());
    }
}

void TInputFormMx::ConfirmSelectedToothFor(const std::string& Position)
{
    // There is no conflict to ask about when the image brings no position or the user has selected
    // no tooth.
    if (Position.empty() || CurrentToothEntry() == nullptr) return;
    const std::string selected = SelectedToothText();
    if (SameText(selected, Position)) return;
    // The numbering affects just the wording of the question; comparison and selection use the
    // unconverted codes.
    const int32_t numbering = host_.Settings().DefToothNumberMode;
    // Yes keeps the user's tooth. Any other answer, closing the dialog included, selects the tooth
    // that came with the image.
    if (AppMessageDlg(Format(GetLangStr(2021), fdi2externalLc(selected, numbering), fdi2externalLc(Position, numbering)),
                      TMsgDlgType::mtWarning, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0) != mrYes)
        SelectTeethByText(Position);
}

void TInputFormMx::AcceptXrayImage(HGLOBAL Dib, bool ReadPixelSizeFromDib, bool FocusNotes, bool ApplyDefaultSettings,
                                   TDateTime Date, const std::string& SourceId, bool ConvertByTooth)
{
    Log("InputForm: AcceptXrayImage");
    // The first true asks for the last-image file to be written; file imports pass false there
    // because they do not go through this method.
    AcceptImage(Dib, ReadPixelSizeFromDib, SourceId, true, ApplyDefaultSettings, ConvertByTooth, FocusNotes, Date);
    ShowImageView();
    // Started once the image is in place. Starting a running timer begins its interval anew, so
    // each image gets the full waiting time. Pasted, imported and dropped images call AcceptImage
    // directly and do not start it here.
    if (autoSaveEnabledItem_->isChecked()) autoSaveTimer_->start();
}

void TInputFormMx::AcceptImage(HGLOBAL Dib, bool ReadPixelSizeFromDib, const std::string& SourceId, bool WriteLastImage,
                               bool ApplyDefaultSettings, bool ConvertByTooth, bool FocusNotes, TDateTime Date)
{
    TBlockGuard dib(Dib);
    try {
        // From here on the image counts as one that is not from the list. ShowMultiImage sets the
        // entry and its format again after this method returns, so that order must be kept.
        shownEntry_ = nullptr;
        // Drops what an earlier image left behind, such as the JPEG flag InsertBtnClick sets; that
        // flag would otherwise be merged into the next stored record.
        current_->Flags = 0;
        current_->ImageFormat = PhotoFormatDib;
        dateEdit_->setText(QString::fromStdString(Date == 0 ? std::string()
                                                            : TImagePropertiesController::DateTimeText(Date)));
        // Back to the image kind's compression; a selected tooth entry may change this below, and
        // PreparePhotoRecord reads the result when the image is saved.
        useGlobalCompression_ = true;
        if (dib.get() != nullptr) {
            defaults_ = LoadDefaultEnhancement(manager_.ConfigIni(), ConfigurationSection(), host_.Settings());
            // The selected tooth entry's own settings: its turn, compression, contrast and
            // brightness, scale factor and pixel size.
            int32_t contrast = defaults_.Contrast;
            int32_t brightness = defaults_.Brightness;
            // Three cases follow from this value. Below 0 means no tooth entry and no scaling,
            // above 0 is used as it is, and exactly 0 asks the user, where a cancelled choice
            // means no scaling.
            double entryScaleFactor = -1.0;
            double entryPixelSize = 0;
            std::string entryName;
            if (const TTooth* entry = CurrentToothEntry()) {
                const TToothStatusRec& status = entry->Status;
                ShowSelectedToothCodes();
                if (ConvertByTooth) {
                    // The guard gives the handle up before the conversion and takes back whatever
                    // is in the variable afterwards, so a replaced handle is neither lost nor
                    // freed twice.
                    HGLOBAL turned = dib.release();
                    ConvertDibByToothEntry(turned, status.Rotation, status.Mirror);
                    dib.reset(turned);
                }
                useGlobalCompression_ = status.CompressionDefault;
                MakeCompressionParams(status.Compression, status.JpegQuality, compressionOverride_);
                // 50 counts as "no setting of its own": an entry with contrast 50 leaves the
                // configured default, one with 60 replaces it. Brightness follows the same rule.
                if (status.Contrast != 50) contrast = status.Contrast;
                if (status.Brightness != 50) brightness = status.Brightness;
                entryScaleFactor = status.ScaleFactor;
                entryPixelSize = status.DefaultPixelSize;
                entryName = entry->Caption;
            }
            double scaleFactor = 0;
            if (entryScaleFactor > 0) scaleFactor = entryScaleFactor;
            else if (entryScaleFactor == 0 && !SelectScaleFactor(this, entryName, scaleFactor)) scaleFactor = 0;
            if (ApplyDefaultSettings)
                ApplyDefaultEnhancement(*current_, dib.get(), defaults_, contrast, brightness, host_.Settings(),
                                        host_.ImageSettings());
            // The flag remembers whether the size in force is the bitmap's own; if it is, there is
            // no need to write it back below.
            bool fromDib = ReadPixelSizeFromDib && current_->ReadPixelSizeFromDib(dib.get(), false);
            TPhotoDisplayRecord& display = current_->Display;
            // The tooth entry's size is a fallback: it applies when at least one axis is still 0,
            // and then replaces both axes.
            if ((display.XMuPerD == 0 || display.YMuPerD == 0) && entryPixelSize != 0) {
                Log("Setting pixel size from tooth: " + FloatToStr(entryPixelSize));
                display.XMuPerD = display.YMuPerD = entryPixelSize;
                fromDib = false;
            }
            // The size is divided by the factor, so 0.1 with a factor of 1.25 becomes 0.08.
            // Factors 0 and 1 change nothing and are skipped.
            if (scaleFactor != 0 && scaleFactor != 1) {
                Log(orbenta::Format("Applying scale factor %s from tooth on pixel size %s/%s", FloatToStr(scaleFactor),
                                    FloatToStr(display.XMuPerD), FloatToStr(display.YMuPerD)));
                display.XMuPerD /= scaleFactor;
                display.YMuPerD /= scaleFactor;
            }
            if (!fromDib) current_->WritePixelSizeToDib(dib.get());
            current_->SourceId = SourceId;
            current_->SecondOpinion = std::make_unique<TSecondOpinionData>();
            // The record is current_ itself, so the form's fields are written straight into it.
            // The returned compression is not needed yet; InsertBtnClick asks for it again when it
            // stores.
            PreparePhotoRecord(dib.get(), *current_, Date);
            if (TSaveLastImage* keeper = WriteLastImage ? host_.LastImageKeeper() : nullptr)
                WriteLastImageFile(keeper->Folder(), dib.get());
        }
        // Reached for a null bitmap too: the window then receives a null handle, and the defaults,
        // tooth settings and pixel size above are skipped.
        ShowImageView();
        bitWindow_->SetDibHandle(dib.release(), current_.get(), false, true);
        EnableImageCommands(true);
        mainToolbar_->setEnabled(true);
        unsetCursor();
        if (FocusNotes) imageNotes_->setFocus();
    } catch (const std::exception& e) {
        ShowErrorMsg(std::string("acceptimage exception: ") + e.what());
    }
}

void TInputFormMx::AcceptXrayImageMulti(HGLOBAL Block, HGLOBAL Preview, TDateTime Date, const std::string& Notes,
                                        const std::string& ToothPosition, const std::string& SourceId, int32_t Format,
                                        double PixelSize, double Shadow, double Highlight, double ContrastC,
                                        double Gamma, bool PreviewHasPixelSize)
{
    Log("InputForm: AcceptXrayImageMulti");
    // Both guards stand before the null check, so a preview that comes without an image is freed
    // as well.
    TBlockGuard block(Block);
    TBlockGuard preview(Preview);
    if (block.get() == nullptr) return;
    try {
        auto entry = std::make_unique<TPhotoDataWithImage>(TPhotoData::CreateEmpty(GlobalLangManager.get()));
        TPhotoData& photo = *entry->Photo;
        photo.ClinicId = current_->ClinicId;
        photo.PatientId = current_->PatientId;
        photo.CreatedTime = Date;
        photo.ImageFormat = Format;
        // Holds the decoded bitmap of a file entry. For a bitmap entry it stays empty, because
        // there `display` is the block itself and a second owner would free it twice.
        TBlockGuard ownDisplay(nullptr);
        HGLOBAL display = nullptr;
        if (Format == MxFormatImageFile) {
            // A gray JPEG is normalised by its lossless gray transform (other files stay).
            if (IsImageHandleGray(block.get())) {
                // The transform works on a handle variable and may exchange it. The guard changes
                // its handle only on success, by letting the old one go without freeing it.
                HGLOBAL gray = block.get();
                size_t size = 0;
                if (JpegTransformInPlace(gray, size)) {
                    block.release();
                    block.reset(gray);
                }
            }
            // The file itself is turned as the position's tooth entry says, losslessly.
            if (const TTooth* entry = ToothEntryOf(ToothPosition))
                for (const int32_t transform : JpegTransformsOfToothEntry(entry->Status.Rotation, entry->Status.Mirror))
                    if (HGLOBAL turned = JpegTransformed(block.get(), transform)) block.reset(turned);
            // Decoded after the turns, so the thumbnail and the pixel size are taken from the
            // image in its stored orientation.
            ownDisplay.reset(DecodedDib(block.get()));
            display = ownDisplay.get();
        } else {
            // A null result means there is no reduced version, and the block stays as it was
            // delivered.
            if (HGLOBAL gray = ReducedGrayDib(block.get())) block.reset(gray);
            if (const TTooth* entry = ToothEntryOf(ToothPosition)) {
                HGLOBAL turned = block.release();
                ConvertDibByToothEntry(turned, entry->Status.Rotation, entry->Status.Mirror);
                block.reset(turned);
            }
            // Set after the turn, since the turn may have replaced the handle.
            display = block.get();
        }
        photo.Notes = Notes;
        photo.SetFlag(PhotoFlagHasNotes, !Notes.empty());
        photo.ToothCodes = ToothPosition;
        photo.PocketIndex = UnclassifiedImageKind;
        // Numbering starts at 1 for an empty list and otherwise goes on. With Img-1 to Img-3
        // waiting and Img-2 deleted, the next is Img-4, so two waiting entries never share a name.
        multiImageCounter_ = entries_.empty() ? 1 : multiImageCounter_ + 1;
        photo.ImageId = orbenta::Format("Img-%d", multiImageCounter_);
        photo.SourceId = SourceId;
        // A preview that came along is used as the thumbnail; without one, a thumbnail is made
        // from the display bitmap at the configured width.
        HGLOBAL thumbnail = preview.get() != nullptr ? preview.release()
                                                     : ListThumbnailOf(display, host_.Settings().XrayThumbWidth);
        if (thumbnail != nullptr) photo.SetThumbnail(thumbnail, static_cast<int32_t>(GlobalSize(thumbnail)));
        if (PixelSize == 0) {
            photo.ReadPixelSizeFromDib(display, !PreviewHasPixelSize);
        } else {
            photo.Display.XMuPerD = photo.Display.YMuPerD = PixelSize;
        }
        photo.Display.Shadow = Shadow;
        photo.Display.Highlight = Highlight;
        photo.Display.ParmC = ContrastC;
        photo.Display.Gamma = Gamma;
        // The block moves into the entry here, after the thumbnail and pixel size have been read
        // through `display`, which may be the same handle.
        entry->SetImage(block.release());
        // The list control gets a plain pointer to the photo, while entries_ owns it. Moving the
        // owner into the vector does not move the photo, so the pointer stays valid; on removal
        // the list item has to go first.
        multiImgLb_->AddItem(entry->Photo.get());
        entries_.push_back(std::move(entry));
        multiImageItem_->setVisible(true);
        // One image on this road turns the multi-image mode on, so the following deliveries are
        // collected in the list as well.
        multiImageItem_->setChecked(true);
        multiImgPanel_->setVisible(true);
        AutoShowFirstEntry();
    } catch (const std::exception& e) {
        ShowErrorMsg(std::string("AcceptXrayImageMulti exception: ") + e.what());
    }
}

// ---- the multi-image list ----

void TInputFormMx::AutoShowFirstEntry()
{
    // Without auto-save, an entry opens by itself only if it is alone and has a tooth. With two
    // waiting, the user picks one; with auto-save on, the first is opened in any case.
    const bool oneWithTooth = entries_.size() == 1 && !entries_.front()->Photo->ToothCodes.empty();
    if (entries_.empty() || !(autoSaveEnabledItem_->isChecked() || oneWithTooth)) return;
    // Marks a change of the list's selection made by code rather than by the user; the entry is
    // then opened by the explicit call below.
    selectingEntry_ = true;
    multiImgLb_->SetItemIndex(0);
    selectingEntry_ = false;
    ShowMultiImage(0);
}

void TInputFormMx::ShowMultiImage(int Index)
{
    // Also covers -1, the index of a list with nothing selected.
    if (Index < 0 || Index >= MultiImageCount()) return;
    TPhotoDataWithImage& entry = *entries_[static_cast<size_t>(Index)];
    try {
        const TPhotoDisplayRecord& values = entry.Photo->Display;
        TPhotoDisplayRecord& display = current_->Display;
        display.XMuPerD = values.XMuPerD;
        display.YMuPerD = values.YMuPerD;
        display.ZoomFactor = values.ZoomFactor;
        display.Shadow = values.Shadow;
        display.Highlight = values.Highlight;
        display.ParmC = values.ParmC;
        display.Gamma = values.Gamma;
        const std::string teeth = entry.Photo->ToothCodes;
        // A tooth the user selected on the chart (by a click or by dropping the entry on it) wins
        // over the entry's own position, once the user agreed.
        const bool userSelected = toothStatusWnd_->isVisible() && CurrentToothEntry() != nullptr;
        const int32_t numbering = host_.Settings().DefToothNumberMode;
        if (userSelected && !teeth.empty() && !SameText(SelectedToothText(), teeth) &&
            AppMessageDlg(Format(GetLangStr(2021), fdi2externalLc(SelectedToothText(), numbering),
                                 fdi2externalLc(teeth, numbering)),
                          TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}, 0) != mrOk) {
            // A refusal shows nothing and drops the user's selection, so that opening the entry
            // again can go by its own position.
            SelectTeethByText("");
            return;
        }
        // The window gets a bitmap of its own in both cases. The entry's block stays untouched and
        // can still be stored as the original file.
        HGLOBAL dib = entry.Photo->ImageFormat == MxFormatImageFile ? DecodedDib(entry.Image) : CopyDibHandle(entry.Image);
        if (userSelected) {
            Log(Format("Override photodata fdi (%s) with user selected fdi", teeth));
        } else {
            SelectTeethByText(teeth);
            toothCodesEdit_->setText(QString::fromStdString(teeth));
            Log(Format("Selecting tooth from photodata fdi (%s)", teeth));
        }
        // The pixel size was copied above and is not read from the bitmap. An entry with a
        // position was already turned for its tooth on arrival, so it must not be turned again;
        // one without a position is turned now for the selected tooth.
        AcceptXrayImage(dib, false, false, true, entry.Photo->CreatedTime, entry.Photo->SourceId, teeth.empty());
        // The record takes over the entry's format; the entry keeps its block until it is stored.
        current_->ImageFormat = entry.Photo->ImageFormat;
        // Set last, because AcceptImage clears it. It tells InsertBtnClick and RotateMirror that
        // the image on view belongs to this entry.
        shownEntry_ = &entry;
    } catch (const std::exception& e) {
        ShowErrorMsg(std::string("AcceptXrayImageMulti exception: ") + e.what());
    }
}

void TInputFormMx::DeleteMiBtnClick()
{
    const int index = multiImgLb_->ItemIndex();
    if (index < 0 || index >= MultiImageCount()) return;
    const TPhotoData& photo = *entries_[static_cast<size_t>(index)]->Photo;
    std::string question = Format(GetLangStr(745), photo.ImageId);
    if (!photo.ToothCodes.empty()) question += ": " + photo.ToothCodes;
    if (AppMessageDlg(question, TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0) != mrYes) return;
    RemoveEntry(entries_[static_cast<size_t>(index)].get());
}

void TInputFormMx::RemoveEntry(TPhotoDataWithImage* Entry)
{
    // Searched by address, so an entry that is no longer in the list is ignored.
    const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const auto& E) { return E.get() == Entry; });
    if (found == entries_.end()) return;
    selectingEntry_ = true;
    // The selection is dropped and the item taken out before the entry is erased, because the list
    // control holds a pointer to the entry's photo.
    multiImgLb_->SetItemIndex(-1);
    multiImgLb_->RemoveItem(static_cast<int>(found - entries_.begin()));
    selectingEntry_ = false;
    entries_.erase(found);
    ShowChartView();
}

void TInputFormMx::ClearMultiImages()
{
    // The same order as in RemoveEntry: the control lets go of the photos before the entries that
    // own them are destroyed.
    multiImgLb_->Clear();
    if (shownEntry_ != nullptr) ShowChartView();
    entries_.clear();
}

void TInputFormMx::CloseImageBtnClick()
{
    if (!imagePanel_->isHidden()) ShowChartView();
}

// ---- image commands ----

void TInputFormMx::RotateMirror(int32_t Operation)
{
    if (!IsImageShown()) return;
    // Yields a new bitmap; null means the turn failed, and nothing has been changed up to here.
    HGLOBAL turned = RotateMirrorDib(ShownDib(), Operation, false);
    if (turned == nullptr) return;
    // These two operations exchange the axes, so the pixel sizes change places: 0.10 by 0.12
    // becomes 0.12 by 0.10. It is done before the window receives the record with the turned
    // bitmap.
    if (Operation == 3 || Operation == 5) std::swap(current_->Display.XMuPerD, current_->Display.YMuPerD);
    bitWindow_->SetDibHandle(turned, current_.get(), false, true);
    const int index = multiImgLb_->ItemIndex();
    // An image that is not the selected list entry is finished here: InsertBtnClick stores the
    // bitmap on view, which is already turned. The rest brings the entry's thumbnail, sizes and
    // block into line.
    if (shownEntry_ == nullptr || index < 0 || entries_[static_cast<size_t>(index)].get() != shownEntry_) return;
    TPhotoData& photo = *shownEntry_->Photo;
    if (photo.Thumbnail != nullptr) {
        if (HGLOBAL thumbnail = RotateMirrorDib(photo.Thumbnail, Operation, false))
            photo.SetThumbnail(thumbnail, static_cast<int32_t>(GlobalSize(thumbnail)));
    }
    if (Operation == 3 || Operation == 5) std::swap(photo.Display.XMuPerD, photo.Display.YMuPerD);
    // Taken out and put back, so that the new thumbnail is drawn.
    selectingEntry_ = true;
    multiImgLb_->RemoveItem(index);
    multiImgLb_->InsertItem(index, &photo);
    multiImgLb_->SetItemIndex(index);
    selectingEntry_ = false;
    // A JPEG entry is turned as a file and stays one, so it can still be stored without being
    // compressed again. JPEG 2000 files and plain bitmaps go on to the lines below.
    if (photo.ImageFormat == MxFormatImageFile && StoredKindOfImageFile(shownEntry_->Image) == StoredFormatJpeg) {
        if (HGLOBAL jpeg = JpegTransformed(shownEntry_->Image, JpegTransformOfOperation(Operation, false))) {
            shownEntry_->SetImage(jpeg);
            return;
        }
        // Edge blocks that cannot be turned losslessly: the turned pixels are kept instead.
        Log("InputForm: the JPEG image cannot be turned losslessly; its turned bitmap is kept");
    }
    // Entry and record must change together: with the format left at image file, InsertBtnClick
    // would look at the entry's block instead of the turned bitmap on view.
    photo.ImageFormat = MxFormatDib;
    current_->ImageFormat = MxFormatDib;
    shownEntry_->SetImage(CopyDibHandle(ShownDib()));
}

void TInputFormMx::CopyBtnClick()
{
    if (!IsImageShown()) return;
    // The bitmap as displayed goes to the clipboard, whereas saving uses the window's original
    // bitmap.
    const QImage image = DibHandleToBitmap(bitWindow_->GetDisplayedDib());
    if (image.isNull()) return;
    // Cleared only after the conversion succeeded, so a failed copy leaves the clipboard's content
    // alone.
    QGuiApplication::clipboard()->clear();
    QGuiApplication::clipboard()->setImage(image);
}

void TInputFormMx::UpdatePasteCommands()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    const bool image = data != nullptr && data->hasImage();
    for (QAction* paste : pasteCommands_) paste->setEnabled(image);
}

void TInputFormMx::PasteItemClick()
{
    const QImage image = QGuiApplication::clipboard()->image();
    if (image.isNull()) return;
    size_t size = 0;
    TBlockGuard dib(BitmapToDib(image, size));
    if (dib.get() == nullptr) return;
    // The result may be the same handle or a new one. If it is the same, the guard must let go; if
    // it is new, the guard frees the source bitmap on return.
    HGLOBAL normal = NormalizeDibHandle(dib.get());
    if (normal == nullptr) return;
    if (normal == dib.get()) dib.release();
    // The keeper is given the image first, because AcceptImage takes the handle over.
    if (TSaveLastImage* keeper = host_.LastImageKeeper()) keeper->SaveImage(normal, Now());
    // The date 0 leaves the date field empty, since the clipboard tells nothing about when the
    // image was taken.
    AcceptImage(normal, true, "", true, true, false, true, 0);
}

// ---- scanners ----

void TInputFormMx::ScannedImageArrived(HGLOBAL Dib, const std::string& SourceName)
{
    // Frees the scan if the date below is refused.
    TBlockGuard dib(Dib);
    // The waiting image is stored first, while the form's fields still describe it; the new scan
    // replaces them.
    SaveWaitingImage();
    const std::string dateText = dateEdit_->text().toStdString();
    TDateTime date = 0;
    // A scan is dated by the form's date field and not by the clock, so an unreadable date ends
    // the import.
    if (!ParseImageDate(dateText, date)) {
        AppMessageDlg(GetLangStr(196) + ": " + dateText, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
        return;
    }
    if (TSaveLastImage* keeper = host_.LastImageKeeper()) keeper->SaveImage(dib.get(), Now());
    LogTwainImport(patient_.ClinicID, TLogPatient{patient_.PatientID, patient_.PatientID}, SourceName);
    if (multiImageItem_->isChecked())
        AcceptXrayImageMulti(dib.release(), nullptr, date, {}, {}, {}, MxFormatDib, 0, 0, 1.0, 0, 0, false);
    else
        AcceptXrayImage(dib.release(), true, true, true, date, "", true);
}

// ---- files ----

void TInputFormMx::ImportItemClick()
{
    HGLOBAL dib = nullptr;
    TDateTime created = 0;
    if (!host_.SelectImportImage(dib, created) || dib == nullptr) return;
    // The image is kept here with its creation time, which is why AcceptImage is told not to write
    // a last-image file.
    if (TSaveLastImage* keeper = host_.LastImageKeeper()) keeper->SaveImage(dib, created);
    AcceptImage(dib, true, "", false, false, false, true, created);
}

bool TInputFormMx::ImportDroppedFile(const std::string& FileName)
{
    if (FileName.empty()) return false;
    TDateTime created = 0;
    int32_t kind = 0;
    HGLOBAL dib = host_.ReadImageFile(FileName, created, kind);
    if (dib == nullptr) return false;
    // Accepted like a chosen import, without default enhancement or a turn for the tooth, but the
    // last-image keeper is not involved.
    AcceptImage(dib, true, "", false, false, false, true, created);
    return true;
}

void TInputFormMx::dragEnterEvent(QDragEnterEvent* Event)
{
    // Without this acceptance Qt does not deliver the drop, so other content is turned away while
    // it is still being dragged.
    if (!DroppedFileName(Event->mimeData()).empty()) Event->acceptProposedAction();
}

void TInputFormMx::dropEvent(QDropEvent* Event)
{
    const std::string file = DroppedFileName(Event->mimeData());
    if (file.empty()) return;
    Event->acceptProposedAction();
    ImportDroppedFile(file);
}

bool TInputFormMx::ImportImageFile(HMXBLOCK& Image, int32_t& Format, TDateTime& Date)
{
    // Cleared first, so the caller finds null after a cancelled choice.
    Image = nullptr;
    HGLOBAL data = nullptr;
    int32_t kind = 0;
    if (!host_.SelectImportFile(data, kind, Date)) return false;
    // The caller receives a block of the other kind, so the content is copied and the file's own
    // memory is freed here.
    Image = MxBlockCopyOfGlobal(data);
    GlobalFree(data);
    // JPEG and JPEG 2000 pass on as files; every other kind is announced as a bitmap.
    Format = kind == StoredFormatJpeg || kind == StoredFormatJpeg2000 ? MxFormatImageFile : MxFormatDib;
    return Image != nullptr;
}

// ---- storing ----

TCompressionSetting TInputFormMx::PreparePhotoRecord(HGLOBAL Dib, TPhotoData& Record, TDateTime Date)
{
    // Without a bitmap the record is left alone and only the compression is determined.
    if (Dib != nullptr) {
        // A new record starts as a copy of the one on view. The patient's keys, notes, teeth and
        // doctor follow afterwards, so what the form shows at this moment wins over the copied
        // values.
        if (&Record != current_.get()) Record.Assign(*current_);
        Record.ClinicId = patient_.ClinicID;
        Record.PatientId = patient_.PatientID;
        TStringList notes;
        notes.SetText(imageNotes_->toPlainText().toStdString());
        Record.SetFromAcquisition("", toothCodesEdit_->text().toStdString(), Date, doctorEdit_->text().toStdString(),
                                  Dib, notes, Record.SourceId);
    }
    // A tooth entry with a compression of its own overrides the kind's.
    if (!useGlobalCompression_) return compressionOverride_;
    return CompressionOfImageKind(Record.PocketIndex, host_.ImageSettings());
}

void TInputFormMx::SaveWaitingImage()
{
    // The running timer is the sign that an image is waiting. It is stopped before the save, so it
    // cannot fire for the same image while a question is open.
    if (!autoSaveTimer_->isActive()) return;
    autoSaveTimer_->stop();
    InsertBtnClick();
}

void TInputFormMx::AutoSaveTick()
{
    autoSaveTimer_->stop();
    const int saved = savedCount_;
    InsertBtnClick();
    // A save that stored nothing (refused by the storage, a date that is no date) would fail
    // again at once: the entries wait for the user instead of a timer that never stops.
    if (savedCount_ == saved) return;
    // Goes on until the list is empty; the save may also have closed the form, and then the timer
    // must stay off.
    if (!entries_.empty() && autoSaveEnabledItem_->isChecked() && !closed_) autoSaveTimer_->start();
}

void TInputFormMx::RequestSaveImage(IXrayDeviceInstance*)
{
    // The button's state already includes the role and the saving lock, so a device's request
    // obeys the same limits as the user.
    if (insertBtn_->isEnabled() && IsImageShown()) InsertBtnClick();
}

void TInputFormMx::InsertBtnClick(bool AndClose)
{
    if (!saveItem_->isVisible() || savingDisabled_ || closed_) return;
    const std::string dateText = dateEdit_->text().toStdString();
    TDateTime date = 0;
    if (!ParseImageDate(dateText, date)) {
        AppMessageDlg(GetLangStr(196) + ": " + dateText, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
        return;
    }
    if (askImageDateItem_->isChecked() && !host_.AskImageDate(date)) return;

    // Remembered now, because the view returns to the chart before the entry is removed at the
    // end.
    TPhotoDataWithImage* entry = shownEntry_;
    TBlockGuard data(nullptr);
    TBlockGuard decoded(nullptr);
    int32_t kind = StoredFormatDib2;
    try {
        // A list entry kept as a JPEG or JPEG 2000 file is stored as it arrived.
        if (entry != nullptr && current_->ImageFormat == MxFormatImageFile && entry->Image != nullptr &&
            StoredKindOfImageFile(entry->Image) != 0) {
            // Decoding and the check of the kind come before TakeImage: if the decoder raises, the
            // entry still has its block and nothing is lost.
            decoded.reset(DecodedDib(entry->Image));
            kind = StoredKindOfImageFile(entry->Image);
            data.reset(entry->TakeImage());
            if (kind == StoredFormatJpeg) current_->Flags |= PhotoFlagJpegData;
        } else if (IsImageShown()) {
            // A copy is stored, so a refused save leaves the bitmap on view intact.
            data.reset(CopyDibHandle(ShownDib()));
        }
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
        return;
    }
    // The record is always prepared from a bitmap: the decoded one for a file, otherwise the very
    // block that is stored.
    HGLOBAL dib = decoded.get() != nullptr ? decoded.get() : data.get();
    if (dib == nullptr) return;

    std::unique_ptr<TPhotoData> record = TPhotoData::CreateEmpty(GlobalLangManager.get());
    const TCompressionSetting compression = PreparePhotoRecord(dib, *record, date);
    // Merged in after the record was prepared, which carries the JPEG flag set above into it.
    record->Flags |= current_->Flags;
    // Happens for the first stored image of the form; the mark is cleared only after a successful
    // store, so a refused first save leaves it pending.
    if (firstSavePending_ && host_.Settings().CloseImagesBeforeAcquire) host_.ClearImagesBeforeAcquire();
    const bool switchView = host_.Settings().OpenDefViewWhenAcquiring && openingMode_ != omFromTomoReference;
    HGLOBAL stored = data.get();
    const TPhotoData* storedRecord = record.get();  // the patient's list keeps it once stored
    if (!host_.StoreNewPhoto(record, stored, kind, compression, switchView)) {
        // The image stays with the form: a kept file goes back to its entry.
        if (entry != nullptr && entry->Image == nullptr) entry->SetImage(data.release());
        return;
    }
    data.release();  // the store's now
    firstSavePending_ = false;
    savedCount_++;
    savedValueLabel_->setText(QString::number(savedCount_));
    // The tomography reference dialog that opened the form refers to the image just stored.
    if (Taddtomorefform* tomoRef = Taddtomorefform::Active(); openingMode_ == omFromTomoReference && tomoRef != nullptr)
        tomoRef->SetStoredImage(IdKeyToInt(storedRecord->ImageId));
    ShowChartView();
    imageNotes_->clear();
    toothCodesEdit_->clear();
    // Only the entry that was stored leaves the list: an image of the single road leaves the
    // waiting entries alone.
    if (entry != nullptr) RemoveEntry(entry);
    // With entries still waiting, the save commands stay available.
    if (entries_.empty()) EnableSaving(false);
    // The remote module walks its own sequence.
    if (IXRayModule* module = Module(); module == nullptr || module->GetModuleName() != "Remote Xray")
        NextSequenceStep(autoAcquireItem_->isChecked());
    // Closing waits until no entry is left and the sequence has no current step, so "save and
    // close" with two images waiting stores one and stays open.
    if ((openingMode_ == omFromTomoReference || AndClose) && entries_.empty() && sequence_.Current() == nullptr) {
        done(QDialog::Accepted);
        return;
    }
    // With auto-save on, this opens the next entry and starts the timer again through
    // AcceptXrayImage, so the list is stored one by one.
    AutoShowFirstEntry();
}

}  // namespace orbenta
