// The boundary between the program and its plug-ins (X-ray modules, CT drivers): what a plug-in
// asks of the running program, and how a plug-in library is found, checked and started.
//
// Libraries. A plug-in is a shared library in the program's library folder, loaded with dlopen
// (RTLD_NOW | RTLD_LOCAL) from that folder only. It carries its own static copy of the lower
// libraries (foundation, imaging...) and exports exactly two functions with C linkage:
//   int32_t ObPluginInterfaceVersion(void);
//       must return ObConfigLinkVersion; the program refuses any other number before it calls
//       anything else, so a library built against another form of these interfaces never runs.
//   orbenta::IInterface* ObCreatePlugin(orbenta::IConfigLink* Link);
//       the plug-in object with one reference for the caller, or nullptr when it cannot start.
//       The program asks it with QueryInterface for the interface of its kind (X-ray module, CT
//       driver) and releases it before the library is unloaded.
// Program and plug-ins are built with the same compiler and C++ library: texts are std::string in
// UTF-8, returned through out parameters.
//
// The link. The program owns one link object for the whole run; a plug-in keeps interface
// references only and releases them when it is shut down. IConfigLink is always there; the
// optional IConfigLink2 to IConfigLink7 are asked for with QueryInterface, and a plug-in works
// without them. Every answer reflects the program's state at the moment of the call. No
// operation throws. Everything is called on the program's main thread.
//
// Handles. Windows and modules are opaque handles (TObHandle): a plug-in may only hand them back
// to the program or use them as the parent of its own windows (a QWidget* in this program), and
// must not free them.
//
// Memory. Images cross as bytes (TConfigLinkImage): the program copies them during the call and
// the caller keeps its buffer, since the plug-in's memory blocks are its own copy's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Interface.h"

namespace orbenta {

struct ISaveLastImage;
struct IObSettingsMgr;

// Raised whenever an interface of this header changes its operations or their meaning.
inline constexpr int32_t ObConfigLinkVersion = 1;

using TObHandle = void*;

// A position code: a length byte and up to five characters.
struct TPositionCode {
    uint8_t Length;
    char Text[5];
};
inline constexpr int PositionCodeCount = 6;

// Image kinds a plug-in hands over.
inline constexpr int32_t ConfigLinkImageFile = 1;       // an image file's bytes (JPEG...)
inline constexpr int32_t ConfigLinkImageDib = 2;        // a packed DIB
inline constexpr int32_t ConfigLinkImageJpeg2000 = 4;  // a JPEG 2000 code stream

// One image handed to the program for the open patient.
struct TConfigLinkImage {
    const void* Data = nullptr;
    size_t Size = 0;
    int32_t Kind = ConfigLinkImageDib;
    double PixelSize = 0;         // micrometres; 0: as the image says
    TDateTime CreatedTime = 0;    // 0: now
    std::string ToothCodes;       // FDI codes separated by blanks; empty: position open
    std::string Notes;
};

// Buttons of MessageDialog, as bits: 1 << the button's place in the program's button order
// (Yes, No, OK, Cancel, Abort, Retry, Ignore, All, NoToAll, YesToAll, Help).
using TConfigLinkButtons = uint16_t;

struct IConfigLink : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{1CDF7206-E7A4-46A8-9891-5DC87E6F7210}");

    virtual void Reserved() = 0;
    // The codes of the image positions 57 to 62 (PAN, CEPH, OCCLU, OCCLL, TOMO, PAS); the same
    // table, refilled, on every call, valid while the link lives.
    virtual const TPositionCode* GetPositionCodes() = 0;
    virtual void GetReservedText(std::string& Text) = 0;
    virtual TObHandle GetMainInstance() = 0;
    virtual void GetUserIniFileName(std::string& Text) = 0;
    // The language code ("us", "de"...).
    virtual void GetLanguage(std::string& Text) = 0;
    // -1 before a clinic is chosen.
    virtual int32_t GetClinicID() = 0;
    // The open patient's key; empty without a patient.
    virtual void GetPatientID(std::string& Text) = 0;
    // The keeper of the last images; nullptr when there is none. Not reference counted.
    virtual void GetLastImagesKeeper(ISaveLastImage*& Keeper) = 0;
    virtual int32_t GetToothNumberMode() = 0;
    virtual TObHandle GetActiveWindow() = 0;
    // The program's message dialog; DlgType 0 warning, 1 error, 2 information, 3 confirmation,
    // 4 plain. The modal result of the button pressed.
    virtual int32_t MessageDialog(const std::string& Text, int32_t DlgType, int32_t HelpContext,
                                  TConfigLinkButtons Buttons) = 0;
    // A line in the program's log, in a log category; whether the log took it.
    virtual bool LogMessage(const std::string& Text, int32_t Category) = 0;
    virtual void LogReserved1() = 0;
    virtual void LogReserved2() = 0;
    virtual bool GetReservedFlag() = 0;
    // The owner of a plug-in's windows.
    virtual TObHandle GetApplicationHandle() = 0;
    virtual void GetLockFolder(std::string& Text) = 0;
    virtual void GetMainIniFileName(std::string& Text) = 0;
    // Progress and hints in the main window (or the start-up picture while it shows).
    virtual void StartProgress(int32_t Minimum, int32_t Maximum, int32_t Position) = 0;
    virtual void StepProgress(int32_t Delta) = 0;
    virtual void SetProgress(int32_t Position) = 0;
    virtual void EndProgress() = 0;
    virtual void ClearHint() = 0;
    virtual void ShowHint(const std::string& Text) = 0;
    // The shared server folder's "Config" folder, with a trailing delimiter.
    virtual void GetConfigFolder(std::string& Text) = 0;
    virtual TObHandle GetMainWindowHandle() = 0;
    // Hands an image over for the open patient (to an open X-ray input form, else straight into
    // the patient's images). Not 0 when it was taken.
    virtual int32_t SaveImage(const TConfigLinkImage& Image) = 0;
    virtual void StartAuto2DImport(const std::string& DeviceID) = 0;
    virtual void StopAuto2DImport() = 0;
    // Takes a new recording with the CT driver of that id; not 0 when it was started.
    virtual int32_t TakeRecording(const std::string& CtID, int32_t Parameter) = 0;
    virtual void WakeUpMainWindow() = 0;
    virtual void GetWorkplaceNamePattern(std::string& Text) = 0;
    virtual void GetWorkplaceName(std::string& Text) = 0;
    virtual void GetRoomNumber(std::string& Text) = 0;
    virtual bool GetXraySimulation() = 0;
    // Folders with a trailing delimiter.
    virtual void GetWorkFolder(std::string& Text) = 0;
    virtual void GetProgramFolder(std::string& Text) = 0;
    // The program's settings manager (with a reference for the caller); nullptr when there is none.
    virtual void GetSettingsManager(IObSettingsMgr*& Manager) = 0;
};

struct IConfigLink2 : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{EDD80CB3-BB63-404E-8550-5D9A830EBA94}");
    // <files folder>/<clinic id>/<patient id text> of the open patient; empty without one.
    virtual void GetPatientFolder(std::string& Text) = 0;
};

struct IConfigLink3 : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{CEA72F5F-6D43-4F6C-9466-E6CAFF627B52}");
    virtual void GetPatientIdText(std::string& Text) = 0;
};

struct IConfigLink4 : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{62AB802D-6BA5-4ED6-8784-AB2F5003F4C1}");
    // The current files folder: the clinic's own, else the storage's.
    virtual void GetDataFolder(std::string& Text) = 0;
};

struct IConfigLink5 : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{4AC7EBAF-9665-4250-B702-D27D68E61701}");
    // Kind: 1 X-ray, 2 colour, 3 implant, 4 ortho, 5 documents, 6 files, 8 CT recordings. 0 when
    // the user may not or the page cannot be shown.
    virtual int32_t SelectStatusView(int32_t Kind) = 0;
    virtual void RescanCtRecordings() = 0;
};

struct IConfigLink6 : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{25AAE5D5-B8CB-4C60-AC5D-5830FD77AD47}");
    virtual void GetClinicName(std::string& Text) = 0;
    virtual void GetClinicDescription(std::string& Text) = 0;
};

struct IConfigLink7 : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{ABCD605F-B2F7-4420-AACC-0824099FA33B}");
    virtual void GetFirstName(std::string& Text) = 0;
    virtual void GetLastName(std::string& Text) = 0;
    virtual TDateTime GetBirthDate() = 0;
    virtual void GetGender(std::string& Text) = 0;
    virtual void GetSsn(std::string& Text) = 0;
    virtual int32_t GetSsnFlag() = 0;
};

}  // namespace orbenta

extern "C" {
using TObPluginInterfaceVersion = int32_t (*)();
using TObCreatePlugin = orbenta::IInterface* (*)(orbenta::IConfigLink* Link);
}
