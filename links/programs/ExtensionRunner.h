// Running an entry of the extensions list: the checks its kind asks for (an open patient with a
// source ID, an image window with an image), then the link itself. The main window is the host.
// Links whose bodies this version does not carry say so through the host.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace orbenta {

class TExtension;
class TExtensionsList;
class TPatientData;
class TSidexisLink;

class IExtensionHost {
public:
    virtual ~IExtensionHost() = default;
    // The open patient's record; null when no patient is open.
    virtual const TPatientData* CurrentPatientData() const = 0;
    // The current clinic's ClinicID.
    virtual int32_t CurrentClinicId() const = 0;
    // The current clinic's name.
    virtual std::string CurrentClinicName() const = 0;
    // An active image window that shows an image.
    virtual bool HasActiveImage() const = 0;
    // A link this version does not carry was chosen.
    virtual void LinkNotInThisVersion(const std::string& LinkName) = 0;
    // A Shining 3D scanner entry with its selector; failures pass on to the runner.
    virtual void RunShining3DEntry(const std::string& Parameters) = 0;
};

class TExtensionRunner {
public:
    explicit TExtensionRunner(IExtensionHost& Host);
    ~TExtensionRunner();

    // The entry behind the Index-th item of the Tools menu's extensions (ToolsMenu) or of the
    // context menu's, run; nothing beyond the last.
    void RunExtensionMenuItem(const TExtensionsList& List, int32_t Index, bool ToolsMenu);
    // Failures of the links are shown as errors; nothing passes to the caller.
    void RunExtension(const TExtension& Entry);

private:
    void Dispatch(const TExtension& Entry);
    bool NeedsPatient() const;
    bool NeedsImage() const;

    IExtensionHost& host_;
    // Made on the first Sidexis entry and kept for the run.
    std::unique_ptr<TSidexisLink> sidexis_;
};

}  // namespace orbenta
