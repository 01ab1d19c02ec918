// The replication server's side in tests: a database file of its own with one clinic, and the
// storage settings file that names it, as the program's shared folder holds them.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/tests/TestSupport.h"
#include "storage/firebird/tests/FbTestSupport.h"

namespace orbenta::replication_test {

class TReplicationServerSite {
public:
    TReplicationServerSite()
    {
        std::filesystem::create_directories(shared.PathOf("Config"));
        std::ofstream ini(StorageIni());
        ini << "[Dbase]\nDentistDbType=Ob3Firebird\n[FirebirdDb]\nDbFilename=" << db.Path() << "\nUser=SYSDBA\n";
        fbtest::IsqlExecute(db.Path(), "insert into CLINIC (CLINICID, CLINICNAME) values (1, 'Main');\n"
                                       "insert into SETTING (SETTINGSNAME, SETTINGSVALUE) values ('ObDataVersion', '2');");
    }
    std::string StorageIni() const { return shared.PathOf("Config/StorageEngine.ini"); }
    // What the server program must be able to write.
    std::vector<std::string> Folders() const
    {
        return {shared.Path().string(), std::filesystem::path(db.Path()).parent_path().string()};
    }
    std::vector<std::string> Rows(const std::string& select) const { return fbtest::IsqlRows(db.Path(), select); }

    fbtest::TFbTestDatabase db;
    testing_support::TTempFolder shared{"shared"};
};

}  // namespace orbenta::replication_test
