// A test CT driver, built as a shared library of its own against the boundary headers only, as a
// real driver is; its variants come from the compile definitions below.
//
// It finds the recordings listed in the file "recordings.txt" of the patient key's folder, one a
// line: folder name, description, size in bytes and date-time, separated by tabs. A recording's
// folder is the patient key's subfolder of that name. What the host asks of it on a recording or
// for the patient of its last scan is appended to "calls.txt" of that patient's folder, one call a
// line. Export writes "exported.txt" (the folder name) into the target folder; the 2D scan adds one
// image "probe-2d", unless the patient key's folder holds "2dimages.txt": then one image a line,
// identifier, modality and the image file's name in that folder, separated by tabs. Its 2D images
// are switched off while the folder of its last scan holds "2d-off", and its 2D scan fails while the
// patient key's folder holds "2d-fails". A move takes the recording's
// line off the list and appends it, under the new folder name, to "recordings.txt" of the
// destination patient folder. It does not look into the settings it is given: a library sees the
// host's settings classes only through their interface.
//
// CTPROBE_TAKES: every capability, a recording is taken (a line "Taken<n>" added to the list).
// CTPROBE_IMPORTS_ONLY: another CT id, only its own import dialog, no 2D images and no export; its
// files are "imports-recordings.txt" and "imports-calls.txt".
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "acquisition/interfaces/CtIntf.h"
#include "acquisition/interfaces/MxCounted.h"
#include "acquisition/interfaces/MxExport.h"

#ifndef CTPROBE_VERSION
#define CTPROBE_VERSION 301
#endif
#ifdef CTPROBE_IMPORTS_ONLY
#define CTPROBE_FILES "imports-"
#else
#define CTPROBE_FILES ""
#endif

namespace orbenta::CtProbe {
namespace {

class TProbe2DImage : public TMxCounted<TProbe2DImage, I2DImage> {
public:
    TProbe2DImage() = default;
    TProbe2DImage(std::string Id, std::string Modality, std::string File)
        : id_(std::move(Id)), modality_(std::move(Modality)), file_(std::move(File))
    {
    }
    std::string GetIdentifier() override { return id_; }
    std::string GetModality() override { return modality_; }
    std::string GetPreviewFileName() override { return {}; }
    std::string GetImageFileName() override { return file_; }
    TDateTime GetDate() override { return 45000; }
    std::string GetNotes() override { return {}; }

private:
    std::string id_ = "probe-2d";
    std::string modality_ = "PX";
    std::string file_;
};

#ifdef CTPROBE_IMPORTS_ONLY
using TProbeBase = TMxCounted<class TProbeDriver, ICtDriver, ICtImportFiles>;
#else
using TProbeBase =
    TMxCounted<class TProbeDriver, ICtDriver, ICt2DScanner, ICtExportRecording, ICtImportFiles, ICtTakeRecording,
               ICtMoveRecording>;
#endif

class TProbeDriver : public TProbeBase {
public:
    int32_t GetInterfaceVersion() override { return CTPROBE_VERSION; }
#ifdef CTPROBE_IMPORTS_ONLY
    std::string GetCtId() override { return "PROBEIMP"; }
    std::string GetName() override { return "Probe import CT"; }
    uint32_t GetCapabilities() override { return CtCanImportFiles; }
#else
    std::string GetCtId() override { return "PROBE"; }
    std::string GetName() override { return "Probe CT"; }
#ifdef CTPROBE_TAKES
    uint32_t GetCapabilities() override { return 0x3F; }
#else
    uint32_t GetCapabilities() override { return CtCanPack | CtCanDelete | CtCanImport | CtCanBrowse; }
#endif
#endif
    std::string GetRootFolder() override { return {}; }
    void GetRecordingFolder(ICtRecording* Recording, std::string& Text) override
    {
        Text = Recording->GetPatientId() + Recording->GetFolderName();
    }
    void ScanRecordings(const std::string& PatientKey, ICtRecordingCollector* Collector) override
    {
        patient_ = PatientKey;
        for (const std::string& line : Lines()) {
            std::istringstream fields(line);
            std::string folderName, description, size, dateTime;
            std::getline(fields, folderName, '\t');
            std::getline(fields, description, '\t');
            std::getline(fields, size, '\t');
            std::getline(fields, dateTime, '\t');
            IntfPtr<ICtRecording> recording;
            Collector->Add(this, PatientKey, recording);
            recording->SetFolderName(folderName);
            recording->SetDescription(description);
            recording->SetSize(size.empty() ? 0 : std::stoi(size));
            recording->SetDateTime(dateTime.empty() ? 0 : std::stod(dateTime));
        }
    }
    int32_t OpenRecording(ICtRecording* Recording) override
    {
        Call("open " + Recording->GetFolderName());
        return 0;
    }
    int32_t DeleteRecording(ICtRecording* Recording) override
    {
        const std::string name = Recording->GetFolderName();
        Call("delete " + name);
        std::vector<std::string> lines = Lines();
        std::erase_if(lines, [&](const std::string& Line) { return Line.substr(0, Line.find('\t')) == name; });
        WriteLines(lines);
        return 0;
    }
    bool ImportRecording(ICtRecording* Recording, const std::string& Source, bool DeleteSource, bool Pack) override
    {
        Call("import " + Source + (DeleteSource ? " deleting" : "") + (Pack ? " packed" : ""));
        Recording->SetFolderName(std::filesystem::path(Source).filename().string());
        return !Source.empty();
    }
    bool IsPacked(ICtRecording* Recording) override { return packed_.contains(Recording->GetFolderName()); }
    int32_t Pack(ICtRecording* Recording, bool Pack) override
    {
        Call("pack " + Recording->GetFolderName() + (Pack ? " on" : " off"));
        if (Pack)
            packed_.insert(Recording->GetFolderName());
        else
            packed_.erase(Recording->GetFolderName());
        return 0;
    }
    bool TakeRecording() override { return TakeRecording(0); }
    bool TakeRecording(int32_t Param)
#ifndef CTPROBE_IMPORTS_ONLY
        override
#endif
    {
#ifdef CTPROBE_TAKES
        Call("take " + std::to_string(Param));
        std::vector<std::string> lines = Lines();
        lines.push_back("Taken" + std::to_string(lines.size() + 1) + "\tTaken\t0\t46000");
        WriteLines(lines);
        return true;
#else
        (void)Param;
        throw std::runtime_error("the probe has no device");
#endif
    }
    bool ImportFiles(TObHandle, bool Pack) override
    {
        Call(std::string("import files") + (Pack ? " packed" : ""));
        return true;
    }
    bool Configure(TObHandle) override
    {
        Call("configure");
        return true;
    }
    void LoadSettings(TCustomIniFile&) override
    {
        Call("load settings");
        loaded_ = true;
    }
    void SaveSettings(TCustomIniFile&) override { Call("save settings"); }
    bool GetSettingsLoaded() override { return loaded_; }
    void ResetSettingsLoaded() override { loaded_ = false; }

#ifndef CTPROBE_IMPORTS_ONLY
    void Scan2DImages(const std::string& PatientKey, I2DImages* Images) override
    {
#ifdef CTPROBE_2D_FAILS
        (void)PatientKey;
        (void)Images;
        throw std::runtime_error("the probe's 2D archive is unreadable");
#else
        if (std::filesystem::exists(PatientKey + "2d-fails")) throw std::runtime_error("the probe's 2D archive is unreadable");
        std::ifstream list(PatientKey + "2dimages.txt");
        if (!list) {
            Images->Add(IntfPtr<IInterface>(static_cast<I2DImage*>(new TProbe2DImage)));
            return;
        }
        for (std::string line; std::getline(list, line);) {
            std::istringstream fields(line);
            std::string id, modality, file;
            std::getline(fields, id, '\t');
            std::getline(fields, modality, '\t');
            std::getline(fields, file, '\t');
            if (!id.empty()) Images->Add(IntfPtr<IInterface>(static_cast<I2DImage*>(new TProbe2DImage(id, modality, PatientKey + file))));
        }
#endif
    }
    bool Is2DEnabled() override { return patient_.empty() || !std::filesystem::exists(patient_ + "2d-off"); }

    bool ExportRecording(ICtRecording* Recording, const std::string& TargetFolder) override
    {
        std::filesystem::create_directory(TargetFolder);
        std::ofstream(TargetFolder + "/exported.txt") << Recording->GetFolderName();
        return true;
    }

    bool MoveRecording(ICtRecording* Recording, int32_t ClinicNumber, const std::string& PatientFolder,
                       const std::string& PatientFolderName, const std::string& LastName,
                       const std::string& FirstName, TDateTime BirthDate, const std::string& NewFolderName) override
    {
        const std::string name = Recording->GetFolderName();
        std::ostringstream call;
        call << "move " << name << " to " << ClinicNumber << '|' << PatientFolder << '|' << PatientFolderName << '|'
             << LastName << '|' << FirstName << '|' << BirthDate << '|' << NewFolderName;
        Call(call.str());
        std::vector<std::string> lines = Lines();
        const auto line = std::ranges::find_if(
            lines, [&](const std::string& Line) { return Line.substr(0, Line.find('\t')) == name; });
        if (line == lines.end()) return false;
        std::filesystem::create_directories(PatientFolder);
        std::ofstream(PatientFolder + "/recordings.txt", std::ios::app)
            << (NewFolderName.empty() ? name : NewFolderName) << line->substr(line->find('\t')) << '\n';
        lines.erase(line);
        WriteLines(lines);
        return true;
    }
#endif

private:
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        std::ifstream list(patient_ + CTPROBE_FILES "recordings.txt");
        for (std::string line; std::getline(list, line);)
            if (!line.empty()) lines.push_back(line);
        return lines;
    }
    void WriteLines(const std::vector<std::string>& Lines) const
    {
        std::ofstream list(patient_ + CTPROBE_FILES "recordings.txt");
        for (const std::string& line : Lines) list << line << '\n';
    }
    void Call(const std::string& What) const
    {
        if (!patient_.empty()) std::ofstream(patient_ + CTPROBE_FILES "calls.txt", std::ios::app) << What << '\n';
    }

    std::string patient_;  // of the last scan
    std::set<std::string> packed_;
    bool loaded_ = false;
};

}  // namespace
}  // namespace orbenta::CtProbe

OB_DEFINE_PLUGIN_BUILD_TAG()

OB_PLUGIN_EXPORT void CreateDriver(orbenta::ICtDriver*& Driver, orbenta::TObHandle, orbenta::IConfigLink*)
{
    Driver = new orbenta::CtProbe::TProbeDriver;
    Driver->_AddRef();
}

#ifndef CTPROBE_NO_DESTROY
OB_PLUGIN_EXPORT void DestroyDriver() {}
#endif
