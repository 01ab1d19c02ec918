// The flat-field calibration: the gain map of a series (the mean M, the accepted range 0.7 M to
// 1.2 M, ties to even), the correction file read back with Python's struct and the mean image
// with tiffinfo, and the dialog over the fake sensor: N = 1 at once, a cancelled series that
// leaves the old correction as it was, black images that write nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "acquisition/loader/VendorLibrary.h"
#include "imaging/tiff/TiffImage.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "plugins/driver_packages/common/PackageHost.h"
#include "plugins/driver_packages/common/tests/PackageTestDoubles.h"
#include "plugins/driver_packages/common/e2vio/E2vIoXrayCalibrateDlg.h"
#include "plugins/driver_packages/common/e2vio/E2vIoXrayUsbDrv.h"

namespace orbenta::E2vIo {
namespace {

namespace fs = std::filesystem;

std::string RunProgram(const std::string& Command)
{
    std::string output;
    if (FILE* pipe = ::popen(Command.c_str(), "r")) {
        char buffer[4096];
        size_t count = 0;
        while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, count);
        ::pclose(pipe);
    }
    return output;
}

TEST(E2vIoGainMapTest, GainsFollowTheMeanWithinTheAcceptedRange)
{
    // One image (N = 1) of 10 pixels whose mean is exactly 1000.
    std::vector<uint32_t> sums{1000, 1000, 700, 1200, 699, 1201, 0, 1000, 1600, 1600};
    TGainMap map;
    ASSERT_TRUE(ComputeGainMap(sums, 1, map));
    EXPECT_EQ(1000, map.Mean);
    EXPECT_EQ(21846, map.Gains[0]);
    EXPECT_EQ(40570, map.Gains[2]);  // 0.7 M is accepted
    EXPECT_EQ(14564, map.Gains[3]);  // 1.2 M is accepted
    EXPECT_EQ(0, map.Gains[4]);
    EXPECT_EQ(0, map.Gains[5]);
    EXPECT_EQ(0, map.Gains[6]);
    EXPECT_EQ(65535 - 699, map.Inverted[4]);
    EXPECT_EQ(65535, map.Inverted[6]);
    // The mean of N images is the integer quotient; M rounds half to even (2.5 -> 2).
    ASSERT_TRUE(ComputeGainMap({5, 5}, 2, map));
    EXPECT_EQ(2, map.Mean);
    EXPECT_EQ(21846, map.Gains[0]);
    // Black images have no map.
    EXPECT_FALSE(ComputeGainMap({0, 0, 0}, 3, map));
    EXPECT_FALSE(ComputeGainMap({}, 1, map));
}

TEST(E2vIoGainMapTest, TheCorrectionFileHeaderAndGainsReadBackWithPythonStruct)
{
    const testing_support::TTempFolder folder("gainmap");
    const std::string content = GainMapFileContent("0012ABCD", "2026/12/30 16:05:09", {21846, 0, 65535});
    std::ofstream(folder.PathOf("map.raw"), std::ios::binary) << content;
    const std::string script =
        "import struct,sys\n"
        "d=open(sys.argv[1],'rb').read()\n"
        "z=d[0:32]; s=d[32:96]; t=d[96:512]\n"
        "print(len(d), z==bytes(32), s.split(b'\\0')[0].decode(), s[8:]==bytes(56), t.split(b'\\0')[0].decode(),\n"
        "      t[19:]==bytes(397), struct.unpack('<3H', d[512:]))\n";
    std::ofstream(folder.PathOf("read.py")) << script;
    EXPECT_EQ("518 True 0012ABCD True 2026/12/30 16:05:09 True (21846, 0, 65535)\n",
              RunProgram("python3 " + folder.PathOf("read.py") + " " + folder.PathOf("map.raw")));
}

class E2vIoCalibrationFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orbenta::testing::TestApp();
        // The library's texts in the host's language, its messages to the host's log.
        ObDrvAcqBase::BindPackageHost(host_.get());
        ObDrvAcqBase::ActivatePackageLanguage();
        ::setenv("OB_FAKE_E2VIO_SCRIPT", folder_.WriteFile("script", "sensor USB#1 0 12 8 0012ABCD\n").c_str(), 1);
        fs::create_directories(VendorSdkFolder(Rsv3SdkFolder));
        fs::copy_file(OB_FAKE_RSV3_SDK, VendorSdkFolder(Rsv3SdkFolder) + "/" + Rsv3SdkFile,
                      fs::copy_options::overwrite_existing);
        driver_.CalibrationFilesPath = folder_.PathOf("cal");
        driver_.Pause = [](int32_t) {};
        driver_.LargeSensorParams.Gain = 4;
        driver_.LargeSensorParams.BinningMode = 1;
    }
    void TearDown() override
    {
        driver_.DescendTo(exrUnloaded);
        fs::remove_all(fs::path(VendorSdkFolder(Rsv3SdkFolder)).parent_path());
        ::unsetenv("OB_FAKE_E2VIO_SCRIPT");
        ObDrvAcqBase::UnbindPackageHost();
    }
    size_t Warnings() const
    {
        size_t count = 0;
        for (const auto& line : host_->Log->Lines) count += line.Level == 2 ? 1 : 0;
        return count;
    }
    // Runs the dialog for N images: Body on the shown dialog, which is then left to close.
    bool Execute(int32_t N, const std::function<void(TE2VCalibrationForm&)>& Body)
    {
        TE2VCalibrationForm form(nullptr, driver_);
        QTimer::singleShot(10, &form, [&] { Body(form); });
        return form.Execute(N);
    }
    static std::string FileText(const std::string& Path)
    {
        std::ifstream in(Path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    IntfPtr<ObDrvAcqBase::testing::TFakeAppIntf> host_ = MakeIntf<ObDrvAcqBase::testing::TFakeAppIntf>();
    testing_support::TTempFolder folder_{"e2vcal"};
    TE2vIoXrayUsbDriver driver_;
};

TEST_F(E2vIoCalibrationFormTest, OneImageGivesTheMapAndTheMeanImageAtOnce)
{
    int page = -1;
    const bool finished = Execute(12, [&](TE2VCalibrationForm& Form) {
        Form.NText->setText("1");
        Form.NextBtn->click();
        ASSERT_TRUE(orbenta::testing::ProcessEventsUntil([&] { return Form.Page() == 2; }, std::chrono::seconds(10)));
        page = Form.Page();
        Form.NextBtn->click();
    });
    EXPECT_TRUE(finished);
    EXPECT_EQ(2, page);
    // The driver's own settings are back; the series was unbinned at gain 1.0.
    EXPECT_EQ(4, driver_.LargeSensorParams.Gain);
    EXPECT_EQ(1, driver_.LargeSensorParams.BinningMode);
    EXPECT_FALSE(driver_.OnImage);
    EXPECT_EQ(exrLoaded, driver_.State());
    const std::string map = FileText(folder_.PathOf("cal/XRAY_0012ABCD_calibration.raw"));
    ASSERT_EQ(512u + 12 * 8 * 2, map.size());
    EXPECT_EQ("0012ABCD", std::string(map.c_str() + 32));
    const std::string tiff = RunProgram("tiffinfo " + folder_.PathOf("cal/XRAY_0012ABCD_calibration.tif") + " 2>&1");
    EXPECT_NE(std::string::npos, tiff.find("Image Width: 12 Image Length: 8")) << tiff;
    EXPECT_NE(std::string::npos, tiff.find("Bits/Sample: 16")) << tiff;
    // 19 micrometres: 52632 pixels per metre, 526.32 per centimetre.
    EXPECT_NE(std::string::npos, tiff.find("Resolution: 526.32, 526.32 pixels/cm")) << tiff;
}

TEST_F(E2vIoCalibrationFormTest, ACancelledSeriesLeavesTheOldCorrectionAsItWas)
{
    fs::create_directories(folder_.PathOf("cal"));
    const std::string old = folder_.WriteFile("cal/0012ABCD.ffc", "the old correction");
    int32_t taken = 0;
    const bool finished = Execute(12, [&](TE2VCalibrationForm& Form) {
        Form.NText->setText("3");
        Form.NextBtn->click();
        ASSERT_TRUE(
            orbenta::testing::ProcessEventsUntil([&] { return Form.ImageCount() == 2; }, std::chrono::seconds(10)));
        EXPECT_EQ(old, Form.TargetFile());
        taken = Form.ImageCount();
        Form.CancelBtn->click();
    });
    EXPECT_FALSE(finished);
    EXPECT_EQ(2, taken);
    EXPECT_EQ("the old correction", FileText(old));
    EXPECT_EQ(1u, static_cast<size_t>(std::distance(fs::directory_iterator(folder_.PathOf("cal")), {})));
}

TEST_F(E2vIoCalibrationFormTest, AnUnreadableNKeepsTheOneGiven)
{
    std::string progress;
    Execute(12, [&](TE2VCalibrationForm& Form) {
        Form.NText->setText("abc");
        Form.NextBtn->click();
        progress = Form.MessageLabel->text().toStdString();
        Form.CancelBtn->click();
    });
    EXPECT_EQ("Calibration 1/12", progress);
    EXPECT_EQ(1u, Warnings());
    EXPECT_FALSE(fs::exists(folder_.PathOf("cal/XRAY_0012ABCD_calibration.raw")));
}

}  // namespace
}  // namespace orbenta::E2vIo
