/*
 * Fills a test database with clinics, patients and images whose values follow from the image
 * number, so that tests can work out what to expect. The backend writes one or two template
 * images, and a single SQL statement then copies their thumbnails into as many rows as asked for.
 * PocketIndexOf and CreatedOf repeat in C++ the formulas of that statement, so the two sides have
 * to be changed together.
 */
#include "viewer/lists/tests/ClinicImagesFixture.h"

#include "imaging/ui/DibDrawing.h"
#include "model/records/DbImage2D.h"
#include "storage/firebird/tests/FbTestSupport.h"

namespace orbenta::testing {

namespace {

// The order matches the decode of mod(i, 8) in MakeImages, whose default is the last entry: image
// 9 has remainder 1 and gets 2015.
const int32_t kPocketIndexes[] = {150, 2015, 21000, 22000, 10000, 20000, 11, 2147483647};

// The image's thumbnail column set to a DIB of the picture, written by the backend itself.
void StoreThumbnail(TOb3FirebirdBaseConnection& Backend, const QImage& Picture, int32_t PatientID,
                    std::string& ImageID)
{
    // The owner and date of this record matter little, since MakeImages takes only its thumbnail
    // and then deletes the row.
    TDbImage2D image(GlobalLangManager.get());
    image.PhotoData().SetPatientId(std::to_string(PatientID).c_str());
    image.PhotoData().SetClinicId(1);
    image.SetCreatedTime(EncodeDate(1990, 1, 1));
    size_t size = 0;
    HGLOBAL dib = BitmapToDibHandle(Picture, size);
    image.SetBitmap(DbBlobThumbnail, {0, DbBlobThumbnail, dib, static_cast<int32_t>(size), 0});
    size_t imageSize = 0;
    HGLOBAL data = BitmapToDibHandle(Picture.scaled(32, 32), imageSize);
    image.SetBitmap(DbBlobImage, {0, DbBlobImage, data, static_cast<int32_t>(imageSize), 2});
    std::string guid;
    int32_t number = 0;
    Backend.InsertImage2D(image, false, 0, ImageID, guid, number);
}

}  // namespace

int32_t ClinicImagesTest::PocketIndexOf(int i) { return kPocketIndexes[i % 8]; }

// A TDateTime counts days, so 0.25 is six hours: image 2 falls on 2024-06-30 00:00 and image 6 on
// 2024-06-29 00:00.
TDateTime ClinicImagesTest::CreatedOf(int i) { return EncodeDateTime(2024, 6, 30, 12, 0, 0, 0) - i * 0.25; }

QImage ClinicImagesTest::Picture(int Width, int Height, QRgb Colour)
{
    QImage picture(Width, Height, QImage::Format_RGB888);
    picture.fill(Colour);
    return picture;
}

void ClinicImagesTest::MakeImages(int Images, int BigRows)
{
    Exec("insert into CLINIC (CLINICID, CLINICNAME) values (1, 'Main')");
    Exec("insert into CLINIC (CLINICID, CLINICNAME) values (2, 'Other')");
    // Patients 1 to 20 go to clinic 1 and patient 21 to clinic 2. They have to exist before the
    // images that refer to them.
    Exec("insert into PATIENT (PATIENTID, CLINICID, PATIENTLINK, FIRST_NAME, LAST_NAME, DATEOFBIRTH)"
         " with recursive r (i) as (select 1 from RDB$DATABASE union all select i + 1 from r where i < 21)"
         " select i, iif(i = 21, 2, 1), 'L' || i, 'First' || i, 'Last' || i, dateadd(i year to date '1960-01-01')"
         " from r");
    TOb3FirebirdBaseConnection& backend = Open();
    std::string small, big;
    StoreThumbnail(backend, Picture(64, 48, qRgb(0, 200, 0)), 1, small);
    if (BigRows > 0) {
        // A square DIB of about 2 MB: 24-bit rows of 816 pixels need no padding.
        StoreThumbnail(backend, Picture(816, 816, qRgb(200, 0, 0)), 1, big);
    }
    // The connection is set inactive before the tables are changed directly, and connected again
    // once all rows are in.
    connection->SetActive(false);
    // Crossing two sets of 100 numbers gives i from 1 to 10000, which is also the upper limit for
    // Images, without a deep recursion. The ids start at 1001, clear of the templates. A small i
    // is a new image, so "i <= BigRows" gives the big thumbnail to the newest ones.
    Exec("insert into IMAGE (IMAGEID, PATIENTID, VNUMBER, NOTES, TOOTHCODES, CREATEDTIME, POCKETINDEX, FLAGS,"
         " IMAGEDELETED, THUMB)"
         " with recursive h (n) as (select 0 from RDB$DATABASE union all select n + 1 from h where n < 99),"
         " r (i) as (select a.n * 100 + b.n + 1 from h a cross join h b)"
         " select 1000 + i, mod(i, 20) + 1, i, 'Note ' || i, '11', dateadd(-6 * i hour to timestamp"
         " '2024-06-30 12:00:00'), decode(mod(i, 8), 0, 150, 1, 2015, 2, 21000, 3, 22000, 4, 10000, 5, 20000, 6, 11,"
         " 2147483647), 0, false, (select THUMB from IMAGE where IMAGEID = " +
         (BigRows > 0 ? "iif(i <= " + std::to_string(BigRows) + ", " + big + ", " + small + ")" : small) +
         ") from r where i <= " + std::to_string(Images));
    // The templates go only after their thumbnails were copied. This relies on the backend having
    // given them ids below 1000.
    Exec("delete from IMAGE where IMAGEID < 1000");
    // Comes after the delete, which would otherwise take id 999 along. Patient 21 makes it an
    // image of clinic 2, so it must not turn up in lists of clinic 1.
    Exec("insert into IMAGE (IMAGEID, PATIENTID, VNUMBER, CREATEDTIME, POCKETINDEX, FLAGS, IMAGEDELETED)"
         " values (999, 21, 1, timestamp '2024-06-30 10:00:00', 11, 0, false)");
    connection->SetConnected(true);
}

}  // namespace orbenta::testing
