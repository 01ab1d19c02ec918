// What a printer profile and the print-from-profile window need of the main window: the open
// patient and clinic, the patient's image list and its stored images, and the window's drag
// sources. Called on the GUI thread.
#pragma once

#include <QImage>
#include <QSize>

#include <string>
#include <vector>

class QMimeData;

namespace orbenta {

class TDentistData;
class TPatientData;
class TPhotoData;

class IPrinterProfileHost {
public:
    virtual ~IPrinterProfileHost() = default;
    virtual const TPatientData& ProfilePatient() = 0;
    virtual const TDentistData& ProfileClinic() = 0;
    // The open patient's images in list order.
    virtual std::vector<TPhotoData*> ProfilePatientImages() = 0;
    // The stored image, with its stored display settings applied when asked (raising when they
    // fail); a null image when it does not load.
    virtual QImage LoadProfileBitmap(TPhotoData& Photo, bool WithDisplaySettings) = 0;
    // The size the image takes in a cell of Cell pixels, keeping its calibrated proportions.
    virtual QSize FitProfileImage(const TPhotoData& Photo, QSize Image, QSize Cell) = 0;
    // The image's tooth codes in the configured numbering.
    virtual std::string ProfileToothCodes(const TPhotoData& Photo) = 0;
    // The image a drag from a status-view box, an image window or an image list carries; none
    // for other drags.
    virtual TPhotoData* ProfilePhotoOfDrag(const QMimeData& Data) = 0;
    // An OK error box.
    virtual void ShowProfileError(const std::string& Text) = 0;
    // The print-from-profile window closed.
    virtual void PrintFromProfileClosed() = 0;
};

}  // namespace orbenta
