// Enhanced metafiles built here record by record (MS-EMF) and rendered into image data: the
// picture's physical size at the requested resolution, the drawn shapes where the records put
// them, and the failures of data that is not a metafile.
#include "imaging/ui/MetafileImage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QGuiApplication>
#include <QImage>
#include <QXmlStreamReader>

#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "foundation/values/HvxMemoryIntf.h"
#include "imaging/core/ImageData.h"
#include "imaging/core/ImageWrappers.h"
#include "imaging/formats/SmallFormats.h"
#include "imaging/tests/ImageDataTestSupport.h"
#include "imaging/ui/EmfToSvg.h"
#include "platform/rtl/Streams.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

using testing_support::MessageOf;
using testing_support::TTempFolder;

class TEmf {
public:
    // A reference device of 100 dots per inch; the frame is width x height hundredths of a mm.
    TEmf(int32_t frameWidth, int32_t frameHeight)
    {
        Record(1, {0, 0, frameWidth * 100 / 2540 - 1, frameHeight * 100 / 2540 - 1,  // bounds, device pixels
                   0, 0, frameWidth, frameHeight,                                    // frame
                   0x464D4520, 0x10000, 0 /* bytes */, 0 /* records */, 2 /* handles, reserved */,
                   0, 0, 0 /* description, palette */, 1000, 1000, 254, 254 /* device: pixels, mm */});
    }
    // A solid brush of colour 0x00BBGGRR selected, no pen, and a filled rectangle in device
    // pixels of the reference device.
    TEmf& FilledRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colour)
    {
        Record(39, {1, 0, static_cast<int32_t>(colour), 0});  // EMR_CREATEBRUSHINDIRECT
        Record(37, {1});                                      // EMR_SELECTOBJECT
        Record(37, {static_cast<int32_t>(0x80000008)});       // EMR_SELECTOBJECT: NULL_PEN
        Record(43, {left, top, right, bottom});               // EMR_RECTANGLE
        return *this;
    }
    // EMR_EXTTEXTOUTW: the UTF-16 text at (x, y) in device pixels, in the default font.
    TEmf& Text(int32_t x, int32_t y, const std::u16string& text)
    {
        return TextRecord(84, x, y, std::string(reinterpret_cast<const char*>(text.data()), 2 * text.size()),
                          static_cast<int32_t>(text.size()));
    }
    // EMR_EXTTEXTOUTA: the same with 8-bit characters, followed by a zero byte.
    TEmf& Text8(int32_t x, int32_t y, const std::string& text)
    {
        return TextRecord(83, x, y, text + '\0', static_cast<int32_t>(text.size()));
    }
    // EMR_GDICOMMENT of count 32-bit words: real metafiles are rarely as short as these, and the
    // format detection looks at 256 bytes.
    TEmf& Comment(int32_t count)
    {
        std::vector<int32_t> fields(static_cast<size_t>(count) + 1, 0);
        fields[0] = 4 * count;
        Record(70, fields);
        return *this;
    }
    std::string Bytes()
    {
        std::string out = bytes_;
        std::string eof;
        Put(eof, {14, 20, 0, 16, 20});  // EMR_EOF
        out += eof;
        const int32_t size = static_cast<int32_t>(out.size());
        const int32_t records = records_ + 1;
        std::memcpy(out.data() + 48, &size, 4);
        std::memcpy(out.data() + 52, &records, 4);
        return out;
    }

private:
    TEmf& TextRecord(int32_t type, int32_t x, int32_t y, const std::string& bytes, int32_t chars)
    {
        constexpr int32_t fixedBytes = 76;  // up to the text: header, bounds, scales, EMRTEXT
        const auto textWords = static_cast<int32_t>((bytes.size() + 3) / 4);
        std::vector<int32_t> fields = {0, 0, 0, 0, 1 /* GM_COMPATIBLE */, 0, 0, x, y, chars, fixedBytes,
                                       0, 0, 0, 0, 0, fixedBytes + 4 * textWords};
        std::vector<int32_t> words(static_cast<size_t>(textWords), 0);
        std::memcpy(words.data(), bytes.data(), bytes.size());
        fields.insert(fields.end(), words.begin(), words.end());
        fields.insert(fields.end(), static_cast<size_t>(chars), 10);  // advance of each character
        Record(type, fields);
        return *this;
    }
    static void Put(std::string& out, const std::vector<int32_t>& values)
    {
        for (int32_t v : values) out.append(reinterpret_cast<const char*>(&v), 4);
    }
    void Record(int32_t type, const std::vector<int32_t>& fields)
    {
        std::vector<int32_t> all = {type, static_cast<int32_t>(8 + 4 * fields.size())};
        all.insert(all.end(), fields.begin(), fields.end());
        Put(bytes_, all);
        ++records_;
    }

    std::string bytes_;
    int32_t records_ = 0;
};

class MetafileImageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "imaging_ui_tests";
        static char* argv[] = {name, nullptr};
        if (QGuiApplication::instance() == nullptr) new QGuiApplication(argc, argv);
    }

    static std::unique_ptr<TImageData> Render(const std::string& bytes, int32_t dpi)
    {
        TMemoryStream stream;
        stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        stream.SetPosition(0);
        auto image = TImageData::Create(false);
        LoadFromMetafileStream(*image, stream, dpi);
        return image;
    }
};

// Colour (blue, green, red) of pixel (x, y), y counted from the top of the picture.
std::vector<int> ColourAt(IHvxMemoryIpp* buffer, int x, int y)
{
    const int row = buffer->GetDimensions().Y - 1 - y;
    return {testing::SampleAt(buffer, x, row, 0), testing::SampleAt(buffer, x, row, 1),
            testing::SampleAt(buffer, x, row, 2)};
}

TEST_F(MetafileImageTest, RendersThePhysicalSizeAtTheRequestedResolution)
{
    // One inch by half an inch; a red rectangle on the right half of the picture.
    const std::string emf = TEmf(2540, 1270).FilledRectangle(50, 0, 100, 50, 0x000000FF).Bytes();
    auto image = Render(emf, 300);
    IntfPtr<IHvxMemoryIpp> buffer = image->GetIppBuffer();
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->GetPixelFormat(), IppFormat8uC3);
    EXPECT_EQ(buffer->GetDimensions().X, 300);
    EXPECT_EQ(buffer->GetDimensions().Y, 150);
    EXPECT_NEAR(image->GetCore().GetImageRes().X, 84.6666, 1e-3);
    EXPECT_NEAR(image->GetCore().GetImageRes().Y, 84.6666, 1e-3);
    // Blue, green, red: white where nothing is drawn, red inside the rectangle.
    EXPECT_EQ(ColourAt(buffer.get(), 40, 75), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(ColourAt(buffer.get(), 260, 75), (std::vector<int>{0, 0, 255}));

    EXPECT_EQ(Render(emf, 100)->GetIppBuffer()->GetDimensions().X, 100);
}

TEST_F(MetafileImageTest, DataThatIsNoMetafileFails)
{
    std::string notEmf = TEmf(2540, 1270).Bytes();
    notEmf[41] = 'X';
    EXPECT_EQ(MessageOf([&] { Render(notEmf, 200); }), "LoadFromMetafileStream: the data is not an enhanced metafile");
    EXPECT_EQ(MessageOf([&] { Render("short", 200); }), "LoadFromMetafileStream: the data is not an enhanced metafile");
    EXPECT_EQ(MessageOf([&] { Render(TEmf(0, 1270).Bytes(), 200); }).find("LoadFromMetafileStream: the metafile has no"),
              0u);
    EXPECT_EQ(MessageOf([&] { Render(TEmf(2540, 1270).Bytes(), 0); }), "LoadFromMetafileStream: invalid resolution 0");
}

// A DSEMF page and a plain metafile reach the renderer through the image data's detection.
TEST_F(MetafileImageTest, InstalledAsTheImageDataMetafileLoader)
{
    const TImageDataLoaders saved = ImageDataLoaders();
    InstallSmallFormatImageDataLoaders();
    InstallMetafileImageDataLoader();
    const std::string emf = TEmf(2540, 2540).Comment(64).FilledRectangle(0, 0, 100, 100, 0x0000FF00).Bytes();
    const std::string page =
        "***DSEMF***|PAGENR=1|PAGECOUNT=1|PAGEWIDTH=25.4|PAGEHEIGHT=25.4|PORTRAIT=1|XDPI=300|YDPI=300|EMFSIZE=" +
        std::to_string(emf.size()) + "|" + emf;
    for (const std::string& bytes : {emf, page}) {
        auto image = TImageData::Create(false);
        image->MetafileDpi = 50;
        image->LoadFromMemory(bytes.data(), static_cast<int64_t>(bytes.size()));
        IntfPtr<IHvxMemoryIpp> buffer = image->GetIppBuffer();
        ASSERT_TRUE(buffer);
        EXPECT_EQ(buffer->GetDimensions().X, 50);
        EXPECT_EQ(ColourAt(buffer.get(), 25, 25), (std::vector<int>{0, 255, 0}));
    }
    ImageDataLoaders() = saved;
}

}  // namespace
}  // namespace orbenta

namespace orbenta {
namespace {

std::u16string Utf16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// A metafile text that, copied into the converter's CDATA section unchanged, ends the section and
// adds an <image> of the named file over the whole picture.
std::u16string ImageInjection(const std::string& path)
{
    return Utf16("]]></text><image xlink:href=\"" + path +
                 "\" x=\"0\" y=\"0\" width=\"5000\" height=\"5000\" preserveAspectRatio=\"none\"/><text><![CDATA[");
}

int RedPixels(const IntfPtr<IHvxMemoryIpp>& buffer)
{
    int red = 0;
    const auto size = buffer->GetDimensions();
    for (int y = 0; y < size.Y; y += 2)
        for (int x = 0; x < size.X; x += 2)
            if (ColourAt(buffer.get(), x, y) == std::vector<int>{0, 0, 255}) ++red;
    return red;
}

// An import of a metafile saved under a picture's name ("xray.bmp") reads it through the image
// data's content detection, as here. Its texts are drawn as texts: they never make the renderer
// read another file (a FIFO there would block it for good).
TEST_F(MetafileImageTest, TextsNeverBringInOtherFiles)
{
    TTempFolder folder("metafile-text");
    QImage secret(4, 4, QImage::Format_RGB888);
    secret.fill(Qt::red);
    const std::string secretPath = folder.PathOf("secret.png");
    ASSERT_TRUE(secret.save(QString::fromStdString(secretPath), "PNG"));
    const std::string fifoPath = folder.PathOf("fifo.png");
    ASSERT_EQ(mkfifo(fifoPath.c_str(), 0600), 0);

    const TImageDataLoaders saved = ImageDataLoaders();
    InstallMetafileImageDataLoader();
    for (const std::string& target : {secretPath, fifoPath}) {
        SCOPED_TRACE(target);
        const std::string file =
            folder.WriteFile("xray.bmp", TEmf(2540, 2540).Comment(64).Text(5, 50, ImageInjection(target)).Bytes());
        TIppImage image;
        image.LoadFromFile(file, 0, -1, false, false);
        IntfPtr<IHvxMemoryIpp> buffer = image.GetIppBuffer();
        ASSERT_TRUE(buffer);
        EXPECT_EQ(RedPixels(buffer), 0);
    }
    ImageDataLoaders() = saved;
}

// The converter writes each text into a CDATA section: one holding "]]>" reads back as written,
// in wide and in 8-bit texts, and the metafile is drawn.
TEST_F(MetafileImageTest, TextsHoldingTheEndOfACdataSectionReadBackAsWritten)
{
    const std::string text = "a]]>b ]]]>]]>";
    for (const std::string& emf : {TEmf(2540, 1270).Text(5, 20, Utf16(text)).Bytes(),
                                   TEmf(2540, 1270).Text8(5, 20, text).Bytes()}) {
        const std::string svg = ConvertEmfToSvg(std::span(reinterpret_cast<const uint8_t*>(emf.data()), emf.size()),
                                                100, 50);
        QXmlStreamReader reader(QByteArray::fromStdString(svg));
        std::vector<std::string> texts;
        while (!reader.atEnd()) {
            reader.readNext();
            if (reader.isStartElement() && reader.name() == QLatin1String("text"))
                texts.push_back(reader.readElementText().toStdString());
        }
        EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
        EXPECT_EQ(texts, std::vector<std::string>{text});
        EXPECT_EQ(Render(emf, 100)->GetIppBuffer()->GetDimensions().X, 100);
    }
}

}  // namespace
}  // namespace orbenta
