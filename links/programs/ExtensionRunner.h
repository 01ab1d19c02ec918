// Running an entry of the extensions list: the checks its kind asks for (an open patient with a
// source ID, an image window with an image), then the link itself. The main window is the host.
// Links whose bodies this version does not carry say so through the host.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orbenta {

class TDezuzOvorLink;
class TExtension;
class TExtensionsList;
class TPatientData;
class TPhotoData;
class TSidexisLink;

// An image of the active image window handed to a link.
struct TLinkImage {
    // JPEG bytes; else a packed DIB (the displayed image) or a BMP file's bytes (the stored one).
    std::string Bytes;
    bool Jpeg = false;
    int32_t Width = 0;
    int32_t Height = 0;
    // A colour image, not an X-ray image.
    bool IsPhoto = false;
    // The window's record, valid while the entry runs.
    const TPhotoData* Photo = nullptr;
};

class IExtensionHost {
public:
    virtual ~IExtensionHost() = default;
    // The open patient's record; null when no patient is open.
    virtual const TPatientData* CurrentPatientData() const = 0;
    // The current clinic's ClinicID.
    virtual int32_t CurrentClinicId() const = 0;
    // The current clinic's name.
    virtual std::string CurrentClinicName() const = 0;
    // An active image window that shows an image.
    virtual bool HasActiveImage() const = 0;
    // A link this version does not carry was chosen.
    virtual void LinkNotInThisVersion(const std::string& LinkName) = 0;
    // A Shining 3D scanner entry with its selector; failures pass on to the runner.
    virtual void RunShining3DEntry(const std::string& Parameters) = 0;
    // A Dental Desktop web-service entry with its parameter ("case" or another) for the open
    // patient; failures pass on to the runner.
    virtual void RunDentalDesktopEntry(const std::string& Parameters) = 0;
    // The osteoporosis analysis of the active image window's image (which the runner checked).
    virtual void RunRovuduzeEntry() = 0;
    // The active image window's displayed image normalised to 8-bit grey or 24-bit colour, as
    // JPEG bytes (Jpeg) or a packed DIB; none without an image.
    virtual std::optional<TLinkImage> DisplayedImage(bool Jpeg) = 0;
    // The active image window's stored image without filters, as JPEG bytes (Jpeg) or a BMP file;
    // none when it does not load (the reason was shown).
    virtual std::optional<TLinkImage> StoredImage(bool Jpeg) = 0;
    // Empties the clipboard and sets each (format, bytes).
    virtual void SetClipboard(const std::vector<std::pair<std::string, std::string>>& Formats) = 0;
};

class TExtensionRunner {
public:
    explicit TExtensionRunner(IExtensionHost& Host);
    ~TExtensionRunner();

    // The entry behind the Index-th item of the Tools menu's extensions (ToolsMenu) or of the
    // context menu's, run; nothing beyond the last.
    void RunExtensionMenuItem(const TExtensionsList& List, int32_t Index, bool ToolsMenu);
    // Failures of the links are shown as errors; nothing passes to the caller.
    void RunExtension(const TExtension& Entry);

private:
    void Dispatch(const TExtension& Entry);
    bool NeedsPatient() const;
    bool NeedsImage() const;

    IExtensionHost& host_;
    // Made on the first Sidexis or DezuzOvor entry and kept for the run.
    std::unique_ptr<TSidexisLink> sidexis_;
    std::unique_ptr<TDezuzOvorLink> dezuzOvor_;
};

}  // namespace orbenta
