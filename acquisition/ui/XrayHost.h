// What the X-ray manager and its input form need of the main window and the program core.
// The main window implements it; a test may implement it too. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/storage_api/DbServiceConnections.h"
#include "platform/rtl/DateTime.h"
#include "platform/win/GlobalMemory.h"

class QWidget;

namespace orbenta {

class TPhotoData;
class TSaveLastImage;
class TCtViewMgrBase;
struct IAcquisitionMgr;
struct IConfigLink;
struct ISessionData;
struct TCompressionSetting;
struct TConfigLinkImage;
struct TProgramSettings;
struct TSharedImageSettings;

// The open patient as the form's image record takes it.
struct TInformPatient {
    int32_t ClinicID = 0;
    std::string PatientID;
    std::string FirstName;
    std::string LastName;
    // The name of the patient's clinic.
    std::string ClinicName;
    // The patient's id in the practice program that links to this one.
    std::string PatientLink;
    TDateTime BirthDate = 0;
    std::string Gender;
};

using TFootPedalHandler = std::function<void(uint32_t Bits)>;
// A scanned DIB (the receiver's from then on) and the name of the scanner source it came from.
using TScanReceiver = std::function<void(HGLOBAL Dib, const std::string& SourceName)>;

class IXrayHost {
public:
    virtual ~IXrayHost() = default;
    // The main window (the form's owner), or nullptr.
    virtual QWidget* MainWindow() = 0;
    // The program's configuration link every X-ray module library is started with (it outlives
    // the X-ray manager): the open patient, the last-images keeper, CT recordings. None where the
    // host has none; the libraries then get a neutral link.
    virtual IConfigLink* ModuleLink() { return nullptr; }
    virtual const TProgramSettings& Settings() = 0;
    virtual bool IsPatientOpen() = 0;
    virtual TInformPatient OpenPatient() = 0;
    // The open patient's caption as the user's rights allow.
    virtual std::string PatientCaption() = 0;
    // The user's role allows the numbered function; asks nothing, shows nothing.
    virtual bool IsFunctionAllowed(int32_t FunctionNumber) = 0;
    // The main window's foot-pedal handler becomes Handler; the one before is returned.
    virtual TFootPedalHandler ExchangeFootPedalHandler(TFootPedalHandler Handler) = 0;
    // After the form: the main window in its stay-on-top mode is made topmost again.
    virtual void RestoreStayOnTop() = 0;
    // The form is gone: the main window replicates the open patient when AutoReplicate is on.
    virtual void AutoReplicate() = 0;
    // The status bar's text (an empty text clears it).
    virtual void ShowStatusText(const std::string& Text) = 0;
    // The storage's X-ray device configuration; none when the storage keeps none.
    virtual IntfPtr<IO3DbMxSettingsConnection> DbXraySettings() = 0;
    // This workstation's session (place and user), for the stored binding.
    virtual ISessionData* Session() = 0;
    // The image settings shared by the practice (compression by image kind, enhancement).
    virtual const TSharedImageSettings& ImageSettings() = 0;
    // Stores the record and its image (Kind: the stored form of Data) as a new image of the open
    // patient with the program's new-image store; on success the store owns Data and Record.
    // Errors were shown; false leaves both with the caller.
    virtual bool StoreNewPhoto(std::unique_ptr<TPhotoData>& Record, HGLOBAL& Data, int32_t Kind,
                               const TCompressionSetting& Compression, bool SwitchStatusView) = 0;
    // Stores an image a module handed over through the configuration link for the open patient;
    // false when nothing was stored (the reason shown).
    virtual bool StoreHandedOverImage(const TConfigLinkImage& Image) = 0;
    // Reads an image file as a DIB with the program's image file reader; none after the error box.
    virtual HGLOBAL ReadImageFile(const std::string& FileName, TDateTime& Created, int32_t& Kind) = 0;
    // The program's image import dialog and its load: false when cancelled or nothing was read.
    // Data (the caller's) is the file's bytes for JPEG and JPEG 2000 files (Kind says which), else
    // a DIB.
    virtual bool SelectImportFile(HGLOBAL& Data, int32_t& Kind, TDateTime& Created) = 0;
    // The same dialog for the form's import command, opened in the folder of the last import
    // (which it remembers); Dib (the caller's) is the file's picture.
    virtual bool SelectImportImage(HGLOBAL& Dib, TDateTime& Created) = 0;
    // The keeper of the last acquired images; none when the program keeps none.
    virtual TSaveLastImage* LastImageKeeper() = 0;
    // The date dialog (text 1253), asked again until it reads as a date; false when cancelled.
    virtual bool AskImageDate(TDateTime& Date) = 0;
    // Before the first image a form stores: the main window's comparison area is emptied and
    // takes the start-up layout.
    virtual void ClearImagesBeforeAcquire() = 0;
    // A command for the X-ray helper program over the program's link to it ("BrOffset=-25").
    virtual void SendToXrayHelper(const std::string& Text) = 0;
    // The program's help at a help context (0: the help's default topic).
    virtual void ShowHelp(int32_t HelpContext) = 0;
    // The program's X-ray settings, opened once the form that asks for them has closed.
    virtual void OpenXraySettingsLater() {}

    // ---- the CT 2D images the input form imports ----
    // The main window's CT view manager: its drivers and the open patient's key for them; none
    // when the program has none.
    virtual TCtViewMgrBase* CtViewManager() { return nullptr; }
    // Scanner and video sources started from the input form's tooth chart.
    // Starts a scan for the open patient with the program's scanner definition of that name
    // (letter case ignored); false when no definition has it or nothing was started.
    virtual bool ScanWithDefinition(const std::string& Name) = 0;
    // Opens the current scanner source, as the program's scan command does.
    virtual void OpenScannerSource() = 0;
    // Opens the video source, as the program's video command does.
    virtual void OpenVideoSource() = 0;

    // ---- the input form's own scanner entries ----
    // The captions of the scanner profiles offered in the input form, in the program's order; none
    // where the host has no scanners.
    virtual std::vector<std::string> InputFormScanProfiles() { return {}; }
    // Starts a scan with the input form's profile at Index; each scanned image comes to Receiver,
    // which owns it from then on. False when nothing was started.
    virtual bool StartInputFormScan(int32_t /*Index*/, TScanReceiver /*Receiver*/) { return false; }
    // The form goes: its scans no longer come to it and an open scanner window is closed (the
    // scanner stays open).
    virtual void EndInputFormScans() {}

    // ---- the stored X-ray driver configurations offered as sources of the form ----
    // Each stored configuration of a still-image driver by its display name, in stored order; none
    // where the host has no driver packages.
    virtual std::vector<std::string> InputFormDriverSources() { return {}; }
    // The modalities of the acquire buttons the driver of source Index declares, in its order and
    // each once; none when it declares none or cannot be loaded.
    virtual std::vector<std::string> InputFormDriverSourceModalities(int32_t /*Index*/) { return {}; }
    // The driver of source Index, holding its configuration, acquires for Mgr with its dialog over
    // Form; false when it did not run (the reason shown).
    virtual bool AcquireFromDriverSource(int32_t /*Index*/, QWidget* /*Form*/, IAcquisitionMgr* /*Mgr*/) { return false; }

    // The tooth chart's patient dentition and the program's tooth numbering; a host without a
    // patient record or program settings keeps these defaults.
    // The open patient's dentition flag: true for primary teeth.
    virtual bool PatientPrimaryDentition() { return false; }
    // The open patient's flag becomes Primary: the patient record is saved and the main window's
    // dentition items follow.
    virtual void SetPatientDentition(bool /*Primary*/) {}
    // Stores System (0 FDI, 1 USA, 2 Danish, 3 British) as the program's tooth numbering.
    virtual void SetDefToothNumberMode(int32_t /*System*/) {}
};

}  // namespace orbenta
