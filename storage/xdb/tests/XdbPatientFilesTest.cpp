/*
 * Writes patient records to disk, one folder with a PatInfo.ini per patient, and checks that they
 * read back the same. Complete records and records made of default values go through the writer
 * and then the reader, while the stored text is examined separately to pin the file format. Other
 * tests cover the rule that turns a patient ID into a folder name, which writer and reader must
 * share to find the same record, and what happens when no record exists.
 */
#include "storage/xdb/XdbPatientFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/util/RecordKeys.h"
#include "model/records/PatientData.h"
#include "platform/rtl/DateTime.h"
#include "storage/xdb/XdbRecordFile.h"
#include "storage/xdb/tests/XdbTestSupport.h"

namespace orbenta {
namespace {

using testing_support::ReadWholeFile;
using xdbtest::ConfigParserDump;
using xdbtest::XdbTest;

// DentistID is not compared because the reader takes it from its caller and not from the file. A
// failed ASSERT in here leaves only this function; the calling test goes on.
void ExpectSameRecord(const TDbPatient& Written, const TDbPatient& Read)
{
    const TPatientData& a = Written.Data();
    const TPatientData& b = Read.Data();
#define OB_EXPECT_FIELD(Name) EXPECT_EQ(a.Name, b.Name) << #Name;
    OB_EXPECT_FIELD(PatientID)
    OB_EXPECT_FIELD(PatientSrcID)
    OB_EXPECT_FIELD(SrcPatientID)
    OB_EXPECT_FIELD(Ssn)
    OB_EXPECT_FIELD(SsnFlag)
    OB_EXPECT_FIELD(FirstName)
    OB_EXPECT_FIELD(LastName)
    OB_EXPECT_FIELD(NameSortField)
    OB_EXPECT_FIELD(OrderNumber)
    OB_EXPECT_FIELD(Street)
    OB_EXPECT_FIELD(Zip)
    OB_EXPECT_FIELD(City)
    OB_EXPECT_FIELD(Country)
    OB_EXPECT_FIELD(Telephone)
    OB_EXPECT_FIELD(Fax)
    OB_EXPECT_FIELD(Email)
    OB_EXPECT_FIELD(BirthDate)
    OB_EXPECT_FIELD(Gender)
    OB_EXPECT_FIELD(Notes)
    OB_EXPECT_FIELD(Diagnose)
    OB_EXPECT_FIELD(StatusIndex)
    OB_EXPECT_FIELD(ImgStatusMask)
    OB_EXPECT_FIELD(VetNhsbNumber)
    OB_EXPECT_FIELD(VetChipNumber)
    OB_EXPECT_FIELD(VetHdNumber)
    OB_EXPECT_FIELD(VetDoctor)
    OB_EXPECT_FIELD(VetGgwNumber)
    OB_EXPECT_FIELD(LastView.SplitType)
    OB_EXPECT_FIELD(LastView.ImageIds)
    OB_EXPECT_FIELD(LastViewIx)
    OB_EXPECT_FIELD(ChangedDate)
    OB_EXPECT_FIELD(CreatedDate)
    OB_EXPECT_FIELD(Species)
    OB_EXPECT_FIELD(ShowChildStatus)
#undef OB_EXPECT_FIELD
    EXPECT_EQ(Written.GetDeletedImagesText(), Read.GetDeletedImagesText());
    // The counts must agree before the loop, which uses the same index on both sides.
    ASSERT_EQ(Written.GetSavedViewCount(), Read.GetSavedViewCount());
    for (int32_t i = 0; i < Written.GetSavedViewCount(); ++i) {
        EXPECT_STREQ(Written.GetSavedView(i)->GetName(), Read.GetSavedView(i)->GetName());
        // Dereferenced on purpose: the two records hold separate view objects, so comparing the
        // pointers would always fail.
        EXPECT_EQ(*Written.GetSavedView(i)->GetViewData(), *Read.GetSavedView(i)->GetViewData());
    }
    // The XR and IO ranges go through the same checks as pairs of written and read list. The first
    // pair names its type so that the compiler can deduce the type of the whole list.
    for (auto [w, r] : {std::pair{Written.GetXrTimeRanges(), Read.GetXrTimeRanges()},
                        {Written.GetIoTimeRanges(), Read.GetIoTimeRanges()}}) {
        EXPECT_EQ(w->GetCurRangeIx(), r->GetCurRangeIx());
        ASSERT_EQ(w->Count(), r->Count());
        for (int32_t i = 0; i < w->Count(); ++i) {
            EXPECT_EQ(w->GetItem(i)->GetRangeBegin(), r->GetItem(i)->GetRangeBegin());
            EXPECT_EQ(w->GetItem(i)->GetRangeEnd(), r->GetItem(i)->GetRangeEnd());
            EXPECT_STREQ(w->GetItem(i)->GetRangeName(), r->GetItem(i)->GetRangeName());
        }
    }
}

void FillEveryField(TDbPatient& Patient)
{
    TPatientData& p = Patient.Data();
    p.DentistID = 1;
    p.PatientID = "P 17";
    // Differs from the patient ID, so it is stored as the link: the record's "PatientID" key then
    // holds PMS-4711, while the patient ID itself shows in the folder name.
    p.PatientSrcID = "PMS-4711";
    // Outer blanks and quotes are the hard case for an INI value. It is stored in quotes with the
    // inner ones doubled: ' ''quoted'' source '.
    p.SrcPatientID = " 'quoted' source ";
    p.Ssn = "123-45";
    // With the flag set, the number stands in the file as "!123-45", so both fields share one key.
    p.SsnFlag = true;
    // The two escapes are the UTF-8 bytes of one letter. The second ends before the "r", which is
    // no hex digit; a letter from a to f there would be taken into it.
    p.FirstName = "J\xC3\xBCrgen";
    p.LastName = "Berg, van der";
    p.NameSortField = "BERGVANDERJURGEN";
    p.OrderNumber = "A-1";
    p.Street = "Long Street 1";
    p.Zip = "12345";
    p.City = "Town";
    p.Country = "Land";
    p.Telephone = "+1 555";
    p.Fax = "+1 556";
    p.Email = "j@example.org";
    p.BirthDate = EncodeDate(1970, 3, 4);
    p.Gender = "M";
    // The line break at the end must survive too; the dump shows it as the last "^".
    p.Notes = "first line\r\nsecond line\r\n";
    p.Diagnose = "caries\r\nno";
    p.StatusIndex = 3;
    p.ImgStatusMask = std::string(49, '0') + "1";
    p.VetNhsbNumber = "n";
    p.VetChipNumber = "c";
    p.VetHdNumber = "h";
    p.VetDoctor = "d";
    p.VetGgwNumber = "g";
    p.LastView.SplitType = 4;
    p.LastView.ImageIds[0] = PadIdKey20("v12");
    p.LastView.ImageIds[1] = "13";
    p.LastViewIx = 1;
    p.ChangedDate = EncodeDateTime(2026, 12, 1, 10, 11, 12, 0);
    p.CreatedDate = EncodeDateTime(2025, 1, 2, 3, 4, 5, 0);
    p.Species = "dog";
    p.ShowChildStatus = true;
    Patient.SetDeletedImagesText("5\r\n6\r\n");
    for (const char* name : {"Front", "Side"}) {
        ISavedImgView* view = Patient.AddSavedView();
        view->SetName(name);
        view->GetViewData()->SplitType = 2;
        view->GetViewData()->SelectedIndex = 1;
        // Only slot 3 is filled, so the stored list has to start with three empty items: ",,,7".
        view->GetViewData()->ImageIds[3] = "7";
    }
    ITimeRangeItem* range = Patient.GetXrTimeRanges()->Add();
    range->SetRangeBegin(EncodeDate(2020, 1, 1));
    // The end has a time of day and is stored as "2020-12-31 12:00:00", whereas the birth date is
    // stored as a date alone.
    range->SetRangeEnd(EncodeDateTime(2020, 12, 31, 12, 0, 0, 0));
    range->SetRangeName("2020");
    Patient.GetXrTimeRanges()->SetCurRangeIx(0);
    // No IO range is added, so -1, meaning no current range, tests an empty list next to the
    // filled XR one.
    Patient.GetIoTimeRanges()->SetCurRangeIx(-1);
}

TEST_F(XdbTest, PatientRecordRoundTripsEveryKey)
{
    TDbPatient written;
    FillEveryField(written);
    TXdbPatientWriter().WritePatient(DbFolder(), written, false);
    TDbPatient read;
    ASSERT_TRUE(TXdbPatientReader().ReadPatient(DbFolder(), "P 17", false, read, 1));
    ExpectSameRecord(written, read);
    EXPECT_EQ(1, read.Data().DentistID);
    EXPECT_EQ(0, read.Data().PhotoDb);

    const std::string dump = ConfigParserDump(folder.PathOf("P 17/PatInfo.ini"));
    // A round trip alone would also pass if writer and reader shared a mistake. These lines fix
    // the text form itself: the link, the quoting, the line breaks, the dates and the section
    // numbers, which count from 0.
    for (const std::string& line : std::vector<std::string>{"PatientData|PatientID|PMS-4711\n", "PatientData|Ssn|!123-45\n",
                             "PatientData|Notes|first line^second line^\n", "PatientData|BirthDate|1970-03-04\n",
                             "PatientData|LastViewIds|'" + PadIdKey20("v12") + ",13'\n",
                             "PatientData|SrcPatientID|' ''quoted'' source '\n", "PatientData|DeletedImages|5^6^\n",
                             "SavedView_1|ViewIds|,,,7\n", "TimerangesXr_0|RangeEnd|2020-12-31 12:00:00\n"})
        EXPECT_NE(std::string::npos, dump.find(line)) << line << " in\n" << dump;
}

TEST_F(XdbTest, PatientRecordRoundTripsTheReaderDefaults)
{
    TDbPatient written;
    TPatientData& p = written.Data();
    p.PatientID = "v7";
    // A link equal to the patient ID is the default case: the reader has to end up with the same
    // value in both fields.
    p.PatientSrcID = "v7";
    p.StatusIndex = -1;
    p.LastViewIx = -1;
    p.LastView.SplitType = 1;
    p.ImgStatusMask.clear();
    written.AddSavedView()->GetViewData()->SplitType = 1;
    written.GetSavedView(0)->GetViewData()->SelectedIndex = -1;
    TXdbPatientWriter().WritePatient(DbFolder(), written, false);
    TDbPatient read;
    FillEveryField(read);  // every field must be replaced by what the record holds
    // The lists filled by FillEveryField are emptied by hand, so this test asks the reader to
    // replace the single fields only.
    read.ClearSavedViews();
    read.GetXrTimeRanges()->Clear();
    ASSERT_TRUE(TXdbPatientReader().ReadPatient(DbFolder(), "v7", false, read, 1));
    ExpectSameRecord(written, read);
}

TEST_F(XdbTest, ListFieldsOnlyAndTheLinkRule)
{
    // No link stored: the record's "PatientID" is the patient ID, read back as the link.
    std::filesystem::create_directory(folder.Path() / "v3");
    folder.WriteFile("v3/PatInfo.ini",
                     "[PatientData]\r\nPatientID=v3\r\nPatientSrcID='old'\r\nLastName=Doe\r\nCity=Town\r\nStatusIndex=2\r\n");
    TDbPatient read;
    // The true asks for the list fields alone: the name and the status are read, but the city is
    // not, although the file has it. The 5 becomes the DentistID.
    ASSERT_TRUE(TXdbPatientReader().ReadPatient(DbFolder(), "v3", true, read, 5));
    EXPECT_EQ("v3", read.Data().PatientID);
    EXPECT_EQ("v3", read.Data().PatientSrcID);
    EXPECT_EQ("old", read.Data().SrcPatientID) << "the older key when SrcPatientID is missing";
    EXPECT_EQ("Doe", read.Data().LastName);
    EXPECT_EQ(2, read.Data().StatusIndex);
    EXPECT_EQ("", read.Data().City) << "not a list field";
    EXPECT_EQ(5, read.Data().DentistID);
    // A patient without a record gives false and leaves the object as it was, so the caller's data
    // is not wiped.
    TDbPatient untouched;
    untouched.Data().LastName = "kept";
    EXPECT_FALSE(TXdbPatientReader().ReadPatient(DbFolder(), "v4", false, untouched, 1));
    EXPECT_EQ("kept", untouched.Data().LastName);
}

TEST_F(XdbTest, LastViewIdsKeepTheirGaps)
{
    TDbPatient written;
    written.Data().PatientID = "v1";
    TImgViewRecord& view = written.Data().LastView;
    view.ImageIds[0] = "1";
    view.ImageIds[1] = "2";
    // Slots 2 and 3 stay empty and must keep their commas, or "5" would move up into slot 2. The
    // empty slots after the last ID add nothing to the text.
    view.ImageIds[4] = "5";
    TXdbPatientWriter().WritePatient(DbFolder(), written, false);
    EXPECT_EQ("'1,2,,,5'", TXdbRecordFile(folder.PathOf("v1/PatInfo.ini")).Ini().ReadString("PatientData", "LastViewIds", ""));
    TDbPatient read;
    ASSERT_TRUE(TXdbPatientReader().ReadPatient(DbFolder(), "v1", false, read, 1));
    EXPECT_EQ(view.ImageIds, read.Data().LastView.ImageIds);

    TImgViewRecord split;
    // The 25 x are item 0. After them come 1 + 17 = 18 commas, so "last" is item 18, beyond the 16
    // slots 0 to 15, and must not end up in the last slot.
    SplitViewIds(std::string(25, 'x') + "," + std::string(17, ',') + "last", split);
    EXPECT_EQ(std::string(20, 'x'), split.ImageIds[0]) << "items are cut to 20 characters";
    EXPECT_EQ("", split.ImageIds[15]) << "items beyond 16 are ignored";
}

TEST_F(XdbTest, FolderNamesAreSafeComponentsOfOneRule)
{
    struct TCase {
        const char* PatientID;
        const char* Folder;
    };
    // Characters that Windows forbids in names become "_", outer blanks go, and so does the
    // padding after the "v", while the blank inside "P 9" stays. "." and ".." would mean a folder
    // itself or its parent, so their dots are replaced too; in "../x" it is enough to replace the
    // slash.
    const TCase cases[] = {
        {"12/34", "12_34"}, {"a*b:c<d>e?f\\g|h", "a_b_c_d_e_f_g_h"}, {"v     42", "v42"}, {"  P 9  ", "P 9"},
        {"..", "__"},       {".", "_"},                           {"../x", ".._x"},   {"", ""},
    };
    for (const TCase& c : cases) EXPECT_EQ(c.Folder, XdbPatientFolderName(c.PatientID)) << c.PatientID;

    TDbPatient patient;
    patient.Data().PatientID = "12/34";
    patient.Data().LastName = "Slash";
    TXdbPatientWriter().WritePatient(DbFolder(), patient, false);
    EXPECT_TRUE(std::filesystem::is_regular_file(folder.Path() / "12_34" / "PatInfo.ini"));
    TDbPatient read;
    // The reader is given the original ID and not the folder name, so it finds the record only by
    // applying the same rule as the writer.
    ASSERT_TRUE(TXdbPatientReader().ReadPatient(DbFolder(), "12/34", false, read, 1));
    EXPECT_EQ("Slash", read.Data().LastName);

    patient.Data().PatientID = "..";
    TXdbPatientWriter().WritePatient(DbFolder(), patient, false);
    EXPECT_TRUE(std::filesystem::is_regular_file(folder.Path() / "__" / "PatInfo.ini"));
    // Taken literally, ".." would have put the record one level above the database folder.
    EXPECT_FALSE(std::filesystem::exists(folder.Path().parent_path() / "PatInfo.ini"));
    // An empty ID gives an empty folder name, and the record would land in the database folder
    // itself; the writer refuses it with a message.
    patient.Data().PatientID = "";
    EXPECT_EQ("Patient ID cannot be empty",
              testing_support::MessageOf([&] { TXdbPatientWriter().WritePatient(DbFolder(), patient, false); }));
}

TEST_F(XdbTest, TouchChangedDateOnlyOnAnExistingRecord)
{
    TDbPatient patient;
    patient.Data().PatientID = "v2";
    TXdbPatientWriter().WritePatient(DbFolder(), patient, false);
    const TDateTime before = Now();
    TXdbPatientWriter().TouchChangedDate(DbFolder(), "v2");
    TDbPatient read;
    ASSERT_TRUE(TXdbPatientReader().ReadPatient(DbFolder(), "v2", true, read, 1));
    // A TDateTime counts days, so 2.0 / 86400 is two seconds. The stored text has whole seconds
    // and can therefore lie a fraction of a second before the time taken above.
    EXPECT_GE(read.Data().ChangedDate, before - 2.0 / 86400);
    // No record exists for v9. The call must neither fail nor create a folder for it.
    TXdbPatientWriter().TouchChangedDate(DbFolder(), "v9");
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "v9"));
}

}  // namespace
}  // namespace orbenta
