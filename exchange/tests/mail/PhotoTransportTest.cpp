/*
 * Checks reading and writing of the photo transport package from two sides. GoldenPackage
 * assembles a file byte by byte without the writer, so the reader is measured against the format
 * itself; FillPackage builds a transport through its own methods for the round trips. The damage
 * test takes the golden bytes, finds a record by name with OffsetOfField, overwrites its size
 * through Patched and expects a failed load with a reason in LastError. Messages are compared as
 * English text, so the texts have to be active before the first test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "exchange/mail/PhotoTransport.h"
#include "foundation/testing/EnglishTexts.h"
#include "model/fields/FldObjects.h"
#include "model/tests/fields/FieldBytes.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;
using testing_support::StreamOf;

// The program's English texts, which the readers' messages come from.
class TransportTextsEnvironment : public ::testing::Environment {
public:
    void SetUp() override { testing_support::ActivateEnglishGlobTexts(); }
};
// The constant exists for its initialiser: the environment must be registered before
// RUN_ALL_TESTS, and static initialisation sees to that. googletest owns the object and deletes
// it.
const ::testing::Environment* const transportTexts =
    ::testing::AddGlobalTestEnvironment(new TransportTextsEnvironment);

using testing_support::TDialogRecorder;
using testing_support::TFieldBytes;

// Copies a global block so that image data can be compared by value. A null handle gives an empty
// vector, so a photo without data and an empty block look alike. The length is GlobalSize's, and
// the comparisons count on it being exactly the requested one.
std::vector<uint8_t> BlockBytes(HGLOBAL Block)
{
    if (Block == nullptr) return {};
    const auto* bytes = static_cast<const uint8_t*>(GlobalLock(Block));
    std::vector<uint8_t> copy(bytes, bytes + GlobalSize(Block));
    GlobalUnlock(Block);
    return copy;
}

HGLOBAL BlockOf(const std::vector<uint8_t>& Bytes)
{
    // GHND asks for movable, zero-filled memory: the handle is no pointer, and the bytes are
    // reached between GlobalLock and GlobalUnlock.
    HGLOBAL block = GlobalAlloc(GHND, Bytes.size());
    // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
    if (!Bytes.empty()) {
        std::memcpy(GlobalLock(block), Bytes.data(), Bytes.size());
        GlobalUnlock(block);
    }
    return block;
}

std::vector<uint8_t> FileBytes(const std::string& Path) { return ReadFileBytes(Path); }

// Creates the file or replaces what it held; an empty vector leaves a file of length 0. The stream
// closes on return, so a load that follows sees the complete file.
void WriteBytesTo(const std::string& Path, const std::vector<uint8_t>& Bytes)
{
    TFileStream file(Path, fmCreate);
    if (!Bytes.empty()) file.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
}

// Fourteen bytes, and the damage test depends on that length: a cap of 8 must refuse them, and a
// claimed 60 must run out of the photo record.
const std::vector<uint8_t> GoldenImage = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x42, 0xFF, 0xD9};

// A leaf of the package's size mode: payload + 14 in the current form, the payload alone in the old.
TFieldBytes Leaf(bool Current, int16_t Id, const TFieldBytes& Payload)
{
    return Current ? TFieldBytes().Leaf(Id, Payload) : TFieldBytes().OldLeaf(Id, Payload);
}

// A package written byte by byte from the format's tables: the clinic, one patient, one photo.
// Current: record 102 with sizes that count the header, else the older record 100.
std::vector<uint8_t> GoldenPackage(bool Current)
{
    // Containers go through Record in both forms and plain values through Leaf, so Current changes
    // just the leaf sizes and the id of the outer record.
    TFieldBytes clinic;
    clinic.Append(Leaf(Current, 601, TFieldBytes().Short("Praxis Nord")))
        .Append(Leaf(Current, 602, TFieldBytes().Short("Kieferchirurgie")))
        .Append(Leaf(Current, 604, TFieldBytes().Short("20095")))
        .Append(Leaf(Current, 605, TFieldBytes().Short("Hamburg")))
        .Append(Leaf(Current, 609, TFieldBytes().Short("nord@example.org")))
        // The note: a line list is a record in both forms.
        .Record(502, TFieldBytes().I16(2).Short("Bitte 11 ansehen").Short("Gruss"))
        .Append(Leaf(Current, 503, TFieldBytes().I32(4711)))
        .Append(Leaf(Current, 504, TFieldBytes().Short("4711;4712")));
    TFieldBytes patient;
    patient.Append(Leaf(Current, 701, TFieldBytes().Short("P-17")))
        .Append(Leaf(Current, 703, TFieldBytes().Short("Anna")))
        .Append(Leaf(Current, 704, TFieldBytes().Short("Berg")))
        // 1980-02-01 as days since 0001-01-01.
        .Append(Leaf(Current, 712, TFieldBytes().F64(29252.0 + 693594.0)))
        .Append(Leaf(Current, 706, TFieldBytes().Short("20095")));
    TFieldBytes image;
    image.Append(Leaf(Current, 301, TFieldBytes().Short("00000042")))
        .Append(Leaf(Current, 304, TFieldBytes().Short("11")))
        .Append(Leaf(Current, 308, TFieldBytes().Short("{0A1B2C3D-0000-4000-8000-00000000002A}")));
    TFieldBytes imageData;
    for (uint8_t b : GoldenImage) imageData.U8(b);
    TFieldBytes photo;
    // The image comes before the two leaves with its size and kind, which take 18 + 16 = 34 bytes.
    // The damage test relies on that distance between the end of the image and the end of the
    // photo.
    photo.Record(300, image)
        .Append(Leaf(Current, 902, imageData))
        .Append(Leaf(Current, 904, TFieldBytes().I32(int64_t(GoldenImage.size()))))
        .Append(Leaf(Current, 903, TFieldBytes().I16(1)));
    // The photo is the last thing written on each level, so the end of the photo record is also
    // the end of the file.
    TFieldBytes pkg;
    pkg.Record(700, patient).Record(900, TFieldBytes().Record(901, photo));
    TFieldBytes package;
    package.Record(600, clinic).Record(1000, TFieldBytes().Record(1001, pkg));

    TFieldBytes file;
    file.Text(std::string(TransportSignature)).Record(Current ? 102 : 100, package);
    return file.Bytes;
}

// Both files carry the same content, so the same values are expected from both. A reader that used
// one size rule for both would be 14 bytes off after the first leaf.
TEST(TransportPackageFormatTest, GoldenPackageReadsBackFieldForField)
{
    testing_support::TTempFolder temp("transport");
    for (const bool current : {true, false}) {
        SCOPED_TRACE(current ? "record 102" : "record 100");
        const std::string path = temp.PathOf(current ? "current.obd" : "older.obd");
        WriteBytesTo(path, GoldenPackage(current));

        TPhotoTransport transport;
        ASSERT_TRUE(transport.LoadFromFile(path)) << transport.LastError();
        const TDentistData& clinic = transport.SenderClinic();
        EXPECT_EQ("Praxis Nord", clinic.ClinicName);
        EXPECT_EQ("Kieferchirurgie", clinic.Description);
        EXPECT_EQ("20095", clinic.Zip);
        EXPECT_EQ("Hamburg", clinic.City);
        EXPECT_EQ("nord@example.org", clinic.Email);
        EXPECT_EQ("Bitte 11 ansehen\r\nGruss\r\n", clinic.TransportLog);
        EXPECT_EQ(4711, clinic.ClinicLocID);
        EXPECT_EQ("4711;4712", clinic.ClinicLocList);
        // The golden clinic has no such field; -1 is the value when nothing was read for it.
        EXPECT_EQ(-1, clinic.ClinicID);

        ASSERT_EQ(1u, transport.PatientPackages().size());
        const TPatientPkg& pkg = *transport.PatientPackages()[0];
        EXPECT_EQ("P-17", pkg.PatientData().PatientSrcID);
        EXPECT_EQ("Anna", pkg.PatientData().FirstName);
        EXPECT_EQ("Berg", pkg.PatientData().LastName);
        EXPECT_EQ("20095", pkg.PatientData().Zip);
        // The file holds 29252 + 693594 = 722846 days, and the reader has to take the 693594 off
        // again to reach EncodeDate's day number.
        EXPECT_DOUBLE_EQ(EncodeDate(1980, 2, 1), pkg.PatientData().BirthDate);

        ASSERT_EQ(1u, pkg.Photos().size());
        const TPhoto& photo = *pkg.Photos()[0];
        EXPECT_EQ("00000042", photo.PhotoData().ImageId);
        EXPECT_EQ("11", photo.PhotoData().ToothCodes);
        EXPECT_EQ("{0A1B2C3D-0000-4000-8000-00000000002A}", photo.PhotoData().ImageGuid);
        // The same image data from both size rules.
        EXPECT_EQ(GoldenImage, BlockBytes(photo.ImageData()));
        EXPECT_EQ(int32_t(GoldenImage.size()), photo.ImageDataSize());
        EXPECT_EQ(1, photo.ImageDataKind());
    }
}

// A package of Patients patients with the given numbers of photos, each photo's data of its own
// size and bytes.
void FillPackage(TPhotoTransport& Transport, const std::vector<int>& PhotosPerPatient)
{
    std::mt19937 random(7);
    TDentistData clinic;
    clinic.ClinicName = "Praxis Süd";
    clinic.ClinicLocID = 99;
    Transport.SetSenderClinic(clinic, "first line\r\nsecond line");
    // Runs on across the patients, so a swapped photo shows up: photo 0 has 1000 bytes and tooth
    // code 11, photo 9 has 1000 + 997 * 9 = 9973 bytes and code 20.
    int number = 0;
    for (size_t p = 0; p < PhotosPerPatient.size(); ++p) {
        auto pkg = std::make_unique<TPatientPkg>();
        TPatientData patient;
        patient.PatientID = "ID" + std::to_string(p);
        patient.PatientSrcID = "L" + std::to_string(p);
        patient.FirstName = "Vorname" + std::to_string(p);
        patient.LastName = "Nachname" + std::to_string(p);
        patient.BirthDate = EncodeDate(1970 + int(p), 3, 4);
        // 0x7FF sets the eleven lowest bits, which keep the eleven field groups listed in the
        // send-flag test. With fewer bits, fields would be emptied before they are written.
        pkg->SetPatientData(patient, int16_t(0x7FF));
        for (int i = 0; i < PhotosPerPatient[p]; ++i, ++number) {
            auto photo = std::make_unique<TPhoto>();
            photo->PhotoData().ImageId = "IMG" + std::to_string(number);
            photo->PhotoData().ImageGuid = "{GUID-" + std::to_string(number) + "}";
            photo->PhotoData().ToothCodes = std::to_string(11 + number);
            photo->PhotoData().Notes = "note " + std::to_string(number) + "\r\n";
            std::vector<uint8_t> data(size_t(1000 + 997 * number));
            for (uint8_t& b : data) b = uint8_t(random());
            photo->SetImageData(BlockOf(data), int32_t(data.size()), int16_t(1 + number % 4));
            pkg->AppendPhoto(std::move(photo));
        }
        Transport.PatientPackages().push_back(std::move(pkg));
    }
}

TEST(TransportPackageFormatTest, ThreePatientsAndTenImagesRoundTripThroughAFile)
{
    testing_support::TTempFolder temp("transport");
    TPhotoTransport sent;
    FillPackage(sent, {3, 3, 4});
    const std::string path = temp.PathOf("package.obd");
    // A file is already in place, so the save has to replace it, not merely create one.
    WriteBytesTo(path, {'o', 'l', 'd'});
    ASSERT_TRUE(sent.SaveToFile(path, 1));
    // Replaced through a temporary file beside it, which is gone.
    EXPECT_EQ(1, std::distance(fs::directory_iterator(temp.Path()), fs::directory_iterator()));

    TPhotoTransport received;
    ASSERT_TRUE(received.LoadFromFile(path)) << received.LastError();
    EXPECT_EQ("Praxis Süd", received.SenderClinic().ClinicName);
    EXPECT_EQ(99, received.SenderClinic().ClinicLocID);
    EXPECT_EQ("first line\r\nsecond line\r\n", received.SenderClinic().TransportLog);
    ASSERT_EQ(3u, received.PatientPackages().size());
    for (size_t p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        const TPatientPkg& in = *received.PatientPackages()[p];
        const TPatientPkg& out = *sent.PatientPackages()[p];
        EXPECT_EQ(out.PatientData().PatientSrcID, in.PatientData().PatientSrcID);
        EXPECT_EQ(out.PatientData().FirstName, in.PatientData().FirstName);
        EXPECT_EQ(out.PatientData().LastName, in.PatientData().LastName);
        EXPECT_DOUBLE_EQ(out.PatientData().BirthDate, in.PatientData().BirthDate);
        ASSERT_EQ(out.Photos().size(), in.Photos().size());
        for (size_t i = 0; i < in.Photos().size(); ++i) {
            const TPhoto& a = *out.Photos()[i];
            const TPhoto& b = *in.Photos()[i];
            EXPECT_EQ(BlockBytes(a.ImageData()), BlockBytes(b.ImageData()));
            EXPECT_EQ(a.ImageDataSize(), b.ImageDataSize());
            EXPECT_EQ(a.ImageDataKind(), b.ImageDataKind());
            EXPECT_EQ(a.PhotoData().ImageGuid, b.PhotoData().ImageGuid);
            EXPECT_EQ(a.PhotoData().ToothCodes, b.PhotoData().ToothCodes);
            EXPECT_EQ(a.PhotoData().Notes, b.PhotoData().Notes);
        }
    }
    // What was read writes the same bytes again.
    TMemoryStream again;
    // Covers written fields that the comparisons above leave out, such as ImageId. It also shows
    // that the line break the log gained on reading does not become a third line when written
    // again.
    received.SaveToStream(again);
    EXPECT_EQ(FileBytes(path), testing_support::BytesOf(again));
}

TEST(TransportPackageFormatTest, WrittenFrameFollowsTheTables)
{
    TPhotoTransport transport;
    FillPackage(transport, {0});
    TMemoryStream stream;
    transport.SaveToStream(stream);
    const std::vector<uint8_t> bytes = testing_support::BytesOf(stream);
    // Signature plus one record header: the fixed offsets below, up to 38, then lie inside the
    // bytes.
    ASSERT_GT(bytes.size(), 25u + 14u);
    EXPECT_EQ(std::string(TransportSignature), std::string(bytes.begin(), bytes.begin() + 25));
    // Joins four bytes, lowest first. The top byte is widened to uint32_t before the shift,
    // because 128 or more shifted by 24 does not fit in an int.
    const auto int32At = [&](size_t At) {
        return int32_t(bytes[At] | bytes[At + 1] << 8 | bytes[At + 2] << 16 | uint32_t(bytes[At + 3]) << 24);
    };
    // The package record spans the rest of the file; its 8-character name has no terminator.
    EXPECT_EQ(int32_t(bytes.size() - 25), int32At(25));
    EXPECT_EQ(102, bytes[29] | bytes[30] << 8);
    EXPECT_EQ("TRANDAT2", std::string(bytes.begin() + 31, bytes.begin() + 39));
    // "PATLIST" is followed by one zero byte; a patient without photos has no photo list.
    const std::string text(bytes.begin(), bytes.end());
    // The length is passed so that the zero byte belongs to the search text; taken from the
    // literal alone, the string would end before it.
    const size_t list = text.find(std::string("PATLIST\0", 8));
    ASSERT_NE(std::string::npos, list);
    // The id stands right before the name, low byte first: 0xE8 | 0x03 << 8 = 232 + 768 = 1000.
    EXPECT_EQ(1000, bytes[list - 2] | bytes[list - 1] << 8);
    EXPECT_EQ(std::string::npos, text.find("PHLIST"));
}

TEST(TransportPackageFormatTest, EmptyListsAreLeftOutAndReadBackEmpty)
{
    TPhotoTransport empty;
    TMemoryStream stream;
    empty.SaveToStream(stream);
    const std::vector<uint8_t> bytes = testing_support::BytesOf(stream);
    EXPECT_EQ(std::string::npos, std::string(bytes.begin(), bytes.end()).find("PATLIST"));
    TPhotoTransport read;
    // Filled beforehand, so the empty list below proves that a load drops earlier contents.
    FillPackage(read, {2});
    auto in = StreamOf(bytes);
    EXPECT_TRUE(read.LoadFromStream(*in));
    EXPECT_TRUE(read.PatientPackages().empty());
}

TEST(TransportPackageFormatTest, SignatureDecidesWhatIsAPackage)
{
    // Not a package: false without a reason; the file's box names the file.
    auto wrong = StreamOf({'O', 'r', 'b', 'e', 'n', 't', 'a'});
    TPhotoTransport transport;
    EXPECT_FALSE(transport.LoadFromStream(*wrong));
    EXPECT_TRUE(transport.LastError().empty());

    testing_support::TTempFolder temp("transport");
    const std::string path = temp.PathOf("mail.obd");
    // Five bytes, fewer than the 25 of the signature, so the check must also cope with a file that
    // ends too early.
    WriteBytesTo(path, {'h', 'e', 'l', 'l', 'o'});
    TDialogRecorder dialogs;
    EXPECT_FALSE(transport.LoadFromFile(path));
    ASSERT_EQ(1u, dialogs.Shown.size());
    EXPECT_EQ("Unexpected error: invalid or corrupted file (bad signature)\r\n\r\n" + path, dialogs.Shown[0].Text);

    // The signature followed by a record that is no package: an empty package, true.
    TFieldBytes other;
    // 600 is the id of the clinic record, while a package has 102 or 100 in this place.
    other.Text(std::string(TransportSignature)).Record(600, TFieldBytes());
    auto notAPackage = StreamOf(other.Bytes);
    EXPECT_TRUE(transport.LoadFromStream(*notAPackage));
    EXPECT_TRUE(transport.PatientPackages().empty());
}

// The golden package with the bytes from Offset replaced.
std::vector<uint8_t> Patched(std::vector<uint8_t> Bytes, size_t Offset, const TFieldBytes& With)
{
    // Overwrites and inserts nothing, so the offsets and the sizes of the other records stay as
    // they were. With has to fit between Offset and the end. Bytes is a copy, so the caller's
    // package remains whole for the next case.
    std::copy(With.Bytes.begin(), With.Bytes.end(), Bytes.begin() + long(Offset));
    return Bytes;
}

// The 100 added bytes lie in the file but in no record, since no size counts them.
std::vector<uint8_t> WithTail(std::vector<uint8_t> Bytes)
{
    Bytes.resize(Bytes.size() + 100, 0xEE);
    return Bytes;
}

// Finds a record's header by the first occurrence of its name and returns where its size field
// starts. The name must occur in the bytes.
size_t OffsetOfField(const std::vector<uint8_t>& Bytes, const char* Name)
{
    std::string name(Name);
    // Names fill eight bytes: PATLIST gets one zero, PHLIMAGE none. The padding keeps a longer
    // name with the same beginning from matching.
    name.resize(8, '\0');
    const size_t at = std::string(Bytes.begin(), Bytes.end()).find(name);
    return at - 6;  // the header's size comes 6 bytes before the name
}

TEST(TransportPackageFormatTest, DamagedSizesAreRefusedBeforeAllocation)
{
    const std::vector<uint8_t> golden = GoldenPackage(true);
    const size_t image = OffsetOfField(golden, "PHLIMAGE");
    const size_t photo = OffsetOfField(golden, "PHLDATA");
    struct Case {
        const char* Name;
        std::vector<uint8_t> Bytes;
        TTransportReadOptions Options;
        const char* Reason;
    };
    TTransportReadOptions smallCap;
    smallCap.MaxImageBytes = 8;
    // 5 and 3 are below the 14-byte header. 14 + 60 claims 60 data bytes where the photo has 14 +
    // 34 = 48 left: 12 too many for the photo, yet inside the file thanks to the tail. The photo
    // size equal to the file's length overshoots because the record does not start at offset 0.
    // The cap case is undamaged, so the limit alone refuses it.
    const std::vector<Case> cases = {
        {"image size below its header", Patched(golden, image, TFieldBytes().I32(5)), {}, "smaller than its header"},
        {"image size of 2 GB", Patched(golden, image, TFieldBytes().I32(0x7FFFFFF0)), {}, "beyond the end"},
        // Bytes follow the package, so the data would still lie inside the file.
        {"image beyond its photo", WithTail(Patched(golden, image, TFieldBytes().I32(14 + 60))), {},
         "beyond its photo record"},
        {"image over the cap", golden, smallCap, "larger than the 8 bytes"},
        {"photo beyond its list", Patched(golden, photo, TFieldBytes().I32(int64_t(golden.size()))), {}, "beyond the end"},
        {"record below its header", Patched(golden, photo, TFieldBytes().I32(3)), {}, "does not fit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto stream = StreamOf(c.Bytes);
        TPhotoTransport transport;
        EXPECT_FALSE(transport.LoadFromStream(*stream, c.Options));
        EXPECT_NE(std::string::npos, transport.LastError().find(c.Reason)) << transport.LastError();
        // The patient package read in part stays for the caller to see, without image data.
        EXPECT_EQ(1u, transport.PatientPackages().size());
        // A null block shows that the size was judged before image data was attached to the photo.
        for (const auto& pkg : transport.PatientPackages())
            for (const auto& p : pkg->Photos()) EXPECT_EQ(nullptr, p->ImageData());
    }
}

// The package record reaches to the end of the file, so after a cut of any length at least its
// size points past the data.
TEST(TransportPackageFormatTest, EveryTruncationFailsWithoutReadingPastTheEnd)
{
    const std::vector<uint8_t> golden = GoldenPackage(true);
    // Starts at the bare signature, because a stream without it fails with an empty LastError, as
    // the signature test shows.
    for (size_t length = TransportSignature.size(); length < golden.size(); ++length) {
        SCOPED_TRACE(length);
        auto stream = StreamOf(std::vector<uint8_t>(golden.begin(), golden.begin() + long(length)));
        TPhotoTransport transport;
        EXPECT_FALSE(transport.LoadFromStream(*stream));
        EXPECT_FALSE(transport.LastError().empty());
    }
}

TEST(TransportPackageFormatTest, DamagedFileIsReportedWithItsName)
{
    testing_support::TTempFolder temp("transport");
    const std::string path = temp.PathOf("cut.obd");
    std::vector<uint8_t> bytes = GoldenPackage(true);
    // The signature stays whole, so the box must speak of damage and not of a bad signature.
    bytes.resize(bytes.size() - 3);
    WriteBytesTo(path, bytes);
    TDialogRecorder dialogs;
    TPhotoTransport transport;
    EXPECT_FALSE(transport.LoadFromFile(path));
    ASSERT_EQ(1u, dialogs.Shown.size());
    EXPECT_NE(std::string::npos, dialogs.Shown[0].Text.find(path));
    EXPECT_NE(std::string::npos, dialogs.Shown[0].Text.find("Damaged field data")) << dialogs.Shown[0].Text;
}

TEST(TransportPackageFormatTest, UnknownFieldIsSkippedOnOkAndEndsTheReadOnCancel)
{
    // An unknown record (the time-range list id) inside the package, before the patient list.
    std::vector<uint8_t> golden = GoldenPackage(true);
    const size_t list = OffsetOfField(golden, "PATLIST");
    TFieldBytes unknown;
    unknown.Record(1100, TFieldBytes().I32(0));
    // Placed between the clinic and the patient list: Cancel here must leave no patient, while OK
    // must still reach the one behind it.
    golden.insert(golden.begin() + long(list), unknown.Bytes.begin(), unknown.Bytes.end());
    // The insertion adds 14 + 4 = 18 bytes, and the package record is the one record around it, so
    // its size at offset 25 has to grow too. With the old size the package would end 18 bytes
    // early and the load would fail for another reason.
    const int32_t packageSize = int32_t(golden.size() - 25);
    std::memcpy(golden.data() + 25, &packageSize, 4);

    for (const TModalResult answer : {mrOk, mrCancel}) {
        SCOPED_TRACE(answer == mrOk ? "OK" : "Cancel");
        TDialogRecorder dialogs(answer);
        auto stream = StreamOf(golden);
        TPhotoTransport transport;
        EXPECT_EQ(answer == mrOk, transport.LoadFromStream(*stream));
        ASSERT_EQ(1u, dialogs.Shown.size());
        EXPECT_NE(std::string::npos, dialogs.Shown[0].Text.find("Unknown field type in data: 'TRLIST / 1100'"));
        EXPECT_EQ(answer == mrOk ? 1u : 0u, transport.PatientPackages().size());
    }
}

TEST(TransportPackageFormatTest, SendFlagsChooseThePatientFieldsThatLeave)
{
    TPatientData full;
    full.PatientID = "17";
    full.PatientSrcID = "L-17";
    full.Ssn = "123";
    full.SsnFlag = true;
    full.FirstName = "Anna";
    full.LastName = "Berg";
    full.BirthDate = EncodeDate(1980, 2, 1);
    full.Gender = "F";
    full.Street = "Weg 1";
    full.Zip = "20095";
    full.City = "Hamburg";
    full.Country = "DE";
    full.Telephone = "040";
    full.Fax = "041";
    full.Email = "a@b.c";
    full.Notes = "notes";
    full.Diagnose = "caries";
    struct Case {
        int16_t Flags;
        std::vector<std::string> Kept;  // "id ssn name birth gender address phone fax mail notes diag"
        // Separate from the groups because the name is not simply kept or dropped: with sfIds
        // alone it carries PatientSrcID, here L-17.
        const char* LastName;
    };
    const std::vector<Case> cases = {
        {0, {}, ""},
        {sfIds, {"id"}, "L-17"},
        {DefaultSendFlags, {"id", "ssn", "name", "birth"}, "Berg"},
        {int16_t(0x7FF), {"id", "ssn", "name", "birth", "gender", "address", "phone", "fax", "mail", "notes", "diag"},
         "Berg"},
        {int16_t(sfAddress | sfNotes), {"address", "notes"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Flags);
        const auto kept = [&](const char* What) {
            return std::find(c.Kept.begin(), c.Kept.end(), What) != c.Kept.end();
        };
        TPatientPkg pkg;
        // The filter works here, so the groups not chosen are already empty in PatientData()
        // before anything is written.
        pkg.SetPatientData(full, c.Flags);
        const TPatientData& d = pkg.PatientData();
        EXPECT_EQ(kept("id") ? "17" : "", d.PatientID);
        EXPECT_EQ(kept("id") ? "L-17" : "", d.PatientSrcID);
        EXPECT_EQ(kept("ssn") ? "123" : "", d.Ssn);
        EXPECT_EQ(kept("ssn"), d.SsnFlag);
        EXPECT_EQ(kept("name") ? "Anna" : "", d.FirstName);
        EXPECT_EQ(c.LastName, d.LastName);
        EXPECT_EQ(kept("birth") ? full.BirthDate : 0, d.BirthDate);
        EXPECT_EQ(kept("gender") ? "F" : "", d.Gender);
        EXPECT_EQ(kept("address") ? "Weg 1" : "", d.Street);
        EXPECT_EQ(kept("address") ? "Hamburg" : "", d.City);
        EXPECT_EQ(kept("phone") ? "040" : "", d.Telephone);
        EXPECT_EQ(kept("fax") ? "041" : "", d.Fax);
        EXPECT_EQ(kept("mail") ? "a@b.c" : "", d.Email);
        EXPECT_EQ(kept("notes") ? "notes" : "", d.Notes);
        EXPECT_EQ(kept("diag") ? "caries" : "", d.Diagnose);
    }
}

// Kinds 0 to 2 give 4 << kind, that is 4, 8 and 16; the values tried on either side of that range
// give 0.
TEST(TransportPackageFormatTest, BlobKindsMapToTheirLoadFlags)
{
    EXPECT_EQ(4, BlobKindToSelectFlag(0));
    EXPECT_EQ(8, BlobKindToSelectFlag(1));
    EXPECT_EQ(16, BlobKindToSelectFlag(2));
    EXPECT_EQ(0, BlobKindToSelectFlag(3));
    EXPECT_EQ(0, BlobKindToSelectFlag(-1));
}

TEST(TransportPackageFormatTest, UnwritableTargetRaisesAndLeavesNothing)
{
    testing_support::TTempFolder temp("transport");
    TPhotoTransport transport;
    FillPackage(transport, {1});
    // The folder "missing" does not exist. The empty temp folder afterwards shows that neither it
    // nor a temporary file was created.
    EXPECT_THROW(transport.SaveToFile(temp.PathOf("missing/package.obd"), 1), EFCreateError);
    EXPECT_TRUE(fs::is_empty(temp.Path()));
}

}  // namespace
}  // namespace orbenta
