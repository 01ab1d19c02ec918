/*
 * Puts the outside-program links into the main window's menus and supplies what a started link
 * asks of the window. Settings come first: they fill the shared ExtensionsList, the built-in links
 * are added to it, and both menus are then rebuilt from it. A click finds its item's position at
 * that moment and passes it to the commands object, from where it comes back to the runner. The
 * runner calls this object for the patient, the clinic and the image, which is either the one
 * displayed or the one in the store.
 */
#include "app/mainwindow/ObWindowExtensions.h"

#include <cstdlib>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>

#include "app/images/StoredImageOps.h"
#include "app/mainwindow/ObWindow.h"
#include "app/mainwindow/ObWindowCloudAnalysis.h"
#include "app/mainwindow/ObWindowInference.h"
#include "app/mainwindow/PatientToolCommands.h"
#include "app/mainwindow/RovuduzeLinkEntry.h"
#include "app/mainwindow/ScannerLinkEntry.h"
#include "cloud/dentaldesktop/ThreeShapeLinkForm.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "imaging/codecs/DibCompression.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/dib/DibUtils.h"
#include "imaging/dib/ImageFileHelpers.h"
#include "links/programs/Extensions.h"
#include "model/records/DentistData.h"
#include "model/records/PatientData.h"
#include "model/records/PhotoData.h"
#include "platform/rtl/IniFiles.h"
#include "viewer/ui/MainStatusBarManager.h"
#include "viewer/window/O3BitWnd.h"

namespace orbenta {

namespace {

// The DIB's bytes, its width and height and whether it is a colour image.
void TakeDibInto(HGLOBAL Dib, TLinkImage& Image, bool KeepBytes)
{
    // A block that cannot be locked leaves Image as it was, with no bytes, which the callers turn
    // into no image.
    const TLockedDib dib(Dib);
    if (!dib || dib.Info() == nullptr) return;
    Image.Width = dib.Info()->biWidth;
    // A DIB stored top row first has a negative height: -600 becomes 600 here.
    Image.Height = std::abs(dib.Info()->biHeight);
    // Up to 8 bits per pixel counts as no photo, so a greyscale X-ray gives false and a 24-bit
    // picture true.
    Image.IsPhoto = dib.Info()->biBitCount > 8;
    if (KeepBytes) Image.Bytes.assign(static_cast<const char*>(dib.Dib()), static_cast<size_t>(DibTotalSize(dib.Dib())));
}

}  // namespace

TObWindowExtensions::TObWindowExtensions(TObWindow& Window, TPatientToolCommands& Commands)
    : window_(Window), commands_(Commands), runner_(*this)
{
    QAction* separator = ToolsMenu().addSeparator();
    separator->setObjectName("ExtensionsSep");
    // Without the thumbnails' menu contextTools_ stays null, which is why later uses of it test
    // for null first.
    if (auto* photoList = window_.findChild<QMenu*>("PhotoLbPopupMenu")) {
        contextTools_ = new QMenu(QString::fromStdString(GetLangStr(27)).remove('&'), photoList);
        contextTools_->setObjectName("FlbToolsMenu");
        QAction* item = photoList->insertMenu(photoList->findChild<QAction*>("FlbWhatsThisItem"), contextTools_);
        item->setObjectName("FlbToolsMenu");
        // The submenu has no entries yet; RebuildMenus shows it once the list gives it one.
        item->setVisible(false);
    }
}

TObWindowExtensions::~TObWindowExtensions() = default;

// The window must have a menu of this name before this object is made, since the constructor
// already dereferences the result.
QMenu& TObWindowExtensions::ToolsMenu() const { return *window_.findChild<QMenu*>("ToolsMenu"); }

void TObWindowExtensions::LoadAndApply()
{
    // Without settings (a window on its own, as some tests make it) the list stays empty.
    if (ObSettingsMgr == nullptr) return ApplyExternalLinkSettings();
    // A failure is shown and the work goes on, so the menus are still built from what the list
    // holds.
    try {
        LoadExtensions();
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
    }
    ApplyExternalLinkSettings();
}

void TObWindowExtensions::ApplyExternalLinkSettings()
{
    // RebuildMenus dereferences the list, so an empty one is made when nothing was loaded.
    if (!ExtensionsList) ExtensionsList = std::make_unique<TExtensionsList>();
    if (ObSettingsMgr != nullptr) {
        // The built-in links and the inference settings have a try block each, so that a failure
        // in one is shown and does not stop the other or the rebuilding of the menus.
        try {
            const std::unique_ptr<TCustomIniFile> settings = OpenExtensionSettings();
            AddBuiltInLinks(*ExtensionsList, BuiltInLinksOf(ExternalLinkSwitches), *settings);
        } catch (const std::exception& e) {
            ShowErrorMsg(e.what());
        }
        if (TObWindowCloudAnalysis* cloud = window_.CloudAnalysis())
            cloud->ApplyLinkSettings(ExternalLinkSwitches.EnableSecondOpinionLink);
        try {
            window_.Inference().ApplyLinkSettings(ExternalLinkSwitches.EnableRovuduzeInferenceLink);
        } catch (const std::exception& e) {
            ShowErrorMsg(e.what());
        }
    }
    RebuildMenus();
}

void TObWindowExtensions::RebuildMenus()
{
    QMenu& tools = ToolsMenu();
    const QList<QAction*> items = tools.actions();
    const qsizetype separator = items.indexOf(tools.findChild<QAction*>("ExtensionsSep"));
    // Runs from the end so that the remaining indexes stay valid. With five actions and the
    // separator at 2, it deletes 4 and then 3 and keeps the separator and all before it.
    for (qsizetype i = items.size() - 1; i > separator; --i) {
        tools.removeAction(items[i]);
        delete items[i];
    }
    if (contextTools_ != nullptr) contextTools_->clear();
    for (int i = 0; i < ExtensionsList->Count(); ++i) {
        const TExtension& entry = ExtensionsList->Extension(i);
        const QString caption = QString::fromStdString(entry.Name);
        if (entry.OnToolsMenu()) {
            QAction* item = tools.addAction(caption);
            item->setObjectName("ExtensionItem");
            if (!entry.ShortCut.empty()) item->setShortcut(QKeySequence(QString::fromStdString(entry.ShortCut)));
            QObject::connect(item, &QAction::triggered, &window_, [this, item] {
                const QList<QAction*> now = ToolsMenu().actions();
                // The position is looked up at the click, not captured. With the separator at 4,
                // the first extension is passed as 5 and 4. It counts the items of this menu, not
                // the entries of ExtensionsList, some of which may be missing here.
                commands_.ExtensionItemClick(
                    static_cast<int32_t>(now.indexOf(item)),
                    static_cast<int32_t>(now.indexOf(ToolsMenu().findChild<QAction*>("ExtensionsSep"))));
            });
        }
        if (entry.OnContextMenu() && contextTools_ != nullptr) {
            QAction* item = contextTools_->addAction(caption);
            item->setObjectName("FlbExtensionItem");
            QObject::connect(item, &QAction::triggered, &window_, [this, item] {
                // The submenu has no separator before its entries, so the position alone is enough
                // and starts at 0.
                commands_.PhotoListToolItemClick(
                    static_cast<int32_t>(contextTools_->actions().indexOf(item)));
            });
        }
    }
    if (contextTools_ != nullptr) contextTools_->menuAction()->setVisible(!contextTools_->isEmpty());
    // Newly made actions are enabled by default, so the state for the open or missing patient has
    // to be applied again.
    UpdateExtensionsMenu();
}

void TObWindowExtensions::UpdateExtensionsMenu()
{
    QMenu& tools = ToolsMenu();
    const QList<QAction*> items = tools.actions();
    const bool open = window_.IsPatientOpen();
    // A missing separator gives -1 and the loop does not run, which leaves the window's own Tools
    // items alone.
    for (qsizetype i = items.indexOf(tools.findChild<QAction*>("ExtensionsSep")); i >= 0 && i < items.size(); ++i)
        items[i]->setEnabled(open);
}

void TObWindowExtensions::RunExtensionMenuItem(int32_t Index, bool ToolsMenu)
{
    if (ExtensionsList) runner_.RunExtensionMenuItem(*ExtensionsList, Index, ToolsMenu);
}

const TPatientData* TObWindowExtensions::CurrentPatientData() const
{
    return window_.IsPatientOpen() ? &window_.CurrentPatient() : nullptr;
}

int32_t TObWindowExtensions::CurrentClinicId() const { return window_.CurrentClinic().ClinicID; }

std::string TObWindowExtensions::CurrentClinicName() const { return window_.CurrentClinic().ClinicName; }

// Tells only that there is an active image window; DisplayedImage and StoredImage also check that
// it holds an image record.
bool TObWindowExtensions::HasActiveImage() const { return window_.GetActiveImageWindow() != nullptr; }

void TObWindowExtensions::LinkNotInThisVersion(const std::string& LinkName)
{
    window_.StatusBarManager().SetStatusText(LinkName + ": this link is not part of this version yet.");
}

void TObWindowExtensions::RunShining3DEntry(const std::string& Parameters)
{
    RunShining3DLinkEntry(window_, Parameters);
}

void TObWindowExtensions::RunDentalDesktopEntry(const std::string& Parameters)
{
    TThreeShapeLinkPatient patient;
    // The values are assigned by position and must keep the order of the struct's fields. Without
    // a patient the entry gets the default record.
    if (const TPatientData* p = CurrentPatientData())
        patient = {p->PatientSrcID, p->FirstName, p->LastName, p->Ssn, p->BirthDate};
    RunThreeShapeLinkEntry(&window_, Parameters, patient);
}

void TObWindowExtensions::RunRovuduzeEntry()
{
    // The image is fetched when the link entry calls the function, not before.
    RunRovuduzeLinkEntry(window_, [this] { return StoredImage(true); });
}

std::optional<TLinkImage> TObWindowExtensions::DisplayedImage(bool Jpeg)
{
    TO3BitmapWindow* window = window_.GetActiveImageWindow();
    if (window == nullptr || window->PhotoData() == nullptr || window->GetDisplayedDib() == nullptr) return std::nullopt;
    // Normalising hands back the window's own block when it is normal already: the link gets a copy.
    size_t size = 0;
    const HGLOBAL shown = window->GetDisplayedDib();
    HGLOBAL normal = NormalizeDib(shown, size);
    // Without the copy, the GlobalFree further down would release the block the window is still
    // showing.
    if (normal == shown) normal = CopyDibHandle(shown);
    if (normal == nullptr) return std::nullopt;
    TLinkImage image;
    image.Photo = window->PhotoData();
    TakeDibInto(normal, image, !Jpeg);
    if (Jpeg) {
        // A failed encoding leaves Bytes empty, so the method ends with no image rather than with
        // one that has only a size.
        const TStoredImageBlock jpeg = EncodeDibAs(TargetJpeg, *window->PhotoData(), normal);
        if (jpeg.Data != nullptr) {
            image.Bytes.assign(static_cast<const char*>(GlobalLock(jpeg.Data)), jpeg.Size);
            GlobalUnlock(jpeg.Data);
            GlobalFree(jpeg.Data);
        }
        image.Jpeg = true;
    }
    GlobalFree(normal);
    if (image.Bytes.empty()) return std::nullopt;
    return image;
}

std::optional<TLinkImage> TObWindowExtensions::StoredImage(bool Jpeg)
{
    TO3BitmapWindow* window = window_.GetActiveImageWindow();
    if (window == nullptr || window->PhotoData() == nullptr || !window_.IsPatientOpen()) return std::nullopt;
    TPhotoData& photo = *window->PhotoData();
    TStoredImageBlock block;
    int32_t storedKind = -1;
    if (!LoadPhotoImage(window_.ImageHost(), window_.CurrentClinic().ClinicID, window_.CurrentPatient().PatientID,
                        photo, Jpeg ? TargetJpeg : TargetDib, false, block, storedKind))
        return std::nullopt;
    TLinkImage image;
    image.Photo = &photo;
    image.Jpeg = Jpeg;
    if (Jpeg) {
        image.Bytes.assign(static_cast<const char*>(GlobalLock(block.Data)), block.Size);
        GlobalUnlock(block.Data);
        // The size in pixels comes from the picture itself.
        HGLOBAL dib = nullptr;
        size_t dibSize = 0;
        // If the picture cannot be expanded, its bytes are still handed over, with the size left
        // at its default.
        if (GetExpandedDib(0, block.Data, block.Size, dibSize, 1, dib, true, 1)) {
            TakeDibInto(dib, image, false);
            GlobalFree(dib);
        }
    } else {
        TakeDibInto(block.Data, image, false);
        // The bytes come from DibToBitmapFileBytes, whereas DisplayedImage hands out the plain DIB
        // when no JPEG is asked for.
        image.Bytes = DibToBitmapFileBytes(block.Data);
    }
    GlobalFree(block.Data);
    if (image.Bytes.empty()) return std::nullopt;
    return image;
}

void TObWindowExtensions::SetClipboard(const std::vector<std::pair<std::string, std::string>>& Formats)
{
    auto* data = new QMimeData;
    // All formats go into one data object because setting the clipboard replaces what it held. The
    // explicit length keeps zero bytes inside the data.
    for (const auto& [format, bytes] : Formats)
        data->setData(QString::fromStdString(format), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    // The clipboard takes ownership of the data object, so it must not be deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
}

}  // namespace orbenta
