// Feeds arbitrary bytes to the Firebird backend's readers of stored rows, as a damaged or foreign
// database hands them over: the bytes are written into one column of a real embedded database,
// then read back through the storage API (the image with its full record and blocks, the patient,
// the replication's patient with its images' checksums and deleted GUIDs). The field-object blobs
// are read through the engine's blob streams, with the contexts that look up the patient's link
// while a message names the damaged record. Every input must end in a read record or an
// Exception, never in a crash, a leak or a hang.
//
// The first byte chooses the column (modulo 7): the image's annotations, extension, notes, data
// or GUID (the GUID of a deleted image), the patient's extension or notes. The database starts
// once per run; CI gives this target few inputs.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/lang/HvxLang.h"
#include "foundation/settings/MemStorage.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/testing/EnglishTexts.h"
#include "fuzz/FuzzInputFile.h"
#include "model/records/PatientData.h"
#include "model/records/ReplicationV1Records.h"
#include "model/storage_api/DbConnection.h"
#include "model/storage_api/DbRecordConnections.h"
#include "model/storage_api/DbServiceConnections.h"
#include "platform/rtl/Exceptions.h"
#include "platform/win/MessageDialog.h"
#include "storage/firebird/FbSchema.h"
#include "storage/firebird/Ob3FirebirdBaseConnection.h"
#include "storage/firebird/Ob3FirebirdConnection.h"
#include "storage/firebird/client/FbDatabase.h"
#include "storage/firebird/client/FbQuery.h"
#include "model/records/DbImage2D.h"

using namespace orbenta;

namespace {

constexpr uint8_t rmAll = rmFullRecord | rmSmallThumbnail | rmLargeThumbnail | rmImageData;

struct TColumn {
    const char* Table;
    const char* Name;
    const char* Key;  // the row's key column; its value is 1
};
constexpr TColumn Columns[] = {
    {"IMAGE", "ANNOTATIONS", "IMAGEID"}, {"IMAGE", "EXT", "IMAGEID"},     {"IMAGE", "NOTES", "IMAGEID"},
    {"IMAGE", "IMAGEDATA", "IMAGEID"},   {"IMAGE", "IMAGEGUID", "VNUMBER"}, {"PATIENT", "EXT", "PATIENTID"},
    {"PATIENT", "NOTES", "PATIENTID"},
};

// The run's database: a scratch folder with a schema database holding clinic 1, its patient 1
// (link "L1") with a live image 1 (number 1) and a deleted one (number 2); an attachment that
// writes the inputs and the backend opened through the registry, as the program opens it.
class TRowsDatabase {
public:
    TRowsDatabase()
    {
        const std::string path = (folder_.Path / "orbenta.fdb").string();
        {
            fb::TFbDatabase creator;
            creator.Params.Database = path;
            creator.Params.User = "SYSDBA";
            fb::CreateFbDatabaseWithSchema(creator, false);
        }
        writer_.Params.Database = path;
        writer_.Params.User = "SYSDBA";
        writer_.Connect();
        Exec("insert into CLINIC (CLINICID, CLINICNAME) values (1, 'Main')");
        Exec("insert into PATIENT (PATIENTID, CLINICID, PATIENTLINK, LAST_NAME) values (1, 1, 'L1', 'One')");
        Exec("insert into IMAGE (IMAGEID, PATIENTID, VNUMBER, IMAGEGUID, IMAGEDELETED) values (1, 1, 1, '{A}', false)");
        Exec("insert into IMAGE (IMAGEID, PATIENTID, VNUMBER, IMAGEGUID, IMAGEDELETED) values (2, 1, 2, '{B}', true)");

        InstallFirebirdBackend();
        factories_ = std::make_unique<TObDbConnectionFactoryList>("Ob3DB factory list", GlobalLangManager.get());
        RegisterDbConnectionFactories(*factories_, dbbFirebird);
        TMemStorage configuration;
        configuration.WriteString("FirebirdDb", "DbFilename", path);
        configuration.WriteString("FirebirdDb", "User", "SYSDBA");
        connection_ = CreateDbConnection(*factories_, "Ob3Firebird", configuration);
        connection_->SetConnected(true);
        backend_ = &dynamic_cast<TOb3FirebirdBaseConnection&>(*connection_);
        replication_ = connection_->GetInterface<IO3DbReplicationV1Connection>();
    }
    ~TRowsDatabase()
    {
        replication_ = nullptr;
        connection_.reset();
        writer_.Disconnect();
    }

    // Stores Bytes in the column; false when the engine refuses them (text it cannot hold).
    bool Store(const TColumn& Column, std::string_view Bytes)
    {
        try {
            writer_.StartTransaction();
            fb::TFbQuery query(writer_);
            query.SetSQL(std::string("update ") + Column.Table + " set " + Column.Name + "=:V where " + Column.Key +
                         (Column.Key == std::string_view("VNUMBER") ? "=2" : "=1"));
            if (Column.Name == std::string_view("IMAGEGUID")) query.SetString("V", Bytes);
            else query.SetBlob("V", Bytes);
            query.Execute();
            writer_.Commit();
            return true;
        } catch (const Exception&) {
            if (writer_.InTransaction()) writer_.Rollback();
            return false;
        }
    }

    void ReadBack(const TColumn& Column)
    {
        if (Column.Table == std::string_view("IMAGE") && Column.Key != std::string_view("VNUMBER")) {
            TDbImage2D image(GlobalLangManager.get());
            backend_->SelectImage2D(1, "1", "1", image, rmAll);
        } else if (Column.Table == std::string_view("PATIENT")) {
            TDbPatient patient;
            backend_->SelectPatient(1, "1", patient, false);
        }
        TReplicationV1PatientInfo info;
        replication_->Replication_GetPatientInfo(1, "L1", info);
    }

private:
    void Exec(const std::string& Sql)
    {
        writer_.StartTransaction();
        fb::TFbQuery query(writer_);
        query.SetSQL(Sql);
        query.Execute();
        writer_.Commit();
    }

    const fuzzing::TScratchFolder folder_{"ob-fuzz-fb"};
    fb::TFbDatabase writer_;
    std::unique_ptr<TObDbConnectionFactoryList> factories_;
    std::unique_ptr<TDbConnection> connection_;
    TOb3FirebirdBaseConnection* backend_ = nullptr;
    IntfPtr<IO3DbReplicationV1Connection> replication_;
};

}  // namespace

// The Firebird client and its embedded engine keep conversion handles and caches for the life of
// the process (the sanitizer preset's suppressions say the same for the tests).
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:libfbclient.so\nleak:libEngine12.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TRowsDatabase& database = *[] {
        testing_support::ActivateEnglishGlobTexts();
        SetMessageDialogProvider([](const TMessageDlgRequest&) { return mrOk; });
        TCoreTestDouble core;
        static TRowsDatabase rows;
        return &rows;
    }();
    if (size == 0) return 0;
    TCoreTestDouble core;  // one per input: what it records goes with it
    const TColumn& column = Columns[data[0] % std::size(Columns)];
    if (!database.Store(column, std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1))) return 0;
    try {
        database.ReadBack(column);
    } catch (const Exception&) {
    }
    return 0;
}
