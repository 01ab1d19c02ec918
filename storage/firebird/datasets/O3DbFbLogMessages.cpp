#include "storage/firebird/datasets/O3DbFbLogMessages.h"

#include "foundation/log/UserDbLog.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

TO3DbFbLogMessages::TO3DbFbLogMessages(TFirebirdDbConnection& Connection, std::unique_ptr<fb::TFbQuery> Query)
    : TFirebirdDbDataset(Connection, std::move(Query)),
      logId_(Required("LOGID")),
      functionId_(Required("FUNCTIONID")),
      clinicId_(Required("CLINICID")),
      patientId_(Required("PATIENTID")),
      patientLink_(Required("PATIENTLINK")),
      imageId_(Required("IMAGEID")),
      imageVNum_(Required("IMGVNUM")),
      message_(Required("LOGMESSAGE")),
      parameters_(Required("LOGPARAMETERS")),
      result_(Required("LOGRESULT")),
      errorText_(Optional("ERRORTEXT")),
      version_(Required("OBVERSION")),
      source_(Required("LOGSOURCE")),
      userName_(Required("USERNAME")),
      computerName_(Required("COMPUTERNAME")),
      clientName_(Required("CLIENTNAME")),
      linkUser_(Required("LINKUSER")),
      locationName_(Required("LOCATIONNAME")),
      time_(Required("TIMEOFMESSAGE")),
      processId_(Required("PROCID"))
{
}

void TO3DbFbLogMessages::ReadRow(const TDbRecordRef& Target)
{
    TDbLogMessage& m = Target.As<TDbLogMessage>();
    const auto idText = [&](int Field) { return IsNull(Field) ? std::string() : IntToStr(Integer(Field)); };
    const auto blobText = [&](int Field) { return IsNull(Field) ? std::string() : Utf8ToAnsi(Query().AsBlob(Field)); };
    m.RecordId = idText(logId_);
    m.Kind = static_cast<int32_t>(Integer(functionId_));
    m.ClinicId = static_cast<int32_t>(Integer(clinicId_));
    m.PatientKey = idText(patientId_);
    m.PatientId = Text(patientLink_);
    m.ImageKey = idText(imageId_);
    m.ImageNo = static_cast<int32_t>(Integer(imageVNum_));
    m.Text = blobText(message_);
    m.Extra = blobText(parameters_);
    m.State = IsNull(result_) ? 0 : Integer(result_) == 1 ? 2 : 1;
    m.ErrorText = blobText(errorText_);
    m.VersionText = Text(version_);
    m.Source = static_cast<int32_t>(Integer(source_));
    m.EffectiveUserName = Text(userName_);
    m.EffectiveComputerName = Text(computerName_);
    m.ClientName = Text(clientName_);
    m.LoginName = Text(linkUser_);
    m.Reserved = Text(locationName_);
    m.Time = DateTime(time_);
    m.ProcessId = static_cast<uint32_t>(Integer(processId_));
}

}  // namespace orbenta
