// The viewer links that start their viewer with nothing but a command line naming the recording:
// Blue Sky Plan, CS 3D, ImplaStation, QuickVision 3D and 3D Slicer. Each keeps the viewer's
// executable (ExeFn; empty: the one its installation registered). A configured executable starts
// only when it is on the program allow-list, as the settings live in the practice's database; one
// found through the machine's registry is the administrator's. The viewer gets its argument as one
// argument of its own, whatever blanks or quotes it holds.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "plugins/ct_drivers/common/CtViewerLinks.h"

namespace orbenta::CtPlugin {

class TCommandLineViewerSettings : public TCtViewerLinkSettingsBase {
public:
    using TCtViewerLinkSettingsBase::TCtViewerLinkSettingsBase;
    // The viewer's executable; empty: detect it.
    std::string ExeFn;
    // Whether the settings keep UseTempDir (and the frame offers it).
    static constexpr bool KeepsUseTempDir = false;
};

class TBlueSkyPlanSettings : public TCommandLineViewerSettings {
public:
    using TCommandLineViewerSettings::TCommandLineViewerSettings;
    void LoadFromStorage(ISettingsStorage& Storage) override;
    void SaveToStorage(ISettingsStorage& Storage) override;
    std::string GetDisplayText() override { return "Blue Sky Plan"; }
};

class TCs3DSettings : public TCommandLineViewerSettings {
public:
    using TCommandLineViewerSettings::TCommandLineViewerSettings;
    void LoadFromStorage(ISettingsStorage& Storage) override;
    void SaveToStorage(ISettingsStorage& Storage) override;
    std::string GetDisplayText() override { return "CS3D"; }
    static constexpr bool KeepsUseTempDir = true;
};

class TImplaStationSettings : public TCommandLineViewerSettings {
public:
    using TCommandLineViewerSettings::TCommandLineViewerSettings;
    void LoadFromStorage(ISettingsStorage& Storage) override;
    void SaveToStorage(ISettingsStorage& Storage) override;
    std::string GetDisplayText() override { return "ImplaStation"; }
};

// Reads the key earlier versions kept under "general" while its own one is missing.
class TQuickVision3DSettings : public TCommandLineViewerSettings {
public:
    using TCommandLineViewerSettings::TCommandLineViewerSettings;
    void LoadFromStorage(ISettingsStorage& Storage) override;
    void SaveToStorage(ISettingsStorage& Storage) override;
    std::string GetDisplayText() override { return "QuickVision 3D"; }
};

class TSlicer3DSettings : public TCommandLineViewerSettings {
public:
    using TCommandLineViewerSettings::TCommandLineViewerSettings;
    void LoadFromStorage(ISettingsStorage& Storage) override;
    void SaveToStorage(ISettingsStorage& Storage) override;
    std::string GetDisplayText() override { return "3D Slicer"; }
};

class TCommandLineViewerLink : public TCtViewerLinkBase {
public:
    using TCtViewerLinkBase::TCtViewerLinkBase;
    void SettingsChanged() override;

protected:
    void RunViewer() final;
    // The executable the viewer's installation registered (an existing file); none without one.
    virtual std::optional<std::string> DetectExecutable() = 0;
    // The failure when there is no executable; empty: open nothing, quietly.
    virtual std::string NotFoundText() const = 0;
    // The viewer is given the work folder itself rather than its representative CT file.
    virtual bool TakesFolder() const { return false; }
    // The program's name in the failure of a start that is not waited for.
    virtual std::string DetachedProgramName() const { return {}; }

private:
    std::optional<std::string> FindExecutable(std::string& Problem);
    std::string exeFn_;
};

class TBlueSkyPlanViewerLink final : public TCommandLineViewerLink {
public:
    using TCommandLineViewerLink::TCommandLineViewerLink;

protected:
    std::optional<std::string> DetectExecutable() override;
    std::string NotFoundText() const override { return "Blue Sky Plan not found"; }
    bool TakesFolder() const override { return true; }
};

// Not waited for: works on the recording folder, whatever UseTempDir says.
class TCs3DViewerLink final : public TCommandLineViewerLink {
public:
    using TCommandLineViewerLink::TCommandLineViewerLink;

protected:
    std::optional<std::string> DetectExecutable() override;
    std::string NotFoundText() const override { return "Cs3D not found"; }
    bool LeavesViewerRunning() const override { return true; }
    std::string DetachedProgramName() const override { return "Cs3D"; }
};

class TImplaStationViewerLink final : public TCommandLineViewerLink {
public:
    using TCommandLineViewerLink::TCommandLineViewerLink;

protected:
    std::optional<std::string> DetectExecutable() override;
    std::string NotFoundText() const override { return "ImplaStation not found"; }
};

class TQuickVision3DViewerLink final : public TCommandLineViewerLink {
public:
    using TCommandLineViewerLink::TCommandLineViewerLink;

protected:
    std::optional<std::string> DetectExecutable() override;
    std::string NotFoundText() const override { return {}; }
};

class TSlicer3DViewerLink final : public TCommandLineViewerLink {
public:
    using TCommandLineViewerLink::TCommandLineViewerLink;

protected:
    std::optional<std::string> DetectExecutable() override;
    std::string NotFoundText() const override { return "Slicer3D not found"; }
};

// The model program of surface-model recordings ("CT model viewers"); started and not waited for.
class TCsModelSettings final : public TCommandLineViewerSettings {
public:
    using TCommandLineViewerSettings::TCommandLineViewerSettings;
    void LoadFromStorage(ISettingsStorage& Storage) override;
    void SaveToStorage(ISettingsStorage& Storage) override;
    std::string GetDisplayText() override { return "CSModel"; }
};

class TCsModelViewerLink final : public TCommandLineViewerLink {
public:
    using TCommandLineViewerLink::TCommandLineViewerLink;

protected:
    std::optional<std::string> DetectExecutable() override;
    std::string NotFoundText() const override { return "CSModel not found"; }
    bool LeavesViewerRunning() const override { return true; }
    std::string DetachedProgramName() const override { return "CSModel"; }
};

// "CT model viewers": "CSMODEL" ("CS Model") and "CSMESHVIEWER" ("CS Mesh Viewer"), both the CS
// model link.
class TCtModelViewersFactoryList : public TSettingsObjectFactoryList {
public:
    TCtModelViewersFactoryList();
};

// The library's model viewers, made on first use.
TCtModelViewersFactoryList& GetCtModelViewersFactoryList();

// The items of a stored open command: split at tabs and blanks, a part in double or single quotes
// counting as one item (quotes kept).
std::vector<std::string> SplitOpenCommand(const std::string& Command);
// The executable of a stored open command: its first item without its enclosing quotes.
std::string OpenCommandProgram(const std::string& Command);

// The version in a 3D Slicer installation key name ("Slicer 4.10.2" -> 4, 10, 2, 0); all 0 when
// the name has fewer than two parts or a part is not a number.
std::vector<int> SlicerKeyVersion(const std::string& Name);

// The registry keys 3D Slicer installations are listed under, in the order they are asked.
inline constexpr const char* SlicerOwnKey = "SOFTWARE\\slicer.org";
inline constexpr const char* SlicerOldKey = "SOFTWARE\\NA-MIC";

}  // namespace orbenta::CtPlugin
