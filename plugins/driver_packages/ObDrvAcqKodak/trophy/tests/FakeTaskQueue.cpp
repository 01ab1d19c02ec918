// The fake of the vendor's reconstruction task queue, scripted as FakeTrophy.h tells. Built also
// without TaskQueueProtcolVersion and without TaskQueueGetOutputPath.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "plugins/driver_packages/ObDrvAcqKodak/trophy/tests/FakeTrophy.h"

// C linkage keeps the names unmangled and the visibility keeps them exported, so they can be
// looked up by their plain names.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The answers of the fake, with the defaults that hold where the script is silent. The three lists
// start with one value each because Next needs at least one to repeat.
struct TScript {
    std::string Path;
    int32_t Version = 204005;
    std::vector<int32_t> Available{0};
    std::string TaskId = "task-7";
    std::string LastTaskId = "task-last";
    bool Valid = true;
    std::vector<int32_t> Status{0};
    std::vector<double> Progress{0};
    std::string Output;
    std::vector<std::string> Volumes;
    bool Slices = false;
};

TScript Script;
size_t AvailableCalls = 0;
size_t StatusCalls = 0;
size_t ProgressCalls = 0;
// Set by TaskQueueAddReconstruction and used by TaskQueueGetOutputPath; loading another script
// does not clear it.
std::string OutputFolder;
std::string Answer;

// Called at the start of each scripted function, so a test can switch scripts by changing the
// environment variable. A file rewritten under the same name is not read again.
void LoadScript()
{
    const char* path = std::getenv(FakeTaskQueueScriptVariable);
    const std::string name = path == nullptr ? "" : path;
    // Without a name the defaults are restored at every call, and the call counters start again
    // with them.
    if (name == Script.Path && !name.empty()) return;
    Script = TScript();
    Script.Path = name;
    AvailableCalls = StatusCalls = ProgressCalls = 0;
    std::ifstream in(name);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        if (!(words >> kind)) continue;
        if (kind == "version") words >> Script.Version;
        else if (kind == "taskid") words >> Script.TaskId;
        else if (kind == "lasttaskid") words >> Script.LastTaskId;
        else if (kind == "valid") words >> Script.Valid;
        else if (kind == "volume") Script.Volumes.emplace_back(), words >> Script.Volumes.back();
        else if (kind == "slices") Script.Slices = true;
        else if (kind == "output") std::getline(words >> std::ws, Script.Output);
        else if (kind == "available") {
            // The given codes replace the default instead of following it: "available 1 0" answers
            // 1, then 0, and not 0 first.
            Script.Available.clear();
            for (int32_t v; words >> v;) Script.Available.push_back(v);
        } else if (kind == "status") {
            Script.Status.clear();
            for (int32_t v; words >> v;) Script.Status.push_back(v);
        } else if (kind == "progress") {
            Script.Progress.clear();
            for (double v; words >> v;) Script.Progress.push_back(v);
        }
    }
}

// Loads the script even when nothing is to be recorded, so a function that calls Record needs no
// LoadScript of its own. The file is opened and closed for each line, so the line is written out
// before the call returns.
void Record(const std::string& Line)
{
    LoadScript();
    if (const char* file = std::getenv(FakeTaskQueueRecordVariable); file != nullptr && *file != '\0')
        std::ofstream(file, std::ios::app) << Line << "\n";
}

// Answers one value per call and then repeats the last: {1, 2} gives 1, 2, 2 and so on. Values
// must not be empty.
template <typename T>
T Next(const std::vector<T>& Values, size_t& Calls)
{
    const size_t index = Calls < Values.size() ? Calls : Values.size() - 1;
    ++Calls;
    return Values[index];
}

// Holds the text behind a returned pointer. All text answers share this one string, so a pointer
// is good until the next text answer.
const char* Keep(std::string Text)
{
    Answer = std::move(Text);
    return Answer.c_str();
}

}  // namespace

#ifndef FAKE_TASKQUEUE_WITHOUT_VERSION
// Leaves no line in the record, so it has to load the script itself.
FAKE_EXPORT int32_t TaskQueueProtcolVersion()
{
    LoadScript();
    return Script.Version;
}
#endif
FAKE_EXPORT int32_t TaskQueueIsAvailable()
{
    Record("IsAvailable");
    return Next(Script.Available, AvailableCalls);
}
FAKE_EXPORT int32_t TaskQueueSuspend()
{
    Record("Suspend");
    return 1;
}
FAKE_EXPORT int32_t TaskQueueResume()
{
    Record("Resume");
    return 1;
}
FAKE_EXPORT int32_t TaskQueueAddTaskVolumizer() { return 0; }
FAKE_EXPORT int32_t TaskQueueAddTaskStitcher() { return 0; }
FAKE_EXPORT int32_t TaskQueueAddTaskRegistration() { return 0; }
FAKE_EXPORT const char* TaskQueueAddReconstruction(const char* Output, const char* Input)
{
    Record(std::string("AddReconstruction ") + Output + " " + Input);
    // Kept before the folders are made, since the paths below and the later output path build on
    // it.
    OutputFolder = Output;
    for (const std::string& volume : Script.Volumes) {
        const std::filesystem::path folder = OutputFolder + "/" + volume;
        std::filesystem::create_directories(folder);
        // Without "slices" the volume folders stay empty.
        if (!Script.Slices) continue;
        for (const auto& entry : std::filesystem::directory_iterator(Input))
            if (entry.path().extension() == ".dcm") std::filesystem::copy_file(entry.path(), folder / entry.path().filename());
    }
    return Keep(Script.TaskId);
}
// The id is recorded but not compared with the scripted one; the answer depends on "valid" alone.
FAKE_EXPORT int32_t TaskQueueIsValidTaskId(const char* TaskId)
{
    Record(std::string("IsValidTaskId ") + TaskId);
    return Script.Valid ? 1 : 0;
}
FAKE_EXPORT const char* TaskQueueGetLastTaskId()
{
    Record("GetLastTaskId");
    return Keep(Script.LastTaskId);
}
// Progress and status have separate counters, so asking for one does not move the other on.
FAKE_EXPORT double TaskQueueGetTaskProgress(const char*)
{
    Record("GetTaskProgress");
    return Next(Script.Progress, ProgressCalls);
}
FAKE_EXPORT int32_t TaskQueueGetTaskStatus(const char*)
{
    Record("GetTaskStatus");
    return Next(Script.Status, StatusCalls);
}
FAKE_EXPORT int32_t TaskQueueGetTaskType() { return 0; }
FAKE_EXPORT int32_t TaskQueueGetTaskDependentTaskList() { return 0; }
#ifndef FAKE_TASKQUEUE_WITHOUT_OUTPUT_PATH
FAKE_EXPORT const char* TaskQueueGetOutputPath(const char*)
{
    Record("GetOutputPath");
    std::string output = Script.Output;
    // Replaces each mark, 7 characters long: with the folder /tmp/r, "<recon>/v1" becomes
    // "/tmp/r/v1". Before any reconstruction was added the folder is empty and "/v1" is left.
    for (size_t at; (at = output.find("<recon>")) != std::string::npos;) output.replace(at, 7, OutputFolder);
    return Keep(output);
}
#endif
