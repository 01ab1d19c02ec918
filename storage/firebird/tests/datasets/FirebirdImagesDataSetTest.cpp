// Image rows read into database image records with each read mask, and the contexts that name
// an image's patient.
#include <gtest/gtest.h>

#include <cstring>

#include "model/storage_api/DbRecordConnections.h"
#include "storage/firebird/FbPatientContexts.h"
#include "storage/firebird/datasets/O3DbFbImages.h"
#include "storage/firebird/tests/FbBackendTestSupport.h"
#include "model/records/DbImage2D.h"

namespace orbenta::fbtest {
namespace {

// Puts one clinic, one patient and one image into the database, then reads that image with
// different masks, so differences between the records come from the mask alone.
class FirebirdImagesDataSetTest : public FbBackendTest {
protected:
    void SetUp() override
    {
        // The rows go in from the outside in: the patient names clinic 1 and the image names
        // patient 5. They are inserted before fb starts its transaction, which then finds them.
        FbBackendTest::SetUp();
        Exec("insert into CLINIC (CLINICID, CLINICNAME) values (1, 'Main')");
        Exec("insert into PATIENT (PATIENTID, CLINICID, PATIENTLINK) values (5, 1, 'L5')");
        // Large thumbnail without a format; image data with its format.
        Exec("insert into IMAGE (PATIENTID, VNUMBER, NOTES, DIAGNOSE, DOCTOR, TOOTHCODES, POCKETINDEX, FLAGS, "
             "XMUPERD, THUMB, LARGETHUMB, IMAGEDATA, IMAGEFMT, IMAGEGUID) values (5, 3, 'note', 'diag', 'Dr', '11', "
             "7, 16, 12.5, 'thumb', 'large', 'pixels', 4, '{G}')");
        fb = &Open();
        fb->StartTransaction("test", TDbAccess::ReadWrite);
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even when SetUp fails, and fb is still null if that happened
        // before Open.
        if (fb) fb->Rollback();
        FbBackendTest::TearDown();
    }
    // The image row read with Mask into Image.
    void Read(uint8_t Mask, TDbImage2D& Image)
    {
        std::unique_ptr<fb::TFbQuery> query = fb->NewQuery();
        // The clinic is taken from the patient's row through the join, which is where the expected
        // clinic id 1 comes from.
        query->SetSQL("select I.*, P.CLINICID from IMAGE I join PATIENT P on P.PATIENTID = I.PATIENTID");
        query->Open();
        IntfPtr<IObDbDataSet> rows = MakeIntf<TO3DbFbImages>(*fb, Mask, std::move(query));
        // A failure here leaves only Read, not the calling test, which then goes on with an
        // unfilled record.
        ASSERT_FALSE(rows->Eof());
        rows->ReadCurrent(Image);
    }
    TOb3FirebirdBaseConnection* fb = nullptr;
};

TEST_F(FirebirdImagesDataSetTest, EachMaskReadsItsParts)
{
    TDbImage2D image(GlobalLangManager.get());
    // The row has a value in every column checked here, so an empty diagnosis or doctor means that
    // the mask left it out.
    Read(rmBaseRecord, image);
    EXPECT_EQ("5", image.GetPatientId());
    EXPECT_EQ(1, image.GetClinicId());
    EXPECT_EQ(3, image.GetVNumber());
    EXPECT_EQ("note", image.GetNotes());
    EXPECT_EQ("11", image.GetToothCodes());
    EXPECT_EQ(7, image.GetPocketIndex());
    EXPECT_EQ("{G}", image.GetImageGuid());
    EXPECT_EQ("", image.GetDiagnose()) << "the full record only";
    EXPECT_EQ("", image.GetDoctor());
    EXPECT_FALSE(image.HasThumbnail());

    TDbImage2D full(GlobalLangManager.get());
    // Masks are bits and can be combined. Each read uses a fresh record, so no part can be left
    // over from an earlier one.
    Read(rmFullRecord | rmSmallThumbnail | rmLargeThumbnail, full);
    EXPECT_EQ("diag", full.GetDiagnose());
    EXPECT_EQ("Dr", full.GetDoctor());
    EXPECT_EQ(16, full.GetFlags());
    EXPECT_EQ(12.5, full.GetPixelSizeX());
    EXPECT_EQ("thumb", BlobBytes(full.GetThumbnail()));
    // The row holds the bytes 'large' but the insert gives no format for them, so the record must
    // not offer them as a thumbnail.
    EXPECT_FALSE(full.HasLargeThumbnail()) << "a large thumbnail without its format is none";
    EXPECT_FALSE(full.HasImageBitmap()) << "the data was not asked for";
    EXPECT_EQ(4, full.PhotoData().ImageFormat) << "but its format is known";

    TDbImage2D data(GlobalLangManager.get());
    Read(rmImageData, data);
    EXPECT_EQ("pixels", BlobBytes(data.GetImageBitmap()));
    // The 4 stored in IMAGEFMT travels with the bitmap, so whoever decodes the bytes needs no
    // second lookup.
    EXPECT_EQ(4, data.GetImageBitmap().Format);
}

TEST_F(FirebirdImagesDataSetTest, ContextsNameThePatientByItsLink)
{
    // The text is the clinic, then the patient's link: patient 5 in clinic 1 has the link L5,
    // giving 1:L5.
    EXPECT_EQ("1:L5", TFbPatientIdContext(*fb, 5, 1).GetText());
    // The arguments run from the image outwards: number 3, patient 5, clinic 1. The image number
    // is appended as v3.
    EXPECT_EQ("1:L5:v3", TFbImagePatientIdContext(*fb, 3, 5, 1).GetText());
    // No patient 9 was inserted, so there is no link to show; the bare id in angle brackets takes
    // its place and no error is raised.
    EXPECT_EQ("1:<9>:v3", TFbImagePatientIdContext(*fb, 3, 9, 1).GetText()) << "a patient that no longer exists";
}

}  // namespace
}  // namespace orbenta::fbtest
