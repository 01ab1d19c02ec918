// The links to the 3D viewers of one maker: Ez3D and EzImplant read a read script and an output
// script named on their command line; Ez3D-i reads an XML parameter file and writes each save
// into a numbered subfolder of its output folder, described by a "save.xml". A wait dialog holds
// the opening until the viewer ends; then the snapshots the user took become images of the open
// patient and the viewer's projects are kept with the recording. "Abort" lets the opening go on
// while the viewer stays open; its end is collected whenever it comes.
//
// Scripts and parameter files live in the user's private folders. A path a "save.xml" names is
// taken only when it is a regular file inside that save's own subfolder; others are skipped and
// logged. A configured executable starts only when the program allow-list names it; one found
// through the machine's registry is the administrator's. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "plugins/ct_drivers/common/CtViewerLinks.h"

namespace orbenta::CtPlugin {

class TEz3DSettings final : public TCtViewerLinkSettingsBase {
public:
    using TCtViewerLinkSettingsBase::TCtViewerLinkSettingsBase;
    void LoadFromStorage(ISettingsStorage& Storage) override;
    void SaveToStorage(ISettingsStorage& Storage) override;
    std::string GetDisplayText() override { return "Ez3D"; }

    std::string ExeDir;
    // Where the viewer saves its projects.
    std::string OutputDir;
};

class TEzImplaSettings final : public TCtViewerLinkSettingsBase {
public:
    using TCtViewerLinkSettingsBase::TCtViewerLinkSettingsBase;
    void LoadFromStorage(ISettingsStorage& Storage) override;
    void SaveToStorage(ISettingsStorage& Storage) override;
    std::string GetDisplayText() override { return "EzImpla"; }

    std::string ExeDir;
    std::string ExeName = "EzImplant.sys";
    std::string ModuleId = "{9269BCC3-0C18-4ccd-A7EB-4A4292CF1B3E}";
};

class TEz3DiSettings final : public TCtViewerLinkSettingsBase {
public:
    using TCtViewerLinkSettingsBase::TCtViewerLinkSettingsBase;
    void LoadFromStorage(ISettingsStorage& Storage) override;
    void SaveToStorage(ISettingsStorage& Storage) override;
    std::string GetDisplayText() override { return "Ez3d-i"; }

    std::string ExeFn;
    // 0: link protocol 1.0.0.2 (Ez3D-i 4.2 or lower), 1: 1.0.0.4 (4.3 or higher).
    int LinkVersion = 0;
};

// The read script of Ez3D and EzImplant: each project (".npj") as its ".bmp" path and its own,
// then the DICOM files.
std::string EzReadScript(const std::vector<std::string>& Projects, const std::vector<std::string>& DicomFiles);
// The output script: the viewer writes its JPEG snapshots into Folder.
std::string EzOutputScript(const std::string& Folder);

// What one Ez3D-i save lists (paths as the viewer wrote them).
struct TEz3DiSave {
    std::string ProjectGroup;   // "PGROUP"
    std::string TemplateGroup;  // "TGROUP"
    std::vector<std::string> Captures;
};
// Reads a "save.xml"; false when the text has no root element.
bool ReadEz3DiSave(const std::string& Xml, TEz3DiSave& Save);

// The Ez3D-i parameter file for LinkVersion; raises for another version.
std::string Ez3DiParameterFile(int LinkVersion, const std::string& PatientReference,
                               const std::vector<std::string>& DicomFiles, const std::string& OutputFolder);

class TVatechEzBaseViewerLink : public TCtViewerLinkBase {
public:
    using TCtViewerLinkBase::TCtViewerLinkBase;

protected:
    // Starts the viewer on the work folder's scripts, waits for it and takes its snapshots.
    void RunEzViewer(const std::string& Executable, const std::string& ModuleId);
};

class TEz3DViewerLink final : public TVatechEzBaseViewerLink {
public:
    using TVatechEzBaseViewerLink::TVatechEzBaseViewerLink;
    void SettingsChanged() override;

protected:
    void RunViewer() override;

private:
    std::string FindExecutable() const;
    void KeepProjects(const std::string& OutputDir);

    std::string exeDir_;
    std::string outputDir_;
};

class TEzImplaViewerLink final : public TVatechEzBaseViewerLink {
public:
    using TVatechEzBaseViewerLink::TVatechEzBaseViewerLink;
    void SettingsChanged() override;

protected:
    void RunViewer() override;

private:
    std::string exeDir_;
    std::string exeName_;
    std::string moduleId_;
};

class TEz3DiViewerLink final : public TCtViewerLinkBase {
public:
    using TCtViewerLinkBase::TCtViewerLinkBase;
    void SettingsChanged() override;

    // "<local data>/Halvernix/Orbenta/VatechEz3DIOutput".
    static std::string OutputFolder();
    static std::string ParameterFileName();

protected:
    void RunViewer() override;

private:
    std::string FindExecutable() const;
    void TakeSave(const std::string& SaveFolder);

    std::string exeFn_;
    int linkVersion_ = 0;
};

}  // namespace orbenta::CtPlugin
