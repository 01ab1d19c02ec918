// What VistaScan Easy and the package exchange through files: job file names and texts, the
// image folder of the running job, the pixel size and geometry of an image description, which
// descriptions are ready and new, and the scan-mode and registered-device lists.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFiles.h"
#include "platform/tests/TestSupport.h"
#include "plugins/driver_packages/ObDrvAcqDuerr/VistaScanCfg.h"
#include "plugins/driver_packages/ObDrvAcqDuerr/VistaScanEasyFiles.h"
#include "plugins/driver_packages/ObDrvAcqDuerr/VsScanModes.h"

namespace orbenta::ObDrvAcqDuerr {
namespace {

namespace fs = std::filesystem;
using testing_support::TTempFolder;

// Writes a bare description and sets its access and modification times to the given second, so
// that a file's age never depends on the clock. A failed assertion ends only this helper; the
// calling test runs on.
void Touch(const std::string& File, time_t Seconds)
{
    // The temporary stream closes at the end of this statement, before the times are set. A stream
    // still open could write later and move the modification time again.
    std::ofstream(File) << "[ImageInfo]\n";
    const timespec times[2] = {{Seconds, 0}, {Seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, File.c_str(), times, 0), 0);
}

void NoLog(const std::string&) {}

TEST(VistaScanEasyFilesTest, JobFileTakesTheFirstFreeNumber)
{
    struct TCase {
        std::vector<const char*> Present;
        const char* Expected;
    };
    // Gaps are filled before the row is extended: with 001 and 003 present the answer is 002, not
    // 004.
    const TCase cases[] = {
        {{}, "VSJob001.ini"},
        {{"VSJob001.ini", "VSJob002.ini"}, "VSJob003.ini"},
        {{"VSJob002.ini"}, "VSJob001.ini"},
        {{"VSJob001.ini", "VSJob003.ini"}, "VSJob002.ini"},
    };
    for (const TCase& c : cases) {
        // A new folder for each case, since files left from the case before would take up numbers.
        const TTempFolder jobs("vse-jobs");
        for (const char* name : c.Present) std::ofstream(jobs.PathOf(name)) << "x";
        EXPECT_EQ(jobs.PathOf(c.Expected), NextJobFileName(jobs.Path().string() + "/")) << c.Expected;
    }
}

TEST(VistaScanEasyFilesTest, JobTextCarriesTheJobAndLosesControlCharacters)
{
    TVistaScanJob job;
    job.DeviceType = "VSCAN";
    job.ScanMode = 3;
    // The line breaks would start a [command] section holding the very request that CloseJobText
    // writes. Without the breaks, all of it stays one harmless value.
    job.IdentifierString = "7: Anna\r\n[command]\r\nPreScanWindowControl=CloseRequest";
    job.JobName = "Orbenta";
    job.PatientLastName = "Berg\n";
    job.PatientFirstName = "Anna";
    job.PatientId = "7";
    job.AutoClose = true;
    // The text is parsed back, so the checks hold for what a reader of the file gets and not for
    // its layout.
    const TMemIniFile ini("", ScanJobText(job));
    // With no DeviceUid in the job the key is left out altogether, not written empty.
    EXPECT_FALSE(ini.ValueExists("Parameter", "DeviceUid"));
    EXPECT_EQ("VSCAN", ini.ReadString("Parameter", "DeviceType", ""));
    // The defaults here and below differ from the expected numbers, so a missing key fails. That
    // also shows that the switches which are off are written as 0.
    EXPECT_EQ(3, ini.ReadInteger("Parameter", "ScanMode", -9));
    EXPECT_EQ("7: Anna[command]PreScanWindowControl=CloseRequest", ini.ReadString("Parameter", "IdentifierString", ""));
    // The patient's text cannot open a section of its own.
    EXPECT_FALSE(ini.SectionExists("command"));
    EXPECT_EQ("Berg", ini.ReadString("AdditionalInformation", "PatientLastName", ""));
    EXPECT_EQ("Anna", ini.ReadString("AdditionalInformation", "PatientFirstName", ""));
    EXPECT_EQ("7", ini.ReadString("AdditionalInformation", "PatientID", ""));
    EXPECT_EQ(1, ini.ReadInteger("Parameter", "AutoClose", -1));
    EXPECT_EQ(0, ini.ReadInteger("Parameter", "CreateBMP", -1));
    EXPECT_EQ(0, ini.ReadInteger("Parameter", "CreatePNG", -1));
    EXPECT_EQ(1, ini.ReadInteger("Parameter", "CreateXYZ", -1));

    job.DeviceUid = "dev-2";
    EXPECT_EQ("dev-2", TMemIniFile("", ScanJobText(job)).ReadString("Parameter", "DeviceUid", ""));
    const TMemIniFile close("", CloseJobText("Orbenta"));
    EXPECT_EQ("Orbenta", close.ReadString("parameter", "IdentifierString", ""));
    EXPECT_EQ("CloseRequest", close.ReadString("command", "PreScanWindowControl", ""));
}

TEST(VistaScanEasyFilesTest, PixelSizeFromTheDescription)
{
    struct TCase {
        const char* Dat;
        double X;
        double Y;
        const char* Raised;
    };
    // Sizes are divided by 1000, and Res_X and Res_Y also by the projection factor: 40000 / 1000 /
    // 1.25 = 32. Pixelsize ignores the factor and stays 25. A factor of 0 is skipped, and an
    // unreadable one raises only when both Res values are there.
    const TCase cases[] = {
        {"Pixelsize=25000\nUsed_projection_factor=1.25\n", 25, 25, nullptr},
        {"Res_X=40000\nRes_Y=40000\nUsed_projection_factor=1.25\n", 32, 32, nullptr},
        {"Res_X=40000\nRes_Y=20000\n", 40, 20, nullptr},
        {"Res_X=40000\nRes_Y=40000\nUsed_projection_factor=0\n", 40, 40, nullptr},
        {"Res_X=40000\nUsed_projection_factor=x\n", 40, 0, nullptr},
        {"Res_X=40000\nRes_Y=40000\nUsed_projection_factor=x\n", 0, 0,
         "Error applying the projection factor x to the pixel size"},
        {"", 0, 0, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Dat);
        const TMemIniFile dat("", std::string("[ImageInfo]\n") + c.Dat);
        // Starting at -1 shows that a description without sizes sets both results to 0 and doesn't
        // just leave them alone.
        double x = -1;
        double y = -1;
        if (c.Raised != nullptr) {
            try {
                ReadPixelSize(dat, x, y, NoLog);
                // This records a failure without throwing, so the handler below can't swallow it.
                ADD_FAILURE() << "nothing raised";
            } catch (const Exception& e) {
                EXPECT_EQ(c.Raised, std::string(e.what()));
            }
            continue;
        }
        ReadPixelSize(dat, x, y, NoLog);
        EXPECT_DOUBLE_EQ(c.X, x);
        EXPECT_DOUBLE_EQ(c.Y, y);
    }
}

TEST(VistaScanEasyFilesTest, GeometryAndTimeOfTheDescription)
{
    // The record serves both calls, so the fallback of 1.0 has to replace the valid time that the
    // first call stored.
    TVistaScanEasyImageData image;
    ReadImageGeometry(TMemIniFile("", "[ImageInfo]\nSlot=2\nPixel_X=4\nPixel_Y=100\ntime_year=2026\ntime_month=3\n"
                                      "time_day=14\ntime_h=9\ntime_m=30\ntime_s=5\n"),
                      image, 1.0);
    EXPECT_EQ(2, image.Slot);
    EXPECT_EQ(4, image.Width);
    EXPECT_EQ(100, image.Height);
    EXPECT_EQ(EncodeDateTime(2026, 3, 14, 9, 30, 5, 0), image.Time);
    // No valid moment: the fallback (the file's time).
    ReadImageGeometry(TMemIniFile("", "[ImageInfo]\ntime_year=2026\ntime_month=13\n"), image, 1.0);
    EXPECT_EQ(1.0, image.Time);
}

TEST(VistaScanEasyFilesTest, DescriptionsAreReadyAfterASecondAndNewOnlyWithANewTime)
{
    const TTempFolder folder("vse-images");
    // The moment is handed to ReadyDescriptions, so the ages below are exact: five seconds is
    // ready, one second is not yet.
    const time_t now = 1'800'000'000;
    Touch(folder.PathOf("a.dat"), now - 5);
    Touch(folder.PathOf("young.dat"), now - 1);
    // A time ahead of the given moment counts as ready; such a file is not held back until the
    // clock catches up.
    Touch(folder.PathOf("future.dat"), now + 3);
    Touch(folder.PathOf("other.txt"), now - 5);
    // The link has the right extension and its target is ready, yet it must not be listed, or one
    // image would be found twice.
    fs::create_symlink(folder.PathOf("a.dat"), folder.PathOf("link.dat"));
    const auto ready = ReadyDescriptions(folder.Path().string(), now);
    ASSERT_EQ(2u, ready.size());
    EXPECT_EQ(folder.PathOf("a.dat"), ready[0].FileName);
    EXPECT_EQ(now - 5, ready[0].Time);
    EXPECT_EQ(folder.PathOf("future.dat"), ready[1].FileName);

    TDetectedImages detected;
    EXPECT_TRUE(detected.IsNew("a.dat", 10));
    // Remember stores the time and tells whether the file was already known: false here, true for
    // the rewrite below. IsNew only asks and stores nothing.
    EXPECT_FALSE(detected.Remember("a.dat", 10));
    EXPECT_FALSE(detected.IsNew("a.dat", 10));
    // Rewritten: new again, and the new time replaces the old one.
    EXPECT_TRUE(detected.IsNew("a.dat", 12));
    EXPECT_TRUE(detected.Remember("a.dat", 12));
    EXPECT_FALSE(detected.IsNew("a.dat", 12));
    // One time is kept for each file and compared for equality, so an earlier time counts as new
    // just as a later one does.
    EXPECT_TRUE(detected.IsNew("a.dat", 10));
    ASSERT_EQ(1u, detected.Entries().size());
}

TEST(VistaScanEasyFilesTest, RunningJobNamesItsImageFolder)
{
    // A leftover value shows that the folder is cleared even when no job is running.
    std::string folder = "x";
    EXPECT_FALSE(RunningJobImageDir(TMemIniFile("", "[GeneralInfo]\nRegisteredDevices=a\n"), folder));
    EXPECT_EQ("", folder);
    EXPECT_TRUE(RunningJobImageDir(TMemIniFile("", "[ActiveJob]\nImageDir=/var/vse/img\n"), folder));
    // The closing slash is added, so a file name can be appended directly.
    EXPECT_EQ("/var/vse/img/", folder);
    // The section alone marks a running job. True can therefore come with an empty folder, which
    // callers must tell apart from a usable one.
    EXPECT_TRUE(RunningJobImageDir(TMemIniFile("", "[Activejob]\nJob=VSJob001.ini\n"), folder));
    EXPECT_EQ("", folder);
}

TEST(VistaScanEasyFilesTest, RegisteredDevicesOfTheRunningFile)
{
    TVsRegisteredDevicesV4 devices;
    // Blanks around the names are trimmed and the empty entries after the last commas dropped,
    // which leaves two devices.
    devices.LoadFromRunning(TMemIniFile("", "[GeneralInfo]\nRegisteredDevices=dev-1, dev-2,,\n"
                                            "[dev-1]\nActive=0\nDeviceName=Intra 1\nConnection=USB\nDeviceType=VSCAN\n"
                                            "DeviceTypeId=7\nModeListFileName=/m1.ini\n[dev-2]\nDeviceName=Net\n"));
    ASSERT_EQ(2u, devices.Items.size());
    EXPECT_TRUE(devices.Loaded);
    EXPECT_FALSE(devices.Items[0].Active);
    EXPECT_EQ("Intra 1", devices.Items[0].Name);
    EXPECT_EQ("USB", devices.Items[0].Connection);
    EXPECT_EQ("VSCAN", devices.Items[0].DeviceType);
    EXPECT_EQ(7, devices.Items[0].DeviceTypeId);
    EXPECT_EQ("/m1.ini", devices.Items[0].ModeListFileName);
    // A device without an Active key counts as active; only the first one, with Active=0, is off.
    EXPECT_TRUE(devices.Items[1].Active);
    EXPECT_EQ(0, devices.Items[1].DeviceTypeId);
    // Identifiers are matched without regard to case.
    EXPECT_EQ(1, devices.IndexOf("DEV-2"));
    EXPECT_EQ(-1, devices.IndexOf("dev-3"));
}

// Reduces modes to their names in order, so that one comparison covers content, order and length.
std::vector<std::string> Names(const std::vector<TVsScanModeV4>& Modes)
{
    std::vector<std::string> names;
    for (const TVsScanModeV4& mode : Modes) names.push_back(mode.Name);
    return names;
}

TEST(VistaScanEasyFilesTest, ScanModesOfADevicesModeList)
{
    TVsScanModesV4 modes;
    // A list that can't be read still leaves the two fixed entries to choose from.
    modes.LoadFromModeList("/nonexistent/modes.ini");
    int32_t selected = 0;
    EXPECT_EQ((std::vector<std::string>{"Choose configuration", "Last used configuration"}),
              Names(modes.ForModality(ImageTypeIntra, 5, selected)));
    // A vanished stored mode selects "Last used configuration".
    EXPECT_EQ(1, selected);

    // Loading replaces the earlier entries: two fixed ones plus sections 3 and 4 make four.
    // Section x is skipped because its name is no number.
    modes.LoadFromModeListIni(TMemIniFile("", "[3]\nModeName=Intra 20lp\nResolution=12.5\nimgtypes=intra\n"
                                              "[4]\nModeName=Pano 5lp\nimgtypes=PANO,ceph\n[x]\nModeName=no\n"));
    ASSERT_EQ(4u, modes.Items.size());
    EXPECT_EQ(3, modes.Items[2].Number);
    EXPECT_DOUBLE_EQ(12.5, modes.Items[2].Resolution);
    EXPECT_EQ(ImageTypePano | ImageTypeCeph, modes.Items[3].ImageTypeMask());
    EXPECT_EQ((std::vector<std::string>{"Choose configuration", "Last used configuration", "Intra 20lp"}),
              Names(modes.ForModality(ImageTypeIntra, 3, selected)));
    // The selection is an index into the returned list, not the mode's number: mode 3 stands at
    // index 2.
    EXPECT_EQ(2, selected);
    // A mask of 0 filters nothing out.
    EXPECT_EQ(4u, modes.ForModality(0, -1, selected).size());
    EXPECT_EQ(0, selected);
}

TEST(VistaScanEasyFilesTest, ScanModesOfADeviceType)
{
    const TTempFolder folder("vse-modes");
    // For this scanner type the PerioParam sections count and Param_#1 is passed over. Reading
    // stops at the first missing number, so section 4 is never reached.
    std::ofstream(folder.PathOf("scanner.ini")) << "[Scanner]\nScannerType=PerioScan\n[Param_#1]\nParamName=wrong\n"
                                                   "[PerioParam_#1]\nParamName=Intra 40lp\nImgTypes=intra\nRes_X=25\n"
                                                   "[PerioParam_#2]\nParamName=Intra 20lp\nImgTypes=intra\n"
                                                   "[PerioParam_#4]\nParamName=after the gap\n";
    std::ofstream(folder.PathOf("netdef.ini")) << "[PARAM_#-1]\nParamName=\n[PARAM_#1]\nParamName=Net intra\n"
                                                  "ImgTypes=intra\n[PARAM_#2]\nParamName=Occlusal (75um)\n";
    TVsScanModesV4 modes;
    int32_t selected = 0;

    modes.LoadForDeviceType("VSCAN", folder.PathOf("scanner.ini"), folder.PathOf("netdef.ini"));
    EXPECT_EQ((std::vector<std::string>{"Intra 40lp", "Intra 20lp"}), Names(modes.Items));
    // Modes of the scanner file are numbered from 0, so section 1 becomes 0. Those of the other
    // file keep their section's number, as the 2 further down shows.
    EXPECT_EQ(0, modes.Items[0].Number);
    EXPECT_DOUBLE_EQ(25, modes.Items[0].Resolution);
    // No "Last used configuration" here: the default of the intra-oral mask.
    modes.ForModality(ImageTypeIntra, 7, selected);
    EXPECT_EQ(1, selected);

    modes.LoadForDeviceType("imda", folder.PathOf("scanner.ini"), folder.PathOf("netdef.ini"));
    // The nameless section -1 appears as "Choose configuration", and "Last used configuration" is
    // put before it with number -2.
    EXPECT_EQ((std::vector<std::string>{"Last used configuration", "Choose configuration", "Net intra", "Occlusal (75um)"}),
              Names(modes.Items));
    EXPECT_EQ(-2, modes.Items[0].Number);
    EXPECT_EQ(2, modes.Items[3].Number);

    modes.LoadForDeviceType("VRAY", "", "");
    const std::vector<TVsScanModeV4> offered = modes.ForModality(ImageTypePano, -2, selected);
    EXPECT_EQ((std::vector<std::string>{"full resolution", "binning mode"}), Names(offered));
    // Neither the stored mode nor a default is among these two, so nothing is selected. Callers
    // must check for -1 before using it as an index.
    EXPECT_EQ(-1, selected);

    modes.LoadForDeviceType("VIDEO", folder.PathOf("scanner.ini"), folder.PathOf("netdef.ini"));
    // An unknown device type also clears the modes of the load before.
    EXPECT_TRUE(modes.Items.empty());
}

TEST(VistaScanEasyFilesTest, DefaultModesOfEachModality)
{
    TVsScanModesV4 modes;
    // No entry has number 9 and "Last used configuration" is absent, so the mask alone decides.
    // Intra with pano picks "Pan 5lp" although "Intra 20lp" is offered first.
    modes.Items = {{0, "Intra 20lp", 0, "intra"}, {1, "Pan 5lp", 0, "pano"}, {2, "Ceph 7lp", 0, "ceph"},
                   {3, "Occlusal (75um)", 0, "intra"}};
    struct TCase {
        int32_t Mask;
        const char* Expected;
    };
    for (const TCase c : {TCase{ImageTypeIntra, "Intra 20lp"}, TCase{ImageTypeIntra | ImageTypeOcclusal, "Occlusal (75um)"},
                          TCase{ImageTypeIntra | ImageTypePano, "Pan 5lp"}, TCase{ImageTypePano, "Pan 5lp"},
                          TCase{ImageTypeCeph, "Ceph 7lp"}}) {
        int32_t selected = -1;
        const std::vector<TVsScanModeV4> offered = modes.ForModality(c.Mask, 9, selected);
        // Must stop the test here: -1 cast to size_t below would index far outside the list.
        ASSERT_GE(selected, 0) << c.Mask;
        EXPECT_EQ(c.Expected, offered[static_cast<size_t>(selected)].Name) << c.Mask;
    }
}

}  // namespace
}  // namespace orbenta::ObDrvAcqDuerr
