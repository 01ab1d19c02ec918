// Files of the CT recording tests: DICOM slices made by dcmtk's dump2dcm, zip archives made by
// python's zipfile, file times set by hand, what the fake viewer recorded and its running
// processes; and the host link the tests load drivers with.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "acquisition/loader/DummyConfigLink.h"

namespace orbenta::CtPlugin::ct_files {

// The host's link as the driver sees it, its message boxes recorded.
class TRecordingLink : public TDummyConfigLink {
public:
    TRecordingLink() : TDummyConfigLink(nullptr, nullptr) {}
    int32_t MessageDialog(const std::string& Text, int32_t, int32_t, TConfigLinkButtons) override
    {
        boxes.push_back(Text);
        return 0;
    }
    std::vector<std::string> boxes;
};

inline int RunCommand(const std::string& Command) { return std::system(Command.c_str()); }

inline std::string Quoted(const std::string& Text) { return "'" + Text + "'"; }

// A DICOM file by dump2dcm from dump lines ("(0008,0060) CS [CT]").
inline void MakeDicom(const std::string& File, const std::vector<std::string>& Lines)
{
    const std::string dump = File + ".dump";
    {
        std::ofstream out(dump);
        out << "(0002,0010) UI =LittleEndianExplicit\n(0008,0016) UI =CTImageStorage\n(0008,0018) UI [1.2.3.4]\n";
        for (const std::string& line : Lines) out << line << '\n';
    }
    ASSERT_EQ(0, RunCommand("dump2dcm -q " + Quoted(dump) + " " + Quoted(File)));
    std::filesystem::remove(dump);
}

// A CT slice with the content date and time given (DA, TM texts).
inline void MakeCtSlice(const std::string& File, const std::string& Date = "20240305", const std::string& Time = "101500")
{
    MakeDicom(File, {"(0008,0060) CS [CT]", "(0018,0050) DS [0.2]", "(0020,0037) DS [1\\0\\0\\0\\1\\0]",
                     "(0008,0023) DA [" + Date + "]", "(0008,0033) TM [" + Time + "]"});
}

// A zip archive of Entries (name → content) by python's zipfile.
inline void MakeZip(const std::string& File, const std::vector<std::pair<std::string, std::string>>& Entries)
{
    std::string script = "import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1],'w')\n";
    for (const auto& [name, content] : Entries) script += "z.writestr(" + Quoted(name) + "," + Quoted(content) + ")\n";
    script += "z.close()\n";
    const std::string py = File + ".py";
    std::ofstream(py) << script;
    ASSERT_EQ(0, RunCommand("python3 " + Quoted(py) + " " + Quoted(File)));
    std::filesystem::remove(py);
}

inline void SetTime(const std::string& File, time_t Seconds)
{
    const timespec times[2] = {{Seconds, 0}, {Seconds, 0}};
    ::utimensat(AT_FDCWD, File.c_str(), times, 0);
}

inline std::string Content(const std::string& File)
{
    std::ifstream in(File, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The runs the fake viewer recorded in Record: its path and arguments per run.
inline std::vector<std::vector<std::string>> RecordedRuns(const std::string& Record)
{
    std::vector<std::vector<std::string>> runs(1);
    std::ifstream in(Record);
    for (std::string line; std::getline(in, line);) {
        if (line == "--") runs.emplace_back();
        else runs.back().push_back(line);
    }
    runs.pop_back();
    return runs;
}

// The children of this process started from Program that are still running (a child that has
// ended shows no command line any more).
inline std::vector<pid_t> RunningChildrenOf(const std::string& Program)
{
    std::vector<pid_t> children;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const size_t end = line.rfind(')');
        if (end == std::string::npos) continue;
        std::istringstream fields(line.substr(end + 2));
        std::string state;
        long parent = 0;
        fields >> state >> parent;
        if (parent != ::getpid()) continue;
        std::ifstream cmdline(entry.path() / "cmdline");
        std::string first;
        std::getline(cmdline, first, '\0');
        if (first == Program) children.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return children;
}

// The files of Folder by name, sorted.
inline std::vector<std::string> Names(const std::string& Folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace orbenta::CtPlugin::ct_files
