// The import run of the image import dialog: every selected file in list order becomes a stored
// image of the open patient (or, for a file that is no image, a file of the patient's file
// database). A file that cannot be read, turned or stored is reported by its name and the run goes
// on with the next; the user's Cancel, a refused date question and a source that must stay end it
// between files. A source file is deleted only once its image is committed.
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QToolButton>

#include <exception>

#include "exchange/import/FolderWatch.h"
#include "exchange/import/ImportForm.h"
#include "exchange/import/ImportFormHost.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/util/CursorStack.h"
#include "imaging/dib/DibUtils.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "viewer/window/O3BitWnd.h"

namespace orbenta {

namespace {

constexpr int32_t ImportKindJpeg = 1;
constexpr int32_t ImportKindDib = 2;
constexpr int32_t ImportKindJpeg2000 = 4;

bool ConfirmImport(const std::string& Text)
{
    return AppMessageDlg(Text, TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0) == mrYes;
}

}  // namespace

void TImportForm::ImportBtnClick()
{
    if (running_ || reloading_) return;
    const std::vector<int32_t> rows = SelectedRows();
    const bool deleteAfter = deleteFileCk_->isChecked();
    if (deleteAfter && !ConfirmImport(GetLangStr(659))) return;
    StopWatching();
    running_ = true;
    QProgressDialog progress(this);
    progress.setObjectName("ImportProgress");
    progress.setWindowTitle(windowTitle());
    progress.setCancelButtonText(QString::fromStdString(GetLangStr(119)));
    progress.setRange(0, static_cast<int>(rows.size()));
    progress.setMinimumDuration(0);
    progress.setWindowModality(Qt::WindowModal);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    try {
        int done = 0;
        for (const int32_t row : rows) {
            // Cancel is looked at between files: a file once begun is finished.
            progress.setValue(done);
            if (progress.wasCanceled()) break;
            const TImportFileItem item = items_[static_cast<size_t>(row)];
            progress.setLabelText(QString::fromStdString(item.Name));
            list_->setCurrentRow(row, QItemSelectionModel::NoUpdate);
            list_->repaint();
            bool imported = false;
            bool goOn = ImportOneFile(item, imported);
            if (imported && deleteAfter && !DeleteSourceFile(item)) goOn = false;
            if (imported) list_->item(row)->setSelected(false);
            ++done;
            if (!goOn) break;
        }
        progress.setValue(done);
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
    }
    progress.close();
    running_ = false;
    if (deleteAfter) ReloadFileList();
    ChoosePreviewItem();
    StartWatching();
    if (items_.empty() && closeWhenDoneCk_->isChecked()) reject();
}

bool TImportForm::ImportOneFile(const TImportFileItem& Item, bool& Imported)
{
    Imported = false;
    if (!IsImportableImageExt(AnsiLowerCase(ExtractFileExt(Item.Name)))) return ImportToFileDatabase(Item, Imported);
    TDateTime date = 0;
    int32_t kind = 0;
    HGLOBAL block = LoadItemImage(Item, recompressItem_->isChecked(), date, kind);
    // Unreadable: the load said why, naming the file; the others are still imported.
    if (block == nullptr) return true;
    if (askDateCk_->isChecked()) {
        if (!host_.IsFunctionAllowed(RoleFuncImageDateOverride, false) || !host_.InputDateTime(GetLangStr(853), date)) {
            GlobalFree(block);
            return false;
        }
    }
    host_.KeepLastImage(block, kind, date);
    const TImportOrientation orientation = Orientation();
    if (kind == ImportKindJpeg) {
        HGLOBAL turned = nullptr;
        size_t turnedSize = 0;
        PushHourGlass();
        const bool ok = TransformImportJpeg(block, orientation, turned, turnedSize);
        PopCursor();
        if (!ok) {
            GlobalFree(block);
            ShowErrorMsg("Fatal error performing lossless jpeg rotation/mirror.\r\n\r\n" + Item.Name);
            return true;
        }
        if (turned != block) {
            GlobalFree(block);
            block = turned;
        }
    } else if (kind == ImportKindDib) {
        ApplyOrientationToDib(block, orientation);
    } else if (kind == ImportKindJpeg2000 && orientation.Any()) {
        GlobalFree(block);
        ShowErrorMsg("Error: unable to rotate/mirror this file type without using recompression.");
        return false;
    }
    const std::string source = IsFileSystemFolder() ? FullPath(Item) : Item.Name;
    if (!host_.InsertPhoto(block, kind, date, toothPosEdit_->text().toStdString(), notesEdit_->text().toStdString(),
                           source))
        return true;
    host_.LogFileImport(Item.Key);
    // The tooth positions belong to the first image; the notes to all of them.
    toothPosEdit_->clear();
    Imported = true;
    return true;
}

bool TImportForm::ImportToFileDatabase(const TImportFileItem& Item, bool& Imported)
{
    if (!ConfirmImport(GetLangStr(966))) return true;
    bool copied = false;
    if (IsFileSystemFolder()) {
        copied = host_.CopyToFileDatabase(FullPath(Item));
    } else if (device_) {
        // A device file has no path: its copy in the temporary folder is copied in.
        try {
            ReadDeviceFileThroughTemp(*device_, Item.Device, [&](const std::string& TempFile) {
                copied = host_.CopyToFileDatabase(TempFile);
            });
        } catch (const std::exception& e) {
            ShowErrorMsg(e.what());
        }
    }
    Imported = copied;
    return copied;
}

}  // namespace orbenta
