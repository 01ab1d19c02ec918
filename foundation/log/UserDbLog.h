// The user log in a table of the database: each record goes to the storage backend's log
// connection, which the database controller finds on the open connection.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/log/LogFile.h"
#include "platform/rtl/DateTime.h"

namespace orbenta {

struct ISessionData;
// The storage API's dataset and select filters (model/storage_api); the log connection only
// passes them through.
struct IObDbDataSet;
class TDbSelectFilters;

// One row of the database log. The backend assigns RecordId.
struct TDbLogMessage {
    std::string RecordId;
    int32_t Kind = 0;
    int32_t ClinicId = 0;
    std::string PatientKey;
    std::string PatientId;
    std::string ImageKey;
    int32_t ImageNo = 0;
    std::string Text;
    std::string Extra;
    int32_t State = 0;
    std::string ErrorText;
    std::string VersionText;
    int32_t Source = 0;
    std::string EffectiveUserName;
    std::string LoginName;  // the user logged in to the program
    std::string EffectiveComputerName;
    std::string ClientName;  // the remote client, empty outside a remote session
    TDateTime Time = 0;      // now when not given
    uint32_t ProcessId = 0;
    std::string Reserved;
};

// The log connection of a storage backend: the database sink of the user log, and the reading
// and deleting of its rows. Part of the storage API (model/storage_api); declared here because the
// user log writes through it.
struct IO3DbLogConnection : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{CDA6828C-A57C-4950-AE60-E786182E6206}");
    // Stores the message as one row of the database log.
    virtual void InsertLogMessage(TDbLogMessage& Message) = 0;
    // The rows that pass every filter (time range, clinic, patient, computer, user, client,
    // function; none: all), oldest first, at most MaxCount when it is above 0 (TDbLogMessage rows).
    // Messages is cleared first.
    virtual void SelectLogMessages(const TDbSelectFilters* Filters, int32_t MaxCount,
                                   IntfPtr<IObDbDataSet>& Messages) = 0;
    // Deletes the rows from StartTm to EndTm; a bound of 0 is open, so (0, 0) deletes every row.
    virtual void DeleteLogMessages(TDateTime StartTm, TDateTime EndTm) = 0;
};

class TObUserDbLog : public THvxInterfacedObject, public IObUserLog {
public:
    // An empty connection raises EDbLog "UserDbLog: LogConnection cannot be nil". The names of
    // user, computer and client come from Session when given (it must outlive the log), else from
    // the system (no remote client then).
    explicit TObUserDbLog(IntfPtr<IO3DbLogConnection> LogConnection, ISessionData* Session = nullptr);

    HRESULT QueryInterface(const TGUID& iid, void** obj) override { return QueryInterfaceOf<IObUserLog>(this, iid, obj); }

    void WriteRecord(const TUserLogRecord& Record) override;
    bool IsDatabaseLog() override { return true; }

private:
    IntfPtr<IO3DbLogConnection> connection_;
    ISessionData* session_;
    uint32_t processId_;
    TDbLogMessage message_;  // reused for every record
};

}  // namespace orbenta
