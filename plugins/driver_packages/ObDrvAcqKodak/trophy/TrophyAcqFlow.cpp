// The acquisition half of TTrophyAcqDriver: the "acquire" command, the hand-on of its results, the
// 3D hand-off to the task queue with its polling, and the polling of the image folder.
#include <chrono>
#include <filesystem>
#include <thread>

#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/util/LogCategories.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophy/TrophyLog.h"
#include "imaging/dicom/DicomDataElements.h"
#include "imaging/dicom/DicomReader.h"
#include "platform/rtl/BufferedFileStream.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophy/TrophyAcqSdkDrv.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophy/TrophyTaskQueue.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophy/TrophyWorkFiles.h"

namespace fs = std::filesystem;

namespace orbenta::ObDrvAcqKodak {
namespace {

// Ids of translated texts. The progress, task queue error and no-device texts are passed to Format
// with one argument each, so every translation needs the matching placeholder.
constexpr int32_t TextUnableToAcquire3D = 1346;
constexpr int32_t TextUnableToAcquire = 1347;
constexpr int32_t TextReconstructionStarted = 1345;
constexpr int32_t TextReconstructionCompleted = 1348;
constexpr int32_t TextReconstructionProgress = 1349;
constexpr int32_t TextTaskQueueError = 10514;
constexpr int32_t TextNoDeviceAndLine = 10515;

// Logs a file or folder that was named to the driver but lies outside the folder expected for it.
// Callers drop that item and carry on with the rest.
void LogSkipped(const std::string& What, const std::string& Path, const std::string& Folder)
{
    LogDevice("Skipped " + What + " outside " + Folder + ": " + Path, llWarning);
}

// The Imager Pixel Spacing (0018,1164) of a DICOM file, for an image whose information lacks it.
void ReadDicomSpacing(const std::string& FileName, TImageInstance& Image)
{
    // Spacing is a supplement, so an unreadable file must not stop the hand-on of the image: the
    // error becomes a warning and Image keeps the values it had. Both values are set together or
    // not at all.
    try {
        TDicomReader reader(new TBufferedFileStream(FileName, fmOpenRead | fmShareDenyNone, 32768), 0, true, FileName);
        double row = 0;
        double column = 0;
        if (reader.DataElements->GetImagerPixelSpacing(row, column)) {
            Image.FirstPixelSpacing = row;
            Image.SecondPixelSpacing = column;
        }
    } catch (const std::exception& e) {
        LogDevice("No pixel spacing read from " + FileName + ": " + e.what(), llWarning);
    }
}

// Covers the texts from the parameters that go into the request. The sensor type is absent because
// AcquireImages does not write it there.
bool HasUnsendableText(const TAcquireImagesParameters& P)
{
    for (const std::string* text : {&P.Patient.Name.Given, &P.Patient.Name.Family, &P.Patient.Id, &P.Patient.Sex,
                                    &P.Study.Id, &P.DeviceId, &P.LineId, &P.OutputFolder})
        if (HasControlCharacters(*text)) return true;
    return false;
}

// Removes both kinds of slash. A text made of slashes only becomes empty, which HandOnVolumes uses
// to recognise a path that names nothing.
std::string WithoutTrailingDelimiters(std::string Text)
{
    while (!Text.empty() && (Text.back() == '/' || Text.back() == '\\')) Text.pop_back();
    return Text;
}

// Splits at semicolons, drops leading spaces and skips empty parts: "a; b;;" gives "a" and "b". An
// empty text gives an empty list.
std::vector<std::string> SplitOutputFolders(const std::string& Text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= Text.size()) {
        size_t end = Text.find(';', start);
        if (end == std::string::npos) end = Text.size();
        std::string part = Text.substr(start, end - start);
        part.erase(0, part.find_first_not_of(' '));
        if (!part.empty()) parts.push_back(part);
        start = end + 1;
    }
    return parts;
}

// Counted from the file clock's own epoch, so the number is only good for comparing two file times
// and not as a calendar time.
int64_t FileTimeNs(const fs::file_time_type& Time)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Time.time_since_epoch()).count();
}

}  // namespace

// May load the task queue library as a side effect. The order matters, as the queue can only be
// asked once its library is loaded; its answer 0 means available.
bool TTrophyAcqDriver::TaskQueueAvailable()
{
    TTrophyTaskQueueDriver& queue = Queue();
    return queue.CanLoad() && queue.Load() && queue.TaskQueueIsAvailable() == 0;
}

void TTrophyAcqDriver::AddRequestInformation(pugi::xml_node Acquisition, const TAcquireImagesParameters& P) const
{
    pugi::xml_node information = Acquisition.append_child("information");
    pugi::xml_node patient = information.append_child("patient");
    // A birth date of 0 means unknown and leaves the element out. Otherwise 1 March 1980 is
    // written as day 1, month 3, year 1980, without padding.
    if (P.Patient.BirthDate != 0) {
        uint16_t year = 0;
        uint16_t month = 0;
        uint16_t day = 0;
        DecodeDate(P.Patient.BirthDate, year, month, day);
        pugi::xml_node date = patient.append_child("date");
        date.append_attribute("key") = "birthdate";
        date.append_attribute("day") = day;
        date.append_attribute("month") = month;
        date.append_attribute("year") = year;
    }
    // Name and id are written even when they are empty, unlike the birth date and the sex.
    pugi::xml_node name = patient.append_child("name");
    name.append_attribute("key") = "patient";
    name.append_attribute("family") = P.Patient.Name.Family.c_str();
    name.append_attribute("given") = P.Patient.Name.Given.c_str();
    pugi::xml_node id = patient.append_child("string");
    id.append_attribute("key") = "id";
    id.append_attribute("value") = P.Patient.Id.c_str();
    if (!P.Patient.Sex.empty()) {
        pugi::xml_node sex = patient.append_child("string");
        sex.append_attribute("key") = "sex";
        sex.append_attribute("value") = P.Patient.Sex.c_str();
    }
    // The variable refers to the inner string element, so the attributes below land there and not
    // on the study element itself.
    pugi::xml_node study = information.append_child("study").append_child("string");
    study.append_attribute("key") = "id";
    study.append_attribute("value") = P.Study.Id.c_str();
}

bool TTrophyAcqDriver::AcquireImages(const TAcquireImagesParameters& Parameters, bool NonBlocking)
{
    TrophyLog(NonBlocking ? "Non blocking acquisition" : "Blocking acquisition");
    const std::string& sensorType = Parameters.SensorType;
    if (sensorType.empty()) {
        ShowErrorMsg(GetLangStrColon(TextUnableToAcquire) + " Sensortype is not configured");
        return false;
    }
    TrophyLog("Sensor type: " + sensorType);
    // An XML attribute cannot carry them as they stand, and the vendor would read them changed.
    if (HasUnsendableText(Parameters)) {
        ShowErrorMsg(GetLangStrColon(TextUnableToAcquire) + " the patient or study data holds control characters");
        return false;
    }
    std::string deviceId = Parameters.DeviceId;
    std::string lineId = Parameters.LineId;
    // Taken before EnsureInitialized can change the state, because the CR branch below must know
    // whether the library was started by this very call.
    const bool wasInitialized = state_ >= tasInitialized;
    bool result = false;
    if (!wasInitialized) {
        if (!EnsureInitialized()) return false;
        result = true;
    }
    // One missing id is enough to look up both, so a device and a line that do not belong together
    // are never combined from two sources.
    if (deviceId.empty() || lineId.empty()) {
        if (!FindDeviceAndLine(sensorType, deviceId, lineId)) {
            // The message is held back when the search itself lost the initialized state, as the
            // reason is then not a missing device.
            if (state_ >= tasInitialized)
                ShowErrorMsg(GetLangStrColon(TextUnableToAcquire) + " " + Format(GetLangStr(TextNoDeviceAndLine), sensorType));
            return false;
        }
    } else if (!wasInitialized && SameText(sensorType, "CR")) {
        // The plate scanner needs the inventory asked once after the library's start.
        std::string ignoredDevice;
        std::string ignoredLine;
        // Both ids are already known here, so the answers are thrown away; only the asking counts.
        // The pause after it blocks the calling thread for a second.
        FindDeviceAndLine("CR", ignoredDevice, ignoredLine);
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    }

    bool taskQueueOk = false;
    if (!NonBlocking) {
        const bool volume = SameText(sensorType, "3D");
        // Asked for every blocking acquisition and not just for 3D, because the files that come
        // back decide whether there is a volume to reconstruct. Other sensor types go on without a
        // queue.
        taskQueueOk = TaskQueueAvailable();
        if (!taskQueueOk && volume) {
            ShowErrorMsg("Cannot make 3D images, because the Task Queue is not available");
            return false;
        }
        if (taskQueueOk) {
            // TaskQueueAvailable gives only yes or no. The code obtained here can be shown as text
            // for a 3D acquisition; for other types it merely switches the queue off.
            const int32_t code = Queue().TaskQueueIsAvailable();
            if (code != 0) {
                taskQueueOk = false;
                if (volume) {
                    ShowErrorMsg(GetLangStrColon(TextUnableToAcquire3D) + " " + TaskCodeText(code));
                    return false;
                }
            }
        }
    }

    // Both ways of acquiring send the same content and differ only in the command name.
    TTrophyRequest request(NonBlocking ? "setasyncinformation" : "acquire");
    pugi::xml_node parameters = request.Acquisition().append_child("parameters");
    parameters.append_child("device").append_attribute("id") = deviceId.c_str();
    parameters.append_child("line").append_attribute("id") = lineId.c_str();
    // Kept in a member because the later steps need it: vendor paths are checked against it, and
    // the polling looks for new images in it.
    imageOutputFolder_ = Parameters.OutputFolder.empty() ? TrophyTempPath(TrophyImageFolderName) : Parameters.OutputFolder;
    TrophyLog("Image output folder: " + imageOutputFolder_);
    PrepareTrophyWorkFolder(imageOutputFolder_);
    reconstructionFolder_ = TrophyTempPath(TrophyReconstructionFolderName);
    PrepareTrophyWorkFolder(reconstructionFolder_);
    parameters.append_child("outputdirectory").append_attribute("path") = imageOutputFolder_.c_str();
    parameters.append_child("outputencoding").append_attribute("language") = "unicode";
    AddRequestInformation(request.Acquisition(), Parameters);

    pugi::xml_document document;
    pugi::xml_node acquisition;
    // The command only arms the unit and returns. The images come later and are found in the
    // output folder by DetectNewImages on the timer.
    if (NonBlocking) {
        if (!ExecuteCommand(request.Text(), document, acquisition, true, true)) {
            SetState(tasInitialized);
            return result;
        }
        SetState(tasAsyncstarted);
        if (!detected_) detected_ = std::make_unique<TImageDetectedList>();
        // Emptied for every new session, so files remembered from an earlier one count as new
        // again.
        detected_->Clear();
        // The state has to be set before the timer runs, since PollProgress ends the polling in a
        // state it does not know.
        StartTimer();
        return result;
    }

    const bool suspend = taskQueueOk && suspendTaskQueue_;
    // Shared by the normal end and the exception path. A queued reconstruction keeps its state,
    // because the polling depends on it; every other outcome returns to tasInitialized. The resume
    // here is the one that counts when ExecuteCommand throws.
    auto finish = [this, suspend] {
        if (state_ != tasStartReconstTask) SetState(tasInitialized);
        if (suspend) Queue().TaskQueueResume();
    };
    try {
        SetState(tasAcquiring);
        if (suspend) Queue().TaskQueueSuspend();
        const bool sent = ExecuteCommand(request.Text(), document, acquisition, true, true);
        // Resumed before the output is processed, because that step may add a reconstruction to
        // the queue and query it.
        if (suspend) Queue().TaskQueueResume();
        if (sent) ProcessAcquisitionOutput(acquisition, sensorType, taskQueueOk);
        else SetState(tasInitialized);
    } catch (...) {
        finish();
        throw;
    }
    finish();
    return result;
}

bool TTrophyAcqDriver::ProcessAcquisitionOutput(const pugi::xml_node& Acquisition, const std::string& SensorType,
                                                bool TaskQueueOk)
{
    const std::vector<TTrophyOutputFile> files = ReadOutputFiles(Acquisition);
    // No files means the user closed without an image, which is not an error.
    if (files.empty()) return true;
    if (IsVolumeOutput(files, SensorType)) {
        // Reached when a sensor type other than 3D delivers a volume after all, or when a saved
        // response is processed without a queue.
        if (!TaskQueueOk) {
            ShowErrorMsg("Task Queue not available");
            return false;
        }
        return StartReconstruction(files);
    }
    HandOnImages(files);
    return true;
}

// Copies the task description into place, queues the reconstruction and starts the polling. Any
// exception leaves before the state is changed, so AcquireImages then falls back to
// tasInitialized.
bool TTrophyAcqDriver::StartReconstruction(const std::vector<TTrophyOutputFile>& Files)
{
    std::string outputFolder;
    std::string marTask;
    std::string plainTask;
    // The first Image or DoseReport gives the folder, while for task files the last one of its
    // kind wins. A path outside the output folder is skipped before anything is read or copied
    // from it.
    for (const TTrophyOutputFile& file : Files) {
        if (!file.HasTypeAndPath) continue;
        const bool givesFolder = (file.Type == "Image" || file.Type == "DoseReport") && outputFolder.empty();
        const bool task = file.Type == "TaskInfo";
        if (!givesFolder && !task) continue;
        if (!IsRegularFileInside(file.Path, imageOutputFolder_)) {
            LogSkipped(file.Type + " file", file.Path, imageOutputFolder_);
            continue;
        }
        if (givesFolder) outputFolder = fs::path(file.Path).parent_path().string();
        else if (file.SubType == "MAR") marTask = file.Path;
        else plainTask = file.Path;
    }
    if (outputFolder.empty()) throw Exception("Could not extract 3D output folder from output XML");
    const fs::path target = fs::path(imageOutputFolder_) / "TaskInfo.xml";
    std::error_code error;
    // A TaskInfo.xml already in place is kept. The status of the entry itself is asked, so a link
    // counts as present even when its target is gone. If a copy is needed, the MAR task takes
    // precedence over the plain one.
    if (fs::symlink_status(target, error).type() == fs::file_type::not_found) {
        const std::string source = !marTask.empty() ? marTask : plainTask;
        if (source.empty()) throw Exception("Could not extract TaskInfo.xml filename from output XML");
        fs::copy_file(source, target, fs::copy_options::none, error);
    }
    TTrophyTaskQueueDriver& queue = Queue();
    taskId_ = queue.TaskQueueAddReconstruction(reconstructionFolder_, imageOutputFolder_);
    // Before this protocol version the add call does not return the id, so the queue is asked for
    // the last one it gave out.
    if (queue.ProtocolVersion() < TaskQueueReturnsTaskId) taskId_ = queue.TaskQueueGetLastTaskId();
    if (taskId_.empty()) throw Exception("Unknown error adding 3D image to Carestream Task Queue");
    if (!queue.TaskQueueIsValidTaskId(taskId_))
        throw Exception(Format("Unknown error adding 3D image to Carestream Task Queue (Task ID=%s)", taskId_));
    // Tells the finish step of AcquireImages to leave the state alone, and TimerTick to ask for
    // this task.
    SetState(tasStartReconstTask);
    if (OnStatusText) OnStatusText(this, "Reconstruction task queued");
    StartTimer();
    return true;
}

void TTrophyAcqDriver::HandOnImages(const std::vector<TTrophyOutputFile>& Files)
{
    SetState(tasLoadingImages);
    for (const TTrophyOutputFile& file : Files) {
        // Other file types, such as dose reports and task files, are passed over without a log
        // entry.
        if (file.Type != "Video" && file.Type != "Image") continue;
        if (!IsRegularFileInside(file.Path, imageOutputFolder_)) {
            LogSkipped(file.Type + " file", file.Path, imageOutputFolder_);
            continue;
        }
        TImageInfo info;
        TrophyLog(Format("Image file (type=%s): %s", file.Type, file.Path));
        QueryImageFileInformation(file.Path, info);
        if (file.Type == "Video") {
            if (OnVideo) OnVideo(this, file.Path, info);
            continue;
        }
        TImageInstance& image = info.Instance.Image;
        // If either value is missing, both are read again from the DICOM header, so the pair
        // always has one origin.
        if (image.FirstPixelSpacing == 0 || image.SecondPixelSpacing == 0) ReadDicomSpacing(file.Path, image);
        std::string associated = file.AssociatedData;
        if (!associated.empty() && !IsRegularFileInside(associated, imageOutputFolder_)) {
            LogSkipped("associated data", associated, imageOutputFolder_);
            // Only the extra file is dropped; the image itself is still handed on, with an empty
            // associated path.
            associated.clear();
        }
        if (OnImage) OnImage(this, file.Path, associated, info);
    }
}

// The timer stands still while a tick is handled, so a handler or message box that runs its own
// event loop cannot start a second tick inside the first. After an exception polling goes on
// unless it was already called off.
void TTrophyAcqDriver::TimerTick()
{
    StopTimer();
    bool goOn = true;
    try {
        PollProgress(goOn);
    } catch (...) {
        if (goOn) StartTimer();
        throw;
    }
    if (goOn) StartTimer();
}

void TTrophyAcqDriver::PollProgress(bool& GoOn)
{
    if (state_ == tasAsyncstarted) {
        DetectNewImages();
        return;
    }
    if (state_ != tasStartReconstTask && state_ != tasWaitReconstructTask) {
        // Ends the polling. Once a reconstruction is finished, the next tick sees tasInitialized
        // and arrives here.
        GoOn = false;
        return;
    }
    TTrophyTaskQueueDriver& queue = Queue();
    // Negative is an error code, 0 means not finished and 1 means done. Any other value changes
    // nothing, and the next tick asks again.
    const int32_t status = queue.TaskQueueGetTaskStatus(taskId_);
    if (status < 0) {
        ShowErrorMsg(Format(GetLangStr(TextTaskQueueError), status));
        ReconstructionFailed();
        SetStopState(tasInitialized);
    } else if (status == 0) {
        // True only on the first tick that finds the task unfinished, so the progress display is
        // opened once. A task that is done by the first tick never opens it.
        if (state_ != tasWaitReconstructTask) {
            SetState(tasWaitReconstructTask);
            if (OnStatusText) OnStatusText(this, GetLangStr(TextReconstructionStarted));
            CoreBeginTransferProgress(this, "Reconstructing 3D image", 100);
            lastProgress_ = 0;
        }
        // The queue reports a fraction, cut down to whole percent: 0.459 becomes 45. Listeners are
        // told only when that number changes, so the starting 0 is not reported.
        const auto percent = static_cast<int32_t>(queue.TaskQueueGetTaskProgress(taskId_) * 100);
        if (percent != lastProgress_) {
            CoreUpdateTransferProgress(this, percent);
            lastProgress_ = percent;
            if (OnStatusText) OnStatusText(this, Format(GetLangStr(TextReconstructionProgress), percent));
        }
    } else if (status == 1) {
        if (OnStatusText) OnStatusText(this, GetLangStr(TextReconstructionCompleted));
        const std::string out = queue.TaskQueueGetOutputPath(taskId_);
        TrophyLog("TaskQueueGetOutputPath: " + out);
        HandOnVolumes(out);
    }
}

void TTrophyAcqDriver::HandOnVolumes(const std::string& OutputPath)
{
    // With a path from the queue the listed folders are used; without one, the reconstruction
    // folder is searched for volumes.
    if (!WithoutTrailingDelimiters(OutputPath).empty()) {
        SetStopState(tasLoadingImages);
        for (const std::string& folder : SplitOutputFolders(OutputPath)) {
            // A folder elsewhere is skipped, and the remaining ones are still handed on.
            if (!IsFolderInside(folder, reconstructionFolder_)) {
                LogSkipped("reconstruction folder", folder, reconstructionFolder_);
                continue;
            }
            TrophyLog("Kodak Ct dir: " + folder);
            if (OnVolume) OnVolume(this, folder, true);
        }
        SetState(tasInitialized);
        return;
    }
    TrophyLog("Reconstruction outputdir: " + OutputPath);
    std::error_code error;
    // If the folder cannot be opened, the error overload yields an empty range and the loop does
    // not run.
    for (const fs::directory_entry& entry : fs::directory_iterator(reconstructionFolder_, error)) {
        const std::string name = entry.path().filename().string();
        // Compares the first four characters regardless of case: vol_001 is taken, VOLUME is not.
        // Shorter names are compared whole and do not match.
        if (!SameText(name.substr(0, 4), "VOL_")) continue;
        if (!IsFolderInside(entry.path().string(), reconstructionFolder_)) {
            LogSkipped("reconstruction folder", entry.path().string(), reconstructionFolder_);
            continue;
        }
        SetStopState(tasLoadingImages);
        if (OnVolume) OnVolume(this, entry.path().string(), true);
        SetState(tasInitialized);
    }
}

void TTrophyAcqDriver::ReconstructionFailed()
{
    SetStopState(tasLoadingImages);
    SetState(tasInitialized);
    // The false marks a failure, and the folder passed is the one with the acquired images, not
    // the reconstruction. The state is already back at tasInitialized when the handler runs.
    if (OnVolume) OnVolume(this, imageOutputFolder_, false);
}

void TTrophyAcqDriver::DetectNewImages()
{
    // Without a listener nothing is marked as seen, so the files are still reported once a handler
    // is set.
    if (!OnImage || imageOutputFolder_.empty()) return;
    if (!detected_) detected_ = std::make_unique<TImageDetectedList>();
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(imageOutputFolder_, error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name[0] == '.' || !SameText(entry.path().extension().string(), ".dcm")) continue;
        // Looks at the entry itself and not at what a link points to, so links and folders are
        // left out.
        if (fs::symlink_status(entry.path(), error).type() != fs::file_type::regular) continue;
        const fs::file_time_type written = fs::last_write_time(entry.path(), error);
        if (error) continue;
        // A file written this very moment may still be incomplete.
        if (std::chrono::abs(fs::file_time_type::clock::now() - written) <= std::chrono::milliseconds(1)) continue;
        const int64_t time = FileTimeNs(written);
        // A file counts as known only with the same name and the same time. One that was written
        // again is handed on a second time and its stored time updated.
        TImageDetectedItem* known = detected_->Find(name);
        if (known != nullptr && known->FileTime == time) continue;
        if (!fs::exists(entry.path(), error)) continue;
        const std::string path = entry.path().string();
        // Puts the state back when the loop body is left, by an exception too. Otherwise the next
        // tick would find tasAsyncImageDetected and PollProgress would end the polling.
        struct TBackToArmed {
            TTrophyAcqDriver* Driver;
            ~TBackToArmed() { Driver->SetState(tasAsyncstarted); }
        } backToArmed{this};
        SetState(tasAsyncImageDetected);
        TImageInfo info;
        TrophyLog("Found image " + path);
        QueryImageFileInformation(path, info);
        std::string associated = FindProcessingXml(path);
        if (!associated.empty() && !IsRegularFileInside(associated, imageOutputFolder_)) {
            LogSkipped("associated data", associated, imageOutputFolder_);
            associated.clear();
        }
        OnImage(this, path, associated, info);
        // Remembered only after the handler returned: if it throws, the file stays unseen and is
        // offered again on a later tick.
        if (known != nullptr) {
            known->FileTime = time;
            TrophyLog("image file changed time: " + path);
        } else {
            detected_->Add(name, time);
        }
    }
}

// Processes the response of the last acquisition once more from its saved file, without sending a
// command to the unit.
void TTrophyAcqDriver::ReloadLastOutput()
{
    if (state_ <= tasLoaded && !EnsureInitialized()) return;
    // After a fresh start no acquisition has set the folders yet. They must hold the default paths
    // before processing, since file paths are checked against them.
    if (imageOutputFolder_.empty()) imageOutputFolder_ = TrophyTempPath(TrophyImageFolderName);
    if (reconstructionFolder_.empty()) reconstructionFolder_ = TrophyTempPath(TrophyReconstructionFolderName);
    std::error_code error;
    if (fs::symlink_status(reconstructionFolder_, error).type() != fs::file_type::not_found)
        PrepareTrophyWorkFolder(reconstructionFolder_);
    bool taskQueueOk = TaskQueueAvailable();
    if (taskQueueOk && Queue().TaskQueueIsAvailable() != 0) taskQueueOk = false;
    const std::optional<std::string> text = ReadPrivateFile(TrophyTempPath(TrophyOutputFileName));
    // No saved response, so there is nothing to reload and no message is shown.
    if (!text) return;
    ProcessSavedOutput(*text, taskQueueOk);
}

void TTrophyAcqDriver::ProcessSavedOutput(const std::string& Text, bool TaskQueueOk)
{
    pugi::xml_document document;
    pugi::xml_node acquisition;
    // The sensor type of a saved response is not known and passed as empty, so IsVolumeOutput has
    // just the files to judge by.
    if (CheckResponseStatus(Text, document, acquisition)) ProcessAcquisitionOutput(acquisition, "", TaskQueueOk);
}

}  // namespace orbenta::ObDrvAcqKodak
