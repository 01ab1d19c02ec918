// The paint folder a setting names and the ini files handed to a paint program, read back
// through a fresh reader of the file on disk.
#include "exchange/export/PaintFiles.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/util/RecordKeys.h"
#include "foundation/util/SystemFolders.h"
#include "model/records/PatientData.h"
#include "model/records/PhotoData.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/IniFiles.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

TEST(PaintFilesTest, TheWindowsDefaultMeansTheUsersPrivateFolderAndAFolderEndsInASlash)
{
    const std::string own = SystemFolderPath(TSystemFolder::Temp) + "/paint/";
    const struct {
        const char* Setting;
        std::string Folder;
    } cases[] = {{"", own}, {"c:\\temp", own}, {"D:\\Paint\\", own}, {"/srv/paint", "/srv/paint/"},
                 {"/srv/paint/", "/srv/paint/"}, {"relative dir", "relative dir/"}};
    for (const auto& c : cases) EXPECT_EQ(c.Folder, PaintFolderOf(c.Setting)) << c.Setting;
}

TEST(PaintFilesTest, TheIniFilesHoldTheirKeysAndKeepWhatElseTheFileHeld)
{
    testing_support::TTempFolder folder{"paintfiles"};
    const std::string patientIni = folder.WriteFile("Patient.ini", "[Painter]\nZoom=2\n[Patient]\nId=old\n");
    TPatientData patient;
    patient.PatientSrcID = "815";
    patient.FirstName = "Anna";
    patient.LastName = "de Berg";
    patient.Gender = "V";
    WritePatientInfoIni(patientIni, patient);
    const TIniFile written(patientIni);
    EXPECT_EQ("815", written.ReadString("Patient", "Id", "-"));
    EXPECT_EQ("de Berg", written.ReadString("Patient", "LastName", "-"));
    EXPECT_EQ("", written.ReadString("Patient", "BirthDate", "-")) << "an unknown birth date stays empty";
    EXPECT_EQ("V", written.ReadString("Patient", "Gender", "-"));
    EXPECT_EQ("2", written.ReadString("Painter", "Zoom", "-"));
    patient.BirthDate = EncodeDate(2004, 2, 29);
    WritePatientInfoIni(patientIni, patient);
    EXPECT_EQ("29-02-2004", TIniFile(patientIni).ReadString("Patient", "BirthDate", "-"));

    const auto record = TPhotoData::CreateFor("815", PadIdKey30("1234"), 0, nullptr);
    TPhotoData& photo = *record;
    photo.ToothCodes = "pan";
    photo.CreatedTime = EncodeDate(2026, 12, 28) + 0.5;
    photo.ImageStatus = 2;
    photo.Doctor = "Vos";
    EXPECT_EQ("1234", PaintFileStem(photo));
    const std::string imageIni = folder.PathOf("1234.ini");
    WriteImageInfoIni(imageIni, photo);
    const TIniFile image(imageIni);
    EXPECT_EQ("1234", image.ReadString("Image", "Id", "-"));
    EXPECT_EQ("pan", image.ReadString("Image", "FdiPosition", "-"));
    EXPECT_EQ("28-12-2026", image.ReadString("Image", "CreateDate", "-"));
    EXPECT_EQ("2", image.ReadString("Image", "Status", "-"));
    EXPECT_EQ("Vos", image.ReadString("Image", "Doctor", "-"));
}

}  // namespace
}  // namespace orbenta
