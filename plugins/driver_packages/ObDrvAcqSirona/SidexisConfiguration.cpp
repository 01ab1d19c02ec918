/*
 * Brings the settings of the installed imaging program in line with what this program needs as an
 * exchange partner. ConfigureSidexis finds the installation and hands over to one of two editors:
 * ini files through TSidexisIni, or XML files through the Child, SetWhenEmpty and SetWhenDifferent
 * helpers. Both work the same way: load, compare value by value, note whether anything changed,
 * then back up and write just the files that did. A second run over settings already in order
 * therefore writes nothing and returns false. An exception can leave an earlier file already
 * edited, since the files are saved one after the other.
 */
#include "plugins/driver_packages/ObDrvAcqSirona/SidexisConfiguration.h"

#include <pugixml.hpp>

#include <cstdio>
#include <filesystem>

#include "foundation/util/LogCategories.h"
#include "foundation/util/SystemFolders.h"
#include "links/programs/SidexisLink.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Registry.h"

namespace orbenta::ObDrvAcqSirona {
namespace {

namespace fs = std::filesystem;

void LogConfig(const std::string& Text) { LogLink(Text, llInfo); }

// Keeps one generation: an older .bak is overwritten. A file that does not exist yet is passed
// over, as there is nothing to keep. A failing copy throws, so the callers, which back up first,
// never reach the write without a backup.
void KeepBackup(const fs::path& File)
{
    std::error_code error;
    if (fs::exists(File, error)) fs::copy_file(File, File.string() + ".bak", fs::copy_options::overwrite_existing);
}

// An ini file of Sidexis, edited in memory and written back only when it changed.
class TSidexisIni {
public:
    explicit TSidexisIni(const fs::path& File) : file_(File), ini_(File.string()) {}

    // Key set true where it is false (or missing); Log when it changes.
    void EnableWhenFalse(const char* Section, const char* Key, const std::string& Log)
    {
        // Returning before the log and before changed_ is what keeps a file with correct settings
        // from being rewritten.
        if (ini_.ReadBool(Section, Key, false)) return;
        LogConfig(Log);
        ini_.WriteBool(Section, Key, true);
        changed_ = true;
    }
    void SetWhenEmpty(const std::string& Section, const char* Key, const std::string& Value, const std::string& Log)
    {
        // A missing key reads as "" just like a key without a value, so both are filled; a value
        // somebody chose is kept.
        if (!ini_.ReadString(Section, Key, "").empty()) return;
        Set(Section, Key, Value, Log);
    }
    // Writes without comparing, and so marks the file as changed even for an equal value. Callers
    // test the old value first.
    void Set(const std::string& Section, const char* Key, const std::string& Value, const std::string& Log)
    {
        LogConfig(Log);
        ini_.WriteString(Section, Key, Value);
        changed_ = true;
    }
    std::string Read(const std::string& Section, const std::string& Key) const { return ini_.ReadString(Section, Key, ""); }
    bool Exists(const std::string& Section, const std::string& Key) const { return ini_.ValueExists(Section, Key); }
    bool ReadBool(const char* Section, const char* Key) const { return ini_.ReadBool(Section, Key, false); }

    // Writes the file when it changed; true then.
    bool Save()
    {
        // Call this once per object: changed_ stays set, so a second call would replace the .bak
        // with the file already edited.
        if (!changed_) return false;
        KeepBackup(file_);
        ini_.UpdateFile();
        return true;
    }

private:
    fs::path file_;
    TMemIniFile ini_;
    bool changed_ = false;
};

bool ConfigureSidexisXG(const std::string& Folder)
{
    const std::string own = RegisteredOwnMailbox();
    // The second mailbox shares the folder of the own one: with own as /data/Orbenta.sdx this
    // gives /data/siomin.sdx.
    const std::string siomin = (fs::path(own).parent_path() / "siomin.sdx").string();
    TSidexisIni fileDb(JoinSidexisPath(Folder, "SiFileDb.ini"));
    fileDb.EnableWhenFalse("Location", "Net", "Enable \"Multistation capability\"");
    fileDb.EnableWhenFalse("MultiStations", "GetRequest", "Enable \"Orders can be accepted here\"");
    fileDb.EnableWhenFalse("Dialogues", "AutoSelectSingleReq", "Enable \"Accept a single order directly\"");
    // The comparison ignores case, so a path that differs just in upper and lower case is left as
    // it stands.
    if (!SameText(fileDb.Read("FromStation0", "File"), siomin))
        fileDb.Set("FromStation0", "File", siomin, Format("Setting Sidexis mailslot file to  %s", siomin));

    TSidexisIni sidexis(JoinSidexisPath(Folder, "Sidexis.ini"));
    sidexis.EnableWhenFalse("CONFIG", "AutoGetTakeReq", "Enable \"Automatically accept orders after patient registration\"");
    // Sidexis.ini is written here, before the partner search that may raise; its edits stay even
    // if no partner slot is free.
    bool changed = sidexis.Save();

    fileDb.EnableWhenFalse("OfficeManagement", "OffManConnected", "Enable \"Further communication partners\"");
    int slot = 0;
    int empty = 0;
    // Looks for this program among ten partner slots and remembers the first free one on the way.
    // The first key has no number: OffManName, OffManName2, up to OffManName10. If slot 2 is empty
    // and slot 3 holds this partner, empty is 2 and slot is 3, and nothing is added. The search
    // must go past an empty slot, or the partner would be entered twice.
    for (int n = 1; n <= 10 && slot == 0; ++n) {
        const std::string key = n == 1 ? std::string("OffManName") : Format("OffManName%d", n);
        const std::string partner = fileDb.Read("OfficeManagement", key);
        if (SameText(partner, SidexisPartnerName)) slot = n;
        if (partner.empty() && empty == 0) empty = n;
    }
    if (slot == 0) {
        if (empty == 0) {
            // The general settings enabled so far are saved even though no partner can be added.
            changed = fileDb.Save() || changed;
            throw Exception("Sidexis partners all used");
        }
        const std::string key = empty == 1 ? std::string("OffManName") : Format("OffManName%d", empty);
        fileDb.Set("OfficeManagement", key.c_str(), SidexisPartnerName,
                   Format("Adding communication partner \"%s\"", SidexisPartnerName));
        // The station number follows the slot, here with its number even for the first: slot 1
        // pairs OffManName with ToStation1, slot 2 pairs OffManName2 with ToStation2.
        fileDb.Set(Format("ToStation%d", empty), "File", own, Format("Setting Orbenta mailslot filename to: %s", own));
    }
    // The partner's options live in a section that bears the partner's name, whichever slot it
    // has.
    const char* partner = SidexisPartnerName;
    fileDb.EnableWhenFalse(partner, "HasPatient", "Enable \"Patient database\"");
    fileDb.EnableWhenFalse(partner, "Analyst", "Enable \"Image exchange\"");
    fileDb.EnableWhenFalse(partner, "AutoMailNew", "Enable \"Automatically receives a copy of new exposures\"");
    fileDb.SetWhenEmpty(partner, "AutoMailState", "1", "Enable \"After Image Optimization\"");
    // A missing key reads as false and is not added; just a value that is switched on gets turned
    // off.
    if (fileDb.ReadBool(partner, "UseAlsoManualID"))
        fileDb.Set(partner, "UseAlsoManualID", "0", "Disable \"Report internal patient ID if external ID is missing\"");
    fileDb.SetWhenEmpty(partner, "PatientInFilename", "1", "Enable \"Integrate patient name in image filename\"");
    fileDb.SetWhenEmpty(partner, "ReceiveVolume", "2", "Set 3D to \"Sidexis\"");
    fileDb.SetWhenEmpty(partner, "Support16bitXI", "1", "Enable \"Automatic: TiFF 16 bit\"");
    // A missing suffix is left missing, and "TIF" passes as "tif".
    if (fileDb.Exists(partner, "SuffixXI") && !SameText(fileDb.Read(partner, "SuffixXI"), "tif"))
        fileDb.Set(partner, "SuffixXI", "tif", "Set \"Image file format\" to tif");
    // Save has to be the left operand. With changed already true from Sidexis.ini, the reverse
    // order would skip the call and lose the edits of SiFileDb.ini.
    return fileDb.Save() || changed;
}

// The child Name of Parent, added when missing.
pugi::xml_node Child(pugi::xml_node Parent, const char* Name, bool& Changed)
{
    // A pugixml node is a handle, so appending to the Parent passed by value edits the document
    // itself. Changed is set but never cleared, which lets one flag collect the outcome of many
    // calls.
    pugi::xml_node child = Parent.child(Name);
    if (!child) {
        child = Parent.append_child(Name);
        Changed = true;
    }
    return child;
}

void SetWhenEmpty(pugi::xml_node Parent, const char* Name, const std::string& Value, bool& Changed)
{
    pugi::xml_node child = Child(Parent, Name, Changed);
    // An element counts as empty when it has neither text nor child nodes: <MailboxFile/> is
    // filled, while an element that holds other elements is left alone.
    if (child.text().empty() && child.first_child().empty()) {
        child.text().set(Value.c_str());
        Changed = true;
    }
}

void SetWhenDifferent(pugi::xml_node Parent, const char* Name, const char* Value, bool& Changed)
{
    pugi::xml_node child = Child(Parent, Name, Changed);
    // An element that Child has just added has the text "" and so receives the value. Case is
    // ignored: "True" is accepted for "true".
    if (!SameText(child.text().as_string(), Value)) {
        child.text().set(Value);
        Changed = true;
    }
}

void SaveXml(const pugi::xml_document& Document, const fs::path& File)
{
    // The order matters: backup, complete new file, then rename. The temporary file lies in the
    // same folder, so the rename replaces the old file in one step, and a failed save throws while
    // the old file is still untouched.
    KeepBackup(File);
    const fs::path temp = File.string() + ".new";
    if (!Document.save_file(temp.c_str(), "  ")) throw Exception("Cannot write " + temp.string());
    fs::rename(temp, File);
}

bool ConfigureSidexis4(const std::string& Computer)
{
    const std::optional<std::string> share =
        ReadLocalMachineValue(std::string(Sidexis4RegistryKey) + "\\Provisioning", "DeploymentShare");
    if (!share || share->empty()) throw Exception("Sidexis PDATA folder not found in register");
    const std::string folder = JoinSidexisPath(*share, "");
    if (!DirectoryExists(folder)) throw Exception("Sidexis PDATA folder does not exist: " + folder);
    const std::string own = RegisteredOwnMailbox();
    bool changed = false;

    const fs::path slida = JoinSidexisPath(*share, Format("Configuration\\StationSpecific\\%s\\SlidaConfiguration.xml", Computer));
    // This file has to exist already, unlike the order production file further down, which is
    // created when missing. Both lie in the same station folder, so passing this check also shows
    // that the folder is there.
    if (!fs::is_regular_file(slida)) throw Exception("Sidexis Multistation configuration file does not exist: " + slida.string());
    pugi::xml_document document;
    if (!document.load_file(slida.c_str())) throw Exception("Cannot read " + slida.string());
    // With a different root element the file is left as it is, and the work goes on with the order
    // production file.
    if (pugi::xml_node root = document.document_element(); std::string(root.name()) == "SlidaConfiguration") {
        bool modified = false;
        SetWhenEmpty(root, "MailboxFile", own, modified);
        for (const char* name : {"SingleOrderAccept", "AcceptOrdersAfterPatientLogin", "OrdersCanBeAcceptedHere"})
            SetWhenDifferent(root, name, "true", modified);
        if (modified) SaveXml(document, slida);
        changed = modified;
    }

    const fs::path production =
        JoinSidexisPath(*share, Format("Configuration\\StationSpecific\\%s\\OrderProductionConfiguration.xml", Computer));
    pugi::xml_document orders;
    // A flag of its own for the second file, so that an edit to the first does not cause this one
    // to be rewritten and its backup replaced.
    bool modified = false;
    if (fs::is_regular_file(production)) {
        if (!orders.load_file(production.c_str())) throw Exception("Cannot read " + production.string());
    } else {
        orders.append_child("OrderProductionConfiguration").append_child("OrderProductionConfigurationItems");
        modified = true;
    }
    // The first child is taken as the list whatever its name; the named element is added just when
    // the root has no child.
    pugi::xml_node items = orders.document_element().first_child();
    if (!items) items = Child(orders.document_element(), "OrderProductionConfigurationItems", modified);
    pugi::xml_node item;
    // The loop does not stop at a match, so with duplicate entries for this partner the last one
    // is edited.
    for (pugi::xml_node candidate : items.children("OrderProductionConfigurationItem"))
        if (SameText(candidate.child("PartnerName").text().as_string(), SidexisPartnerName)) item = candidate;
    if (!item) {
        item = items.append_child("OrderProductionConfigurationItem");
        item.append_child("PartnerName").text().set(SidexisPartnerName);
        modified = true;
    }
    // Two kinds of settings follow: SetWhenEmpty supplies a default and respects an existing
    // choice, SetWhenDifferent enforces a value the exchange is set up with. Swapping one for the
    // other would overwrite a user's choice or let an unwanted one stand.
    SetWhenEmpty(item, "MailboxFilename", own, modified);
    SetWhenEmpty(item, "IsAccounting", "false", modified);
    SetWhenDifferent(item, "ReportInternalIdIfExternalIsMissing", "false", modified);
    SetWhenDifferent(item, "IsPatientDataBase", "true", modified);
    SetWhenDifferent(item, "IsImageExchange", "true", modified);
    SetWhenDifferent(item, "AutomaticallyReceivesCopy", "true", modified);
    SetWhenEmpty(item, "IntegratePatientNameInImageFileName", "false", modified);
    SetWhenEmpty(item, "CanBeAccessedByProgramChange", "false", modified);
    SetWhenEmpty(item, "SlidaExportOption", "Sidexis", modified);
    SetWhenEmpty(item, "Slida3DExportFileFormatOption", "Dcm", modified);
    SetWhenEmpty(item, "ExportFileFormatFacescanObj", "false", modified);
    SetWhenDifferent(item, "EnableThirdPartyVolumeExport", "false", modified);
    SetWhenEmpty(item, "UseBitDepthOfOriginalImage", "true", modified);
    if (modified) SaveXml(orders, production);
    return changed || modified;
}

}  // namespace

std::string RegisteredOwnMailbox()
{
    return (fs::path(SystemFolderPath(TSystemFolder::CommonData)) / "Orbenta.sdx").string();
}

bool ConfigureSidexis(const std::string& Computer)
{
    const std::optional<TSidexisInstallation> installation = FindSidexisInstallation();
    if (!installation) throw Exception("No Sidexis installation found");
    // Computer matters for this branch alone; any other installation type is treated as the ini
    // variant in its folder.
    if (installation->Type == stSidexis4) return ConfigureSidexis4(Computer);
    return ConfigureSidexisXG(installation->Folder);
}

}  // namespace orbenta::ObDrvAcqSirona
