/*
 * Turns each call of the replication API into a remote call: arguments are packed into a value set
 * and sent through CallRemote, and an answer that matters is unpacked into a record, a list or a
 * number. CallRemote is the stubs' one way to the server, so the retry rule holds for them all
 * alike. The base class leaves connecting to virtual methods, which the TCP class at the end
 * implements on the client it created. Host and port have to be set before the first call, since
 * that call may open the connection itself.
 */
#include "remoting/replication/ReplicationClientApi.h"

#include "foundation/util/RecordKeys.h"
#include "platform/rtl/Format.h"

namespace orbenta {

// The client must not be null, as CallRemote uses it without a test. The two reconnect values are
// public and can be changed later.
TReplicationClientApi::TReplicationClientApi(std::unique_ptr<THvxObjectsClient> client, int32_t maxReconnectAttempts,
                                             uint32_t waitForReconnectTime)
    : MaxReconnectAttempts(maxReconnectAttempts), WaitForReconnectTime(waitForReconnectTime), client_(std::move(client))
{
}

TReplicationClientApi::~TReplicationClientApi() = default;

IntfPtr<IPersistentValues> TReplicationClientApi::CallRemote(const std::string& methodName,
                                                            IPersistentValues* parameters)
{
    // Connect and Disconnect are virtual, so the lambdas reach the transport of the derived class.
    // The policy is built anew for each call, so changed reconnect values take effect with the
    // next one. With 5 attempts and 30000 ms the pauses alone can hold the caller for 150 seconds
    // before the exception gets through.
    const TReconnectingCall policy{[this] { Connect(); }, [this] { Disconnect(); }, MaxReconnectAttempts,
                                   WaitForReconnectTime,
                                   [this](std::chrono::milliseconds pause) { client_->PauseUnlessAborted(pause); }};
    return CallWithReconnect(*client_, policy, ReplicationServerObjectName, methodName, parameters);
}

IntfPtr<IPersistentValues> TReplicationClientApi::PatientParameters(const std::string& clinicId,
                                                                    const std::string& patientLink)
{
    IntfPtr<IPersistentValues> parameters = PvFactory().CreateValues(std::string());
    parameters->SetString("DentistID", clinicId);
    // Both keys carry the link, once widened and once as given; neither is the patient ID of the
    // local database.
    parameters->SetString("PatientID", PadIdKey30(patientLink));
    parameters->SetString("PatientLink", patientLink);
    return parameters;
}

std::unique_ptr<TReplicatePatientInfoExt> TReplicationClientApi::GetReplicatePatientInfo(
    const std::string& clinicId, const std::string& patientLink)
{
    // The parameter set is a temporary, but it lives until the end of this statement and so
    // outlasts the call that uses its raw pointer.
    IntfPtr<IPersistentValues> result = CallRemote("GetReplicatePatientInfo", PatientParameters(clinicId, patientLink).get());
    // A null answer is replaced by an empty set, so the record is still built and its fields read
    // as absent values.
    if (!result) result = PvFactory().CreateValues(std::string());
    return TReplicatePatientInfoExt::CreateFrom<TReplicatePatientInfoExt>(result.get(), false, true);
}

void TReplicationClientApi::GetDbInfo(TDatabaseInfo& databaseInfo)
{
    IntfPtr<IPersistentValues> none = PvFactory().CreateValues(std::string());
    IntfPtr<IPersistentValues> result = CallRemote("GetDbInfo", none.get());
    databaseInfo.SetValues(result.get(), false);
}

void TReplicationClientApi::InsertPatientForReplication(pv::TPatient& patient)
{
    // The answer is dropped, so a failure reaches the caller only as an exception from CallRemote.
    // The other insert and update stubs without a result work the same way.
    CallRemote("InsertPatientForReplication", patient.Values().get());
}

void TReplicationClientApi::UpdatePatientForReplication(pv::TPatient& patient)
{
    CallRemote("UpdatePatientForReplication", patient.Values().get());
}

void TReplicationClientApi::InsertImageForReplication(TObImageData& imageData, uint32_t& versionNumber)
{
    IntfPtr<IPersistentValues> result = CallRemote("InsertImageForReplication", imageData.Values().get());
    // Set only after the call, so versionNumber keeps its old value when the call raises. From
    // here on 0 stands for a null answer, a missing "vnum" and one of an unexpected kind.
    versionNumber = 0;
    IntfPtr<IPersistentValue> value;
    if (!result || !result->FindValue("vnum", value) || !value) return;
    // The server sends the number as an unsigned integer; a signed one is taken as well.
    if (value->GetValueType() == VALTYPE_CARDINAL) {
        versionNumber = result->GetCardinal("vnum", 0);
    } else if (value->GetValueType() == VALTYPE_INTEGER) {
        // The cast keeps ordinary numbers as they are, 12 stays 12, while a negative one wraps
        // around: -1 would become 4294967295.
        versionNumber = static_cast<uint32_t>(result->GetInteger("vnum", 0));
    }
}

void TReplicationClientApi::UpdateImageForReplication(TObImageData& imageData)
{
    CallRemote("UpdateImageForReplication", imageData.Values().get());
}

void TReplicationClientApi::UpdateImagePropsForReplication(TObImageData& imageData)
{
    // Sends the complete value set of the image data, just as UpdateImageForReplication does; only
    // the method name tells the server that properties alone are meant.
    CallRemote("UpdateImagePropsForReplication", imageData.Values().get());
}

void TReplicationClientApi::DeleteImages(const std::string& clinicId, const std::string& patientLink,
                                         const std::vector<std::string>& imageGuids)
{
    IntfPtr<IPersistentValues> parameters = PatientParameters(clinicId, patientLink);
    // Sent even when empty: the server expects the set.
    IntfPtr<IPersistentValues> list = parameters->GetValues("ImageGuidList", true);
    // The list is part of parameters, so items added here travel with the call. GUIDs go out as
    // given, in order and with any repeats.
    for (const std::string& guid : imageGuids) list->AddStringItem(guid);
    CallRemote("DeleteImages", parameters.get());
}

std::unique_ptr<TObImageData> TReplicationClientApi::CallForImage(const std::string& methodName,
                                                                  const std::string& clinicId,
                                                                  const std::string& patientLink,
                                                                  const std::string& imageGuid)
{
    IntfPtr<IPersistentValues> parameters = PatientParameters(clinicId, patientLink);
    parameters->SetString("ImageGuid", imageGuid);
    IntfPtr<IPersistentValues> result = CallRemote(methodName, parameters.get());
    // Keeps a null answer from reaching CreateFromValues. The image data then rests on an empty
    // set, so the caller should look at its content before storing it.
    if (!result) result = PvFactory().CreateValues(std::string());
    return TObImageData::CreateFromValues(result.get());
}

std::unique_ptr<TObImageData> TReplicationClientApi::GetImage(const std::string& clinicId,
                                                              const std::string& patientLink,
                                                              const std::string& imageGuid)
{
    return CallForImage("GetImage", clinicId, patientLink, imageGuid);
}

// The same request as GetImage except for the method name, which decides how much of the image the
// server sends.
std::unique_ptr<TObImageData> TReplicationClientApi::GetImageInfo(const std::string& clinicId,
                                                                  const std::string& patientLink,
                                                                  const std::string& imageGuid)
{
    return CallForImage("GetImageInfo", clinicId, patientLink, imageGuid);
}

IntfPtr<IPersistentValues> TReplicationClientApi::GetObServerList()
{
    IntfPtr<IPersistentValues> none = PvFactory().CreateValues(std::string());
    // Handed on as it comes: unlike the stubs that build a record, this one can return null, and
    // the caller has to test for it.
    return CallRemote("GetObServerList", none.get());
}

std::unique_ptr<TReplicatePatientList> TReplicationClientApi::GetReplicatePatientList(const std::string& clinicId)
{
    IntfPtr<IPersistentValues> parameters = PvFactory().CreateValues(std::string());
    parameters->SetString("DentistID", clinicId);
    IntfPtr<IPersistentValues> result = CallRemote("GetReplicatePatientList", parameters.get());
    if (!result) result = PvFactory().CreateValues(std::string());
    return TReplicatePatientList::CreateFrom<TReplicatePatientList>(result.get(), false, false);
}

void TReplicationClientApi::GetDentists(std::vector<std::unique_ptr<pv::TDentist>>& clinics)
{
    // Emptied before the call, so if that raises, the caller is left with an empty list and not
    // with clinics of an earlier answer.
    clinics.clear();
    IntfPtr<IPersistentValues> none = PvFactory().CreateValues(std::string());
    IntfPtr<IPersistentValues> result = CallRemote("GetDentists", none.get());
    const int32_t count = result ? result->GetCount() : 0;
    for (int32_t i = 0; i < count; ++i) {
        // Items that are not value sets are passed over, so clinics can end up shorter than the
        // answer's count.
        IntfPtr<IPersistentValues> entry = Supports<IPersistentValues>(result->GetItem(i));
        if (entry) clinics.push_back(pv::TDentist::CreateFrom<pv::TDentist>(entry.get(), false, true));
    }
}

void TReplicationClientApi::GetDentist(const std::string& clinicId, pv::TDentist& clinic)
{
    IntfPtr<IPersistentValues> parameters = PvFactory().CreateValues(std::string());
    parameters->SetString("DentistID", clinicId);
    IntfPtr<IPersistentValues> result = CallRemote("GetDentist", parameters.get());
    // A null answer gives the clinic an empty set instead of leaving its former values in place.
    // The temporary set lives until the end of the statement, long enough for SetValues.
    clinic.SetValues(result ? result.get() : PvFactory().CreateValues(std::string()).get(), false);
}

void TReplicationClientApi::InsertDentistForReplication(pv::TDentist& clinic)
{
    CallRemote("InsertDentistForReplication", clinic.Values().get());
}

// --- TCP --------------------------------------------------------------------------------------

TReplicationTcpClient::TReplicationTcpClient(const std::string& clientName, uint32_t waitForDataTimeOut,
                                             uint32_t readTimeOut, uint32_t writeTimeOut,
                                             int32_t maxReconnectAttempts, uint32_t waitForReconnectTime)
    : TReplicationClientApi(std::make_unique<THvxTcpObjectsClient>(clientName, ExpectedServerName,
                                                                   ExpectedServerVersion, SocketBufferSize,
                                                                   waitForDataTimeOut, readTimeOut, writeTimeOut),
                            maxReconnectAttempts, waitForReconnectTime)
{
}

std::unique_ptr<TReplicationTcpClient> TReplicationTcpClient::CreateForReplication()
{
    // Host and port are not among these values; the caller sets them on the returned client before
    // using it.
    return std::make_unique<TReplicationTcpClient>("Quick Replication", 300000, 60000, 60000, 5, 30000);
}

THvxTcpObjectsClient& TReplicationTcpClient::TcpClient() const
{
    // The cast needs no check: the constructor creates the client as a THvxTcpObjectsClient, and
    // nothing replaces it afterwards.
    return static_cast<THvxTcpObjectsClient&>(Client());
}

bool TReplicationTcpClient::IsConnected() { return TcpClient().IsConnected(); }

std::string TReplicationTcpClient::GetName()
{
    if (!Name.empty()) return Name;
    // Built on each call and not stored in Name, so it follows later changes of host or port. Host
    // "srv1" and port 8080 give "srv1-8080".
    return Format("%s-%d", GetHost(), GetPort());
}

void TReplicationTcpClient::Connect() { TcpClient().Connect(); }

void TReplicationTcpClient::Disconnect() { TcpClient().Disconnect(); }

}  // namespace orbenta
