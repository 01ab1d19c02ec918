// The user log in a table of the database: each record goes to the storage backend's log
// connection, which the database controller finds on the open connection.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/log/LogFile.h"
#include "platform/rtl/DateTime.h"

namespace orbenta {

struct ISessionData;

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

// The log connection of a storage backend (implemented by the backends; the storage API adds
// the reading and deleting operations of the same interface).
struct IO3DbLogConnection : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{CDA6828C-A57C-4950-AE60-E786182E6206}");
    // Stores the message as one row of the database log.
    virtual void InsertLogMessage(TDbLogMessage& Message) = 0;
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
