// The acquisition flow against the fakes: the "acquire" request, the 2D hand-on with the pixel
// spacing from the information or the DICOM file, the 3D hand-off to the task queue and its
// polling, the polling of the image folder in asynchronous mode, the reload of the last answer,
// and the paths of an answer that are not taken.
#include "plugins/driver_packages/ObDrvAcqKodak/trophy/tests/TrophyTestSupport.h"

#include <chrono>

#include "foundation/tests/ChildProcess.h"
#include "platform/rtl/Exceptions.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophy/TrophyAcqSdkDrv.h"

namespace orbenta::ObDrvAcqKodak {
namespace {

using trophy_testing::TrophyTest;
namespace fs = std::filesystem;

// Acquisitions run against scripted fakes, and whatever the driver hands on through its callbacks
// lands in the fixture's vectors, where the tests compare it. A blocking 2D acquisition is
// finished when AcquireImages returns. A 3D one returns with its reconstruction task queued, and
// an asynchronous one returns armed; both go on only through Tick(), which stands in for the
// timer. Scripts have to be written before the call that consumes them. TImageEvent keeps just the
// fields of an image event that the tests look at.
struct TImageEvent {
    std::string FileName;
    std::string AssociatedData;
    double First = 0;
    double Second = 0;
    std::string Modality;
};

class TrophyAcqFlowTest : public TrophyTest {
protected:
    TrophyAcqFlowTest()
    {
        // The acquisition library is there for every test. The task queue library is installed
        // only by the tests that need it, so the others run with a queue object that has nothing
        // to load.
        Install(OB_FAKE_TROPHY_ACQUISITION);
        driver_.TaskQueue = &queue_;
        driver_.OnStateChange = [this](TTrophyAcqDriver*, uint8_t, uint8_t New) { states_.push_back(New); };
        driver_.OnImage = [this](TTrophyAcqDriver*, const std::string& File, const std::string& Associated,
                                 const TImageInfo& Info) {
            // The values are copied out of Info during the callback, so the tests do not depend on
            // how long the driver keeps it.
            images_.push_back({File, Associated, Info.Instance.Image.FirstPixelSpacing,
                               Info.Instance.Image.SecondPixelSpacing, Info.Series.ModalityValue});
        };
        driver_.OnVideo = [this](TTrophyAcqDriver*, const std::string& File, const TImageInfo&) { videos_.push_back(File); };
        driver_.OnVolume = [this](TTrophyAcqDriver*, const std::string& Folder, bool Reconstructed) {
            volumes_.emplace_back(Folder, Reconstructed);
        };
        driver_.OnStatusText = [this](TTrophyAcqDriver*, const std::string& Text) { statusTexts_.push_back(Text); };
        parameters_.SensorType = "IO";
        // The family name holds the characters that XML has to escape and the given name a
        // two-byte UTF-8 letter; the birth date is a leap day. The request test expects all of
        // them back unchanged.
        parameters_.Patient.Name.Family = "Ann <\"&'> Doe";
        parameters_.Patient.Name.Given = "J\xc3\xbcrgen";
        parameters_.Patient.Id = "P-17";
        parameters_.Patient.Sex = "F";
        parameters_.Patient.BirthDate = EncodeDate(1980, 2, 29);
        parameters_.Study.Id = "S-3";
    }
    ~TrophyAcqFlowTest() override
    {
        // The vectors are declared after driver_ and are therefore destroyed before it. The
        // handler is removed and the library unloaded while they still exist, so no late state
        // change can reach a dead vector or a test's local variable.
        driver_.OnStateChange = nullptr;
        driver_.SetStopState(tasUnloaded);
    }

    std::string ImageFolder() const { return TempPath("TrophyAcq"); }
    std::string ReconFolder() const { return TempPath("TrophyReconstruction"); }
    std::string RequestOf(const std::string& Command) const
    {
        // Request files end in a dash, the command and ".xml". The first match is returned, or an
        // empty text when the command was never sent.
        for (const std::string& file : RequestFiles())
            if (file.find("-" + Command + ".xml") != std::string::npos) return file;
        return {};
    }
    // A status poll as the timer makes it.
    void Tick()
    {
        // A failed ASSERT leaves only this helper, not the calling test, so the tick is skipped
        // and the test's later checks still run.
        ASSERT_TRUE(driver_.TimerActive());
        driver_.TimerTick();
    }
    std::vector<int32_t> ProgressUpdates() const
    {
        // Begin and End calls are left out, so only the percentages remain, in the order they were
        // sent.
        std::vector<int32_t> values;
        for (const TCoreTestDouble::TProgressCall& call : core_.Progress())
            if (call.Kind == TCoreTestDouble::TProgressKind::Update) values.push_back(call.Value);
        return values;
    }

    // Declared before driver_, so that it is destroyed after the driver that holds a pointer to
    // it.
    TTrophyTaskQueueDriver queue_;
    TTrophyAcqDriver driver_;
    TAcquireImagesParameters parameters_;
    std::vector<int> states_;
    std::vector<TImageEvent> images_;
    std::vector<std::string> videos_;
    std::vector<std::pair<std::string, bool>> volumes_;
    std::vector<std::string> statusTexts_;
};

TEST_F(TrophyAcqFlowTest, BlockingTwoDimensionalImagesAreHandedOnWithTheirSpacing)
{
    Install(OB_FAKE_TROPHY_TASKQUEUE);
    // The four images cover the sources of the spacing: both values in the information, none there
    // but two in the DICOM file, a single value in the information, and nothing anywhere. The
    // doubled backslash is one backslash in the script, which separates the two values.
    AcquisitionScript(
        "device D1 IO\nline D1 L1 IO\n"
        "image IM000001.dcm info=0.02\\0.03 dicom=0.5\\0.5 associated=IM000001.xml\n"
        "image IM000002.dcm dicom=0.0185\\0.0195\n"
        "image IM000003.dcm info=0.1 dicom=0.04\\0.05\n"
        "image IM000004.dcm\n"
        "video clip.avi\n");
    EXPECT_TRUE(driver_.AcquireImages(parameters_, false)) << testing::PrintToString(Shown());
    EXPECT_TRUE(Shown().empty()) << testing::PrintToString(Shown());
    EXPECT_EQ(ImageFolder(), driver_.ImageOutputFolder()) << "the private temporary folder's work folder";

    ASSERT_EQ(4u, images_.size());
    EXPECT_EQ(ImageFolder() + "/IM000001.dcm", images_[0].FileName);
    EXPECT_EQ(ImageFolder() + "/IM000001.xml", images_[0].AssociatedData);
    EXPECT_EQ("IO", images_[0].Modality);
    EXPECT_DOUBLE_EQ(0.02, images_[0].First) << "both spacings known: the DICOM file is not read";
    EXPECT_DOUBLE_EQ(0.03, images_[0].Second);
    EXPECT_DOUBLE_EQ(0.0185, images_[1].First) << "from (0018,1164)";
    EXPECT_DOUBLE_EQ(0.0195, images_[1].Second);
    EXPECT_EQ("", images_[1].AssociatedData);
    EXPECT_DOUBLE_EQ(0.04, images_[2].First) << "one value without a backslash sets neither";
    EXPECT_DOUBLE_EQ(0.05, images_[2].Second);
    EXPECT_DOUBLE_EQ(0, images_[3].First) << "neither the information nor the file tells";
    EXPECT_EQ(std::vector<std::string>{ImageFolder() + "/clip.avi"}, videos_);

    EXPECT_EQ((std::vector<int>{tasLoaded, tasInitialized, tasAcquiring, tasLoadingImages, tasInitialized}), states_);
    // Information is asked once for each file of the answer: four images and the video make five
    // queries.
    EXPECT_EQ((std::vector<std::string>{"querydevices", "querylines", "acquire", "queryimagefilesinformation",
                                        "queryimagefilesinformation", "queryimagefilesinformation",
                                        "queryimagefilesinformation", "queryimagefilesinformation"}),
              Commands());
    // Suspended while the command runs, resumed as it returns and once more at the end.
    std::vector<std::string> calls = TaskQueueCalls();
    // How often the driver asks for availability is not part of the rule, so those calls are
    // removed before the order is compared.
    calls.erase(std::remove(calls.begin(), calls.end(), "IsAvailable"), calls.end());
    EXPECT_EQ((std::vector<std::string>{"Suspend", "Resume", "Resume"}), calls);
}

TEST_F(TrophyAcqFlowTest, AcquireRequestCarriesThePatientEscapedAndInOrder)
{
    // No task queue library is installed here; a 2D acquisition works without one.
    AcquisitionScript("image IM000001.dcm info=0.02\\0.03\n");
    parameters_.DeviceId = "D1";
    parameters_.LineId = "L1";
    driver_.AcquireImages(parameters_, false);
    const std::string file = RequestOf("acquire");
    ASSERT_FALSE(file.empty());
    testing_support::TChildProcess lint(OB_XMLLINT, {"--noout", file}, true);
    // The output is read to its end before Wait(), so the child cannot block on a full pipe while
    // the test waits for it.
    std::string complaints;
    while (auto line = lint.ReadLine()) complaints += *line + "\n";
    EXPECT_EQ(0, lint.Wait()) << complaints;
    EXPECT_EQ("", complaints);

    pugi::xml_document document;
    ASSERT_TRUE(document.load_file(file.c_str()));
    const pugi::xml_node acquisition = document.child("trophy").child("acquisition");
    EXPECT_STREQ("acquire", acquisition.attribute("command").as_string());
    std::vector<std::string> order;
    // The children are compared as a list, because their order in the request matters here as well
    // as their presence. The date parts below carry no leading zeros.
    for (const pugi::xml_node& child : acquisition.child("parameters").children()) order.push_back(child.name());
    EXPECT_EQ((std::vector<std::string>{"device", "line", "outputdirectory", "outputencoding"}), order);
    EXPECT_STREQ("D1", acquisition.child("parameters").child("device").attribute("id").as_string());
    EXPECT_EQ(ImageFolder(), acquisition.child("parameters").child("outputdirectory").attribute("path").as_string());
    EXPECT_STREQ("unicode", acquisition.child("parameters").child("outputencoding").attribute("language").as_string());
    const pugi::xml_node patient = acquisition.child("information").child("patient");
    order.clear();
    for (const pugi::xml_node& child : patient.children()) order.push_back(child.attribute("key").as_string());
    EXPECT_EQ((std::vector<std::string>{"birthdate", "patient", "id", "sex"}), order);
    EXPECT_STREQ("29", patient.child("date").attribute("day").as_string());
    EXPECT_STREQ("2", patient.child("date").attribute("month").as_string());
    EXPECT_STREQ("1980", patient.child("date").attribute("year").as_string());
    // The parser has decoded the entities again, so equality with the original text shows that it
    // was escaped exactly once.
    EXPECT_STREQ("Ann <\"&'> Doe", patient.child("name").attribute("family").as_string());
    EXPECT_STREQ("J\xc3\xbcrgen", patient.child("name").attribute("given").as_string());
    EXPECT_STREQ("P-17", patient.find_child_by_attribute("string", "key", "id").attribute("value").as_string());
    EXPECT_STREQ("S-3", acquisition.child("information").child("study").child("string").attribute("value").as_string());
    EXPECT_EQ((std::vector<std::string>{"acquire", "queryimagefilesinformation"}), Commands())
        << "given ids are not looked up";
}

TEST_F(TrophyAcqFlowTest, RefusedAcquisitionsSendNothing)
{
    struct TCase {
        std::string SensorType;
        std::string Given;
        std::string Shown;
    };
    // The first two cases fail on the parameters themselves. The third has to ask the inventory
    // first, which offers only IO, so the loop checks for a missing "acquire" and not for an empty
    // command list.
    const TCase cases[] = {
        {"", "Ann", "Unable to acquire images: Sensortype is not configured"},
        {"IO", "Ann\x01", "Unable to acquire images: the patient or study data holds control characters"},
        {"PANO", "Ann", "Unable to acquire images: Could not find matching device-ID and line-ID for sensor type 'PANO'"},
    };
    AcquisitionScript("device D1 IO\nline D1 L1 IO\n");
    for (const TCase& c : cases) {
        // Needed because Shown() is compared as a whole; the message of the previous case would
        // still be in it.
        core_.ClearRecords();
        parameters_.SensorType = c.SensorType;
        parameters_.Patient.Name.Given = c.Given;
        EXPECT_FALSE(driver_.AcquireImages(parameters_, false)) << c.Shown;
        EXPECT_EQ(std::vector<std::string>{c.Shown}, Shown());
        const std::vector<std::string> commands = Commands();
        EXPECT_EQ(commands.end(), std::find(commands.begin(), commands.end(), "acquire")) << c.Shown;
    }
}

// For "CR" the inventory is queried even though both ids are given. What it finds does not replace
// them: the script offers D9 and L9, and the request still carries D1.
TEST_F(TrophyAcqFlowTest, PlateScannerAsksTheInventoryOnceAfterTheLibraryStarts)
{
    AcquisitionScript("device D9 CR\nline D9 L9 CR\n");
    parameters_.SensorType = "CR";
    parameters_.DeviceId = "D1";
    parameters_.LineId = "L1";
    driver_.AcquireImages(parameters_, false);
    EXPECT_EQ((std::vector<std::string>{"querydevices", "querylines", "acquire"}), Commands());
    pugi::xml_document document;
    ASSERT_TRUE(document.load_file(RequestOf("acquire").c_str()));
    EXPECT_STREQ("D1", document.child("trophy").child("acquisition").child("parameters").child("device").attribute("id").as_string())
        << "the given ids are sent";
    // Commands() keeps growing over both calls, so the single extra "acquire" shows that the
    // second call asked nothing else.
    driver_.AcquireImages(parameters_, false);
    EXPECT_EQ((std::vector<std::string>{"querydevices", "querylines", "acquire", "acquire"}), Commands())
        << "not again while the library runs";
}

// Two different refusals: first there is no task queue library at all, then it is installed but
// reports that it is not available. In both cases the acquisition library must not have received a
// command, because a volume could not be processed afterwards.
TEST_F(TrophyAcqFlowTest, VolumeWithoutTaskQueueIsRefusedBeforeAnyRequest)
{
    parameters_.SensorType = "3D";
    parameters_.DeviceId = "D1";
    parameters_.LineId = "L1";
    driver_.AcquireImages(parameters_, false);
    EXPECT_EQ(std::vector<std::string>{"Cannot make 3D images, because the Task Queue is not available"}, Shown());
    EXPECT_TRUE(Commands().empty());

    Install(OB_FAKE_TROPHY_TASKQUEUE);
    TaskQueueScript("available 0 1\n");
    core_.ClearRecords();
    driver_.AcquireImages(parameters_, false);
    EXPECT_EQ(std::vector<std::string>{"Unable to acquire 3D images: Task Queue is down"}, Shown());
    EXPECT_TRUE(Commands().empty());
}

TEST_F(TrophyAcqFlowTest, VolumeIsReconstructedAndPolledToItsFolders)
{
    Install(OB_FAKE_TROPHY_TASKQUEUE);
    AcquisitionScript("dose dose.xml\ntaskinfo task.xml\ntaskinfo mar.xml MAR\nimage IM000001.dcm\n");
    // Each tick uses up one status and, while the task runs, one progress value: three ticks with
    // status 0 and the fourth with status 1, which means done. The output list is split at
    // semicolons; the space before the second folder is trimmed and the empty entries at the end
    // are dropped.
    TaskQueueScript(
        "version 204005\nstatus 0 0 0 1\nprogress 0.424 0.429 0.5\nvolume VOL_1\nvolume VOL_2\n"
        "output <recon>/VOL_1; <recon>/VOL_2;;\n");
    parameters_.SensorType = "3D";
    parameters_.DeviceId = "D1";
    parameters_.LineId = "L1";
    driver_.AcquireImages(parameters_, false);
    ASSERT_TRUE(Shown().empty()) << testing::PrintToString(Shown());
    EXPECT_EQ(tasStartReconstTask, driver_.State());
    EXPECT_EQ("task-7", driver_.TaskId());
    EXPECT_EQ("taskinfo mar.xml", ReadPrivateFile(ImageFolder() + "/TaskInfo.xml").value_or("missing"))
        << "the MAR task file is taken first";
    // The answer also lists IM000001.dcm, but in a 3D acquisition single images are not handed on.
    EXPECT_TRUE(images_.empty());
    EXPECT_EQ(std::vector<std::string>{"Reconstruction task queued"}, statusTexts_);
    const std::vector<std::string> calls = TaskQueueCalls();
    EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), "AddReconstruction " + ReconFolder() + " " + ImageFolder()));
    // This version returns the id when the task is added, so it is not asked for afterwards. The
    // next test has the lower version number, where it is.
    EXPECT_EQ(calls.end(), std::find(calls.begin(), calls.end(), "GetLastTaskId"));

    Tick();
    EXPECT_EQ(tasWaitReconstructTask, driver_.State());
    Tick();
    Tick();
    // The percentage is cut off, not rounded: 0.424 and 0.429 both give 42, and an unchanged value
    // is not sent again. Only 0.5 brings the second update.
    EXPECT_EQ((std::vector<int32_t>{42, 50}), ProgressUpdates()) << "0.429 is 42 again";
    Tick();
    EXPECT_EQ(tasInitialized, driver_.State());
    EXPECT_EQ((std::vector<std::string>{"Reconstruction task queued", "Reconstruction task started",
                                        "Reconstruction in progress: 42%", "Reconstruction in progress: 50%",
                                        "Reconstruction task is completed"}),
              statusTexts_);
    EXPECT_EQ((std::vector<std::pair<std::string, bool>>{{ReconFolder() + "/VOL_1", true}, {ReconFolder() + "/VOL_2", true}}),
              volumes_);
    const std::vector<TCoreTestDouble::TProgressCall> progress = core_.Progress();
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(TCoreTestDouble::TProgressKind::Begin, progress.front().Kind);
    EXPECT_EQ("Reconstructing 3D image", progress.front().Text);
    EXPECT_EQ(TCoreTestDouble::TProgressKind::End, progress.back().Kind) << "leaving the running state ends the display";
    // The timer is still active after the task has completed. It takes one more tick, in the
    // initialized state, to switch it off.
    Tick();
    EXPECT_FALSE(driver_.TimerActive()) << "nothing more to poll";
}

// The lower version number makes the driver fetch the id with a separate call, hence "task-last".
// The answer already names a file TaskInfo.xml in the image folder, so the MAR file is not copied
// over it.
TEST_F(TrophyAcqFlowTest, OlderTaskQueueGivesTheTaskIdAfterwardsAndAnExistingTaskInfoIsKept)
{
    Install(OB_FAKE_TROPHY_TASKQUEUE);
    AcquisitionScript("dose dose.xml\ntaskinfo TaskInfo.xml\ntaskinfo mar.xml MAR\n");
    TaskQueueScript("version 200405\n");
    parameters_.SensorType = "3D";
    parameters_.DeviceId = "D1";
    parameters_.LineId = "L1";
    driver_.AcquireImages(parameters_, false);
    EXPECT_EQ("task-last", driver_.TaskId());
    EXPECT_EQ("taskinfo TaskInfo.xml", ReadPrivateFile(ImageFolder() + "/TaskInfo.xml").value_or("missing"));
}

TEST_F(TrophyAcqFlowTest, VolumeProblemsRaise)
{
    Install(OB_FAKE_TROPHY_TASKQUEUE);
    struct TCase {
        std::string Script;
        std::string TaskQueue;
        std::string Message;
    };
    // The output folder is looked for first and comes from the dose report, so a missing dose
    // entry is reported before a missing task file. In the third case the queue takes the task but
    // calls its id invalid. In the last one an image entry outside the image folder does not stand
    // in for the dose report.
    const TCase cases[] = {
        {"taskinfo task.xml\n", "", "Could not extract 3D output folder from output XML"},
        {"dose dose.xml\n", "", "Could not extract TaskInfo.xml filename from output XML"},
        {"dose dose.xml\ntaskinfo task.xml\n", "taskid -\nvalid 0\n",
         "Unknown error adding 3D image to Carestream Task Queue (Task ID=-)"},
        {"entry Image /etc/hostname\ntaskinfo task.xml\n", "", "Could not extract 3D output folder from output XML"},
    };
    parameters_.SensorType = "3D";
    parameters_.DeviceId = "D1";
    parameters_.LineId = "L1";
    for (const TCase& c : cases) {
        AcquisitionScript(c.Script);
        // An empty script is written too, so that no answers of an earlier case remain.
        TaskQueueScript(c.TaskQueue);
        try {
            driver_.AcquireImages(parameters_, false);
            // Reached only when nothing was raised; without it a silent success would pass the
            // test.
            ADD_FAILURE() << c.Message;
        } catch (const Exception& e) {
            EXPECT_EQ(c.Message, e.Message);
        }
        // The exception must not leave the driver in an acquiring state. The next case uses the
        // same driver and depends on that.
        EXPECT_EQ(tasInitialized, driver_.State()) << c.Message;
    }
}

// The first tick sees status 0 and a progress value, the second sees -1. The data is not lost by
// the error: the image folder is handed on with the flag false, which tells the receiver that it
// is not reconstructed.
TEST_F(TrophyAcqFlowTest, TaskErrorHandsOnTheRawFolder)
{
    Install(OB_FAKE_TROPHY_TASKQUEUE);
    AcquisitionScript("dose dose.xml\ntaskinfo task.xml\n");
    TaskQueueScript("status 0 -1\nprogress 0.1\n");
    parameters_.SensorType = "3D";
    parameters_.DeviceId = "D1";
    parameters_.LineId = "L1";
    driver_.AcquireImages(parameters_, false);
    Tick();
    Tick();
    EXPECT_EQ(std::vector<std::string>{"Task Queue reported error: -1"}, Shown());
    EXPECT_EQ((std::vector<std::pair<std::string, bool>>{{ImageFolder(), false}}), volumes_);
    EXPECT_EQ(tasInitialized, driver_.State());
    EXPECT_EQ(tasInitialized, driver_.StopState());
    EXPECT_EQ(TCoreTestDouble::TProgressKind::End, core_.Progress().back().Kind);
}

// The script's output path is a single backslash, which leaves no usable folder. The driver then
// looks into the reconstruction folder itself and takes VOL_A, but not the folder named "other".
// Status 1 on the first tick completes the task at once.
TEST_F(TrophyAcqFlowTest, OutputPathOfOnlyADelimiterFallsBackToTheVolumeFolders)
{
    Install(OB_FAKE_TROPHY_TASKQUEUE);
    AcquisitionScript("dose dose.xml\ntaskinfo task.xml\n");
    TaskQueueScript("status 1\nvolume VOL_A\nvolume other\noutput \\\n");
    parameters_.SensorType = "3D";
    parameters_.DeviceId = "D1";
    parameters_.LineId = "L1";
    driver_.AcquireImages(parameters_, false);
    Tick();
    EXPECT_EQ((std::vector<std::pair<std::string, bool>>{{ReconFolder() + "/VOL_A", true}}), volumes_);
    EXPECT_EQ(tasInitialized, driver_.State());
}

TEST_F(TrophyAcqFlowTest, OutputFoldersOutsideTheReconstructionFolderAreSkipped)
{
    Install(OB_FAKE_TROPHY_TASKQUEUE);
    AcquisitionScript("dose dose.xml\ntaskinfo task.xml\n");
    // The second path begins with the reconstruction folder but leads back out to the image folder
    // beside it, so comparing the beginning of the text would not be enough. Only the third one is
    // handed on.
    TaskQueueScript("status 1\nvolume VOL_1\noutput /tmp;<recon>/../TrophyAcq;<recon>/VOL_1\n");
    parameters_.SensorType = "3D";
    parameters_.DeviceId = "D1";
    parameters_.LineId = "L1";
    driver_.AcquireImages(parameters_, false);
    Tick();
    EXPECT_EQ((std::vector<std::pair<std::string, bool>>{{ReconFolder() + "/VOL_1", true}}), volumes_);
}

TEST_F(TrophyAcqFlowTest, PathsOutsideTheImageFolderAreNotHandedOn)
{
    // The file really exists, so it is its place that keeps it from being handed on. It is named
    // once directly and once through the image folder with a step up.
    const std::string outside = folder_.WriteFile("outside.dcm", "x");
    AcquisitionScript("entry Image " + outside + "\nentry Image " + ImageFolder() + "/../outside.dcm\n" +
                      "entry Video /etc/hostname\nimage IM000001.dcm info=0.1\\0.1\n");
    parameters_.DeviceId = "D1";
    parameters_.LineId = "L1";
    driver_.AcquireImages(parameters_, false);
    ASSERT_EQ(1u, images_.size());
    EXPECT_EQ(ImageFolder() + "/IM000001.dcm", images_[0].FileName);
    EXPECT_TRUE(videos_.empty());
    EXPECT_TRUE(Logged("Skipped Image file outside " + ImageFolder() + ": " + outside));
}

// The queue sees the same calls as after a successful acquisition, so an early failure cannot
// leave it suspended. The status text is the silent one, so nothing is shown.
TEST_F(TrophyAcqFlowTest, FailedCommandStillResumesTheTaskQueue)
{
    Install(OB_FAKE_TROPHY_TASKQUEUE);
    AcquisitionScript("status acquire 3 nothing could be done\n");
    parameters_.DeviceId = "D1";
    parameters_.LineId = "L1";
    driver_.AcquireImages(parameters_, false);
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(tasInitialized, driver_.State());
    std::vector<std::string> calls = TaskQueueCalls();
    calls.erase(std::remove(calls.begin(), calls.end(), "IsAvailable"), calls.end());
    EXPECT_EQ((std::vector<std::string>{"Suspend", "Resume", "Resume"}), calls);
}

// Asynchronous mode only arms the library and returns; the images are found later by looking into
// the image folder on each tick. What has been handed on is remembered with its file time, and a
// different time makes the same file count as new.
TEST_F(TrophyAcqFlowTest, AsynchronousImagesAreHandedOnOnceAndAgainWhenChanged)
{
    Install(OB_FAKE_TROPHY_TASKQUEUE);
    AcquisitionScript("image IM000123.dcm info=0.1\\0.1\nprocessing Processing_000123.xml\n");
    parameters_.DeviceId = "D1";
    parameters_.LineId = "L1";
    driver_.AcquireImages(parameters_, true);
    EXPECT_EQ(tasAsyncstarted, driver_.State());
    EXPECT_EQ((std::vector<std::string>{"setasyncinformation"}), Commands());
    EXPECT_TRUE(TaskQueueCalls().empty()) << "the task queue is not touched in asynchronous mode";
    ASSERT_TRUE(driver_.TimerActive());

    const std::string image = ImageFolder() + "/IM000123.dcm";
    ASSERT_TRUE(fs::is_regular_file(image));
    // Neither file may be handed on: one is not an image, the other has a name that starts with a
    // dot. Each stream is a temporary, so the file is closed before the tick.
    std::ofstream(ImageFolder() + "/notes.txt") << "not an image";
    std::ofstream(ImageFolder() + "/.hidden.dcm") << "hidden";
    // The times are set by hand, so the test does not depend on the clock's resolution. The later
    // change to five seconds before now is clearly different and still in the past.
    const auto past = fs::file_time_type::clock::now() - std::chrono::seconds(10);
    fs::last_write_time(image, past);
    Tick();
    ASSERT_EQ(1u, images_.size());
    EXPECT_EQ(image, images_[0].FileName);
    // The processing file belongs to the image through the shared number 000123.
    EXPECT_EQ(ImageFolder() + "/Processing_000123.xml", images_[0].AssociatedData);
    EXPECT_DOUBLE_EQ(0.1, images_[0].First) << "the image's information is asked";
    EXPECT_EQ(tasAsyncstarted, driver_.State());
    // The detected state is passed through only while the image is handed on, so it shows in
    // states_ and not in State() after the tick.
    EXPECT_NE(states_.end(), std::find(states_.begin(), states_.end(), tasAsyncImageDetected));
    Tick();
    EXPECT_EQ(1u, images_.size()) << "an unchanged file is handed on once";
    fs::last_write_time(image, past + std::chrono::seconds(5));
    Tick();
    EXPECT_EQ(2u, images_.size());
    EXPECT_TRUE(Logged("image file changed time: " + image));
    // The change updated the existing entry instead of adding a second one for the same file.
    EXPECT_EQ(1, driver_.DetectedList()->Count());

    driver_.SetStopState(tasInitialized);
    // The driver ends one state lower than asked for. The climb at the end shows that it can be
    // used again afterwards.
    EXPECT_EQ(tasLoaded, driver_.State()) << "from the armed state the library is released";
    EXPECT_FALSE(driver_.TimerActive());
    EXPECT_TRUE(driver_.EnsureInitialized());
}

TEST_F(TrophyAcqFlowTest, StateDuringTheCommandIsNotLowered)
{
    AcquisitionScript("image IM000001.dcm info=0.1\\0.1\n");
    parameters_.DeviceId = "D1";
    parameters_.LineId = "L1";
    bool lowered = false;
    driver_.OnStateChange = [&lowered](TTrophyAcqDriver* Sender, uint8_t, uint8_t New) {
        // The handler runs inside AcquireImages, in the middle of the state change. The flag lets
        // it act once and later shows that it was reached at all.
        if (New != tasAcquiring || lowered) return;
        lowered = true;
        Sender->SetStopState(tasUnloaded);
        // A request to unload must not take the library away while its command is running, so the
        // state stays and the image still arrives.
        EXPECT_EQ(tasAcquiring, Sender->State());
    };
    driver_.AcquireImages(parameters_, false);
    EXPECT_TRUE(lowered);
    EXPECT_EQ(1u, images_.size());
}

// The reload works from the answer that the acquisition saved, without a new "acquire". The second
// event has to carry the same file name, and its spacing is filled in again.
TEST_F(TrophyAcqFlowTest, ReloadHandsOnTheLastAnswerAgain)
{
    AcquisitionScript("image IM000001.dcm info=0.1\\0.2\n");
    parameters_.DeviceId = "D1";
    parameters_.LineId = "L1";
    driver_.AcquireImages(parameters_, false);
    ASSERT_EQ(1u, images_.size());
    driver_.ReloadLastOutput();
    ASSERT_EQ(2u, images_.size());
    EXPECT_EQ(images_[0].FileName, images_[1].FileName);
    EXPECT_DOUBLE_EQ(0.2, images_[1].Second);
}

TEST_F(TrophyAcqFlowTest, ReloadOfDoseAndTaskFilesIsAVolumeThatNeedsTheTaskQueue)
{
    ASSERT_TRUE(driver_.EnsureInitialized());
    std::string error;
    // The answer is written by hand, so no acquisition has to run first. A dose report together
    // with a task file is enough to make it a volume, although no sensor type is given to the
    // reload. The missing task queue is then reported.
    ASSERT_TRUE(WritePrivateFile(TempPath("Output.xml"),
                                 "<trophy><acquisition><status code=\"0\"/><imagefiles>"
                                 "<imagefile type=\"DoseReport\" path=\"/x/dose.xml\"/>"
                                 "<imagefile type=\"TaskInfo\" path=\"/x/task.xml\"/>"
                                 "</imagefiles></acquisition></trophy>",
                                 error));
    driver_.ReloadLastOutput();
    EXPECT_EQ(std::vector<std::string>{"Task Queue not available"}, Shown());
}

}  // namespace
}  // namespace orbenta::ObDrvAcqKodak
