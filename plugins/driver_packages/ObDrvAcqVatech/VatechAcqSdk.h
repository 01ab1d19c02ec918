// The Vatech acquisition program road: the settings of the driver "VatechDevice", the hand-over of
// the patient (an ini file or a key of the registry stand-in), the program's run and what it left
// behind (a single image file with its tag file, a new CT series), and the pixel-size readers of
// those files. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/values/HvxPersistentValuesIntf.h"
#include "platform/rtl/DateTime.h"

namespace orbenta::ObDrvAcqVatech {

enum class TPatInfoSaveMode : int32_t { psmNone = 0, psmIniFile = 1, psmRegistry = 2 };

struct TVatechAcqModalitySettings {
    double DefPixSz = 0;  // micrometres, 0 = none
    std::string CmdParameters;
};

// The names the vendor program reads the patient under.
struct TVatechSdkPatientKeys {
    std::string ChartNo, FirstName, LastName, Name, Gender, Birthday, Age;
};

struct TVatechSdkPatientIniFileSettings {
    std::string FileName;
    std::string Section = "PATIENT_INFO";
    TVatechSdkPatientKeys Keys{"CHARTNO", "FNAME", "LNAME", "NAME", "GENDER", "BIRTHDAY", "AGE"};
};

struct TVatechSdkPatientRegistrySettings {
    std::string RootKey = "HKEY_CURRENT_USER";
    std::string KeyPath;
    TVatechSdkPatientKeys Values{"szChartNumber", "szFName", "szLName", "szName", "szGender", "szBirthday", "szAge"};
};

enum TVatechModality { vmIntra, vmPan, vmCeph, vmTomo, vmCount };

struct TVatechAcqSettings {
    std::string ExeFn;
    std::string ImageFn;
    std::string CtPath;
    TPatInfoSaveMode PatStorageMode = TPatInfoSaveMode::psmIniFile;
    std::array<TVatechAcqModalitySettings, vmCount> Modalities{};
    TVatechSdkPatientIniFileSettings Ini;
    TVatechSdkPatientRegistrySettings Registry;

    void Reset() { *this = TVatechAcqSettings{}; }
    // From the driver's settings record (the defaults without values); older records with only
    // the top-level pano and ceph sizes are taken over.
    void Load(IPersistentValues* Values);
    void Save(IPersistentValues* Values) const;
};

struct TVatechSdkAcqParameters {
    std::string ChartNo;
    std::string FirstName;
    std::string LastName;
    uint8_t Gender = 0;  // 0 male, 1 female
    TDateTime BirthDate = 0;
    std::string CmdParameters;
};

// A pixel size as typed: "," or "." as the separator; an empty text is 0; none for text that is
// no number (or a negative one): it is refused, never stored as a sentinel.
std::optional<double> ParsePixelSizeText(const std::string& Text);

// "M" for 0 and 2, "F" for 1, empty otherwise.
std::string VatechGenderText(uint8_t Gender);
// Whole years from BirthDate to Today (days / 365.25, truncated).
int32_t VatechAge(TDateTime BirthDate, TDateTime Today);
// A patient text as the vendor program gets it: no control characters (so no line can end and no
// section begin inside a value).
std::string VatechPatientText(std::string_view Text);

void WritePatientIniFile(const TVatechSdkPatientIniFileSettings& Settings, const TVatechSdkAcqParameters& Patient,
                         TDateTime Today);
void WritePatientRegistry(const TVatechSdkPatientRegistrySettings& Settings, const TVatechSdkAcqParameters& Patient,
                          TDateTime Today);

// The pixel size of a tag file's "Calibration" entry in micrometres; false (and 0) when the entry
// is missing or too short. Raises for an empty name or a missing file.
bool ReadPixelSizeFromTagFile(const std::string& FileName, double& X, double& Y);
bool ReadPixelSizeFromTagBytes(std::string_view Bytes, double& X, double& Y);

// Whether the bytes are a DICOM file ("DICM" at 128); then X and Y (micrometres) of the first of
// Pixel Spacing, Imager Pixel Spacing and Nominal Scanned Pixel Spacing it holds (0 without any;
// the first value is the vertical one). A file that cannot be read leaves them 0.
bool ReadDicomPixelSize(std::string_view Bytes, double& X, double& Y);
bool ReadDicomPixelSizeFromFile(const std::string& FileName, double& X, double& Y);

// The files of a CT folder: name and modification time of the "*.dcm" files, in name order.
struct TCtFileStamp {
    std::string Name;
    int64_t ModifiedNs = 0;
    bool operator==(const TCtFileStamp&) const = default;
};
std::vector<TCtFileStamp> CtFolderStamps(const std::string& Folder);

class TVatechAcqSdk {
public:
    std::string ExeFn;
    std::string ImageFn;
    std::string CtPath;
    TPatInfoSaveMode PatStorageMode = TPatInfoSaveMode::psmIniFile;
    TVatechSdkPatientIniFileSettings Ini;
    TVatechSdkPatientRegistrySettings Registry;
    bool HostToBack = false;

    // The image file with its tag file (empty when there is none).
    std::function<void(const std::string& ImageFile, const std::string& TagFile)> OnImage;
    // The CT files new or changed since before the run (full paths, name order).
    std::function<void(const std::string& Folder, const std::vector<std::string>& Files)> OnCtFolder;

    // Hands the patient over, runs the program until it ends and takes what it left; raises with
    // the user's text.
    void Run(TVatechSdkAcqParameters Parameters);
};

}  // namespace orbenta::ObDrvAcqVatech
