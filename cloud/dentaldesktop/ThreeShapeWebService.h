// The client of the Dental Desktop web service: the client computers that run the scanner
// software, a request that asks one of them to process a patient, and the status of such a
// request. XML over HTTPS with basic authentication; every call blocks until the reply or a
// time-out (5000 ms to connect, 5000 ms without a byte moving).
//
// The password and user name are sent only over TLS that verifies the service's certificate
// (against the system's roots, or the CA file of the link's settings).
//
// Thread rules: one thread at a time (the user-interface thread).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cloud/documents/SoOwnedList.h"
#include "foundation/net/HttpsClient.h"
#include "platform/rtl/DateTime.h"

namespace orbenta {

class TThreeShapeXmlConvertor;

// The owning lists of the replies; entries are added, owned and freed by the list.
template <class T>
class TBaseList : public TSoOwnedList<T> {
public:
    size_t GetCount() const { return this->Count(); }
    T& GetItem(size_t Index) { return this->Items(Index); }
    const T& GetItem(size_t Index) const { return this->Items(Index); }
};

struct TModuleInfo {
    std::string Id;
    std::string Title;
};

class TModuleInfoList : public TBaseList<TModuleInfo> {};

struct TClientInfo {
    std::string ClientId;
    std::string Hostname;
    bool IsBusy = false;
    TModuleInfoList Modules;
    std::string OperatorName;
};

class TClientInfoList : public TBaseList<TClientInfo> {};

struct TThreeShapeWebServiceDateTime {
    uint16_t Year = 0;
    uint16_t Month = 0;
    uint16_t Day = 0;
    uint16_t Hour = 0;
    uint16_t Minute = 0;
    uint16_t Second = 0;
    bool IsUtc = false;

    bool IsDateEmpty() const { return Year == 0 && Month == 0 && Day == 0; }
    bool IsTimeEmpty() const { return Hour == 0 && Minute == 0 && Second == 0; }
    bool IsEmpty() const { return IsDateEmpty() && IsTimeEmpty(); }
    // 0 clears every field and IsUtc; any other value is split into date and time (milliseconds
    // dropped) and IsUtc is set from Utc.
    void SetDateTime(TDateTime Value, bool Utc);
};

// Named apart from the patient list's TPatientInfo, which is another record.
struct TThreeShapePatientInfo {
    TThreeShapeWebServiceDateTime DateOfBirth;
    std::string FirstName;
    std::string LastName;
    std::string PatientId;
    std::string SSN;
};

enum class TThreeShapeRequestType : uint8_t {
    CreateCase = 0,
    OpenCase = 1,
    CreatePatient = 2,
    UpdatePatient = 3,
    ActivatePatient = 4,
};

struct TProcessPatientRequest {
    std::string CaseId;
    std::string ClientId;
    TThreeShapePatientInfo Patient;
    std::string RequestId;
    // A byte on the wire's side: values outside the enumeration are refused when written.
    TThreeShapeRequestType RequestType = TThreeShapeRequestType::CreateCase;
};

struct TRequestStatus {
    std::string RequestId;
    int32_t StatusCode = 0;
    std::string StatusDescription;
};

class TThreeShapeWebService {
public:
    // ProgramName and ProgramVersion make the User-Agent "<name>/<version>".
    TThreeShapeWebService(const std::string& ProgramName, const std::string& ProgramVersion);
    ~TThreeShapeWebService();
    TThreeShapeWebService(const TThreeShapeWebService&) = delete;
    TThreeShapeWebService& operator=(const TThreeShapeWebService&) = delete;

    // Every address is "https://<Host>:<Port><PathPrefix><call's path>".
    std::string Host;
    int32_t Port = 5484;
    std::string PathPrefix = "/DentalDesktop/WebService";

    // The PEM file of the CA certificates that may sign the service's certificate; empty: the
    // system's trusted roots.
    void SetCaFile(const std::string& CaFile);

    // A new list (the caller owns it). A status other than 200 raises an error with the reply's
    // status line; a reply that does not read raises the reader's error.
    std::unique_ptr<TClientInfoList> GetAvailableClientList();
    // A new status (the caller owns it). A status other than 200 raises an error with the reply's
    // status line, two line breaks and the service's fault text (or its body).
    std::unique_ptr<TRequestStatus> GetRequestStatusById(const std::string& RequestId);
    // Posts the request as UTF-8 XML; the reply's body is not read. Errors as above.
    void RequestProcessPatient(const TProcessPatientRequest& Request);

    // "Three shape username must be at lease 6 characters long" for 1 to 5 characters; an empty
    // text is accepted.
    void SetUserName(const std::string& Text);
    // "Three shape password must be at lease 12 characters long" for 1 to 11 characters; an
    // empty text is accepted.
    void SetPassword(const std::string& Text);

private:
    std::string Url(const std::string& Path) const;
    std::vector<std::string> Headers(bool XmlBody) const;

    std::string userAgent_;
    std::string userName_ = "Default user";
    std::string password_;
    THttpsClient http_;
    std::unique_ptr<TThreeShapeXmlConvertor> convertor_;
};

// The text of an error that replaces an HTTP error status: Message, two line breaks and the
// detail, which is the text of a fault's Reason/Text when the body is such a fault, else the body
// indented as XML, else (a body that is not XML) the body as it came.
std::string ThreeShapeHttpErrorText(const std::string& Message, const std::string& Body);

}  // namespace orbenta
