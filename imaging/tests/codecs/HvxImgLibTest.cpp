/*
 * Checks how the image library is bound at run time: loading, unloading, binding on first use,
 * refusing unsuitable builds, and the substitutes used when a build lacks an entry. Tests that
 * need a particular build pick it with UseBuild, trigger the binding through LoadImgLib or a
 * wrapper call, then compare the error text, the reported state or the pixels. The binding is
 * shared by the whole process, so a test that needs a fresh one unloads or switches the build
 * first. The library's path takes part in the outcome, because a v7 in it changes which entries
 * are required.
 */
#include "imaging/codecs/HvxImgLib.h"

#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include <opencv2/imgproc.hpp>

#include "imaging/tests/ImgLibTestSupport.h"
#include "platform/rtl/Exceptions.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::ImgLibFixture;
using testing::ImgLibTestFile;

using testing_support::MessageOf;

bool IsResident(const std::string& file)
{
    // RTLD_NOLOAD gives a handle only for a file already in the process, so asking cannot itself
    // load the library.
    void* handle = dlopen(file.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    // A successful dlopen counts as one more reference even with RTLD_NOLOAD. Without giving it
    // back, the check would keep the library resident after its owner had released it.
    dlclose(handle);
    return true;
}

// Splits at CR LF pairs and keeps empty lines: "A\r\n\r\nB" gives "A", "", "B". The rest after the
// last pair is added even when empty, so the result has at least one element.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2) lines.push_back(text.substr(start, at - start));
    lines.push_back(text.substr(start));
    return lines;
}

// CPUID leaf 0 returns the maker's name in the register order EBX, EDX, ECX, four characters each
// with the first in the lowest byte. A processor without that leaf, or of another architecture,
// counts as not Intel.
bool VendorIsIntel()
{
#if defined(__x86_64__) || defined(__i386__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(0, &a, &b, &c, &d) == 0) return false;
    return b == 0x756e6547 && d == 0x49656e69 && c == 0x6c65746e;  // "Genu" "ineI" "ntel"
#else
    return false;
#endif
}

class HvxImgLibTest : public ImgLibFixture {};

TEST_F(HvxImgLibTest, BindsTheLibraryBesideTheProgram)
{
    LoadImgLib();
    ASSERT_TRUE(ImgLibIsLoaded());

    const auto exe = std::filesystem::read_symlink("/proc/self/exe");
    // Both sides must be in resolved form, since the comparison is of plain strings and a symbolic
    // link in the folder would otherwise make them differ.
    EXPECT_EQ(GetImgLibFileName(), std::filesystem::weakly_canonical(exe.parent_path() / "libHvxImgLibV2.so").string());
    EXPECT_EQ(ImgLibVersion(), 216);
    EXPECT_THAT(ImgLibInfo(), StartsWith("HvxImgLibV2 2.16"));
    // The V7 flag follows the library's path, so a build tree that itself lies under a v7 folder
    // would switch it on here.
    if (!testing::TestTreeHasV7()) {
        EXPECT_FALSE(ImgLibIsV7());
    }

    // At least 8 threads whatever the core count.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    EXPECT_EQ(ImgLibCoreCount(), cores);
    int threads = 0;
    ASSERT_EQ(ippGetNumThreads(&threads), ippStsNoErr);
    EXPECT_EQ(threads, std::max(cores, 8));

}

// KMP_AFFINITY is set to "none" on processors of other makers before main (the environment of a
// test process that was started without it); binding again leaves the environment alone, because
// setenv is unsafe once other threads run.
TEST_F(HvxImgLibTest, AffinityIsSetOnceBeforeMainAndNeverOnRebinding)
{
    const char* affinity = std::getenv("KMP_AFFINITY");
    if (VendorIsIntel()) {
        EXPECT_EQ(affinity, nullptr);
    } else {
        ASSERT_NE(affinity, nullptr);
        EXPECT_STREQ(affinity, "none");
    }
    // A value that the start-up code would not choose: if rebinding wrote the variable again, the
    // last check would no longer read "compact".
    setenv("KMP_AFFINITY", "compact", 1);
    UnloadImgLib();
    LoadImgLib();
    ASSERT_TRUE(ImgLibIsLoaded());
    EXPECT_STREQ(std::getenv("KMP_AFFINITY"), "compact");
}

TEST_F(HvxImgLibTest, WrappersBindAgainAfterUnloading)
{
    LoadImgLib();
    // Read while the library is bound, because unloading empties the name; it is compared again
    // after the second binding.
    const std::string path = GetImgLibFileName();
    UnloadImgLib();
    EXPECT_FALSE(ImgLibIsLoaded());
    EXPECT_EQ(GetImgLibFileName(), "");
    EXPECT_FALSE(IsResident(path));

    int step = 0;
    // There is no LoadImgLib call before this one: the wrapper itself has to notice that nothing
    // is bound and load the library.
    Ipp8u* pixels = ippiMalloc_8u_C1(10, 3, &step);
    ASSERT_NE(pixels, nullptr);
    // The step is the bytes from one row to the next. Ten one-byte pixels need at least 10, and
    // alignment may add padding.
    EXPECT_GE(step, 10);
    EXPECT_TRUE(ImgLibIsLoaded());
    EXPECT_EQ(GetImgLibFileName(), path);
    ippiFree(pixels);
}

TEST_F(HvxImgLibTest, ConcurrentFirstCallsSeeTheWholeBinding)
{
    // Threads that reach an unbound library together: one binds, the others wait for all of it.
    for (int round = 0; round < 5; ++round) {
        // Each round starts unbound, so all eight threads compete for a first binding again and
        // not just in round 0.
        UnloadImgLib();
        std::atomic<int> waiting{8};
        std::atomic<int> failures{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([&] {
                // Start gate: each thread counts itself in and spins until the eighth has arrived,
                // so that the first calls overlap as closely as possible.
                --waiting;
                while (waiting.load() > 0) {
                }
                try {
                    int step = 0;
                    Ipp8u* pixels = ippiMalloc_8u_C1(4, 4, &step);
                    if (pixels == nullptr) ++failures;
                    ippiFree(pixels);
                } catch (const Exception&) {
                    // An exception that left the thread function would end the whole process
                    // through std::terminate, so it is counted and judged after the joins.
                    ++failures;
                }
            });
        }
        // The threads hold references to the counters of this round, so they must all have ended
        // before the counters are read and go out of scope.
        for (std::thread& thread : threads) thread.join();
        EXPECT_EQ(failures.load(), 0) << "round " << round;
    }
}

// Eight is a floor and not a fixed number: 4 cores give 8 threads, 12 cores give 12.
TEST(ImgLibThreadCountTest, NeverFewerThanEight)
{
    EXPECT_EQ(ImgLibThreadCount(1), 8);
    EXPECT_EQ(ImgLibThreadCount(4), 8);
    EXPECT_EQ(ImgLibThreadCount(8), 8);
    EXPECT_EQ(ImgLibThreadCount(12), 12);
}

TEST_F(HvxImgLibTest, ThreadCountFollowsTheCoresOfTheDie)
{
    // With v7 in the tree's own path every build below would count as a V7 library and have to
    // offer the V7 entries, which changes the outcomes expected here.
    if (testing::TestTreeHasV7()) GTEST_SKIP() << "the build tree's path contains v7";
    int threads = 0;
    UseBuild("plain");  // reports 4 cores
    // This wrapper call binds the build just picked, so the core count read after it belongs to
    // that build.
    ASSERT_EQ(ippGetNumThreads(&threads), ippStsNoErr);
    EXPECT_EQ(ImgLibCoreCount(), 4);
    EXPECT_EQ(threads, 8);

    UseBuild("lib_v7");  // reports 12 cores
    ASSERT_EQ(ippGetNumThreads(&threads), ippStsNoErr);
    EXPECT_EQ(ImgLibCoreCount(), 12);
    EXPECT_EQ(threads, 12);
}

// One build that must be refused, named as UseBuild and ImgLibTestFile take it, with the text its
// refusal must give.
struct FailedLoad {
    const char* build;
    std::string expected;  // the whole message, "%s" standing for the library's path
};

TEST_F(HvxImgLibTest, FailedLoadsReportAndFreeTheModule)
{
    if (testing::TestTreeHasV7()) GTEST_SKIP() << "the build tree's path contains v7";
    const FailedLoad cases[] = {
        {"noversion", "Library file %s has no version info,"},
        {"major3", "Library file %s has incompatible version. Library version = 3,0,0,0, need 2,x,x,x"},
        {"old215", "Library file %s is too old version. Library version = 2.15, need 2.16"},
        {"initfail",
         "Error initializing graphics library %s.\r\n\r\nError: ippStsBadArgErr: Function argument/argument combination error"},
    };
    for (const FailedLoad& c : cases) {
        SCOPED_TRACE(c.build);
        const std::string file = ImgLibTestFile(c.build);
        std::string expected = c.expected;
        // Replaces the first "%s" only, so each expected text needs exactly one. With none, find
        // returns npos and replace throws std::out_of_range.
        expected.replace(expected.find("%s"), 2, file);
        UseBuild(c.build);
        EXPECT_EQ(MessageOf([] { LoadImgLib(); }), expected);
        // A build such as "initfail" is refused only after its initialisation has run, so the
        // refusal has to undo the load as well: no loaded state, no file name, and no module left
        // in the process.
        EXPECT_FALSE(ImgLibIsLoaded());
        EXPECT_EQ(GetImgLibFileName(), "");
        EXPECT_FALSE(IsResident(file));
    }
}

// The message of a library lacking required entries: a header, an empty line, one line each.
void ExpectMissingEntries(const std::string& message, const std::string& file, const std::vector<std::string>& names)
{
    const std::vector<std::string> lines = Lines(message);
    // Three names make five lines. The count is asserted because the loop below indexes by it; a
    // failure leaves this helper only, and the calling test goes on.
    ASSERT_EQ(lines.size(), names.size() + 2) << message;
    EXPECT_EQ(lines[0], "Errors in DLL '" + file + "':");
    EXPECT_EQ(lines[1], "");
    for (size_t i = 0; i < names.size(); ++i) {
        // Names are matched by position, so callers must list them in the order in which the
        // library reports them.
        EXPECT_THAT(lines[i + 2], StartsWith("Missing entry Point '" + names[i] + "' ("));
        EXPECT_THAT(lines[i + 2], HasSubstr(names[i] + ")."));  // the system's text names the symbol
    }
}

TEST_F(HvxImgLibTest, MissingRequiredEntriesAreListedTogether)
{
    if (testing::TestTreeHasV7()) GTEST_SKIP() << "the build tree's path contains v7";
    const std::string file = ImgLibTestFile("missing");
    UseBuild("missing");
    ExpectMissingEntries(MessageOf([] { LoadImgLib(); }), file, {"ippsMin_32s", "ippiFilterBox_8u_C1R", "Clahe16u"});
    EXPECT_FALSE(ImgLibIsLoaded());
    EXPECT_FALSE(IsResident(file));

    // A missing entry of the first six fails before the others are bound.
    UseBuild("nothreads");
    ExpectMissingEntries(MessageOf([] { LoadImgLib(); }), ImgLibTestFile("nothreads"), {"ippSetNumThreads"});
    EXPECT_FALSE(IsResident(ImgLibTestFile("nothreads")));
}

TEST_F(HvxImgLibTest, UnloadableFileNamesTheFileAndTheSystemError)
{
    SetImgLibFolder("/nonexistent/folder");
    const std::string message = MessageOf([] { LoadImgLib(); });
    // The text names the bare file, not the folder that was searched. What follows in the
    // parentheses is the system's wording, so only a part of it is checked.
    EXPECT_THAT(message, StartsWith("Unable to load Dll 'libHvxImgLibV2.so' ("));
    EXPECT_THAT(message, HasSubstr("No such file or directory"));
    EXPECT_FALSE(ImgLibIsLoaded());
}

TEST_F(HvxImgLibTest, PathWithV7MakesTheV7EntriesRequired)
{
    if (testing::TestTreeHasV7()) GTEST_SKIP() << "the build tree's path contains v7";
    // "lib_v7" lacks the entries only the other library needs and binds.
    UseBuild("lib_v7");
    LoadImgLib();
    EXPECT_TRUE(ImgLibIsV7());
    const std::string file = ImgLibTestFile("lib_v7");
    Ipp8u pixel = 0;
    // The parameter is auto so that both wrappers can share one argument list. A single byte
    // serves even the three-channel entry, because the wrapper raises before any pixel is touched.
    const auto resize = [&](auto entry) {
        return MessageOf([&] { entry(&pixel, IppiSize{1, 1}, 1, IppiRect{0, 0, 1, 1}, &pixel, 1, IppiSize{1, 1}, 1.0, 1.0, IPPI_INTER_NN); });
    };
    EXPECT_EQ(resize(ippiResize_8u_C1R), "ippiResize_8u_C1R does not exist in " + file);
    EXPECT_EQ(resize(ippiResize_8u_C3R), "DllippiResize_8u_C3R does not exist in " + file);

    // "old_V7_blur" lacks iplBlur, which a V7 library must have (upper-case V7 in the path).
    UseBuild("old_V7_blur");
    // The same gap is accepted in a library without V7 in its path: "basic" also lacks iplBlur and
    // still binds.
    ExpectMissingEntries(MessageOf([] { LoadImgLib(); }), ImgLibTestFile("old_V7_blur"), {"iplBlur"});
}

TEST_F(HvxImgLibTest, OptionalEntriesOfTheOtherLibraryRaiseWhenCalled)
{
    if (testing::TestTreeHasV7()) GTEST_SKIP() << "the build tree's path contains v7";
    // "basic" lacks every V7 entry and still binds.
    UseBuild("basic");
    LoadImgLib();
    EXPECT_FALSE(ImgLibIsV7());
    EXPECT_FALSE(ImgLibHasPng());
    const std::string in = " does not exist in " + ImgLibTestFile("basic");
    int step = 0;
    // Null and zero arguments are enough in these calls, since the expected text comes from the
    // wrapper and no library code gets to see them.
    EXPECT_EQ(MessageOf([&] { ippiMalloc_32f_C2(4, 4, &step); }), "ippiMalloc_32f_C2" + in);
    EXPECT_EQ(MessageOf([] { iplCreateROI(0, 0, 0, 1, 1); }), "iplCreateROI" + in);
    EXPECT_EQ(MessageOf([] { iplDeleteROI(nullptr); }), "iplDeleteROI" + in);
    EXPECT_EQ(MessageOf([] { iplCopy(nullptr, nullptr); }), "iplCopy" + in);
    EXPECT_EQ(MessageOf([] { iplSetBorderMode(nullptr, 0, 0, 0); }), "iplSetBorderMode" + in);
    EXPECT_EQ(MessageOf([] { iplBlur(nullptr, nullptr, 1, 1, 0, 0); }), "iplBlur" + in);
    EXPECT_EQ(MessageOf([] { PngCompress(nullptr, 0, {}, 0, 0, 0, 0, 0, 0, nullptr, nullptr); }), "PngCompress" + in);
    EXPECT_EQ(MessageOf([] { PngDecompressProps(nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); }),
              "PngDecompressProps" + in);
    EXPECT_EQ(MessageOf([] { PngDecompress(nullptr, 0, nullptr, 0, {}, 0, 0, 0); }), "PngDecompress" + in);
    // The clone fallback needs iplCopy, which this library lacks too.
    IplImage* image = iplCreateImageHeader(1, 0, IPL_DEPTH_8U, const_cast<char*>("GRAY"), const_cast<char*>("G"),
                                           IPL_DATA_ORDER_PIXEL, IPL_ORIGIN_TL, IPL_ALIGN_4BYTES, 2, 2, nullptr, nullptr,
                                           nullptr, nullptr);
    iplAllocateImage(image, 1, 7);
    EXPECT_EQ(MessageOf([&] { iplCloneImage(image); }), "iplCopy" + in);
    iplDeallocate(image, IPL_IMAGE_ALL);
}

// DicomDecode's outputs: precision, original precision, high bit, pixel sizes, date.
struct Decoded {
    HGLOBAL block = nullptr;
    int unused1 = -1, rowStep = 0, samples = 0, precision = 0, original = 0, highBit = 0, unused2 = -1;
    IppiSize size{};
    double fallbackX = 0, fallbackY = 0, sizeX = 0, sizeY = 0, date = 0;
    // Gathers all outputs of one call in the fields and returns the library's status, where the
    // tests expect 0.
    int Decode()
    {
        const char data[4] = {};
        return DicomDecode(data, 4, &block, &unused1, &rowStep, &size, &samples, &precision, &original, &highBit, &unused2,
                           &fallbackX, &fallbackY, &sizeX, &sizeY, &date);
    }
};

TEST_F(HvxImgLibTest, DicomDecodeTakesSixteenArgumentsOnlyFromTheV7Library)
{
    if (testing::TestTreeHasV7()) GTEST_SKIP() << "the build tree's path contains v7";
    UseBuild("lib_v7");
    Decoded v7;
    ASSERT_EQ(v7.Decode(), 0);
    // The V7 library reports the two precisions separately, so they may differ; the high bit 11
    // belongs to the 12 original bits and not to the 16.
    EXPECT_EQ(v7.precision, 16);
    EXPECT_EQ(v7.original, 12);
    EXPECT_EQ(v7.highBit, 11);
    EXPECT_EQ(v7.rowStep, 77);
    EXPECT_EQ(v7.size.width, 5);
    EXPECT_EQ(v7.sizeX, 87.5);
    EXPECT_EQ(v7.sizeY, 90.0);
    EXPECT_EQ(v7.date, 45000.25);

    UseBuild("plain");
    // A new object, so that no value left by the V7 call can pass for an output of this library.
    Decoded old;
    ASSERT_EQ(old.Decode(), 0);
    EXPECT_EQ(old.original, 10);
    EXPECT_EQ(old.precision, 10);  // taken from the original precision
    EXPECT_EQ(old.highBit, 9);     // precision - 1
    EXPECT_EQ(old.rowStep, 77);
    EXPECT_EQ(old.sizeX, 87.5);
    EXPECT_EQ(old.sizeY, 90.0);
    EXPECT_EQ(old.date, 45000.25);
}

TEST_F(HvxImgLibTest, CheckIppStatusRaisesForErrorsAndWarnings)
{
    EXPECT_NO_THROW(CheckIppStatus(ippStsNoErr));
    EXPECT_EQ(MessageOf([] { CheckIppStatus(ippStsSizeErr); }), "Ipp error: (-6) ippStsSizeErr: Wrong value of data size");
    // A positive status is a warning in IPP, yet it raises just as the negative error above does.
    EXPECT_EQ(MessageOf([] { CheckIppStatus(ippStsLnZeroArg); }),
              "Ipp error: (7) ippStsLnZeroArg: Zero value(s) for the argument in the Ln function");
}

// An IPL image of the given channels and depth over new zeroed pixels.
IplImage* NewImage(int channels, int depth, int width, int height)
{
    // The casts are there because the function takes its names as char*. The header has no pixels
    // until iplAllocateImage adds them, and the caller must release both with iplDeallocate.
    IplImage* image = iplCreateImageHeader(channels, 0, depth, const_cast<char*>(channels == 1 ? "GRAY" : "RGB"),
                                           const_cast<char*>(channels == 1 ? "G" : "BGR"), IPL_DATA_ORDER_PIXEL, IPL_ORIGIN_BL,
                                           IPL_ALIGN_4BYTES, width, height, nullptr, nullptr, nullptr, nullptr);
    iplAllocateImage(image, 1, 0);
    return image;
}

cv::Mat MatOf(const IplImage* image)
{
    // Every depth except 16U is read as 8 bits, so pass only 8U or 16U images. The Mat shares the
    // image's pixels without owning them and must not outlive it. Its step has to be widthStep
    // because rows are padded to 4 bytes: 3 gray pixels take 4.
    const int depth = image->depth == IPL_DEPTH_16U ? CV_16U : CV_8U;
    return cv::Mat(image->height, image->width, CV_MAKETYPE(depth, image->nChannels), image->imageData,
                   static_cast<size_t>(image->widthStep));
}

TEST_F(HvxImgLibTest, FallbacksOfCloneAndColorToGray)
{
    if (testing::TestTreeHasV7()) GTEST_SKIP() << "the build tree's path contains v7";
    UseBuild("plain");  // lacks iplCloneImage and iplColorToGray
    IplImage* colour = NewImage(3, IPL_DEPTH_8U, 2, 1);
    const uint8_t pixels[6] = {10, 20, 31, 0, 255, 255};
    std::memcpy(colour->imageData, pixels, 6);
    // Set so that the clone can be seen to take over the header's settings as well as the pixels.
    colour->BorderMode[IPL_SIDE_TOP_INDEX] = IPL_BORDER_REPLICATE;

    IplImage* clone = iplCloneImage(colour);
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone->imageData, colour->imageData);
    EXPECT_EQ(clone->BorderMode[IPL_SIDE_TOP_INDEX], IPL_BORDER_REPLICATE);
    EXPECT_EQ(std::memcmp(clone->imageData, pixels, 6), 0);

    IplImage* gray = NewImage(1, IPL_DEPTH_8U, 2, 1);
    iplColorToGray(colour, gray);
    EXPECT_EQ(static_cast<uint8_t>(gray->imageData[0]), 20);  // (10 + 20 + 31) div 3
    // 0 + 255 + 255 = 510, and 510 div 3 = 170. The sum exceeds a byte, so adding in 8 bits would
    // wrap to 254 and give 84.
    EXPECT_EQ(static_cast<uint8_t>(gray->imageData[1]), 170);

    colour->dataOrder = IPL_DATA_ORDER_PLANE;
    EXPECT_EQ(MessageOf([&] { iplColorToGray(colour, gray); }), "Invalid DataOrder (1) for iplColorToGray");
    colour->dataOrder = IPL_DATA_ORDER_PIXEL;
    colour->nChannels = 4;
    EXPECT_EQ(MessageOf([&] { iplColorToGray(colour, gray); }), "Invalid channels (4) for iplColorToGray");
    // The header is put back to match its real pixels, because the image is converted again below
    // and then released.
    colour->nChannels = 3;

    // A header without pixels on either side converts nothing.
    IplImage* bare = iplCreateImageHeader(3, 0, IPL_DEPTH_8U, const_cast<char*>("RGB"), const_cast<char*>("BGR"),
                                          IPL_DATA_ORDER_PIXEL, IPL_ORIGIN_BL, IPL_ALIGN_4BYTES, 2, 1, nullptr, nullptr, nullptr,
                                          nullptr);
    EXPECT_NO_THROW(iplColorToGray(bare, gray));
    // The value 20 is left from the first conversion, which shows that the call wrote nothing.
    EXPECT_EQ(static_cast<uint8_t>(gray->imageData[0]), 20);
    char* pixelsOfGray = gray->imageData;
    gray->imageData = nullptr;
    EXPECT_NO_THROW(iplColorToGray(colour, gray));
    // The pointer goes back so that the final iplDeallocate can release the pixel block.
    gray->imageData = pixelsOfGray;
    iplDeallocate(bare, IPL_IMAGE_HEADER);

    for (IplImage* image : {colour, clone, gray}) iplDeallocate(image, IPL_IMAGE_ALL);
}

TEST_F(HvxImgLibTest, ResizeIppScalesTheRegionOfInterest)
{
    cv::Mat pattern(8, 12, CV_8UC1);
    cv::randu(pattern, 0, 256);
    IplImage* src = NewImage(1, IPL_DEPTH_8U, 12, 8);
    // MatOf gives a temporary, but it has the pattern's size and type, so copyTo writes straight
    // into the pixels of src.
    pattern.copyTo(MatOf(src));
    IplImage* dst = NewImage(1, IPL_DEPTH_8U, 3, 2);

    // The region (4, 2, 6, 4) halved; interpolation 0x13 counts as 3, super-sampling.
    src->roi = iplCreateROI(0, 4, 2, 6, 4);
    // The scale is given as pairs of target and source size: 3 / 6 across and 2 / 4 down, both one
    // half.
    iplResizeIpp(src, dst, 3, 6, 2, 4, 0x13);
    cv::Mat expected;
    cv::resize(pattern(cv::Rect(4, 2, 6, 4)), expected, cv::Size(3, 2), 0, 0, cv::INTER_AREA);
    EXPECT_EQ(cv::norm(MatOf(dst), expected, cv::NORM_INF), 0);

    // Super-sampling cannot enlarge: the library's status comes back as an IPP error.
    IplImage* big = NewImage(1, IPL_DEPTH_8U, 12, 8);
    EXPECT_THAT(MessageOf([&] { iplResizeIpp(src, big, 12, 6, 8, 4, 3); }), StartsWith("Ipp error: (-23)"));

    // Nearest neighbour (code 0) doubling: every source pixel becomes a 2 x 2 block.
    iplResizeIpp(src, big, 12, 6, 8, 4, 0);
    cv::resize(pattern(cv::Rect(4, 2, 6, 4)), expected, cv::Size(12, 8), 0, 0, cv::INTER_NEAREST);
    EXPECT_EQ(cv::norm(MatOf(big), expected, cv::NORM_INF), 0);

    IplImage* wrong = NewImage(1, IPL_DEPTH_32F, 4, 4);
    EXPECT_EQ(MessageOf([&] { iplResizeIpp(wrong, wrong, 2, 4, 2, 4, 1); }), "iplResizeIpp: format not supported");

    // An empty source does nothing.
    IplImage empty = *dst;
    empty.width = 0;
    // The source sizes are 0 here, so the empty image has to be recognised before a ratio is
    // formed from them. The header is a local copy that shares the pixels of dst, and so it is not
    // released below.
    EXPECT_NO_THROW(iplResizeIpp(&empty, dst, 1, 0, 1, 0, 1));

    iplDeleteROI(src->roi);
    // The region was freed separately, so the pointer is cleared before iplDeallocate with
    // IPL_IMAGE_ALL, which would otherwise free it a second time.
    src->roi = nullptr;
    for (IplImage* image : {src, dst, big, wrong}) iplDeallocate(image, IPL_IMAGE_ALL);
}

}  // namespace
}  // namespace orbenta
