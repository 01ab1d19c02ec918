// Images stored, read, numbered, changed, marked deleted and removed through the Firebird
// backend's storage API, on a real embedded database.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/util/RecordKeys.h"
#include "model/annotations/AnnotMarks.h"
#include "model/storage_api/DbExceptions.h"
#include "model/storage_api/DbRecordConnections.h"
#include "platform/win/GlobalMemory.h"
#include "storage/firebird/FirebirdDbSettings.h"
#include "storage/firebird/testing/FbLostBlob.h"
#include "storage/firebird/tests/FbTestSupport.h"
#include "storage/firebird/tests/FbBackendTestSupport.h"
#include "model/records/DbImage2D.h"
#include "model/records/PatientData.h"

namespace orbenta::fbtest {
namespace {

// The mask that Read uses by default, so a plain Read asks for the record with its small
// thumbnail, large thumbnail and image data. Tests that must not load a block pass a narrower
// mask.
constexpr uint8_t rmAll = rmFullRecord | rmSmallThumbnail | rmLargeThumbnail | rmImageData;

// Gives the tests two clinics, three patients and an open connection in fb. Tests write through fb
// and check the result in one of two ways: Read asks the same backend, while Column asks the IMAGE
// row through a second connection and so sees only what was committed. Expected values rest on
// what NewImage sets, so a change there reaches many tests.
class FirebirdImagesTest : public FbBackendTest {
protected:
    void SetUp() override
    {
        FbBackendTest::SetUp();
        Exec("insert into CLINIC (CLINICID, CLINICNAME) values (1, 'Main')");
        Exec("insert into CLINIC (CLINICID, CLINICNAME) values (2, 'Other')");
        // Patients 5 and 6 share clinic 1 and patient 9 belongs to clinic 2. This lets tests tell
        // a wrong patient within the clinic from a patient of the wrong clinic.
        Exec("insert into PATIENT (PATIENTID, CLINICID, PATIENTLINK) values (5, 1, 'L5')");
        Exec("insert into PATIENT (PATIENTID, CLINICID, PATIENTLINK) values (6, 1, 'L6')");
        Exec("insert into PATIENT (PATIENTID, CLINICID, PATIENTLINK) values (9, 2, 'L9')");
        // fb only points at the connection that Open returns by reference; the fixture does not
        // delete it.
        fb = &Open();
    }

    // An image of the patient with a record, an annotation and all three blocks.
    std::unique_ptr<TDbImage2D> NewImage(const std::string& PatientID = "5", int32_t ClinicID = 1)
    {
        // The image has no ID yet; Insert sets it from the backend's answer. An image that was not
        // inserted needs an ID set by hand before it can be used for an update.
        auto image = std::make_unique<TDbImage2D>(GlobalLangManager.get());
        image->PhotoData().SetPatientId(PatientID.c_str());
        image->PhotoData().SetClinicId(ClinicID);
        image->SetNotes("caries");
        image->SetDiagnose("diag");
        image->SetToothCodes("11");
        // The GUID depends on the patient alone, so two images of patient 5 both carry {G-5}.
        // Tests store several such images, which means that equal GUIDs must be accepted.
        image->SetImageGuid("{G-" + PatientID + "}");
        // The sum of the bits is 0x11, which is 17 when the FLAGS column is read as decimal text.
        image->SetFlags(0x10 | 0x01);
        image->SetPixelSizeX(12.5);
        image->SetGamma(1.5);
        image->SetCreatedTime(EncodeDate(2024, 3, 4));
        image->GetAnnotations().AddItem(std::make_unique<TAiDot>(&image->GetAnnotations(), 10, 20));
        // The last two values of a block are its size in bytes and its format. The size has to
        // match the block: "small" has 5 bytes, "large!" has 6 and pixels has 70003. The formats
        // differ (0, 3 and 4), so a mix-up of the format columns shows in the checks.
        image->SetBitmap(DbBlobThumbnail, {0, DbBlobThumbnail, BlockOf("small"), 5, 0});
        image->SetBitmap(DbBlobLargeThumbnail, {0, DbBlobLargeThumbnail, BlockOf("large!"), 6, 3});
        image->SetBitmap(DbBlobImage, {0, DbBlobImage, BlockOf(pixels), static_cast<int32_t>(pixels.size()), 4});
        return image;
    }
    // Inserts Image; its ID and number are set from the answer.
    int32_t Insert(TDbImage2D& Image, bool KeepNumber = false, uint8_t Flags = 0)
    {
        // With KeepNumber the backend is asked to keep the number that Image already carries, so
        // tests call SetVNumber first. When InsertImage2D throws, the ID and number of Image stay
        // as they were. The returned GUID is dropped.
        std::string id, guid;
        int32_t number = 0;
        fb->InsertImage2D(Image, KeepNumber, Flags, id, guid, number);
        Image.SetImageId(id);
        Image.SetVNumber(number);
        return number;
    }
    // A key that fits no row raises nothing: the new, empty image comes back. Tests for a miss
    // therefore look for empty notes or a missing block. PatientID and ClinicID must be those of
    // the image, since the backend looks it up by all three keys.
    std::unique_ptr<TDbImage2D> Read(const std::string& ImageID, uint8_t Mask = rmAll, const std::string& PatientID = "5",
                                     int32_t ClinicID = 1)
    {
        auto image = std::make_unique<TDbImage2D>(GlobalLangManager.get());
        fb->SelectImage2D(ClinicID, PatientID, ImageID, *image, Mask);
        return image;
    }
    // One value of the image's row as text, read by a client of the test's own.
    std::string Column(const std::string& ImageID, const std::string& Expr)
    {
        // A new connection and transaction for each call sees the latest committed state and
        // nothing that fb still holds open.
        std::unique_ptr<fb::TFbDatabase> other = db.Connect();
        other->StartTransaction();
        fb::TFbQuery query(*other);
        // Expr goes into the statement as text, so it can be any SQL expression, even a subselect
        // on another table. The ID is bound as a number, and std::stoll throws when ImageID is not
        // numeric.
        query.SetSQL("select " + Expr + " from IMAGE where IMAGEID=:ID");
        query.SetInteger("ID", std::stoll(ImageID));
        query.Open();
        // Eof is asked first because without a row there is no value to test for null. The two
        // markers keep a removed row ("<no row>") apart from an empty column ("<null>").
        std::string value = query.Eof() ? "<no row>" : query.IsNull(0) ? "<null>" : query.AsString(0);
        other->Commit();
        return value;
    }

    // With 70003 bytes the data is longer than the 65535 bytes that one Firebird blob segment can
    // hold, so it has to travel in several pieces. The different ending shows up a read or write
    // that loses the last piece.
    const std::string pixels = std::string(70000, '\x5a') + "end";
    TOb3FirebirdBaseConnection* fb = nullptr;
};

// The full round trip: one insert, then the same values through the backend and, for the stored
// length and the patient's time, through an independent client.
TEST_F(FirebirdImagesTest, AnImageWithItsBlocksAndAnnotationsComesBackAsStored)
{
    auto image = NewImage();
    image->SetSourceId("cam2");
    EXPECT_EQ(1, Insert(*image, false, ifTouchPatient));
    // The list is compared as a whole, so an added, missing or reordered line at level 0 fails the
    // test as much as a changed text does.
    EXPECT_EQ(core.LogsAt(0), (std::vector<std::string>{"Inserting new photo 1:5 (SourceID=cam2)", "Creating image Query",
                                                         "Inserting new photo 1:5: (SourceID=cam2)"}))
        << "the insert's trace";
    auto read = Read(image->GetImageId());
    EXPECT_EQ(image->GetImageId(), read->GetImageId());
    EXPECT_EQ("5", read->GetPatientId());
    EXPECT_EQ(1, read->GetClinicId());
    EXPECT_EQ(1, read->GetVNumber());
    EXPECT_EQ("caries", read->GetNotes());
    EXPECT_EQ("diag", read->GetDiagnose());
    EXPECT_EQ("{G-5}", read->GetImageGuid());
    EXPECT_EQ(0x11, read->GetFlags());
    EXPECT_EQ(12.5, read->GetPixelSizeX());
    EXPECT_EQ(1.5, read->GetGamma()) << "the short display record";
    EXPECT_EQ(EncodeDate(2024, 3, 4), read->GetCreatedTime());
    EXPECT_NE(0, read->GetInsertedTime()) << "set by the database";
    ASSERT_EQ(1, read->GetAnnotations().GetCount());
    // The dot was placed at 10, 20 and its bounds reach 2 further in both directions, which gives
    // 12 and 22. The check covers the annotation's position as well as its presence.
    EXPECT_EQ((TRect{10, 20, 12, 22}), read->GetAnnotations().Item(0).Bounds);
    EXPECT_EQ("small", BlobBytes(read->GetThumbnail()));
    EXPECT_EQ("large!", BlobBytes(read->GetLargeThumbnail()));
    EXPECT_EQ(3, read->GetLargeThumbnail().Format);
    EXPECT_EQ(pixels, BlobBytes(read->GetImageBitmap()));
    EXPECT_EQ(4, read->GetImageBitmap().Format);
    EXPECT_EQ(std::to_string(pixels.size()), Column(read->GetImageId(), "octet_length(IMAGEDATA)"));
    // The subselect makes Column read the patient's row instead of the image's. The time is set
    // because the insert was given ifTouchPatient.
    EXPECT_NE("<null>", Column(read->GetImageId(), "(select CHANGEDTIME from PATIENT where PATIENTID=5)"))
        << "the patient was touched";

    // Another patient's or clinic's key reads nothing.
    EXPECT_EQ("", Read(image->GetImageId(), rmAll, "6")->GetNotes());
    // Patient 5 belongs to clinic 1, so the right image ID and patient with clinic 2 must still
    // read nothing.
    EXPECT_FALSE(Read(image->GetImageId(), rmAll, "5", 2)->HasImageBitmap());
    EXPECT_TRUE(fb->ImageExists(1, "5", image->GetImageId()));
    EXPECT_FALSE(fb->ImageExists(1, "6", image->GetImageId()));
}

TEST_F(FirebirdImagesTest, WithoutBlocksTheFormatsAreNullAndNothingComesBack)
{
    // Built by hand because NewImage would attach all three blocks. Only the keys are set, the
    // least that this test needs for an insert.
    TDbImage2D image(GlobalLangManager.get());
    image.PhotoData().SetPatientId("5");
    image.PhotoData().SetClinicId(1);
    Insert(image);
    // An absent block has a null format and not 0, since 0 is a value that a stored block can
    // carry, as the small thumbnail of NewImage does.
    EXPECT_EQ("<null>", Column(image.GetImageId(), "LARGETHUMBFMT"));
    EXPECT_EQ("<null>", Column(image.GetImageId(), "IMAGEFMT"));
    auto read = Read(image.GetImageId());
    EXPECT_FALSE(read->HasThumbnail());
    EXPECT_FALSE(read->HasLargeThumbnail());
    EXPECT_FALSE(read->HasImageBitmap());
}

TEST_F(FirebirdImagesTest, TheDatabaseNumbersImagesAndKeepsAFreeNumberOnRequest)
{
    auto first = NewImage(), second = NewImage();
    EXPECT_EQ(1, Insert(*first));
    EXPECT_EQ(2, Insert(*second));
    struct Case {
        bool keep;
        int32_t number;
        int32_t expected;
    };
    // Numbers 1 and 2 are taken at this point. Without keep the wanted 2 is ignored and 3 is
    // given. With keep 2 is taken already, so the next number, 4, is given, while 7 is free and is
    // kept. The last image gets 8, one above the highest number, and the gap at 5 and 6 stays
    // open.
    for (Case c : {Case{false, 2, 3}, Case{true, 2, 4}, Case{true, 7, 7}, Case{false, 0, 8}}) {
        auto image = NewImage();
        image->SetVNumber(c.number);
        EXPECT_EQ(c.expected, Insert(*image, c.keep)) << c.keep << " " << c.number;
    }
    auto other = NewImage("6");
    EXPECT_EQ(1, Insert(*other)) << "numbers are per patient";
    std::string id;
    EXPECT_TRUE(fb->ImageVersionExists(1, "5", 7, id));
    // Number 5 lies in the gap that the kept 7 left. A miss must also leave id empty, so that a
    // caller cannot go on with a stale ID.
    EXPECT_FALSE(fb->ImageVersionExists(1, "5", 5, id));
    EXPECT_EQ("", id);
    EXPECT_EQ(6, fb->PatientImageCount(1, "5"));
}

TEST_F(FirebirdImagesTest, AnImageOfAPatientOfAnotherClinicIsRefused)
{
    // The image names clinic 1, but patient 9 is a patient of clinic 2. The insert has to check
    // the pair and not just that the patient exists.
    auto image = NewImage("9", 1);
    EXPECT_THROW(Insert(*image), EObDbException);
    EXPECT_EQ(0, fb->PatientImageCount(2, "9"));
}

TEST_F(FirebirdImagesTest, ARecordOnlyUpdateLeavesTheBlocksAsStored)
{
    auto image = NewImage();
    Insert(*image);
    // The record and new blocks, stored record-only.
    image->SetNotes("changed");
    // Annotations belong to the record, so this second one is stored by the record-only update,
    // while the two blocks set below are not.
    image->GetAnnotations().AddItem(std::make_unique<TAiDot>(&image->GetAnnotations(), 30, 40));
    image->SetBitmap(DbBlobThumbnail, {0, DbBlobThumbnail, BlockOf("other"), 5, 0});
    // A null block of size 0 stands for an image without data. The record-only update must not
    // take this as an order to clear the column; the full update further down must.
    image->SetBitmap(DbBlobImage, {0, DbBlobImage, nullptr, 0, 0});
    // The three switches are RecordOnly, Touch and Recompute. With RecordOnly the blocks and the
    // format that belongs to the data stay as stored, although the image in memory now holds
    // others.
    fb->UpdateImage2D(*image, true, false, false);
    auto read = Read(image->GetImageId());
    EXPECT_EQ("changed", read->GetNotes());
    EXPECT_EQ(2, read->GetAnnotations().GetCount());
    EXPECT_EQ("small", BlobBytes(read->GetThumbnail()));
    EXPECT_EQ(pixels, BlobBytes(read->GetImageBitmap()));
    EXPECT_EQ(4, read->GetImageBitmap().Format);

    // The whole image replaces them.
    fb->UpdateImage2D(*image, false, true, false);
    read = Read(image->GetImageId());
    EXPECT_EQ("other", BlobBytes(read->GetThumbnail()));
    EXPECT_FALSE(read->HasImageBitmap());
    EXPECT_EQ("<null>", Column(image->GetImageId(), "IMAGEFMT"));
    EXPECT_EQ("large!", BlobBytes(read->GetLargeThumbnail()));
}

// A backend that keeps the image data and (or) the large thumbnail outside the row, as a variant
// with external image files does.
template <bool StoreData, bool StoreLarge>
class TStoringConnection : public TOb3FirebirdBaseConnection {
public:
    using TOb3FirebirdBaseConnection::TOb3FirebirdBaseConnection;
    // Callers use the virtual method with six parameters and land here; the call is passed on to
    // the base's overload that also takes StoreData and StoreLarge. The qualified name keeps the
    // call in the base class. UpdateImage2D works the same way, and both must pass the same two
    // switches, or an update would touch a column that the insert left empty.
    void InsertImage2D(TDbImage2D& Image, bool KeepNumber, uint8_t Flags, std::string& ImageID, std::string& ImageGuid,
                       int32_t& VNumber) override
    {
        TOb3FirebirdBaseConnection::InsertImage2D(Image, KeepNumber, Flags, ImageID, ImageGuid, VNumber, StoreData,
                                                  StoreLarge);
    }
    void UpdateImage2D(TDbImage2D& Image, bool RecordOnly, bool Touch, bool Recompute) override
    {
        TOb3FirebirdBaseConnection::UpdateImage2D(Image, RecordOnly, Touch, Recompute, StoreData, StoreLarge);
    }
};

TEST_F(FirebirdImagesTest, ABackendThatKeepsBlocksElsewhereStoresOnlyTheirFormatsInTheRow)
{
    // The three combinations in which at least one of the two blocks stays out of the row. The
    // switches are repeated beside the class because the checks cannot read them from the template
    // arguments.
    struct {
        TObjectSettingsObjectClass Class;
        bool StoreData, StoreLarge;
    } cases[] = {
        {ObjectClassOf<TStoringConnection<false, false>>, false, false},
        {ObjectClassOf<TStoringConnection<true, false>>, true, false},
        {ObjectClassOf<TStoringConnection<false, true>>, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.StoreData) + std::to_string(c.StoreLarge));
        // The classes have to be set before the factories are registered and the connection is
        // created, since CreateDbConnection is to build the TStoringConnection of this case for
        // the Firebird backend.
        SetDbBackendClasses(dbbFirebird, {c.Class, SettingsClassOf<TFirebirdDbSettings>, nullptr});
        TObDbConnectionFactoryList variants("Ob3DB factory list", GlobalLangManager.get());
        RegisterDbConnectionFactories(variants, dbbFirebird);
        std::unique_ptr<TDbConnection> variant = CreateDbConnection(variants, "Ob3Firebird", *Configuration());
        variant->SetConnected(true);
        // The cast to a reference throws std::bad_cast if the factory made a connection of another
        // kind, so the test cannot go on with the wrong class.
        auto& backend = dynamic_cast<TOb3FirebirdBaseConnection&>(*variant);
        auto image = NewImage();
        std::string id, guid;
        int32_t number = 0;
        backend.InsertImage2D(*image, false, 0, id, guid, number);
        image->SetImageId(id);
        // Gives the text that Column should return: the length for a block kept in the row,
        // "<null>" for one kept elsewhere. With StoreData false, for example, the length of
        // IMAGEDATA is expected as "<null>", while IMAGEFMT is still "4".
        auto stored = [&](bool Stored, const std::string& Bytes) { return Stored ? Bytes : std::string("<null>"); };
        EXPECT_EQ(stored(c.StoreData, std::to_string(pixels.size())), Column(id, "octet_length(IMAGEDATA)"));
        EXPECT_EQ(stored(c.StoreLarge, "6"), Column(id, "octet_length(LARGETHUMB)"));
        EXPECT_EQ("4", Column(id, "IMAGEFMT"));
        EXPECT_EQ("3", Column(id, "LARGETHUMBFMT"));

        // A full update replaces the thumbnail and the formats; blocks kept elsewhere stay as
        // they are in the row.
        Exec("update IMAGE set IMAGEDATA='kept', LARGETHUMB='kept' where IMAGEID=" + id);
        image->SetBitmap(DbBlobThumbnail, {0, DbBlobThumbnail, BlockOf("other"), 5, 0});
        image->SetBitmap(DbBlobImage, {0, DbBlobImage, BlockOf("new data"), 8, 1});
        image->SetBitmap(DbBlobLargeThumbnail, {0, DbBlobLargeThumbnail, BlockOf("new large"), 9, 1});
        backend.UpdateImage2D(*image, false, false, false);
        // The cast turns the blob into text that Column can compare. The longest expected value,
        // "new large", has 9 characters and fits into the 10.
        EXPECT_EQ("other", Column(id, "cast(THUMB as varchar(10))"));
        EXPECT_EQ(c.StoreData ? "new data" : "kept", Column(id, "cast(IMAGEDATA as varchar(10))"));
        EXPECT_EQ(c.StoreLarge ? "new large" : "kept", Column(id, "cast(LARGETHUMB as varchar(10))"));
        EXPECT_EQ("1", Column(id, "IMAGEFMT"));
        EXPECT_EQ("1", Column(id, "LARGETHUMBFMT"));
    }
}

TEST_F(FirebirdImagesTest, AnUpdateThatFindsNoImageRaisesAndChangesNothing)
{
    auto image = NewImage();
    Insert(*image);
    image->SetNotes("changed");
    // The two updates miss in different ways: first an existing image under the wrong patient,
    // then the right patient with an ID that no image has. Both must raise instead of ending
    // quietly with no row changed.
    image->PhotoData().SetPatientId("6");
    EXPECT_THROW(fb->UpdateImage2D(*image, true, false, false), EObDbException);
    image->PhotoData().SetPatientId("5");
    image->SetImageId("999");
    EXPECT_THROW(fb->UpdateImage2D(*image, true, false, false), EObDbException);
    // The only image inserted into the new database has the ID 1. The literal is needed here
    // because the ID in the object was overwritten with 999.
    EXPECT_EQ("caries", Column("1", "NOTES"));
}

TEST_F(FirebirdImagesTest, ASoftDeleteHidesTheImageAndKeepsItsFirstTime)
{
    auto image = NewImage();
    Insert(*image);
    const std::string id = image->GetImageId();
    // With flags 0 the delete only marks the row through DELETEDTIME. From then on the existence
    // check, the patient's count and the read by key all pass over the image, while its row stays
    // in the table.
    fb->DeleteImage2D(1, "5", id, 0);
    EXPECT_FALSE(fb->ImageExists(1, "5", id));
    EXPECT_EQ(0, fb->PatientImageCount(1, "5"));
    EXPECT_EQ("", Read(id)->GetNotes());
    // A time long past takes the place of the real one, so that a second marking that wrote the
    // current time would show as another year. No condition is needed, as the table holds one
    // image.
    Exec("update IMAGE set DELETEDTIME = timestamp '2020-01-01 10:00:00'");
    fb->DeleteImage2D(1, "5", id, 0);
    EXPECT_EQ("2020", Column(id, "extract(year from DELETEDTIME)")) << "marked again keeps its time";

    // The delete for good has to find an image that is already marked, although the reads no
    // longer see it.
    fb->DeleteImage2D(1, "5", id, dfDeleteForGood);
    EXPECT_EQ("<no row>", Column(id, "IMAGEID"));
}

TEST_F(FirebirdImagesTest, ADeleteOfAnotherPatientsImageRaisesAndKeepsIt)
{
    auto image = NewImage();
    Insert(*image);
    // A try block is used in place of EXPECT_THROW because the start of the message is checked
    // too: the name of the operation, a colon and an empty line must come before the details.
    try {
        fb->DeleteImage2D(1, "6", image->GetImageId(), dfDeleteForGood);
        FAIL() << "no exception";
    } catch (const EObDbException& e) {
        EXPECT_EQ(0u, std::string(e.what()).find("Exception in THvxDbO3Connection.DeleteImage2D: \r\n\r\n"));
    }
    EXPECT_TRUE(fb->ImageExists(1, "5", image->GetImageId()));
}

TEST_F(FirebirdImagesTest, FlagBitsAreSetAndClearedAloneOnEveryImageOfThePatient)
{
    auto a = NewImage(), b = NewImage(), other = NewImage("6");
    // The bits are chosen so that a write of the whole value would show. Setting 256 (0x100) turns
    // 0x1001 into 0x1101 and 0x0002 into 0x0102. Clearing 256 | 1 then leaves 0x1000 and 0x0002,
    // so the neighbouring bits survive both steps.
    a->SetFlags(0x1001);
    b->SetFlags(0x0002);
    Insert(*a);
    Insert(*b);
    Insert(*other);
    // The second image is marked deleted before the flags change, to show that the update covers
    // marked images as well, unlike the reads and counts.
    fb->DeleteImage2D(1, "5", b->GetImageId(), 0);
    fb->UpdateImages2DFlagsBit(1, "5", 256, true);
    EXPECT_EQ(std::to_string(0x1101), Column(a->GetImageId(), "FLAGS"));
    EXPECT_EQ(std::to_string(0x0102), Column(b->GetImageId(), "FLAGS")) << "marked images too";
    EXPECT_EQ(std::to_string(0x11), Column(other->GetImageId(), "FLAGS"));
    fb->UpdateImages2DFlagsBit(1, "5", 256 | 1, false);
    EXPECT_EQ(std::to_string(0x1000), Column(a->GetImageId(), "FLAGS"));
    EXPECT_EQ(std::to_string(0x0002), Column(b->GetImageId(), "FLAGS"));
    EXPECT_THROW(fb->UpdateImages2DFlagsBit(2, "5", 256, true), EObDbException) << "not a patient of clinic 2";
}

TEST_F(FirebirdImagesTest, ThePatientsImagesAndTheClinicsImagesAreListedWithTheirParts)
{
    auto a = NewImage(), b = NewImage("6");
    // The later creation date puts this image in front of the other, which keeps the date of
    // NewImage, 4 March 2024. Without it the check for the newest first would have two equal
    // dates.
    b->SetCreatedTime(EncodeDate(2025, 1, 1));
    Insert(*a);
    Insert(*b);
    IntfPtr<IObDbDataSet> rows = fb->SelectPatientImages2D(1, "5", rmSmallThumbnail);
    ASSERT_FALSE(rows->Eof());
    TDbImage2D image(GlobalLangManager.get());
    rows->ReadCurrent(image);
    EXPECT_EQ("small", BlobBytes(image.GetThumbnail()));
    EXPECT_FALSE(image.HasImageBitmap()) << "a thumbnail list never loads the image data";
    rows->Next();
    EXPECT_TRUE(rows->Eof());
    rows = nullptr;

    IntfPtr<IObDbDataSet> found;
    // A null filter list asks for the images of the whole clinic. Patient 5 and patient 6 are both
    // of clinic 1, so either image could come first if the rows were not ordered.
    fb->FindImages2D(rmBaseRecord, 1, nullptr, found);
    ASSERT_FALSE(found->Eof());
    found->ReadCurrent(image);
    EXPECT_EQ(b->GetImageId(), image.GetImageId()) << "newest first";
    found = nullptr;

    TDbSelectFilters filters;
    filters.Add(std::make_unique<TImageSelectFilter>("5", a->GetImageId()));
    fb->FindImages2D(rmBaseRecord, 1, &filters, found);
    ASSERT_FALSE(found->Eof());
    found->ReadCurrent(image);
    EXPECT_EQ(a->GetImageId(), image.GetImageId());
    found->Next();
    EXPECT_TRUE(found->Eof());
    found = nullptr;
    fb->FindImages2D(rmBaseRecord, 2, nullptr, found);
    EXPECT_TRUE(found->Eof()) << "clinic 2 has no images";
}

TEST_F(FirebirdImagesTest, FindingTakesOnePatientOrACreationSpanByTheFirstKindOfFilterGiven)
{
    auto a = NewImage(), b = NewImage("6"), c = NewImage();
    a->SetCreatedTime(EncodeDate(2024, 3, 4));
    b->SetCreatedTime(EncodeDate(2025, 1, 1));
    c->SetCreatedTime(EncodeDate(2025, 6, 1));
    for (TDbImage2D* image : {a.get(), b.get(), c.get()}) Insert(*image);
    const std::string A = a->GetImageId(), B = b->GetImageId(), C = c->GetImageId();
    // The IDs found in clinic 1 with the filters Fill adds, in the order of the rows.
    auto found = [&](const std::function<void(TDbSelectFilters&)>& Fill) {
        TDbSelectFilters filters;
        Fill(filters);
        IntfPtr<IObDbDataSet> rows;
        fb->FindImages2D(rmBaseRecord, 1, &filters, rows);
        std::string ids;
        TDbImage2D image(GlobalLangManager.get());
        for (; !rows->Eof(); rows->Next()) {
            rows->ReadCurrent(image);
            ids += (ids.empty() ? "" : ",") + image.GetImageId();
        }
        return ids;
    };
    auto span = [](TDateTime From, TDateTime To) {
        // The returned function captures From and To by value, because it is run after span has
        // returned. The patient function below does so with its ID for the same reason.
        return [=](TDbSelectFilters& Filters) { Filters.Add(std::make_unique<TCreatedDateTimeFilter>(From, To)); };
    };
    auto patient = [](const std::string& ID) {
        return [=](TDbSelectFilters& Filters) { Filters.Add(std::make_unique<TPatientSelectFilter>(1, ID)); };
    };

    EXPECT_EQ(C + "," + A, found(patient("5"))) << "newest first";
    EXPECT_EQ(B, found(patient(PadIdKey30("6")))) << "a padded ID";
    EXPECT_EQ("", found(patient("9"))) << "a patient of clinic 2";

    // A zero leaves that end of the span open. The start is included and the end is not: the span
    // from 1 January 2025 finds the second image, created on that very day, while the span up to
    // that day leaves it out. In the fourth case the first image lies on the start and is found,
    // and the third lies on the end and is not.
    struct {
        TDateTime From, To;
        std::string Expected;
    } spans[] = {
        {0, 0, C + "," + B + "," + A},
        {EncodeDate(2025, 1, 1), 0, C + "," + B},
        {0, EncodeDate(2025, 1, 1), A},
        {EncodeDate(2024, 3, 4), EncodeDate(2025, 6, 1), B + "," + A},
        {EncodeDate(2025, 6, 2), 0, ""},
    };
    for (const auto& s : spans)
        EXPECT_EQ(s.Expected, found(span(s.From, s.To))) << FormatDateTime("yyyy-mm-dd", s.From) << " to " << FormatDateTime("yyyy-mm-dd", s.To);

    // Only the first kind in the order image, patient, span counts, whatever the list order.
    EXPECT_EQ(C + "," + A, found([&](TDbSelectFilters& F) {
                  span(EncodeDate(2025, 1, 1), 0)(F);
                  patient("5")(F);
              }));
    // Patient 6 does not own this image. It is found all the same, because the image filter
    // outranks the patient filter and the two are not combined.
    EXPECT_EQ(A, found([&](TDbSelectFilters& F) {
                  patient("6")(F);
                  F.Add(std::make_unique<TImageSelectFilter>("5", A));
              }));
    // A patient ID must be a number. The failure comes from the conversion, so the exception is
    // EConvertError and not the EObDbException of the backend's own refusals.
    EXPECT_THROW(found(patient("x")), EConvertError) << "no patient key";
}

TEST_F(FirebirdImagesTest, TheColumnListFollowsTheReadMask)
{
    // These six columns are listed even for an empty mask; the bits of the mask append their
    // columns behind them. The data and the large thumbnail bring their format column along, the
    // small thumbnail does not.
    const std::string base = "\"IMAGEID\",\"PATIENTID\",\"VNUMBER\",\"CREATEDTIME\",\"CHANGEDTIME\",\"INSERTEDTIME\"";
    EXPECT_EQ(base, fb->GetImageColumns(0, ""));
    EXPECT_EQ(base + ",\"IMAGEDATA\",\"IMAGEFMT\"", fb->GetImageColumns(rmImageData, ""));
    EXPECT_EQ(base + ",\"THUMB\"", fb->GetImageColumns(rmSmallThumbnail, ""));
    EXPECT_EQ(base + ",\"NOTES\",\"TOOTHCODES\",\"POCKETINDEX\",\"LARGETHUMB\",\"LARGETHUMBFMT\"",
              fb->GetImageColumns(rmBaseRecord | rmLargeThumbnail, ""));
    // The second argument is put in front of the quoted column names, so that the list can be used
    // in a statement that names its tables by alias.
    const std::string full = fb->GetImageColumns(rmFullRecord | rmImageData, "I.");
    EXPECT_EQ(0u, full.find("I.\"IMAGEID\",I.\"PATIENTID\""));
    // Equal first and last positions mean that the name does not occur twice, even though the mask
    // joins the full record with the image data.
    EXPECT_EQ(full.find("\"IMAGEFMT\""), full.rfind("\"IMAGEFMT\"")) << "the format once: " << full;
    EXPECT_NE(std::string::npos, full.find("I.\"THUMB\"")) << "the full record has the small thumbnail";
    EXPECT_NE(std::string::npos, full.find("I.\"ANNOTATIONS\",I.\"EXT\""));
}

TEST_F(FirebirdImagesTest, AnInsertWaitsOnlyForInsertsOfItsOwnPatient)
{
    std::unique_ptr<TDbConnection> second = Create();
    second->SetConnected(true);
    auto& other = dynamic_cast<TOb3FirebirdBaseConnection&>(*second);
    // The first attachment's insert for patient 5 is held open in its transaction.
    fb->StartTransaction("held", TDbAccess::ReadWrite);
    auto held = NewImage();
    Insert(*held);
    std::string id, guid;
    int32_t number = 0;
    auto ofOtherPatient = NewImage("6");
    other.InsertImage2D(*ofOtherPatient, false, 0, id, guid, number);
    EXPECT_EQ(1, number) << "another patient's numbering does not wait";
    auto ofSamePatient = NewImage();
    // The number of this image depends on whether the held insert is committed. The backend
    // reports a lock error instead of giving out a number that might be used twice; a caller can
    // try again, as the test does after the commit with the same image object.
    EXPECT_THROW(other.InsertImage2D(*ofSamePatient, false, 0, id, guid, number), EObDbLockError);
    fb->Commit();
    other.InsertImage2D(*ofSamePatient, false, 0, id, guid, number);
    EXPECT_EQ(held->GetVNumber() + 1, number) << "the retry succeeds";
}

TEST_F(FirebirdImagesTest, ARestoredImageIsVisibleAgainWithItsNumber)
{
    auto a = NewImage(), b = NewImage();
    Insert(*a);
    Insert(*b);
    fb->DeleteImage2D(1, "5", a->GetImageId(), 0);
    // This list holds only the marked images, the reverse of the ordinary patient list. The second
    // image is not marked and must not turn up in it.
    IntfPtr<IObDbDataSet> deleted = fb->SelectDeletedPatientImages2D(1, "5", rmBaseRecord);
    ASSERT_FALSE(deleted->Eof());
    TDbImage2D row(GlobalLangManager.get());
    deleted->ReadCurrent(row);
    EXPECT_EQ(a->GetImageId(), row.GetImageId());
    deleted->Next();
    EXPECT_TRUE(deleted->Eof());
    deleted = nullptr;

    std::string id;
    // The failed restore must leave id empty. Restoring goes by the same rule as the other
    // operations: the image has to belong to the patient named.
    EXPECT_THROW(fb->RestoreDeletedImage(1, "6", a->GetImageId(), false, 0, id), EObDbException)
        << "not an image of patient 6";
    EXPECT_EQ("", id);
    // An image that is not marked cannot be restored. CHANGEDTIME is checked afterwards because it
    // is null until the first change, so a partly done restore would be visible there.
    EXPECT_THROW(fb->RestoreDeletedImage(1, "5", b->GetImageId(), true, 0, id), EObDbException) << "not marked";
    EXPECT_EQ("<null>", Column(b->GetImageId(), "CHANGEDTIME")) << "nothing changed";
    fb->RestoreDeletedImage(1, "5", a->GetImageId(), true, 0, id);
    EXPECT_EQ(a->GetImageId(), id);
    auto read = Read(a->GetImageId(), rmBaseRecord);
    // The image comes back with number 1 although number 2 was given out before the delete, so
    // marking an image does not free its number.
    EXPECT_EQ(1, read->GetVNumber());
    EXPECT_NE(0, read->GetChangedTime());
    EXPECT_EQ(2, fb->PatientImageCount(1, "5"));
}

TEST_F(FirebirdImagesTest, PurgesRemoveMarkedImagesByTheirAge)
{
    auto recent = NewImage(), old = NewImage(), kept = NewImage();
    Insert(*recent);
    Insert(*old);
    Insert(*kept);
    fb->DeleteImage2D(1, "5", recent->GetImageId(), 0);
    fb->DeleteImage2D(1, "5", old->GetImageId(), 0);
    // Marked 40 days ago, as another client of the database sets it.
    connection->SetConnected(false);
    EXPECT_EQ("", IsqlExecute(db.Path(), "update IMAGE set DELETEDTIME = dateadd(-40 day to current_timestamp) "
                                         "where IMAGEID = " + old->GetImageId() + ";"));
    connection->SetConnected(true);
    // The limit is an age in days since the marking. The image marked 40 days ago is older than 30
    // and goes, the one marked a moment ago stays. The purge without a limit then takes that one
    // too, but not the image that was never marked.
    fb->DeleteOldDeletedImages(30);
    EXPECT_EQ("<no row>", Column(old->GetImageId(), "IMAGEID"));
    EXPECT_EQ(recent->GetImageId(), Column(recent->GetImageId(), "IMAGEID"));
    fb->DeleteAllDeletedImages();
    EXPECT_EQ("<no row>", Column(recent->GetImageId(), "IMAGEID"));
    EXPECT_EQ(kept->GetImageId(), Column(kept->GetImageId(), "IMAGEID")) << "not marked";
}

TEST_F(FirebirdImagesTest, SavedDateRangesCountAndMarkByTheInsertedTime)
{
    std::vector<std::string> ids;
    // The insert sets the time itself, so it is replaced afterwards. The three images end up at
    // noon on 1 June of 2020, 2022 and 2024, which gives the spans below exact edges to test.
    for (int year : {2020, 2022, 2024}) {
        auto image = NewImage();
        Insert(*image);
        ids.push_back(image->GetImageId());
        Exec("update IMAGE set INSERTEDTIME = timestamp '" + std::to_string(year) + "-06-01 12:00:00' where IMAGEID = " +
             image->GetImageId());
    }
    struct Case {
        TDateTime from, to;
        int32_t count;
    };
    // Adding 0.5 to a date means noon, the exact time of an image. The start counts and the end
    // does not: up to noon on 1 June 2022 only the image of 2020 is found, and from noon in 2020
    // to noon in 2024 the first two are. A zero leaves that end open.
    for (Case c : {Case{EncodeDate(2021, 1, 1), 0, 2}, Case{0, EncodeDate(2022, 6, 1) + 0.5, 1},
                   Case{EncodeDate(2020, 6, 1) + 0.5, EncodeDate(2024, 6, 1) + 0.5, 2}})
        EXPECT_EQ(c.count, fb->GetCountOfImagesBySavedDateRange(c.from, c.to)) << c.from << " " << c.to;
    try {
        // With both ends open the range would cover all images. Counting and marking both refuse
        // it, so two dates left at zero cannot mark the whole table.
        fb->GetCountOfImagesBySavedDateRange(0, 0);
        FAIL() << "no exception";
    } catch (const EObDbException& e) {
        EXPECT_STREQ("GetCountOfImagesBySavedDateRange: both FromDt and ToDt are zero", e.what());
    }
    EXPECT_THROW(fb->DeleteImagesBySavedDateRange(0, 0), EObDbException);

    fb->DeleteImagesBySavedDateRange(EncodeDate(2021, 1, 1), EncodeDate(2023, 1, 1));
    EXPECT_EQ("<null>", Column(ids[0], "DELETEDTIME"));
    EXPECT_NE("<null>", Column(ids[1], "DELETEDTIME")) << "marked with its time";
    EXPECT_FALSE(fb->ImageExists(1, "5", ids[1]));
    // From 2021 on there were two images; the one of 2022 is now marked and no longer counts. The
    // range count leaves marked images out, whereas ClinicImageCount below still gives 3.
    EXPECT_EQ(1, fb->GetCountOfImagesBySavedDateRange(EncodeDate(2021, 1, 1), 0));
    EXPECT_EQ(3, fb->ClinicImageCount(1)) << "statistics count marked images";
}

TEST_F(FirebirdImagesTest, AMovedImageKeepsItsIDAndTakesTheNextNumberOfItsNewPatient)
{
    auto a = NewImage(), b = NewImage("6"), c = NewImage("6");
    Insert(*a);
    Insert(*b);
    Insert(*c);
    std::string id;
    int32_t number = 0;
    // The arguments name the source by clinic, patient and image and then the target by clinic and
    // patient. This call fails on the target and the next on the source. The good move afterwards
    // still finds the image with patient 5, so neither failure moved it.
    EXPECT_THROW(fb->MoveImageToPatient(1, "5", a->GetImageId(), 1, 2, "6", false, false, id, number),
                 EObDbException)
        << "patient 6 is not of clinic 2";
    EXPECT_THROW(fb->MoveImageToPatient(1, "6", a->GetImageId(), 1, 1, "6", false, false, id, number),
                 EObDbException)
        << "not an image of patient 6";
    fb->MoveImageToPatient(1, "5", a->GetImageId(), 1, 1, "6", false, false, id, number);
    EXPECT_EQ(a->GetImageId(), id);
    // Patient 6 already has the numbers 1 and 2, so the moved image becomes 3. Its old number 1
    // would clash with an image of the new patient.
    EXPECT_EQ(3, number);
    EXPECT_EQ(0, fb->PatientImageCount(1, "5"));
    EXPECT_EQ(3, Read(id, rmBaseRecord, "6")->GetVNumber());
}

TEST_F(FirebirdImagesTest, PocketIndexRangesCountImagesAndTheirPatients)
{
    for (auto [patient, index] : {std::pair{"5", 10}, {"5", 20}, {"6", 15}, {"6", 99}}) {
        auto image = NewImage(patient);
        image->SetPocketIndex(index);
        Insert(*image);
    }
    // Starting at -1 shows that the call writes both counts. Before the second call they hold 2
    // and 3, so the zeros of clinic 2 must be written as well.
    int32_t patients = -1, images = -1;
    // Both ends of the range count: 10, 15 and 20 are inside and 99 is not, which makes three
    // images. Patient 5 has two of them but counts once, so there are two patients.
    fb->ClinicPocketIndexRangeCounts(1, 10, 20, patients, images);
    EXPECT_EQ(2, patients);
    EXPECT_EQ(3, images);
    fb->ClinicPocketIndexRangeCounts(2, 0, 100, patients, images);
    EXPECT_EQ(0, patients);
    EXPECT_EQ(0, images);
}

// Statements that find images through their patient reach the images by index: this attachment
// reads no IMAGE row in table order (the engine's own record counters tell).
TEST_F(FirebirdImagesTest, ImagesAreFoundThroughTheirPatientByIndex)
{
    for (const char* patient : {"5", "5", "6", "6", "9"}) {
        auto image = NewImage(patient, std::string(patient) == "9" ? 2 : 1);
        image->SetPocketIndex(12);
        Insert(*image);
    }
    // Returns how many IMAGE rows this attachment has read in table order so far. Firebird fixes
    // what the monitoring tables show for the length of a transaction, so each reading starts its
    // own; a second reading in the same one would give the old figure. The query is released
    // before the commit.
    const auto tableReads = [&] {
        fb->StartTransaction("counters", TDbAccess::ReadWrite);
        std::unique_ptr<fb::TFbQuery> query = fb->NewQuery();
        // The counters are cumulative, so only the difference between two readings tells anything.
        // Without a matching row the sum is null, and coalesce turns it into 0.
        query->SetSQL("select coalesce(sum(R.MON$RECORD_SEQ_READS), 0) from MON$TABLE_STATS T "
                      "join MON$ATTACHMENTS A on A.MON$STAT_ID = T.MON$STAT_ID "
                      "join MON$RECORD_STATS R on R.MON$STAT_ID = T.MON$RECORD_STAT_ID "
                      "where T.MON$STAT_GROUP = 1 and A.MON$ATTACHMENT_ID = current_connection and "
                      "T.MON$TABLE_NAME = 'IMAGE'");
        query->Open();
        const int64_t reads = query->AsInteger(0);
        query.reset();
        fb->Commit();
        return reads;
    };
    const struct {
        const char* Name;
        std::function<void()> Run;
    } statements[] = {
        {"LocateImageByLink",
         [&] {
             std::string patient, image;
             // Patient 6 has the link L6 and two images, so number 2 exists and the search has to
             // succeed.
             EXPECT_TRUE(fb->LocateImageByLink(1, "L6", 2, patient, image));
             EXPECT_EQ("6", patient);
         }},
        {"ClinicImageCount", [&] { EXPECT_EQ(4, fb->ClinicImageCount(1)); }},
        {"ClinicPocketIndexRangeCounts",
         [&] {
             int32_t patients = 0, images = 0;
             fb->ClinicPocketIndexRangeCounts(1, 10, 20, patients, images);
             EXPECT_EQ(4, images);
         }},
        {"FindImages2D of a patient",
         [&] {
             TDbSelectFilters filters;
             filters.Add(std::make_unique<TPatientSelectFilter>(1, "6"));
             IntfPtr<IObDbDataSet> images;
             fb->FindImages2D(rmBaseRecord, 1, &filters, images);
             int found = 0;
             for (; !images->Eof(); images->Next()) ++found;
             EXPECT_EQ(2, found);
         }},
    };
    for (const auto& statement : statements) {
        SCOPED_TRACE(statement.Name);
        // A statement that scanned the table would raise the counter by the rows it read. Equal
        // readings before and after mean that the images were reached through an index. The
        // statements also check their results, so finding nothing does not pass as finding it by
        // index.
        const int64_t before = tableReads();
        statement.Run();
        EXPECT_EQ(before, tableReads());
    }
}

TEST_F(FirebirdImagesTest, LongNotesAreStoredWholeAndIllFormedTextIsRefused)
{
    // Text blobs: far beyond the 32765 bytes of a text parameter.
    const std::string notes = std::string(40000, 'n') + "ä end";
    const std::string diagnosis = std::string(70000, 'd') + " ✓";
    auto image = NewImage();
    image->SetNotes(notes);
    image->SetDiagnose(diagnosis);
    Insert(*image);
    auto read = Read(image->GetImageId(), rmFullRecord);
    EXPECT_EQ(notes, read->GetNotes());
    EXPECT_EQ(diagnosis, read->GetDiagnose());
    EXPECT_EQ(std::to_string(notes.size()), Column(image->GetImageId(), "octet_length(NOTES)"));

    // Bytes that are no UTF-8 are refused, in the blob columns and in the others; nothing changes.
    for (auto set : {std::function<void(TDbImage2D&)>([](TDbImage2D& I) { I.SetNotes("M\xfcller \xff"); }),
                     std::function<void(TDbImage2D&)>([](TDbImage2D& I) { I.SetDoctor("Dr. M\xfcller"); })}) {
        auto changed = Read(image->GetImageId(), rmFullRecord);
        set(*changed);
        EXPECT_THROW(fb->UpdateImage2D(*changed, true, false, false), EObDbException);
        auto rejected = NewImage();
        set(*rejected);
        std::string id, guid;
        int32_t number = 0;
        EXPECT_THROW(fb->InsertImage2D(*rejected, false, 0, id, guid, number), EObDbException);
    }
    EXPECT_EQ(notes, Read(image->GetImageId(), rmFullRecord)->GetNotes());
    EXPECT_EQ(1, fb->PatientImageCount(1, "5"));
    // The refused writes must have ended the transactions they began. One left open would show as
    // a depth above 0.
    EXPECT_EQ(0, fb->TransactionDepth());
}

// Another workstation changes notes while a list is being read. Its transaction began before the
// list opened and commits after the rows were fetched, so the engine may clean up the record
// versions the list fetched, blobs included: every row still comes back as the list found it.
TEST_F(FirebirdImagesTest, ListsReadTheBlobsTheyFoundWhileAnotherWorkstationChangesThem)
{
    auto image = NewImage();
    Insert(*image);
    Exec("insert into PATIENT (PATIENTID, CLINICID, PATIENTLINK) values (7, 1, 'L7')");
    const auto imageNotes = [](IObDbDataSet& Rows) {
        TDbImage2D read(GlobalLangManager.get());
        Rows.ReadCurrent(read);
        return read.GetNotes();
    };
    // Open starts one kind of list, and Notes reads the notes from its current row. The two are
    // separate so that the other client can commit and clean up between them.
    struct TCase {
        const char* Name;
        const char* Table;
        std::function<IntfPtr<IObDbDataSet>()> Open;
        std::function<std::string(IObDbDataSet&)> Notes;
    };
    const TCase cases[] = {
        {"the patient's images", "IMAGE", [&] { return fb->SelectPatientImages2D(1, "5", rmAll); }, imageNotes},
        {"images found in the clinic", "IMAGE",
         [&] {
             IntfPtr<IObDbDataSet> rows;
             fb->FindImages2D(rmBaseRecord, 1, nullptr, rows);
             return rows;
         },
         imageNotes},
        {"patients of a link with all their fields", "PATIENT",
         [&] {
             IntfPtr<IObDbDataSet> rows;
             fb->SelectPatientsByLink(1, "L5", false, rows);
             return rows;
         },
         [](IObDbDataSet& Rows) {
             TDbPatient read;
             Rows.ReadCurrent(read);
             return read.Data().Notes;
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string table = c.Table;
        // Puts the same known text into all rows before each case, as the case before left
        // 'changed elsewhere' behind.
        Exec("update " + table + " set NOTES='as listed'");
        std::unique_ptr<fb::TFbDatabase> other = db.Connect();
        other->StartTransaction();
        fb::TFbQuery change(*other);
        change.SetSQL("update " + table + " set NOTES='changed elsewhere'");
        // The change is made but not committed when the list opens, so the list finds the
        // committed text, 'as listed'. After the commit that text is an old record version which
        // the engine may remove.
        change.Execute();

        IntfPtr<IObDbDataSet> rows = c.Open();
        ASSERT_TRUE(rows);
        ASSERT_FALSE(rows->Eof());
        other->Commit();
        // Reading the table again lets the engine remove the versions nobody needs any more.
        other->StartTransaction();
        fb::TFbQuery sweep(*other);
        // max(NOTES) makes the statement read the rows and not just count them. It runs in a new
        // transaction, which sees the committed change and has no need for the old versions.
        sweep.SetSQL("select count(*), max(NOTES) from " + table);
        sweep.Open();
        sweep.Close();
        other->Commit();

        std::string notes;
        // The notes are taken from the row only now, after the commit and the second reading. If
        // the data set had kept nothing but a reference to the blob, the engine might no longer
        // find it here.
        EXPECT_EQ("<no exception>", testing_support::MessageOf([&] { notes = c.Notes(*rows); }));
        EXPECT_EQ("as listed", notes);
        // Releasing the list has to end whatever transaction it still holds, which the depth of 0
        // confirms.
        rows.reset();
        EXPECT_EQ(0, fb->TransactionDepth());
    }
    EXPECT_EQ("changed elsewhere", Read(image->GetImageId(), rmBaseRecord)->GetNotes()) << "a new read sees the change";
}

// After a crash of its server a row may point at data that is not its own, another patient's
// image, say. Each row keeps a checksum of its data: such a row is refused when its data is read,
// never shown, and the check of the stored data lists it.
TEST_F(FirebirdImagesTest, DataThatIsNotTheRowsOwnIsRefusedAndListedByTheCheck)
{
    auto own = NewImage("5");
    Insert(*own);
    auto others = NewImage("6");
    // The data differs from that of the first image, because a swap of equal bytes would leave the
    // checksum valid.
    others->SetBitmap(DbBlobImage, {0, DbBlobImage, BlockOf("another patient's picture"), 25, 4});
    Insert(*others);
    EXPECT_TRUE(fb->FindImagesWithDamagedData().empty()) << "as stored";

    // What the crash leaves: the first row's data is the second row's (written by an independent client).
    fb->SetActive(false);
    // Only the data is replaced; the checksum in the row is still that of the old picture. This
    // mismatch is what the backend has to notice.
    EXPECT_EQ("", IsqlExecute(db.Path(), "update IMAGE set IMAGEDATA = (select IMAGEDATA from IMAGE where IMAGEID=" +
                                             others->GetImageId() + ") where IMAGEID=" + own->GetImageId() + ";"));
    fb->SetConnected(true);

    const std::string refused = "The stored data of image " + own->GetImageId() +
                                " of patient 5 does not match its checksum: the database is damaged, and the image "
                                "is not shown";
    // Declared outside the try block so that its content can be examined after the exception. The
    // data must not have been put into the object before the checksum was compared.
    auto read = std::make_unique<TDbImage2D>(GlobalLangManager.get());
    try {
        fb->SelectImage2D(1, "5", own->GetImageId(), *read, rmAll);
        // ADD_FAILURE lets the test go on, so the check that no foreign picture reached the object
        // still runs.
        ADD_FAILURE() << "read";
    } catch (const EDbImageDataDamaged& e) {
        EXPECT_EQ(refused, e.Message);
    }
    EXPECT_EQ("<none>", BlobBytes(read->GetImageBitmap())) << "never the other patient's picture";
    // The whole list is opened and read inside the function, so it does not matter whether the
    // refusal comes with the query or with ReadCurrent.
    EXPECT_EQ(refused, testing_support::MessageOf([&] {
                  IntfPtr<IObDbDataSet> rows = fb->SelectPatientImages2D(1, "5", rmBaseRecord | rmImageData);
                  for (; !rows->Eof(); rows->Next()) {
                      TDbImage2D row(GlobalLangManager.get());
                      rows->ReadCurrent(row);
                  }
              })) << "in a list as well";
    // The mask leaves out rmImageData, so the data is not read and its checksum is not compared.
    // The notes of a damaged image stay within reach this way.
    EXPECT_EQ("caries", Read(own->GetImageId(), rmFullRecord | rmSmallThumbnail)->GetNotes())
        << "what does not read the data still reads";
    EXPECT_EQ("another patient's picture", BlobBytes(Read(others->GetImageId(), rmAll, "6")->GetImageBitmap()));

    const std::vector<TDbImageKeys> damaged = fb->FindImagesWithDamagedData();
    ASSERT_EQ(1u, damaged.size());
    EXPECT_EQ(1, damaged[0].ClinicID);
    EXPECT_EQ("5", damaged[0].PatientID);
    EXPECT_EQ(own->GetImageId(), damaged[0].ImageID);

    // Data stored anew (the image taken again, say) has its checksum again.
    own->SetBitmap(DbBlobImage, {0, DbBlobImage, BlockOf("taken again"), 11, 4});
    // A full update writes the data together with its new checksum, which ends the damage. A
    // record-only update would leave the data as it is.
    fb->UpdateImage2D(*own, false, false, false);
    EXPECT_EQ("taken again", BlobBytes(Read(own->GetImageId())->GetImageBitmap()));
    EXPECT_TRUE(fb->FindImagesWithDamagedData().empty());
    EXPECT_EQ(0, fb->TransactionDepth());
}

// A database made before rows kept the checksum has no column for it: images are stored and read
// as before and the check finds nothing to check.
TEST_F(FirebirdImagesTest, ADatabaseWithoutTheChecksumColumnWorksWithoutIt)
{
    fb->SetActive(false);
    // The column is dropped while the backend is disconnected, so it meets the changed table on
    // its next connection, as it would with an older database.
    EXPECT_EQ("", IsqlExecute(db.Path(), "alter table IMAGE drop IMAGEDATACRC;"));
    fb->SetConnected(true);
    auto image = NewImage();
    Insert(*image);
    EXPECT_EQ(pixels, BlobBytes(Read(image->GetImageId())->GetImageBitmap()));
    EXPECT_TRUE(fb->FindImagesWithDamagedData().empty());
    bool logged = false;
    for (const auto& entry : core.Logs())
        logged |= entry.Text == "The database keeps no checksums of image data (IMAGE has no column IMAGEDATACRC)";
    EXPECT_TRUE(logged);
}

// A crash of the server can also leave a row whose blob the engine no longer finds. Opening that
// image is refused with a clear error; the check of the stored data names every such image, of
// its data or its thumbnails, and goes on with the next one.
TEST_F(FirebirdImagesTest, AnImageWhoseBlobTheEngineLostIsRefusedAndTheCheckNamesEachAndGoesOn)
{
    // Distinct bytes, so that the file holds each once; a long one lies on pages of its own.
    std::string longData;
    // The running number keeps the pieces of the text distinct, and the loop ends as soon as 30000
    // bytes are reached.
    for (int i = 0; longData.size() < 30000; ++i) longData += "long picture line " + std::to_string(i) + ";";
    struct TCase {
        const char* Name;
        uint8_t Kind;
        std::string Lost;
        const char* Refused;
    };
    const TCase cases[] = {
        {"its data", DbBlobImage, "the picture the crash took away", "data"},
        {"its long data", DbBlobImage, longData, "data"},
        {"its thumbnail", DbBlobThumbnail, "the thumbnail the crash took away", "thumbnail"},
        {"its large thumbnail", DbBlobLargeThumbnail, "the large thumbnail the crash took away", "large thumbnail"},
    };
    auto first = NewImage();
    Insert(*first);
    std::vector<std::string> damaged;
    for (const TCase& c : cases) {
        auto image = NewImage();
        // The block of the case takes the place of the one from NewImage; the other two stay
        // ordinary. Each damaged image thus has exactly one block that gets lost, and the message
        // can be tied to it.
        image->ForgetBitmap(c.Kind);
        image->SetBitmap(c.Kind, {0, c.Kind, BlockOf(c.Lost), static_cast<int32_t>(c.Lost.size()), 4});
        Insert(*image);
        damaged.push_back(image->GetImageId());
    }
    auto last = NewImage("6");
    Insert(*last);

    fb->SetActive(false);
    // The blobs are found in the file by their bytes, so each text in cases must be unlike the
    // others and unlike the blocks of the undamaged images.
    for (const TCase& c : cases) LoseStoredBlob(db.Path(), c.Lost);
    fb->SetConnected(true);

    std::vector<TDbImageKeys> listed;
    EXPECT_EQ("<no exception>", testing_support::MessageOf([&] { listed = fb->FindImagesWithDamagedData(); }));
    std::vector<std::string> ids;
    for (const TDbImageKeys& keys : listed) ids.push_back(keys.ImageID);
    // The vectors are equal only if the IDs come in the order of insertion. The undamaged first
    // and last images must be missing from the list, and the check has to go on after each lost
    // blob to reach the fourth.
    EXPECT_EQ(damaged, ids) << "each damaged image, and only those";
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].Name);
        const std::string message =
            testing_support::MessageOf([&] { Read(damaged[i], rmAll); });
        // Only the start of the message is compared, because the rest is the engine's own text
        // about the lost blob.
        EXPECT_EQ(0u, message.find(std::string("The stored ") + cases[i].Refused + " of image " + damaged[i] +
                                   " of patient 5 cannot be read: the database is damaged, and the image is not "
                                   "shown (BLOB not found"))
            << message;
        EXPECT_EQ("caries", Read(damaged[i], rmBaseRecord)->GetNotes()) << "what does not read the blob still reads";
    }
    EXPECT_EQ(pixels, BlobBytes(Read(first->GetImageId())->GetImageBitmap())) << "the images around are whole";
    EXPECT_EQ(pixels, BlobBytes(Read(last->GetImageId(), rmAll, "6")->GetImageBitmap()));
    EXPECT_EQ(0, fb->TransactionDepth());
}

// After a crash a row may point at another image's thumbnail too. The thumbnails keep checksums as
// the data does: a thumbnail that is not its image's is refused and the check names the image; a
// row stored before the thumbnails had checksums reads as before.
TEST_F(FirebirdImagesTest, AThumbnailThatIsNotItsImagesIsRefusedAndOlderRowsStillRead)
{
    auto own = NewImage("5");
    Insert(*own);
    auto others = NewImage("6");
    others->ForgetBitmap(DbBlobThumbnail);
    others->SetBitmap(DbBlobThumbnail, {0, DbBlobThumbnail, BlockOf("other thumb"), 11, 0});
    others->ForgetBitmap(DbBlobLargeThumbnail);
    others->SetBitmap(DbBlobLargeThumbnail, {0, DbBlobLargeThumbnail, BlockOf("other large"), 11, 3});
    Insert(*others);
    // This image gets the same blocks as the first one. The two differ only in what is done to the
    // rows below, so that any difference in behaviour comes from the missing checksum.
    auto older = NewImage("5");
    Insert(*older);
    EXPECT_NE("<null>", Column(own->GetImageId(), "THUMBCRC"));
    EXPECT_NE("<null>", Column(own->GetImageId(), "LARGETHUMBCRC"));
    EXPECT_TRUE(fb->FindImagesWithDamagedData().empty()) << "as stored";

    struct TCase {
        const char* Column;
        uint8_t Mask;
        const char* Refused;
    };
    // One of the two masks contains rmLargeThumbnail, and the checks below use that bit to choose
    // which thumbnail to look at. Each mask reads the block that its case damages.
    const TCase cases[] = {
        {"THUMB", rmFullRecord | rmSmallThumbnail, "thumbnail"},
        {"LARGETHUMB", rmBaseRecord | rmLargeThumbnail, "large thumbnail"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Column);
        const std::string column = c.Column;
        // What the crash leaves, written by an independent client; the older row has no checksum.
        fb->SetActive(false);
        // The first statement gives both rows the foreign thumbnail, and the second takes the
        // checksums from the older row. In the first case the one row then holds "other thumb"
        // beside the checksum of "small" and is refused, while the older row has nothing to
        // compare with and is read.
        EXPECT_EQ("", IsqlExecute(db.Path(), "update IMAGE set " + column + " = (select " + column +
                                                 " from IMAGE where IMAGEID=" + others->GetImageId() +
                                                 ") where IMAGEID in (" + own->GetImageId() + ", " +
                                                 older->GetImageId() + ");\nupdate IMAGE set THUMBCRC=null, "
                                                 "LARGETHUMBCRC=null where IMAGEID=" + older->GetImageId() + ";"));
        fb->SetConnected(true);

        const std::string refused = std::string("The stored ") + c.Refused + " of image " + own->GetImageId() +
                                    " of patient 5 does not match its checksum: the database is damaged, and the "
                                    "image is not shown";
        auto read = std::make_unique<TDbImage2D>(GlobalLangManager.get());
        EXPECT_EQ(refused, testing_support::MessageOf([&] { fb->SelectImage2D(1, "5", own->GetImageId(), *read, c.Mask); }));
        EXPECT_EQ("<none>", BlobBytes(c.Mask & rmLargeThumbnail ? read->GetLargeThumbnail() : read->GetThumbnail()))
            << "never the other image's thumbnail";
        EXPECT_EQ(refused, testing_support::MessageOf([&] {
                      IntfPtr<IObDbDataSet> rows = fb->SelectPatientImages2D(1, "5", c.Mask);
                      for (; !rows->Eof(); rows->Next()) {
                          TDbImage2D row(GlobalLangManager.get());
                          rows->ReadCurrent(row);
                      }
                  })) << "in a list as well";
        std::unique_ptr<TDbImage2D> old;
        EXPECT_EQ("<no exception>", testing_support::MessageOf([&] { old = Read(older->GetImageId(), c.Mask); }))
            << "a row without the checksum opens";
        // The older row delivers the foreign bytes, "other thumb" or "other large". Without a
        // checksum the swap cannot be noticed, so the row opens, and the check of the stored data
        // does not list it either.
        EXPECT_EQ(std::string("other ") + (c.Mask & rmLargeThumbnail ? "large" : "thumb"),
                  BlobBytes(c.Mask & rmLargeThumbnail ? old->GetLargeThumbnail() : old->GetThumbnail()));

        const std::vector<TDbImageKeys> damaged = fb->FindImagesWithDamagedData();
        ASSERT_EQ(1u, damaged.size());
        EXPECT_EQ(own->GetImageId(), damaged[0].ImageID);

        // Stored anew, the image has its checksums again.
        fb->UpdateImage2D(*own, false, false, false);
        EXPECT_EQ("<no exception>", testing_support::MessageOf([&] { Read(own->GetImageId(), c.Mask); }));
        EXPECT_TRUE(fb->FindImagesWithDamagedData().empty());
    }
}

// A database made by the version before the thumbnails had checksums has no columns for them:
// images are stored and read as before and the log says so once.
TEST_F(FirebirdImagesTest, ADatabaseWithoutTheThumbnailChecksumColumnsWorksWithoutThem)
{
    fb->SetActive(false);
    EXPECT_EQ("", IsqlExecute(db.Path(), "alter table IMAGE drop THUMBCRC, drop LARGETHUMBCRC;"));
    fb->SetConnected(true);
    auto image = NewImage();
    Insert(*image);
    auto read = Read(image->GetImageId());
    EXPECT_EQ("small", BlobBytes(read->GetThumbnail()));
    EXPECT_EQ("large!", BlobBytes(read->GetLargeThumbnail()));
    // Shows that an update also works without the two columns, as the insert and the read above
    // do.
    fb->UpdateImage2D(*image, false, false, false);
    EXPECT_NE("<null>", Column(image->GetImageId(), "IMAGEDATACRC")) << "the data keeps its checksum";
    EXPECT_TRUE(fb->FindImagesWithDamagedData().empty());
    std::vector<std::string> logged;
    for (const auto& entry : core.Logs())
        if (entry.Text.rfind("The database keeps no checksums", 0) == 0) logged.push_back(entry.Text);
    EXPECT_EQ((std::vector<std::string>{"The database keeps no checksums of thumbnails (IMAGE has no column THUMBCRC)",
                                        "The database keeps no checksums of large thumbnails (IMAGE has no column "
                                        "LARGETHUMBCRC)"}),
              logged);
}

// The size an image record names for a block is believed only as far as the block reaches: a write
// naming more bytes (or fewer than none) is refused before anything is read or stored.
TEST_F(FirebirdImagesTest, AWriteNamingMoreBytesThanItsBlockHoldsIsRefused)
{
    struct TCase {
        uint8_t Kind;
        const char* Column;
        int32_t Size;
        const char* Message;
    };
    // One byte too many, far too many, and a negative size: 70004 against 70003 is the nearest
    // wrong value, and 1 << 20 is 1048576. The messages name the block, its real length and the
    // size claimed.
    const TCase cases[] = {
        {DbBlobImage, "IMAGEDATA", 70004, "The image's ImageData block holds 70003 bytes, not the 70004 its record names"},
        {DbBlobThumbnail, "THUMB", 1 << 20, "The image's Thumb block holds 5 bytes, not the 1048576 its record names"},
        {DbBlobLargeThumbnail, "LARGETHUMB", -1, "The image's LargeThumb block holds 6 bytes, not the -1 its record names"},
    };
    auto stored = NewImage();
    Insert(*stored);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Column);
        auto image = NewImage();
        // A copy of the block's description, in which only the size is changed. The bytes behind
        // it keep their real length, and that gap is what the backend must find.
        TDbImageBlob blob = image->GetBitmap(c.Kind);
        blob.Size = c.Size;
        image->ForgetBitmap(c.Kind);
        image->SetBitmap(c.Kind, blob);
        std::string id, guid;
        int32_t number = 0;
        EXPECT_EQ(c.Message, testing_support::MessageOf([&] { fb->InsertImage2D(*image, false, 0, id, guid, number); }));
        // With the ID of the stored image the update would find its row, so the refusal is due to
        // the size and not to a missing image.
        image->SetImageId(stored->GetImageId());
        EXPECT_EQ(c.Message, testing_support::MessageOf([&] { fb->UpdateImage2D(*image, false, false, false); }));
        EXPECT_EQ(1, fb->PatientImageCount(1, "5")) << "nothing stored";
        EXPECT_EQ(pixels, BlobBytes(Read(stored->GetImageId())->GetImageBitmap())) << "nothing changed";
        EXPECT_EQ(0, fb->TransactionDepth());
    }
}

}  // namespace
}  // namespace orbenta::fbtest
