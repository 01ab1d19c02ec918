// What the package and the RayScan side exchange: the patient query sent to the RayScan server's
// web service and the integer it answers, the input file RayScanS is started with and the output
// file it leaves. Pure functions, without files or network, so that each reader can be fed any
// bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/DateTime.h"

namespace orbenta::ObDrvAcqSamsung {

inline constexpr const char* RayScanInputFileName = "RayScan_in.xml";
inline constexpr const char* RayScanOutputFileName = "RayScan_out.xml";
inline constexpr int32_t RayScanDefaultPort = 9090;
inline constexpr int32_t RayScanPatientExists = 5;

// The data of one acquisition.
struct TRayScanAlphaPlusSdkParameters {
    std::string ID;
    std::string Name;
    TDateTime Birthday = 0;
    std::string Sex;       // "M", "F" or "O"
    std::string Modality;  // "PANO", "CEPH" or "CT"
};

// Name as first and last name joined by a blank, else the one that is given, else "_".
std::string RayScanPatientName(const std::string& FirstName, const std::string& LastName);
// "M" for "m", "F" for "f" or "v", "O" for anything else (case ignored).
std::string RayScanSex(const std::string& Gender);
// "PANO" for "Pan", "CEPH" for "Ceph", "CT" for "Tomo", "PANO" for anything else (case ignored).
std::string RayScanModality(const std::string& HostModality);

// Every byte but A-Z, a-z, 0-9 and "-._~" as "%XX" (upper-case hex digits).
std::string RayScanPercentEncode(std::string_view Text);
// "?id=..&name=..&birthday=yyyy-mm-dd&sex=..", the values UTF-8 and percent-encoded.
std::string RayScanPatientQuery(const TRayScanAlphaPlusSdkParameters& Parameters);
// "http://<host>:<port>/WebAdapter.asmx/InsertPatient" (or EditPatient), without the query.
std::string RayScanPatientPath(const std::string& Host, int32_t Port, bool Insert);

// The server's answer: true with Code when the document element is "int" with the attribute
// xmlns="RAYSCAN"; false with Code -1 for any other shape. Text of that element that is no
// decimal integer raises EConvertError.
bool ReadRayScanReply(std::string_view Body, int32_t& Code);
// "No error" ... "Patient gender error", "Unknown error" for -1, "Unknown error code %d" else.
std::string RayScanErrorText(int32_t Code);

// The input file's bytes: UTF-8, every value in the attribute "value".
std::string RayScanInputXml(const TRayScanAlphaPlusSdkParameters& Parameters, const std::string& OutputFile);

// "yyyy-mm-dd hh:nn:ss" by character positions (the separators are not looked at); 0 for an
// empty or invalid text, and for one shorter than 19 characters, which gets TooShort set.
TDateTime RayScanDateTime(std::string_view Text, bool& TooShort);

// What an output file tells. Complete is false when a part is missing (Problem says which, as
// the log gives it); ImageCount 0 or less hands over nothing.
struct TRayScanOutput {
    bool Complete = false;
    std::string Problem;
    int32_t ImageCount = 0;
    std::vector<std::string> ImageFiles;  // the first ImagePath, then the later non-empty ones
    std::string Modality;
    std::string PixelSpacingX;  // millimetres as the file writes them
    std::string PixelSpacingY;
    TDateTime AcquisitionTime = 0;
    // Texts of the time that were too short, for the log.
    std::vector<std::string> ShortTimes;
};
TRayScanOutput ReadRayScanOutput(std::string_view Xml);

}  // namespace orbenta::ObDrvAcqSamsung
