// The extensions list: one entry per command that hands the current patient (and often the shown
// image) to an outside program, the user's own programs first, then the built-in links that are
// switched on. The list and the switches live in the link settings ("ext", the computer's program
// settings): section Extensions holds the user's entries, section Options the switches.
//
// Main thread only. The list owns its entries; menu items hold no reference to them, a click is
// mapped back to an entry by its position among the entries that menu shows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/base/HvxClasses.h"
#include "platform/rtl/Object.h"

namespace orbenta {

class TCustomIniFile;

// Link kinds (TExtension::Kind).
enum TExtensionKind : uint8_t {
    ekUserProgram = 0,
    ekDezuzOvor = 1,
    ekCompuCeph = 2,
    ekOrthView = 3,
    ekOtp = 4,
    ekFacad = 5,
    ekDigitalOrder = 6,
    ekDigiModel = 7,
    ekCephy = 8,
    ekSidexis = 9,
    ekCliniView = 10,
    ekOrthoAnalyzer = 11,
    ekQRay = 12,
    ekNntBridge = 13,
    ekThreeShape = 14,
    ekRovuduze = 15,
    ekReserved = 16,
    ekRavarUzInference = 17,
    ekShining3D = 18,
};

// Where an entry's menu item shows (TExtension::Placement).
enum TExtensionPlacement : uint8_t { epToolsMenu = 0, epContextMenu = 1, epAllMenus = 2 };

class TExtension : public TObject {
public:
    std::string Name;        // the menu caption and the list's key
    std::string CmdLine;     // the listed program to start, by name or path; empty for links that find their program
    std::string Parameters;  // a template with patient macros, or a built-in link's selector
    std::string StartIn;     // the started program's folder; empty: the folder of CmdLine
    uint8_t StartupMode = 0;      // 0 default, 1 normal, 2 maximized, 3 minimized
    int32_t StartupMonitor = 0;   // -1: no preference
    uint8_t Placement = epToolsMenu;
    uint8_t ImageParameter = 0;   // what a built-in entry needs or does; only stored for the user's
    std::string ImageFolder;      // stored and carried
    std::string ImageCmdLine;     // stored and carried
    uint8_t Kind = ekUserProgram;
    std::string ShortCut;         // the menu's text form ("Ctrl+Shift+F5"); empty: none

    bool OnToolsMenu() const { return Placement == epToolsMenu || Placement == epAllMenus; }
    bool OnContextMenu() const { return Placement == epContextMenu || Placement == epAllMenus; }
};

// The names of the entries with their TExtension objects, owned; not sorted, names kept unique
// by the entry editor only.
class TExtensionsList : public TObjStringList {
public:
    TExtension& Extension(int Index) const { return static_cast<TExtension&>(*Objects(Index)); }
    // Appends Entry under its Name.
    TExtension& Append(std::unique_ptr<TExtension> Entry);
};

// The switches of the links, read from and written to section Options of the link settings.
// EnableCliniViewLink has no stored key: only the settings dialog turns it on, for the run.
// EnableTasqLink is stored and contributes no entry.
struct TExternalLinkSwitches {
    bool EnableDezuzOvorLink = false;
    bool EnableCompuCephLink = false;
    bool EnableOrthViewLink = false;
    bool EnableOTPLink = false;
    bool EnableTasqLink = false;
    bool EnableFacadLink = false;
    bool EnableDigitalOrderLink = false;
    bool EnableDigiModelLink = false;
    bool EnableCephyLink = false;
    bool EnableSidexisLink = false;
    bool EnableCliniViewLink = false;
    bool EnableOrthoAnalyzerLink = false;
    bool EnableQRayLink = false;
    bool EnableNntLink = false;
    bool EnableThreeshapeLink = false;
    bool EnableRovuduzeLink = false;
    bool EnableSecondOpinionLink = false;
    bool EnableRovuduzeInferenceLink = false;
    bool EnableIoScanLink = false;
};

// The one list and the switches of the run; the list is made by the first LoadExtensions.
extern std::unique_ptr<TExtensionsList> ExtensionsList;
extern TExternalLinkSwitches ExternalLinkSwitches;

// The link settings: "ext" of the computer's program settings group. Raises when no settings
// manager exists.
std::unique_ptr<TCustomIniFile> OpenExtensionSettings();

// Empties List and reads the user's entries of section Extensions (numbers without a name are
// skipped) and the switches of section Options.
void LoadExtensions(const TCustomIniFile& Settings, TExtensionsList& List, TExternalLinkSwitches& Switches);
// Erases section Extensions and writes NumberOf = the list's count with the keys of each user
// entry under its position + 1 (built-in entries leave their numbers free), then the switches.
void SaveExtensions(TCustomIniFile& Settings, const TExtensionsList& List, const TExternalLinkSwitches& Switches);
// The same on the link settings and the run's list, which it makes when missing.
void LoadExtensions();

// The links that contribute built-in entries, in the order AddBuiltInLinks takes them.
struct TBuiltInLinks {
    bool DezuzOvor = false, CompuCeph = false, OrthView = false, Otp = false, Facad = false,
         DigitalOrder = false, DigiModel = false, Cephy = false, Sidexis = false, CliniView = false,
         OrthoAnalyzer = false, QRay = false, Nnt = false, ThreeShape = false, Rovuduze = false,
         ZezoraVidiviv = false, RavarUzInference = false, IoScan = false;
};
TBuiltInLinks BuiltInLinksOf(const TExternalLinkSwitches& Switches);

// Deletes every entry whose Kind is not 0, from the last to the first.
void RemoveBuiltInLinks(TExtensionsList& List);
// RemoveBuiltInLinks, then appends the entries of every link switched on. Program paths of the
// DezuzOvor and Digital Order entries come from Settings.
void AddBuiltInLinks(TExtensionsList& List, const TBuiltInLinks& Links, const TCustomIniFile& Settings);

// The entry behind a clicked item: the Index-th (from 0) of the entries the menu shows (Tools
// menu: placement 0 or 2; context menu: 1 or 2); null beyond the last.
TExtension* ExtensionOfMenuItem(const TExtensionsList& List, int32_t Index, bool ToolsMenu);

}  // namespace orbenta
