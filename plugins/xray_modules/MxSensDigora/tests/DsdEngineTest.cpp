// Our DSD engine on the scripted control of FakeDsdOcx.h, reached as the module's drivers reach
// it (the drivers' engine is ours once the library has a control): the version check, the image
// format and parameters of a finished image, the status corrections and reactions, the wait box
// of a scanner that will not close, the idle time-out on a clock of the test and device locking
// between two processes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "foundation/system/LockFiles.h"
#include "foundation/tests/ChildProcess.h"
#include "platform/win/ProgramFiles.h"
#include "platform/ui/tests/QtTestApp.h"
#include "plugins/xray_modules/MxSensDigora/DsdEngine.h"
#include "plugins/xray_modules/MxSensDigora/DsdParams.h"
#include "plugins/xray_modules/MxSensDigora/DsdSettingsStore.h"
#include "plugins/xray_modules/MxSensDigora/DsdVendorSettings.h"
#include "plugins/xray_modules/MxSensDigora/DsdBridge.h"
#include "plugins/xray_modules/MxSensDigora/DsdWaitForCloseForm.h"
#include "plugins/xray_modules/MxSensDigora/tests/DigoraTestSupport.h"
#include "plugins/xray_modules/MxSensDigora/tests/FakeDsdOcx.h"

namespace orbenta::MxSensDigora::test {
namespace {

namespace fs = std::filesystem;

// What the engine reports, recorded.
class TRecordingEvents : public IDsdControlEvents {
public:
    // Each list keeps the order of arrival, so a test can compare a whole sequence with one
    // expectation. The calls come on the test's own thread, straight from the control's Raise
    // methods, the poll in CheckTimeout or the event loop, which is why no lock guards the lists.
    void DsdStateReported(uint8_t State) override { States.push_back(State); }
    void DsdScannerStatusReported(int32_t Status) override { Statuses.push_back(Status); }
    void DsdCountdownReported(int32_t Seconds) override { Countdown.push_back(Seconds); }
    void DsdImageReported(const TDsdImageParms& Params) override { Images.push_back(Params); }
    void DsdScanRequested() override { ++ScanRequests; }

    std::vector<uint8_t> States;
    std::vector<int32_t> Statuses;
    std::vector<int32_t> Countdown;
    std::vector<TDsdImageParms> Images;
    int ScanRequests = 0;
};

// Lets timers and posted events of the engine run on this thread until Done holds or Limit has
// passed. Done is asked once more at the end, so a condition met in the last round still counts.
// Without this loop, nothing that waits for a Qt timer would happen in a test.
bool RunEventsUntil(const std::function<bool()>& Done, std::chrono::milliseconds Limit = std::chrono::seconds(5))
{
    // A steady clock, so a change of the system time neither shortens nor stretches the limit.
    const auto end = std::chrono::steady_clock::now() + Limit;
    while (!Done() && std::chrono::steady_clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return Done();
}

class DsdEngineTest : public DigoraTest {
protected:
    void SetUp() override
    {
        // Qt ends the program when a QWidget is built without a QApplication, so the application
        // has to come before parent_.
        orbenta::testing::TestApp();
        parent_ = std::make_unique<QWidget>();
        // Runs before the factory is emptied and the settings are filled in, so what is set below
        // wins over whatever the base set-up installs.
        DigoraTest::SetUp();
        // The engine is ours: no scripted engine, the scripted control instead.
        SetDsdControlFactory({});
        // Runs for a control the factory makes, with the defaults first and the test's script_
        // after them.
        ocx_.Script = [this](TFakeDsdOcx& Control) {
            Control.PlateOnOpen = false;
            // A control new enough for every model.
            Control.Version = 0x0400 << 16;
            // Last, so that a test can override the version above. script_ is looked up anew for
            // each control, which lets a loop change it between two engines without touching the
            // factory.
            if (script_) script_(Control);
        };
        settings_.ParentWindow = parent_.get();
        settings_.WorkingDir = folder_.PathOf("images");
        settings_.DefaultImageBits = 12;
        settings_.DefaultImageFormat = DsdFormatRaw;
    }

    // An engine of DeviceType on the test's clock, opened towards Target.
    std::unique_ptr<TDsdEngine> Opened(uint8_t DeviceType, uint8_t Target = dsdConnected)
    {
        // The clock reads now_ through the fixture, so adding to now_ moves the time of an engine
        // that already runs. The engine also reports into events_; both belong to the fixture, so
        // an engine must go before the fixture does, as the locals of the tests do.
        auto engine = std::make_unique<TDsdEngine>(DeviceType, events_, [this] { return now_; });
        engine->Open(Target, settings_);
        return engine;
    }
    // Counts by prefix, so a test can leave out the variable end of a text. The messages pile up
    // over a test, and loops that expect an exact count clear them first.
    int Messages(const std::string& Start) const
    {
        return static_cast<int>(std::count_if(link_.Messages.begin(), link_.Messages.end(),
                                              [&](const std::string& m) { return m.starts_with(Start); }));
    }

    std::unique_ptr<QWidget> parent_;
    TFakeDsdOcxFactory ocx_;
    std::function<void(TFakeDsdOcx&)> script_;
    TDsdOpenSettings settings_;
    TRecordingEvents events_;
    // Milliseconds: the idle test adds 500 and sees half a second pass. Time stands still unless a
    // test adds to it.
    int64_t now_ = 1000000;
};

TEST_F(DsdEngineTest, AModelsMinimumControlVersionIsCheckedAtLoad)
{
    // The two dsdPct rows bracket the limit: 0x0154 is refused and 0x0155 is enough. For dsdExcelD
    // even 0x0001 will do.
    const struct {
        uint8_t Type;
        int32_t Version;
        bool Accepted;
    } cases[] = {{dsdPct, 0x0154, false}, {dsdPct, 0x0155, true}, {dsdExcelD, 0x0001, true}, {dsdFmx, 0x0203, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(DsdDeviceTypeName(c.Type) + " " + DsdVersionText(static_cast<uint16_t>(c.Version)));
        link_.Messages.clear();
        // The control's version sits in the high word, so 0x0155 is answered as 0x01550000. This
        // replaces the high default that SetUp gives.
        script_ = [&](TFakeDsdOcx& Control) { Control.Version = c.Version << 16; };
        const std::unique_ptr<TDsdEngine> engine = Opened(c.Type);
        EXPECT_EQ(c.Accepted ? dsdOpened : dsdUnloaded, engine->State());
        EXPECT_EQ(c.Accepted ? 0 : 1, Messages("DSD OCX version (" + DsdVersionText(static_cast<uint16_t>(c.Version)) +
                                               ") too low: Digora PCT 1\r\n\r\nIt should be at least "));
    }
}

TEST_F(DsdEngineTest, TypesWithoutAModelAreUnknown)
{
    for (const uint8_t type : {uint8_t(dsdScanoraD), uint8_t(dsdSopix)}) {
        const std::unique_ptr<TDsdEngine> engine = Opened(type);
        EXPECT_EQ(dsdUnloaded, engine->State());
        EXPECT_EQ(1, Messages("Unknown DSD device " + std::to_string(type))) << int(type);
    }
    // The type is refused before a control is asked for, so the factory's count is still 0 after
    // both engines.
    EXPECT_EQ(0, ocx_.Made);
}

TEST_F(DsdEngineTest, OpeningAsksForTheModelsImageFormatInTheImageFolder)
{
    const std::unique_ptr<TDsdEngine> engine = Opened(dsdOptime);
    // The target was dsdConnected, yet opening ends in dsdOpened: the step to connected needs a
    // status from the scanner, and none has been raised.
    ASSERT_EQ(dsdOpened, engine->State());
    EXPECT_EQ(settings_.WorkingDir, ocx_.Control->WorkFolder);
    EXPECT_EQ(settings_.WorkingDir + "/DsdImage.raw", ocx_.Control->Store);
    // Optime: device code 4, open parameter 1; 12-bit raw.
    EXPECT_NE(ocx_.Calls.end(), std::find(ocx_.Calls.begin(), ocx_.Calls.end(), "OpenScanner(4,1)"));
    // Both calls are searched for instead of being expected at a fixed place, so further calls
    // during opening do not disturb the test.
    EXPECT_NE(ocx_.Calls.end(), std::find(ocx_.Calls.begin(), ocx_.Calls.end(), "SetImageFormat(12,1)"));
}

TEST_F(DsdEngineTest, AFinishedImageCarriesItsFormatSizePixelSizeAndParameters)
{
    const struct {
        int32_t Format;  // what GetImageFormat answers
        // The horizontal size is in the high word and the vertical one in the low word: (40 << 16)
        // | 50 gives 40 and 50. A packed 0 means no answer, and the image gets 64 by 64.
        int32_t PixelSize;
        // Sizes in this text win over the packed 0 of the same row. They may use a comma or a dot
        // as decimal sign and are scaled by 1000, so "0,030" becomes 30 and "0.040" becomes 40.
        std::string Parms;
        int32_t Bits, ImageFormat;
        double PixelSizeH, PixelSizeV;
    } cases[] = {
        // "Not supported": the model's default format (Optime: 12-bit raw).
        {(8 << 16) | 15, (40 << 16) | 50, "", 12, 1, 40, 50},
        {(8 << 16) | 2, 0, "", 8, 2, 64, 64},
        {(12 << 16) | 1, 0, "PIXELSIZEH 0,030\r\nPIXELSIZEV 0.040\r\nIMAGETYPE Occlusal", 12, 1, 30, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Parms);
        events_.Images.clear();
        script_ = [&](TFakeDsdOcx& Control) {
            // Opening an Optime calls SetImageFormat(12,1). The answer scripted here, such as 8
            // bits in format 2, has to outlast that call, or each row would see the format the
            // engine asked for.
            Control.KeepFormat = true;
            // Takes the packed answer apart again: (8 << 16) | 15 becomes 8 bits and format 15.
            Control.Bits = c.Format >> 16;
            Control.Format = c.Format & 0xFFFF;
            Control.PixelSize = c.PixelSize;
            Control.Parms = c.Parms;
            Control.Width = 7;
            Control.Height = 5;
        };
        const std::unique_ptr<TDsdEngine> engine = Opened(dsdOptime);
        ocx_.Control->RaiseEndOfImage(1);
        // The report comes from within RaiseEndOfImage, so no event loop has to run. The assertion
        // also guards the access to Images[0] below.
        ASSERT_EQ(1u, events_.Images.size());
        const TDsdImageParms& image = events_.Images[0];
        EXPECT_EQ(c.Bits, image.Bits);
        EXPECT_EQ(c.ImageFormat, image.Format);
        EXPECT_EQ(7, image.Width);
        EXPECT_EQ(5, image.Height);
        EXPECT_DOUBLE_EQ(c.PixelSizeH, image.PixelSizeH);
        EXPECT_DOUBLE_EQ(c.PixelSizeV, image.PixelSizeV);
        // The image is discarded in the control as the last step, after its format, size and
        // parameters have been read.
        EXPECT_EQ("DiscardImage", ocx_.Calls.back());
    }
}

// Calls the parser directly, without an engine. A value that does not convert adds an error text
// and leaves its field as it was, and parsing goes on with the next line.
TEST_F(DsdEngineTest, ParametersOfAnImage)
{
    TDsdImageParms parms;
    // The sizes are set beforehand because a failed conversion must keep them: "abc" for
    // PIXELSIZEV leaves this 64 standing.
    parms.PixelSizeH = parms.PixelSizeV = 64;
    const std::vector<std::string> errors = ParseDsdParams(
        "PIXELSIZEH 0,064\r\nPIXELSIZEV abc\r\nMAGFACTOR 1.25\r\nIMAGEID 12 34\r\nIMAGEWIDTH 700\r\nIMAGEHEIGHT x\r\n"
        "IMAGETYPE panoramic\r\nDENTITION adult\r\n",
        parms);
    EXPECT_DOUBLE_EQ(64, parms.PixelSizeH);
    EXPECT_DOUBLE_EQ(64, parms.PixelSizeV);
    EXPECT_DOUBLE_EQ(1.25, parms.MagFactor);
    EXPECT_EQ("12 34", parms.ImageId);
    EXPECT_EQ(700, parms.Width);
    // The default of an untouched field, since "x" is no integer; the width from the line before
    // it is taken all the same.
    EXPECT_EQ(0, parms.Height);
    EXPECT_EQ(2, parms.ImageType);
    EXPECT_EQ("adult", parms.Dentition);
    // Each of the 8 lines is kept as NAME=value, the two that failed to convert included. The
    // value runs to the end of the line, so the blank in "12 34" survives.
    ASSERT_EQ(8u, parms.Params.size());
    EXPECT_EQ("IMAGEID=12 34", parms.Params[3]);
    EXPECT_EQ((std::vector<std::string>{"Error converting DSD parameter 'PIXELSIZEV' with value 'abc' to double",
                                        "Error converting DSD parameter 'IMAGEHEIGHT' with value 'x' to integer"}),
              errors);
    TDsdImageParms unknown;
    ParseDsdParams("IMAGETYPE Bitewing", unknown);
    // A type name that is not known gives 0 and no failure. DsdImageTypeToCategory then turns to
    // its fallback category.
    EXPECT_EQ(0, unknown.ImageType);
}

TEST_F(DsdEngineTest, StatusesMoveTheStateOnceEachAndByModel)
{
    const struct {
        uint8_t Type;
        // The high word is the control's version, with major and minor in a byte each: 0x031A is
        // 3.26 and 0x0303 is 3.3. The low word is the scanner's version, and 0 there means that
        // none was given.
        int32_t Version;
        // Raised in this order, because some rules depend on the status before. With the swap of
        // an older Optime, 9 leads to set-up and 10 to connected, so {9, 10} ends in dsdConnected;
        // from 3.26 on the same pair ends in dsdInSetup.
        std::vector<int32_t> Statuses;
        uint8_t State;
        int Errors;
    } cases[] = {
        {dsdOptime, 0x0303 << 16, {9}, dsdConnected, 0},
        // Excel-D reports "initializing" for "connected".
        {dsdExcelD, 0, {7}, dsdConnected, 0},
        // An Optime below 3.26 that gave its scanner version swaps connected and set-up.
        {dsdOptime, (0x0303 << 16) | 1, {9, 10}, dsdConnected, 0},
        {dsdOptime, (0x031A << 16) | 1, {9, 10}, dsdInSetup, 0},
        // A Cranex-D's system error right after connected or readout is only logged.
        {dsdCranexD, 0, {9, 3}, dsdConnected, 0},
        {dsdCranexD, 0, {11, 3}, dsdGettingImage, 0},
        {dsdOptime, 0x0303 << 16, {9, 3}, dsdError, 1},
        {dsdPct, 0x0155 << 16, {11}, dsdScanning, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(DsdDeviceTypeName(c.Type) + " " + std::to_string(c.Statuses.back()));
        link_.Messages.clear();
        script_ = [version = c.Version](TFakeDsdOcx& Control) { Control.Version = version; };
        // A new engine for each row, so the rules that look back at the previous status start
        // without one.
        const std::unique_ptr<TDsdEngine> engine = Opened(c.Type);
        for (const int32_t status : c.Statuses) {
            // The property is set along with the event, since the engine can also read the status
            // by polling. If the two differed, a poll would bring in a second status.
            ocx_.Control->Status = status;
            ocx_.Control->RaiseStatus(status);
        }
        EXPECT_EQ(c.State, engine->State());
        EXPECT_EQ(c.Errors, Messages("System error"));
    }
    // The same status twice, or once more through the poll, is handled once.
    script_ = {};
    // Drops what the rows above recorded; the vector compared at the end must hold the statuses of
    // the next engine alone.
    events_.Statuses.clear();
    const std::unique_ptr<TDsdEngine> engine = Opened(dsdOptime);
    ocx_.Control->Status = 9;
    ocx_.Control->RaiseStatus(9);
    ocx_.Control->RaiseStatus(9);
    // CheckTimeout polls the control as well. Status still reads 9, the value handled last, so
    // nothing is added to the list.
    engine->CheckTimeout();
    EXPECT_EQ(std::vector<int32_t>{9}, events_.Statuses);
}

TEST_F(DsdEngineTest, AnInsertedPlateAsksForAScanOnlyWithAutoScan)
{
    for (const bool autoScan : {true, false}) {
        events_.ScanRequests = 0;
        settings_.AutoScan = autoScan;
        // Just above the 0x0203 that the version test sees refused for this model.
        script_ = [](TFakeDsdOcx& Control) { Control.Version = 0x0204 << 16; };
        const std::unique_ptr<TDsdEngine> engine = Opened(dsdFmx);
        ocx_.Control->RaiseStatus(12);
        // The state moves to dsdPlateDetected in both rounds; AutoScan decides about the request
        // and not about the state.
        EXPECT_EQ(dsdPlateDetected, engine->State());
        EXPECT_EQ(autoScan ? 1 : 0, events_.ScanRequests);
        // A pending image always asks for one.
        ocx_.Control->RaiseStatus(18);
        // The count runs on within a round: with AutoScan 1 for the plate and 1 for the pending
        // image make 2, without it 0 and 1 make 1.
        EXPECT_EQ(autoScan ? 2 : 1, events_.ScanRequests);
    }
}

TEST_F(DsdEngineTest, APctDriverWithAPendingImageScansWithoutAnInsertedPlate)
{
    // Goes through the driver instead of a bare engine, because the scan itself is the driver's
    // answer to the engine's request. The fixture's settings_ play no part here, so the parent
    // window and the folder are set on the driver.
    TDsdDriver& pct = *DsdDrivers().FindDriver(dsdPct);
    pct.SetParentWindow(parent_.get());
    pct.WorkingDir = folder_.PathOf("images");
    pct.Open(dsdConnected);
    ASSERT_EQ(dsdOpened, pct.State);
    // No status 12 has come before this one, so no plate has been reported when the scan starts.
    ocx_.Control->RaiseStatus(18);
    EXPECT_EQ("ActivateScan(4096)", ocx_.Calls.back());
    // The driver comes from the shared list and not from this test, so it has to be closed by
    // hand; no local engine goes out of scope here to do it.
    DsdDrivers().CloseDriver(dsdPct, dsdUnloaded);
    EXPECT_EQ(dsdUnloaded, pct.State);
}

TEST_F(DsdEngineTest, AScannerThatWillNotCloseGetsOneWaitBoxWhoseCancelUnloadsAtOnce)
{
    // The control answers 3 to CloseScanner, which the engine takes as a refusal. The one entry
    // serves the retry below too.
    script_ = [](TFakeDsdOcx& Control) { Control.CloseResults = {3}; };
    const std::unique_ptr<TDsdEngine> engine = Opened(dsdOptime);
    ASSERT_EQ(dsdOpened, engine->State());
    engine->Close(dsdUnloaded, false);
    EXPECT_EQ(dsdClosing, engine->State());
    // Current gives the box that is open now, or null when there is none, as the check after the
    // cancel shows.
    TDigoraWaitForCloseForm* form = TDigoraWaitForCloseForm::Current();
    ASSERT_NE(nullptr, form);
    EXPECT_EQ("Waiting for driver to close", form->windowTitle().toStdString());
    // Retried: still refused, still the one box.
    engine->Close(dsdUnloaded, false);
    EXPECT_EQ(form, TDigoraWaitForCloseForm::Current());
    // The same pointer alone would not rule out a second box, so the children of the parent window
    // are counted too.
    EXPECT_EQ(1, static_cast<int>(parent_->findChildren<TDigoraWaitForCloseForm*>().size()));
    // The button is found by its object name, so renaming it in the form breaks this line. click()
    // runs the handler before it returns, and the new state can be checked at once.
    form->findChild<QPushButton*>("bnCancel")->click();
    EXPECT_EQ(dsdUnloaded, engine->State());
    EXPECT_EQ(nullptr, TDigoraWaitForCloseForm::Current());
    // Released inside its own handler, the box goes once the event loop is free.
    QPointer<TDigoraWaitForCloseForm> released(form);
    // Deferred deletes are named explicitly because sendPostedEvents without a type does not
    // reliably carry them out outside a running event loop. Until this call the form still exists,
    // which is why a QPointer could be made from it after the click.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(released.isNull());
}

TEST_F(DsdEngineTest, AnEngineThatGoesClosesItsOpenScanner)
{
    std::unique_ptr<TDsdEngine> engine = Opened(dsdOptime);
    ASSERT_EQ(dsdOpened, engine->State());
    // Taken before the engine goes, to show that its destructor closes the scanner without
    // reporting another state. A receiver that owns its engine could already be in its own
    // destructor by then.
    const size_t states = events_.States.size();
    engine.reset();
    EXPECT_EQ("CloseScanner", ocx_.Calls.back());
    EXPECT_EQ(states, events_.States.size());
}

TEST_F(DsdEngineTest, TheIdleTimeOutCountsTheFirstPeriodThenTheNextOne)
{
    settings_.EnableTimeout = true;
    // Both periods are in seconds, while the clock counts milliseconds.
    settings_.FirstTimeout = 40;
    settings_.NextTimeout = 10;
    const std::unique_ptr<TDsdEngine> engine = Opened(dsdOptime);
    // Must stay 9 while the time runs: CheckTimeout polls this property, and another value would
    // move the state out of dsdConnected.
    ocx_.Control->Status = 9;
    ocx_.Control->RaiseStatus(9);
    ASSERT_EQ(dsdConnected, engine->State());
    // 39.5 of the 40 seconds are left, reported as 39: parts of a second are dropped.
    now_ += 500;
    engine->CheckTimeout();
    now_ += 400;  // the same second: not reported again
    engine->CheckTimeout();
    // 1900 ms in all leave 38.1 seconds, so 38 is the second report. The call at 900 ms still
    // stood at 39 and added nothing.
    now_ += 1000;
    engine->CheckTimeout();
    EXPECT_EQ((std::vector<int32_t>{39, 38}), events_.Countdown);
    // Disconnected and connected again: the next period.
    ocx_.Control->Status = 8;
    ocx_.Control->RaiseStatus(8);
    ocx_.Control->Status = 9;
    ocx_.Control->RaiseStatus(9);
    events_.Countdown.clear();
    // The second connection counts from 10 and not from what was left of 40: 8.5 seconds remain,
    // reported as 8.
    now_ += 1500;
    engine->CheckTimeout();
    EXPECT_EQ(std::vector<int32_t>{8}, events_.Countdown);
    // 10.5 seconds have now passed, more than the 10 allowed.
    now_ += 9000;
    engine->CheckTimeout();
    EXPECT_TRUE(Logged("DSD timeout occurred"));
    EXPECT_EQ(dsdUnloaded, engine->State());
    // dsdTimeOut is a passing state on the way to dsdUnloaded, so it is looked for among the
    // reported states and not in State().
    EXPECT_NE(events_.States.end(), std::find(events_.States.begin(), events_.States.end(), dsdTimeOut));
}

TEST_F(DsdEngineTest, LockingNeedsAValidAddressAndAWritableFolder)
{
    settings_.UseLocking = true;
    // Two levels below the test's folder, so "../../x" taken from here would end at the "x" that
    // the last check looks for.
    settings_.LockFolder = folder_.PathOf("locks/dsd");
    const struct {
        // The address becomes part of the lock file's name, so one with path separators is refused
        // and the engine stays at dsdLoaded. An empty address is reported, but the device still
        // opens.
        std::string Address;
        uint8_t State;
        std::string Message;
    } cases[] = {
        {"192.0.2.7", dsdOpened, ""},
        {"scanner-1.example", dsdOpened, ""},
        {"../../x", dsdLoaded, "The Optime IP address '../../x' is not valid"},
        {"", dsdOpened, "Unable to lock Optime device because its IP-address is empty."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Address);
        link_.Messages.clear();
        settings_.IpAddress = c.Address;
        std::unique_ptr<TDsdEngine> engine = Opened(dsdOptime);
        EXPECT_EQ(c.State, engine->State());
        EXPECT_EQ(c.Message.empty() ? 0 : 1, c.Message.empty() ? 0 : Messages(c.Message));
        if (c.State == dsdOpened) {
            // Without an address the name is "Digora Optime-{no ip}.lck", so Optimes that have
            // none share one lock file.
            const std::string name = "Digora Optime-" + (c.Address.empty() ? std::string("{no ip}") : c.Address) + ".lck";
            EXPECT_TRUE(fs::exists(settings_.LockFolder + "/" + name));
            // The lock lasts as long as the device is open; unloading removes the file, so it must
            // be looked for before this call.
            engine->Close(dsdUnloaded, false);
            EXPECT_FALSE(fs::exists(settings_.LockFolder + "/" + name));
        }
    }
    EXPECT_FALSE(fs::exists(folder_.PathOf("x")));
}

TEST_F(DsdEngineTest, AModelWithCalibrationFilesFindsThemInItsImageFolder)
{
    // The engine looks for the files in a folder named after the model, below common/Dsd.
    const std::string source = folder_.PathOf("common/Dsd/Cranex-Novus");
    fs::create_directories(source);
    std::ofstream(source + "/CTTRaw.d32") << "calibration";
    std::ofstream(source + "/notes.txt") << "other";
    const std::unique_ptr<TDsdEngine> novus = Opened(dsdCranexNovus);
    EXPECT_EQ(dsdOpened, novus->State());
    EXPECT_TRUE(fs::is_regular_file(settings_.WorkingDir + "/CTTRaw.d32"));
    // Copying picks files one by one: the text file beside the calibration stays behind.
    EXPECT_FALSE(fs::exists(settings_.WorkingDir + "/notes.txt"));
    // A folder that holds calibration files keeps its own.
    std::ofstream(settings_.WorkingDir + "/CTTRaw.d32") << "own";
    // Closing and opening the same engine runs the search for calibration files again, now with a
    // changed file in the image folder that a second copy would overwrite.
    novus->Close(dsdUnloaded, false);
    novus->Open(dsdConnected, settings_);
    std::ifstream in(settings_.WorkingDir + "/CTTRaw.d32");
    EXPECT_EQ("own", std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    // A model without calibration gets none.
    const std::string other = folder_.PathOf("other-images");
    settings_.WorkingDir = other;
    // A source folder with a matching file exists for the Optime too. Its absence from the image
    // folder then shows that the model decides, and not a missing source.
    fs::create_directories(folder_.PathOf("common/Dsd/Optime"));
    std::ofstream(folder_.PathOf("common/Dsd/Optime/x.d32")) << "";
    // The engine is a temporary and closes its scanner at the end of this statement; the image
    // folder is looked at afterwards.
    EXPECT_EQ(dsdOpened, Opened(dsdOptime)->State());
    EXPECT_FALSE(fs::exists(other + "/x.d32"));
}

TEST_F(DsdEngineTest, ATotoAddsOnlyTheMissingIdsToTheVendorsDeviceList)
{
    const std::string folder = folder_.PathOf("vendor-dsd");
    fs::create_directories(folder);
    // One of the two Toto names is there already, next to a foreign one, so the test can tell
    // adding from rewriting.
    std::ofstream(folder + "/Dicc.ini") << "[General]\nDevices=SIGMA, TotoSmall\n";
    // The bridge folder is a setting outside the fixture. It is reset right after the opening,
    // before any check, so that it does not reach later tests.
    SetDsdBridgeFolder(folder);
    const std::unique_ptr<TDsdEngine> engine = Opened(dsdToto);
    SetDsdBridgeFolder({});
    EXPECT_EQ(dsdOpened, engine->State());
    std::ifstream in(folder + "/Dicc.ini");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The missing name goes to the end; the names already there keep their order and are not
    // repeated.
    EXPECT_NE(std::string::npos, text.find("Devices=SIGMA, TotoSmall, TotoLarge")) << text;
    // Present: nothing changes.
    bool changed = true, declined = true;
    EXPECT_TRUE(AdjustDsdDeviceIDs(19, folder, changed, declined, false));
    EXPECT_FALSE(changed);
    EXPECT_FALSE(declined);
    EXPECT_TRUE(Logged("Checking device 'TotoLarge'"));
}

TEST_F(DsdEngineTest, ANetworkScannerGetsOnlyTheMissingUidDefaults)
{
    const std::string key = "HKEY_LOCAL_MACHINE\\Software\\Soredex\\DSD\\UID";
    IDsdSettingsStore& store = DsdSettingsStore();
    // "1" and "2" differ from the 196608 that the missing values receive, so overwriting them
    // would show.
    store.WriteValue(key, "fAdvanced", "1");
    store.WriteValue(key, "fHygiene", "2");
    store.WriteValue(key, "StitchMode", "0");
    const std::unique_ptr<TDsdEngine> engine = Opened(dsdExpress);
    EXPECT_EQ(dsdOpened, engine->State());
    EXPECT_EQ("1", store.ReadValue(key, "fAdvanced").value_or(""));
    EXPECT_EQ("2", store.ReadValue(key, "fHygiene").value_or(""));
    // value_or turns a value that was never written into an empty text, which fails the comparison
    // instead of reading an empty optional.
    EXPECT_EQ("196608", store.ReadValue(key, "fPower").value_or(""));
    EXPECT_EQ("196608", store.ReadValue(key, "fWorkflow").value_or(""));
}

// The second station, when this test runs in a process of its own with OB_DSD_LOCK_FILE set:
// holds the lock of the device for a while, then lets it go.
void HoldTheLockOfAnotherStation(const char* File)
{
    TFileLockHandle lock;
    InitLockFileRec(lock);
    std::string holder;
    // "Station 2" is the name the waiting engine later reports as the holder. A failed assertion
    // leaves this function before "locked" is printed, and the first station then fails for want
    // of that line.
    ASSERT_TRUE(OpenLockFile(File, "Station 2", lock, false, true, holder));
    std::printf("locked\n");
    // Standard output is buffered in blocks when it goes to a pipe. Without the flush both lines
    // would arrive together at the end of the process, when the lock is gone.
    std::fflush(stdout);
    // Has to be long enough for the first station to read "locked", open its engine and check the
    // state while the lock is still held.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ReleaseLockFile(lock);
    // Printed after the release, so the first station starts measuring when the lock is free.
    std::printf("released\n");
    std::fflush(stdout);
}

TEST_F(DsdEngineTest, ADeviceHeldByAnotherStationWaitsNamingItAndLocksSoonAfterItsRelease)
{
    // This test plays both parts: with the variable set, the process is the second station and
    // returns before it makes an engine.
    if (const char* file = std::getenv("OB_DSD_LOCK_FILE")) {
        HoldTheLockOfAnotherStation(file);
        return;
    }
    settings_.UseLocking = true;
    settings_.LockFolder = folder_.PathOf("shared-locks");
    settings_.IpAddress = "192.0.2.7";
    // The second station opens the file before the engine here has run, so the folder must exist
    // by now.
    fs::create_directories(settings_.LockFolder);
    // Must match the name the engine builds from the model and IpAddress; otherwise the two
    // stations would hold different files and no one would wait.
    const std::string file = settings_.LockFolder + "/Digora Optime-192.0.2.7.lck";
    ::setenv("OB_DSD_LOCK_FILE", file.c_str(), 1);
    // The child inherits the variable, so it is set before the start and removed right after,
    // which keeps this process in its own part. The filter repeats the name of this test and has
    // to change with it.
    testing_support::TChildProcess other(
        ExecutablePath(),
        {"--gtest_filter=DsdEngineTest.ADeviceHeldByAnotherStationWaitsNamingItAndLocksSoonAfterItsRelease"}, true);
    ::unsetenv("OB_DSD_LOCK_FILE");
    ASSERT_TRUE(other.Started());
    for (;;) {
        const std::optional<std::string> line = other.ReadLine(std::chrono::seconds(20));
        ASSERT_TRUE(line.has_value()) << "the other station took no lock";
        // Other lines, such as the test framework's own output, are read and passed over.
        if (*line == "locked") break;
    }
    const std::unique_ptr<TDsdEngine> engine =
        std::make_unique<TDsdEngine>(dsdOptime, events_, [] { return int64_t(0); });
    engine->Open(dsdConnected, settings_);
    // Open does not block on a held lock: it returns in dsdLocking and leaves the retries to the
    // event loop.
    EXPECT_EQ(dsdLocking, engine->State());
    EXPECT_EQ("Station 2", engine->LockHolder());
    for (;;) {
        const std::optional<std::string> line = other.ReadLine(std::chrono::seconds(20));
        ASSERT_TRUE(line.has_value()) << "the other station kept its lock";
        if (*line == "released") break;
    }
    const auto released = std::chrono::steady_clock::now();
    // Three seconds are the limit for a retry to come at all; the next check sets the stricter
    // limit of 1200 ms for its pace.
    EXPECT_TRUE(RunEventsUntil([&] { return engine->State() == dsdOpened; }, std::chrono::seconds(3)));
    EXPECT_LE(std::chrono::steady_clock::now() - released, std::chrono::milliseconds(1200));
    // The exit code covers the assertions made in the second process, which would otherwise go
    // unnoticed here.
    EXPECT_EQ(0, other.Wait());
}

}  // namespace
}  // namespace orbenta::MxSensDigora::test
