// Sending the images listed in the e-mail and export selection: as single image files by the mail
// method of the options (or as a C-takt referral), or as a transport package saved to a file or
// mailed. The selection window provides the patient, the list, its subject and note and the
// export of the listed images (ISendImagesHost); these functions ask, send, log and clean up.
// Main thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "exchange/mail/MailBody.h"

class QWidget;

namespace orbenta {

class TDentistData;
class TEMailOptions;
class TEmailEntry;
class TPatientData;
class TPatientPkg;
class TPhotoTransport;

// One listed image exported for a mail.
struct TExportedImage {
    std::string Spec;  // "display name|path" of a file in the private temporary folder
    std::string ImageKey;
    int32_t ImageNo = 0;
    TMailBodyImage Text;
};

// One listed image by its key and the name the user knows it by.
struct TListedImageName {
    std::string ImageKey;
    std::string DisplayId;
};

class ISendImagesHost {
public:
    virtual ~ISendImagesHost() = default;
    virtual bool IsPatientOpen() = 0;
    virtual const TPatientData& Patient() = 0;
    // The patient as the user's rights let the caption show it.
    virtual std::string PatientCaption() = 0;
    virtual const TDentistData& Clinic() = 0;
    virtual int32_t ClinicID() = 0;
    virtual std::string Subject() = 0;
    virtual std::string Note() = 0;
    virtual size_t ImageCount() = 0;
    // The listed images, in list order.
    virtual std::vector<TListedImageName> ListedImages() = 0;
    // The listed images as JPEG files with random names in the mail hand-over folder (filtered:
    // as displayed); an image that fails is reported and missing from the answer.
    virtual std::vector<TExportedImage> ExportListedImages(bool Filtered) = 0;
    // Adds the listed images to Package, from the last to the first.
    virtual void AddListedImages(TPatientPkg& Package) = 0;
    // The save dialog of a package file; none when the user cancelled.
    virtual std::optional<std::string> AskPackageFileName() = 0;
    // The program language's primary language number, the program's name and version.
    virtual int32_t PrimaryLanguage() = 0;
    virtual std::string ProgramNameAndVersion() = 0;
    // Whether the user is told that the mail program took the mail over (message 498).
    virtual bool InformWhenHandedOver() = 0;
    virtual QWidget* Window() = 0;
    // The send succeeded: the selection closes.
    virtual void Close() = 0;
};

// Where the selection sends to: the chosen entry (or none), the address book's default entry (or
// none) and the mail options.
struct TSendTarget {
    const TEmailEntry* Entry = nullptr;
    const TEmailEntry* DefaultEntry = nullptr;
    const TEMailOptions* Options = nullptr;
};

// The question before a send; Count images, with a line break before the recipient for packages.
std::string SendConfirmationText(const std::string& PatientCaption, size_t Count, const TEmailEntry* Entry,
                                 bool Package);
// Whether the question is skipped: the outside program, a C-takt entry, no entry, or the mail
// program's own send window.
bool SkipsSendConfirmation(const TEmailEntry* Entry, const TEMailOptions& Options);

// Each of these says why when it fails (also when a file cannot be written) and leaves the
// selection as it is.
// The listed images as single files: nothing is sent when none could be exported. True when sent
// (the selection is then closed).
bool SendSingleFiles(ISendImagesHost& Host, const TSendTarget& Target, bool Filtered);
// A package of the patient and the listed images, saved to a file (ToDisk) or mailed. True when
// saved or sent (the selection is then closed).
bool SendTransportPackage(ISendImagesHost& Host, const TSendTarget& Target, bool ToDisk);
// The package of SendTransportPackage written to Path; true when written.
bool WritePackageToFile(ISendImagesHost& Host, const TSendTarget& Target, const std::string& Path);

}  // namespace orbenta
