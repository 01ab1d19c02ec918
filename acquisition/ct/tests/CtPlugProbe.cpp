// A test CT driver, built as a shared library of its own against the boundary headers only, as a
// real driver is; its faulty variants come from the compile definitions below.
//
// It finds the recordings listed in the file "recordings.txt" of the patient key's folder, one a
// line: folder name, description, size in bytes and date-time, separated by tabs. A recording's
// folder is the patient key's subfolder of that name. Export writes "exported.txt" (the folder
// name) into the target folder; the 2D scan adds one image "probe-2d".
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "acquisition/interfaces/CtIntf.h"
#include "acquisition/interfaces/MxCounted.h"
#include "acquisition/interfaces/MxExport.h"

#ifndef CTPROBE_VERSION
#define CTPROBE_VERSION 301
#endif

namespace orbenta::CtProbe {
namespace {

class TProbe2DImage : public TMxCounted<TProbe2DImage, I2DImage> {
public:
    std::string GetIdentifier() override { return "probe-2d"; }
    std::string GetModality() override { return "PX"; }
    std::string GetPreviewFileName() override { return {}; }
    std::string GetImageFileName() override { return {}; }
    TDateTime GetDate() override { return 45000; }
    std::string GetNotes() override { return {}; }
};

class TProbeDriver : public TMxCounted<TProbeDriver, ICtDriver, ICt2DScanner, ICtExportRecording> {
public:
    int32_t GetInterfaceVersion() override { return CTPROBE_VERSION; }
    std::string GetCtId() override { return "PROBE"; }
    std::string GetName() override { return "Probe CT"; }
    std::string GetRootFolder() override { return {}; }
    void GetRecordingFolder(ICtRecording* Recording, std::string& Text) override
    {
        Text = Recording->GetPatientId() + Recording->GetFolderName();
    }
    void ScanRecordings(const std::string& PatientKey, ICtRecordingCollector* Collector) override
    {
        std::ifstream list(PatientKey + "recordings.txt");
        std::string line;
        while (std::getline(list, line)) {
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
    int32_t OpenRecording(ICtRecording*) override { return 0; }
    int32_t DeleteRecording(ICtRecording*) override { return 0; }
    bool ImportRecording(ICtRecording* Recording, const std::string& Source, bool, bool) override
    {
        Recording->SetFolderName(Source);
        return !Source.empty();
    }
    uint32_t GetCapabilities() override { return CtCanPack | CtCanDelete | CtCanImport | CtCanBrowse; }
    bool IsPacked(ICtRecording*) override { return false; }
    int32_t Pack(ICtRecording*, bool) override { return 0; }
    bool TakeRecording() override { throw std::runtime_error("the probe has no device"); }
    bool Configure(TObHandle) override { return false; }
    void LoadSettings(TCustomIniFile&) override { loaded_ = true; }
    void SaveSettings(TCustomIniFile&) override {}
    bool GetSettingsLoaded() override { return loaded_; }
    void ResetSettingsLoaded() override { loaded_ = false; }

    void Scan2DImages(const std::string&, I2DImages* Images) override
    {
#ifdef CTPROBE_2D_FAILS
        (void)Images;
        throw std::runtime_error("the probe's 2D archive is unreadable");
#else
        Images->Add(IntfPtr<IInterface>(static_cast<I2DImage*>(new TProbe2DImage)));
#endif
    }
    bool Is2DEnabled() override { return true; }

    bool ExportRecording(ICtRecording* Recording, const std::string& TargetFolder) override
    {
        std::filesystem::create_directory(TargetFolder);
        std::ofstream(TargetFolder + "/exported.txt") << Recording->GetFolderName();
        return true;
    }

private:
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
