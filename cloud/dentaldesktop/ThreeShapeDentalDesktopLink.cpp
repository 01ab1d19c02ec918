/*
 * Sends one patient request at a time to the web service and polls its status until it finishes or
 * fails. The public calls go through StartRequest, which checks the arguments, fills the shared
 * request_, sends it and sets the state to Running, and that starts the timer. Each tick stops the
 * timer, fetches the status by the request's id and lets ActOnStatus end the request, wait for
 * another tick or send it again. SetState makes the timer and pairs it with the state, so Idle
 * means that no polling is due.
 */
#include "cloud/dentaldesktop/ThreeShapeDentalDesktopLink.h"

#include <QCoreApplication>
#include <QTimer>

#include "foundation/base/HvxApp.h"
#include "foundation/settings/SettingKeys.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Guid.h"
#include "platform/rtl/IniFiles.h"

namespace orbenta {

namespace {

constexpr const char* SettingsSection = "Threeshape";
constexpr const char* ErrorPrefix = "3Shape Dental Desktop link: ";

// The status codes the link acts on; every other one is an error.
constexpr int32_t StatusFinished = 0;
// Ends the request just as 0 does.
constexpr int32_t StatusFinishedOther = 4;
constexpr int32_t StatusInProgress = -1;
constexpr int32_t StatusPatientUnknown = 106;

// The one place that holds the program's link, shared by the getter and FreeProgramLink. As a
// local static, the pointer exists from the first call on, whatever the order in which other
// statics are set up.
std::unique_ptr<TThreeShapeDentalDesktopLink>& ProgramLink()
{
    static std::unique_ptr<TThreeShapeDentalDesktopLink> link;
    return link;
}

// A plain function because qAddPostRoutine takes a function pointer without any argument.
void FreeProgramLink() { ProgramLink().reset(); }

}  // namespace

TThreeShapeDentalDesktopLink::TThreeShapeDentalDesktopLink(const std::string& ProgramName, const std::string& ProgramVersion)
    : service_(std::make_unique<TThreeShapeWebService>(ProgramName, ProgramVersion))
{
}

// Defined here, where QTimer is a complete type; the header only declares it, and the unique_ptr
// could not delete it there.
TThreeShapeDentalDesktopLink::~TThreeShapeDentalDesktopLink() = default;

void TThreeShapeDentalDesktopLink::ApplySettings(const TCustomIniFile& Settings)
{
    TThreeShapeWebService& service = *service_;
    service.Host = Settings.ReadString(SettingsSection, "Server", "");
    service.Port = Settings.ReadInteger(SettingsSection, "Port", 5484);
    service.PathPrefix = Settings.ReadString(SettingsSection, "BaseUrl", "/DentalDesktop/WebService");
    // Host, port and CA file are read before the password because together they form the
    // destination it is deciphered for. The same CA file text must go to the service and into that
    // destination.
    const std::string caFile = Settings.ReadString(SettingsSection, "CaFile", "");
    service.SetCaFile(caFile);
    service.SetUserName(Settings.ReadString(SettingsSection, "User", "Default user"));
    // Sealed with the service it is for: one stored for another server raises, and is typed again.
    service.SetPassword(DecipherSecretFor(TSettingKeyKind::ThreeShape, Settings.ReadString(SettingsSection, "PasswordEnc", ""),
                                          ServiceSecretDestination(service.Host, service.Port, caFile)));
}

std::unique_ptr<TClientInfoList> TThreeShapeDentalDesktopLink::GetAvailableClients()
{
    return service_->GetAvailableClientList();
}

void TThreeShapeDentalDesktopLink::CreateCase(const std::string& ClientId, const std::string& PatientId,
                                              const std::string& FirstName, const std::string& LastName,
                                              const std::string& Ssn, TDateTime BirthDate)
{
    StartRequest(TThreeShapeRequestType::CreateCase, false, ClientId, {}, PatientId, FirstName, LastName, Ssn, BirthDate);
}

void TThreeShapeDentalDesktopLink::UpdatePatient(const std::string& ClientId, const std::string& PatientId,
                                                 const std::string& FirstName, const std::string& LastName,
                                                 const std::string& Ssn, TDateTime BirthDate)
{
    StartRequest(TThreeShapeRequestType::UpdatePatient, true, ClientId, {}, PatientId, FirstName, LastName, Ssn, BirthDate);
}

// RefuseWhileRunning only decides which error comes first, as a running request is refused in any
// case. With a request running and an empty client id, UpdatePatient reports the running request
// and CreateCase the missing id.
void TThreeShapeDentalDesktopLink::StartRequest(TThreeShapeRequestType Type, bool RefuseWhileRunning,
                                                const std::string& ClientId, const std::string& CaseId,
                                                const std::string& PatientId, const std::string& FirstName,
                                                const std::string& LastName, const std::string& Ssn, TDateTime BirthDate)
{
    const std::string stillRunning = std::string(ErrorPrefix) + "previous request is still running";
    if (RefuseWhileRunning && state_ == TThreeShapeLinkState::Running) throw Exception(stillRunning);
    if (ClientId.empty()) throw Exception(std::string(ErrorPrefix) + "client ID must be set");
    if (PatientId.empty() && Type != TThreeShapeRequestType::OpenCase)
        throw Exception(std::string(ErrorPrefix) + "patient ID must be set");
    if (CaseId.empty() && Type == TThreeShapeRequestType::OpenCase)
        throw Exception(std::string(ErrorPrefix) + "case ID must be set");
    if (state_ == TThreeShapeLinkState::Running) throw Exception(stillRunning);

    // request_ is touched only after all the checks, because the polling of a running request
    // still reads its id and type. A refused call must not change them.
    request_.CaseId = CaseId;
    request_.ClientId = ClientId;
    request_.Patient.DateOfBirth.SetDateTime(BirthDate, false);
    request_.Patient.FirstName = FirstName;
    request_.Patient.LastName = LastName;
    request_.Patient.PatientId = PatientId;
    request_.Patient.SSN = Ssn;
    request_.RequestType = Type;
    // Sending comes before the change of state: if it raises, the link stays idle, no timer runs
    // and the next request is accepted.
    SendWithNewRequestId();
    SetState(TThreeShapeLinkState::Running);
}

// Every sending gets a fresh id, the re-send as CreatePatient too, and later ticks ask for the
// status under that new id.
void TThreeShapeDentalDesktopLink::SendWithNewRequestId()
{
    request_.RequestId = TGUID::NewGuid().ToString();
    service_->RequestProcessPatient(request_);
}

void TThreeShapeDentalDesktopLink::PollTimerTimer()
{
    // Stopped before the blocking fetch and started again only when there is more to wait for, so
    // the interval counts from the service's answer and not from the previous tick.
    if (pollTimer_) pollTimer_->stop();
    // A tick with nothing to follow, such as a direct call before the first request, ends here
    // without calling the service.
    if (state_ == TThreeShapeLinkState::Idle || request_.RequestId.empty()) {
        SetState(TThreeShapeLinkState::Idle);
        return;
    }
    // A failed fetch or re-send would leave the link running with no timer, refusing every later
    // request: whatever fails here ends the request.
    try {
        ActOnStatus(*service_->GetRequestStatusById(request_.RequestId));
    } catch (...) {
        SetState(TThreeShapeLinkState::Idle);
        throw;
    }
}

void TThreeShapeDentalDesktopLink::ActOnStatus(const TRequestStatus& Status)
{
    switch (Status.StatusCode) {
    case StatusFinished:
    case StatusFinishedOther: SetState(TThreeShapeLinkState::Idle); return;
    // The state is Running already, so SetState would return without doing anything; the timer has
    // to be started directly. It exists, since entering Running made it.
    case StatusInProgress: pollTimer_->start(); return;
    case StatusPatientUnknown:
        if (request_.RequestType == TThreeShapeRequestType::UpdatePatient) {
            // The changed type also limits the retry: if the service answers 106 again, the
            // request is no longer an UpdatePatient and ends in the error below.
            request_.RequestType = TThreeShapeRequestType::CreatePatient;
            SendWithNewRequestId();
            pollTimer_->start();
            return;
        }
        break;
    default: break;
    }
    // PollTimerTimer catches this, sets the link idle and passes it on.
    throw Exception(std::string(ErrorPrefix) + "Error " + std::to_string(Status.StatusCode) + " executing request.\r\n\r\n" +
                    Status.StatusDescription);
}

void TThreeShapeDentalDesktopLink::SetState(TThreeShapeLinkState State)
{
    if (State == state_) return;
    state_ = State;
    if (State == TThreeShapeLinkState::Running) {
        // Made on the first request and then reused, so the timeout is connected once. The link
        // owns the timer, so the captured this cannot be outlived by the connection.
        if (!pollTimer_) {
            pollTimer_ = std::make_unique<QTimer>();
            pollTimer_->setInterval(PollIntervalMs);
            // An error of a tick cannot leave the timer's event: it is shown as the program shows
            // errors.
            QObject::connect(pollTimer_.get(), &QTimer::timeout, [this] {
                try {
                    PollTimerTimer();
                } catch (const std::exception& e) {
                    // By now PollTimerTimer has set the link idle and stopped the timer, so no
                    // tick comes while the message is shown, and a new request can be started.
                    ShowErrorMsg(e.what());
                }
            });
        }
        pollTimer_->start();
    } else if (pollTimer_) {
        pollTimer_->stop();
    }
}

// Also false before the first request, when there is no timer yet.
bool TThreeShapeDentalDesktopLink::IsPollTimerActive() const { return pollTimer_ && pollTimer_->isActive(); }

TThreeShapeDentalDesktopLink& GetThreeShapeDentalDesktopLink(const std::string& ProgramName, const std::string& ProgramVersion)
{
    std::unique_ptr<TThreeShapeDentalDesktopLink>& link = ProgramLink();
    if (!link) {
        link = std::make_unique<TThreeShapeDentalDesktopLink>(ProgramName, ProgramVersion);
        // Its timer must go while the application object still exists.
        qAddPostRoutine(FreeProgramLink);
    }
    return *link;
}

}  // namespace orbenta
