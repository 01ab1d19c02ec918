// The SQL Server backend with external images against the fake server and a temporary images
// folder: the main image and the large thumbnail lie as files of the patient's folder while their
// rows hold no bitmap, the files change only with a commit, follow a new GUID, a move, a new
// patient ID and a delete, and the purge goes on past an image it cannot remove.
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/settings/O3DbGlb.h"
#include "foundation/util/RecordKeys.h"
#include "model/records/DbImage2D.h"
#include "model/records/ReplicationV1Records.h"
#include "model/storage_api/DbExceptions.h"
#include "platform/tests/TestSupport.h"
#include "storage/sqlserver/MsSqlBindings.h"
#include "storage/sqlserver/Ob3MsSqlDacExternalImagesConnection.h"
#include "storage/sqlserver/tests/MsSqlBackendTestSupport.h"

namespace orbenta::mssqltest {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadWholeFile;

constexpr uint8_t kReadAll = rmFullRecord | rmSmallThumbnail | rmLargeThumbnail | rmImageData;

std::string BlobText(const TDbImageBlob& Blob)
{
    const size_t size = BlobByteCount(Blob);
    if (size == 0) return {};
    std::string bytes(static_cast<const char*>(GlobalLock(Blob.Handle)), size);
    GlobalUnlock(Blob.Handle);
    return bytes;
}

class MsSqlExternalImagesTest : public MsSqlBackendTest {
protected:
    void SetUp() override
    {
        MsSqlBackendTest::SetUp();
        InstallSqlServerExternalImagesBackend();
        RegisterDbConnectionFactories(*factories, dbbSqlServerExtImgs);
        // The server's answers: the counters, free image numbers, patients that exist and the
        // stored GUID of each image (by its key).
        server.Script = [this](const TOdbcCall& Call) -> std::optional<odbc::TOdbcRows> {
            if (Starts(Call, "EXEC GetNextImageId")) return Result({"NextImageID"}, {{std::to_string(nextNumber)}});
            if (Starts(Call, "select ImageID from ImageInfo where")) return Result({"ImageID"}, {});
            if (Starts(Call, "select PatientID from Patients")) return Result({"PatientID"}, {{Call.Params.at(1)}});
            if (Starts(Call, "select ClinicID, PatientID from ImageBitmaps")) {
                for (const auto& [id, guid] : guids)
                    if (MsSqlImageKey(id) == Call.Params.at(0).value_or("") && guid == Call.Params.at(1).value_or(""))
                        return Result({"ClinicID", "PatientID"}, {{"1", PadIdKey30("v12")}});
                return Result({"ClinicID", "PatientID"}, {});
            }
            if (Starts(Call, "select ImageGuid from ImageBitmaps")) {
                const auto guid = guids.find(Call.Params.at(2).value_or(""));
                if (guid == guids.end()) return Result({"ImageGuid"}, {});
                return Result({"ImageGuid"}, {{guid->second}});
            }
            return std::nullopt;
        };
    }
    void TearDown() override
    {
        MsSqlBackendTest::TearDown();
        SetDbBackendClasses(dbbSqlServerExtImgs, {});
    }
    // The backend of the storage configuration's own section, open, with the images root unless
    // WithRoot is false.
    TOb3MsSqlDacExternalImagesConnection& OpenExternal(bool WithRoot = true)
    {
        IntfPtr<TMemStorage> storage = MakeIntf<TMemStorage>();
        storage->WriteString("SqlServerDacExtImgs", "DataSource", "db.example\\PRACTICE");
        storage->WriteString("SqlServerDacExtImgs", "InitialCatalog", "Orbenta");
        storage->WriteString("SqlServerDacExtImgs", "UserName", "orbenta");
        storage->WriteString("SqlServerDacExtImgs", "Password", "secret");
        connection = CreateDbConnection(*factories, "Ob3DbSqlServerExtImgs", *storage);
        connection->SetConnected(true);
        server.ClearCalls();
        IntfPtr<IO3DbExternalImages> external = connection->GetInterface<IO3DbExternalImages>();
        EXPECT_TRUE(external);
        if (WithRoot) external->SetImagesRoot(images);
        return dynamic_cast<TOb3MsSqlDacExternalImagesConnection&>(*connection);
    }
    // Stores an image of patient "v12" of clinic 1 under the counter's next number, with GUID,
    // main image, small and large thumbnail.
    std::string Insert(TOb3MsSqlDacExternalImagesConnection& Db, TDbImage2D& Image, int32_t Number,
                       const std::string& Guid, const std::string& Main = "main image bytes")
    {
        Image.SetClinicId(1);
        Image.SetPatientId("v12");
        Image.SetImageGuid(Guid);
        Image.SetCreatedTime(46000.5);
        GiveBlob(Image, DbBlobImage, Main, 7);
        GiveBlob(Image, DbBlobThumbnail, "thumb", 0);
        GiveBlob(Image, DbBlobLargeThumbnail, "large thumb", 5);
        nextNumber = Number;
        std::string id, guid;
        int32_t number = 0;
        Db.InsertImage2D(Image, false, 0, id, guid, number);
        guids[id] = Guid;
        return id;
    }
    std::set<std::string> FilesBelow() const
    {
        std::set<std::string> files;
        if (!fs::exists(images)) return files;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(images))
            if (!entry.is_directory()) files.insert(fs::relative(entry.path(), images).string());
        return files;
    }
    std::string File(const std::string& Relative) const { return images + "/" + Relative; }
    std::string LastTransactionCall() const { return server.Trace().at(server.Trace().size() - 2); }

    int32_t nextNumber = 1;
    std::map<std::string, std::string> guids;
    testing_support::TTempFolder folder{"mssqlextimg"};
    const std::string images = folder.PathOf("Images");
};

// An image of patient v12 in clinic 1 with number 7 and GUID G lies as Images/1/v12/v7_G.img and
// v7_G_lt.img; its rows keep the small thumbnail's bitmap only. Read back, the blobs come from the
// files with the rows' types as formats; a missing file leaves its blob empty and is logged. The
// files appear only when the outermost level commits, and a rollback leaves none behind.
TEST_F(MsSqlExternalImagesTest, AnImageLiesAsFilesOfItsPatientFolderAndComesBack)
{
    TOb3MsSqlDacExternalImagesConnection& db = OpenExternal();
    TDbImage2D image(nullptr);
    const std::string id = Insert(db, image, 7, "{G}");
    EXPECT_EQ(Int64ToIdKey20(7), id);
    EXPECT_EQ((std::set<std::string>{"1/v12/v7_{G}.img", "1/v12/v7_{G}_lt.img"}), FilesBelow());
    EXPECT_EQ("main image bytes", ReadWholeFile(File("1/v12/v7_{G}.img")));
    EXPECT_EQ("large thumb", ReadWholeFile(File("1/v12/v7_{G}_lt.img")));
    const std::vector<TOdbcCall> rows = CallsOf("insert into ImageBitmaps");
    ASSERT_EQ(3u, rows.size());
    std::vector<std::vector<odbc::TOdbcValue>> indexTypeBitmap;
    for (const TOdbcCall& row : rows) indexTypeBitmap.push_back({row.Params.at(3), row.Params.at(6), row.Params.at(7)});
    EXPECT_EQ((std::vector<std::vector<odbc::TOdbcValue>>{
                  {"0", "0", "thumb"}, {"1", "7", std::nullopt}, {"3", "5", std::nullopt}}),
              indexTypeBitmap);
    EXPECT_EQ("commit", LastTransactionCall());

    server.Script = [inner = server.Script](const TOdbcCall& Call) -> std::optional<odbc::TOdbcRows> {
        if (Starts(Call, "select I.*"))
            return Result({"ClinicID", "PatientID", "ImageID", "ImageGuid", "ThumbGuid", "SmallThumb", "LargeThumb",
                           "LargeThumbType", "MainImage", "MainImageType"},
                          {{"1", PadIdKey30("v12"), Int64ToIdKey20(7), "{G}", "{G}", "thumb", std::nullopt, "5",
                            std::nullopt, "7"}});
        return inner(Call);
    };
    TDbImage2D read(nullptr);
    db.SelectImage2D(1, "v12", id, read, kReadAll);
    EXPECT_EQ("main image bytes", BlobText(read.GetImageBitmap()));
    EXPECT_EQ(7, read.GetImageBitmap().Format);
    EXPECT_EQ("large thumb", BlobText(read.GetLargeThumbnail()));
    EXPECT_EQ(5, read.GetLargeThumbnail().Format);
    EXPECT_EQ("thumb", BlobText(read.GetBitmap(DbBlobThumbnail)));
    std::vector<std::string> log = DatabaseLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "Loading image from file: " + File("1/v12/v7_{G}.img")), log.end());

    fs::remove(File("1/v12/v7_{G}.img"));
    TDbImage2D missing(nullptr);
    db.SelectImage2D(1, "v12", id, missing, kReadAll);
    EXPECT_EQ(0u, BlobByteCount(missing.GetImageBitmap()));
    EXPECT_EQ("large thumb", BlobText(missing.GetLargeThumbnail()));
    log = DatabaseLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "Image file does not exist: " + File("1/v12/v7_{G}.img")), log.end());

    db.StartTransaction("outer", TDbAccess::ReadWrite);
    TDbImage2D second(nullptr);
    Insert(db, second, 8, "{H}");
    EXPECT_EQ(0u, FilesBelow().count("1/v12/v8_{H}.img")) << "not in place before the commit";
    db.Rollback();
    EXPECT_EQ((std::set<std::string>{"1/v12/v7_{G}_lt.img"}), FilesBelow()) << "no pending file stays";
}

// A new GUID with new data writes the new files and removes the old ones; with the record alone
// the files are renamed and keep their bytes. The main image's row is updated without a bitmap.
TEST_F(MsSqlExternalImagesTest, ANewGuidReplacesOrRenamesTheFiles)
{
    TOb3MsSqlDacExternalImagesConnection& db = OpenExternal();
    TDbImage2D image(nullptr);
    const std::string id = Insert(db, image, 7, "{G}");
    server.ClearCalls();
    image.SetImageId(id);
    image.SetImageGuid("{H}");
    GiveBlob(image, DbBlobImage, "new main", 7);
    GiveBlob(image, DbBlobLargeThumbnail, "new large", 5);
    db.UpdateImage2D(image, false, false, false);
    EXPECT_EQ((std::set<std::string>{"1/v12/v7_{H}.img", "1/v12/v7_{H}_lt.img"}), FilesBelow());
    EXPECT_EQ("new main", ReadWholeFile(File("1/v12/v7_{H}.img")));
    EXPECT_EQ("new large", ReadWholeFile(File("1/v12/v7_{H}_lt.img")));
    const std::vector<TOdbcCall> main = CallsOf("Update ImageBitmaps set CreatedDate=?,ImageGuid=?,ExtData=NULL,BitmapType=?, "
                                                "BitmapFormat=NULL,ImageIndex=?");
    ASSERT_EQ(1u, main.size());
    EXPECT_EQ(std::string::npos, main[0].Sql.find("Bitmap=?"));
    EXPECT_EQ("commit", LastTransactionCall());

    guids[id] = "{H}";
    image.SetImageGuid("{K}");
    db.UpdateImage2D(image, true, false, false);
    EXPECT_EQ((std::set<std::string>{"1/v12/v7_{K}.img", "1/v12/v7_{K}_lt.img"}), FilesBelow());
    EXPECT_EQ("new main", ReadWholeFile(File("1/v12/v7_{K}.img")));
}

// A writer that died after its commit left an image's file pending, and another one that no row
// names: the next store into the folder puts the first in place and removes the other.
TEST_F(MsSqlExternalImagesTest, TheNextStoreIntoAFolderFinishesThePendingFilesOfDeadWriters)
{
    TOb3MsSqlDacExternalImagesConnection& db = OpenExternal();
    TDbImage2D first(nullptr);
    Insert(db, first, 7, "{G}", "first main");
    const std::string dead = "00000000000dead2";
    fs::rename(File("1/v12/v7_{G}.img"), File("1/v12/v7_{G}.img.pending-" + dead + "-1"));
    std::ofstream(File("1/v12/v9_{X}.img.pending-" + dead + "-2")) << "no row names it";
    TDbImage2D second(nullptr);
    Insert(db, second, 8, "{S}");
    EXPECT_EQ((std::set<std::string>{"1/v12/v7_{G}.img", "1/v12/v7_{G}_lt.img", "1/v12/v8_{S}.img",
                                     "1/v12/v8_{S}_lt.img"}),
              FilesBelow());
    EXPECT_EQ("first main", ReadWholeFile(File("1/v12/v7_{G}.img")));
}

// A delete that only marks the image keeps its files; one for good removes them. The purge removes
// each marked image's rows and files in a transaction of its own, and an image that fails (a
// locked row, a GUID that is no file name) is reported and kept while the others go.
TEST_F(MsSqlExternalImagesTest, ASoftDeleteKeepsTheFilesAndThePurgeGoesOnPastAFailure)
{
    TOb3MsSqlDacExternalImagesConnection& db = OpenExternal();
    std::vector<std::string> ids;
    for (int32_t number : {7, 8, 9}) {
        TDbImage2D image(nullptr);
        ids.push_back(Insert(db, image, number, "{P" + std::to_string(number) + "}"));
    }
    db.DeleteImage2D(1, "v12", ids[0], 0);
    EXPECT_EQ(6u, FilesBelow().size());
    db.DeleteImage2D(1, "v12", ids[2], dfDeleteForGood);
    EXPECT_EQ((std::set<std::string>{"1/v12/v7_{P7}.img", "1/v12/v7_{P7}_lt.img", "1/v12/v8_{P8}.img",
                                     "1/v12/v8_{P8}_lt.img"}),
              FilesBelow());

    server.ClearCalls();
    server.Script = [inner = server.Script, &ids](const TOdbcCall& Call) -> std::optional<odbc::TOdbcRows> {
        if (Starts(Call, "select Info.ClinicID"))
            return Result({"ClinicID", "PatientID", "ImageID", "ImageGuid"},
                          {{"1", PadIdKey30("v12"), ids[0], "{P7}"},
                           {"1", PadIdKey30("v12"), ids[1], "{P8}"},
                           {"1", PadIdKey30("v12"), ids[1], "{P8}"},
                           // Another program gave this one a GUID that names a place outside.
                           {"1", PadIdKey30("v12"), Int64ToIdKey20(10), "../../escape"}});
        return inner(Call);
    };
    server.Session.Fail = [&ids](const TOdbcCall& Call) {
        if (Call.Sql.rfind("Delete b from ImageBitmaps", 0) == 0 && Call.Params.at(2) == ids[0])
            throw odbc::EOdbcError("[FreeTDS][SQL Server]Lock request time out period exceeded", "HYT00");
    };
    db.DeleteOldDeletedImages(30);
    EXPECT_EQ((std::set<std::string>{"1/v12/v7_{P7}.img", "1/v12/v7_{P7}_lt.img"}), FilesBelow());
    const std::vector<TOdbcCall> listing = CallsOf("select Info.ClinicID");
    ASSERT_EQ(1u, listing.size());
    EXPECT_EQ("select Info.ClinicID,Info.PatientID,Info.ImageID,Data.ImageGuid from ImageInfo as Info  left join "
              "ImageBitmaps as Data on  Data.ClinicID=Info.ClinicID and Data.PatientID=Info.PatientID and  "
              "Data.ImageID=Info.ImageID and Data.BitmapType=? where IsNull(Info.ImageDeleted,0)<>0 and "
              "Info.DeletedTime<GetDate()-?",
              listing[0].Sql);
    EXPECT_EQ((std::vector<odbc::TOdbcValue>{"0", "30"}), listing[0].Params);
    EXPECT_EQ(2u, CallsOf("Delete from ImageInfo").size()) << "the listed twice image is purged once";
    const std::vector<std::string> warnings = core.LogsAt(2);
    EXPECT_EQ((std::vector<std::string>{"Cannot delete image 1:v12:" + UnpadIdKey(ids[0]),
                                        "Cannot delete image 1:v12:" + UnpadIdKey(Int64ToIdKey20(10))}),
              warnings);
    EXPECT_EQ("rollback", LastTransactionCall()) << "the escaping image keeps its rows";
    EXPECT_FALSE(db.InTransaction());
}

// The files move with the image under its new number; a file of the target name already there
// fails the move, which then changes nothing.
TEST_F(MsSqlExternalImagesTest, AMovedImageTakesItsFilesUnlessTheTargetNameIsTaken)
{
    TOb3MsSqlDacExternalImagesConnection& db = OpenExternal();
    TDbImage2D image(nullptr);
    const std::string id = Insert(db, image, 7, "{G}");
    fs::create_directories(File("2/v13"));
    const std::string blocking = File("2/v13/v3_{G}.img");
    std::ofstream(blocking, std::ios::binary) << "another image";
    nextNumber = 3;
    std::string newId;
    int32_t newNumber = 0;
    try {
        db.MoveImageToPatient(1, "v12", id, 7, 2, "v13", false, false, newId, newNumber);
        ADD_FAILURE() << "no error";
    } catch (const EObDbException& e) {
        EXPECT_EQ("Cannot move image file to " + blocking + " \r\n\r\nDestination file exists", std::string(e.what()));
    }
    EXPECT_EQ("rollback", LastTransactionCall());
    EXPECT_EQ("another image", ReadWholeFile(blocking));
    EXPECT_EQ("main image bytes", ReadWholeFile(File("1/v12/v7_{G}.img")));

    fs::remove(blocking);
    db.MoveImageToPatient(1, "v12", id, 7, 2, "v13", false, false, newId, newNumber);
    EXPECT_EQ(3, newNumber);
    EXPECT_EQ((std::set<std::string>{"2/v13/v3_{G}.img", "2/v13/v3_{G}_lt.img"}), FilesBelow());
}

// A new patient ID takes the patient's files to the new ID's folder; deleting the patient removes
// its folder.
TEST_F(MsSqlExternalImagesTest, APatientsFilesFollowItsIDAndGoWithIt)
{
    TOb3MsSqlDacExternalImagesConnection& db = OpenExternal();
    TDbImage2D image(nullptr);
    Insert(db, image, 7, "{G}");
    db.UpdatePatientID(1, PadIdKey30("v12"), "v99");
    EXPECT_EQ((std::set<std::string>{"1/v99/v7_{G}.img", "1/v99/v7_{G}_lt.img"}), FilesBelow());
    db.DeletePatient(1, "v99", "");
    EXPECT_FALSE(fs::exists(File("1/v99")));
    EXPECT_TRUE(FilesBelow().empty());
}

// Without an images root no image is stored; the replication checksum is that of the main
// image's file.
TEST_F(MsSqlExternalImagesTest, TheRootIsNeededAndTheChecksumComesFromTheFile)
{
    {
        TOb3MsSqlDacExternalImagesConnection& db = OpenExternal(false);
        TDbImage2D image(nullptr);
        try {
            Insert(db, image, 7, "{G}");
            ADD_FAILURE() << "no error";
        } catch (const EObDbException& e) {
            EXPECT_STREQ("External images root folder not assigned", e.what());
        }
        EXPECT_EQ("rollback", LastTransactionCall());
        EXPECT_TRUE(CallsOf("insert into ImageBitmaps").empty());
        connection.reset();
    }
    TOb3MsSqlDacExternalImagesConnection& db = OpenExternal();
    TDbImage2D image(nullptr);
    const std::string id = Insert(db, image, 1, "{LIVE}", "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A");
    server.Script = [inner = server.Script, id](const TOdbcCall& Call) -> std::optional<odbc::TOdbcRows> {
        if (Starts(Call, "select * from Patients"))
            return Result({"ClinicID", "PatientID", "FirstName"}, {{"1", PadIdKey30("v12"), "Anna"}});
        if (Starts(Call, "select * from ImageInfo"))
            return Result({"ImageID", "ImageGuid", "ChangedTime", "ImageDeleted"},
                          {{id, "{LIVE}", "2026-01-02 03:04:05", "0"}});
        if (Starts(Call, "Select * from ImageBitmaps"))
            return Result({"ImageIndex", "ImageGuid", "Bitmap"}, {{"0", "{LIVE}", "t"}, {"1", "{LIVE}", std::nullopt}});
        return inner(Call);
    };
    TReplicationV1PatientInfo info;
    db.Replication_GetPatientInfo(1, "v12", info);
    ASSERT_EQ(1, info.Images.Count());
    EXPECT_EQ(0x6AF3AF45u, info.Images.GetItem(0).Checksum);
}

}  // namespace
}  // namespace orbenta::mssqltest
