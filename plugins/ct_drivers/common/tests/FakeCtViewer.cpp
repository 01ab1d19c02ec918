// A stand-in for a vendor's 3D viewer in the tests. It writes what the user's viewer would leave
// behind, then records its arguments:
//   OB_FAKE_CT_VIEWER_WRITES  a file name; that file is written beside the last argument (into it
//                             when it is a folder).
//   OB_FAKE_CT_VIEWER_RECORD  a file that gets one line for its own path and each argument, then
//                             "--".
//   OB_FAKE_CT_VIEWER_OUTPUTS "source>name" pairs separated by ";": given an output script
//                             ("/out:<script>"), each source file is copied as name into the
//                             script's output folder, as a snapshot or saved project would be;
//                             "@target>name" puts a symbolic link to target there instead; a
//                             name with a full path goes there, whatever the script says.
//   OB_FAKE_CT_VIEWER_SLEEP_MS how long it stays open before it ends.
//   OB_FAKE_CT_VIEWER_LOG     "file>line": appends the line to the file, as a synchroniser logs
//                             what it did.
//   OB_FAKE_CT_VIEWER_EXIT    its exit code (0 unless given).
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

// The folder of an output script's "FOLDER 'Orbenta' <folder>" line.
std::string OutputFolder(const std::string& Script)
{
    std::ifstream in(Script);
    const std::string prefix = "FOLDER 'Orbenta' ";
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.starts_with(prefix)) return line.substr(prefix.size());
    }
    return {};
}

void WriteOutputs(int argc, char** argv)
{
    const char* outputs = std::getenv("OB_FAKE_CT_VIEWER_OUTPUTS");
    if (outputs == nullptr) return;
    std::string folder;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).starts_with("/out:")) folder = OutputFolder(argv[i] + 5);
    std::string list = outputs;
    for (size_t start = 0, end = 0; start < list.size(); start = end + 1) {
        end = std::min(list.find(';', start), list.size());
        const std::string pair = list.substr(start, end - start);
        if (const size_t arrow = pair.find('>'); arrow != std::string::npos) {
            const std::string source = pair.substr(0, arrow);
            const std::string name = pair.substr(arrow + 1);
            if (!name.starts_with("/") && folder.empty()) continue;
            const std::string target = name.starts_with("/") ? name : folder + "/" + name;
            std::filesystem::create_directories(std::filesystem::path(target).parent_path());
            if (source.starts_with("@")) std::filesystem::create_symlink(source.substr(1), target);
            else std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing);
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    WriteOutputs(argc, argv);
    if (const char* sleep = std::getenv("OB_FAKE_CT_VIEWER_SLEEP_MS"))
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(sleep)));
    if (const char* writes = std::getenv("OB_FAKE_CT_VIEWER_WRITES"); writes != nullptr && argc > 1) {
        std::string target = argv[argc - 1];
        struct stat info {};
        if (stat(target.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) target = target.substr(0, target.rfind('/'));
        std::ofstream(target + "/" + writes) << "written by the viewer\n";
    }
    if (const char* record = std::getenv("OB_FAKE_CT_VIEWER_RECORD")) {
        std::ofstream out(record, std::ios::app);
        for (int i = 0; i < argc; ++i) out << argv[i] << '\n';
        out << "--\n";
    }
    if (const char* log = std::getenv("OB_FAKE_CT_VIEWER_LOG")) {
        const std::string entry = log;
        if (const size_t arrow = entry.find('>'); arrow != std::string::npos)
            std::ofstream(entry.substr(0, arrow), std::ios::app) << entry.substr(arrow + 1) << '\n';
    }
    const char* exitCode = std::getenv("OB_FAKE_CT_VIEWER_EXIT");
    return exitCode != nullptr ? std::atoi(exitCode) : 0;
}
