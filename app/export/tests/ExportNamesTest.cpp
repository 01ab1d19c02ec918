// What the export decides before it loads anything: the record's validation, the formats by
// extension and stored kind, and the file names of the three patterns.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/export/ImportExportImageUtils.h"
#include "imaging/tests/CodecTestSupport.h"
#include "model/records/DentistData.h"
#include "model/records/PatientData.h"
#include "model/records/PhotoData.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;
using Utils = TObImportExportImageUtils;

// A clinic, patient and image that belong together, so that validation passes until a test changes
// something. Photo refers to what PhotoRecord owns, so PhotoRecord must stay declared before it.
struct TExportRecords {
    TDentistData Clinic;
    TPatientData Patient;
    std::unique_ptr<TPhotoData> PhotoRecord = TPhotoData::CreateFor("0000000042", "1", 17, nullptr);
    TPhotoData& Photo = *PhotoRecord;
    TExportRecords()
    {
        Clinic.ClinicID = 3;
        Patient.PatientID = "0000000042";
        // Differs from PatientID on purpose: the eifIds names must show 815, and a name built from
        // the other ID would fail.
        Patient.PatientSrcID = "815";
        Photo.ClinicId = 3;
        Photo.PatientId = "0000000042";
        Photo.VNumber = 17;
        Photo.CreatedTime = EncodeDate(2024, 2, 29) + EncodeTime(10, 30, 15, 0);
        Photo.ImageFormat = 1;
    }
    // The result points into this fixture, which must outlive it. A later change to Photo or
    // Patient is therefore seen through parameters already made.
    TExportImageParams Params()
    {
        TExportImageParams p;
        p.Init(&Clinic, &Photo, TImageToExportImageType::eftDib, {}, &Patient);
        return p;
    }
};

// Turns the exception into its message, so that an empty string means the parameters were
// accepted. Exceptions not derived from Exception pass through and fail the test.
std::string ValidationError(const TExportImageParams& Params)
{
    try {
        Utils::ValidateExportParams(Params, "Load image");
    } catch (const Exception& e) {
        return e.Message;
    }
    return {};
}

TEST(ExportNamesTest, ARecordOfAnotherClinicOrPatientIsRefusedFirst)
{
    TExportRecords r;
    EXPECT_EQ("", ValidationError(r.Params()));
    // Some changes touch the parameter copy, others the shared records through r. The first row
    // clears the patient as well as the clinic, which proves that the clinic is checked first.
    struct TCase {
        const char* What;
        std::function<void(TExportImageParams&)> Change;
        const char* Message;
    } cases[] = {
        {"no clinic", [](TExportImageParams& p) { p.Clinic = nullptr; p.Patient = nullptr; }, "Load image: clinic is not assigned"},
        {"no patient", [](TExportImageParams& p) { p.Patient = nullptr; }, "Load image: patient is not assigned"},
        {"no image", [](TExportImageParams& p) { p.Photo = nullptr; }, "Load image: image is not assigned"},
        {"other clinic", [&](TExportImageParams&) { r.Photo.ClinicId = 4; }, "Load image: incorrect clinic supplied"},
        {"other patient", [&](TExportImageParams&) { r.Photo.PatientId = "0000000043"; }, "Load image: incorrect patient supplied"},
        {"bad type", [](TExportImageParams& p) { p.ImageExportType = static_cast<TImageToExportImageType>(5); },
         "Load image: ImageExportType is out of bounds"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // Undoes the changes made through r. Without this the ClinicId of 4 from "other clinic"
        // would remain, and the next row would report the clinic instead of the patient.
        r.Photo.ClinicId = 3;
        r.Photo.PatientId = "0000000042";
        TExportImageParams p = r.Params();
        c.Change(p);
        EXPECT_EQ(c.Message, ValidationError(p));
    }
    // Clinic 0 and an empty patient ID on the image mean "any".
    r.Photo.ClinicId = 0;
    r.Photo.PatientId.clear();
    EXPECT_EQ("", ValidationError(r.Params()));
}

TEST(ExportNamesTest, FormatsFollowTheExtensionAndTheStoredKind)
{
    const std::pair<const char*, TExportFormat> byExt[] = {
        {"bmp", TExportFormat::Bitmap}, {".BMP", TExportFormat::Bitmap}, {"jpg", TExportFormat::Jpeg},
        {"JIF", TExportFormat::Jpeg},   {".jpeg", TExportFormat::Jpeg},  {"jp2", TExportFormat::Jpeg2000},
        {"jpc", TExportFormat::Jpeg2000}, {"dcm", TExportFormat::Dicom}, {"tif", TExportFormat::Tiff},
        {"TIFF", TExportFormat::Tiff},  {"png", TExportFormat::None},    {"", TExportFormat::None}};
    for (const auto& [ext, format] : byExt) EXPECT_EQ(format, Utils::ExportFormatFromExt(ext)) << ext;
    EXPECT_EQ(".jp2", Utils::ExportFormatExt(TExportFormat::Jpeg2000, true));
    EXPECT_EQ("tif", Utils::ExportFormatExt(TExportFormat::Tiff, false));
    EXPECT_EQ("", Utils::ExportFormatExt(TExportFormat::None, true));
    // Stored kind, default file format, conversion target. Neither of the last two follows from
    // the other: kinds 0 and 3 both default to a bitmap but convert to 0 (DIB) and 3 (zip), and
    // kind 5 defaults to JPEG while its target is a DIB.
    const std::tuple<int, TExportFormat, int> byKind[] = {
        {0, TExportFormat::Bitmap, 0},   {1, TExportFormat::Jpeg, 1},     {2, TExportFormat::Bitmap, 0},
        {3, TExportFormat::Bitmap, 3},   {4, TExportFormat::Jpeg2000, 2}, {6, TExportFormat::Jpeg2000, 2},
        {5, TExportFormat::Jpeg, 0}};
    for (const auto& [kind, format, target] : byKind) {
        EXPECT_EQ(format, Utils::DefaultExportFormat(kind)) << kind;
        EXPECT_EQ(target, Utils::ConversionTypeForStoredKind(kind)) << kind;
    }
}

TEST(ExportNamesTest, ThePatternsNameFilesInTheFolderOnly)
{
    orbenta::testing::TScratchDir dir;
    const std::string folder = dir.PathOf("out");
    fs::create_directories(folder);
    TExportRecords r;
    std::string path, display;
    // "jpeg" must come out as the format's own extension, jpg. The display name has semicolons in
    // the time because a colon is not allowed in Windows file names.
    Utils::GetExportFileName(r.Params(), folder, path, &display, "jpeg", TExportImageFilenameFormat::eifTempWithInfo);
    EXPECT_EQ(folder + "/OB v17 2024_02_29 10_30_15.jpg", path);
    EXPECT_EQ("Image v17 2024-02-29 10;30;15.jpg", display);
    // The trailing slash must not be doubled. No display name is asked for, and the empty
    // extension makes ImageFormat 1 choose jpg.
    Utils::GetExportFileName(r.Params(), folder + "/", path, nullptr, "", TExportImageFilenameFormat::eifIds);
    EXPECT_EQ(folder + "/3-815-v17.jpg", path) << "JPEG-stored images default to JPEG";
    r.Photo.ImageFormat = 3;
    // A date alone is midnight, a zero time of day, which the display name leaves out.
    r.Photo.CreatedTime = EncodeDate(2024, 3, 1);
    Utils::GetExportFileName(r.Params(), folder, path, &display, "", TExportImageFilenameFormat::eifIds);
    EXPECT_EQ(folder + "/3-815-v17.bmp", path);
    EXPECT_EQ("Image v17 2024-03-01.bmp", display) << "a date without time of day";
    // The image is still of stored kind 3, whose default is bmp. Getting jpg shows that an unknown
    // extension has its own fallback and is not treated like an empty one.
    Utils::GetExportFileName(r.Params(), folder, path, nullptr, "png", TExportImageFilenameFormat::eifIds);
    EXPECT_EQ(folder + "/3-815-v17.jpg", path) << "an unknown extension writes JPEG";
    // A link ID from a practice program cannot lead the file out of the folder.
    for (const char* hostile : {"../../etc/passwd", "/tmp/x", "..", "a\\b:c"}) {
        r.Patient.PatientSrcID = hostile;
        Utils::GetExportFileName(r.Params(), folder, path, nullptr, "bmp", TExportImageFilenameFormat::eifIds);
        // A slash kept from the ID would move the parent: "3-../../etc/passwd" would have a parent
        // below or outside the folder, not the folder itself.
        EXPECT_EQ(fs::path(folder), fs::path(path).parent_path()) << hostile << " gave " << path;
        EXPECT_NE('.', fs::path(path).filename().string().front()) << path;
    }
    // The enum has a fixed underlying type, so 9 is a valid value that matches no pattern and must
    // raise instead of leaving an old path in place.
    EXPECT_THROW(Utils::GetExportFileName(r.Params(), folder, path, nullptr, "bmp",
                                          static_cast<TExportImageFilenameFormat>(9)),
                 Exception);
}

// Temporary names are OB and four digits, 0000 to 9999. The loop pads to match, so 7 becomes
// OB0007.tif, and it creates the files as .tif because that is what "tiff" turns into.
TEST(ExportNamesTest, TemporaryNamesNeverMeetAnExistingFile)
{
    orbenta::testing::TScratchDir dir;
    const std::string folder = dir.PathOf("tmpnames");
    fs::create_directories(folder);
    // All numbers but one are taken: the one free name is found.
    for (int i = 0; i < 10000; ++i)
        if (i != 4711) std::ofstream(folder + "/OB" + (std::string(4 - std::to_string(i).size(), '0') + std::to_string(i)) + ".tif");
    TExportRecords r;
    std::string path;
    Utils::GetExportFileName(r.Params(), folder, path, nullptr, "tiff", TExportImageFilenameFormat::eifTemp);
    EXPECT_EQ(folder + "/OB4711.tif", path);
    // The unnamed stream creates the file and closes it at the end of the statement. All 10000
    // names are then taken, and the search has to end with an exception instead of running on.
    std::ofstream(folder + "/OB4711.tif");
    EXPECT_THROW(Utils::GetExportFileName(r.Params(), folder, path, nullptr, "tif", TExportImageFilenameFormat::eifTemp),
                 Exception);
}

}  // namespace
}  // namespace orbenta
