// Feeds arbitrary bytes to the reader of the remote X-ray server's database: every input must end
// in loaded settings or an Exception, never in a crash, a leak or a hang. What loads must save
// and load again to the same settings.
//
// The first byte chooses what the bytes are: bit 0 set, the whole database file (its tables may be
// anything, and are completed on open); bit 0 clear, the stored values of one driver row in a
// database as an open makes it.
#include <sqlite3.h>
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "model/records/ObPersistentValuesClass.h"
#include "tools/xrayserver/XrayServerSettings.h"
#include "tools/xrayserver/XrayServerSqLiteDB.h"
#include "tools/xrayserver/UnattendedDialogs.h"

using namespace orbenta;
namespace fs = std::filesystem;

namespace {

// A server folder of this process's own, removed when it ends.
struct TFuzzXrayFolder {
    TFuzzXrayFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "ob-fuzz-xraydb-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) abort();
        Path = pattern;
        fs::create_directories(Path / "Database");
        SetProgramDataVersion(DataModelVersion.Major, DataModelVersion.Minor);
    }
    ~TFuzzXrayFolder()
    {
        std::error_code ec;
        fs::remove_all(Path, ec);
    }
    fs::path Path;
};

const fs::path& FuzzXrayFolder()
{
    static const TFuzzXrayFolder folder;
    return folder.Path;
}

// A driver row holding Data, in a database as an open leaves it.
void StoreFuzzDriverRow(const std::string& file, const uint8_t* data, size_t size)
{
    TXrayServerSqLiteDB("ObXrayServer", FuzzXrayFolder().string()).SetOpen(true);
    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, "INSERT INTO driversettings VALUES ('fuzz', 'drv', 'pkg', ?, 'sd', 'dd');", -1, &insert,
                           nullptr) != SQLITE_OK ||
        sqlite3_bind_blob(insert, 1, data, static_cast<int>(size), SQLITE_TRANSIENT) != SQLITE_OK ||
        sqlite3_step(insert) != SQLITE_DONE)
        abort();
    sqlite3_finalize(insert);
    sqlite3_close(db);
}

bool SameFuzzSettings(const TXrayServerSettings& a, const TXrayServerSettings& b)
{
    for (const TXrayServerSettingDef& def : XrayServerSettingDefs)
        if (a.GetNumber(def.Id) != b.GetNumber(def.Id) || a.GetText(def.Id) != b.GetText(def.Id)) return false;
    if (a.DriverSettings.size() != b.DriverSettings.size()) return false;
    for (size_t i = 0; i < a.DriverSettings.size(); ++i)
        if (a.DriverSettings[i]->GetSettingsID() != b.DriverSettings[i]->GetSettingsID() ||
            a.DriverSettings[i]->Values()->GetCount() != b.DriverSettings[i]->Values()->GetCount())
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const TUnattendedDialogs unattended;
    const std::string file = (FuzzXrayFolder() / "Database" / TXrayServerSqLiteDB::DatabaseFileName).string();
    std::error_code ec;
    fs::remove(file, ec);
    if (data[0] & 1) {
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data + 1),
                                                    static_cast<std::streamsize>(size - 1));
    } else {
        StoreFuzzDriverRow(file, data + 1, size - 1);
    }
    TXrayServerSqLiteDB db("ObXrayServer", FuzzXrayFolder().string());
    TXrayServerSettings loaded;
    try {
        db.SetOpen(true);
        db.LoadSettings(loaded, XrayServerSettingsRowsPart | XrayServerDriverSettingsPart);
        db.SaveSettings(loaded, XrayServerSettingsRowsPart | XrayServerDriverSettingsPart);
    } catch (const std::exception&) {
        return 0;
    }
    TXrayServerSettings again;
    db.LoadSettings(again, XrayServerSettingsRowsPart | XrayServerDriverSettingsPart);
    if (!SameFuzzSettings(loaded, again)) __builtin_trap();
    return 0;
}
