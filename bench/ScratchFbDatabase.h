// A scratch database of the Firebird schema with clinic 1 and patient 1 ("v1") for the
// benchmarks; removed with its folder when it goes.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "storage/firebird/FbSchema.h"
#include "storage/firebird/client/FbDatabase.h"
#include "storage/firebird/client/FbQuery.h"

namespace orbenta::bench {

// The constructor does all the work: it makes a uniquely named temporary folder, creates the
// database file in it and commits the two rows through a connection object local to the
// constructor. Users open their own connection from Path(), which is valid only while this object
// lives.
class TScratchDatabase {
public:
    TScratchDatabase()
    {
        std::string folder = (std::filesystem::temp_directory_path() / "ob-fbbench-XXXXXX").string();
        // mkdtemp replaces the X's inside this very string, so the folder's real name can be
        // copied only after the call.
        if (!::mkdtemp(folder.data())) std::abort();
        folder_ = folder;
        path_ = folder + "/bench.fdb";
        fb::TFbDatabase db;
        db.Params.Database = path_;
        db.Params.User = "SYSDBA";
        fb::CreateFbDatabaseWithSchema(db, false);
        db.StartTransaction();
        fb::TFbQuery q(db);
        q.SetSQL("INSERT INTO CLINIC (CLINICID, CLINICNAME) VALUES (1, 'Bench')");
        q.Execute();
        q.SetSQL("INSERT INTO PATIENT (PATIENTID, CLINICID, PATIENTLINK) VALUES (1, 1, 'v1')");
        q.Execute();
        db.Commit();
    }
    ~TScratchDatabase() { std::filesystem::remove_all(folder_); }
    // A copy would hold the same folder, and the first of the two destroyed would delete the
    // database under the other.
    TScratchDatabase(const TScratchDatabase&) = delete;
    TScratchDatabase& operator=(const TScratchDatabase&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string folder_, path_;
};

}  // namespace orbenta::bench
