/*
 * Wraps the X-ray server's remote methods as typed calls. Each one packs its arguments into a set
 * of named values and sends it through CallRemote, which holds callLock_ and adds the reconnect
 * policy. AcquireImages also registers a callback object, so that images and driver events reach
 * the caller's sink while the request is still waiting. TXrayServerApiTcp supplies the TCP client
 * along with connecting and disconnecting. Methods differ in how they treat a missing answer: some
 * throw, some return a default and others pass the null on.
 */
#include "plugins/xray_modules/MxSensRemote/XrayServerApi.h"

#include "foundation/base/AppMessageDlg.h"
#include "foundation/util/RecordKeys.h"
#include "foundation/values/HvxPersistentValuesFactory.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta::MxSensRemote {
namespace {

// CallRemote addresses every request to this object, so the text must match the name under which
// the server offers it.
constexpr const char* kServerObjectName = "RemoteDriverServer";

IntfPtr<IPersistentValues> NewValues() { return PvFactory().CreateValues(std::string()); }

// A copy of Source under Name in Dest (an empty set without Source).
void AddCopy(IPersistentValues& Dest, const std::string& Name, IPersistentValues* Source)
{
    IntfPtr<IPersistentValues> copy = Dest.GetValues(Name, true);
    if (Source != nullptr) copy->Assign(Source, false);
}

}  // namespace

// Owns the API object: assigning a new one destroys the former, and pointers or references taken
// from it become invalid.
std::unique_ptr<TXrayServerApi> CurrentXrayServerApi;

// ---- request ----

TImageAcquireParameters::TImageAcquireParameters()
    : ImageSequence(NewValues()), SubModalities(NewValues()), ParameterValues(NewValues())
{
}

void TImageAcquireParameters::Clear()
{
    ImageSequence->Clear();
    SubModalities->Clear();
    ParameterValues->Clear();
    DriverPackageFn.clear();
    DriverID.clear();
    DriverCfgID.clear();
    AutoClose = true;
    Modality.clear();
    WorkplaceName.clear();
    FileDbPath.clear();
}

void TImageAcquireParameters::SetDriver(const std::string& PackageFn, const std::string& Driver,
                                        const std::string& CfgID, const std::string& Workplace,
                                        const std::string& DbPath)
{
    // Everything is reset first, so Modality, AutoClose and the three value sets must be filled in
    // after this call, not before. The arguments must not refer to this object's own strings,
    // because Clear would empty them before they are copied.
    Clear();
    DriverPackageFn = PackageFn;
    DriverID = Driver;
    DriverCfgID = CfgID;
    WorkplaceName = Workplace;
    FileDbPath = DbPath;
}

// ---- "AcquisitionEvents" ----

void TImageRecipientServerObject::ExecMethod(const TCommandHeader& Header, const std::string& MethodName,
                                             int32_t LargeCount, IPersistentValues* SmallParameters)
{
    // The sink is given a set even when the event came without parameters, so it need not expect
    // null from here.
    IntfPtr<IPersistentValues> parameters = SmallParameters != nullptr ? IntfPtr<IPersistentValues>(SmallParameters)
                                                                        : NewValues();
    // Method names are compared without regard to case; "imageacquired" arrives here too.
    if (SameText(MethodName, "ImageAcquired")) {
        sink_->ImageAcquired(parameters.get());
    } else if (SameText(MethodName, "DriverEvent")) {
        IntfPtr<IPersistentValue> found;
        IntfPtr<IPersistentValues> eventParameters =
            parameters->FindValue("Parameters", found) && found ? parameters->GetValues("Parameters", false) : NewValues();
        sink_->DriverEvent(parameters->GetInteger("EventType", 0), eventParameters.get());
    } else {
        // Names not handled here go to the base class with the original pointer, which may be
        // null, not with the substitute set.
        TServerObject::ExecMethod(Header, MethodName, LargeCount, SmallParameters);
    }
}

// ---- API ----

TXrayServerApi::TXrayServerApi(std::unique_ptr<THvxObjectsClient> Client, int32_t MaxReconnectAttempts,
                               uint32_t WaitForReconnectTime)
    : MaxReconnectAttempts(MaxReconnectAttempts), WaitForReconnectTime(WaitForReconnectTime), client_(std::move(Client))
{
}

TXrayServerApi::~TXrayServerApi() = default;

IntfPtr<IPersistentValues> TXrayServerApi::CallRemote(const std::string& MethodName, IPersistentValues* Parameters)
{
    // callLock_ has to be one that the same thread can take again: AcquireImages already holds it
    // when it gets here, and the Connect and Disconnect of the TCP class lock once more from
    // inside the policy. A plain mutex would block here.
    const std::lock_guard lock(callLock_);
    const TReconnectingCall policy{[this] { Connect(); }, [this] { Disconnect(); }, MaxReconnectAttempts,
                                   WaitForReconnectTime};
    return CallWithReconnect(*client_, policy, kServerObjectName, MethodName, Parameters);
}

IntfPtr<IPersistentValues> TXrayServerApi::PatientParameters(const std::string& ClinicId,
                                                             const std::string& PatientLink)
{
    IntfPtr<IPersistentValues> parameters = NewValues();
    parameters->SetString("DentistID", ClinicId);
    // The patient link travels twice, once in the form PadIdKey30 makes of it and once unchanged.
    parameters->SetString("PatientID", PadIdKey30(PatientLink));
    parameters->SetString("PatientLink", PatientLink);
    return parameters;
}

void TXrayServerApi::AddLogMessage(const std::string& Text)
{
    IntfPtr<IPersistentValues> parameters = NewValues();
    parameters->SetString("LogMessage", Text);
    CallRemote("AddLogMessage", parameters.get());
}

IntfPtr<IPersistentValues> TXrayServerApi::GetConfigurations(uint8_t Filter)
{
    IntfPtr<IPersistentValues> parameters = NewValues();
    parameters->SetInteger("Filter", Filter);
    IntfPtr<IPersistentValues> result = CallRemote("GetConfigurations", parameters.get());
    // A null answer becomes an exception, so callers can use the returned set without a check.
    if (!result) throw Exception("Error in list of configurations");
    return result;
}

// True means that the call returned without an exception; Result can still be null if the server
// gave no answer. On an exception the user sees the message, Result stays null and the function
// returns false.
bool TXrayServerApi::AcquireImages(const TImageAcquireParameters& Parameters, IAcquisitionEvents* Sink,
                                   IntfPtr<IPersistentValues>& Result, IPersistentValues* Patient,
                                   IPersistentValues* Clinic)
{
    Result = nullptr;
    // Taken outside the try block, so the lock is still held when the callback object is removed,
    // and no other request can start in between.
    const std::lock_guard lock(callLock_);
    try {
        // Callable only while this call waits for its answer: a later event finds no object.
        client_->AddCallbackObject(TImageRecipientServerObject::ObjectName,
                                   [Sink] { return std::make_unique<TImageRecipientServerObject>(Sink); });
        // Its destructor removes the callback object on the normal return as well as on an
        // exception. It is created only after the registration, so a failed registration removes
        // nothing.
        struct TRemoveEvents {
            THvxObjectsClient& Client;
            ~TRemoveEvents() { Client.RemoveCallbackObject(TImageRecipientServerObject::ObjectName); }
        } removeEvents{*client_};
        IntfPtr<IPersistentValues> request = PvFactory().CreateValues(std::string());
        Supports<ISortablePersistentValues>(request)->SetSorted(true);
        // Sent with every request, whatever mode the server is working in.
        request->SetBoolean("SupportsWorklistMode", true);
        request->SetString("DriverPackageFn", Parameters.DriverPackageFn);
        request->SetString("DriverID", Parameters.DriverID);
        request->SetString("DriverCfgID", Parameters.DriverCfgID);
        AddCopy(*request, "ImageSequence", Parameters.ImageSequence.get());
        AddCopy(*request, "ParameterValues", Parameters.ParameterValues.get());
        request->SetBoolean("AutoClose", Parameters.AutoClose);
        request->SetString("Modality", Parameters.Modality);
        request->SetString("WorkplaceName", Parameters.WorkplaceName);
        AddCopy(*request, "SubModalities", Parameters.SubModalities.get());
        // The clinic's values go under the key "Dentist"; a null Clinic or Patient still yields
        // its key, with an empty set.
        AddCopy(*request, "Dentist", Clinic);
        AddCopy(*request, "Patient", Patient);
        request->SetString("FileDbPath", Parameters.FileDbPath);
        Result = CallRemote("AcquireImages", request.get());
        return true;
    } catch (const std::exception& e) {
        AppMessageDlg("Error acquiring images: " + std::string(e.what()), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
        return false;
    }
}

// Without an answer the status is 0 and ErrorText is empty, which the caller cannot tell from an
// item whose status really is 0. ErrorText is overwritten on each successful call, so an old
// message does not linger.
int32_t TXrayServerApi::GetWorkListItemStatus(int32_t ItemId, std::string& ErrorText)
{
    IntfPtr<IPersistentValues> parameters = NewValues();
    parameters->SetInteger("worklistitemid", ItemId);
    IntfPtr<IPersistentValues> result = CallRemote("GetWorkListItemStatus", parameters.get());
    ErrorText = result ? result->GetString("errortext", "") : std::string();
    return result ? result->GetInteger("worklistitemstatus", 0) : 0;
}

// Shares the remote method with GetWorklistImageList; filter 1 goes with clinic and patient,
// filter 2 with a worklist item. The clinic is sent as an integer here, while PatientParameters
// sends it as text. A null answer is passed on.
IntfPtr<IPersistentValues> TXrayServerApi::GetPatientImageList(int32_t ClinicId, const std::string& PatientLink)
{
    IntfPtr<IPersistentValues> parameters = NewValues();
    parameters->SetInteger("filter", 1);
    parameters->SetInteger("clinicid", ClinicId);
    parameters->SetString("patientid", PadIdKey30(PatientLink));
    parameters->SetString("patientlink", PatientLink);
    return CallRemote("GetXrayServerImageList", parameters.get());
}

IntfPtr<IPersistentValues> TXrayServerApi::GetWorklistImageList(int32_t ItemId)
{
    IntfPtr<IPersistentValues> parameters = NewValues();
    parameters->SetInteger("filter", 2);
    parameters->SetInteger("worklistitemid", ItemId);
    return CallRemote("GetXrayServerImageList", parameters.get());
}

int32_t TXrayServerApi::GetXrayServerWorkingMode()
{
    IntfPtr<IPersistentValues> result = CallRemote("GetXrayServerWorkingMode", nullptr);
    // No answer gives the same 0 as an answer lacking "WorkingMode".
    return result ? result->GetInteger("WorkingMode", 0) : 0;
}

IntfPtr<IPersistentValues> TXrayServerApi::GetXrayServerImage(int32_t ImageId, const std::string& Source)
{
    IntfPtr<IPersistentValues> parameters = NewValues();
    parameters->SetInteger("imageid", ImageId);
    parameters->SetString("source", Source);
    IntfPtr<IPersistentValues> result = CallRemote("GetXrayServerImage", parameters.get());
    // An empty set is turned into null, so the caller has a single test for "no image".
    if (result && result->GetCount() == 0) return nullptr;
    return result;
}

IntfPtr<IPersistentValues> TXrayServerApi::GetXrayServerDownloadHist(int32_t ImageId)
{
    IntfPtr<IPersistentValues> parameters = NewValues();
    parameters->SetInteger("imageid", ImageId);
    return CallRemote("GetXrayServerDownloadHist", parameters.get());
}

void TXrayServerApi::DeleteXrayServerImage(int32_t ImageId)
{
    IntfPtr<IPersistentValues> parameters = NewValues();
    parameters->SetInteger("imageid", ImageId);
    // The answer is not looked at; the caller learns of a failure only through an exception.
    CallRemote("DeleteXrayServerImage", parameters.get());
}

IntfPtr<IPersistentValues> TXrayServerApi::GetDriverInfo(const std::string& DriverPackageFn, const std::string& DriverID)
{
    IntfPtr<IPersistentValues> parameters = NewValues();
    parameters->SetString("DriverPackageFn", DriverPackageFn);
    parameters->SetString("DriverID", DriverID);
    IntfPtr<IPersistentValues> result = CallRemote("GetDriverInfo", parameters.get());
    if (!result) throw Exception("remote driverinfo did not return driverinfo");
    return result;
}

IntfPtr<IPersistentValues> TXrayServerApi::GetLastImagesList(const std::string& ClinicId,
                                                             const std::string& PatientLink)
{
    // The temporary set lives until the end of this full statement, so the bare pointer stays
    // valid during the call.
    IntfPtr<IPersistentValues> result = CallRemote("GetLastImagesList", PatientParameters(ClinicId, PatientLink).get());
    if (!result) throw Exception("remote driver did not return last images list");
    return result;
}

IntfPtr<IPersistentValues> TXrayServerApi::GetLastImage(const std::string& ClinicId, const std::string& PatientLink,
                                                        const std::string& ImageGuid)
{
    IntfPtr<IPersistentValues> parameters = PatientParameters(ClinicId, PatientLink);
    parameters->SetString("ImageID", ImageGuid);
    IntfPtr<IPersistentValues> result = CallRemote("GetLastImage", parameters.get());
    // Stricter than GetXrayServerImage: an empty set raises an exception here instead of coming
    // back as null.
    if (!result || result->GetCount() == 0) throw Exception("remote driver did not return last image");
    return result;
}

// ---- over TCP ----

TXrayServerApiTcp::TXrayServerApiTcp(const std::string& ClientName, uint32_t WaitForDataTimeOut, uint32_t ReadTimeOut,
                                     uint32_t WriteTimeOut, int32_t MaxReconnectAttempts,
                                     uint32_t WaitForReconnectTime)
    : TXrayServerApi(std::make_unique<THvxTcpObjectsClient>(ClientName, ExpectedServerName, ExpectedServerVersion,
                                                            SocketBufferSize, WaitForDataTimeOut, ReadTimeOut,
                                                            WriteTimeOut),
                     MaxReconnectAttempts, WaitForReconnectTime)
{
}

// The unchecked cast holds because the constructor always hands the base class a
// THvxTcpObjectsClient; a different client type there would make it undefined behaviour.
THvxTcpObjectsClient& TXrayServerApiTcp::TcpClient() const { return static_cast<THvxTcpObjectsClient&>(Client()); }

bool TXrayServerApiTcp::IsConnected()
{
    // Waits for a request running on another thread, so during a long AcquireImages this query
    // returns only after that call has ended.
    const std::lock_guard lock(CallLock());
    return TcpClient().IsConnected();
}

std::string TXrayServerApiTcp::GetName()
{
    // A name that was set wins; otherwise host "xray1" with port 4000 gives "xray1-4000".
    return !Name.empty() ? Name : TcpClient().Host + "-" + std::to_string(TcpClient().Port);
}

void TXrayServerApiTcp::Connect()
{
    const std::lock_guard lock(CallLock());
    TcpClient().Connect();
}

void TXrayServerApiTcp::Disconnect()
{
    const std::lock_guard lock(CallLock());
    TcpClient().Disconnect();
}

void TXrayServerApiTcp::SetServer(const std::string& Host, int Port)
{
    // Both values are checked before either is stored, so a refused call leaves the previous
    // server in place.
    if (Host.empty()) throw Exception("Host required");
    if (Port == 0) throw Exception("Port required");
    SetHost(Host);
    SetPort(Port);
}

}  // namespace orbenta::MxSensRemote
