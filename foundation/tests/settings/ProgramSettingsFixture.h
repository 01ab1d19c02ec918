// A settings manager on temporary folders (files, or the in-memory database source), with helpers
// that store raw ini text where a key of the tables lives and that give every key a value other
// than its default.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgr.h"
#include "foundation/settings/ProgramSettings.h"
#include "foundation/system/SessionData.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/testing/DbSettingsTestDouble.h"
#include "foundation/tests/settings/SettingsFolders.h"
#include "platform/rtl/IniFiles.h"

namespace orbenta::testing_support {

// For the length of one test the global ObSettingsMgr points at this fixture's manager, so code
// that reaches for the global works on the temporary folders.
class ProgramSettingsTest : public ::testing::Test {
protected:
    ProgramSettingsTest()
    {
        // The folder has to exist before the empty ini file can be written into it, and both are
        // in place before the manager is made.
        std::filesystem::create_directories(folders.Path("work"));
        WriteWholeFile(folders.Path("work/Orbenta.ini"), "");
        // Both names are set before the manager receives the session.
        session.SetComputerName("ws1");
        session.SetUserName("anna");
        mgr = MakeOwned<TObSettingsMgr>("", "Orbenta.ini", &session, folders.Path("work"));
        ObSettingsMgr = mgr.get();
    }
    // The body runs before the members are destroyed, so the global is cleared while the manager
    // still exists and never points at a freed one.
    ~ProgramSettingsTest() override { ObSettingsMgr = nullptr; }

    // The settings groups from here on live in the database double.
    void UseDatabase()
    {
        // db is null until a test calls this; afterwards the test and the manager share the same
        // double.
        db = MakeIntf<TDbSettingsTestDouble>(&session);
        mgr->SetDbSettingsSource(db);
    }
    // The installation's shared folder: group 7 and 11 files go to its Config folder.
    std::string UseServerFolder()
    {
        const std::string server = folders.Path("server");
        std::filesystem::create_directories(server);
        mgr->SetDataFolder(server);
        return server;
    }

    // Every call opens a new ini that the caller owns, so a read sees what was written out, not
    // what another open ini still holds.
    std::unique_ptr<TCustomIniFile> Open(TSettingStore store)
    {
        switch (store) {
        case TSettingStore::Workplace: return mgr->OpenDbIni("obini", GROUP_OBINI_WORKPLACE);
        case TSettingStore::Shared: return mgr->OpenDbIni("obini", GROUP_OBINI_DEFGLOBAL);
        case TSettingStore::Computer: return mgr->OpenDbIni("obini", GROUP_OBINI_DEFCOMPUTER);
        case TSettingStore::User:
        // No fallback happens here: a key stored only for the computer counts as missing when read
        // through UserElseComputer.
        case TSettingStore::UserElseComputer: return mgr->OpenDbIni("obini", GROUP_OBINI_DEFUSER);
        case TSettingStore::Folders: return mgr->OpenDbIni("folders", GROUP_FOLDERSETTINGS);
        case TSettingStore::ProgramIni: return std::make_unique<TIniFile>(mgr->GetMainIniFileName());
        case TSettingStore::UserIni: return std::make_unique<TIniFile>(mgr->GetUserIniFileName());
        case TSettingStore::RoamingIni: return std::make_unique<TIniFile>(mgr->GetRoamingIniFileName());
        }
        // Reached only when no case matches. The helpers below use the result directly, so a new
        // kind of store needs its case first.
        return nullptr;
    }
    void Put(TSettingStore store, const std::string& section, const std::string& key, const std::string& text)
    {
        const std::unique_ptr<TCustomIniFile> ini = Open(store);
        ini->WriteString(section, key, text);
        // Writes out what a buffering ini may still hold before it is freed at the end of the
        // scope.
        ini->UpdateFile();
    }
    void Delete(TSettingStore store, const std::string& section, const std::string& key)
    {
        const std::unique_ptr<TCustomIniFile> ini = Open(store);
        ini->DeleteKey(section, key);
        ini->UpdateFile();
    }
    bool Exists(TSettingStore store, const std::string& section, const std::string& key)
    {
        return Open(store)->ValueExists(section, key);
    }
    std::string Get(TSettingStore store, const std::string& section, const std::string& key)
    {
        // The marker sets an absent key apart from empty text in a comparison.
        return Open(store)->ReadString(section, key, "<missing>");
    }

    // The order matters: members are destroyed in reverse, so the folders and the session, whose
    // address the manager was given, outlive the manager.
    TSettingsFolders folders;
    TCoreTestDouble core;
    TSessionData session;
    std::unique_ptr<TObSettingsMgr> mgr;
    IntfPtr<TDbSettingsTestDouble> db;
};

// Gives the key's field a value other than its default, of the key's kind.
template <class R>
void ChangeField(const TSettingKey<R>& key, R& record)
{
    // One overload for each field type a key can point to; std::visit does not compile if one is
    // missing, so a new type must be added here and in FieldText.
    struct Visitor {
        const TSettingKey<R>& key;
        R& record;
        // The change is relative to the current value, so it belongs on a record that still holds
        // its defaults; a second call would turn a bool back.
        void operator()(bool R::*m) const { record.*m = !(record.*m); }
        void operator()(int32_t R::*m) const { record.*m += key.Type == TSettingType::Seconds ? 7000 : 7; }
        void operator()(double R::*m) const { record.*m += 0.5; }
        void operator()(std::string R::*m) const
        {
            // The key's name is part of the value, so two mixed-up keys show: a key "Host" gets
            // "v-Host". Lines keys also get a line break to carry.
            record.*m = std::string("v-") + key.Key + (key.Type == TSettingType::Lines ? "\r\nsecond line" : "");
        }
        // A fixed value, unlike the relative ones above; it counts as a change only where the
        // default is another behaviour.
        void operator()(TBackButtonBehaviour R::*m) const { record.*m = TBackButtonBehaviour::bbbMinimize; }
    };
    std::visit(Visitor{key, record}, key.Field);
}

// The field as text, for comparing records key by key.
template <class R>
std::string FieldText(const TSettingKey<R>& key, const R& record)
{
    struct Visitor {
        const R& record;
        std::string operator()(bool R::*m) const { return record.*m ? "true" : "false"; }
        std::string operator()(int32_t R::*m) const { return std::to_string(record.*m); }
        // std::to_string gives six decimals, so 0.5 becomes "0.500000" and smaller differences go
        // unnoticed.
        std::string operator()(double R::*m) const { return std::to_string(record.*m); }
        std::string operator()(std::string R::*m) const { return record.*m; }
        std::string operator()(TBackButtonBehaviour R::*m) const { return BackButtonBehaviourName(record.*m); }
    };
    return std::visit(Visitor{record}, key.Field);
}

}  // namespace orbenta::testing_support
