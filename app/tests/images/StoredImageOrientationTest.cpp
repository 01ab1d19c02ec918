// Stored images keep their orientation for every reader: an X-ray with a white band along its top
// is stored, read back, exported and turned, and independent decoders (djpeg, opj_decompress,
// ImageMagick, zlib) judge the bytes the database row holds and the files the program
// hands out. A picture shown upside down could be taken for the other jaw.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/images/NewImageStore.h"
#include "app/images/StoredImageOps.h"
#include "app/tests/images/ImageStoreTestSupport.h"
#include "imaging/codecs/DibCompression.h"
#include "imaging/dib/DibGeometry.h"
#include "imaging/tests/CodecTestSupport.h"

namespace orbenta::imagetest {
namespace {

constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 48;
constexpr int32_t kBand = 8;  // white rows at the top of the picture
constexpr int kWhite = 255;
constexpr int kDark = 30;

// The picture's gray level at (x, y), y counted from the top: a white band over a dark field, both
// with a little texture, so that coded files have a realistic size.
uint8_t Picture(int32_t x, int32_t y)
{
    const int texture = (x * 7 + y * 13 + x * y) % 23;
    return uint8_t(y < kBand ? kWhite - texture : kDark + texture);
}

// An 8-bit gray or a 24-bit DIB of the picture, upright or (as older rows store it) upside down.
HGLOBAL BandDib(int32_t Bits, bool UpsideDown = false)
{
    size_t size = 0;
    HGLOBAL dib = Bits == 8 ? DibCreateGrayHandle(kWidth, kHeight, 8, size) : DibCreateHandle(kWidth, kHeight, 24, 0, size);
    auto* header = static_cast<TBitmapInfoHeader*>(GlobalLock(dib));
    auto* bits = static_cast<uint8_t*>(DibGetBits(header));
    const int64_t rowBytes = DibRowBytes(header);
    const int32_t bytesPerPixel = Bits / 8;
    for (int32_t row = 0; row < kHeight; ++row) {
        // Stored rows run bottom-up.
        const int32_t y = UpsideDown ? row : kHeight - 1 - row;
        for (int32_t x = 0; x < kWidth; ++x)
            std::memset(bits + row * rowBytes + x * bytesPerPixel, Picture(x, y), size_t(bytesPerPixel));
    }
    GlobalUnlock(dib);
    return dib;
}

// The picture as a PGM file (top row first), upright or upside down.
void WriteBandPgm(const std::string& File, bool UpsideDown)
{
    std::vector<uint16_t> samples;
    for (int32_t row = 0; row < kHeight; ++row)
        for (int32_t x = 0; x < kWidth; ++x) samples.push_back(Picture(x, UpsideDown ? kHeight - 1 - row : row));
    testing::WritePnm(File, kWidth, kHeight, 1, 255, samples);
}

// Whether a decoded picture (top row first) has the white band at its top and nowhere else.
::testing::AssertionResult BandOnTop(const testing::TPnm& Pnm)
{
    if (Pnm.Width != kWidth || Pnm.Height != kHeight)
        return ::testing::AssertionFailure() << "size " << Pnm.Width << " x " << Pnm.Height;
    const auto rowMean = [&](int y) {
        int sum = 0;
        for (int x = 0; x < Pnm.Width; ++x) sum += Pnm.At(x, y, 0);
        return sum / Pnm.Width;
    };
    const int top = rowMean(1), bottom = rowMean(Pnm.Height - 2);
    if (top > 200 && bottom < 90) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "top row " << top << ", bottom row " << bottom;
}

// The DIB's picture top row first (first channel), as a PNM would hold it.
testing::TPnm PictureOfDib(HGLOBAL Dib)
{
    testing::TPnm pnm;
    const auto* header = static_cast<const TBitmapInfoHeader*>(GlobalLock(Dib));
    const auto* bits = static_cast<const uint8_t*>(DibGetBits(header));
    pnm.Width = header->biWidth;
    pnm.Height = std::abs(header->biHeight);
    pnm.Channels = 1;
    pnm.MaxValue = 255;
    const int64_t rowBytes = DibRowBytes(header);
    const int32_t bytesPerPixel = header->biBitCount / 8;
    for (int32_t y = 0; y < pnm.Height; ++y) {
        const int32_t row = header->biHeight > 0 ? pnm.Height - 1 - y : y;
        for (int32_t x = 0; x < pnm.Width; ++x) pnm.Samples.push_back(bits[row * rowBytes + x * bytesPerPixel]);
    }
    GlobalUnlock(Dib);
    return pnm;
}

// zlib itself, not the program's coder, packs and unpacks the zlib kind.
std::string Inflate(const std::string& Bytes)
{
    std::string dib(size_t(1) << 20, '\0');
    uLongf size = dib.size();
    EXPECT_EQ(Z_OK, uncompress(reinterpret_cast<Bytef*>(dib.data()), &size,
                               reinterpret_cast<const Bytef*>(Bytes.data()), uLong(Bytes.size())));
    dib.resize(size);
    return dib;
}

std::string Deflate(const std::string& Bytes)
{
    std::string packed(compressBound(uLong(Bytes.size())), '\0');
    uLongf size = packed.size();
    EXPECT_EQ(Z_OK, compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                              reinterpret_cast<const Bytef*>(Bytes.data()), uLong(Bytes.size()), 9));
    packed.resize(size);
    return packed;
}

class StoredImageOrientationTest : public ImageStoreTest {
protected:
    // A block in stored kind Kind as an independent decoder sees it, top row first.
    testing::TPnm DecodeIndependently(const std::string& Bytes, int32_t Kind)
    {
        const std::string name = "block" + std::to_string(++files_);
        std::vector<std::string> tool;
        std::string input = scratch_.File(name);
        const std::string output = scratch_.File(name + ".pnm");
        std::string data = Bytes;
        switch (Kind) {
        case StoredFormatJpeg:
            tool = {"djpeg", "-pnm", "-outfile", output, input};
            break;
        case StoredFormatJpeg2000:
            input += ".j2k";
            tool = {"opj_decompress", "-i", input, "-o", output};
            break;
        case StoredFormatZip:
            data = Inflate(Bytes);
            [[fallthrough]];
        default: {
            // A packed DIB: a bitmap file for ImageMagick.
            const auto* header = reinterpret_cast<const TBitmapInfoHeader*>(data.data());
            const uint32_t colours = header->biClrUsed != 0 ? header->biClrUsed
                                     : header->biBitCount <= 8 ? 1u << header->biBitCount : 0u;
            TBitmapFileHeader file{};
            file.bfType = 0x4D42;
            file.bfSize = uint32_t(sizeof(file) + data.size());
            file.bfOffBits = uint32_t(sizeof(file) + header->biSize + colours * 4);
            data.insert(0, reinterpret_cast<const char*>(&file), sizeof(file));
            input += ".bmp";
            tool = {"convert", input, "-depth", "8", "pnm:" + output};
            break;
        }
        }
        testing::WriteBytes(input, data.data(), data.size());
        EXPECT_EQ(0, testing::RunTool(tool)) << tool[0];
        return testing::ReadPnm(output);
    }

    // Stores Data of Kind as given (a DIB uncompressed) under a record with Flags.
    TPhotoData& StoreAsGiven(HGLOBAL Data, int32_t Kind, uint32_t Flags)
    {
        std::unique_ptr<TPhotoData> photo = patient.Photos.NewPhoto();
        photo->PocketIndex = 300;
        photo->Flags = Flags;
        TPhotoData* record = photo.get();
        EXPECT_TRUE(InsertNewPhoto(*host, photo, Data, 0, Kind, {CompressionNone, 0}, false, false, false, 0));
        return *record;
    }

    std::string RowBytes(const TPhotoData& Photo, int32_t& Kind)
    {
        const TStoredImageBlock blob = LoadImageBlob(*host, Photo, 2);
        Kind = blob.Kind;
        std::string bytes = BlockBytes(blob.Data, blob.Size);
        if (blob.Data) GlobalFree(blob.Data);
        return bytes;
    }

    // What the program hands out of the stored image in TargetKind, judged by an independent
    // decoder (a DIB by its own rows).
    testing::TPnm HandedOut(TPhotoData& Photo, int32_t TargetKind)
    {
        TStoredImageBlock result;
        int32_t storedKind = 0;
        EXPECT_TRUE(LoadPhotoImage(*host, 1, "5", Photo, TargetKind, false, result, storedKind));
        if (result.Data == nullptr) return {};
        testing::TPnm pnm = TargetKind == TargetDib ? PictureOfDib(result.Data)
                                                     : DecodeIndependently(BlockBytes(result.Data, result.Size), result.Kind);
        GlobalFree(result.Data);
        return pnm;
    }

    testing::TScratchDir scratch_;
    int files_ = 0;
};

// New images: whatever the setting codes them as, the row's bytes show the band on top to an
// independent decoder, and so does every kind the program hands out.
TEST_F(StoredImageOrientationTest, EveryStoredKindHoldsTheUprightPicture)
{
    struct Case {
        const char* name;
        int32_t bits;
        TCompressionSetting setting;
        int32_t kind;
    };
    const Case cases[] = {
        {"gray, default X-ray setting", 8, {CompressionJpeg, 90}, StoredFormatJpeg},
        {"colour, JPEG", 24, {CompressionJpeg, 80}, StoredFormatJpeg},
        {"gray, zlib", 8, {CompressionZip, 0}, StoredFormatZip},
        {"colour, zlib", 24, {CompressionZip, 0}, StoredFormatZip},
        {"gray, JPEG 2000", 8, {CompressionJpeg2000, 100}, StoredFormatJpeg2000},
        {"colour, JPEG 2000", 24, {CompressionJpeg2000, 90}, StoredFormatJpeg2000},
        {"gray, uncompressed", 8, {CompressionNone, 0}, StoredFormatDib2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TPhotoData> photo = patient.Photos.NewPhoto();
        photo->PocketIndex = 300;
        photo->Flags = ImageFlagNormalRows;
        TPhotoData& record = *photo;
        HGLOBAL dib = BandDib(c.bits);
        ASSERT_TRUE(InsertNewPhoto(*host, photo, dib, 0, StoredFormatDib2, c.setting, true, false, false, 0))
            << (core.Logs().empty() ? "" : core.Logs().back().Text);
        int32_t kind = 0;
        const std::string row = RowBytes(record, kind);
        ASSERT_EQ(c.kind, kind);
        EXPECT_TRUE(BandOnTop(DecodeIndependently(row, kind))) << "the row";
        const uint32_t expectedFlags = ImageFlagNormalRows | (kind == StoredFormatJpeg ? ImageFlagJpegData : 0);
        EXPECT_EQ(int32_t(expectedFlags), ReadStored(record.ImageId)->Image->GetFlags() & 0x2008);
        for (int32_t target : {TargetDib, TargetJpeg, TargetJpeg2000, TargetZip}) {
            EXPECT_TRUE(BandOnTop(HandedOut(record, target))) << "handed out as target kind " << target;
        }
    }
}

// The import stores the X-ray at the default settings: a gray bitmap becomes a JPEG with flags
// 0x2008 that djpeg shows upright; a JPEG file is stored as read, with the same flags.
TEST_F(StoredImageOrientationTest, ImportedImagesAreStoredUprightAtTheDefaultSettings)
{
    HGLOBAL dib = BandDib(8);
    ASSERT_TRUE(InsertPhotoFromDib(*host, dib, StoredFormatDib2, 300, 0, "", ""));
    const std::string pgm = scratch_.File("band.pgm");
    WriteBandPgm(pgm, false);
    const std::string jpegFile = scratch_.File("band.jpg");
    ASSERT_EQ(0, testing::RunTool({"cjpeg", "-quality", "90", "-outfile", jpegFile, pgm}));
    const std::vector<uint8_t> fileBytes = testing::ReadBytes(jpegFile);
    HGLOBAL jpeg = BlockOf(std::string(fileBytes.begin(), fileBytes.end()));
    ASSERT_TRUE(InsertPhotoFromDib(*host, jpeg, StoredFormatJpeg, 300, 0, "", ""));
    ASSERT_EQ(2, patient.Photos.Count());
    for (int32_t i = 0; i < 2; ++i) {
        TPhotoData& record = *patient.Photos.GetPhotoData(i);
        SCOPED_TRACE(record.ImageId);
        int32_t kind = 0;
        const std::string row = RowBytes(record, kind);
        ASSERT_EQ(StoredFormatJpeg, kind) << "the default X-ray setting is JPEG";
        EXPECT_EQ(0x2008, ReadStored(record.ImageId)->Image->GetFlags() & 0x2008);
        EXPECT_TRUE(BandOnTop(DecodeIndependently(row, kind)));
        EXPECT_TRUE(BandOnTop(PictureOfDib(ReadStored(record.ImageId)->Dib))) << "shown upright";
    }
    ASSERT_EQ(2u, host->Shown.size());
    for (HGLOBAL shown : host->Shown) EXPECT_TRUE(BandOnTop(PictureOfDib(shown))) << "the window shows it upright";
}

// Rows written by others: every stored kind with every combination of bits 3 and 13, the picture
// stored as the flags say (upside down when bit 3 is clear; a JPEG file upside down when exactly
// one of bits 3 and 13 is set, bit 13 clear meaning the DIB's rows as they lie). The program shows
// each upright, and hands each out upright in every kind.
TEST_F(StoredImageOrientationTest, RowsOfEveryKindAndFlagCombinationShowUpright)
{
    for (const int32_t kind : {StoredFormatDib2, StoredFormatZip, StoredFormatJpeg, StoredFormatJpeg2000}) {
        for (const bool bit3 : {true, false}) {
            for (const bool bit13 : {true, false}) {
                SCOPED_TRACE(::testing::Message() << "kind " << kind << (bit3 ? " bit 3" : "") << (bit13 ? " bit 13" : ""));
                const bool upsideDown = kind == StoredFormatJpeg ? bit3 != bit13 : !bit3;
                HGLOBAL data = nullptr;
                if (kind == StoredFormatDib2 || kind == StoredFormatZip) {
                    data = BandDib(8, upsideDown);
                    if (kind == StoredFormatZip) {
                        const std::string zipped = Deflate(BlockBytes(data));
                        GlobalFree(data);
                        data = BlockOf(zipped);
                    }
                } else {
                    const std::string pgm = scratch_.File("row.pgm");
                    WriteBandPgm(pgm, upsideDown);
                    const std::string coded = scratch_.File(kind == StoredFormatJpeg ? "row.jpg" : "row.j2k");
                    ASSERT_EQ(0, testing::RunTool(kind == StoredFormatJpeg
                                                      ? std::vector<std::string>{"cjpeg", "-quality", "95", "-outfile", coded, pgm}
                                                      : std::vector<std::string>{"opj_compress", "-i", pgm, "-o", coded}));
                    const std::vector<uint8_t> bytes = testing::ReadBytes(coded);
                    data = BlockOf(std::string(bytes.begin(), bytes.end()));
                }
                // Bit 8 keeps the flags from being 0, which a new row would fill in itself.
                const uint32_t flags = 0x100 | (bit3 ? ImageFlagNormalRows : 0) | (bit13 ? ImageFlagJpegData : 0);
                const size_t shownBefore = host->Shown.size();
                TPhotoData& record = StoreAsGiven(data, kind, flags);
                ASSERT_FALSE(record.ImageId.empty());
                ASSERT_EQ(shownBefore + 1, host->Shown.size());
                EXPECT_TRUE(BandOnTop(PictureOfDib(host->Shown.back()))) << "shown on storing";
                EXPECT_TRUE(BandOnTop(PictureOfDib(ReadStored(record.ImageId)->Dib))) << "expanded from the row";
                for (int32_t target : {TargetDib, TargetJpeg, TargetJpeg2000, TargetZip}) {
                    EXPECT_TRUE(BandOnTop(HandedOut(record, target))) << "handed out as target kind " << target;
                }
            }
        }
    }
}

// Turning a stored JPEG losslessly: the row afterwards holds, for djpeg, the shown picture turned.
TEST_F(StoredImageOrientationTest, ATurnedJpegRowHoldsTheTurnedPictureUpright)
{
    for (const int32_t operation : {3, 5}) {
        SCOPED_TRACE(operation);
        std::unique_ptr<TPhotoData> photo = patient.Photos.NewPhoto();
        photo->PocketIndex = 300;
        photo->Flags = ImageFlagNormalRows;
        TPhotoData& record = *photo;
        HGLOBAL dib = BandDib(8);
        ASSERT_TRUE(InsertNewPhoto(*host, photo, dib, 0, StoredFormatDib2, {CompressionJpeg, 95}, true, false, false, 0));
        size_t size = 0;
        ASSERT_TRUE(TransformStoredImage(*host, nullptr, operation, false, 0, 0, record, size));
        int32_t kind = 0;
        const testing::TPnm turned = DecodeIndependently(RowBytes(record, kind), StoredFormatJpeg);
        HGLOBAL source = BandDib(8);
        HGLOBAL expectedDib = RotateMirrorDib(source, operation, true);
        const testing::TPnm expected = PictureOfDib(expectedDib);
        GlobalFree(expectedDib);
        ASSERT_EQ(expected.Width, turned.Width);
        ASSERT_EQ(expected.Height, turned.Height);
        int worst = 0;
        for (int y = 0; y < turned.Height; ++y)
            for (int x = 0; x < turned.Width; ++x) worst = std::max(worst, std::abs(turned.At(x, y, 0) - expected.At(x, y, 0)));
        EXPECT_LE(worst, 24) << "the band lies where the turn puts it";
    }
}

}  // namespace
}  // namespace orbenta::imagetest
