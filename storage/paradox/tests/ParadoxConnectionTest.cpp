// The Paradox connection as the backend registry makes it from stored settings, on a database
// folder made from the archive's table set: opening and closing with the private session folder
// and the exclusive folder lock, the data version, and the image, workstation, printer-profile
// and replication operations through the storage interfaces.
#include "storage/paradox/ObParadoxConnection.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/lang/HvxLang.h"
#include "foundation/settings/MemStorage.h"
#include "foundation/settings/O3DbSettingsConnection.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/testing/EnglishTexts.h"
#include "foundation/tests/ChildProcess.h"
#include "foundation/util/BufferCrc.h"
#include "foundation/util/RecordKeys.h"
#include "model/records/DbImage2D.h"
#include "model/records/DentistData.h"
#include "model/records/PatientData.h"
#include "model/records/ReplicationV1Records.h"
#include "model/storage_api/ConfigRecords.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"
#include "platform/tests/TestSupport.h"
#include "platform/win/GlobalMemory.h"
#include "storage/paradox/ParadoxFolders.h"
#include "storage/paradox/ParadoxTemplate.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;
using testing_support::MessageOf;

// Fixture that builds a database folder and a connection registry for each test. Helpers write
// through the first connection, while PictureRows opens the tables directly, so a test can compare
// what the connection reports with what the tables really hold.
class ParadoxConnectionTest : public ::testing::Test {
protected:
    // The texts are activated first because the tests compare English messages. The database
    // tables are written before any connection can be opened, and the base for the private folders
    // is created here as well.
    ParadoxConnectionTest()
    {
        testing_support::ActivateEnglishGlobTexts();
        InstallParadoxBackend();
        factories = std::make_unique<TObDbConnectionFactoryList>("test", GlobalLangManager.get());
        RegisterDbConnectionFactories(*factories, dbbParadox);
        WriteParadoxTemplate(DbPath());
        fs::create_directories(temp.PathOf("private"));
    }
    // The connections are closed explicitly, while the language manager is still active and the
    // folder still exists. Left to the destruction of the members, they would close only after
    // SetActive(false).
    ~ParadoxConnectionTest() override
    {
        connections.clear();
        GlobalLangManager->SetActive(false);
    }

    std::string DbPath() const { return temp.Path().string(); }

    // A connection of the registry with the stored settings, opened unless Open is false.
    TObParadoxConnection& Connect(bool Exclusive = false, bool Open = true, const std::string& Path = "-")
    {
        auto storage = MakeIntf<TMemStorage>();
        // "-" stands for the fixture's own folder. An empty string therefore remains usable as a
        // real value, to test a path that was not configured.
        storage->WriteString("ObDbParadox", "DbPath", Path == "-" ? DbPath() : Path);
        // The vector owns the connection. The returned reference stays valid when more are added,
        // because growing the vector moves the pointers and not the connections.
        connections.push_back(CreateDbConnection(*factories, "Ob3DbParadox", *storage));
        // The cast to a reference throws std::bad_cast if the registry made some other kind of
        // connection, so a wrong registration stops the test here.
        auto& connection = dynamic_cast<TObParadoxConnection&>(*connections.back());
        // These settings are made before SetActive, since opening creates the private folder and
        // takes the exclusive lock.
        connection.SetPrivateFolderBase(temp.PathOf("private"));
        connection.SetNonInteractive(true);
        connection.SetExclusive(Exclusive);
        if (Open) connection.SetActive(true);
        return connection;
    }
    // Opens a connection on first use and afterwards returns the first one made, even if a test
    // has added others.
    TObParadoxConnection& Db()
    {
        if (connections.empty()) Connect();
        return dynamic_cast<TObParadoxConnection&>(*connections.front());
    }

    // Returns the number the database gave the clinic. An empty Folder keeps its pictures in the
    // database folder, while a path moves them to that folder's tables.
    int32_t AddClinic(const std::string& Name, const std::string& Folder = {})
    {
        TDbClinic clinic;
        clinic.Data()->ClinicName = Name;
        clinic.Data()->LocalDbPath = Folder;
        int32_t id = 0;
        Db().InsertClinic(clinic, true, id);
        return id;
    }
    // Returns the patient key as the backend stored it. The key is in its padded form, which is
    // why tests apply UnpadIdKey before comparing it with messages or replication links.
    std::string AddPatient(int32_t Clinic, const std::string& Last, const std::string& ID = {})
    {
        TDbPatient patient;
        patient.Data().DentistID = Clinic;
        patient.Data().PatientID = ID;
        patient.Data().LastName = Last;
        patient.PrepareForInsert(false, false);
        std::string stored;
        int32_t photoDb = 0;
        Db().InsertPatient(patient, ipoBackendSuppliesID, stored, photoDb);
        return stored;
    }
    // GHND asks for a movable, zero-filled block, so the memory is reached through GlobalLock and
    // released with GlobalUnlock after the copy. The block is not freed here: its handle goes into
    // the image's bitmap entry.
    static HGLOBAL Block(const std::string& Bytes)
    {
        HGLOBAL block = GlobalAlloc(GHND, Bytes.size());
        std::memcpy(GlobalLock(block), Bytes.data(), Bytes.size());
        GlobalUnlock(block);
        return block;
    }
    // An image of the patient with a picture and a thumbnail of these bytes.
    std::unique_ptr<TDbImage2D> NewImage(int32_t Clinic, const std::string& Patient, int32_t Number, const std::string& Picture,
                                         const std::string& Guid)
    {
        auto image = std::make_unique<TDbImage2D>(GlobalLangManager.get());
        image->SetClinicId(Clinic);
        image->SetPatientId(Patient);
        image->SetVNumber(Number);
        image->SetImageGuid(Guid);
        image->SetCreatedTime(45000.5);
        image->SetToothCodes("11");
        image->SetBitmap(DbBlobImage, {0, DbBlobImage, Block(Picture), static_cast<int32_t>(Picture.size()), 1});
        // 9 is the length of "thumb of ". The size must not exceed the block, or the insert is
        // refused, which the test of the failed insert makes use of.
        image->SetBitmap(DbBlobThumbnail, {0, DbBlobThumbnail, Block("thumb of " + Picture), static_cast<int32_t>(Picture.size() + 9), 0});
        return image;
    }
    // Returns the stored image key and drops the other two results. A number changed by the insert
    // can still be read from the image object. With KeepNumber set, the image's own number is used
    // if it is free.
    std::string Insert(TDbImage2D& Image, bool KeepNumber = true, uint8_t Flags = ifTouchPatient)
    {
        std::string id, guid;
        int32_t number = 0;
        Db().InsertImage2D(Image, KeepNumber, Flags, id, guid, number);
        return id;
    }
    // Kind code and bytes of each row of the image in the table, in key order.
    std::vector<std::string> PictureRows(const std::string& Folder, const std::string& Table, int32_t Clinic, const std::string& Patient,
                                         const std::string& ImageID)
    {
        TParadoxTable table;
        table.DatabasePath = Folder;
        table.TableName = Table;
        table.Open();
        // Both ends of the range give the same first three key values and leave PhotoIndex open,
        // so the range covers all rows of this one image, ordered by PhotoIndex.
        table.SetRange({int64_t{Clinic}, Patient, ImageID}, {int64_t{Clinic}, Patient, ImageID});
        std::vector<std::string> rows;
        for (table.First(); !table.Eof(); table.Next())
            rows.push_back(std::to_string(std::get<int64_t>(table.GetValue("PhotoIndex"))) + ":" + table.GetBlob(table.FieldByName("Bitmap")));
        return rows;
    }
    // Each patient is assigned one of the numbered picture tables when inserted. The number is
    // read back from the stored patient, because the table cannot be told from the key.
    std::string TableOf(int32_t Clinic, const std::string& Patient)
    {
        TDbPatient patient;
        Db().SelectPatient(Clinic, Patient, patient, false);
        return MakeParadoxTableName(patient.Data().PhotoDb, kParadoxTemplatePhotoTables);
    }

    // Declared first and so destroyed last: the folder outlives the connections and factories that
    // work with it.
    testing_support::TTempFolder temp{"paradox-connection"};
    std::unique_ptr<TObDbConnectionFactoryList> factories;
    std::vector<std::unique_ptr<TDbConnection>> connections;
};

TEST_F(ParadoxConnectionTest, OpeningNeedsAPathKeepsAPrivateFolderWhileOpenAndTheDataVersionOnlyThen)
{
    // Made without opening, so that the failure happens inside MessageOf and can be compared.
    TObParadoxConnection& unset = Connect(false, false, "");
    EXPECT_EQ("Orbenta Paradox database path not configured", MessageOf([&] { unset.SetActive(true); }));
    EXPECT_FALSE(unset.IsConnected());
    TObParadoxConnection& missing = Connect(false, false, temp.PathOf("nowhere"));
    // Only the presence of a message is checked here, not its wording.
    EXPECT_NE("", MessageOf([&] { missing.SetActive(true); }));
    EXPECT_FALSE(missing.IsConnected());
    EXPECT_EQ("", missing.PrivateFolder()) << "a failed opening leaves no session behind";

    TObParadoxConnection& db = Connect(false, false);
    // The version is readable only while the connection is open. Setting it while closed is
    // ignored without an error, so a caller must open first.
    EXPECT_EQ("", db.GetDataVersion());
    db.SetDataVersion("7.1");
    EXPECT_FALSE(fs::exists(temp.PathOf("DbInfo.ini"))) << "nothing is written while closed";
    db.SetActive(true);
    ASSERT_TRUE(db.IsConnected());
    const std::string privateFolder = db.PrivateFolder();
    // The folder's name comes from the session name, which lets the next test foresee it and
    // prepare a folder in its place.
    EXPECT_EQ(temp.PathOf("private") + "/BdePriv_" + db.SessionName(), privateFolder);
    EXPECT_TRUE(fs::exists(privateFolder + "/PDOXUSRS.LCK"));
    EXPECT_EQ(DbPath(), db.NetFolder()) << "no network path: the database path";
    db.SetDataVersion("7.1");
    EXPECT_EQ("7.1", db.GetDataVersion());
    // The version is written to the database folder and not to the private one, so it outlasts the
    // session. After closing, the getter still answers with an empty string, although the file
    // remains.
    EXPECT_NE(std::string::npos, testing_support::ReadWholeFile(temp.PathOf("DbInfo.ini")).find("[DbProps]"));
    EXPECT_NE(std::string::npos, testing_support::ReadWholeFile(temp.PathOf("DbInfo.ini")).find("ObDataVersion=7.1"));
    EXPECT_EQ(nullptr, db.GetInterface<IO3DbSettingsConnection>()) << "the backend keeps no settings";
    EXPECT_NE(nullptr, db.GetInterface<IO3DbReplicationConnection>());

    db.SetActive(false);
    EXPECT_FALSE(fs::exists(privateFolder)) << "closing removes the private folder";
    EXPECT_EQ("", db.GetDataVersion());
}

TEST_F(ParadoxConnectionTest, APrivateFolderAnotherProcessHoldsIsPassedOverAndAStaleOneIsEmptied)
{
    // A session that ended without closing left its folder with a file in it.
    TObParadoxConnection& first = Connect(false, false);
    const std::string stale = temp.PathOf("private") + "/BdePriv_" + first.SessionName();
    fs::create_directories(stale);
    // The lock file exists but no process holds a lock on it. A folder therefore counts as taken
    // because of the lock and not because of the file.
    std::ofstream(stale + "/PDOXUSRS.LCK") << "";
    std::ofstream(stale + "/leftover.tmp") << "old";
    first.SetActive(true);
    EXPECT_EQ(stale, first.PrivateFolder());
    // The abandoned folder is used again under the same name, but only after its old content was
    // removed. Temporary files of an earlier session do not reach the new one.
    EXPECT_FALSE(fs::exists(stale + "/leftover.tmp"));

    TObParadoxConnection& second = Connect(false, false);
    const std::string held = temp.PathOf("private") + "/BdePriv_" + second.SessionName();
    fs::create_directories(held);
    // One process that holds the lock until it is killed.
    testing_support::TChildProcess holder(
        "/usr/bin/python3", {"-c",
                             "import fcntl, sys, time\n"
                             "f = open(sys.argv[1], 'w')\n"
                             "fcntl.flock(f, fcntl.LOCK_EX)\n"
                             "print('locked', flush=True)\n"
                             "time.sleep(120)\n",
                             held + "/PDOXUSRS.LCK"});
    // Waits until the child reports that it has the lock. Without this, the opening below could
    // run first and take the folder itself.
    ASSERT_EQ("locked", holder.ReadLine().value_or(""));
    second.SetActive(true);
    // The name is tried again with a number added: BdePriv_<session> is held, so
    // BdePriv_<session>1 is used.
    EXPECT_EQ(held + "1", second.PrivateFolder()) << "the held folder is another session's";
    // A held folder must be left as it is, so its lock file has to be there still.
    EXPECT_TRUE(fs::exists(held + "/PDOXUSRS.LCK"));
    ::kill(holder.Pid(), SIGKILL);
    // Collects the ended child. The system dropped its lock when the process was killed.
    holder.Wait();
}

TEST_F(ParadoxConnectionTest, AnExclusiveOpeningOfAFolderAnotherHoldsTellsToCloseTheOtherProgramFirst)
{
    // Both connections live in this one process and still exclude each other, so no child process
    // is needed here.
    TObParadoxConnection& owner = Connect(true);
    // An exclusive session keeps its network files in a subfolder of the database, whereas a
    // normal one uses the database path itself.
    EXPECT_EQ(DbPath() + "/TempNetFileDir", owner.NetFolder());
    TObParadoxConnection& second = Connect(true, false);
    const std::string refused = MessageOf([&] { second.SetActive(true); });
    // The text after the last ": " is cut off before the comparison, and only the fixed part in
    // front of it is checked.
    EXPECT_EQ("Please close all Orbenta first!!! \r\n\r\nCould not lock '" + DbPath() + "/PDOXUSRS.NET': ", refused.substr(0, refused.rfind(": ") + 2));
    EXPECT_FALSE(second.IsConnected());
    EXPECT_EQ("", second.PrivateFolder()) << "the session stays inactive";
    owner.SetActive(false);
    EXPECT_FALSE(fs::exists(temp.PathOf("PDOXUSRS.NET"))) << "the lock file it made goes with the lock";
    // The refused connection can be opened again as it is. The failed attempt must therefore have
    // left nothing behind that blocks a later one.
    second.SetActive(true);
    EXPECT_TRUE(second.IsConnected());
}

TEST_F(ParadoxConnectionTest, AnImageTakesTheNextFreeNumberWhenItsOwnIsUsedAndReadsBack)
{
    const int32_t clinic = AddClinic("North");
    const std::string patient = AddPatient(clinic, "Zeller");
    auto first = NewImage(clinic, patient, 1, "picture one", "guid-1");
    // The key is made from the image number, so number 1 gives Int64ToIdKey20(1).
    EXPECT_EQ(Int64ToIdKey20(1), Insert(*first));
    // Number 2 already has a picture row of another writer: it is passed over.
    {
        // Writes a bare picture row straight into the patient's table, with no row in the
        // information table. A search for a free number that looked only at the information rows
        // would return 2 and collide with it.
        TParadoxTable data;
        data.DatabasePath = DbPath();
        data.TableName = TableOf(clinic, patient);
        data.Open();
        data.Append();
        data.SetValue("DentistID", int64_t{clinic});
        data.SetValue("PatientID", patient);
        data.SetValue("PhotoID", Int64ToIdKey20(2));
        data.SetValue("PhotoIndex", int64_t{0});
        data.Post();
    }
    auto again = NewImage(clinic, patient, 1, "picture two", "guid-2");
    EXPECT_EQ(Int64ToIdKey20(3), Insert(*again)) << "number 1 is used, 2 is held by a picture row";
    // The number actually given is also written back into the caller's image object.
    EXPECT_EQ(3, again->GetVNumber());

    TDbImage2D read(GlobalLangManager.get());
    // Each flag asks for one more part of the image to be read.
    Db().SelectImage2D(clinic, patient, Int64ToIdKey20(3), read, rmFullRecord | rmImageData | rmSmallThumbnail);
    EXPECT_EQ("guid-2", read.GetImageGuid());
    EXPECT_EQ("11", read.GetToothCodes());
    // The picture rows are read directly from the table: index 0 holds the thumbnail and index 1
    // the picture.
    EXPECT_EQ((std::vector<std::string>{"0:thumb of picture two", "1:picture two"}),
              PictureRows(DbPath(), TableOf(clinic, patient), clinic, patient, Int64ToIdKey20(3)));
    std::string found;
    EXPECT_TRUE(Db().PatientImageGuidExists(clinic, patient, "guid-2", found));
    EXPECT_EQ(Int64ToIdKey20(3), found);
    // Three numbers are in use, but the count is 2: the bare picture row of number 2 is not an
    // image.
    EXPECT_EQ(2, Db().PatientImageCount(clinic, patient));
    // The message names clinic, patient and image number in their short form, with the padding of
    // the keys removed.
    EXPECT_EQ("Unexpected error: Image 1-" + UnpadIdKey(patient) + "-v9 does not exist",
              MessageOf([&] { Db().SelectImage2D(clinic, patient, Int64ToIdKey20(9), read, rmFullRecord); }));
}

// The thumbnail cannot be written after the picture was: the picture row goes again, and no
// information row is made.
TEST_F(ParadoxConnectionTest, AFailedInsertLeavesNoPictureRowsBehind)
{
    const int32_t clinic = AddClinic("North");
    const std::string patient = AddPatient(clinic, "Zeller");
    auto image = NewImage(clinic, patient, 1, "picture", "guid-1");
    // The entry is copied before it is forgotten, because its handle is needed again for the next
    // call.
    const TDbImageBlob thumbnail = image->GetThumbnail();
    image->ForgetBitmap(DbBlobThumbnail);
    // Claims 1 << 20 = 1,048,576 bytes for a block made with 16 ("thumb of " is 9, "picture" is
    // 7). The picture itself is correct, so the failure comes only with the second blob.
    image->SetBitmap(DbBlobThumbnail, {0, DbBlobThumbnail, thumbnail.Handle, 1 << 20, 0});
    const std::string refused = MessageOf([&] { Insert(*image); });
    EXPECT_EQ("Exception in THvxDbO3Connection.InsertImage (1-" + UnpadIdKey(patient) + "-v1): \r\n\r\nThe picture is larger than its memory block",
              refused);
    // The table is read directly, since a picture row without an information row would not show up
    // in the connection's own image count.
    EXPECT_TRUE(PictureRows(DbPath(), TableOf(clinic, patient), clinic, patient, Int64ToIdKey20(1)).empty());
    EXPECT_EQ(0, Db().PatientImageCount(clinic, patient));
}

TEST_F(ParadoxConnectionTest, AnImageThatBecomesADocumentMovesItsPictureRowAndADeletionRecordsItsGuid)
{
    // Created before the operations, so that it receives the log lines checked at the end.
    TCoreTestDouble core;
    const int32_t clinic = AddClinic("North");
    const std::string patient = AddPatient(clinic, "Zeller");
    auto image = NewImage(clinic, patient, 1, "picture", "guid-1");
    const std::string id = Insert(*image);
    image->SetImageKind(2);
    image->SetNotes("now a letter");
    // The kind decides the index of the picture row: changing it to 2 has to move the row from 1
    // to 2. The thumbnail stays at 0, and no copy may remain at 1.
    Db().UpdateImage2D(*image, true, true, false);
    EXPECT_EQ((std::vector<std::string>{"0:thumb of picture", "2:picture"}), PictureRows(DbPath(), TableOf(clinic, patient), clinic, patient, id));
    TDbImage2D read(GlobalLangManager.get());
    Db().SelectImage2D(clinic, patient, id, read, rmFullRecord);
    EXPECT_EQ("now a letter", read.GetNotes());
    EXPECT_EQ(2, read.GetImageKind());

    Db().DeleteImage2D(clinic, patient, id, ifTouchPatient);
    EXPECT_FALSE(Db().ImageExists(clinic, patient, id));
    EXPECT_TRUE(PictureRows(DbPath(), TableOf(clinic, patient), clinic, patient, id).empty());
    TDbPatient stored;
    Db().SelectPatient(clinic, patient, stored, false);
    // The image leaves no row behind, so its GUID in the patient's list is the record that it was
    // deleted. The list is read from the stored patient and not from an object in memory.
    EXPECT_EQ(1, stored.Data().DeletedPhotos.Count());
    EXPECT_EQ("guid-1", std::string(stored.Data().DeletedPhotos.Get(0)));
    const std::vector<std::string> logged = core.LogsAt(1);
    // Looks for the exact line among all that were logged, so further messages at this level do
    // not disturb the test.
    EXPECT_NE(logged.end(), std::find(logged.begin(), logged.end(),
                                      "Deleting image 1:" + UnpadIdKey(patient) + ":v1 for good: the Paradox database keeps no deleted images"));
}

TEST_F(ParadoxConnectionTest, ChangingTheFlagsOfAPatientsImagesIsAllOrNothing)
{
    const int32_t clinic = AddClinic("North");
    const std::string patient = AddPatient(clinic, "Zeller");
    auto one = NewImage(clinic, patient, 1, "one", "g1");
    auto two = NewImage(clinic, patient, 2, "two", "g2");
    Insert(*one);
    Insert(*two);
    // Reads the stored image anew on each call and masks out the one bit, so the result is either
    // 0x10 or 0.
    auto flagsOf = [&](int Number) {
        TDbImage2D read(GlobalLangManager.get());
        Db().SelectImage2D(clinic, patient, Int64ToIdKey20(Number), read, rmBaseRecord);
        return read.GetFlags() & 0x10;
    };
    Db().UpdateImages2DFlagsBit(clinic, patient, 0x10, true);
    EXPECT_EQ(0x10, flagsOf(1));
    // Setting this bit also moves the picture row from index 1 to 2. Undoing a change must
    // therefore restore two tables, the information row and the picture row.
    EXPECT_EQ((std::vector<std::string>{"0:thumb of one", "2:one"}), PictureRows(DbPath(), TableOf(clinic, patient), clinic, patient, Int64ToIdKey20(1)));

    // Another writer holds the second image's row: the first one is put back and the call fails.
    TParadoxTable other;
    other.DatabasePath = DbPath();
    other.TableName = kParadoxInfoTable;
    other.Open();
    // The information table's key is clinic, patient and image key. The lookup is asserted because
    // Edit would otherwise lock the wrong row or none.
    ASSERT_TRUE(other.FindKey({int64_t{clinic}, patient, Int64ToIdKey20(2)}));
    other.Edit();
    // Tries to clear the bit. Image 1 can be changed, image 2 cannot because its row is locked, so
    // the call has to take back what it did to image 1.
    const std::string refused = MessageOf([&] { Db().UpdateImages2DFlagsBit(clinic, patient, 0x10, false); });
    EXPECT_EQ(0u, refused.find("Unable to change the flags of the images of patient 1:" + UnpadIdKey(patient) + ": ")) << refused;
    // Releases the lock without changing the row, so the values read next are those the failed
    // call left.
    other.Cancel();
    EXPECT_EQ(0x10, flagsOf(1));
    EXPECT_EQ(0x10, flagsOf(2));
    // The row at index 2 shows that the picture table was put back too, not just the flag.
    EXPECT_EQ((std::vector<std::string>{"0:thumb of one", "2:one"}), PictureRows(DbPath(), TableOf(clinic, patient), clinic, patient, Int64ToIdKey20(1)));
}

TEST_F(ParadoxConnectionTest, AnImageMovesToAPatientOfAClinicWithAFolderOfItsOwn)
{
    const std::string south = temp.PathOf("south");
    fs::create_directories(south);
    // The second folder gets a complete table set of its own, since the clinic's pictures will be
    // stored there.
    WriteParadoxTemplate(south);
    const int32_t north = AddClinic("North");
    const int32_t southClinic = AddClinic("South", south);
    const std::string from = AddPatient(north, "Zeller");
    const std::string to = AddPatient(southClinic, "Adams");
    auto image = NewImage(north, from, 1, "moving picture", "guid-m");
    const std::string id = Insert(*image);
    // Takes number 1 at the destination, so the moved image cannot keep its own number.
    auto kept = NewImage(southClinic, to, 1, "already there", "guid-k");
    Insert(*kept);

    std::string newId;
    int32_t newNumber = 0;
    // The destination is checked before anything is written. This order matters, because the
    // source and target pictures lie in different folders.
    EXPECT_EQ("Destination patient 2:v99 does not exist",
              MessageOf([&] { Db().MoveImageToPatient(north, from, id, 1, southClinic, PadIdKey30("v99"), true, true, newId, newNumber); }));
    EXPECT_TRUE(Db().ImageExists(north, from, id)) << "nothing moved";

    Db().MoveImageToPatient(north, from, id, 1, southClinic, to, true, true, newId, newNumber);
    EXPECT_EQ(2, newNumber) << "the next free number of the target patient";
    EXPECT_EQ(Int64ToIdKey20(2), newId);
    EXPECT_FALSE(Db().ImageExists(north, from, id));
    // The old picture rows must go from the first folder, not only the information row.
    EXPECT_TRUE(PictureRows(DbPath(), TableOf(north, from), north, from, id).empty());
    EXPECT_TRUE(Db().ImageExists(southClinic, to, newId));
    // Read from the south folder: the picture followed the clinic's folder setting, and both the
    // thumbnail and the picture arrived.
    EXPECT_EQ((std::vector<std::string>{"0:thumb of moving picture", "1:moving picture"}),
              PictureRows(south, TableOf(southClinic, to), southClinic, to, newId));
    TDbImage2D read(GlobalLangManager.get());
    Db().SelectImage2D(southClinic, to, newId, read, rmFullRecord | rmImageData);
    // Number and key changed with the move, while the GUID stayed the same. It is the value by
    // which an image can be recognised afterwards.
    EXPECT_EQ("guid-m", read.GetImageGuid());
    EXPECT_EQ(0, Db().PatientImageCount(north, from));
}

TEST_F(ParadoxConnectionTest, ReplicationListsImagesWithAPictureAndLeavesEmptyOnesWhereTheyAre)
{
    TCoreTestDouble core;
    const int32_t clinic = AddClinic("North");
    const std::string patient = AddPatient(clinic, "Zeller");
    auto full = NewImage(clinic, patient, 1, std::string(3000, 'x'), "guid-full");
    Insert(*full);
    // The picture has no bytes, but its thumbnail still has the 9 of "thumb of ". The listing must
    // therefore judge by the picture and not by the presence of any blob.
    auto empty = NewImage(clinic, patient, 2, "", "guid-empty");
    Insert(*empty);

    TReplicationV1PatientInfoSmallList list;
    Db().Replication_GetPatientList(clinic, list);
    ASSERT_EQ(1, list.Count());
    EXPECT_EQ(UnpadIdKey(patient), list.GetItem(0).PatientLink);

    TReplicationV1PatientInfo info;
    // This call takes the unpadded link, as the patient list returns it, whereas the deletion
    // below is given the padded key.
    Db().Replication_GetPatientInfo(clinic, UnpadIdKey(patient), info);
    EXPECT_TRUE(info.PatientExists);
    ASSERT_EQ(1, info.Images.Count());
    EXPECT_EQ(Int64ToIdKey20(1), info.Images.GetItem(0).ImageId);
    EXPECT_EQ("guid-full", info.Images.GetItem(0).ImageGuid);
    // The checksum covers the bytes of the picture alone, without the thumbnail.
    EXPECT_EQ(ReplicationImageChecksum(std::string(3000, 'x')), info.Images.GetItem(0).Checksum);
    EXPECT_TRUE(Db().ImageExists(clinic, patient, Int64ToIdKey20(2))) << "a read deletes nothing";
    const std::vector<std::string> logged = core.LogsAt(1);
    // The image left out is reported in the log, as the returned list gives no hint of it.
    EXPECT_NE(logged.end(),
              std::find(logged.begin(), logged.end(), "Empty image 1:" + UnpadIdKey(patient) + ":v2 is not listed for replication"));

    TStringList guids;
    guids.Add("guid-full");
    // Images are chosen by GUID, so only the one named goes. The empty image stays although it was
    // not listed.
    Db().Replication_DeleteImages(clinic, patient, guids);
    EXPECT_FALSE(Db().ImageExists(clinic, patient, Int64ToIdKey20(1)));
    EXPECT_TRUE(Db().ImageExists(clinic, patient, Int64ToIdKey20(2)));
}

TEST_F(ParadoxConnectionTest, AFullWorkstationListOverwritesItsFirstEntryAndTheSamePatientOnlyRefreshesItsTime)
{
    TDbWorkstation workstation;
    workstation.WorkstationName = "Desk";
    int32_t id = 0;
    Db().InsertWorkstation(workstation, id);
    EXPECT_GT(id, 0);
    // Queries the list anew on each call and returns the patients in the order the connection
    // delivers them, newest first.
    auto entries = [&] {
        IntfPtr<IObDbDataSet> rows;
        Db().SelectWorkstationPatients(id, rows);
        std::vector<std::string> patients;
        for (; !rows->Eof(); rows->Next()) {
            TDbWorkstationPatient entry;
            rows->ReadCurrent(entry);
            patients.push_back(entry.CurPatientID);
        }
        return patients;
    };
    // The last argument is the largest number of entries the list may have, here 2.
    Db().SetWorkstationPatient("Desk", 1, "a", "A", 2);
    Db().SetWorkstationPatient("Desk", 1, "b", "B", 2);
    EXPECT_EQ((std::vector<std::string>{"b", "a"}), entries()) << "newest first";
    Db().SetWorkstationPatient("Desk", 1, "b", "B", 2);
    EXPECT_EQ((std::vector<std::string>{"b", "a"}), entries()) << "the same patient again: its entry only";
    // The list is full with b and a. The entry that was made first, a, is reused for c, which
    // leaves c and b.
    Db().SetWorkstationPatient("Desk", 1, "c", "C", 2);
    EXPECT_EQ((std::vector<std::string>{"c", "b"}), entries()) << "the first entry was overwritten";
    // An empty or unknown workstation name is ignored without an error, and no entry is added.
    Db().SetWorkstationPatient("", 1, "d", "D", 2);
    Db().SetWorkstationPatient("Unknown", 1, "d", "D", 2);
    EXPECT_EQ(2u, entries().size());

    // Entries of one millisecond each get a time stamp of their own, in their order.
    std::vector<std::string> burst;
    for (int i = 0; i < 20; ++i) {
        const std::string name = "p" + std::to_string(i);
        // The limit of 30 leaves room for these 20 and the 2 already there, so nothing is
        // overwritten. The order is by time, so two equal time stamps would make it uncertain.
        Db().SetWorkstationPatient("Desk", 1, name, name, 30);
        burst.insert(burst.begin(), name);
    }
    // The expected list runs from p19 down to p0, followed by the two older entries.
    burst.insert(burst.end(), {"c", "b"});
    EXPECT_EQ(burst, entries());

    Db().DeleteWorkstation(id);
    // Deleting the workstation removes its patient entries as well. Asking for the list of a
    // missing workstation gives an empty one, whereas selecting the workstation itself raises.
    EXPECT_TRUE(entries().empty());
    EXPECT_EQ(Format("Workstation %d not found", id), MessageOf([&] { Db().SelectWorkstation(id, workstation); }));
}

TEST_F(ParadoxConnectionTest, APrinterProfileIsStoredWithItsItemsAndReplacedWhole)
{
    TDbPrinterProfile profile;
    profile.ProfileName = "Four up";
    profile.Orientation = 1;
    for (int i = 0; i < 3; ++i) {
        auto item = std::make_unique<TDbPrinterProfileItem>();
        item->SlotIndex = i;
        item->Caption = "slot " + std::to_string(i);
        // The values are 0.5, 1.5 and 2.5, which differ per item, so an exchange of items on
        // loading would be noticed.
        item->RectRight = 0.5 + i;
        profile.AddItem(std::move(item));
    }
    Db().InsertPrinterProfile(profile);
    EXPECT_GT(profile.ProfileID, 0);
    // The insert writes the new numbers back into the caller's profile and its items. They grow in
    // the order in which the items were added.
    EXPECT_GT(profile.GetItem(2).ItemID, profile.GetItem(0).ItemID);

    TDbPrinterProfile loaded;
    Db().LoadPrinterProfile(profile.ProfileID, true, loaded);
    EXPECT_EQ("Four up", loaded.ProfileName);
    ASSERT_EQ(3, loaded.GetItemCount());
    EXPECT_EQ("slot 2", loaded.GetItem(2).Caption);
    EXPECT_DOUBLE_EQ(2.5, loaded.GetItem(2).RectRight);

    profile.ProfileName = "Two up";
    profile.ClearItems();
    auto item = std::make_unique<TDbPrinterProfileItem>();
    item->Caption = "only";
    profile.AddItem(std::move(item));
    // The update replaces the whole set of items: three were stored, one is given, and one must
    // remain.
    Db().UpdatePrinterProfile(profile, true);
    // Loads into the object that still holds the three items from before. The count of 1 shows
    // that loading clears the old items first.
    Db().LoadPrinterProfile(profile.ProfileID, true, loaded);
    EXPECT_EQ("Two up", loaded.ProfileName);
    ASSERT_EQ(1, loaded.GetItemCount());
    EXPECT_EQ("only", loaded.GetItem(0).Caption);

    Db().DeletePrinterProfile(profile.ProfileID);
    IntfPtr<IObDbDataSet> profiles;
    Db().SelectPrinterProfiles(profiles);
    EXPECT_TRUE(profiles->Eof());
    // The items table is opened directly, because the list of profiles would not show items left
    // without their profile. This was the only profile, so the table must be empty.
    TParadoxTable items;
    items.DatabasePath = DbPath();
    items.TableName = kParadoxPrintProfileItemsTable;
    items.Open();
    EXPECT_EQ(0, items.RecordCount()) << "its items went with it";
}

}  // namespace
}  // namespace orbenta
