// Printing a patient's images without a printer profile: the image of the active window, the
// marked images of the main list or those collected in the print selection window, laid out two
// rows a page under a header of clinic and patient, or one image a sheet on the photo printer;
// and the photo printer's grey-ramp test page. A job runs on the main thread from the print
// dialog to the end of the document.
#pragma once

#include <QImage>
#include <QSize>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/log/LogFile.h"

class QPainter;
class QPrinter;

namespace orbenta {

class TPhotoData;
class TPrintCanvas;

// What the header says of the clinic and the open patient, as the host formats it.
struct TPrintPatientFacts {
    int32_t ClinicId = 0;
    TLogPatient LogPatient;
    std::string ClinicName;
    std::string ClinicDescription;
    std::string PatientCaption;
    std::string Ssn;
    std::string BirthDate;  // empty when the patient has none
    std::string Street;
    std::string Zip;
    std::string City;
    std::string Notes;  // lines separated by line breaks
};

// The program settings the prints follow.
struct TImagePrintSettings {
    bool PrintPatientNotes = false;
    bool PrintPhotoNotes = false;
    bool UsePrintLogo = false;
    std::string PrintLogoFile;
    std::string ProgramName = "Orbenta";
    std::string Today;  // the current date in the short date format
};

// What a print job needs of the main window.
class IImagePrintHost {
public:
    virtual ~IImagePrintHost() = default;
    virtual TPrintPatientFacts PatientFacts() = 0;
    virtual TImagePrintSettings PrintSettings() = 0;
    // The stored image with its display settings applied; a null image when it does not load
    // (the loader has told the user).
    virtual QImage LoadPrintBitmap(TPhotoData& Photo) = 0;
    // The size the image takes in a cell of Cell pixels, keeping its calibrated proportions.
    virtual QSize FitImageToCell(const TPhotoData& Photo, QSize Image, QSize Cell) = 0;
    // The image's tooth codes in the configured numbering.
    virtual std::string PrintedToothCodes(const TPhotoData& Photo) = 0;
    // The current patient's image with this id, or none.
    virtual TPhotoData* FindPatientImage(const std::string& ImageId) = 0;
    // The images a batch prints, in order: the print selection window's list while it exists,
    // else the marked images of the main list.
    virtual std::vector<TPhotoData*> BatchImages() = 0;
    // The main window's print dialog on Printer; false when the user cancelled it.
    virtual bool RunPrintDialog(QPrinter& Printer) = 0;
    // An OK message box.
    virtual void ShowError(const std::string& Text) = 0;
};

// Prints one image when ImageId is given, else the batch; Photo chooses the photo printer.
void PrintImages(IImagePrintHost& Host, const std::string& ImageId, int32_t VNumber, bool Photo);

// The job of PrintImages after its dialog, onto Printer (whose output is already chosen).
// Returns the images handed to PrintPhoto, in order.
std::vector<const TPhotoData*> PrintImagesOn(QPrinter& Printer, IImagePrintHost& Host, const std::string& ImageId,
                                             bool Photo);

// The grey ramp of 256 bands on the photo printer; nothing without a printer.
void PrintPhotoPrinterTestPage();
void PrintPhotoPrinterTestPageOn(QPrinter& Printer);

// What the user is told when the painter cannot begin on Printer (no such queue, no server).
std::string PrinterNotReadyText(const QPrinter& Printer);

// One document on its way to the printer, made before the painter begins on Printer: for a CUPS
// queue it notes the user's newest job there. End ends the painting; the answer is empty when the
// document reached its queue (or its file), else why not.
class TPrintDocument {
public:
    explicit TPrintDocument(const QPrinter& Printer);
    std::string End(QPainter& Painter);

private:
    std::string queue_;  // empty for a file
    int32_t newestJob_ = 0;
};

}  // namespace orbenta
