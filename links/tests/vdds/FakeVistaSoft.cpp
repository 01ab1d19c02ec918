// The tests' stand-in for the VistaSoft imaging program, registered in a test VDDS_MMI.INI for
// PATDATIMPORT, MMOINFEXPORT and MMOEXPORT: it is started with the parameter file as its one
// argument, answers in that file (ERRORLEVEL, then READY=1) and keeps its script and its record in
// the folder $OB_FAKE_VISTASOFT (nothing happens without it):
//   list<k>.ini  the patient's image list at the k-th listing (PATDATIMPORT with MAKEMMOS=1 and
//                MMOINFEXPORT each list once; the highest file there is stays once reached):
//                "MMOS" COUNT and "MMO<n>" sections as the interface has them, plus FILE, the
//                image's exported file (an image without FILE is exported without a path)
//   fail         "<command> <level> <text>": that command answers the error
//   exportcopy   (any content) an export copies each image's FILE into the folder of the parameter
//                file (a link as a link) and answers the copy's path, as an imaging program that exports into the
//                caller's exchange folder does
//   calls.txt    one line per call: the command, then PATID, LASTNAME, FIRSTNAME, SEX, BIRTHDAY,
//                DATE and MAKEMMOS of a patient transfer, or the MMOIDs of an export
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"

namespace {

namespace fs = std::filesystem;
using orbenta::Format;
using orbenta::TMemIniFile;

std::string ReadText(const fs::path& File)
{
    std::ifstream in(File, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The list of the next listing.
fs::path NextList(const fs::path& Folder)
{
    const fs::path counter = Folder / "listings";
    int k = 0;
    std::istringstream(ReadText(counter)) >> k;
    ++k;
    std::ofstream(counter) << k;
    for (int n = k; n > 0; --n)
        if (fs::exists(Folder / Format("list%d.ini", n))) return Folder / Format("list%d.ini", n);
    return {};
}

// The last list handed out: the one an export looks its images up in.
fs::path CurrentList(const fs::path& Folder)
{
    int k = 0;
    std::istringstream(ReadText(Folder / "listings")) >> k;
    for (int n = std::max(k, 1); n > 0; --n)
        if (fs::exists(Folder / Format("list%d.ini", n))) return Folder / Format("list%d.ini", n);
    return {};
}

void CopyList(const fs::path& List, TMemIniFile& Params)
{
    if (List.empty()) {
        Params.WriteInteger("MMOS", "COUNT", 0);
        return;
    }
    const TMemIniFile list(List.string());
    const int count = list.ReadInteger("MMOS", "COUNT", 0);
    Params.WriteInteger("MMOS", "COUNT", count);
    for (int n = 1; n <= count; ++n) {
        const std::string section = Format("MMO%d", n);
        for (const char* key : {"MMOID", "TYPE", "TYPENR", "TEETH", "DATE", "TIME", "XRAYCOMMENT"})
            Params.WriteString(section, key, list.ReadString(section, key, ""));
    }
}

std::string ExportedFile(const fs::path& List, const std::string& MmoId)
{
    if (List.empty()) return {};
    const TMemIniFile list(List.string());
    const int count = list.ReadInteger("MMOS", "COUNT", 0);
    for (int n = 1; n <= count; ++n)
        if (list.ReadString(Format("MMO%d", n), "MMOID", "") == MmoId) return list.ReadString(Format("MMO%d", n), "FILE", "");
    return {};
}

}  // namespace

int main(int argc, char** argv)
{
    const char* folderName = std::getenv("OB_FAKE_VISTASOFT");
    if (folderName == nullptr || argc < 2) return 0;
    const fs::path folder(folderName);
    TMemIniFile params(argv[1]);
    std::string command, section;
    if (params.ValueExists("PATIENT", "PATID") || params.ValueExists("PATIENT", "PVS"))
        command = "PATDATIMPORT", section = "PATIENT";
    else if (params.ValueExists("MMOIDS", "COUNT"))
        command = "MMOEXPORT", section = "MMOIDS";
    else
        command = "MMOINFEXPORT", section = "PATID";

    std::ofstream calls(folder / "calls.txt", std::ios::app);
    calls << command;
    if (command == "PATDATIMPORT")
        for (const char* key : {"PATID", "LASTNAME", "FIRSTNAME", "SEX", "BIRTHDAY", "DATE", "MAKEMMOS"})
            calls << ' ' << key << '=' << params.ReadString(section, key, "");
    if (command == "MMOEXPORT")
        for (int n = 1; n <= params.ReadInteger(section, "COUNT", 0); ++n)
            calls << ' ' << params.ReadString(section, Format("MMOID%d", n), "");
    calls << '\n';
    calls.close();

    std::istringstream fail(ReadText(folder / "fail"));
    std::string failCommand, failText;
    int failLevel = 0;
    fail >> failCommand >> failLevel;
    std::getline(fail >> std::ws, failText);
    if (failCommand == command) {
        params.WriteString(section, "ERRORTEXT", failText);
        params.WriteInteger(section, "ERRORLEVEL", failLevel);
    } else {
        if (command == "PATDATIMPORT" && params.ReadString(section, "MAKEMMOS", "0") != "0") CopyList(NextList(folder), params);
        if (command == "MMOINFEXPORT") CopyList(NextList(folder), params);
        if (command == "MMOEXPORT") {
            const fs::path list = CurrentList(folder);
            int written = 0;
            for (int n = 1; n <= params.ReadInteger(section, "COUNT", 0); ++n) {
                std::string file = ExportedFile(list, params.ReadString(section, Format("MMOID%d", n), ""));
                if (!file.empty() && fs::exists(folder / "exportcopy")) {
                    const fs::path copy = fs::path(argv[1]).parent_path() / fs::path(file).filename();
                    fs::copy(file, copy, fs::copy_options::overwrite_existing | fs::copy_options::copy_symlinks);
                    file = copy.string();
                }
                if (!file.empty()) params.WriteString("MMOPATH", Format("MMOID%d", ++written), file);
            }
        }
        params.WriteInteger(section, "ERRORLEVEL", 0);
    }
    params.WriteInteger(section, "READY", 1);
    params.UpdateFile();
    return 0;
}
