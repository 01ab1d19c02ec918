// The Dental Desktop link: hands a patient to the scanner software of one client computer and
// follows the request until the service reports it finished. One request at a time; the status is
// fetched every 2 s by a timer of the user-interface thread.
//
// Thread rules: user-interface thread only (the service calls block it, see ThreeShapeWebService.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cloud/dentaldesktop/ThreeShapeWebService.h"
#include "platform/rtl/DateTime.h"

class QTimer;

namespace orbenta {

class TCustomIniFile;

enum class TThreeShapeLinkState { Idle, Running };

class TThreeShapeDentalDesktopLink {
public:
    static constexpr int PollIntervalMs = 2000;

    // The service's User-Agent is "<ProgramName>/<ProgramVersion>".
    TThreeShapeDentalDesktopLink(const std::string& ProgramName, const std::string& ProgramVersion);
    ~TThreeShapeDentalDesktopLink();
    TThreeShapeDentalDesktopLink(const TThreeShapeDentalDesktopLink&) = delete;
    TThreeShapeDentalDesktopLink& operator=(const TThreeShapeDentalDesktopLink&) = delete;

    TThreeShapeWebService& Service() { return *service_; }
    // Section "Threeshape" of the computer's link settings: Server, Port, User, PasswordEnc,
    // BaseUrl and CaFile. The length rules of the user name and password apply; on an error the
    // service keeps what was set before the failing value.
    void ApplySettings(const TCustomIniFile& Settings);

    // A new list (the caller owns it); the service's errors pass on.
    std::unique_ptr<TClientInfoList> GetAvailableClients();
    // Start a request for the patient (BirthDate 0: none) and poll its status. Raises, and leaves
    // the link as it was, when the client or patient id is empty, a request is still running, or
    // sending fails.
    void CreateCase(const std::string& ClientId, const std::string& PatientId, const std::string& FirstName,
                    const std::string& LastName, const std::string& Ssn, TDateTime BirthDate);
    void UpdatePatient(const std::string& ClientId, const std::string& PatientId, const std::string& FirstName,
                       const std::string& LastName, const std::string& Ssn, TDateTime BirthDate);

    // One tick of the poll timer: fetches the status and acts on its code (0 and 4 finished, -1
    // in progress, 106 on an UpdatePatient sent again once as CreatePatient). Any failure, an
    // error code among them, leaves the link idle and raises. The timer shows the error.
    void PollTimerTimer();

    TThreeShapeLinkState State() const { return state_; }
    bool IsPollTimerActive() const;
    // The request last sent, reused for every request.
    const TProcessPatientRequest& Request() const { return request_; }

private:
    void StartRequest(TThreeShapeRequestType Type, bool RefuseWhileRunning, const std::string& ClientId,
                      const std::string& CaseId, const std::string& PatientId, const std::string& FirstName,
                      const std::string& LastName, const std::string& Ssn, TDateTime BirthDate);
    void SendWithNewRequestId();
    void ActOnStatus(const TRequestStatus& Status);
    void SetState(TThreeShapeLinkState State);

    std::unique_ptr<TThreeShapeWebService> service_;
    std::unique_ptr<QTimer> pollTimer_;
    TThreeShapeLinkState state_ = TThreeShapeLinkState::Idle;
    TProcessPatientRequest request_;
};

// The one link of the program, made on the first call with these texts (later calls return it
// unchanged) and freed when the application object goes.
TThreeShapeDentalDesktopLink& GetThreeShapeDentalDesktopLink(const std::string& ProgramName,
                                                             const std::string& ProgramVersion);

}  // namespace orbenta
