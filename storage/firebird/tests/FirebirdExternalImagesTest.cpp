// The Firebird backend with external images through the storage controller, on the embedded
// engine and on a private Firebird server: the data and large thumbnails as files of the images
// folder, the rows without them (isql-fb reads the rows), the files following updates, moves,
// deletes and the purge only once the database part is committed, failed writes that lose
// nothing, and names from the database that would lead out of the images folder refused.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/lang/HvxLang.h"
#include "foundation/settings/MemStorage.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/testing/EnglishTexts.h"
#include "imaging/dib/DibHelpers.h"
#include "model/records/DbImage2D.h"
#include "model/records/PatientData.h"
#include "model/records/ReplicationV1Records.h"
#include "model/storage_api/DbConnection.h"
#include "model/storage_api/DbImageRecordHooks.h"
#include "model/storage_api/DbServiceConnections.h"
#include "model/storage_api/ObDbController.h"
#include "platform/rtl/Format.h"
#include "platform/tests/FileSizeLimit.h"
#include "platform/tests/TestSupport.h"
#include "platform/tests/ToolRunner.h"
#include "platform/win/GlobalMemory.h"
#include "storage/firebird/FirebirdDbSettings.h"
#include "storage/firebird/Ob3FirebirdExternalImagesConnection.h"
#include "storage/firebird/client/FbQuery.h"
#include "storage/firebird/testing/FbCuttingProxy.h"
#include "storage/firebird/testing/FbTestServer.h"
#include "storage/firebird/tests/FbTestSupport.h"

namespace orbenta::fbtest {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadWholeFile;
using testing_support::WithFileSizeLimit;

// The four parts an image can be read by: record, small thumbnail, large thumbnail and image data.
// The last two come from files, so a read with this mask touches both the database and the images
// folder.
constexpr uint8_t kReadAll = rmFullRecord | rmSmallThumbnail | rmLargeThumbnail | rmImageData;

// The file names below Folder, relative to it.
std::set<std::string> FilesBelow(const std::string& Folder)
{
    std::set<std::string> files;
    // recursive_directory_iterator throws on a folder that does not exist, and before the first
    // store there may be none; that counts as no files.
    if (!fs::exists(Folder)) return files;
    // Pending files are listed like finished ones, so comparing the whole set also finds
    // leftovers. Empty folders are not listed and go unnoticed.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(Folder))
        if (!entry.is_directory()) files.insert(fs::relative(entry.path(), Folder).string());
    return files;
}

// The backend over a database with two clinics and a patient in each.
class ExternalImagesFixture : public ::testing::Test {
protected:
    // Where the database runs: the embedded engine in this process, or a private server.
    virtual bool OnServer() const { return false; }
    // The texts, the backend and the image hooks are installed for the whole process before the
    // factory list is filled and a controller opened; TearDown undoes them. The rows are inserted
    // while server is still null, so Exec writes them through the embedded engine, and the private
    // server starts on a file that is already filled. Patient 6 has a slash and trailing blanks in
    // its link, which makes its folder 2/L_7.
    void SetUp() override
    {
        testing_support::ActivateEnglishGlobTexts();
        InstallFirebirdExternalImagesBackend();
        InstallDbImageRecordHooks();
        factories = std::make_unique<TObDbConnectionFactoryList>("Ob3DB factory list", GlobalLangManager.get());
        RegisterDbConnectionFactories(*factories, dbbFirebirdExtImgs);
        Exec("insert into CLINIC (CLINICID, CLINICNAME) values (1, 'Main')");
        Exec("insert into CLINIC (CLINICID, CLINICNAME) values (2, 'Other')");
        Exec("insert into PATIENT (PATIENTID, CLINICID, PATIENTLINK) values (5, 1, 'v12')");
        Exec("insert into PATIENT (PATIENTID, CLINICID, PATIENTLINK) values (6, 2, 'L/7  ')");
        if (OnServer()) {
            // GTEST_SKIP returns from SetUp, so no controller is opened when the server cannot
            // run. TearDown still runs then, with null pointers where nothing was made.
            if (const std::string why = TFbTestServer::Missing(); !why.empty()) GTEST_SKIP() << why;
            (server = std::make_unique<TFbTestServer>())->Start();
        }
        OpenController(images);
    }
    void TearDown() override
    {
        // Taken down from the user to the used: the controller holds the connection, which may run
        // through the proxy to the server, and it refers to the dependencies owned by the factory
        // list.
        controller.reset();
        proxy.reset();
        server.reset();
        factories.reset();
        // The hooks and the backend classes are global; cleared, they leave nothing of this test
        // for the next.
        SetDbImageRecordHooks({});
        SetDbBackendClasses(dbbFirebirdExtImgs, {});
        GlobalLangManager->SetActive(false);
    }

    // The controller over the backend made from the storage configuration, with Root as the
    // images root (none when empty). The backend's own section holds the settings. On a server,
    // Address reaches it (the server's own unless given).
    void OpenController(const std::string& Root, const std::string& Address = {})
    {
        // Callers that open a second time reset the controller first, so two controllers do not
        // hold the database at once.
        auto configuration = MakeOwned<TMemStorage>();
        configuration->WriteString("FirebirdDbExtImgs", "DbFilename", databasePath.empty() ? db.Path() : databasePath);
        configuration->WriteString("FirebirdDbExtImgs", "User", "SYSDBA");
        if (server) {
            configuration->WriteString("FirebirdDbExtImgs", "Server", Address.empty() ? server->Server() : Address);
            configuration->WriteString("FirebirdDbExtImgs", "PasswordEnc", EncryptStoredDbPassword(server->Password()));
        }
        std::unique_ptr<TDbConnection> connection = CreateDbConnection(*factories, "Ob3FirebirdExtImgs", *configuration);
        // Taken as a plain pointer before the connection is moved into the controller, so that
        // tests can open an outer transaction around controller calls. The controller owns the
        // object, and the pointer is valid as long as that controller lives.
        backend = dynamic_cast<TOb3FirebirdExternalImagesConnection*>(connection.get());
        ASSERT_NE(nullptr, backend);
        IntfPtr<IO3DbExternalImages> external = connection->GetInterface<IO3DbExternalImages>();
        ASSERT_TRUE(external);
        // An empty Root leaves the backend without an images root, the state in which storing an
        // image is refused.
        if (!Root.empty()) external->SetImagesRoot(Root);
        controller = MakeOwned<TObDbController>(&factories->Dependencies());
        // The controller's pauses are replaced by nothing, so a repeated attempt starts at once
        // and the tests do not sleep.
        controller->Wait = [](std::chrono::milliseconds) {};
        controller->CheckDbProperties(std::move(connection));
        controller->SetActive(true);
    }
    // Statements committed on an attachment of the test's own.
    void Exec(const std::string& Sql)
    {
        fb::TFbDatabase other;
        // The server pointer decides the way in: it is null in the embedded runs and while SetUp
        // inserts its rows, so those use the database file directly.
        other.Params = server ? server->Params(db.Path()) : db.Params();
        other.Connect();
        other.StartTransaction();
        fb::TFbQuery query(other);
        query.SetSQL(Sql);
        query.Execute();
        other.Commit();
    }
    // isql-fb's rows; on the embedded engine the controller steps aside meanwhile.
    std::vector<std::string> Sql(const std::string& Select)
    {
        if (server) return IsqlRows(server->Server() + ":" + db.Path(), Select + ";", server->Password());
        // isql-fb is a process of its own, and the embedded engine gives the file to one process
        // at a time. A transaction still open on backend would not survive the switch, so the
        // tests call this between transactions.
        controller->SetActive(false);
        std::vector<std::string> rows = IsqlRows(db.Path(), Select + ";");
        controller->SetActive(true);
        return rows;
    }

    // A new image of patient 5 in clinic 1: a thumbnail, a large thumbnail and data of its own.
    std::unique_ptr<TDbImage2D> NewImage(const std::string& Guid, const std::string& PatientID = "5",
                                         int32_t ClinicID = 1)
    {
        auto image = std::make_unique<TDbImage2D>(GlobalLangManager.get());
        image->SetClinicId(ClinicID);
        image->SetPatientId(PatientID);
        image->SetImageGuid(Guid);
        image->SetPocketIndex(0);
        image->SetCreatedTime(EncodeDate(2024, 3, 4));
        size_t size = 0;
        // DibCreateGrayHandle reports the block's byte count through size, which is stored with
        // the handle. The last number given with each bitmap is its format, 0, 3 and 4 here; they
        // differ, so a swap is noticed when they are read back.
        HGLOBAL thumb = DibCreateGrayHandle(8, 8, 8, size);
        image->SetBitmap(DbBlobThumbnail, {0, DbBlobThumbnail, thumb, static_cast<int32_t>(size), 0});
        image->SetBitmap(DbBlobLargeThumbnail, {0, DbBlobLargeThumbnail, BlockOf(LargeThumbOf(Guid)),
                                                static_cast<int32_t>(LargeThumbOf(Guid).size()), 3});
        SetData(*image, DataOf(Guid));
        return image;
    }
    // The contents are derived from the GUID, so a mix-up of two images or a file under the wrong
    // name shows in the bytes. For {G7} this is 14 + 4 + 3000 = 3018 bytes.
    static std::string DataOf(const std::string& Guid) { return "image data of " + Guid + std::string(3000, 'd'); }
    static std::string LargeThumbOf(const std::string& Guid) { return "large thumbnail of " + Guid; }
    // Differs from DataOf for the same GUID, which is how the crash cases tell an updated image
    // from the one stored first.
    static std::string UpdatedDataOf(const std::string& Guid) { return "updated " + DataOf(Guid); }
    static std::string UpdatedLargeThumbOf(const std::string& Guid) { return "updated " + LargeThumbOf(Guid); }
    static void SetData(TDbImage2D& Image, const std::string& Bytes)
    {
        Image.SetBitmap(DbBlobImage, {0, DbBlobImage, BlockOf(Bytes), static_cast<int32_t>(Bytes.size()), 4});
    }
    // Inserts Image through the controller; its ID and number are set from the answer.
    void Insert(TDbImage2D& Image)
    {
        std::string id, guid;
        int32_t number = 0;
        // The controller picks the ID and the number and returns them. They are written back into
        // Image because a later update, move or delete names the row by them.
        controller->InsertImage2D(Image, false, 0, id, guid, number);
        Image.SetImageId(id);
        Image.SetVNumber(number);
    }
    std::unique_ptr<TDbImage2D> Read(const std::string& ImageID, const std::string& PatientID = "5",
                                     int32_t ClinicID = 1, uint8_t Mask = kReadAll)
    {
        auto image = std::make_unique<TDbImage2D>(GlobalLangManager.get());
        controller->SelectImage2D(ClinicID, PatientID, ImageID, *image, Mask);
        return image;
    }
    std::string File(const std::string& Relative) const { return images + "/" + Relative; }

    TCoreTestDouble core;
    TFbTestDatabase db;
    std::string databasePath;  // another than db's
    testing_support::TTempFolder folder{"fbextimg"};
    // Initialised from folder, which must therefore stay declared before it.
    const std::string images = folder.PathOf("Images");
    std::unique_ptr<TFbTestServer> server;
    std::unique_ptr<TCuttingProxy> proxy;
    std::unique_ptr<TObDbConnectionFactoryList> factories;
    std::unique_ptr<TObDbController> controller;
    TOb3FirebirdExternalImagesConnection* backend = nullptr;  // the controller's
};

// Runs each case twice, with false on the embedded engine and with true on a private server; SetUp
// learns the choice through OnServer.
class FirebirdExternalImagesTest : public ExternalImagesFixture, public ::testing::WithParamInterface<bool> {
protected:
    bool OnServer() const override { return GetParam(); }
};

std::string PlaceName(const ::testing::TestParamInfo<bool>& Info) { return Info.param ? "Server" : "Embedded"; }
INSTANTIATE_TEST_SUITE_P(Place, FirebirdExternalImagesTest, ::testing::Bool(), PlaceName);

TEST_P(FirebirdExternalImagesTest, FiftyImagesLieAsFilesOfThePatientFolderAndComeBackAsStored)
{
    // Each image adds two names made of clinic, link, number and GUID, so image 7 gives
    // 1/v12/v7_{G7}.img for the data and 1/v12/v7_{G7}_lt.img for the large thumbnail. Fifty
    // images make 100 files.
    std::set<std::string> expected;
    std::vector<std::string> ids;
    for (int i = 1; i <= 50; ++i) {
        auto image = NewImage("{G" + std::to_string(i) + "}");
        Insert(*image);
        ASSERT_EQ(i, image->GetVNumber());
        ids.push_back(image->GetImageId());
        expected.insert(Format("1/v12/v%d_{G%d}.img", i, i));
        expected.insert(Format("1/v12/v%d_{G%d}_lt.img", i, i));
    }
    EXPECT_EQ(expected, FilesBelow(images)) << "no pending file is left";
    EXPECT_EQ(DataOf("{G7}"), ReadWholeFile(File("1/v12/v7_{G7}.img"))) << "the bytes exactly, no header";
    EXPECT_EQ(LargeThumbOf("{G7}"), ReadWholeFile(File("1/v12/v7_{G7}_lt.img")));
    // count(column) skips nulls: 50 rows, 0 with IMAGEDATA, 0 with LARGETHUMB, and 50 each for the
    // small thumbnail and the two formats.
    EXPECT_EQ((std::vector<std::string>{"50|0|0|50|50|50"}),
              Sql("select count(*), count(IMAGEDATA), count(LARGETHUMB), count(THUMB), count(IMAGEFMT), "
                  "count(LARGETHUMBFMT) from IMAGE"))
        << "the rows hold the thumbnail and the formats only";

    // The second mask leaves out the record and the small thumbnail. The backend must still find
    // the files, whose names are built from the number, the GUID and the patient's link.
    for (const uint8_t mask : {kReadAll, uint8_t(rmImageData | rmLargeThumbnail)}) {
        SCOPED_TRACE(int(mask));
        // IDs are collected from index 0, so ids[6] belongs to image 7.
        auto read = Read(ids[6], "5", 1, mask);
        EXPECT_EQ(DataOf("{G7}"), BlobBytes(read->GetImageBitmap()));
        EXPECT_EQ(4, read->GetImageBitmap().Format);
        EXPECT_EQ(LargeThumbOf("{G7}"), BlobBytes(read->GetLargeThumbnail()));
        EXPECT_EQ(3, read->GetLargeThumbnail().Format);
    }
    int listed = 0;
    // The listing reaches the files by another path than the single read above, so it has to show
    // the right data for each row as well.
    for (IntfPtr<IObDbDataSet> rows = controller->SelectPatientImages2D(1, "5", kReadAll); !rows->Eof(); rows->Next()) {
        TDbImage2D image(GlobalLangManager.get());
        rows->ReadCurrent(image);
        EXPECT_EQ(DataOf(image.GetImageGuid()), BlobBytes(image.GetImageBitmap()));
        ++listed;
    }
    EXPECT_EQ(50, listed);

    // Reading goes on without the file: no exception is thrown, and the other file of the same
    // image still comes back.
    fs::remove(File("1/v12/v9_{G9}.img"));
    auto missing = Read(ids[8]);
    EXPECT_EQ("<none>", BlobBytes(missing->GetImageBitmap())) << "a missing file is an empty block";
    EXPECT_EQ(LargeThumbOf("{G9}"), BlobBytes(missing->GetLargeThumbnail()));
}

TEST_P(FirebirdExternalImagesTest, FiftyImagesKeepTheirFilesThroughUpdateMoveAndPurge)
{
    std::vector<std::unique_ptr<TDbImage2D>> all;
    for (int i = 1; i <= 50; ++i) {
        all.push_back(NewImage("{U" + std::to_string(i) + "}"));
        Insert(*all.back());
    }
    std::set<std::string> updated, moved;
    for (int i = 1; i <= 50; ++i) {
        TDbImage2D& image = *all[i - 1];
        image.SetImageGuid("{V" + std::to_string(i) + "}");
        SetData(image, "rotated " + std::to_string(i));
        // The first false has the bitmaps stored along with the record; with true the update takes
        // the record alone.
        controller->UpdateImage2D(image, false, false, false);
        // The large thumbnail's content was not changed, yet its file must move to the new GUID's
        // name as well.
        updated.insert(Format("1/v12/v%d_{V%d}.img", i, i));
        updated.insert(Format("1/v12/v%d_{V%d}_lt.img", i, i));
    }
    EXPECT_EQ(updated, FilesBelow(images)) << "the files of the old GUIDs are gone";
    EXPECT_EQ("rotated 17", BlobBytes(Read(all[16]->GetImageId())->GetImageBitmap()));

    std::vector<std::string> movedIDs;
    for (int i = 1; i <= 50; ++i) {
        std::string id;
        int32_t number = 0;
        // The number the image gets at the target patient comes back in number. The expected name
        // is built from that and not from i, since patient 6 has a numbering of its own.
        controller->MoveImageToPatient(1, "5", all[i - 1]->GetImageId(), i, 2, "6", false, false, id, number);
        movedIDs.push_back(id);
        moved.insert(Format("2/L_7/v%d_{V%d}.img", number, i));
        moved.insert(Format("2/L_7/v%d_{V%d}_lt.img", number, i));
    }
    EXPECT_EQ(moved, FilesBelow(images));
    EXPECT_EQ("rotated 33", BlobBytes(Read(movedIDs[32], "6", 2)->GetImageBitmap()));

    // Flag 0 marks the image as deleted; its row and files go with the purge that follows.
    for (const std::string& id : movedIDs) controller->DeleteImage2D(2, "6", id, 0);
    EXPECT_EQ(moved, FilesBelow(images)) << "marked images keep their files";
    controller->DeleteAllDeletedImages();
    EXPECT_EQ(std::set<std::string>{}, FilesBelow(images));
    EXPECT_EQ((std::vector<std::string>{"0"}), Sql("select count(*) from IMAGE"));
    // LogsAt(2) holds the warnings. The text after << is evaluated on failure, so front() is not
    // called on an empty list.
    EXPECT_TRUE(core.LogsAt(2).empty()) << core.LogsAt(2).front();
}

// The server stored the row, but its answer to the commit never came: the controller's run again
// finds the row, and the files given up with the answer are written then.
TEST_P(FirebirdExternalImagesTest, AnInsertWhoseCommitAnswerIsLostStillGetsItsFiles)
{
    if (!server) GTEST_SKIP() << "only a server's answer can be lost";
    controller.reset();
    proxy = std::make_unique<TCuttingProxy>(server->Port());
    OpenController(images, proxy->Server());
    auto image = NewImage("{LOST}");
    // The condition asks the server directly, past the proxy, whether the row is visible. A count
    // of 1 means the commit went through, and the reply is cut just then, so the controller sees
    // an error for work that was done.
    proxy->CutReplyWhen(CountReaches(server->Params(db.Path()), "select count(*) from IMAGE where IMAGEGUID='{LOST}'", 1));
    Insert(*image);
    // One cut and one row: the answer really was lost, and the second run did not store the image
    // again.
    EXPECT_EQ(1, proxy->Cuts());
    EXPECT_EQ((std::vector<std::string>{"1"}), Sql("select count(*) from IMAGE"));
    EXPECT_EQ(DataOf("{LOST}"), ReadWholeFile(File("1/v12/v1_{LOST}.img")));
    EXPECT_EQ(LargeThumbOf("{LOST}"), ReadWholeFile(File("1/v12/v1_{LOST}_lt.img")));
    EXPECT_EQ(DataOf("{LOST}"), BlobBytes(Read(image->GetImageId())->GetImageBitmap()));
}

TEST_P(FirebirdExternalImagesTest, AnUpdateWritesTheNewFilesAndRemovesTheOldOnesOnlyAfterItsCommit)
{
    auto image = NewImage("{A}");
    Insert(*image);

    // New data under a new GUID: the new files appear and the old ones go with the commit.
    image->SetImageGuid("{B}");
    SetData(*image, "rotated data");
    // An outer level turns the controller's own transaction into an inner one. Its commit does not
    // reach the database, and the file steps have to wait for the outer commit too.
    backend->StartTransaction("outer", TDbAccess::ReadWrite);
    controller->UpdateImage2D(*image, false, false, false);
    const std::set<std::string> open = FilesBelow(images);
    EXPECT_TRUE(open.count("1/v12/v1_{A}.img") && open.count("1/v12/v1_{A}_lt.img") && !open.count("1/v12/v1_{B}.img"))
        << "the old files stay, the new ones are not in place while the transaction is open";
    backend->Commit();
    EXPECT_EQ((std::set<std::string>{"1/v12/v1_{B}.img", "1/v12/v1_{B}_lt.img"}), FilesBelow(images));
    EXPECT_EQ("rotated data", ReadWholeFile(File("1/v12/v1_{B}.img")));
    EXPECT_EQ("rotated data", BlobBytes(Read(image->GetImageId())->GetImageBitmap()));

    // The same GUID: the file is replaced in place.
    SetData(*image, "filtered data");
    controller->UpdateImage2D(*image, false, false, false);
    EXPECT_EQ("filtered data", ReadWholeFile(File("1/v12/v1_{B}.img")));

    // The record alone under a new GUID: the files keep their content under the new names.
    image->SetImageGuid("{C}");
    controller->UpdateImage2D(*image, true, false, false);
    EXPECT_EQ((std::set<std::string>{"1/v12/v1_{C}.img", "1/v12/v1_{C}_lt.img"}), FilesBelow(images));
    EXPECT_EQ("filtered data", ReadWholeFile(File("1/v12/v1_{C}.img")));
    EXPECT_EQ((std::vector<std::string>{"{C}"}), Sql("select IMAGEGUID from IMAGE"));

    // An update rolled back by its caller changes no file.
    image->SetImageGuid("{D}");
    SetData(*image, "never stored");
    backend->StartTransaction("outer", TDbAccess::ReadWrite);
    controller->UpdateImage2D(*image, false, false, false);
    // The controller's call itself succeeded. The rollback around it must still undo the row and
    // keep the prepared files out of the folder.
    backend->Rollback();
    EXPECT_EQ((std::set<std::string>{"1/v12/v1_{C}.img", "1/v12/v1_{C}_lt.img"}), FilesBelow(images));
    EXPECT_EQ("filtered data", ReadWholeFile(File("1/v12/v1_{C}.img")));
    EXPECT_EQ((std::vector<std::string>{"{C}"}), Sql("select IMAGEGUID from IMAGE"));
}

TEST_P(FirebirdExternalImagesTest, AFailedFileWriteLeavesTheRowsAndTheOldFilesAsTheyWere)
{
    auto image = NewImage("{A}");
    Insert(*image);
    // Image files larger than the limit fail, while the embedded engine still writes its database
    // file, which stays well below it.
    const uintmax_t limit = fs::file_size(db.Path()) + (4u << 20);
    const std::string large(limit + (4u << 20), 'n');

    // An insert whose file cannot be written stores no row.
    auto second = NewImage("{S}");
    SetData(*second, large);
    try {
        WithFileSizeLimit(limit, [&] { Insert(*second); });
        FAIL() << "no exception";
    } catch (const EDbImageException& e) {
        // The number 2 was already assigned when the write failed, and the message names the final
        // file with it.
        EXPECT_NE(std::string::npos, std::string(e.what()).find("Failed saving image file " + File("1/v12/v2_{S}.img")))
            << e.what();
    }
    EXPECT_EQ((std::vector<std::string>{"1"}), Sql("select count(*) from IMAGE"));

    // An update whose file cannot be written keeps the row and the old files.
    image->SetImageGuid("{B}");
    SetData(*image, large);
    try {
        WithFileSizeLimit(limit, [&] { controller->UpdateImage2D(*image, false, false, false); });
        FAIL() << "the failed write was reported as success";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string::npos, std::string(e.what()).find("Unexpected: Error writing image to file:")) << e.what();
    }
    // The row must still carry {A}; with {B} it would name files that were not written.
    EXPECT_EQ((std::vector<std::string>{"{A}"}), Sql("select IMAGEGUID from IMAGE"));
    EXPECT_EQ((std::set<std::string>{"1/v12/v1_{A}.img", "1/v12/v1_{A}_lt.img"}), FilesBelow(images));
    EXPECT_EQ(DataOf("{A}"), BlobBytes(Read(image->GetImageId())->GetImageBitmap()));

    // A folder that cannot be made.
    fs::create_directories(File("2"));
    // A plain file takes the name of patient 6's folder, so the folder cannot be created and the
    // insert must fail without storing a row.
    std::ofstream(File("2/L_7")) << "in the way";
    auto blocked = NewImage("{X}", "6", 2);
    try {
        Insert(*blocked);
        FAIL() << "no exception";
    } catch (const EDbImageException& e) {
        EXPECT_NE(std::string::npos, std::string(e.what()).find("Cannot create images folder '" + File("2/L_7") + "'"))
            << e.what();
    }
    EXPECT_EQ((std::vector<std::string>{"0"}), Sql("select count(*) from IMAGE where PATIENTID=6"));
}

TEST_P(FirebirdExternalImagesTest, AMovedImageTakesItsFilesAndATakenNameStopsTheMove)
{
    std::vector<std::unique_ptr<TDbImage2D>> moved;
    for (const char* guid : {"{M1}", "{M2}", "{M3}"}) {
        moved.push_back(NewImage(guid));
        Insert(*moved.back());
    }
    std::string newID;
    int32_t newNumber = 0;
    // Image 2 of patient 5 becomes image 1 of patient 6, who had none, so the file changes from v2
    // to v1 and from 1/v12 to 2/L_7.
    controller->MoveImageToPatient(1, "5", moved[1]->GetImageId(), moved[1]->GetVNumber(), 2, "6", false, false, newID,
                                   newNumber);
    EXPECT_EQ(1, newNumber);
    EXPECT_EQ(DataOf("{M2}"), ReadWholeFile(File("2/L_7/v1_{M2}.img"))) << "the link's folder, its blanks gone";
    EXPECT_EQ(LargeThumbOf("{M2}"), ReadWholeFile(File("2/L_7/v1_{M2}_lt.img")));
    EXPECT_FALSE(fs::exists(File("1/v12/v2_{M2}.img")));
    EXPECT_EQ(DataOf("{M2}"), BlobBytes(Read(newID, "6", 2)->GetImageBitmap()));

    // The target patient's folder already holds a file of the name the image would get.
    std::ofstream(File("2/L_7/v2_{M3}.img")) << "a stray file";
    try {
        controller->MoveImageToPatient(1, "5", moved[2]->GetImageId(), moved[2]->GetVNumber(), 2, "6", false, false,
                                       newID, newNumber);
        FAIL() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string::npos, std::string(e.what()).find("Destination file exists")) << e.what();
    }
    EXPECT_EQ(DataOf("{M3}"), ReadWholeFile(File("1/v12/v3_{M3}.img")));
    EXPECT_EQ("a stray file", ReadWholeFile(File("2/L_7/v2_{M3}.img")));
    EXPECT_EQ((std::vector<std::string>{"5|3"}), Sql("select PATIENTID, VNUMBER from IMAGE where IMAGEGUID='{M3}'"));
}

TEST_P(FirebirdExternalImagesTest, MarkedImagesKeepTheirFilesUntilThePurgeWhichGoesOnPastABadImage)
{
    std::vector<std::unique_ptr<TDbImage2D>> all;
    for (int i = 1; i <= 6; ++i) {
        all.push_back(NewImage("{P" + std::to_string(i) + "}"));
        Insert(*all.back());
    }
    // Indices 0 to 3 are the images {P1} to {P4}; {P5} stays unmarked.
    for (int i : {0, 1, 2, 3}) controller->DeleteImage2D(1, "5", all[i]->GetImageId(), 0);
    EXPECT_EQ(12u, FilesBelow(images).size()) << "marked images keep their files for a restore";
    // dfDeleteForGood removes the files at once, without waiting for the purge.
    controller->DeleteImage2D(1, "5", all[5]->GetImageId(), dfDeleteForGood);
    EXPECT_FALSE(fs::exists(File("1/v12/v6_{P6}.img"))) << "removed for good";
    EXPECT_FALSE(fs::exists(File("1/v12/v6_{P6}_lt.img")));

    // Another program gave one marked image a GUID that names a place outside the folder.
    Exec("update IMAGE set IMAGEGUID='../../escape' where IMAGEGUID='{P2}'");
    // A file that is already gone must neither keep {P3} from being purged nor bring a warning;
    // the single warning expected below belongs to the image with the changed GUID.
    fs::remove(File("1/v12/v3_{P3}_lt.img"));
    controller->DeleteAllDeletedImages();
    // {P1}, {P3} and {P4} were purged, and {P6} was deleted before. What is left is number 2,
    // whose purge was refused as a whole so that its files stay too, and number 5, which was not
    // marked.
    EXPECT_EQ((std::vector<std::string>{"../../escape", "{P5}"}), Sql("select IMAGEGUID from IMAGE order by VNUMBER"))
        << "the bad image stays, the others are purged";
    EXPECT_EQ((std::set<std::string>{"1/v12/v2_{P2}.img", "1/v12/v2_{P2}_lt.img", "1/v12/v5_{P5}.img",
                                     "1/v12/v5_{P5}_lt.img"}),
              FilesBelow(images));
    const std::vector<std::string> warnings = core.LogsAt(2);
    ASSERT_EQ(1u, warnings.size());
    EXPECT_EQ(0u, warnings[0].find("Cannot delete image " + all[1]->GetImageId() + ": ")) << warnings[0];
}

TEST_P(FirebirdExternalImagesTest, PatientLinksThatWouldLeadOutOfTheImagesFolderStoreNothing)
{
    // One link is the parent folder itself, one hides it in the middle, and one consists of blanks
    // and would leave no folder name once they are trimmed.
    for (const char* link : {"..", "a/../b", "   "}) {
        SCOPED_TRACE(link);
        Exec(std::string("update PATIENT set PATIENTLINK='") + link + "' where PATIENTID=5");
        // The same GUID can serve in each round because the round before must have stored nothing.
        auto image = NewImage("{H}");
        EXPECT_THROW(Insert(*image), EDbImageException);
        EXPECT_EQ((std::vector<std::string>{"0"}), Sql("select count(*) from IMAGE"));
        // Looks below the temporary folder and not just below images, so a file that slipped out
        // one level up is found too.
        EXPECT_EQ(std::set<std::string>{}, FilesBelow(folder.Path().string()));
    }
}

TEST_P(FirebirdExternalImagesTest, ANewLinkTakesThePatientsFilesAlongAndADeletedPatientTakesItsFolder)
{
    auto first = NewImage("{F1}");
    Insert(*first);
    auto second = NewImage("{F2}");
    Insert(*second);

    TDbPatient patient;
    ASSERT_TRUE(controller->SelectPatient(1, "5", patient, false));
    // The link names the patient's folder, so a change of it in the record must take the files
    // along with the row.
    patient.Data().PatientSrcID = "v12-new";
    controller->UpdatePatient(patient, 0, false);
    EXPECT_EQ((std::set<std::string>{"1/v12-new/v1_{F1}.img", "1/v12-new/v1_{F1}_lt.img", "1/v12-new/v2_{F2}.img",
                                     "1/v12-new/v2_{F2}_lt.img"}),
              FilesBelow(images));
    EXPECT_EQ(DataOf("{F1}"), BlobBytes(Read(first->GetImageId())->GetImageBitmap()));

    // The second way to change the link, by patient ID and without a whole record. A blank inside
    // the link is kept in the folder name, unlike those at the end.
    controller->UpdateExternalPatientID(1, "5", "Ext 9");
    EXPECT_EQ(DataOf("{F2}"), ReadWholeFile(File("1/Ext 9/v2_{F2}.img")));
    EXPECT_EQ(DataOf("{F2}"), BlobBytes(Read(second->GetImageId())->GetImageBitmap()));

    // The stored link names the folder, whatever link the caller passes.
    fs::create_directories(File("1/v12"));
    std::ofstream(File("1/v12/v1_other.img")) << "another patient's";
    // The stored link is "Ext 9" by now. Had the argument been used, the other patient's file in
    // 1/v12 would be gone and the files in 1/Ext 9 left behind.
    controller->DeletePatient(1, "5", "v12");
    EXPECT_EQ((std::set<std::string>{"1/v12/v1_other.img"}), FilesBelow(images));
}

TEST_P(FirebirdExternalImagesTest, TheReplicationChecksumIsThatOfTheFile)
{
    auto image = NewImage("{R}");
    SetData(*image, "123456789");
    Insert(*image);
    auto replication = controller->GetInterface<IO3DbReplicationV1Connection>();
    ASSERT_TRUE(replication);
    TReplicationV1PatientInfo info;
    replication->Replication_GetPatientInfo(1, "v12", info);
    ASSERT_TRUE(info.PatientExists);
    ASSERT_EQ(1, info.Images.Count());
    // BufferCrc32 of the nine digits zero-padded to 2001 bytes (an independent implementation of
    // the checksum gives it, and 0x373C5870 for the digits alone).
    EXPECT_EQ(0xB1D1E266u, info.Images.GetItem(0).Checksum);

    // Rotated: another checksum, so the partner takes the whole image.
    image->SetImageGuid("{R2}");
    // Nine characters like the first data, so a new checksum comes from the content and not from
    // the length.
    SetData(*image, "987654321");
    controller->UpdateImage2D(*image, false, false, false);
    TReplicationV1PatientInfo rotated;
    replication->Replication_GetPatientInfo(1, "v12", rotated);
    ASSERT_EQ(1, rotated.Images.Count());
    EXPECT_NE(0xB1D1E266u, rotated.Images.GetItem(0).Checksum);
    // 0 would also differ from the first checksum, so it is ruled out separately.
    EXPECT_NE(0u, rotated.Images.GetItem(0).Checksum);
}

TEST_P(FirebirdExternalImagesTest, WithoutAnImagesRootNoImageIsStored)
{
    controller.reset();
    OpenController("");
    auto image = NewImage("{N}");
    try {
        Insert(*image);
        FAIL() << "no exception";
    } catch (const EDbImageException& e) {
        EXPECT_NE(std::string::npos, std::string(e.what()).find("External images root folder not assigned")) << e.what();
    }
    // The exception alone is not enough: a row stored in spite of it would be an image whose data
    // went nowhere.
    EXPECT_EQ((std::vector<std::string>{"0"}), Sql("select count(*) from IMAGE"));
}

TEST_P(FirebirdExternalImagesTest, TheHealthCheckReportsARowWhoseFileIsMissing)
{
    auto whole = NewImage("{W}");
    Insert(*whole);
    auto noData = NewImage("{D}");
    Insert(*noData);
    auto noThumb = NewImage("{T}");
    Insert(*noThumb);
    // With the files in place nothing may be reported; otherwise the result below could include
    // false alarms for complete images.
    EXPECT_TRUE(controller->FindImagesWithDamagedData().empty());
    fs::remove(File("1/v12/v2_{D}.img"));
    fs::remove(File("1/v12/v3_{T}_lt.img"));
    // ID and GUID are joined to one text so that the set compares both. One lost file, data or
    // thumbnail, is enough for an image to be listed, while {W} has its two files and must not
    // appear.
    std::set<std::string> damaged;
    for (const TDbImageKeys& keys : controller->FindImagesWithDamagedData()) {
        EXPECT_EQ(1, keys.ClinicID);
        damaged.insert(keys.ImageID + " " + keys.ImageGuid);
    }
    EXPECT_EQ((std::set<std::string>{noData->GetImageId() + " {D}", noThumb->GetImageId() + " {T}"}), damaged);
}

// A writer that died left pending files without a journal (it died before it wrote it, or an
// older release wrote them): the next store into the folder puts in place what a committed row
// names and removes the rest; a live writer's pending file stays.
TEST_P(FirebirdExternalImagesTest, TheNextStoreIntoAFolderFinishesThePendingFilesOfDeadWriters)
{
    auto first = NewImage("{F}");
    Insert(*first);
    const std::string dead = "00000000000dead1";
    // The committed row of {F} now names a file that lies there under its pending name, as if the
    // writer had ended before the last rename. The pending name is the final one plus ".pending-",
    // the writer's token and a number.
    fs::rename(File("1/v12/v1_{F}.img"), File("1/v12/v1_{F}.img.pending-" + dead + "-1"));
    std::ofstream(File("1/v12/v7_{NONE}.img.pending-" + dead + "-2")) << "no row names it";
    // The finished large thumbnail of {F} exists already and must not be replaced by this partial
    // one.
    std::ofstream(File("1/v12/v1_{F}_lt.img.pending-" + dead + "-3.0a0b0c0d.tmp")) << "cut short";
    // This form has no number after the token. The file is too fresh to be judged abandoned, so
    // the store has to leave it.
    std::ofstream(File("1/v12/v8_{OLD}.img.pending-7FA0B1C2D3E4F5A6")) << "an older release's, just written";
    std::ofstream(File("1/v12/notes.txt")) << "not ours";
    // Reading repairs nothing: the data counts as missing until the next store into the folder.
    EXPECT_EQ("<none>", BlobBytes(Read(first->GetImageId())->GetImageBitmap()));

    auto second = NewImage("{S}");
    Insert(*second);
    // The data file of {F} is back under its final name, the {NONE} file and the partial thumbnail
    // are removed, {S} has its two files, and the fresh pending file and notes.txt are untouched.
    EXPECT_EQ((std::set<std::string>{"1/v12/v1_{F}.img", "1/v12/v1_{F}_lt.img", "1/v12/v2_{S}.img",
                                     "1/v12/v2_{S}_lt.img", "1/v12/v8_{OLD}.img.pending-7FA0B1C2D3E4F5A6",
                                     "1/v12/notes.txt"}),
              FilesBelow(images));
    EXPECT_EQ(DataOf("{F}"), BlobBytes(Read(first->GetImageId())->GetImageBitmap()));
}

// ---- a writer killed between its commit and its last file step ----

enum class TCrashOperation { Insert, Update, UpdateWithNewGuid };

// One point at which the writer ends. Operation and Step are handed to the child as numbers, and
// the parent derives from the same pair what a fresh open must show.
struct TCrashCase {
    const char* Name;
    TCrashOperation Operation;
    // Where the writer's process ends: -1 just before the commit, 0 right after it, N after the
    // N-th file step (the image data, its large thumbnail, then for a new GUID the two old files).
    int32_t Step;
};

// Insert and Update have steps 1 and 2, one for each file put in place. A new GUID adds 3 and 4
// for removing the old large thumbnail and then the old data, so every step of each operation has
// a case.
const TCrashCase CrashCases[] = {
    {"InsertBeforeTheCommit", TCrashOperation::Insert, -1},
    {"InsertAfterTheCommit", TCrashOperation::Insert, 0},
    {"InsertAfterTheData", TCrashOperation::Insert, 1},
    {"InsertAfterTheThumbnail", TCrashOperation::Insert, 2},
    {"UpdateBeforeTheCommit", TCrashOperation::Update, -1},
    {"UpdateAfterTheCommit", TCrashOperation::Update, 0},
    {"UpdateAfterTheData", TCrashOperation::Update, 1},
    {"UpdateAfterTheThumbnail", TCrashOperation::Update, 2},
    {"NewGuidBeforeTheCommit", TCrashOperation::UpdateWithNewGuid, -1},
    {"NewGuidAfterTheCommit", TCrashOperation::UpdateWithNewGuid, 0},
    {"NewGuidAfterTheData", TCrashOperation::UpdateWithNewGuid, 1},
    {"NewGuidAfterTheThumbnail", TCrashOperation::UpdateWithNewGuid, 2},
    {"NewGuidAfterTheOldThumbnailWent", TCrashOperation::UpdateWithNewGuid, 3},
    {"NewGuidAfterTheOldDataWent", TCrashOperation::UpdateWithNewGuid, 4},
};

constexpr const char* CrashDbVar = "ORBENTA_EXTIMG_CRASH_DB";
constexpr const char* CrashRootVar = "ORBENTA_EXTIMG_CRASH_ROOT";
constexpr const char* CrashCaseVar = "ORBENTA_EXTIMG_CRASH_CASE";  // "<operation>:<step>:<image ID>"
// A gtest program normally ends with 0 or 1, so this code tells the parent that the writer stopped
// at its step and did not pass, skip or fail.
constexpr int kEndedAtStep = 77;

// The ended writer is this test program started again (posix_spawn) with a filter that runs only
// ExternalImagesCrashChild.WritesUntilItsProcessEnds; the embedded engine gives the database file
// to one process at a time, so the parent's controller steps aside meanwhile.
class FirebirdExternalImagesCrashTest : public ExternalImagesFixture, public ::testing::WithParamInterface<TCrashCase> {
protected:
    void SetUp() override
    {
        // OnServer keeps its default here, so these cases run on the embedded engine.
        ExternalImagesFixture::SetUp();
        // The program's databases write through at every commit; the scratch ones of the tests do
        // not, and an ended process would lose what it committed last.
        controller->SetActive(false);
        // gfix is a separate process and needs the file to itself, which is why the controller was
        // switched off just before. The write mode is kept in the database, so it holds for the
        // child's connection too.
        const testing_support::TToolResult gfix =
            testing_support::RunToolCapture({OB_GFIX, "-write", "sync", db.Path(), "-user", "SYSDBA"});
        ASSERT_EQ(0, gfix.ExitCode) << gfix.Output;
        controller->SetActive(true);
    }
    void RunChild(const TCrashCase& Case, const std::string& ImageID)
    {
        // Left inactive on return; the test resets this controller and opens a new one.
        controller->SetActive(false);
        // env sets the three variables and then starts the test program. The link /proc/self/exe
        // is resolved here because inside env it would point to env itself. The case travels as
        // operation, step and image ID joined by colons: an Update ended right after its commit
        // gives "1:0:" followed by the ID.
        const testing_support::TToolResult child = testing_support::RunToolCapture(
            {"/usr/bin/env", std::string(CrashDbVar) + "=" + db.Path(), std::string(CrashRootVar) + "=" + images,
             std::string(CrashCaseVar) + "=" + std::to_string(static_cast<int>(Case.Operation)) + ":" +
                 std::to_string(Case.Step) + ":" + ImageID,
             fs::read_symlink("/proc/self/exe").string(),
             "--gtest_filter=ExternalImagesCrashChild.WritesUntilItsProcessEnds"});
        ASSERT_EQ(kEndedAtStep, child.ExitCode) << child.Output;
    }
};

TEST_P(FirebirdExternalImagesCrashTest, AFreshOpenShowsTheCommittedVersionWholeAndNoPendingFile)
{
    const TCrashCase& crash = GetParam();
    std::string imageID;
    // An update needs an image to work on; for an insert imageID stays empty and the folder has no
    // files yet.
    if (crash.Operation != TCrashOperation::Insert) {
        auto image = NewImage("{OLD}");
        Insert(*image);
        imageID = image->GetImageId();
    }
    RunChild(crash, imageID);
    // Lists what the writer left before the next open tidies it, since that state is gone by the
    // time a check below fails.
    SCOPED_TRACE("left by the writer:\n" + [&] {
        std::string files;
        for (const std::string& file : FilesBelow(images)) files += file + "\n";
        return files;
    }());

    // The next open finishes what the writer left.
    controller.reset();
    OpenController(images);
    // The commit decides: ended at -1, the state from before must come back whole; from 0 on it
    // must be the new version, however many file steps were done.
    const bool committed = crash.Step >= 0;
    // True for an insert as well, since the child stores its new image as {NEW}.
    const bool newGuid = crash.Operation != TCrashOperation::Update;
    // Update keeps {OLD} in both outcomes, UpdateWithNewGuid gives {OLD} for step -1 and {NEW} for
    // 0 to 4, and an insert gives {NEW} from 0 on.
    const std::string guid = committed && newGuid ? "{NEW}" : "{OLD}";
    if (crash.Operation == TCrashOperation::Insert && !committed) {
        EXPECT_EQ((std::vector<std::string>{"0"}), Sql("select count(*) from IMAGE"));
        EXPECT_EQ(std::set<std::string>{}, FilesBelow(images)) << "no pending file is left";
        return;
    }
    const std::vector<std::string> rows = Sql("select IMAGEID, IMAGEGUID from IMAGE");
    ASSERT_EQ(1u, rows.size());
    // The two columns come joined by a bar, as in "7|{NEW}": the part after it is the GUID, the
    // part before it the ID, which the parent of an insert case learns here.
    ASSERT_EQ(guid, rows[0].substr(rows[0].find('|') + 1));
    imageID = rows[0].substr(0, rows[0].find('|'));
    // The child's insert stores the plain contents of NewImage, its updates the "updated" ones.
    // For Update ended at step 1 the large thumbnail must thus be the updated one, although it was
    // not yet in place when the writer ended.
    const bool updated = committed && crash.Operation != TCrashOperation::Insert;
    EXPECT_EQ((std::set<std::string>{"1/v12/v1_" + guid + ".img", "1/v12/v1_" + guid + "_lt.img"}), FilesBelow(images))
        << "no pending file and no file of another version is left";
    auto read = Read(imageID);
    EXPECT_EQ(updated ? UpdatedDataOf(guid) : DataOf(guid), BlobBytes(read->GetImageBitmap()));
    EXPECT_EQ(updated ? UpdatedLargeThumbOf(guid) : LargeThumbOf(guid), BlobBytes(read->GetLargeThumbnail()));
    EXPECT_TRUE(controller->FindImagesWithDamagedData().empty());
}

std::string CrashCaseName(const ::testing::TestParamInfo<TCrashCase>& Info) { return Info.param.Name; }
INSTANTIATE_TEST_SUITE_P(EndedAt, FirebirdExternalImagesCrashTest, ::testing::ValuesIn(CrashCases), CrashCaseName);

// The writer of FirebirdExternalImagesCrashTest, ended at its step; does nothing when run otherwise.
class ExternalImagesCrashChild : public ExternalImagesFixture {
protected:
    // Takes the place of the base SetUp without calling it: the clinics, the patients and, for an
    // update, the image are already in the parent's database.
    void SetUp() override
    {
        const char* database = std::getenv(CrashDbVar);
        const char* root = std::getenv(CrashRootVar);
        const char* crash = std::getenv(CrashCaseVar);
        // RunChild sets these variables, so an ordinary run of the whole program skips the writer.
        if (!database || !root || !crash) GTEST_SKIP() << "run by FirebirdExternalImagesCrashTest only";
        ASSERT_EQ(3, std::sscanf(crash, "%d:%d:%63s", &operation, &step, imageID) + (imageID[0] ? 0 : 1));
        // Sends OpenController to the parent's file instead of this process's own scratch
        // database.
        databasePath = database;
        testing_support::ActivateEnglishGlobTexts();
        InstallFirebirdExternalImagesBackend();
        InstallDbImageRecordHooks();
        factories = std::make_unique<TObDbConnectionFactoryList>("Ob3DB factory list", GlobalLangManager.get());
        RegisterDbConnectionFactories(*factories, dbbFirebirdExtImgs);
        OpenController(root);
    }
    int operation = 0;
    int step = 0;
    // Room for 63 characters and the terminator, the width that %63s allows. It stays empty for an
    // insert, whose variable ends after the second colon.
    char imageID[64] = "";
};

TEST_F(ExternalImagesCrashChild, WritesUntilItsProcessEnds)
{
    const int32_t endAt = step;
    // The hook must be set before the write begins. _exit ends the process on the spot, without
    // destructors, rollback or a tidy-up of pending files, which is what makes it behave like a
    // killed writer. With endAt -1 this happens before the commit, so the database has to drop the
    // change.
    TImageFileChanges::SetStepHook([endAt](int32_t Step) {
        if (Step == endAt) ::_exit(kEndedAtStep);
    });
    if (static_cast<TCrashOperation>(operation) == TCrashOperation::Insert) {
        auto image = NewImage("{NEW}");
        Insert(*image);
    } else {
        auto image = Read(imageID);
        // The GUID is set before the contents are made, since both texts contain it and the parent
        // expects them for the new GUID.
        if (static_cast<TCrashOperation>(operation) == TCrashOperation::UpdateWithNewGuid) image->SetImageGuid("{NEW}");
        SetData(*image, UpdatedDataOf(image->GetImageGuid()));
        const std::string thumb = UpdatedLargeThumbOf(image->GetImageGuid());
        image->SetBitmap(DbBlobLargeThumbnail,
                         {0, DbBlobLargeThumbnail, BlockOf(thumb), static_cast<int32_t>(thumb.size()), 3});
        controller->UpdateImage2D(*image, false, false, false);
    }
    // Reached when the write finished without passing the chosen step. The failure gives an exit
    // code other than kEndedAtStep, and RunChild reports it with the child's output.
    FAIL() << "the writer never came to step " << endAt;
}

}  // namespace
}  // namespace orbenta::fbtest
