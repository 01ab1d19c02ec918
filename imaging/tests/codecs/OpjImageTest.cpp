/*
 * Checks JPEG 2000 coding against the opj_compress and opj_decompress tools, and the colour
 * conversions against values worked out by hand. In the coding tests, samples in RGB order go into
 * a raw image, through the encoder into a byte vector, then through the tool or our decoder back
 * into samples that must match. The conversion tests skip the codestream: they build an
 * opj_image_t directly and convert it in place. Outside the tests of the unloaded state, the
 * function table has to be loaded before a stream or image uses it. Failures are checked by the
 * exact text of EOpenJp2Error, so rewording a message means changing these tests as well.
 */
#include "imaging/codecs/OpjImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "imaging/codecs/OpenJp2Functions.h"
#include "imaging/codecs/OpenJpeg2000Utils.h"
#include "imaging/tests/CodecTestSupport.h"
#include "platform/rtl/Streams.h"

namespace orbenta {
namespace {

using testing::ReadBytes;
using testing::ReadPnm;
using testing::RunTool;
using testing::TPnm;
using testing::TScratchDir;
using testing::WriteBytes;
using testing::WritePnm;

// Round-trip fixture: Fill and Samples translate between RGB sample vectors and raw images, Encode
// and Decode between raw images and bytes. Fill and Samples must stay exact inverses for one and
// three channels, or each comparison of decoded samples fails.
class OpjImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT leaves SetUp at once and gtest then skips the test body, so a machine
        // without the tool gets this message instead of a string of later failures.
        ASSERT_TRUE(testing::ToolExists("opj_decompress")) << "opj_decompress (libopenjp2-tools) is needed";
        functions_.Load();
    }

    // A raw image holding the samples (top row first, RGB samples stored as BGR).
    static void Fill(TOpjRawImageEx& raw, int width, int height, int channels, int bits,
                     const std::vector<uint16_t>& samples)
    {
        // Allocate takes the bits before the channels, the reverse of Fill's own parameters; both
        // are int, so the compiler would not notice a swap.
        raw.Allocate(width, height, bits, channels);
        for (int y = 0; y < height; ++y) {
            // Rows are found through RowStride, counted in bytes, because a row may be longer than
            // width x channels samples.
            auto* row = static_cast<uint8_t*>(raw.Data()) + static_cast<size_t>(y) * raw.RowStride();
            for (int x = 0; x < width; ++x) {
                for (int c = 0; c < channels; ++c) {
                    const uint16_t v = samples[(static_cast<size_t>(y) * width + x) * channels + c];
                    // Red, c = 0, goes to slot 2 and blue, c = 2, to slot 0; green and a single
                    // gray channel keep their place.
                    const int slot = channels == 3 ? 2 - c : c;
                    if (bits == 8) {
                        row[x * channels + slot] = static_cast<uint8_t>(v);
                    } else {
                        // The cast comes before the index, so the index counts 16-bit samples and
                        // not bytes. Values are stored unscaled: 4095 stays 4095.
                        reinterpret_cast<uint16_t*>(row)[x * channels + slot] = v;
                    }
                }
            }
        }
    }

    // Samples of a decoded raw image in RGB order.
    static std::vector<uint16_t> Samples(TOpjRawImageEx& raw)
    {
        std::vector<uint16_t> s;
        const int channels = raw.ChannelCount();
        for (int y = 0; y < raw.Height(); ++y) {
            const auto* row = static_cast<const uint8_t*>(raw.Data()) + static_cast<size_t>(y) * raw.RowStride();
            for (int x = 0; x < raw.Width(); ++x) {
                for (int c = 0; c < channels; ++c) {
                    // Undoes the swap of Fill. With four channels only the first three are
                    // reversed and the fourth, at slot 3, stays last.
                    const int slot = channels >= 3 && c < 3 ? 2 - c : c;
                    s.push_back(raw.BitsPerChannel() == 8 ? row[x * channels + slot]
                                                          : reinterpret_cast<const uint16_t*>(row)[x * channels + slot]);
                }
            }
        }
        return s;
    }

    // Lossless coding as the compression helpers ask for it.
    static opj_cparameters_t LosslessParameters(int codFormat)
    {
        opj_cparameters_t p;
        // This call resets the whole structure, so it has to come before the fields set below.
        opj_set_default_encoder_parameters(&p);
        p.cod_format = codFormat;
        // Six resolutions mean five halvings, rounded up: a 67 x 45 image goes down to 3 x 2.
        p.numresolution = 6;
        // 255 does not fit a signed char, hence the explicit cast; where char is signed the field
        // holds -1, the same bit pattern.
        p.tcp_mct = static_cast<char>(255);
        return p;
    }

    // Returns the coded bytes of the raw image; an encoder error passes through to the caller as
    // an exception.
    std::vector<uint8_t> Encode(TOpjRawImage& raw, opj_cparameters_t parameters)
    {
        auto* memory = new TMemoryStream;
        // The stream object owns the memory stream and frees it when it goes out of scope. The
        // bytes are therefore copied into the result while it still exists: the returned vector is
        // built before the locals are destroyed.
        TOpenjp2Stream stream(functions_, 1 << 20, false, true, memory);
        TOpjImage image(functions_);
        image.Encode(stream, raw, parameters);
        const auto* p = static_cast<const uint8_t*>(memory->Memory());
        return {p, p + memory->Size()};
    }

    // With the default of -1 the format follows the signature: 1 for a JP2 file, 0 for a bare
    // codestream. An explicit value is passed on unchecked, which lets the failure tests ask for a
    // wrong or an invalid format.
    void Decode(const std::vector<uint8_t>& bytes, TOpjRawImage& raw, int decodFormat = -1)
    {
        opj_dparameters_t parameters;
        // Zero also matters for the fields not set here: cp_reduce and cp_layer at 0 ask for full
        // resolution and all quality layers.
        std::memset(&parameters, 0, sizeof(parameters));
        parameters.decod_format =
            decodFormat >= 0 ? decodFormat : (IsJp2Signature(bytes.data(), static_cast<int64_t>(bytes.size())) ? 1 : 0);
        auto* memory = new TMemoryStream;
        memory->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        // Writing left the position at the end; without the step back the decoder would find no
        // data.
        memory->SetPosition(0);
        TOpenjp2Stream stream(functions_, 1 << 20, true, true, memory);
        TOpjImage image(functions_);
        image.Decode(stream, raw, parameters);
    }

    // Loaded once in SetUp and shared by the streams and images that Encode and Decode create.
    TOpenJp2FunctionsDll functions_;
    TScratchDir dir_;
};

// Lossless coding of each raw format decodes bit-exact with opj_decompress and with our decoder.
TEST_F(OpjImageTest, LosslessEncodingDecodesBitExactWithOpjDecompress)
{
    struct Case {
        const char* name;
        int channels, bits, maxValue, codFormat;
        const char* extension;
    };
    // The 12-bit case uses 16-bit storage with values up to 4095, so it fails if a coder stretches
    // the values to the full 16-bit range.
    const Case cases[] = {
        {"8-bit gray J2K", 1, 8, 255, 0, "j2k"},
        {"16-bit gray J2K", 1, 16, 65535, 0, "j2k"},
        {"12-bit values in 16 bits, JP2", 1, 16, 4095, 1, "jp2"},
        {"8-bit BGR J2K", 3, 8, 255, 0, "j2k"},
        {"8-bit BGR JP2", 3, 8, 255, 1, "jp2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Odd sizes make the wavelet halvings uneven: 67 splits into 34 and 33, 45 into 23 and 22.
        const int width = 67, height = 45;
        const std::vector<uint16_t> samples = testing::SyntheticSamples(width, height, c.channels, c.maxValue);
        TOpjRawImageEx raw;
        Fill(raw, width, height, c.channels, c.bits, samples);
        const std::vector<uint8_t> bytes = Encode(raw, LosslessParameters(c.codFormat));
        EXPECT_EQ(c.codFormat == 1, IsJp2Signature(bytes.data(), static_cast<int64_t>(bytes.size())));

        // opj_decompress chooses its formats by file extension, so the names must fit the data:
        // pgm for gray, ppm for colour.
        const std::string in = dir_.File(std::string("ours.") + c.extension);
        const std::string out = dir_.File(c.channels == 1 ? "theirs.pgm" : "theirs.ppm");
        WriteBytes(in, bytes.data(), bytes.size());
        ASSERT_EQ(0, RunTool({"opj_decompress", "-i", in, "-o", out}));
        const TPnm theirs = ReadPnm(out);
        EXPECT_EQ(width, theirs.Width);
        EXPECT_EQ(height, theirs.Height);
        EXPECT_TRUE(samples == theirs.Samples);

        // Left without a size on purpose: Decode has to set dimensions, depth and channels from
        // the file.
        TOpjRawImageEx decoded;
        Decode(bytes, decoded);
        EXPECT_EQ(c.bits, decoded.BitsPerChannel());
        // Equal vectors also need equal lengths, 67 x 45 x 3 = 9045 samples for colour, so a wrong
        // size or channel count fails here too.
        EXPECT_TRUE(samples == Samples(decoded));
    }
}

// Files of the reference encoder: sRGB from a PPM, and sYCC 4:2:0 with even and odd origins,
// converted as opj_decompress converts them. Where the odd origin leaves the first column or
// row without chroma, our conversion takes neutral chroma (gray).
TEST_F(OpjImageTest, ReferenceEncoderFilesDecodeWithTheColourConversions)
{
    // SetUp looks for opj_decompress only, so a test that also encodes with the reference tool
    // checks for that one itself.
    ASSERT_TRUE(testing::ToolExists("opj_compress"));
    const int width = 37, height = 23;
    {
        SCOPED_TRACE("sRGB from a PPM");
        const std::vector<uint16_t> samples = testing::SyntheticSamples(width, height, 3, 255);
        WritePnm(dir_.File("in.ppm"), width, height, 3, 255, samples);
        // Given no rate or quality option, opj_compress codes losslessly; that is what allows the
        // exact comparison below.
        ASSERT_EQ(0, RunTool({"opj_compress", "-i", dir_.File("in.ppm"), "-o", dir_.File("rgb.jp2"), "-n", "3"}));
        TOpjRawImageEx decoded;
        Decode(ReadBytes(dir_.File("rgb.jp2")), decoded);
        EXPECT_TRUE(samples == Samples(decoded));
    }
    // Raw planes: luma, then the two half-size chroma planes.
    std::vector<uint8_t> planes;
    // The luma plane is kept apart from the chroma because it also serves as the expected value of
    // the gray pixels further down.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) planes.push_back(static_cast<uint8_t>((x * 7 + y * 3) % 256));
    }
    struct Case {
        const char* name;
        const char* origin;
        bool oddX, oddY;
    };
    for (const Case& c : {Case{"even origin", "0,0", false, false}, Case{"odd origin", "1,1", true, true},
                          Case{"odd x only", "3,0", true, false}}) {
        SCOPED_TRACE(c.name);
        // The raw input holds ceil(size / 2) chroma samples whatever the origin.
        const int cw = (width + 1) / 2;
        const int ch = (height + 1) / 2;
        std::vector<uint8_t> raw = planes;
        for (int k = 0; k < 2; ++k) {
            for (int y = 0; y < ch; ++y) {
                // The values stay within a byte: the largest is 90 + 60 + 18 x 3 + 11 = 215. The
                // two planes differ, so mixed-up chroma components would show.
                for (int x = 0; x < cw; ++x) raw.push_back(static_cast<uint8_t>(90 + k * 60 + x * 3 + y));
            }
        }
        WriteBytes(dir_.File("in.raw"), raw.data(), raw.size());
        const std::string file = dir_.File("sycc.jp2");
        // The -F text repeats the 37 x 23 size, with three unsigned 8-bit components and chroma at
        // 2 x 2 steps. It must be changed together with width and height.
        ASSERT_EQ(0, RunTool({"opj_compress", "-i", dir_.File("in.raw"), "-o", file, "-F",
                              "37,23,3,8,u@1x1:2x2:2x2", "-n", "3", "-d", c.origin}));
        ASSERT_EQ(0, RunTool({"opj_decompress", "-i", file, "-o", dir_.File("sycc.ppm")}));
        const TPnm theirs = ReadPnm(dir_.File("sycc.ppm"));

        TOpjRawImageEx decoded;
        Decode(ReadBytes(file), decoded);
        // Fatal checks, since the loops below index the samples by the expected size.
        ASSERT_EQ(width, decoded.Width());
        ASSERT_EQ(height, decoded.Height());
        const std::vector<uint16_t> ours = Samples(decoded);
        int compared = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // At x origin 1 the first chroma sample lies at grid position 2, and at origin 3
                // it lies at 4. Image column 0 sits just before it in both cases and has no chroma
                // of its own; rows follow the same rule.
                const bool noChroma = (c.oddX && x == 0) || (c.oddY && y == 0);
                for (int k = 0; k < 3; ++k) {
                    const uint16_t v = ours[(static_cast<size_t>(y) * width + x) * 3 + k];
                    if (noChroma) {
                        // Neutral chroma adds nothing to the luma, so R, G and B all equal it.
                        EXPECT_EQ(planes[static_cast<size_t>(y) * width + x], v) << x << "," << y;
                    } else {
                        EXPECT_EQ(theirs.At(x, y, k), v) << x << "," << y << " channel " << k;
                        ++compared;
                    }
                }
            }
        }
        // Guards against a comparison that skips nearly everything. Even with both edges left out,
        // 36 x 22 x 3 = 2376 values are compared, above the bound of 1800.
        EXPECT_GT(compared, 3 * 30 * 20);
    }
}

// The message must describe the rejected layout, both when a decoded file has no matching raw
// format and when a raw image cannot be encoded.
TEST_F(OpjImageTest, UnsupportedRawFormatsNameChannelsBitsAndOrder)
{
    // 16-bit three channels from a 16-bit PPM.
    ASSERT_TRUE(testing::ToolExists("opj_compress"));
    WritePnm(dir_.File("deep.ppm"), 8, 8, 3, 65535, testing::SyntheticSamples(8, 8, 3, 65535));
    // The file itself is valid, so the error expected below can only concern the raw format and
    // not the codestream.
    ASSERT_EQ(0, RunTool({"opj_compress", "-i", dir_.File("deep.ppm"), "-o", dir_.File("deep.j2k"), "-n", "2"}));
    TOpjRawImageEx raw;
    try {
        Decode(ReadBytes(dir_.File("deep.j2k")), raw);
        FAIL() << "no error";
    } catch (const EOpenJp2Error& e) {
        EXPECT_EQ("Raw image format not supported (ChannelCnt=3, BitsPerChannel=16, AChannelOrder=coBGR)", e.Message);
    }

    // Encoding four channels is not supported either.
    TOpjRawImageEx bgra;
    // Allocating four channels has to work: it stands outside the try block, so an exception here
    // would fail the test.
    bgra.Allocate(4, 4, 8, 4);
    try {
        Encode(bgra, LosslessParameters(0));
        FAIL() << "no error";
    } catch (const EOpenJp2Error& e) {
        EXPECT_EQ("Raw image format not supported (ChannelCnt=4, BitsPerChannel=8, AChannelOrder=coBgra)", e.Message);
    }
}

TEST_F(OpjImageTest, FormatAndStreamFailures)
{
    TOpjRawImageEx raw;
    Fill(raw, 64, 64, 1, 8, testing::SyntheticSamples(64, 64, 1, 255));
    // One valid codestream serves the cases below; each spoils either the bytes or the requested
    // format.
    const std::vector<uint8_t> good = Encode(raw, LosslessParameters(0));
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int decodFormat;
        const char* message;
    };
    const Case cases[] = {
        {"invalid format", good, 5, "decompress format is not set or invalid (5)"},
        {"not a codestream", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0, "failed to read the header"},
        {"J2K read as JP2", good, 1, "failed to read the header"},
        // Cut inside the header: the stream reports its end instead of looping.
        {"truncated header", std::vector<uint8_t>(good.begin(), good.begin() + 30), 0, "failed to read the header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TOpjRawImageEx decoded;
        try {
            Decode(c.bytes, decoded, c.decodFormat);
            // FAIL returns from the whole test, so the cases after a missing error are not run.
            FAIL() << "no error";
        } catch (const EOpenJp2Error& e) {
            EXPECT_EQ(c.message, e.Message);
        }
    }
    // A codestream cut in its data: OpenJPEG decodes what is there or fails; it must not hang.
    TOpjRawImageEx partial;
    // Both outcomes are accepted, a partial image or EOpenJp2Error; an exception of another type
    // still fails the test.
    try {
        Decode(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2)), partial);
    } catch (const EOpenJp2Error&) {
    }

    opj_cparameters_t bad = LosslessParameters(7);
    try {
        Encode(raw, bad);
        FAIL() << "no error";
    } catch (const EOpenJp2Error& e) {
        EXPECT_EQ("compress format is not set or invalid (7)", e.Message);
    }
}

TEST_F(OpjImageTest, MessagesReachTheEvents)
{
    std::vector<std::string> errors;
    auto* memory = new TMemoryStream;
    // FF 4F and FF 51 are the start-of-codestream and image-size markers, which bring the parser
    // to the nonsense that follows. The g ends the last hex escape; a text starting with a to f
    // would be taken into it. The length is 4 + 8 = 12 bytes.
    memory->WriteBuffer("\xFF\x4F\xFF\x51garbage!", 12);
    memory->SetPosition(0);
    TOpenjp2Stream stream(functions_, 1 << 20, true, true, memory);
    TOpjImage image(functions_);
    TObject* sender = nullptr;
    // Has to be attached before Decode, because the messages arrive while it runs.
    image.OnError = [&](TObject* s, const std::string& m) {
        sender = s;
        errors.push_back(m);
    };
    opj_dparameters_t parameters;
    std::memset(&parameters, 0, sizeof(parameters));
    TOpjRawImageEx raw;
    EXPECT_THROW(image.Decode(stream, raw, parameters), EOpenJp2Error);
    // Fatal, as front() below must not be called on an empty vector.
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(&image, sender);
    // OpenJPEG ends its messages with a line break; the event must deliver them without it.
    EXPECT_NE('\n', errors.front().back());
}

TEST(OpenJp2FunctionsTest, OperationsNeedTheLibraryLoaded)
{
    TOpenJp2FunctionsDll functions;
    EXPECT_FALSE(functions.IsLoaded());
    try {
        // An unbound function has to raise an error that names the library rather than jump
        // through an empty pointer.
        functions.opj_get_num_cpus();
        FAIL() << "no error";
    } catch (const EOpenJp2Error& e) {
        EXPECT_EQ("libopenjp2.so.7 is not loaded", e.Message);
    }
    functions.Load();
    EXPECT_TRUE(functions.IsLoaded());
    EXPECT_GE(functions.opj_get_num_cpus(), 1);
    functions.Unload();
    // Unload must also undo the bindings, so that a call throws instead of entering code that is
    // no longer mapped.
    EXPECT_THROW(functions.opj_has_thread_support(), EOpenJp2Error);
    functions.Load();  // a second load after an unload binds again
    EXPECT_TRUE(functions.IsLoaded());
}

// A memory stream that tells when it is freed.
class TWatchedStream : public TMemoryStream {
public:
    explicit TWatchedStream(bool& freed) : freed_(freed) {}
    ~TWatchedStream() override { freed_ = true; }

private:
    // Refers to a flag of the test, which must outlive the stream; a flag inside the object could
    // not be read once it is freed.
    bool& freed_;
};

// When a constructor throws, the destructor of that object does not run, so the adapter has to
// release the owned stream on its failure path.
TEST(OpenJp2FunctionsTest, StreamCreationFailureNamesTheBufferSizeAndFreesAnOwnedStream)
{
    TOpenJp2FunctionsDll functions;
    functions.Load();
    bool freed = false;
    try {
        TOpenjp2Stream stream(functions, 0, true, true, new TWatchedStream(freed));
        FAIL() << "no error";
    } catch (const EOpenJp2Error& e) {
        EXPECT_EQ("Failed to create opj stream with buffersize of 0", e.Message);
    }
    EXPECT_TRUE(freed);
    // Without the library the adapter fails before it has an OpenJPEG stream; what it was given
    // to own is freed all the same.
    functions.Unload();
    freed = false;
    // The buffer size is valid this time, leaving the unloaded library as the cause of the error.
    EXPECT_THROW(TOpenjp2Stream(functions, 1 << 20, true, true, new TWatchedStream(freed)), EOpenJp2Error);
    EXPECT_TRUE(freed);
}

TEST(IsJp2SignatureTest, BoxesAndBrand)
{
    // Offsets for the cases below: first box length at 0 and type at 4, second box length at 12,
    // ftyp at 16, brand at 20 to 23. The data is 32 bytes long.
    const std::vector<uint8_t> jp2 = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A,
                                      0, 0, 0, 20, 'f', 't', 'y', 'p', 'j', 'p', '2', ' ',
                                      0, 0, 0, 0, 'j', 'p', '2', ' '};
    auto with = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> b = jp2;
        b[at] = value;
        return b;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool expected;
    };
    // Lengths are big-endian, so byte 3 alone sets the first box to 7, less than its own 8-byte
    // header, or to 200, past the 32 bytes present. Cutting at 22 leaves only "jp" of the brand,
    // and cutting at 16 leaves the second box its length without a type.
    const Case cases[] = {
        {"JP2 file", jp2, true},
        {"7 bytes", std::vector<uint8_t>(jp2.begin(), jp2.begin() + 7), false},
        {"J2K codestream", {0xFF, 0x4F, 0xFF, 0x51, 0, 0x2F, 0, 0, 0, 0, 0, 0}, false},
        {"signature box shorter than 8", with(3, 7), false},
        {"signature box beyond the data", with(3, 200), false},
        {"other brand", with(22, 'x'), false},
        {"brand cut off", std::vector<uint8_t>(jp2.begin(), jp2.begin() + 22), false},
        {"ftyp header cut off", std::vector<uint8_t>(jp2.begin(), jp2.begin() + 16), false},
        {"wrong second box", with(16, 'x'), false},
        {"brand ended by a zero byte", with(23, 0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, IsJp2Signature(c.bytes.data(), static_cast<int64_t>(c.bytes.size())));
    }
    EXPECT_FALSE(IsJp2Signature(nullptr, 100));
}

// ---- colour conversions on hand-made images ----------------------------------------------------

class OpjColorTest : public ::testing::Test {
protected:
    void SetUp() override { functions_.Load(); }
    void TearDown() override
    {
        // This runs after a failed conversion too, so OpjApplyColorSpace must leave an image that
        // can still be destroyed when it throws.
        if (image_ != nullptr) opj_image_destroy(image_);
    }

    // Components of the given steps over an image of width x height at (x0, y0).
    opj_image_t* Make(int width, int height, const std::vector<std::pair<int, int>>& steps, OPJ_COLOR_SPACE space,
                      int x0 = 0, int y0 = 0, int prec = 8)
    {
        std::vector<opj_image_cmptparm_t> p(steps.size());
        // Zero leaves sgnd at 0, so components are unsigned unless a test sets the flag
        // afterwards.
        std::memset(p.data(), 0, sizeof(opj_image_cmptparm_t) * p.size());
        for (size_t k = 0; k < steps.size(); ++k) {
            const int dx = steps[k].first, dy = steps[k].second;
            p[k].dx = static_cast<OPJ_UINT32>(dx);
            p[k].dy = static_cast<OPJ_UINT32>(dy);
            p[k].x0 = static_cast<OPJ_UINT32>((x0 + dx - 1) / dx);
            p[k].y0 = static_cast<OPJ_UINT32>((y0 + dy - 1) / dy);
            // The size is the difference of two rounded-up edges, not width / dx. For x0 = 1,
            // width = 5 and dx = 2 it is ceil(6 / 2) - ceil(1 / 2) = 3 - 1 = 2 samples.
            p[k].w = static_cast<OPJ_UINT32>((x0 + width + dx - 1) / dx - (x0 + dx - 1) / dx);
            p[k].h = static_cast<OPJ_UINT32>((y0 + height + dy - 1) / dy - (y0 + dy - 1) / dy);
            p[k].prec = static_cast<OPJ_UINT32>(prec);
        }
        // Overwrites image_ without freeing it: a test that needs another image destroys the old
        // one first and calls Make directly after. opj_image_create receives only the components,
        // so the image area is set by hand below.
        image_ = opj_image_create(static_cast<OPJ_UINT32>(p.size()), p.data(), space);
        image_->x0 = static_cast<OPJ_UINT32>(x0);
        image_->y0 = static_cast<OPJ_UINT32>(y0);
        image_->x1 = static_cast<OPJ_UINT32>(x0 + width);
        image_->y1 = static_cast<OPJ_UINT32>(y0 + height);
        return image_;
    }

    static void Set(opj_image_comp_t& c, int value)
    {
        for (size_t i = 0; i < static_cast<size_t>(c.w) * c.h; ++i) c.data[i] = value;
    }

    TOpenJp2FunctionsDll functions_;
    // Owned by the fixture and destroyed in TearDown; tests work on the same pointer through their
    // local img.
    opj_image_t* image_ = nullptr;
};

TEST_F(OpjColorTest, Sycc420WithOddOriginGivesNeutralFirstColumn)
{
    // Origin 1 and width 5 give one column without chroma plus two chroma samples that cover two
    // columns each.
    opj_image_t* img = Make(5, 4, {{1, 1}, {2, 2}, {2, 2}}, OPJ_CLRSPC_SYCC, 1, 0);
    Set(img->comps[0], 100);
    Set(img->comps[1], 128 + 20);  // cb' = 20
    Set(img->comps[2], 128 - 10);  // cr' = -10
    OpjApplyColorSpace(functions_, img);
    EXPECT_EQ(OPJ_CLRSPC_SRGB, img->color_space);
    // The chroma must have been brought up to the full 5 x 4 size, with its steps reset to 1.
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(5u, img->comps[k].w);
        EXPECT_EQ(4u, img->comps[k].h);
        EXPECT_EQ(1u, img->comps[k].dx);
    }
    // First column: gray.
    EXPECT_EQ(100, img->comps[0].data[0]);
    EXPECT_EQ(100, img->comps[1].data[0]);
    EXPECT_EQ(100, img->comps[2].data[0]);
    // Elsewhere: R = 100 + trunc(1.402 x -10) = 86, G = 100 - trunc(0.344 x 20 + 0.714 x -10) = 100,
    // B = 100 + trunc(1.772 x 20) = 135.
    for (int i : {1, 4, 6, 19}) {
        // Row length is 5: indices 1 and 4 are in the first row, 6 is column 1 of the second, 19
        // is the last pixel. Multiples of 5 are the gray column.
        EXPECT_EQ(86, img->comps[0].data[i]);
        EXPECT_EQ(100, img->comps[1].data[i]);
        EXPECT_EQ(135, img->comps[2].data[i]);
    }
}

TEST_F(OpjColorTest, ThreeComponentsWithHalfChromaStayUnconvertedUnlessMarkedSycc)
{
    opj_image_t* img = Make(4, 4, {{1, 1}, {2, 2}, {2, 2}}, OPJ_CLRSPC_UNSPECIFIED);
    // The second component has a vertical step of 2 here, unlike the first one's horizontal step
    // of 1, so the unmarked image is not taken for sYCC.
    OpjApplyColorSpace(functions_, img);
    EXPECT_EQ(OPJ_CLRSPC_UNSPECIFIED, img->color_space);
    EXPECT_EQ(2u, img->comps[1].w);

    // 4:2:2 is detected (first horizontal step equals the second's vertical step).
    opj_image_destroy(image_);
    img = Make(4, 2, {{1, 1}, {2, 1}, {2, 1}}, OPJ_CLRSPC_UNSPECIFIED);
    Set(img->comps[1], 128);
    Set(img->comps[2], 128);
    OpjApplyColorSpace(functions_, img);
    EXPECT_EQ(OPJ_CLRSPC_SRGB, img->color_space);
    EXPECT_EQ(4u, img->comps[2].w);

    // Two components are gray.
    opj_image_destroy(image_);
    // The number of components outweighs the mark: the image claims sRGB but becomes gray.
    img = Make(2, 2, {{1, 1}, {1, 1}}, OPJ_CLRSPC_SRGB);
    OpjApplyColorSpace(functions_, img);
    EXPECT_EQ(OPJ_CLRSPC_GRAY, img->color_space);

    // A layout the sYCC conversion does not know.
    opj_image_destroy(image_);
    img = Make(4, 4, {{1, 1}, {4, 4}, {4, 4}}, OPJ_CLRSPC_SYCC);
    try {
        OpjApplyColorSpace(functions_, img);
        FAIL() << "no error";
    } catch (const EOpenJp2Error& e) {
        EXPECT_EQ("color_sycc_to_rgb can not convert", e.Message);
    }
}

TEST_F(OpjColorTest, CmykWithFiveComponentsKeepsTheFifth)
{
    opj_image_t* img = Make(2, 1, {{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}}, OPJ_CLRSPC_CMYK);
    Set(img->comps[0], 0);    // C
    Set(img->comps[1], 255);  // M
    Set(img->comps[2], 0);    // Y
    Set(img->comps[3], 0);    // K
    Set(img->comps[4], 77);
    // Four inks become three colours, so the component count drops from 5 to 4 and the fifth
    // component moves to index 3.
    OpjApplyColorSpace(functions_, img);
    EXPECT_EQ(4u, img->numcomps);
    EXPECT_EQ(OPJ_CLRSPC_SRGB, img->color_space);
    // No cyan and no black leave red at 255, full magenta takes green to 0, and no yellow leaves
    // blue at 255.
    EXPECT_EQ(255, img->comps[0].data[0]);
    EXPECT_EQ(0, img->comps[1].data[0]);
    EXPECT_EQ(255, img->comps[2].data[0]);
    EXPECT_EQ(77, img->comps[3].data[1]);
    EXPECT_EQ(8u, img->comps[2].prec);

    opj_image_destroy(image_);
    // Black has half the resolution of the other inks, which the conversion refuses.
    img = Make(2, 2, {{1, 1}, {1, 1}, {1, 1}, {2, 2}}, OPJ_CLRSPC_CMYK);
    try {
        OpjApplyColorSpace(functions_, img);
        FAIL() << "no error";
    } catch (const EOpenJp2Error& e) {
        EXPECT_EQ("color_cmyk_to_rgb. cannot convert", e.Message);
    }
}

TEST_F(OpjColorTest, EsyccCentresUnsignedChroma)
{
    opj_image_t* img = Make(1, 1, {{1, 1}, {1, 1}, {1, 1}}, OPJ_CLRSPC_EYCC);
    img->comps[0].data[0] = 100;
    // At 8 bits the neutral value is 2^7 = 128; taken without centring it would tint the pixel
    // instead of giving 100 in all three channels.
    img->comps[1].data[0] = 128;  // unsigned: neutral
    img->comps[2].data[0] = 128;
    OpjApplyColorSpace(functions_, img);
    EXPECT_EQ(100, img->comps[0].data[0]);
    EXPECT_EQ(100, img->comps[1].data[0]);
    EXPECT_EQ(100, img->comps[2].data[0]);

    opj_image_destroy(image_);
    img = Make(1, 1, {{1, 1}, {1, 1}, {1, 1}}, OPJ_CLRSPC_EYCC);
    img->comps[1].sgnd = 1;  // signed chroma is already centred
    img->comps[2].sgnd = 1;
    img->comps[0].data[0] = 100;
    img->comps[1].data[0] = 0;
    img->comps[2].data[0] = 0;
    OpjApplyColorSpace(functions_, img);
    EXPECT_EQ(100, img->comps[2].data[0]);

    opj_image_destroy(image_);
    // Unlike sYCC, this colour space is not converted when the chroma has fewer samples than the
    // luma.
    img = Make(2, 2, {{1, 1}, {2, 2}, {2, 2}}, OPJ_CLRSPC_EYCC);
    EXPECT_THROW(OpjApplyColorSpace(functions_, img), EOpenJp2Error);
}

TEST(OpenJpeg2000UtilsTest, DecompressCopiesTheOverlapAndReportsCodecErrors)
{
    TOpenJpeg2000Utils& utils = OpenJpeg2000Utils();
    // Clears the flag first, so that finding it set further down shows that the decompression call
    // loaded the library itself.
    utils.SetDllLoaded(false);
    EXPECT_FALSE(utils.IsDllLoaded());

    // Encode a 10 x 6 gray image through the raw image path.
    TOpenJp2FunctionsDll functions;
    functions.Load();
    TOpjRawImageEx raw;
    raw.Allocate(10, 6, 8, 1);
    // The single index relies on rows of exactly 10 bytes. The values run from 0 to 59 x 4 = 236
    // and fit a byte without wrapping.
    for (int i = 0; i < 60; ++i) static_cast<uint8_t*>(raw.Data())[i] = static_cast<uint8_t>(i * 4);
    opj_cparameters_t p;
    opj_set_default_encoder_parameters(&p);
    p.cod_format = 0;
    p.numresolution = 3;
    auto* memory = new TMemoryStream;
    {
        TOpenjp2Stream stream(functions, 1 << 20, false, true, memory);
        TOpjImage image(functions);
        image.Encode(stream, raw, p);
        const auto* bytes = static_cast<const uint8_t*>(memory->Memory());
        // A copy, because the coded bytes belong to the memory stream that the adapter owns.
        const std::vector<uint8_t> j2k(bytes, bytes + memory->Size());

        // A destination of 4 rows with a step of 12: 4 rows of 10 bytes arrive, the rest stays.
        std::vector<uint8_t> destination(4 * 12, 0xEE);
        EXPECT_EQ(0, Jpeg2kDecompressOpj(j2k.data(), static_cast<int32_t>(j2k.size()), destination.data(), 12,
                                         IppiSize{10, 4}, 1, 8, 1));
        EXPECT_TRUE(utils.IsDllLoaded());
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 10; ++x) EXPECT_EQ((y * 10 + x) * 4, destination[y * 12 + x]);
            // 0xEE is 238, no multiple of 4 and so no possible sample: a byte written past column
            // 9 could not go unnoticed by holding the fill value.
            EXPECT_EQ(0xEE, destination[y * 12 + 10]);
        }
        // An input of zero bytes counts as success, not as a broken header.
        EXPECT_EQ(0, Jpeg2kDecompressOpj(j2k.data(), 0, destination.data(), 12, IppiSize{10, 4}, 1, 8, 1));
    }

    // The image-size segment claims a length of 4, which includes the length field itself, so only
    // two bytes of content remain and the header cannot be read.
    const std::vector<uint8_t> broken = {0xFF, 0x4F, 0xFF, 0x51, 0, 4, 1, 2};
    std::vector<uint8_t> destination(100);
    try {
        Jpeg2kDecompressOpj(broken.data(), static_cast<int32_t>(broken.size()), destination.data(), 10,
                            IppiSize{10, 10}, 1, 8, 1);
        FAIL() << "no error";
    } catch (const EOpenJp2Error& e) {
        // The fixed text comes first and the details follow in parentheses, so only the start and
        // the closing bracket are compared.
        EXPECT_EQ(0u, e.Message.find("failed to read the header ("));
        EXPECT_EQ(')', e.Message.back());
        EXPECT_FALSE(utils.ErrorText().empty());
    }
    // Has to stay last, since utils refers to the shared object that is released here.
    FreeOpenJpeg2000Utils();
}

}  // namespace
}  // namespace orbenta
