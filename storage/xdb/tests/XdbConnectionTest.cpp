/*
 * Runs an Xdb connection against a temporary database folder and checks its answers together with
 * the files it leaves there. The tests cover opening, the clinic and data version, the choice of
 * patient IDs and image numbers, and the lookup of patients by link. Several put folders or files
 * into the database behind the connection's back, to show what it takes from its counters and
 * cache and what it looks up on disk. Within a test the steps build on each other, so their order
 * matters.
 */
#include "storage/xdb/ObXdbConnection.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/util/RecordKeys.h"
#include "foundation/settings/O3DbSettingsConnection.h"
#include "model/records/DentistData.h"
#include "model/records/PatientData.h"
#include "storage/xdb/XdbRecordFile.h"
#include "storage/xdb/tests/XdbTestSupport.h"

namespace orbenta {
namespace {

using testing_support::MessageOf;
using xdbtest::XdbTest;

// Reads the data set to its end, so it serves once per data set. The IDs are sorted because the
// tests should not depend on the order in which folders are listed.
std::vector<std::string> PatientIDs(IObDbDataSet& Patients)
{
    std::vector<std::string> ids;
    for (; !Patients.Eof(); Patients.Next()) {
        TDbPatient patient;
        Patients.ReadCurrent(patient);
        ids.push_back(patient.Data().PatientID);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

TEST_F(XdbTest, RegisteredAsXdbAndOpeningChecksTheFolder)
{
    TSettingsObjectFactory* factory = factories->FindByName("Ob3XDB");
    ASSERT_NE(nullptr, factory);
    EXPECT_EQ("XDB", factory->Caption());
    // A second list, filled with the main program's mask, shows that the backend is found only
    // through the fixture's own factories.
    TObDbConnectionFactoryList mainProgram("main", GlobalLangManager.get());
    RegisterDbConnectionFactories(mainProgram, DbMaskMainProgram);
    EXPECT_EQ(nullptr, mainProgram.FindByName("Ob3XDB")) << "not among the main program's own backends";

    // Creating a connection with a bad path is allowed; the error comes only when it is connected.
    EXPECT_EQ("XDB path is not set", MessageOf([&] { Create("")->SetConnected(true); }));
    const std::string missing = folder.PathOf("gone");
    EXPECT_EQ("XDB path does not exist: " + missing, MessageOf([&] { Create(missing)->SetConnected(true); }));
    TObXdbConnection& xdb = Open();
    EXPECT_TRUE(xdb.IsConnected());
    EXPECT_FALSE(xdb.SupportsTransactions());
    EXPECT_EQ("Xdb: " + DbFolder(), xdb.GetDescription());
    EXPECT_TRUE(connection->GetInterface<IO3DbReadConnection>());
    EXPECT_FALSE(connection->GetInterface<IO3DbDeleteConnection>()) << "no deletion";
    EXPECT_FALSE(connection->GetInterface<IO3DbSettingsConnection>());
}

TEST_F(XdbTest, OneClinicAndTheDataVersion)
{
    // Create returns an owning pointer to the base type. It is released to reach the concrete
    // class, and owner takes the object over at once so that it is still freed.
    TObXdbConnection& xdb = *dynamic_cast<TObXdbConnection*>(Create(DbFolder()).release());
    std::unique_ptr<TDbConnection> owner(&xdb);
    EXPECT_EQ("", xdb.GetDataVersion()) << "closed";
    // On a closed connection setting the version has no effect: no DbInfo.ini may appear.
    xdb.SetDataVersion("9.9");
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "DbInfo.ini"));
    xdb.SetActive(true);
    EXPECT_TRUE(xdb.ClinicExists(1));
    EXPECT_FALSE(xdb.ClinicExists(2));
    TDbClinic clinic;
    // ClinicLoad answers with whatever number it is asked for, here 5, although ClinicExists knows
    // only clinic 1.
    xdb.ClinicLoad(5, clinic);
    EXPECT_EQ(5, clinic.Data()->ClinicID);
    EXPECT_EQ("-", clinic.Data()->ClinicName);
    IntfPtr<IObDbDataSet> clinics = xdb.ClinicsLoad();
    EXPECT_EQ(1, clinics->GetRecordCount());
    xdb.SetDataVersion("3.2");
    EXPECT_EQ("3.2", TXdbRecordFile(folder.PathOf("DbInfo.ini")).Ini().ReadString("DbProps", "ObDataVersion", ""));
    EXPECT_EQ("3.2", xdb.GetDataVersion());
    // The dump is compared as a whole, so any further entry in the file would fail the test.
    EXPECT_EQ("DbProps|ObDataVersion|3.2\n", xdbtest::ConfigParserDump(folder.PathOf("DbInfo.ini")));
}

TEST_F(XdbTest, InsertedPatientsGetTheirIDs)
{
    TObXdbConnection& xdb = Open();
    // Both folders exist before the first insert: "PMS-1" makes that link unusable as a folder
    // name, and "v1" makes the numbering start at v2.
    std::filesystem::create_directory(folder.Path() / "PMS-1");
    std::filesystem::create_directory(folder.Path() / "v1");
    struct TCase {
        const char* PatientID;
        const char* Link;
        uint8_t Options;
        const char* Expected;  // empty: the insert fails
    };
    // The rows share one connection and one folder, so their order counts: the fourth gets "v3"
    // only because the first took "v2". Without ipoBackendSuppliesID a given ID is used in its
    // plain form, a missing one is replaced by the link, and with neither the insert raises.
    const TCase cases[] = {
        {"", "PMS-1", ipoBackendSuppliesID, "v2"},      // the link names a folder already: the first free v<n>
        {"", "PMS-2", ipoBackendSuppliesID, "PMS-2"},   // the link as folder name
        {"", "12/34", ipoBackendSuppliesID, "12_34"},
        {"", "", ipoBackendSuppliesID, "v3"},           // the counter keeps its value
        {"P 5", "", 0, "P 5"},
        {"", "PMS-9", 0, "PMS-9"},
        {"v          8", "x", 0, "v8"},
        {"", "", 0, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.PatientID) + "/" + c.Link);
        TDbPatient patient;
        patient.Data().DentistID = 1;
        patient.Data().PatientID = c.PatientID;
        patient.Data().PatientSrcID = c.Link;
        std::string id;
        // Starts at -1 so that the 0 expected below must come from InsertPatient.
        int32_t photoDb = -1;
        if (*c.Expected == 0) {
            EXPECT_EQ("Cannot insert patient: patient ID and link ID are not set",
                      MessageOf([&] { xdb.InsertPatient(patient, c.Options, id, photoDb); }));
            continue;
        }
        xdb.InsertPatient(patient, c.Options, id, photoDb);
        EXPECT_EQ(c.Expected, id);
        EXPECT_EQ(0, photoDb);
        EXPECT_TRUE(xdb.PatientExists(1, c.Expected));
    }
    // Folders the folder-name rule never gives are no patients' (their IDs lead elsewhere).
    for (const char* odd : {"a:b", "trailing ", "v    8"}) std::filesystem::create_directory(folder.Path() / odd);
    // Nine patients: the two folders made at the start and the seven successful inserts. None of
    // the odd folders shows up; "v    8" would lead to "v8", which is listed once, for its own
    // folder.
    IntfPtr<IObDbDataSet> list = xdb.SelectPatientList(1);
    EXPECT_EQ((std::vector<std::string>{"12_34", "P 5", "PMS-1", "PMS-2", "PMS-9", "v1", "v2", "v3", "v8"}),
              PatientIDs(*list));
}

// A given ID whose folder exists belongs to another patient: the insert is refused and that
// patient's record stays as it was.
TEST_F(XdbTest, AnInsertWithAnIDInUseIsRefused)
{
    TObXdbConnection& xdb = Open();
    TDbPatient first;
    first.Data().DentistID = 1;
    first.Data().PatientID = "P7";
    first.Data().LastName = "Berg";
    std::string id;
    int32_t photoDb = 0;
    xdb.InsertPatient(first, 0, id, photoDb);
    // By its ID, or without one by the link that becomes its ID.
    for (const auto& [given, link] : {std::pair<const char*, const char*>{"P7", ""}, {"", "P7"}}) {
        SCOPED_TRACE(std::string(given) + "/" + link);
        TDbPatient second;
        second.Data().DentistID = 1;
        second.Data().PatientID = given;
        second.Data().PatientSrcID = link;
        second.Data().LastName = "Other";
        // The message names P7 in both rounds, although the second patient of the loop carries it
        // only as its link.
        EXPECT_EQ("Cannot insert patient: the patient ID P7 is in use",
                  MessageOf([&] { xdb.InsertPatient(second, 0, id, photoDb); }));
        // The same variable served the first insert, so an empty value shows that a refused insert
        // clears the ID it hands back.
        EXPECT_EQ("", id);
    }
    TDbPatient read;
    ASSERT_TRUE(xdb.SelectPatient(1, "P7", read, false));
    EXPECT_EQ("Berg", read.Data().LastName);
}

TEST_F(XdbTest, ImageNumbersFollowTheLargestWithoutAScanForTheSamePatient)
{
    TObXdbConnection& xdb = Open();
    std::filesystem::create_directory(folder.Path() / "v1");
    // Twelve records tell numeric from text order: sorted as text "Img9.ini" comes last, which
    // would give 10 instead of 13. "Imgx.ini" has no number and "Img5.jpg" is no record, so
    // neither counts.
    for (int n = 1; n <= 12; ++n) folder.WriteFile("v1/Img" + std::to_string(n) + ".ini", "[ImageData]\r\n");
    folder.WriteFile("v1/Imgx.ini", "");
    folder.WriteFile("v1/Img5.jpg", "");
    // Inserts an image and returns its number; along the way it checks that the returned ID is
    // that number in plain digits.
    auto insert = [&](const std::string& Patient, bool KeepNumber, int32_t Number) {
        TDbImage2D image(GlobalLangManager.get());
        image.SetPatientId(Patient);
        image.SetVNumber(Number);
        std::string id, guid;
        int32_t number = 0;
        xdb.InsertImage2D(image, KeepNumber, 0, id, guid, number);
        EXPECT_EQ(std::to_string(number), id);
        return number;
    };
    EXPECT_EQ(13, insert("v1", false, 0));
    // The next number comes from the counter: a record put beside the folder's largest without
    // this connection is not looked for ...
    folder.WriteFile("v1/Img40.ini", "");
    EXPECT_EQ(14, insert("v1", false, 0));
    // ... but the number the counter gives must still be free.
    folder.WriteFile("v1/Img15.ini", "");
    // The counter stands at 14 and would give 15, which is taken. The folder is then searched
    // again, finds 40 as the largest and continues with 41.
    EXPECT_EQ(41, insert("v1", false, 0));
    // A free number asked for with KeepNumber is used even below the largest. It does not set the
    // counter back: the next call finds 20 taken and gets 42, the number after 41.
    EXPECT_EQ(20, insert("v1", true, 20));
    EXPECT_EQ(42, insert("v1", true, 20)) << "a kept number that exists is not overwritten";
    std::filesystem::create_directory(folder.Path() / "v2");
    // Numbers are counted per patient, so an empty folder starts at 1 whatever "v1" has reached.
    EXPECT_EQ(1, insert("v2", false, 0));
    std::string imageID;
    EXPECT_TRUE(xdb.ImageVersionExists(1, "v1", 13, imageID));
    // The version lookup returns the padded key form, whereas the data set below gives the plain
    // "1".
    EXPECT_EQ(PadIdKey20("v13"), imageID);
    EXPECT_FALSE(xdb.ImageVersionExists(1, "v1", 99, imageID));
    EXPECT_TRUE(xdb.ImageExists(1, "v1", "v  14"));
    IntfPtr<IObDbDataSet> images = xdb.SelectPatientImages2D(1, "v2", rmBaseRecord);
    ASSERT_FALSE(images->Eof());
    TDbImage2D image(GlobalLangManager.get());
    images->ReadCurrent(image);
    EXPECT_EQ("1", image.GetImageId());
    images->Next();
    EXPECT_TRUE(images->Eof());
}

TEST_F(XdbTest, LinkCacheFollowsInsertsAndLinkChanges)
{
    TObXdbConnection& xdb = Open();
    TDbPatient patient;
    patient.Data().DentistID = 1;
    patient.Data().PatientSrcID = "A";
    patient.Data().LastName = "Doe";
    std::string id;
    int32_t photoDb = 0;
    // The link is free as a folder name, so it becomes the patient's ID as well: "A" is both from
    // here on.
    xdb.InsertPatient(patient, ipoBackendSuppliesID, id, photoDb);
    std::string found;
    ASSERT_TRUE(xdb.GetPatientIDByLink(1, "a", found)) << "links compare without letter case";
    EXPECT_EQ("A", found);

    TDbPatient second;
    second.Data().DentistID = 1;
    second.Data().PatientID = "v2";
    second.Data().PatientSrcID = "A";
    // A second patient with the same link but its own ID; a link may belong to several patients.
    xdb.InsertPatient(second, 0, id, photoDb);
    IntfPtr<IObDbDataSet> both;
    xdb.SelectPatientsByLink(1, "A", false, both);
    ASSERT_TRUE(both);
    EXPECT_EQ(2, both->GetRecordCount());
    EXPECT_EQ((std::vector<std::string>{"A", "v2"}), PatientIDs(*both));

    patient.Data().PatientSrcID = "B";
    // The test never sets this object's ID itself, so the update relies on the one the insert
    // filled in. Only the link changes; the ID stays "A".
    xdb.UpdatePatient(patient, 0, false);
    ASSERT_TRUE(xdb.GetPatientIDByLink(1, "B", found));
    EXPECT_EQ("A", found);
    TDbPatient read;
    ASSERT_TRUE(xdb.SelectPatientByLink(1, "B", read, false));
    EXPECT_EQ("Doe", read.Data().LastName);
    ASSERT_TRUE(xdb.GetPatientIDByLink(1, "A", found));
    EXPECT_EQ("v2", found) << "only the other patient keeps the old link";

    // The image is stored under the ID "A" but looked up by the link "B", so the lookup has to go
    // through the changed link.
    TDbImage2D image(GlobalLangManager.get());
    image.SetPatientId("A");
    std::string imageID, guid;
    int32_t number = 0;
    xdb.InsertImage2D(image, false, 0, imageID, guid, number);
    std::string patientID;
    EXPECT_TRUE(xdb.LocateImageByLink(1, "B", number, patientID, imageID));
    EXPECT_EQ("A", patientID);
    EXPECT_EQ(std::to_string(number), imageID);
    EXPECT_FALSE(xdb.LocateImageByLink(1, "B", number + 1, patientID, imageID));
    // patientID still held "A" from the successful lookup, so this shows that a failed one clears
    // it.
    EXPECT_EQ("", patientID);
    IntfPtr<IObDbDataSet> none;
    xdb.SelectPatientsByLink(1, "unknown", false, none);
    EXPECT_FALSE(none);
    // The last patient of a link leaves it: the link is unknown again.
    second.Data().PatientSrcID = "C";
    xdb.UpdatePatient(second, 0, false);
    xdb.SelectPatientsByLink(1, "A", false, none);
    EXPECT_FALSE(none);
    EXPECT_FALSE(xdb.GetPatientIDByLink(1, "A", found));

    // A new connection builds its cache from the records.
    connection.reset();
    // The first connection is gone by now, so the link "B" can only come from the stored records.
    TObXdbConnection& again = Open();
    ASSERT_TRUE(again.GetPatientIDByLink(1, "B", found));
    EXPECT_EQ("A", found);
}

}  // namespace
}  // namespace orbenta
