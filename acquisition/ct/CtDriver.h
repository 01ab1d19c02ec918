// The host's side of the CT driver libraries: one loaded library (TCtDriver) with its driver, the
// calls forwarded with the host's error handling and the driver's settings group, and the owned
// list of all loaded drivers (TCtDrivers).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "acquisition/interfaces/CtIntf.h"
#include "acquisition/loader/PluginModule.h"

namespace orbenta {

class TCtDriver {
public:
    TCtDriver() = default;
    TCtDriver(const TCtDriver&) = delete;
    TCtDriver& operator=(const TCtDriver&) = delete;
    ~TCtDriver() { Unload(); }

    // Loads and checks the library at Path (a full path); raises Exception with the user's text.
    // A library refused after loading stays loaded until Unload or the wrapper's end.
    void Load(const std::string& Path, TObHandle App, IConfigLink* Link);
    // Releases the driver, calls DestroyDriver (a warning box when missing) and frees the library.
    void Unload();

    const std::string& Path() const { return path_; }
    // The library's file name without folder and extension; its settings group has this name.
    std::string SettingsName() const;
    ICtDriver* Driver() const { return driver_.get(); }
    // The driver's optional interface I; empty when it does not offer it.
    template <class I>
    IntfPtr<I> Query() const
    {
        return Supports<I>(static_cast<IInterface*>(driver_.get()));
    }

    std::string GetName() const { return driver_->GetName(); }
    std::string GetCtId() const { return driver_->GetCtId(); }
    uint32_t GetCapabilities() const { return driver_->GetCapabilities(); }

    // Calls a user starts: what the driver throws is shown in an error box and gives false.
    bool TakeRecording();
    bool TakeRecording(int32_t Param);
    bool ImportFiles(TObHandle ParentWindow, bool PackNew);
    bool Configure(TObHandle ParentWindow);

    // True for a driver without ICt2DScanner.
    bool Is2DEnabled() const;
    // Scans; what the driver throws passes to the caller.
    void ScanRecordings(const std::string& PatientKey, ICtRecordingCollector* Collector);
    void Scan2DImages(const std::string& PatientKey, I2DImages* Images);

    // The driver reads its settings group afresh.
    void ReloadSettings();
    // Whether the driver has a local settings group of its own.
    bool QuerySettingsScope() const;
    void BeginSettingsScope();
    void EndSettingsScope();

private:
    TObPluginModule module_;
    IntfPtr<ICtDriver> driver_;
    std::string path_;
};

// What a driver combo box shows: per loaded driver its name and the driver.
using TCtDriverNames = std::vector<std::pair<std::string, TCtDriver*>>;

class TCtDrivers {
public:
    // Loads every "CtPlug*.so" of Folder in name order; each failure is shown in its own error box
    // and the next file is still loaded. When anything matched, Names is replaced by the loaded
    // drivers' names.
    void LoadFromFolder(const std::string& Folder, TCtDriverNames& Names, TObHandle App = nullptr,
                        IConfigLink* Link = nullptr);

    // Every driver in load order; a failing one is shown in an error box, the others are still
    // asked. True when none failed.
    bool ScanRecordings(const std::string& PatientKey, ICtRecordingCollector* Collector);
    bool Scan2DImages(const std::string& PatientKey, I2DImages* Images);

    int32_t Count() const { return static_cast<int32_t>(drivers_.size()); }
    TCtDriver& operator[](int32_t Index) const { return *drivers_.at(static_cast<size_t>(Index)); }
    // The first driver with that CT identifier (letter case ignored); none when absent.
    TCtDriver* FindByCtId(const std::string& CtID) const;
    // The wrapper of a driver interface; none when it is not one of the list.
    TCtDriver* FindByDriver(const ICtDriver* Driver) const;

private:
    std::vector<std::unique_ptr<TCtDriver>> drivers_;
};

// The error box of the CT host (AppMessageDlg with the error type and OK).
void CtErrorBox(const std::string& Text);

}  // namespace orbenta
