// Image files from disk: the type found from the first bytes, the Exif rotation of JPEG files
// against jpegtran, and files of several formats (made by independent tools) imported into a real
// embedded Firebird database with their pixels unchanged.
#include "app/images/ImageFileImport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <utility>

#include "app/images/NewImageStore.h"
#include "app/tests/images/ImageStoreTestSupport.h"
#include "foundation/base/HvxApp.h"
#include "foundation/testing/CoreTestDouble.h"
#include "imaging/codecs/DibCompression.h"
#include "imaging/dicom/DicomImageLoader.h"
#include "platform/tests/ToolRunner.h"

namespace orbenta::imagetest {
namespace {

using testing_support::RunToolCapture;
using testing_support::TTempFolder;

std::string ReadFile(const std::string& Path)
{
    std::ifstream file(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// Bytes of Size with Head at Offset and zeros elsewhere.
std::string FileBytes(size_t Size, size_t Offset, const std::string& Head)
{
    std::string bytes(Size, '\0');
    bytes.replace(Offset, Head.size(), Head);
    bytes.resize(Size);
    return bytes;
}

TEST(DetectImageFileTypeTest, TheFirstBytesAndTheSizeDecide)
{
    TTempFolder folder("detect");
    struct Case {
        const char* name;
        std::string bytes;
        const char* type;
    };
    const std::string jfif("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10);
    const Case cases[] = {
        {"bitmap", FileBytes(200, 0, "BM"), "bmp"},
        {"bitmap of 150 bytes", FileBytes(150, 0, "BM"), ""},
        {"JFIF", FileBytes(1000, 0, jfif), "jpg"},
        {"JFIF of 999 bytes", FileBytes(999, 0, jfif), ""},
        {"Exif JPEG", FileBytes(5000, 0, std::string("\xFF\xD8\xFF\xE1\x00\x10JFIF", 10)), ""},
        {"little-endian TIFF", FileBytes(200, 0, "II*"), "tif"},
        {"big-endian TIFF", FileBytes(200, 0, std::string("MM\0*", 4)), ""},
        {"DICOM", FileBytes(2000, 128, "DICM"), "dcm"},
        {"DICOM of 1999 bytes", FileBytes(1999, 128, "DICM"), ""},
        {"raw image", FileBytes(200, 0, "DDB"), "pic"},
        {"raw image of 199 bytes", FileBytes(199, 0, "DDB"), ""},
        {"bitmap before DICOM", FileBytes(3000, 0, "BM") .replace(128, 4, "DICM"), "bmp"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.type, DetectImageFileType(folder.WriteFile("f", c.bytes)));
    }
    EXPECT_EQ("", DetectImageFileType(folder.PathOf("missing")));
}

// ---- Exif rotation -------------------------------------------------------------------------------

HGLOBAL DecodeJpeg(const std::string& Bytes)
{
    HGLOBAL block = BlockOf(Bytes);
    size_t size = 0;
    HGLOBAL dib = DecodeImageHandleToDib(block, size, 1);
    GlobalFree(block);
    return dib;
}

TEST(RotateJpegByExifTest, EachOrientationTurnsTheImageAsJpegtranDoes)
{
    TTempFolder folder("exif");
    HGLOBAL source = ColourDib(64, 48);
    size_t jpegSize = 0;
    HGLOBAL jpeg = CompressDibToJpeg(source, 90, jpegSize, 1);
    const std::string plain = BlockBytes(jpeg, jpegSize);
    GlobalFree(jpeg);
    GlobalFree(source);
    const std::vector<std::vector<std::string>> jpegtran = {
        {},
        {},
        {"-flip", "horizontal"},
        {"-rotate", "180"},
        {"-flip", "vertical"},
        {"-transpose"},
        {"-rotate", "90"},
        {"-transverse"},
        {"-rotate", "270"},
    };
    for (int orientation = 0; orientation <= 8; ++orientation) {
        for (bool bigEndian : {false, true}) {
            SCOPED_TRACE(std::to_string(orientation) + (bigEndian ? " MM" : " II"));
            const std::string file = JpegWithOrientation(plain, orientation, bigEndian);
            EXPECT_EQ(orientation, ReadJpegExifOrientation(file.data(), file.size()));
            HGLOBAL block = BlockOf(file);
            HGLOBAL turned = nullptr;
            size_t turnedSize = 0;
            ASSERT_TRUE(RotateJpegByExif(block, file.size(), true, turned, turnedSize));
            GlobalFree(block);
            if (orientation <= 1) {
                EXPECT_EQ(nullptr, turned) << "the data stays as it is";
                continue;
            }
            ASSERT_NE(nullptr, turned);
            std::vector<std::string> args = {"jpegtran", "-perfect"};
            args.insert(args.end(), jpegtran[size_t(orientation)].begin(), jpegtran[size_t(orientation)].end());
            const std::string input = folder.WriteFile("in.jpg", file);
            args.insert(args.end(), {"-outfile", folder.PathOf("out.jpg"), input});
            ASSERT_EQ(0, RunToolCapture(args).ExitCode);
            HGLOBAL ours = DecodeJpeg(BlockBytes(turned, turnedSize));
            HGLOBAL theirs = DecodeJpeg(ReadFile(folder.PathOf("out.jpg")));
            const bool quarter = orientation >= 5;
            EXPECT_EQ(quarter ? 48 : 64, DibWidth(GlobalLock(ours)));
            GlobalUnlock(ours);
            EXPECT_EQ(DibPixels(theirs), DibPixels(ours));
            GlobalFree(ours);
            GlobalFree(theirs);
            GlobalFree(turned);
        }
    }
}

// A JPEG whose size is no whole number of its blocks cannot be turned without loss: its decoded
// pixels are turned instead, as ImageMagick shows the file, and the warning says what failed.
TEST(RotateJpegByExifTest, AJpegThatCannotBeTurnedLosslesslyIsTurnedFromItsPixels)
{
    TTempFolder folder("exif-pixels");
    HGLOBAL source = ColourDib(60, 44);
    size_t jpegSize = 0;
    HGLOBAL jpeg = CompressDibToJpeg(source, 95, jpegSize, 1);
    const std::string plain = BlockBytes(jpeg, jpegSize);
    GlobalFree(jpeg);
    GlobalFree(source);
    // A transpose (5) moves whole blocks whatever the size, so it is always done without loss.
    for (const int orientation : {2, 3, 4, 6, 7, 8}) {
        SCOPED_TRACE(orientation);
        const std::string file = folder.WriteFile("photo.jpg", JpegWithOrientation(plain, orientation));
        int width = 0;
        int height = 0;
        const std::vector<uint8_t> shown = ImageMagickUprightPixels(file, folder.PathOf("shown.ppm"), width, height);
        ASSERT_FALSE(shown.empty());
        TMessageBoxRecorder boxes;
        TDateTime created = 0;
        int32_t kind = 0;
        HGLOBAL dib = LoadImageFile(file, "", ErrorModeBox, true, false, created, kind);
        ASSERT_NE(nullptr, dib);
        ASSERT_EQ(StoredFormatDib2, kind) << "a bitmap of the turned pixels";
        const void* header = GlobalLock(dib);
        EXPECT_EQ(width, DibWidth(header));
        EXPECT_EQ(height, DibHeight(header));
        GlobalUnlock(dib);
        EXPECT_GE(6, MaxDifference(shown, DibPixels(dib)));
        GlobalFree(dib);
        ASSERT_EQ(1u, boxes.Count());
        EXPECT_EQ("Exif: Error rotating JPEG image.\r\n\r\n" + file +
                      "\r\n\r\nThe picture cannot be turned to its Exif orientation (" + std::to_string(orientation) +
                      ") without loss. It is stored turned from its decoded pixels instead.",
                  boxes.Boxes()[0].Text);
    }
}

TEST(RotateJpegByExifTest, AJpegThatCannotBeTurnedIsReportedUnlessSilent)
{
    const std::string broken = JpegWithOrientation(std::string("\xFF\xD8\xFF\xD9", 4), 6);
    HGLOBAL block = BlockOf(broken);
    HGLOBAL turned = nullptr;
    size_t turnedSize = 0;
    {
        TMessageBoxRecorder boxes;
        EXPECT_FALSE(RotateJpegByExif(block, broken.size(), true, turned, turnedSize));
        EXPECT_EQ(0u, boxes.Count());
        EXPECT_FALSE(RotateJpegByExif(block, broken.size(), false, turned, turnedSize));
        ASSERT_EQ(1u, boxes.Count());
        EXPECT_EQ("Exif: Error rotating JPEG image.", boxes.Boxes()[0].Text);
    }
    EXPECT_EQ(nullptr, turned);
    GlobalFree(block);
    for (const std::string& bytes : {std::string(), std::string("\xFF\xD8\xFF\xE1\xFF\xFF" "Exif", 10)}) {
        EXPECT_EQ(0, ReadJpegExifOrientation(bytes.data(), bytes.size()));
    }
}

// ---- loading and importing files -----------------------------------------------------------------

class ImageFileImportTest : public ImageStoreTest {
protected:
    void SetUp() override
    {
        ImageStoreTest::SetUp();
        InstallDicomImageLoader();
        // Lossless storage, so that the stored pixels can be compared with the file's.
        host->SharedImageSettings.XRImageCompressMode = CompressionZip;
        host->SharedImageSettings.IOImageCompressMode = CompressionZip;
        // The pattern as an 8-bit gray PGM, the source of every file made by the tools.
        std::string pgm = "P5\n40 30\n255\n";
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) pgm += char((x * 6 + y * 3) & 0xFF);
        pgmPath = folder.WriteFile("pattern.pgm", pgm);
        // Rows of the pattern bottom-up, as a DIB holds them.
        for (int y = 29; y >= 0; --y)
            for (int x = 0; x < 40; ++x) pattern.push_back(uint8_t((x * 6 + y * 3) & 0xFF));
    }
    // The pattern converted by ImageMagick; Format prefixes the output name ("BMP3:").
    std::string Convert(const std::string& Name, std::vector<std::string> Options, const std::string& Format = {})
    {
        std::vector<std::string> args = {"convert", pgmPath};
        args.insert(args.end(), Options.begin(), Options.end());
        args.push_back(Format + folder.PathOf(Name));
        const auto result = RunToolCapture(args);
        EXPECT_EQ(0, result.ExitCode) << result.Output;
        return folder.PathOf(Name);
    }
    // Imports the file through the dialog answer and returns the stored image.
    std::unique_ptr<TStoredImage> Import(const std::string& Path, int32_t FilterIndex = 3)
    {
        host->FileChoice = TImportFileChoice{Path, FilterIndex};
        std::string start = "/start";
        const int32_t before = patient.Photos.Count();
        ImportXrayImageFile(*host, start, "");
        EXPECT_EQ(folder.PathOf(""), start + "/");
        if (patient.Photos.Count() != before + 1) {
            for (const auto& box : boxes->Boxes()) ADD_FAILURE() << box.Text;
            return nullptr;
        }
        const TPhotoData* newest = nullptr;
        for (int32_t i = 0; i < patient.Photos.Count(); ++i)
            if (!newest || patient.Photos.GetPhotoData(i)->VNumber > newest->VNumber) newest = patient.Photos.GetPhotoData(i);
        return ReadStored(newest->ImageId);
    }

    TTempFolder folder{"import"};
    std::string pgmPath;
    std::vector<uint8_t> pattern;
};

TEST_F(ImageFileImportTest, TiffPngBmpAndDicomFilesAreStoredWithTheirPixels)
{
    const std::string tiff = Convert("p.tif", {"-depth", "8", "-type", "Grayscale"});
    const std::string png = Convert("p.png", {"-depth", "8", "-type", "Grayscale"});
    const std::string bmp = Convert("p.bmp", {"-type", "Grayscale", "-compress", "none"}, "BMP3:");
    // dcmtk makes an RGB DICOM file of a 24-bit bitmap; its three samples are the pattern's.
    const std::string dcm = folder.PathOf("p.dcm");
    const auto made = RunToolCapture({"img2dcm", "-i", "BMP", Convert("p24.bmp", {"-type", "TrueColor"}, "BMP3:"), dcm});
    ASSERT_EQ(0, made.ExitCode) << made.Output;
    // A paint program's raw file: the 66-byte header (width 40 at 26, height 30 at 28), then the
    // PGM's rows as they stand, top row first.
    std::string raw = "DDB" + std::string(63, '\0');
    raw[26] = 40;
    raw[28] = 30;
    const std::string pic = folder.WriteFile("p.pic", raw + testing_support::ReadWholeFile(pgmPath).substr(13));
    for (const std::string& path : {tiff, png, bmp, dcm, pic}) {
        SCOPED_TRACE(path);
        auto stored = Import(path);
        ASSERT_NE(nullptr, stored);
        EXPECT_EQ(StoredFormatZip, stored->Kind);
        std::vector<uint8_t> pixels = DibPixels(stored->Dib);
        if (pixels.size() == pattern.size() * 3) {
            std::vector<uint8_t> gray;
            for (size_t i = 0; i < pixels.size(); i += 3) {
                EXPECT_TRUE(pixels[i] == pixels[i + 1] && pixels[i] == pixels[i + 2]);
                gray.push_back(pixels[i]);
            }
            pixels = gray;
        }
        EXPECT_EQ(pattern, pixels);
    }
    EXPECT_EQ("pic", host->LastImportExt.value_or("-")) << "the last file's extension";
}

TEST_F(ImageFileImportTest, AJpegFileIsStoredAsReadAndShowsUpright)
{
    HGLOBAL source = ColourDib(64, 48);
    size_t size = 0;
    HGLOBAL jpeg = CompressDibToJpeg(source, 90, size, 1);
    const std::string bytes = BlockBytes(jpeg, size);
    GlobalFree(jpeg);
    GlobalFree(source);
    const std::string path = folder.WriteFile("photo.JPG", bytes);
    auto stored = Import(path, 4);
    ASSERT_NE(nullptr, stored);
    EXPECT_EQ(StoredFormatJpeg, stored->Kind);
    EXPECT_EQ(bytes, BlockBytes(stored->Image->GetImageBitmap().Handle, size_t(stored->Image->GetImageBitmap().Size)))
        << "never coded again";
    HGLOBAL decoded = DecodeJpeg(bytes);
    EXPECT_EQ(DibPixels(decoded), DibPixels(stored->Dib));
    GlobalFree(decoded);
    EXPECT_EQ("jpg", host->LastImportExt.value_or("-"));
}

TEST_F(ImageFileImportTest, WithAllFileTypesTheContentDecidesAndUnknownContentIsReported)
{
    const std::string tiff = Convert("p.tif", {"-depth", "8", "-type", "Grayscale"});
    std::filesystem::copy_file(tiff, folder.PathOf("scan.dat"));
    auto stored = Import(folder.PathOf("scan.dat"), 1);
    ASSERT_NE(nullptr, stored);
    EXPECT_EQ(pattern, DibPixels(stored->Dib));
    EXPECT_EQ("*", host->LastImportExt.value_or("-"));

    // Unknown content is refused; raw content goes to the raw reader, which refuses a header whose
    // rows (30840 by 30840 pixels here) the file does not hold.
    const std::string odd = folder.WriteFile("odd.dat", std::string(300, 'x'));
    const std::string raw = folder.WriteFile("raw.dat", "DDB" + std::string(300, 'x'));
    for (const auto& [file, text] : {std::pair{odd, "Error loading image " + odd + "\r\n\r\nUnsupported file Format"},
                                     std::pair{raw, "Error reading file:\r\n" + raw}}) {
        SCOPED_TRACE(file);
        host->FileChoice = TImportFileChoice{file, 1};
        std::string start;
        const size_t before = boxes->Count();
        ImportXrayImageFile(*host, start, "");
        EXPECT_EQ(1, patient.Photos.Count());
        ASSERT_EQ(before + 1, boxes->Count());
        EXPECT_EQ(text, boxes->Boxes().back().Text);
    }
}

// Import folders may be shared: what another user put in place of the chosen file is reported,
// never followed, waited on or read without end, and nothing is stored.
TEST_F(ImageFileImportTest, ALinkFifoOrDeviceChosenForImportIsRefused)
{
    const std::string tiff = Convert("p.tif", {"-depth", "8", "-type", "Grayscale"});
    const std::string link = folder.PathOf("link.tif");
    std::filesystem::create_symlink(tiff, link);
    const std::string fifo = folder.PathOf("fifo.tif");
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    const std::string zero = folder.PathOf("zero.jpg");
    std::filesystem::create_symlink("/dev/zero", zero);
    for (const auto& [path, filter] : {std::pair{link, 5}, std::pair{fifo, 5}, std::pair{fifo, 1}, std::pair{zero, 4},
                                       std::pair{std::string("/dev/zero"), 4}}) {
        SCOPED_TRACE(path + " " + std::to_string(filter));
        const size_t before = boxes->Count();
        host->FileChoice = TImportFileChoice{path, filter};
        std::string start;
        ImportXrayImageFile(*host, start, "");
        EXPECT_EQ(0, patient.Photos.Count());
        ASSERT_EQ(before + 1, boxes->Count());
        const std::string text = boxes->Boxes().back().Text;
        EXPECT_EQ(0u, text.find("Error loading image " + path + "\r\n\r\n")) << text;
    }
}

// Another user of a shared import folder swaps the file for a link to a private file of the
// program's user, or for a FIFO, again and again while it is imported: what is read is the file
// that was checked or nothing, and no read waits on a FIFO.
TEST_F(ImageFileImportTest, AFileSwappedWhileItIsImportedIsNeverAnotherFileAndNeverWaitedOn)
{
    const std::string dcm = folder.PathOf("p.dcm");
    const std::string secretDcm = folder.PathOf("secret.dcm");
    for (const auto& [bmp, out] : {std::pair{"p24.bmp", dcm}, std::pair{"s24.bmp", secretDcm}}) {
        std::vector<std::string> options{"-type", "TrueColor"};
        if (out != dcm) options.insert(options.begin(), "-negate");
        const auto made = RunToolCapture({"img2dcm", "-i", "BMP", Convert(bmp, options, "BMP3:"), out});
        ASSERT_EQ(0, made.ExitCode) << made.Output;
    }
    struct Case {
        const char* name;
        std::string shared;  // the file the other user offers
        std::string secret;  // the program user's own file of the same kind
    };
    const Case cases[] = {
        {"scan.tif", Convert("p.tif", {"-depth", "8", "-type", "Grayscale"}),
         Convert("secret.tif", {"-negate", "-depth", "8", "-type", "Grayscale"})},
        {"scan.bmp", Convert("p.bmp", {"-type", "Grayscale", "-compress", "none"}, "BMP3:"),
         Convert("secret.bmp", {"-negate", "-type", "Grayscale", "-compress", "none"}, "BMP3:")},
        {"scan.dcm", dcm, secretDcm},
    };
    for (const Case& c : cases) {
        for (const bool fifo : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (fifo ? " and a FIFO" : " and a link"));
            const std::string target = folder.PathOf(c.name);
            const std::string decoy = folder.PathOf("decoy");
            std::filesystem::remove(target);
            std::filesystem::remove(decoy);
            std::filesystem::copy_file(c.shared, target);
            TDateTime created = 0;
            int32_t kind = 0;
            HGLOBAL expected = LoadImageFile(target, "", ErrorModeSilent, false, true, created, kind);
            ASSERT_NE(nullptr, expected);
            const std::vector<uint8_t> sharedPixels = DibPixels(expected);
            GlobalFree(expected);
            if (fifo) {
                ASSERT_EQ(0, ::mkfifo(decoy.c_str(), 0600));
            } else {
                std::filesystem::create_symlink(c.secret, decoy);
            }
            using Clock = std::chrono::steady_clock;
            std::atomic<bool> done{false};
            std::atomic<bool> blocked{false};
            // When the read in progress started (its clock count), or none: a read that lasts
            // seconds waits on the FIFO, however slowly a busy machine runs the others.
            std::atomic<Clock::rep> readingSince{0};
            std::thread racer([&] {
                for (unsigned turn = 1; !done; ++turn) {
                    ::renameat2(AT_FDCWD, target.c_str(), AT_FDCWD, decoy.c_str(), RENAME_EXCHANGE);
                    // After an even number of swaps the shared file is in place again: resting then
                    // lets some reads find it, however the threads are scheduled (a racer on a
                    // processor of its own otherwise spoils every read).
                    if (turn % 64 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    const Clock::duration since(readingSince.load());
                    if (since.count() != 0 && Clock::now() - Clock::time_point(since) > std::chrono::seconds(20)) {
                        blocked = true;
                        break;
                    }
                }
                // A read still waiting on the FIFO is let go: a writer comes and goes at once.
                while (!done) {
                    for (const std::string& name : {target, decoy}) {
                        const int writer = ::open(name.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                        if (writer >= 0) ::close(writer);
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            });
            int read = 0;
            int foreign = 0;
            // On a busy machine the racer can win many turns in a row: the reads go on until one got
            // the shared file, within a bound.
            for (int attempt = 0; attempt < 150 || (read == 0 && attempt < 3000); ++attempt) {
                readingSince = Clock::now().time_since_epoch().count();
                HGLOBAL dib = LoadImageFile(target, "", ErrorModeSilent, false, true, created, kind);
                readingSince = 0;
                if (dib == nullptr) continue;
                ++read;
                if (DibPixels(dib) != sharedPixels) ++foreign;
                GlobalFree(dib);
            }
            done = true;
            racer.join();
            EXPECT_EQ(0, foreign) << "of " << read << " files read";
            EXPECT_FALSE(blocked);
            EXPECT_LT(0, read) << "the shared file itself is read";
        }
    }
}

TEST_F(ImageFileImportTest, TheDialogIsSetUpFromTheLastExtension)
{
    host->FileChoice.reset();
    std::string start = "/start";
    struct Case {
        std::optional<std::string> last;
        const char* given;
        int32_t index;
    };
    // Until a type was picked, every type a reader takes.
    const Case cases[] = {{std::nullopt, "", 2}, {"PNG", "", 6}, {"*", "", 1}, {"", "", 2},
                          {"jpg", "dic", 7}, {"bmp", "TIFF", 5}, {"bmp", "xyz", 9}, {"bmp", "pic", 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        host->LastImportExt = c.last;
        ImportXrayImageFile(*host, start, c.given);
        EXPECT_EQ(c.index, host->DialogFilterIndex);
    }
    EXPECT_EQ("Import image from disk", host->DialogTitle);
    EXPECT_EQ("/roots/xrayimport", host->DialogRoot);
    EXPECT_EQ("/start", host->DialogFolder);
    EXPECT_EQ(0u, host->DialogFilter.find("All file types|*.*|Known file types|*.bmp;"));
    EXPECT_EQ(0, patient.Photos.Count());
}

// The dialog offers only what a reader takes: a file of every offered pattern reaches its reader
// (which may find it damaged) instead of being refused as an unsupported format.
TEST_F(ImageFileImportTest, EveryOfferedFileTypeHasAReader)
{
    const std::string filter = ImportFileFilter();
    std::vector<std::string> fields;
    for (size_t start = 0;;) {
        const size_t bar = filter.find('|', start);
        fields.push_back(filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    ASSERT_EQ(0u, fields.size() % 2) << filter;
    int offered = 0;
    for (size_t i = 1; i < fields.size(); i += 2) {
        for (size_t start = 0; start <= fields[i].size();) {
            const size_t semicolon = std::min(fields[i].find(';', start), fields[i].size());
            const std::string pattern = fields[i].substr(start, semicolon - start);
            start = semicolon + 1;
            if (pattern == "*.*") continue;
            SCOPED_TRACE(pattern);
            ASSERT_EQ(0u, pattern.rfind("*.", 0));
            ++offered;
            const std::string file = folder.WriteFile("damaged" + pattern.substr(1), std::string(300, 'x'));
            TDateTime created = 0;
            int32_t kind = 0;
            try {
                if (HGLOBAL data = LoadImageFile(file, "", 2, false, false, created, kind)) GlobalFree(data);
            } catch (const std::exception& error) {
                EXPECT_EQ(std::string::npos, std::string(error.what()).find("Unsupported file Format")) << error.what();
            }
        }
    }
    EXPECT_EQ(21, offered) << filter;
}

}  // namespace
}  // namespace orbenta::imagetest
