// Configuring and opening the central database: the application core's steps into the stages
// "database configured" (LoadDBCfg) and "database open" (ConnectCentralDB).
//
// The configuration lives in the shared server folder: "Config/StorageEngine.ini" names the
// backend ([Dbase] DentistDbType) and holds its settings and the folders of files, images,
// implants and locks. The server folder comes from the global data record or the program ini;
// with no configuration at all, a server folder under the user's data folder and the embedded
// Firebird backend serve, so that the program runs without set-up.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace orbenta {

class TGd;
class TObDbController;
class TObSettingsMgr;
class TSettingsObjectFactoryList;
struct ISettingsStorage;

// The data version this program writes and works with.
inline constexpr int32_t ObDataVersion = 2;
// The backend key a configuration without one gets.
inline constexpr const char* DefaultDbType = "Ob3Firebird";

// What the two steps work on; every reference must outlive the call.
struct TCentralDbContext {
    TGd& Gd;
    // The program ini of the executable's folder (may not exist).
    std::string ProgramIniFileName;
    // The session's user name, for the name of the server folder's test file.
    std::string UserName;
    const TSettingsObjectFactoryList& Factories;
    TObDbController& Controller;
    // Receives the data folder and the database settings source; may be none.
    TObSettingsMgr* SettingsMgr = nullptr;
    // The server folder used when nothing configures one (zero set-up).
    std::string DefaultServerFolder;
    // Waits between the tests of a missing server folder; sleeps when empty.
    std::function<void(int32_t Milliseconds)> Wait;
    // Zero set-up, first start: prepares the default backend's database in the server folder
    // and its settings in the storage configuration (none: the backend's own defaults).
    std::function<void(ISettingsStorage& Storage, const std::string& ServerFolder)> PrepareDefaultDatabase;
};

// The zero set-up server folder: "Orbenta/Server" below the user's data folder.
std::string DefaultServerFolder();

// Both raise with the message to show; the wrappers below catch, show and log it.
void LoadDbConfiguration(TCentralDbContext& Context);
void ConnectDatabase(TCentralDbContext& Context);

// Starts opening the database the configuration names in the background, as the backend can
// (TDbConnection::PrepareActive), reading the configuration as LoadDbConfiguration would but
// changing nothing: no folder, file or setting is made or written. Nothing when the server folder,
// its storage configuration or the backend key is missing. Returns what drops the background
// opening when ConnectDatabase did not take it over; empty when nothing was started. Never
// raises: whatever fails here is met again, and reported, by the steps themselves.
std::function<void()> PrepareCentralDbConnection(TCentralDbContext& Context);

// The steps as the stage machine runs them: under the hourglass, errors in an error box and
// "LoadDBCfg: failure" / "ConnectCentralDB: failure" in the log (links category); true on success.
bool LoadDBCfg(TCentralDbContext& Context);
bool ConnectCentralDB(TCentralDbContext& Context);

}  // namespace orbenta
