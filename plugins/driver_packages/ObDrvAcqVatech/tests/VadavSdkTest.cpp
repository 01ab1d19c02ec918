// The VADAV sensor object against the stand-in libraries in the vendor folder, whose threads fire
// the callbacks as the real ones do: the climb from the enumerator to a processed image and back,
// the sensor choice and the enumerator's verdicts, the sensor ini values, the failing steps, an
// error the library reports while it waits, a callback for an object that is not one, the ini
// backups and the sensor list.
#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "acquisition/loader/VendorLibrary.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/tests/TestSupport.h"
#include "platform/rtl/Exceptions.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "plugins/driver_packages/ObDrvAcqVatech/vadav/VadavIniBackups.h"
#include "plugins/driver_packages/ObDrvAcqVatech/vadav/VadavSdk.h"

namespace orbenta::VatechVadav {
namespace {

namespace fs = std::filesystem;
using testing_support::TScopedEnv;

// One delivered image, copied sample by sample out of the library's buffer so that a test can look
// at it after the callback has returned. PixelSize is kept as the handler received it, in
// micrometres: a spacing of 0.02 arrives as 20, and 0 stands for a spacing that could not be read.
struct TImage {
    std::vector<uint16_t> Samples;
    int32_t Width = 0, Height = 0;
    double PixelSize = 0;
};

class VadavSensorObject : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The Qt application has to exist before the event loop can be run by WaitFor or
        // processEvents.
        orbenta::testing::TestApp();
        Install(true);
    }
    void TearDown() override
    {
        // The object goes before the folder its libraries were loaded from. It also has to go here
        // rather than with the members: sdk_ is declared before states_, images_ and progress_, so
        // those would be destroyed first while its handlers still point at them.
        sdk_.reset();
        fs::remove_all(VendorSdkFolder(VadavSdkName));
    }
    static void Install(bool Wide)
    {
        const std::string folder = VendorSdkFolder(VadavSdkName);
        fs::create_directories(folder);
        // New files, never written into ones a process may still have mapped.
        fs::remove(folder + "/EzSensorEnuM.so");
        fs::remove(folder + "/EzSensor.so");
        // copy_file without an overwrite option raises when the target exists, so the two removals
        // above are needed for this reason too.
        fs::copy_file(Wide ? OB_FAKE_VADAV_ENUM_WIDE : OB_FAKE_VADAV_ENUM_ANSI, folder + "/EzSensorEnuM.so");
        fs::copy_file(Wide ? OB_FAKE_VADAV_INTF_WIDE : OB_FAKE_VADAV_INTF_ANSI, folder + "/EzSensor.so");
    }
    void Make()
    {
        // The new object is built before the assignment destroys an old one. Tests that call Make
        // in a loop therefore reset sdk_ at the end of each round, so that two objects never live
        // side by side.
        sdk_ = std::make_unique<TVadavSdk>();
        sdk_->OnStateChanged = [this](TVadavSdk&, int32_t, int32_t New) { states_.push_back(New); };
        sdk_->OnImage = [this](TVadavSdk&, const uint16_t* Samples, int32_t Width, int32_t Height, double PixelSize,
                               bool& Again) {
            // Samples belongs to the caller, so the Width * Height values are copied, 54 for the 9
            // x 6 frame.
            images_.push_back({std::vector<uint16_t>(Samples, Samples + Width * Height), Width, Height, PixelSize});
            // The current image is already counted here. With one wanted, 1 < 1 is false and the
            // object falls back; with two wanted, the first image gives 1 < 2 and asks for
            // another, the second gives 2 < 2 and ends it.
            Again = images_.size() < size_t(imagesWanted_);
        };
        sdk_->OnProgress = [this](TVadavSdk&, int32_t Value) { progress_.push_back(Value); };
    }
    // Climbs to the processed image; the text of what it raised, if anything.
    std::string Climb()
    {
        try {
            // This returns while the object is still waiting for the exposure, so an empty text
            // from Climb means only that nothing was raised. Whether an image came is known after
            // WaitFor.
            sdk_->MoveUpTo(vdsImageProcessed);
        } catch (const Exception& e) {
            return e.Message;
        }
        return {};
    }
    // Waits until the object stands in State, with the libraries' threads given time to move it.
    bool WaitFor(int32_t State)
    {
        // Gives up after ten seconds. vdsNone is also the state a new object starts in, so waiting
        // for it tells something only once Climb has moved the object away from it.
        return orbenta::testing::ProcessEventsUntil([&] { return sdk_->State() == State; }, std::chrono::seconds(10));
    }
    // Reads the record from the beginning on each call, in the order the library was called. A
    // record that does not exist gives an empty list, which is what a run that never loaded the
    // sensor library leaves.
    std::vector<std::string> Calls() const
    {
        std::ifstream in(record_);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // Texts of exactly this level, 3 for errors and 2 for warnings. The log grows over the whole
    // test, so a loop over cases has to subtract what was there before.
    std::vector<std::string> Boxes(int32_t Level) const
    {
        std::vector<std::string> texts;
        for (const auto& call : core_.Logs())
            if (call.Category == 0 && call.Level == Level) texts.push_back(call.Text);
        return texts;
    }
    // Errors and warnings in one string, which serves both as the text of a failed assertion and,
    // when empty, as the proof that no box was shown.
    std::string AllBoxes() const
    {
        std::string all;
        for (const auto& call : core_.Logs())
            if (call.Category == 0 && call.Level >= 2) all += call.Text + " | ";
        return all;
    }

    // Members are initialised in this order: the user folders and the record path are made from
    // folder_, and recordEnv_ from record_, so folder_ has to stay first.
    testing_support::TTempFolder folder_{"vadavsdk"};
    testing_support::TScopedUserFolders user_{folder_};
    std::string record_ = folder_.PathOf("calls");
    TScopedEnv recordEnv_{"OB_FAKE_VADAV_RECORD", record_};
    // One ready sensor by default. The fields are status, serial number and library, optionally
    // followed by the ini file and the calibration folder; a semicolon separates sensors. A test
    // replaces the value with a TScopedEnv of its own.
    TScopedEnv sensorsEnv_{"OB_FAKE_VADAV_SENSORS", "0|SN-1|EzSensor.dll"};
    TCoreTestDouble core_;
    std::unique_ptr<TVadavSdk> sdk_;
    std::vector<int32_t> states_;
    std::vector<TImage> images_;
    std::vector<int32_t> progress_;
    // Read by the OnImage handler, so a test that wants more than one image sets it before Climb.
    int32_t imagesWanted_ = 1;
};

TEST_F(VadavSensorObject, AnExposureClimbsToTheProcessedImageAndFallsBackWithTheLibrariesUnloaded)
{
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "wide" : "ANSI");
        Install(wide);
        // The record is compared as a whole below, so the lines of the ANSI round must be gone
        // before the wide one.
        fs::remove(record_);
        states_.clear();
        images_.clear();
        Make();
        ASSERT_EQ("", Climb()) << AllBoxes();
        ASSERT_TRUE(WaitFor(vdsNone)) << VadavSdkStateName(sdk_->State()) << " " << AllBoxes();
        EXPECT_EQ("", AllBoxes());
        std::vector<int32_t> climb;
        // The way up passes through every state one by one, which relies on the state constants
        // being consecutive.
        for (int32_t state = vdsEnumLibLoaded; state <= vdsImageProcessed; ++state) climb.push_back(state);
        // The way down is shorter: from the processed image the object goes straight to
        // vdsSensorConnected, without passing the image and acquisition states again, and from
        // there step by step to vdsNone.
        climb.insert(climb.end(), {vdsSensorConnected, vdsSensorInitialized, vdsSensorSdkLoaded, vdsSensorSelected,
                                   vdsEnumerated, vdsEnumLibLoaded, vdsNone});
        EXPECT_EQ(climb, states_);
        EXPECT_EQ(std::vector<int32_t>{10}, progress_);
        // The other vectors are cleared at the top of the loop; this one is cleared here so that
        // the second round again finds a single value.
        progress_.clear();

        // The frame of 9 x 6 as the library cut it, rows top first; "0.02\0.02" is 20 micrometres.
        ASSERT_EQ(1u, images_.size());
        EXPECT_EQ(9, images_[0].Width);
        EXPECT_EQ(6, images_[0].Height);
        EXPECT_DOUBLE_EQ(20, images_[0].PixelSize);
        EXPECT_DOUBLE_EQ(20, sdk_->PixelSpacingY());
        EXPECT_EQ(1000, images_[0].Samples[0]);
        // The last of the 54 samples: 1000 + 53 * 555 = 30415, which still fits into 16 bits.
        EXPECT_EQ(1000 + 53 * 555, images_[0].Samples[53]);
        // The mode index 3 takes the fourth of "1 2 3 4 5 6 7".
        EXPECT_EQ(4, sdk_->ImageProcessingMode());
        const std::string log = VadavLogFolder() + "/";
        // Comparing the whole list fixes the order and also catches a repeated or additional call.
        // The sensor is closed after processing, and the log is closed before the library is
        // unloaded.
        EXPECT_EQ(Calls(), (std::vector<std::string>{"loaded", "log " + log + " 10 OB",
                                                     "calibration Calibration", "connect", "start 7",
                                                     "calibrate 80000007", "process 7 mode 4", "close", "log closed",
                                                     "unloaded"}));
        // The library's log goes to the user's folder.
        EXPECT_TRUE(fs::exists(log + "OB.log"));
        // Destroyed before the next round's Install replaces the library files.
        sdk_.reset();
    }
}

TEST_F(VadavSensorObject, AskedAgainTheObjectTakesTheNextImageWithTheLibraryKeptLoaded)
{
    imagesWanted_ = 2;
    Make();
    ASSERT_EQ("", Climb());
    ASSERT_TRUE(WaitFor(vdsNone)) << AllBoxes();
    ASSERT_EQ(2u, images_.size());
    const std::vector<std::string> calls = Calls();
    // Loaded once but connected twice: between two images the object falls below the connection,
    // yet not so far that the library is unloaded.
    EXPECT_EQ(1, std::count(calls.begin(), calls.end(), "loaded"));
    EXPECT_EQ(2, std::count(calls.begin(), calls.end(), "connect"));
    EXPECT_EQ(2, std::count(calls.begin(), calls.end(), "process 7 mode 4"));
}

TEST_F(VadavSensorObject, TheSensorChoiceTheEnumeratorsVerdictsAndTheIniValuesDecideTheClimb)
{
    struct TCase {
        const char* Name;
        // Set for this case only, on top of the fixture's values.
        std::vector<std::pair<const char*, const char*>> Env;
        std::string Configured;
        // Counts from zero into the IPReIndex list. Index 3 of "1 2 3 550" gives mode 550; index 5
        // is outside "10 20 30", so a warning is shown and the image is processed with mode 1.
        int32_t ModeIndex;
        // What came out of MoveUpTo as an exception. The bad frame sizes fail this way and show no
        // box, while the other failures show a box and let MoveUpTo return normally.
        std::string Raised;
        std::vector<std::string> Errors;
        std::vector<std::string> Warnings;
        // Mostly the last state reached before the step that failed: a refused connection leaves
        // vdsSensorInitialized, a refused calibration vdsImageAcquired. The bad frame sizes end
        // lower, at vdsSensorSdkLoaded.
        int32_t Stands;  // the state the object ends in
        std::string Calibration;  // the calibration call, when one is made
        // Also decides how many images are expected: one when the object ends in vdsNone and a
        // processing call is named here, otherwise none.
        std::string Processing;
    };
    // Some rows differ in one detail that matters. The configured library's sensor is taken
    // although the sensor before it is busy. Mode 550 changes the calibration argument as well as
    // the processing mode. A bad crop value shows an error but the image still arrives. A frame of
    // 100000 x 100000 has ten billion pixels, more than an int32_t can count.
    const std::vector<TCase> cases = {
        {"first sensor without a configured library", {{"OB_FAKE_VADAV_SENSORS", "0|SN-1|EzSensor.dll;0|SN-2|Other.dll"}},
         "", 3, "", {}, {}, vdsNone, "calibrate 80000007", "process 7 mode 4"},
        {"the configured library's sensor, ignoring case",
         {{"OB_FAKE_VADAV_SENSORS", "-5|SN-0|Other.dll;0|SN-1|EzSensor.dll"}}, "ezsensor.DLL", 3, "", {}, {}, vdsNone,
         "calibrate 80000007", "process 7 mode 4"},
        {"unmatched", {}, "Other.dll", 3, "", {"No sensors connected"}, {}, vdsEnumerated, "", ""},
        {"no sensor", {{"OB_FAKE_VADAV_SENSORS", ""}}, "", 3, "", {"No sensors connected"}, {}, vdsEnumerated, "", ""},
        {"busy", {{"OB_FAKE_VADAV_SENSORS", "-5|SN-1|EzSensor.dll"}}, "", 3, "",
         {"Sensor not ready (status code is -5): device is busy by another application"}, {}, vdsEnumerated, "", ""},
        {"enumeration error", {{"OB_FAKE_VADAV_ENUM_RESULT", "-3"}}, "", 3, "",
         {"Error -3 enumerating sensors: Fake enumerator error -3"}, {}, vdsEnumLibLoaded, "", ""},
        {"suspicious", {{"OB_FAKE_VADAV_PREPARE", "0"}}, "", 3, "",
         {"state of the configuration file is suspicious (EzSensor.ini)"}, {}, vdsEnumerated, "", ""},
        {"incorrect", {{"OB_FAKE_VADAV_PREPARE", "-1"}}, "", 3, "",
         {"state of the configuration file is incorrect (EzSensor.ini)"}, {}, vdsEnumerated, "", ""},
        {"library outside the vendor folder", {{"OB_FAKE_VADAV_SENSORS", "0|SN-1|/opt/vatech/EzSensor.dll"}}, "", 3, "",
         {"The sensor's library \"/opt/vatech/EzSensor.dll\" is not one of the installed libraries in " +
          VendorSdkFolder(VadavSdkName)},
         {}, vdsSensorSelected, "", ""},
        {"mode index outside the list", {{"OB_FAKE_VADAV_INI", "DICOMPixSpacing=0.02;IPReIndex=10 20 30"}}, "", 5, "", {},
         {"Image processing mode index 5 out of range\""}, vdsNone, "calibrate 80000007", "process 7 mode 1"},
        {"mode that is no number", {{"OB_FAKE_VADAV_INI", "DICOMPixSpacing=0.02;IPReIndex=1 2 3 x 5"}}, "", 3, "",
         {"Invalid Image processing mode 'x'"}, {}, vdsSensorInitialized, "", ""},
        {"processing mode 550", {{"OB_FAKE_VADAV_INI", "DICOMPixSpacing=0.02;IPReIndex=1 2 3 550"}}, "", 3, "", {}, {}, vdsNone,
         "calibrate 8000000F", "process 7 mode 550"},
        {"crop value that is no number", {{"OB_FAKE_VADAV_INI", "DICOMPixSpacing=0.02;IPReIndex=1 2 3 4;BMPCropTop=x"}}, "", 3, "",
         {"Error converting Vadav ini value 'x' to integer (key: 'BMPCropTop') "}, {}, vdsNone, "calibrate 80000007",
         "process 7 mode 4"},
        {"frame width 0", {{"OB_FAKE_VADAV_FRAME", "0x6"}}, "", 3, "VADAV frame dimension should not be 0", {}, {},
         vdsSensorSdkLoaded, "", ""},
        {"negative frame width", {{"OB_FAKE_VADAV_FRAME", "-9x6"}}, "", 3,
         "VADAV frame of -9 x 6 or image of -9 x 6 pixels cannot be taken", {}, {}, vdsSensorSdkLoaded, "", ""},
        {"frame too large", {{"OB_FAKE_VADAV_FRAME", "100000x100000"}}, "", 3,
         "VADAV frame of 100000 x 100000 or image of 100000 x 100000 pixels cannot be taken", {}, {},
         vdsSensorSdkLoaded, "", ""},
        {"connection refused", {{"OB_FAKE_VADAV_FAIL", "connect"}}, "", 3, "",
         {"Could not connect to the sensor (VDACQ_Connect)"}, {}, vdsSensorInitialized, "", ""},
        {"exposure wait refused", {{"OB_FAKE_VADAV_FAIL", "start"}}, "", 3, "",
         {"Could not start acquisition (VDACQ_StartFrame)"}, {}, vdsSensorConnected, "", ""},
        {"calibration refused", {{"OB_FAKE_VADAV_FAIL", "calibrate"}}, "", 3, "", {"Cannot start image calibration"}, {},
         vdsImageAcquired, "calibrate 80000007", ""},
        {"processing refused", {{"OB_FAKE_VADAV_FAIL", "process"}}, "", 3, "", {"Cannot start processing image"}, {},
         vdsImageCalibrated, "calibrate 80000007", "process 7 mode 4"},
        // Shown once the object steps down, not while the library waited.
        {"error while waiting", {{"OB_FAKE_VADAV_ERROR", "Sensor unplugged"}}, "", 3, "", {"Sensor unplugged"}, {},
         vdsNone, "", ""},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Name);
        fs::remove(record_);
        states_.clear();
        images_.clear();
        // core_ lives through all cases, so the counts mark where this case's boxes begin.
        const size_t errorsBefore = Boxes(3).size(), warningsBefore = Boxes(2).size();
        // Held by pointer, so the vector can grow without copying or moving an override. They last
        // until the end of the loop body and so cover the object's destruction too.
        std::vector<std::unique_ptr<TScopedEnv>> env;
        for (const auto& [name, value] : test.Env) env.push_back(std::make_unique<TScopedEnv>(name, value));
        Make();
        // Both settings have to be in place before Climb, which chooses the sensor and reads the
        // mode on its way up.
        sdk_->IntfDllPath = test.Configured;
        sdk_->ImageProcessingModeIndex = test.ModeIndex;
        EXPECT_EQ(test.Raised, Climb());
        EXPECT_TRUE(WaitFor(test.Stands)) << VadavSdkStateName(sdk_->State());
        // A failed step stays where it failed: nothing moves on later.
        QApplication::processEvents(QEventLoop::AllEvents, 200);
        // Names are compared instead of numbers so that a failure prints readable states.
        EXPECT_EQ(VadavSdkStateName(test.Stands), VadavSdkStateName(sdk_->State()));
        std::vector<std::string> errors = Boxes(3), warnings = Boxes(2);
        errors.erase(errors.begin(), errors.begin() + long(errorsBefore));
        warnings.erase(warnings.begin(), warnings.begin() + long(warningsBefore));
        EXPECT_EQ(test.Errors, errors);
        EXPECT_EQ(test.Warnings, warnings);
        const std::vector<std::string> calls = Calls();
        const auto made = [&](const std::string& Call) {
            // An empty expectation passes without a check; it does not prove that the call was not
            // made.
            return Call.empty() || std::find(calls.begin(), calls.end(), Call) != calls.end();
        };
        EXPECT_TRUE(made(test.Calibration)) << test.Calibration;
        EXPECT_TRUE(made(test.Processing)) << test.Processing;
        // The condition is the whole && expression. An error while waiting also ends in vdsNone,
        // but names no processing call and so expects no image.
        EXPECT_EQ(test.Stands == vdsNone && !test.Processing.empty() ? 1u : 0u, images_.size());
        sdk_.reset();
        // Once the library has been loaded, destroying the object must unload it as the last call,
        // whatever state the case stopped in. The record is empty where the climb ended before
        // loading it.
        EXPECT_TRUE(Calls().empty() || Calls().back() == "unloaded");
    }
}

TEST_F(VadavSensorObject, APixelSpacingThatIsNoNumberGivesTheImageNoPixelSize)
{
    // A backslash separates the two spacings, and each is converted by itself: "abc" fails and
    // gives 0, while 0.03 still gives 30 micrometres. The bad half costs one error box but not the
    // image.
    const TScopedEnv ini("OB_FAKE_VADAV_INI", "DICOMPixSpacing=abc\\0.03;IPReIndex=1 2 3 4");
    Make();
    ASSERT_EQ("", Climb());
    ASSERT_TRUE(WaitFor(vdsNone));
    ASSERT_EQ(1u, images_.size());
    EXPECT_EQ(0, images_[0].PixelSize);
    EXPECT_DOUBLE_EQ(30, sdk_->PixelSpacingY());
    EXPECT_EQ(std::vector<std::string>{"Error converting Vadav ini value 'abc' to floating point (key: 'DICOMPixSpacing') "},
              Boxes(3));
}

TEST_F(VadavSensorObject, ACallbackForAnObjectThatIsNoneIsIgnored)
{
    const TScopedEnv user("OB_FAKE_VADAV_USER", "0x1234");
    Make();
    ASSERT_EQ("", Climb());
    // The climb has done its own part and now depends on a callback to go further.
    EXPECT_EQ(vdsAcquisitionStarted, sdk_->State());
    // The exposure's events all came and went.
    orbenta::testing::ProcessEventsUntil([] { return false; }, std::chrono::milliseconds(400));
    EXPECT_EQ(vdsAcquisitionStarted, sdk_->State());
    EXPECT_TRUE(images_.empty());
    EXPECT_TRUE(progress_.empty());
    // No image will bring the object down, so the test does it, and the way down must not show a
    // box either.
    sdk_->MoveDownTo(vdsNone);
    EXPECT_EQ("", AllBoxes());
}

TEST_F(VadavSensorObject, TheSensorsIniFilesAreRestoredFromTheirBackupsBeforeEachInitialisation)
{
    const std::string ini = folder_.PathOf("EzSensor.ini");
    const std::string calibration = folder_.PathOf("calibration");
    fs::create_directories(calibration);
    // The second ini file has the first one's file name, but lies in the calibration folder.
    const std::string second = calibration + "/EzSensor.ini";
    const TScopedEnv sensors("OB_FAKE_VADAV_SENSORS", "0|SN-1|EzSensor.dll|" + ini + "|" + calibration);
    for (const std::string& file : {ini, second}) {
        testing_support::WriteWholeFile(file, "changed by the library");
        // The backups exist beforehand with a different text, so a restored file can be told from
        // an untouched one.
        testing_support::WriteWholeFile(VadavIniBackupName(file), "kept");
    }
    Make();
    sdk_->BackupSensorIniF = true;
    // Stops right after the initialisation to look at the files before the way down touches them
    // again.
    sdk_->MoveUpTo(vdsSensorInitialized);
    ASSERT_EQ(vdsSensorInitialized, sdk_->State()) << AllBoxes();
    EXPECT_EQ(second, sdk_->SecondIniFile());
    for (const std::string& file : {ini, second}) {
        EXPECT_EQ("kept", testing_support::ReadWholeFile(file)) << file;
        // The backup outlives the first restore, because the way down needs it once more.
        EXPECT_EQ("kept", testing_support::ReadWholeFile(VadavIniBackupName(file))) << file;
        // Stands for the changes a library makes to its files while it is in use.
        testing_support::WriteWholeFile(file, "changed again");
    }
    sdk_->MoveDownTo(vdsNone);
    for (const std::string& file : {ini, second}) {
        EXPECT_EQ("kept", testing_support::ReadWholeFile(file)) << file;
        // After the second restore the backups are removed.
        EXPECT_FALSE(fs::exists(VadavIniBackupName(file))) << file;
    }
}

TEST_F(VadavSensorObject, TheSensorListHasEachSensorsRecordAndLeavesTheObjectWhereItWas)
{
    const TScopedEnv sensors("OB_FAKE_VADAV_SENSORS", "0|SN-1|EzSensor.dll;-23|SN-2|Other.dll");
    Make();
    TVadavSensorInfoList list;
    // An entry already in the list must be replaced: the count below is 2, not 3.
    list.Add({});
    sdk_->GetSensors(list);
    EXPECT_EQ(vdsNone, sdk_->State());
    ASSERT_EQ(2u, list.Count());
    EXPECT_EQ(0x1000, list[0].PID);
    EXPECT_EQ(2, list[0].ModelTag);
    EXPECT_EQ("SN-1", list[0].SerialId);
    EXPECT_EQ("EzSensor", list[0].ModelTitle);
    EXPECT_EQ("EzSensor.ini", list[0].IniName);
    EXPECT_EQ("EzSensor.dll", list[0].DllName);
    EXPECT_EQ("Calibration", list[0].CalibrationFolder);
    // A sensor that is not ready is listed with its status as reported, and no box is shown for
    // it.
    EXPECT_EQ(-23, list[1].Status);

    // Hides the value set above until the end of the test.
    const TScopedEnv none("OB_FAKE_VADAV_SENSORS", "");
    sdk_->GetSensors(list);
    // The old entries are cleared. Unlike in a climb, finding no sensor is no error here, so no
    // box appears.
    EXPECT_EQ(0u, list.Count());
    EXPECT_EQ(vdsNone, sdk_->State());
    EXPECT_EQ("", AllBoxes());
}

}  // namespace
}  // namespace orbenta::VatechVadav
