#include "foundation/log/UserDbLog.h"

#include <unistd.h>

#include "foundation/system/GlobalData.h"
#include "foundation/system/SessionData.h"

namespace orbenta {

TObUserDbLog::TObUserDbLog(IntfPtr<IO3DbLogConnection> LogConnection, ISessionData* Session)
    : connection_(std::move(LogConnection)), session_(Session), processId_(static_cast<uint32_t>(::getpid()))
{
    if (!connection_) throw EDbLog("UserDbLog: LogConnection cannot be nil");
}

void TObUserDbLog::WriteRecord(const TUserLogRecord& Record)
{
    TDbLogMessage& m = message_;
    m.RecordId.clear();
    m.Kind = Record.Kind;
    m.ClinicId = Record.ClinicId;
    m.PatientKey = Record.PatientKey;
    m.PatientId = Record.PatientId;
    m.ImageKey = Record.ImageKey;
    m.ImageNo = Record.ImageNo;
    m.Text = Record.Text;
    m.Extra = Record.Extra;
    m.State = Record.State;
    m.ErrorText = Record.ErrorText;
    m.VersionText = Record.VersionText;
    m.Source = Record.Source;
    m.EffectiveUserName = session_ ? session_->GetEffectiveUserName() : SystemUserName();
    m.LoginName = Gd ? Gd->LoginName : std::string();
    m.EffectiveComputerName = session_ ? session_->GetEffectiveComputerName() : SystemComputerName();
    m.ClientName = session_ ? session_->GetClientName() : std::string();
    m.Time = Now();
    m.ProcessId = processId_;
    m.Reserved = Record.Reserved;
    connection_->InsertLogMessage(m);
}

}  // namespace orbenta
