/*
 * Connects the link form to the main window for one image. The entry function checks that there is
 * an image and an open patient, then builds a host around them and shows the form, which takes the
 * patient, the photo and the JPEG from that host. A result picture comes back through the same
 * host as a string, is copied to a global memory block and inserted as a new photo.
 */
#include "app/mainwindow/RovuduzeLinkEntry.h"

#include <cstring>

#include "app/images/ImageStoreHost.h"
#include "app/images/NewImageStore.h"
#include "app/mainwindow/ObWindow.h"
#include "cloud/rovuduze/RovuduzeLinkForm.h"
#include "cloud/rovuduze/RovuduzeLinkHost.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/ProgramSettings.h"
#include "imaging/codecs/StoredImageCodes.h"
#include "model/records/PatientData.h"
#include "model/records/PhotoData.h"
#include "platform/win/GlobalMemory.h"
#include "viewer/window/O3BitWnd.h"

namespace orbenta {

namespace {

// Holds references only, also to the StoredJpeg function itself, so it must not outlive the call
// of RunRovuduzeLinkEntry that creates it.
class TWindowRovuduzeHost : public IRovuduzeLinkHost {
public:
    TWindowRovuduzeHost(TObWindow& Window, const TPhotoData& Photo,
                        const std::function<std::optional<TLinkImage>()>& StoredJpeg)
        : window_(Window), photo_(Photo), storedJpeg_(StoredJpeg)
    {
    }
    const TPatientData& Patient() const override { return window_.CurrentPatient(); }
    const TPhotoData& Photo() const override { return photo_; }
    std::optional<std::string> LoadJpeg() override
    {
        // Called when the form asks for the image, not when the host is built. An empty result is
        // passed on as nullopt.
        std::optional<TLinkImage> image = storedJpeg_();
        if (!image) return std::nullopt;
        return std::move(image->Bytes);
    }
    bool StoreResultImage(std::unique_ptr<TPhotoData>& Record, const std::string& Jpeg) override
    {
        // The store takes the picture as a global memory handle, so the bytes are copied out of
        // the string. A failed allocation returns false before anything is inserted.
        HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, Jpeg.size());
        if (data == nullptr) return false;
        std::memcpy(GlobalLock(data), Jpeg.data(), Jpeg.size());
        // Unlocked before the handle is passed on, because this function no longer needs the
        // pointer.
        GlobalUnlock(data);
        IImageStoreHost& host = window_.ImageHost();
        const bool stored = InsertNewPhoto(host, Record, data, Jpeg.size(), StoredFormatJpeg, TCompressionSetting{},
                                           false, host.Settings().OpenDefViewWhenAcquiring, true, 0);
        // Once stored, the data belongs to the store (data is none then).
        if (data != nullptr) GlobalFree(data);
        // The result is kept in a variable so that the block can be released first when the insert
        // did not take it over.
        return stored;
    }

private:
    TObWindow& window_;
    const TPhotoData& photo_;
    const std::function<std::optional<TLinkImage>()>& storedJpeg_;
};

}  // namespace

void RunRovuduzeLinkEntry(TObWindow& Window, const std::function<std::optional<TLinkImage>()>& StoredJpeg)
{
    TO3BitmapWindow* imageWindow = Window.GetActiveImageWindow();
    // Without an image window, photo data or an open patient the function returns silently. The
    // host below dereferences the photo pointer, so this test must come first.
    if (imageWindow == nullptr || imageWindow->PhotoData() == nullptr || !Window.IsPatientOpen()) return;
    // Declared before the form that refers to it, so it is destroyed after the form.
    TWindowRovuduzeHost host(Window, *imageWindow->PhotoData(), StoredJpeg);
    TRovuduzeLinkForm form(&Window, host);
    form.SetLanguage(GlobalLangManager.get());
    form.ShowForImage();
}

}  // namespace orbenta
