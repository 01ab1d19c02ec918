// The image list the program writes for a practice program: the sections "MMO<n>" of the images
// (from the open patient or from the database) with optional thumbnails, and "MMOS" with their
// count; into the practice program's parameter file or, when it imports images with a module of its
// own, into PvsImpImages.ini for that module, which is then started.
#pragma once

#include <cstdint>
#include <string>

#include "links/vdds/VddsParams.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {

class IVddsLinkHost;
class THvxLangImpl;
class TPhotoData;
class TVddsController;

// The image ID of this program: clinic, the patient's ID in the practice program, version number.
std::string FormatVddsMmoId(int32_t ClinicId, const std::string& PatientId, int32_t VNumber);
// Split at the first and the last "_" (leading blanks of a part skipped), so that a patient ID
// holding "_" comes back whole; the clinic and the version must be integers.
bool ParseVddsMmoId(const std::string& MmoId, int32_t& ClinicId, std::string& PatientId, int32_t& VNumber);

struct TVddsImageType {
    int32_t Number = 0;
    std::string Name;
};
// TYPENR and TYPE of an image by its pocket index.
TVddsImageType VddsImageTypeOf(int32_t PocketIndex);
// The tooth codes joined with "," when every one is a two-digit number; else empty.
std::string VddsTeethOf(const std::string& ToothCodes);
// The size a thumbnail of Width x Height gets for the box X x Y (empty = 0): its own size when
// either is negative or neither positive; else it fits the box keeping its aspect ratio, a 0 side
// of the box taking no part.
void VddsThumbnailSize(int32_t X, int32_t Y, int32_t& Width, int32_t& Height);
// Writes the small thumbnail DIB (left as it is) as a 24-bit bitmap file fitted to the box, with
// the file time FileTime; raises when it cannot be written.
void WriteVddsThumbnail(HGLOBAL Thumbnail, int32_t X, int32_t Y, const std::string& FileName, TDateTime FileTime);

class TVddsTransferImageDescriptions {
public:
    TVddsTransferImageDescriptions(const TVddsImageDescriptionsRequestParams& Request, THvxLangImpl& LangManager,
                                   TVddsController& Controller, IVddsLinkHost* Host);

    // Writes the list into ParamsFile (or PvsImpImages.ini with PVSIMP, then starting the practice
    // program's import module); from the open patient or from the database.
    void Write(TCustomIniFile& ParamsFile, bool FromOpenPatient);

private:
    void WriteImages(TCustomIniFile& Target, bool FromOpenPatient, const std::string& ThumbnailFolder);

    const TVddsImageDescriptionsRequestParams& request_;
    THvxLangImpl& langManager_;
    TVddsController& controller_;
    IVddsLinkHost* host_;
};

}  // namespace orbenta
