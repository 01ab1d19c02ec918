// The Facad link: Facad's patient plug-in takes the patient (and, for "Facad new image", the
// displayed image) as its arguments and places it in Facad's worklist. The link finds Facad's
// program and worklist folder in its settings (or Facad's own registry values), checks the
// installation, and runs the plug-in until it ends (the window's messages are still processed).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "links/programs/PatientHandOvers.h"
#include "platform/rtl/DateTime.h"

namespace orbenta {

class TCustomIniFile;

struct TFacadPaths {
    std::string FacadExe;
    std::string WorklistDir;
};

// The displayed image handed to the plug-in.
struct TFacadImage {
    std::string Jpeg;
    std::string ToothCodes;
    bool IsPhoto = false;
    double PixelSizeXMicrons = 0;
    std::string DisplayId;
    TDateTime AcquisitionTime = 0;
};

// After a successful check.
struct TFacadInstallation {
    std::string FacadExe;
    std::string WorklistDir;
    std::string PluginPath;
};

// Facad's own values of the current user (each empty when missing).
TFacadPaths ReadFacadPathsFromRegistry();
// [Settings] FacadExe and FacadWorklistDir; the registry's only when both are empty and
// UseRegistry. True when both are set.
bool FacadGetPathSettings(const TCustomIniFile& Settings, bool UseRegistry, TFacadPaths& Paths);
void FacadSetPathSettings(TCustomIniFile& Settings, const TFacadPaths& Paths);
// The Facad link's settings ("facad", group 12); raises before the settings manager exists.
std::unique_ptr<TCustomIniFile> OpenFacadSettings();
// The plug-in beside Facad's program: <program folder>/../Plugins/Patient/FacadPluginPatient.exe.
std::string FacadPluginPath(const std::string& FacadExe);
// The checked installation; none (after "The Facad directories are not configured. Unable to
// launch Facad." was shown) when a path is missing or wrong.
std::optional<TFacadInstallation> InitFacadLink(const TCustomIniFile& Settings);
// The plug-in's arguments; ImageFile is where the image was written.
std::vector<std::string> FacadPluginArguments(const TFacadInstallation& Facad, const THandOverPatient& Patient,
                                              const TFacadImage* Image, const std::string& ImageFile,
                                              const std::string& MaleCodes, const std::string& FemaleCodes);
// Writes the image (when given) to the private temporary folder, runs the plug-in until it ends
// and removes the image file again, whether the plug-in could be started or not.
void RunFacad(const TFacadInstallation& Facad, const THandOverPatient& Patient, const TFacadImage* Image);
// Runs the listed program (TrustedPrograms.h) Program selects with Arguments until it ends; one
// that is not listed shows why, one that cannot be started shows "Error launching program" with
// the command; both give false.
bool LaunchFacadPlugin(const std::string& Program, const std::vector<std::string>& Arguments);

}  // namespace orbenta
