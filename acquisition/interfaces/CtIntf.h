// The CT driver boundary: a CT driver library exports CreateDriver and DestroyDriver and hands the
// host one ICtDriver. Recordings (ICtRecording) are the host's objects; a driver makes them
// through the collector it gets for one scan and must not keep the collector.
//
// Order of calls: CreateDriver, GetInterfaceVersion (CtInterfaceVersion, else the library is
// refused), then any calls; at the end the host releases the driver, calls DestroyDriver and
// unloads the library. All calls run on the main thread; what a driver throws is caught by the
// host.
#pragma once

#include <cstdint>
#include <string>

#include "acquisition/interfaces/ConfigLinkIntf.h"
#include "model/storage_api/ImageList.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Interface.h"

namespace orbenta {

class TCustomIniFile;

inline constexpr int32_t CtInterfaceVersion = 301;

// Capability bits of ICtDriver::GetCapabilities.
inline constexpr uint32_t CtCanPack = 1;            // recordings can be packed and unpacked
inline constexpr uint32_t CtCanDelete = 2;          // recordings can be deleted
inline constexpr uint32_t CtCanImport = 4;          // the host picks a file, the driver imports it
inline constexpr uint32_t CtCanBrowse = 8;          // a recording's folder can be shown
inline constexpr uint32_t CtCanImportFiles = 16;    // the driver's own import dialog (ICtImportFiles)
inline constexpr uint32_t CtCanTakeRecording = 32;  // the driver can take a new recording

struct ICtDriver;

// One CT recording.
struct ICtRecording : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{42B73A83-FDC8-4482-A980-BF92174D9623}");
    virtual void GetDriver(IntfPtr<ICtDriver>& Driver) = 0;
    virtual std::string GetPatientId() = 0;
    virtual void SetPatientId(const std::string& Text) = 0;
    // The driver's folder (or file, when packed) of the recording.
    virtual std::string GetFolder() = 0;
    virtual std::string GetDescription() = 0;
    virtual void SetDescription(const std::string& Text) = 0;
    // 0 when the driver gives none.
    virtual TDateTime GetDateTime() = 0;
    virtual void SetDateTime(TDateTime Value) = 0;
    // The driver's identifier of the recording, unique within the driver.
    virtual std::string GetFolderName() = 0;
    virtual void SetFolderName(const std::string& Text) = 0;
    // Size in bytes; 0 when unknown.
    virtual int32_t GetSize() = 0;
    virtual void SetSize(int32_t Value) = 0;
    virtual int32_t Open() = 0;
    virtual int32_t Delete() = 0;
    virtual bool Import(const std::string& Source, bool DeleteSource, bool Pack) = 0;
    virtual int32_t Pack(bool Pack) = 0;
};

struct ICtRecordingTag : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{2B019DB3-9A3B-4DBD-BB7E-E802CDFEAF44}");
    virtual std::string GetTagText() = 0;
    virtual void SetTagText(const std::string& Text) = 0;
};

struct ICtRecordingText : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{4A2EF94D-9314-4C1D-BB27-F4E186280EAD}");
    virtual std::string GetText() = 0;
    virtual void SetText(const std::string& Text) = 0;
};

// What a driver gets for one scan.
struct ICtRecordingCollector : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{FE323D71-5D18-491F-8B0A-802081B08206}");
    virtual void Clear() = 0;
    virtual int32_t GetCount() = 0;
    // A new recording of Driver for PatientKey, appended; its index.
    virtual int32_t Add(ICtDriver* Driver, const std::string& PatientKey, IntfPtr<ICtRecording>& Recording) = 0;
    // The recording's former index; -1 when absent.
    virtual int32_t Remove(ICtRecording* Recording) = 0;
};

struct ICtRecordingList : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{1A21C9A6-A47F-4EAA-855A-5BC447CDC18E}");
    virtual int32_t Add(ICtRecording* Recording) = 0;
    virtual void GetRecording(int32_t Index, IntfPtr<ICtRecording>& Recording) = 0;
};

struct ICtDriver : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{FD8401FD-F107-4379-A67D-84DD9C49FAE5}");
    virtual int32_t GetInterfaceVersion() = 0;
    virtual std::string GetCtId() = 0;
    virtual std::string GetName() = 0;
    virtual std::string GetRootFolder() = 0;
    virtual void GetRecordingFolder(ICtRecording* Recording, std::string& Text) = 0;
    // One Collector->Add per recording found for PatientKey.
    virtual void ScanRecordings(const std::string& PatientKey, ICtRecordingCollector* Collector) = 0;
    virtual int32_t OpenRecording(ICtRecording* Recording) = 0;
    virtual int32_t DeleteRecording(ICtRecording* Recording) = 0;
    virtual bool ImportRecording(ICtRecording* Recording, const std::string& Source, bool DeleteSource, bool Pack) = 0;
    virtual uint32_t GetCapabilities() = 0;
    virtual bool IsPacked(ICtRecording* Recording) = 0;
    virtual int32_t Pack(ICtRecording* Recording, bool Pack) = 0;
    virtual bool TakeRecording() = 0;
    virtual bool Configure(TObHandle ParentWindow) = 0;
    virtual void LoadSettings(TCustomIniFile& Ini) = 0;
    virtual void SaveSettings(TCustomIniFile& Ini) = 0;
    virtual bool GetSettingsLoaded() = 0;
    virtual void ResetSettingsLoaded() = 0;
};

// Optional interfaces a driver may offer (found by QueryInterface on the driver).
struct ICt2DScanner : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{911B1380-3F2A-49A2-A978-A0FF79328F4A}");
    virtual void Scan2DImages(const std::string& PatientKey, I2DImages* Images) = 0;
    virtual bool Is2DEnabled() = 0;
};

// Offered by a driver's 2D image entry (found by QueryInterface on the entry): how the host turns
// the raw image into an 8-bit one. EqualizeStrength is in percent.
struct ICt2DImageIllumination : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{5388689F-81C4-46CD-BF6D-CD60CF7E431B}");
    virtual double GetGamma() = 0;
    virtual double GetBlackClip() = 0;
    virtual double GetWhiteClip() = 0;
    virtual bool GetEqualizeEnabled() = 0;
    virtual double GetEqualizeStrength() = 0;
};

// Offered by a driver's 2D image entry: the filters the host runs over the 8-bit image. The host
// keeps SuperFilterThreshold with the settings but does not filter with it.
struct ICt2DImageFilters : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{9ADD49D7-8C94-44BB-96AA-58D7F0050D4F}");
    virtual bool GetMaskEnabled() = 0;
    virtual int32_t GetMaskInset() = 0;
    virtual int32_t GetMaskRadius() = 0;
    virtual bool GetNoiseFilterEnabled() = 0;
    virtual double GetNoiseRadius() = 0;
    virtual bool GetSuperFilterEnabled() = 0;
    virtual double GetSuperFilterSd() = 0;
    virtual double GetSuperFilterAm() = 0;
    virtual int32_t GetSuperFilterThreshold() = 0;
    virtual bool GetNegative() = 0;
    virtual bool GetUnsharpEnabled() = 0;
    virtual double GetUnsharpRadius() = 0;
    virtual double GetUnsharpAmount() = 0;
    virtual int32_t GetUnsharpThreshold() = 0;
    virtual bool GetMedianEnabled() = 0;
};

struct ICtTakeRecording : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{8410AA46-B374-4DA7-8BB0-1181CCF8F791}");
    virtual bool TakeRecording(int32_t Param) = 0;
};

struct ICtImportFiles : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{F62F4AD0-C000-46DF-9BDE-F545F075F9C9}");
    virtual bool ImportFiles(TObHandle ParentWindow, bool Pack) = 0;
};

struct ICtExportRecording : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{E92CA39F-2EF3-4E74-B5A6-A43BEFDF02B5}");
    virtual bool ExportRecording(ICtRecording* Recording, const std::string& TargetFolder) = 0;
};

// Moves a recording into the store of another patient under NewFolderName (the recording's own
// folder name when it is empty): the destination's clinic number, patient folder and folder name,
// its two names (last, first) and birth date.
struct ICtMoveRecording : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{EA9D201F-7157-4A82-BE6F-1B023D6AF6BF}");
    virtual bool MoveRecording(ICtRecording* Recording, int32_t ClinicNumber, const std::string& PatientFolder,
                               const std::string& PatientFolderName, const std::string& LastName,
                               const std::string& FirstName, TDateTime BirthDate,
                               const std::string& NewFolderName) = 0;
};

struct ICtOpenWithImport : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{91A29345-E8BF-479A-872B-AA6549A4797E}");
    virtual void OpenWithImport(ICtRecording* Recording) = 0;
};

}  // namespace orbenta

// ---- the exports of a CT driver library --------------------------------------------------------

extern "C" {
// Driver receives a counted reference that the host releases.
using TCtCreateDriver = void (*)(orbenta::ICtDriver*& Driver, orbenta::TObHandle App, orbenta::IConfigLink* Link);
using TCtDestroyDriver = void (*)();
}
