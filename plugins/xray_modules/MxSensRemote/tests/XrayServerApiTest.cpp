// The client of the X-ray server program against the fake server, and the conversion of what it
// sends into images the host takes, judged by djpeg.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "imaging/core/ImageDataCore.h"
#include "model/records/ObImageData.h"
#include "platform/rtl/Exceptions.h"
#include "platform/tests/TestSupport.h"
#include "platform/tests/ToolRunner.h"
#include "plugins/xray_modules/MxSensRemote/ServerImage.h"
#include "plugins/xray_modules/MxSensRemote/XrayServerApi.h"
#include "remoting/tests/RemotingTestSupport.h"

namespace orbenta::MxSensRemote {
namespace {

using remoting_test::TPeerProgram;
using testing_support::TTempFolder;

// AcquireImages tests compare against the PGM header "P5\n24 16\n255\n", so a change of either
// size has to be made there too.
constexpr int32_t kWidth = 24, kHeight = 16;

// A 16-bit gray image of 12 significant bits (a gradient), stored in Format.
std::unique_ptr<TObImageData> GrayImage16(const std::string& Format)
{
    std::unique_ptr<TObImageData> image = TObImageData::Create();
    image->GetImageMeta().SetModality("Intra");
    TImageDataCore& core = image->GetCore();
    IntfPtr<IHvxMemoryIpp> pixels = core.GetIppBuffer();
    pixels->Allocate(4, {kWidth, kHeight});
    for (int32_t y = 0; y < kHeight; ++y) {
        // GetStep is the distance between rows in bytes and may exceed the 48 bytes of 24 samples,
        // so the row is found by byte arithmetic before the cast to 16 bits.
        auto* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(pixels->GetData()) + y * pixels->GetStep());
        // The largest sample is 23 * 160 + 15 * 10 = 3830, below 4095, so the mask cuts nothing at
        // this size and the gradient has no jump back to 0.
        for (int32_t x = 0; x < kWidth; ++x) row[x] = static_cast<uint16_t>((x * 160 + y * 10) & 0x0FFF);
    }
    core.SetPrecision(12);
    core.SetOrgPrecision(12);
    core.SetImageRes(20, 20);
    // The pixels already lie uncompressed in the Ipp buffer, so that format skips Compress.
    if (Format != ImgFormatIpp) core.Compress(Format, 12, 100);
    return image;
}

// djpeg's PGM of the bytes: "P5\n<w> <h>\n255\n..." for an 8-bit gray JPEG.
std::string DecodeWithDjpeg(const std::string& Jpeg)
{
    const auto result = testing_support::RunToolCapture({OB_DJPEG, "-pnm"}, Jpeg);
    EXPECT_EQ(0, result.ExitCode) << result.Output;
    // Keeps the header and drops the pixels: in "P5\n24 16\n255\n" the text is found at 9, and 9 +
    // 4 = 13 characters remain. If it is not found, npos + 4 wraps to 3 and the comparison in the
    // test fails on the short rest.
    return result.Output.substr(0, result.Output.find("255\n") + 4);
}

// Converts what arrives, as the module does.
class TConvertingSink : public THvxInterfacedObject, public virtual IAcquisitionEvents {
public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override { return QueryInterfaceOf<IAcquisitionEvents>(this, iid, obj); }
    void ImageAcquired(IPersistentValues* Values) override
    {
        std::unique_ptr<TObImageData> image = TObImageData::CreateFromValues(Values);
        int32_t format = 0;
        TXrayDeviceCategory category{};
        size_t size = 0;
        TMxBlockOwner block(ConvertServerImage(*image, format, category, size));
        // A failed ASSERT leaves just this method, before anything is stored. The test then
        // notices the missing image by the number of entries.
        ASSERT_NE(nullptr, block.get());
        Formats.push_back(format);
        // The bytes are copied while the block is locked, because the block's owner ends with this
        // method.
        Bytes.emplace_back(static_cast<const char*>(MxBlockLock(block.get())), size);
        MxBlockUnlock(block.get());
    }
    void DriverEvent(int32_t, IPersistentValues*) override {}

    // Formats and Bytes grow together: the same index in both belongs to the same image.
    std::vector<int32_t> Formats;
    std::vector<std::string> Bytes;
};

class XrayServerApiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The data model's version, as every program that reads image data sets it at start.
        SetProgramDataVersion(DataModelVersion.Major, DataModelVersion.Minor);
        // AddServerImage saves into this folder, so it has to exist before a test body runs.
        std::filesystem::create_directories(folder_.PathOf("images"));
    }

    void AddServerImage(const std::string& Name, TObImageData& Image)
    {
        Image.Values()->SaveToFile(folder_.PathOf("images/" + Name));
    }

    // Sets up the client without opening the connection. One test calls Connect on the result
    // itself, the others go straight to AcquireImages.
    std::unique_ptr<TXrayServerApiTcp> Connect(int Port)
    {
        auto api = std::make_unique<TXrayServerApiTcp>(TXrayServerApiTcp::ClientName, 10000, 10000, 10000, 0, 10);
        api->SetHost("127.0.0.1");
        api->SetPort(Port);
        return api;
    }

    TTempFolder folder_{"mxsensremote"};
};

TEST_F(XrayServerApiTest, ImagesSentDuringAcquireImagesArriveAsEightBitJpegs)
{
    // Uncompressed, zlib, JPEG 2000 and HD Photo images of 12 bits on the server.
    const char* formats[] = {ImgFormatIpp, ImgFormatZip, ImgFormatJpeg2k, ImgFormatHdp};
    // The files become "0.pv" to "3.pv", saved before the server is started on their folder.
    for (size_t i = 0; i < std::size(formats); ++i) AddServerImage(std::to_string(i) + ".pv", *GrayImage16(formats[i]));
    TPeerProgram server(OB_FAKE_XRAY_SERVER, {"--name", "Orbenta Server", "--images", folder_.PathOf("images")});
    std::unique_ptr<TXrayServerApiTcp> api = Connect(server.Port());
    TConvertingSink sink;
    TImageAcquireParameters parameters;
    parameters.SetDriver("pkg", "drv", "cfg", "Xray-1", "");
    IntfPtr<IPersistentValues> result;
    ASSERT_TRUE(api->AcquireImages(parameters, &sink, result, nullptr, nullptr));
    ASSERT_TRUE(result);
    // The default passed is true, so an answer without this value fails as well.
    EXPECT_FALSE(result->GetBoolean("WorklistModeEnabled", true));
    // An ASSERT, since the loop below indexes formats by the number of received images.
    ASSERT_EQ(std::size(formats), sink.Bytes.size());
    for (size_t i = 0; i < sink.Bytes.size(); ++i) {
        // The trace takes the images to arrive in the order of their file names. Another order
        // would mislabel a failure but not change the result, as the expectations are the same for
        // the four formats.
        SCOPED_TRACE(formats[i]);
        EXPECT_EQ(MxFormatImageFile, sink.Formats[i]);
        EXPECT_EQ("P5\n24 16\n255\n", DecodeWithDjpeg(sink.Bytes[i]));
    }
}

TEST_F(XrayServerApiTest, AServerOfAnotherVersionIsRefusedAtConnect)
{
    TPeerProgram server(OB_FAKE_XRAY_SERVER, {"--name", "Orbenta Server", "--version", "101"});
    std::unique_ptr<TXrayServerApiTcp> api = Connect(server.Port());
    try {
        api->Connect();
        // FAIL records the failure and returns from the test, so the handler below is meant for
        // the exception of Connect.
        FAIL() << "connected";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string::npos, std::string(e.what()).find("Server version does not match (101 instead of 100)"))
            << e.what();
    }
    EXPECT_FALSE(api->IsConnected());
}

TEST_F(XrayServerApiTest, AnImageSentAfterTheAnswerFindsNoReceiver)
{
    AddServerImage("0.pv", *GrayImage16(ImgFormatJpeg));
    TPeerProgram server(OB_FAKE_XRAY_SERVER, {"--name", "Orbenta Server", "--images", folder_.PathOf("images")});
    std::unique_ptr<TXrayServerApiTcp> api = Connect(server.Port());
    TConvertingSink sink;
    TImageAcquireParameters parameters;
    // The driver name "late" is what sets this request apart from the one in the first test.
    parameters.SetDriver("pkg", "late", "cfg", "Xray-1", "");
    IntfPtr<IPersistentValues> result;
    ASSERT_TRUE(api->AcquireImages(parameters, &sink, result, nullptr, nullptr));
    // The image sent during the acquisition has arrived, so the sink did work before the late
    // call.
    EXPECT_EQ(1u, sink.Bytes.size());
    // The client's next wait meets the late call: answered as an unknown object (and reported
    // to the waiting caller), never delivered.
    try {
        api->CallRemote("GetLateAnswer", nullptr);
        FAIL() << "the late call was not refused";
    } catch (const std::exception& e) {
        EXPECT_STREQ("Object with name 'AcquisitionEvents' does not exist", e.what());
    }
    // Still one image: the refused call did not reach the sink, although the sink is still alive.
    EXPECT_EQ(1u, sink.Bytes.size());
}

}  // namespace
}  // namespace orbenta::MxSensRemote
