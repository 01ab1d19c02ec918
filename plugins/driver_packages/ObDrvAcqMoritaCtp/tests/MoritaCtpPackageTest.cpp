// The Morita CTP package as the host meets it: a copy of the built library in a package folder,
// loaded through the host's package loader, linked to the fake CTP daemon on a session bus of the
// test's own (dbus-daemon). The daemon reports one asymmetric 12 x 8 TIFF picture in the image
// folder it was given (the private temporary folder's MoritaCtpImages); the picture reaches the
// host upright with the information text's pixel size and is discarded. The daemon's status,
// a refused discard, a name outside the folder, a link and a signal of another sender (sent by
// gdbus) are each handled as the daemon's contract says. The driver built into the test program,
// which reads with this program's image readers, meets an image without data.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDialog>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "acquisition/packages/DriverPackages.h"
#include "foundation/util/SystemFolders.h"
#include "foundation/values/PersistentValues.h"
#include "imaging/core/ImageDataCore.h"
#include "imaging/tests/TiffTestSupport.h"
#include "model/records/ObImageData.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "plugins/driver_packages/common/tests/PackageDialogDriver.h"
#include "plugins/driver_packages/ObDrvAcqMoritaCtp/MoritaCtpAcquireDriver.h"
#include "plugins/driver_packages/ObDrvAcqMoritaCtp/MoritaCtpDriver.h"
#include "plugins/driver_packages/common/DriverPackage.h"
#include "plugins/driver_packages/common/tests/PackageTestDoubles.h"
#include "plugins/driver_packages/common/tests/ReaderWithoutPixels.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;
using ObDrvAcqBase::testing::TFakeAcquisitionMgr;
using ObDrvAcqBase::testing::TFakeAppIntf;
using ObDrvAcqBase::testing::WithinDialogTimeLimit;
using ObDrvAcqBase::testing::WithModalDialog;
using orbenta::testing::ProcessEventsUntil;

constexpr uint32_t PictureWidth = 12;
constexpr uint32_t PictureHeight = 8;

// The largest sample is 11 * 4 + 7 * 25 = 219, which fits in 8 bits. No two of the 96 samples are
// equal, since 4 * dx = 25 * dy has no solution with dx below 12 except zero, so a flipped,
// mirrored or shifted picture cannot pass.
uint32_t PictureSample(uint32_t X, uint32_t Y) { return X * 4 + Y * 25; }

// Gives each test its own session bus, cache folder, copy of the package and host double. The fake
// daemon is not started here: a test calls StartDaemon when it needs one, and may kill it and
// start another with different options.
class MoritaCtpPackageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The private temporary folder lies in the cache folder of the test's own.
        ::setenv("XDG_CACHE_HOME", folder_.PathOf("cache").c_str(), 1);
        // With --nofork the bus stays the direct child of this process, so kill() in TearDown
        // reaches it. --print-address=1 writes the address to standard output, where the first
        // line is read below.
        bus_.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        ASSERT_TRUE(bus_.waitForStarted()) << "dbus-daemon is needed";
        ASSERT_TRUE(bus_.waitForReadyRead(10000));
        // The address goes into the environment, from which the fake daemon and gdbus inherit it
        // when they are started later; that is how they all meet on this bus.
        address_ = QString::fromUtf8(bus_.readLine()).trimmed();
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8().constData(), 1);
        orbenta::testing::TestApp();
        SetProgramDataVersion(DataModelVersion.Major, DataModelVersion.Minor);
        orbenta::testing::TTiffFixture tiff;
        tiff.Width = PictureWidth;
        tiff.Height = PictureHeight;
        tiff.Sample = [](uint32_t x, uint32_t y, uint32_t) { return PictureSample(x, y); };
        orbenta::testing::WriteTiffFixture(folder_.PathOf("scan.tif"), tiff);
        const std::string path = folder_.PathOf("ObDrvAcqMoritaCtp.so");
        fs::copy_file(OB_MORITA_PACKAGE, path);
        fs::permissions(path, fs::perms(0755));
        packages_.SetFolder(folder_.Path().string());
        // The folder also holds scan.tif, so a count of 1 shows that only the library is taken for
        // a package.
        ASSERT_EQ(1, packages_.GetCount());
        ASSERT_TRUE(packages_.GetItem(0).Load(true));
        package_ = packages_.GetItem(0).Package;
        ASSERT_TRUE(package_);
        ASSERT_EQ(1, package_->GetDriverCount());
        driver_ = Supports<IImageAcquireDriver>(package_->GetDriver(0));
        ASSERT_TRUE(driver_);
    }
    void TearDown() override
    {
        // The driver and the package are objects of the loaded library, so these references are
        // dropped before the manager clears its items. In the other order their release could run
        // code that is no longer loaded.
        driver_.reset();
        package_.reset();
        packages_.Clear();
        // Tests that run several cases kill the daemon themselves, and some never start it, so it
        // may not be running here.
        if (daemon_.state() != QProcess::NotRunning) {
            daemon_.kill();
            daemon_.waitForFinished();
        }
        bus_.kill();
        bus_.waitForFinished();
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        ::unsetenv("XDG_CACHE_HOME");
    }

    // The fake daemon with Options beside the record and (unless told otherwise) the picture.
    void StartDaemon(QStringList Options, const std::string& Info = "Pixel-XSize: 96,5\r\n")
    {
        // Written anew at each start, which lets every case of a test send its own information
        // text.
        folder_.WriteFile("info", Info);
        Options << "--record" << QString::fromStdString(folder_.PathOf("record")) << "--info"
                << QString::fromStdString(folder_.PathOf("info"));
        // An "--image" among Options wins, also with an empty value: {"--image", ""} gives a
        // daemon that answers calls but never reports a picture.
        if (!Options.contains("--image")) Options << "--image" << QString::fromStdString(folder_.PathOf("scan.tif"));
        // Standard error goes through to the test's output, so a daemon that cannot take its name
        // says why, while standard output stays readable for the "ready" line.
        daemon_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        daemon_.start(OB_FAKE_MORITA_DAEMON, Options);
        ASSERT_TRUE(daemon_.waitForStarted());
        // The daemon prints "ready" only after it owns its bus name. Acquiring before that could
        // find no daemon and fail for the wrong reason.
        ASSERT_TRUE(daemon_.waitForReadyRead(10000));
        ASSERT_EQ("ready", QString::fromUtf8(daemon_.readLine()).trimmed());
    }

    // Reads the whole file at each call, so it can be polled while the daemon runs; a missing file
    // gives no lines. The daemon writes a call's line before it sends the reply, so a call that
    // has returned is already recorded.
    std::vector<std::string> Recorded() const
    {
        std::vector<std::string> lines;
        std::ifstream in(folder_.PathOf("record"));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    size_t RecordedCount(const std::string& Start) const
    {
        size_t count = 0;
        // rfind with position 0 matches only at the start of the line: "DiscardImage" counts
        // "DiscardImage /x/scan.tif" but not a line that merely contains the word.
        for (const std::string& line : Recorded()) count += line.rfind(Start, 0) == 0 ? 1 : 0;
        return count;
    }
    // Reads the log of the host double, which lives as long as the fixture. A test with several
    // cases has to clear Lines between them, or it sees the errors of the case before.
    std::vector<std::string> Errors() const
    {
        std::vector<std::string> errors;
        for (const auto& line : host_->Log->Lines)
            if (line.Level == 3) errors.push_back(line.Text);
        return errors;
    }
    std::string FirstError() const { return Errors().empty() ? std::string() : Errors()[0]; }

    // Worked out at each call, because the temporary folder depends on the cache folder that SetUp
    // chooses for each test.
    static std::string ImageFolder() { return SystemFolderPath(TSystemFolder::Temp) + "/MoritaCtpImages"; }

    // Acquires with the dialog left to close itself on the daemon's image.
    bool Acquire(TFakeAcquisitionMgr& Mgr)
    {
        QWidget parent;
        return driver_->Acquire(nullptr, &parent, &Mgr);
    }

    // Acquires; Body runs on the open dialog, which Abort closes afterwards.
    bool AcquireAndAbort(TFakeAcquisitionMgr& Mgr, const std::function<void(QDialog&)>& Body)
    {
        QWidget parent;
        // Starts as true so that an Acquire that never ran or never returned a value cannot
        // satisfy a caller that expects false.
        bool result = true;
        // Acquire blocks in the modal dialog, so Body runs while Acquire is still on the stack.
        // The dialog and its button are found by these object names, which must match those the
        // driver's dialog uses.
        EXPECT_TRUE(WithModalDialog([&] { result = driver_->Acquire(nullptr, &parent, &Mgr); }, "MoritaCtpAcqDlg", Body,
                                    "AbortBtn"));
        return result;
    }

    static void ExpectUprightPicture(const IntfPtr<IPersistentValues>& Values, double PixelSize)
    {
        const std::unique_ptr<TObImageData> image = TObImageData::CreateFromValues(Values.get());
        EXPECT_DOUBLE_EQ(PixelSize, image->GetCore().GetImageRes().X);
        EXPECT_DOUBLE_EQ(PixelSize, image->GetCore().GetImageRes().Y);
        const IntfPtr<IHvxMemoryIpp> buffer = image->GetIppBuffer();
        ASSERT_TRUE(buffer && buffer->GetData() != nullptr);
        ASSERT_EQ(int(PictureWidth), buffer->GetDimensions().X);
        ASSERT_EQ(int(PictureHeight), buffer->GetDimensions().Y);
        // The loop below indexes the buffer by bytes, one for each sample. The ASSERTs on data,
        // size and format leave the helper before it could read a buffer of another layout.
        ASSERT_EQ(IppFormat8uC1, buffer->GetPixelFormat());
        // The samples as the image holds them, bottom row first.
        const auto* rows = static_cast<const uint8_t*>(buffer->GetData());
        // The row is counted from the bottom: the sample at x = 3, y = 2 is 3 * 4 + 2 * 25 = 62
        // and is expected in row 8 - 1 - 2 = 5. Rows are GetStep() bytes apart, which may be more
        // than the 12 bytes of the picture.
        for (uint32_t y = 0; y < PictureHeight; ++y)
            for (uint32_t x = 0; x < PictureWidth; ++x)
                EXPECT_EQ(PictureSample(x, y), rows[size_t(PictureHeight - 1 - y) * size_t(buffer->GetStep()) + x])
                    << x << "," << y;
    }

    testing_support::TTempFolder folder_{"moritactp"};
    QProcess bus_;
    QString address_;
    QProcess daemon_;
    // packages_ is initialised with host_.get(), so host_ has to be declared before it. Members
    // are destroyed in reverse order, so the host double also outlives the manager, and folder_
    // goes last.
    IntfPtr<TFakeAppIntf> host_ = MakeIntf<TFakeAppIntf>();
    TDriverPackageManager packages_{host_.get()};
    IntfPtr<IDriverPackage> package_;
    IntfPtr<IImageAcquireDriver> driver_;
};

// Everything asked here is answered by the package and driver alone, so no daemon is started. The
// categories are compared as a list, so their order counts too.
TEST_F(MoritaCtpPackageTest, ThePackageOffersOneDriverWithoutSettingsForFourModalities)
{
    EXPECT_EQ("Morita CTP", package_->GetPackageName());
    EXPECT_EQ(0, package_->GetPackageOptions());
    EXPECT_FALSE(package_->GetPackageFlag());
    EXPECT_EQ("MoritaCtp", driver_->GetDriverId());
    EXPECT_EQ("Morita CTP", driver_->GetDescription());
    EXPECT_FALSE(driver_->CanConfigure());
    EXPECT_FALSE(driver_->Configure(nullptr, nullptr));
    const IntfPtr<IPersistentValues> info = driver_->GetDriverInfo();
    const IntfPtr<IPersistentValues> modalities = info->GetValues("SupportedCategories", false);
    std::vector<std::string> names;
    for (int32_t i = 0; i < modalities->GetCount(); ++i) names.push_back(modalities->GetItem(i)->GetAsString());
    EXPECT_EQ((std::vector<std::string>{"Pan", "Ceph", "Tomo", "Occl"}), names);
}

// The default information text says "96,5", which must arrive as 96.5. As this differs from the
// fallback of 96, it shows that the text was read and that the comma was taken as the decimal
// mark.
TEST_F(MoritaCtpPackageTest, TheDaemonsImageIsHandedOverUprightWithItsPixelSizeAndDiscarded)
{
    StartDaemon({});
    const IntfPtr<TFakeAcquisitionMgr> mgr = MakeIntf<TFakeAcquisitionMgr>();
    ASSERT_TRUE(Acquire(*mgr)) << FirstError();
    EXPECT_TRUE(Errors().empty()) << FirstError();
    ASSERT_EQ(1u, mgr->Images.size());
    ExpectUprightPicture(mgr->Images[0], 96.5);
    const std::string image = ImageFolder() + "/scan.tif";
    // Comparing the whole record fixes the order as well as the calls: the daemon reports its
    // picture only after it has been given the folder, and the discard has to follow the report.
    EXPECT_EQ((std::vector<std::string>{"GetVersionInfo", "GetDriverStatus", "SetImageDestinationFolder " + ImageFolder(),
                                        "OnImageExist " + image, "DiscardImage " + image}),
              Recorded());
    // The fake deletes the file when it accepts the discard, so its absence confirms that the name
    // sent back was the file's full path.
    EXPECT_FALSE(fs::exists(image));
    // The destination is private: the temporary folder is the user's own.
    struct stat info {};
    ASSERT_EQ(0, ::stat(SystemFolderPath(TSystemFolder::Temp).c_str(), &info));
    EXPECT_EQ(0700u, info.st_mode & 0777u);
}

// The text has lines, but none with the pixel size key, so the fallback applies. The counts of two
// show that the second acquisition repeats the whole exchange with the same running daemon instead
// of reusing the first link.
TEST_F(MoritaCtpPackageTest, WithoutAPixelSizeLineThePictureGets96AndASecondAcquisitionLinksAnew)
{
    StartDaemon({}, "Width: 12\r\nHeight: 8\r\n");
    const IntfPtr<TFakeAcquisitionMgr> mgr = MakeIntf<TFakeAcquisitionMgr>();
    ASSERT_TRUE(Acquire(*mgr)) << FirstError();
    ASSERT_TRUE(Acquire(*mgr)) << FirstError();
    ASSERT_EQ(2u, mgr->Images.size());
    ExpectUprightPicture(mgr->Images[1], 96);
    EXPECT_EQ(2u, RecordedCount("GetVersionInfo"));
    EXPECT_EQ(2u, RecordedCount("SetImageDestinationFolder " + ImageFolder()));
    EXPECT_EQ(2u, RecordedCount("DiscardImage "));
}

TEST_F(MoritaCtpPackageTest, ADaemonStatusOtherThanReadyIsShownAndTheDialogWaitsForAbort)
{
    struct TCase {
        const char* Status;
        const char* Message;
    };
    for (const TCase& c : {TCase{"1", "Morita driver error: unspecified error"},
                           TCase{"2", "Morita driver error: the WorkFolder is invalid"},
                           TCase{"3", "Morita driver error: another instance is already running"}}) {
        SCOPED_TRACE(c.Status);
        // The log and the record both outlive a case, and the daemon appends to the record, so
        // both are emptied before the next start.
        host_->Log->Lines.clear();
        fs::remove(folder_.PathOf("record"));
        StartDaemon({"--status", c.Status});
        const IntfPtr<TFakeAcquisitionMgr> mgr = MakeIntf<TFakeAcquisitionMgr>();
        EXPECT_FALSE(AcquireAndAbort(*mgr, [&](QDialog& Dialog) {
            // No waiting is needed: the status is asked before the daemon is given a folder, and
            // its message is expected to be logged by the time the dialog is open.
            EXPECT_EQ(std::vector<std::string>{c.Message}, Errors());
            EXPECT_TRUE(Dialog.findChild<QLabel*>("pnStatusText")->text().isEmpty()) << "the idle line";
        }));
        EXPECT_TRUE(mgr->Images.empty());
        // The folder is never sent after a bad status, so the daemon has no cause to report a
        // picture and the dialog can only be aborted.
        EXPECT_EQ((std::vector<std::string>{"GetVersionInfo", "GetDriverStatus"}), Recorded());
        // The next case starts the same QProcess and takes the same bus name, so this daemon must
        // have ended first.
        daemon_.kill();
        daemon_.waitForFinished();
    }
}

// The bus runs, but nobody owns the daemon's name on it. This is told apart from a bus that cannot
// be reached, which has a message of its own.
TEST_F(MoritaCtpPackageTest, WithoutTheDaemonTheDialogSaysItIsNotRunning)
{
    const IntfPtr<TFakeAcquisitionMgr> mgr = MakeIntf<TFakeAcquisitionMgr>();
    EXPECT_FALSE(AcquireAndAbort(*mgr, [&](QDialog&) {
        EXPECT_EQ(std::vector<std::string>{"Morita driver is not running."}, Errors());
    }));
    EXPECT_TRUE(mgr->Images.empty());
}

TEST_F(MoritaCtpPackageTest, AFailingDaemonCallEndsTheAcquisitionBeforeTheDialogShows)
{
    StartDaemon({"--fail", "GetVersionInfo"});
    const IntfPtr<TFakeAcquisitionMgr> mgr = MakeIntf<TFakeAcquisitionMgr>();
    bool dialogShown = false;
    // A modal dialog runs an event loop, in which this timer fires every 5 ms and would notice the
    // dialog. Plain Acquire is used because no dialog is expected, so there is nothing to abort.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget() != nullptr) dialogShown = true;
    });
    watch.start(5);
    EXPECT_FALSE(Acquire(*mgr));
    EXPECT_FALSE(dialogShown);
    // The fake's own error text is "GetVersionInfo is broken"; the method name and colon before it
    // are added on the driver's side.
    EXPECT_EQ(std::vector<std::string>{"Exception acquiring images: \r\n\r\nGetVersionInfo: GetVersionInfo is broken"},
              Errors());
    EXPECT_EQ(std::vector<std::string>{"GetVersionInfo failed"}, Recorded());
}

// The bus of SetUp keeps running; only the address is replaced, by a socket path that does not
// exist. TearDown removes the variable again.
TEST_F(MoritaCtpPackageTest, WithoutASessionBusTheDialogSaysItCannotConnect)
{
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + folder_.PathOf("no-bus")).c_str(), 1);
    const IntfPtr<TFakeAcquisitionMgr> mgr = MakeIntf<TFakeAcquisitionMgr>();
    EXPECT_FALSE(AcquireAndAbort(*mgr, [&](QDialog&) {
        ASSERT_EQ(1u, Errors().size());
        // Only the start of the message is compared, since the rest is detail about the failed
        // connection.
        EXPECT_EQ(0u, Errors()[0].rfind("Error connecting to CTP driver: ", 0)) << Errors()[0];
    }));
}

// With a result other than 0 the fake leaves the file in place. The refusal is logged exactly
// once, and the picture that was already read still counts as acquired.
TEST_F(MoritaCtpPackageTest, ARefusedDiscardIsShownAndTheDialogStillClosesWithTheImage)
{
    StartDaemon({"--discard", "1"});
    const IntfPtr<TFakeAcquisitionMgr> mgr = MakeIntf<TFakeAcquisitionMgr>();
    ASSERT_TRUE(Acquire(*mgr)) << FirstError();
    EXPECT_EQ(1u, mgr->Images.size());
    EXPECT_EQ(std::vector<std::string>{"Unable to discard Morita image:\r\n\r\n" + ImageFolder() + "/scan.tif"}, Errors());
}

TEST_F(MoritaCtpPackageTest, ABadNameOrPixelSizeIsReportedAndTheImageIsNeitherTakenNorDiscarded)
{
    // A link in the folder, a file outside it, a path that climbs out, a pixel size that is no number.
    fs::create_directories(ImageFolder());
    // The link leads to a good picture, so opening it by following the link would succeed. The
    // expected error therefore comes from refusing the link itself.
    fs::create_symlink(folder_.PathOf("scan.tif"), ImageFolder() + "/link.tif");
    struct TCase {
        std::string Report;
        std::string Info;
        std::string Error;
    };
    // The first three cases send no information text, which means a pixel size of 96, so only the
    // name can be at fault. The third name begins with the image folder's path, so comparing the
    // start alone would let it through. The last has no Report: the daemon copies the picture and
    // reports its proper name, leaving only the pixel size to fail.
    const TCase cases[] = {
        {ImageFolder() + "/link.tif", "", "Cannot open the image file link.tif"},
        {folder_.PathOf("scan.tif"), "", "is not a file of the image folder"},
        {ImageFolder() + "/../../scan.tif", "", "is not a file of the image folder"},
        {"", "Pixel-XSize: 96;5\r\n", "'96;5' is not a valid floating point value"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Report + c.Info);
        host_->Log->Lines.clear();
        fs::remove(folder_.PathOf("record"));
        QStringList options;
        if (!c.Report.empty()) options << "--report" << QString::fromStdString(c.Report);
        StartDaemon(options, c.Info);
        const IntfPtr<TFakeAcquisitionMgr> mgr = MakeIntf<TFakeAcquisitionMgr>();
        EXPECT_FALSE(AcquireAndAbort(*mgr, [&](QDialog&) {
            // The error follows the daemon's signal, which comes 200 ms after the folder is set,
            // so the open dialog has to process events until it is logged. Aborting at once would
            // end the acquisition before the report.
            ASSERT_TRUE(ProcessEventsUntil([&] { return !Errors().empty(); }, std::chrono::seconds(10)));
        }));
        ASSERT_EQ(1u, Errors().size());
        EXPECT_NE(std::string::npos, Errors()[0].find(c.Error)) << Errors()[0];
        EXPECT_TRUE(mgr->Images.empty());
        // A rejected report must not lead to a discard, because the fake deletes whatever path it
        // is told to discard, even one outside the image folder.
        EXPECT_EQ(0u, RecordedCount("DiscardImage"));
        daemon_.kill();
        daemon_.waitForFinished();
    }
}

TEST_F(MoritaCtpPackageTest, ASignalOfAnotherSenderChangesNothing)
{
    // The daemon reports nothing itself; gdbus, another connection on the bus, sends the signal.
    StartDaemon({"--image", ""});
    const std::string image = folder_.PathOf("scan.tif");
    fs::create_directories(ImageFolder());
    // The picture really is in the folder and the signal carries a valid name and pixel size, so
    // the sender is the only reason left for ignoring it.
    fs::copy_file(image, ImageFolder() + "/scan.tif");
    const IntfPtr<TFakeAcquisitionMgr> mgr = MakeIntf<TFakeAcquisitionMgr>();
    // Set inside the dialog's body, where a failed ASSERT leaves only the lambda. If the body
    // stops before gdbus has finished, the -1 fails the check after the dialog.
    int gdbus = -1;
    EXPECT_FALSE(AcquireAndAbort(*mgr, [&](QDialog& Dialog) {
        // Once the folder call is recorded, the driver has passed the version and status calls and
        // is waiting for a picture. A signal sent earlier could go unnoticed for that reason
        // alone.
        ASSERT_TRUE(ProcessEventsUntil([&] { return RecordedCount("SetImageDestinationFolder") == 1; },
                                       std::chrono::seconds(10)));
        QProcess sender;
        // gdbus parses its parameters as GVariant text, so both strings carry their own single
        // quotes.
        sender.start("gdbus", {"emit", "--session", "--object-path", "/ctpMoritaInterface", "--signal",
                             "ctpXRayMoritaDaemon.IctpMoritaInterface.OnImageExist",
                             QString::fromStdString("'" + ImageFolder() + "/scan.tif'"), "'Pixel-XSize: 20'"});
        ASSERT_TRUE(sender.waitForFinished(10000));
        gdbus = sender.exitCode();
        // Time for the signal to arrive, had it been taken.
        ProcessEventsUntil([] { return false; }, std::chrono::milliseconds(500));
        // An accepted picture makes the dialog close by itself, so a dialog still open shows that
        // the signal was ignored.
        EXPECT_TRUE(Dialog.isVisible());
    }));
    EXPECT_EQ(0, gdbus);
    EXPECT_TRUE(mgr->Images.empty());
    EXPECT_TRUE(Errors().empty()) << FirstError();
    EXPECT_EQ(0u, RecordedCount("DiscardImage"));
}

// The driver built into the test program, where it reads with this program's image readers (the
// package library has readers of its own, which no test can replace).
class TBuiltInMoritaCtpPackage : public ObDrvAcqBase::TDriverPackage {
public:
    TBuiltInMoritaCtpPackage(IAppIntfForDriverPackages* AppIntf, IPersistentValues* Settings)
        : TDriverPackage(AppIntf, Settings)
    {
        AddDriver(MakeIntf<ObDrvAcqMoritaCtp::TImageAcquireDriverMoritaCtp>(this));
    }
    // This body runs before the base class is destroyed, so the shared part of TMoritaCtpDriver is
    // freed while the base part of the package still exists.
    ~TBuiltInMoritaCtpPackage() override { ObDrvAcqMoritaCtp::TMoritaCtpDriver::FreeShared(); }
    int32_t GetPackageOptions() override { return 0; }
    bool GetPackageFlag() override { return false; }
    std::string GetPackageName() override { return "Morita CTP"; }
};

// Differs from a bad name or pixel size, where the dialog stays open and nothing is discarded:
// here the report is valid and only the reader returns no pixels, so the result is OK without a
// picture.
TEST_F(MoritaCtpPackageTest, AnImageWithoutDataClosesTheDialogWithOkAndAddsNothing)
{
    StartDaemon({});
    const IntfPtr<IDriverPackage> package =
        ObDrvAcqBase::TDriverPackage::CreatePackage<TBuiltInMoritaCtpPackage>(host_.get(), nullptr);
    ASSERT_TRUE(package);
    // Stays in force until the end of the test and so covers the whole acquisition. Being declared
    // after the package, it is undone before the package is released.
    const ObDrvAcqBase::testing::TScopedReaderWithoutPixels reader;
    const IntfPtr<TFakeAcquisitionMgr> mgr = MakeIntf<TFakeAcquisitionMgr>();
    QWidget parent;
    // Starts as false, so an acquisition that does not finish within the time limit fails the
    // check below.
    bool accepted = false;
    WithinDialogTimeLimit(
        [&] { accepted = Supports<IImageAcquireDriver>(package->GetDriver(0))->Acquire(nullptr, &parent, mgr.get()); });
    EXPECT_TRUE(accepted) << FirstError();
    EXPECT_TRUE(Errors().empty()) << FirstError();
    EXPECT_TRUE(mgr->Images.empty());
    // The image was handled, so the daemon was asked to discard it.
    const std::string image = ImageFolder() + "/scan.tif";
    EXPECT_EQ((std::vector<std::string>{"GetVersionInfo", "GetDriverStatus", "SetImageDestinationFolder " + ImageFolder(),
                                        "OnImageExist " + image, "DiscardImage " + image}),
              Recorded());
}

// Checks the fake itself from outside with a separate D-Bus client. The bus, path and interface
// names are spelled out instead of taken from the Morita constants, so a changed constant fails
// here rather than changing the driver and the fake together.
TEST_F(MoritaCtpPackageTest, GdbusSeesTheFakeDaemonsInterface)
{
    StartDaemon({"--image", ""});
    QProcess introspect;
    introspect.start("gdbus", {"introspect", "--session", "--dest", "ctpXRayMoritaDaemon.ctpMoritaInterface",
                               "--object-path", "/ctpMoritaInterface"});
    ASSERT_TRUE(introspect.waitForFinished(10000));
    ASSERT_EQ(0, introspect.exitCode());
    const std::string text = introspect.readAllStandardOutput().toStdString();
    // The fragments follow gdbus's own layout, including the two spaces after "in", and name the
    // members with their argument types as the introspection text declares them.
    for (const char* member : {"interface ctpXRayMoritaDaemon.IctpMoritaInterface", "GetVersionInfo(out s", "DiscardImage(in  s ImageName",
                               "SetImageDestinationFolder(in  s Folder", "GetDriverStatus(out i Status",
                               "OnImageExist(s ImageName"})
        EXPECT_NE(std::string::npos, text.find(member)) << member << "\n" << text;
    QProcess status;
    status.start("gdbus", {"call", "--session", "--dest", "ctpXRayMoritaDaemon.ctpMoritaInterface", "--object-path",
                           "/ctpMoritaInterface", "--method", "ctpXRayMoritaDaemon.IctpMoritaInterface.GetDriverStatus"});
    ASSERT_TRUE(status.waitForFinished(10000));
    // GetDriverStatus answers with two integers, the status and then the result of the call. Both
    // are 0 here, as no --status was given.
    EXPECT_EQ("(0, 0)", status.readAllStandardOutput().trimmed().toStdString());
}

}  // namespace
}  // namespace orbenta
