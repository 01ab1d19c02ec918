// The Cephy link: Cephy reads an XML command file naming the image to analyse (or an analysis to
// open) and the folder for its results. Cephy itself is a Java Web Start application loaded from
// the launch address of the link settings.
//
// Refused here: code loaded from a web address may only run when its signature can be checked
// against a trusted signer, which this system cannot do for a Java Web Start application; the
// start is therefore refused with a message saying so, whatever the address.
#pragma once

#include <optional>
#include <string>

#include "links/programs/PatientHandOvers.h"

namespace orbenta {

class TCustomIniFile;

// The patient part of a new analysis, and the image's size in millimetres (both 0: unknown).
struct TCephyAnalysis {
    std::string Key;
    std::string FirstName;
    std::string LastName;
    double WidthMm = 0;
    double HeightMm = 0;
};

// The work folder in the user's private data folder, made when missing ("Error creating Cephy
// directory '%s'" raised when it cannot be).
std::string GetCephyWorkFolder();
// The command file's text: CR LF lines, every value XML-escaped; the analysis part only for a
// new analysis, the size lines only when both sizes are set.
std::string CephyCommandXml(const std::string& File, const std::string& OutputFolder,
                            const std::optional<TCephyAnalysis>& Analysis);
// Writes it as third-party-data.xml of the work folder and returns its path.
std::string WriteCephyCommandFile(const std::string& File, const std::string& OutputFolder,
                                  const std::optional<TCephyAnalysis>& Analysis);
// The image (JPEG bytes) as Image.jpg of the work folder, the command file for it, then the start.
void StartCephyNewAnalysis(const TCustomIniFile& Settings, const std::string& OutputFolder,
                           const TCephyAnalysis& Analysis, const std::string& Jpeg);
// Checks the launch address ([CephyLink] URL) and refuses the start (see above); false.
bool StartCephy(const TCustomIniFile& Settings);

}  // namespace orbenta
