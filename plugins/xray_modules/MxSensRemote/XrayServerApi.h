// The client of the X-ray server program ("RemoteDriverServer" of an outside program that speaks
// the remote-object protocol over plain TCP only): one stub per remote method, the request of an
// acquisition and the object "AcquisitionEvents" that receives the server's images while an
// acquisition request waits for its answer.
//
// Thread rule: the status poller of a worklist request calls on the same object as the user
// interface; every call, connect and disconnect therefore holds the object's CallLock, so two
// threads never use the connection at the same moment. The lock is recursive: the events the
// server sends during a call may call again on the same thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "foundation/values/HvxPersistentValuesIntf.h"
#include "platform/rtl/Interface.h"
#include "remoting/client/HvxObjectsClient.h"

namespace orbenta::MxSensRemote {

// The receiver of what the server reports during an acquisition request.
struct IAcquisitionEvents : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{7D0B3E64-979A-4ED8-827D-0BBDEE2649D7}");
    // Values: the persistent form of one image data object.
    virtual void ImageAcquired(IPersistentValues* Values) = 0;
    virtual void DriverEvent(int32_t EventType, IPersistentValues* Parameters) = 0;
};

// The module's in-memory form of one request (not sent itself).
class TImageAcquireParameters {
public:
    TImageAcquireParameters();
    // Empties the three sets and the texts; AutoClose true.
    void Clear();
    void SetDriver(const std::string& DriverPackageFn, const std::string& DriverID, const std::string& DriverCfgID,
                   const std::string& WorkplaceName, const std::string& FileDbPath);

    IntfPtr<IPersistentValues> ImageSequence, SubModalities, ParameterValues;
    std::string DriverPackageFn, DriverID, DriverCfgID;
    bool AutoClose = true;
    std::string Modality, WorkplaceName, FileDbPath;
};

// "AcquisitionEvents": hands the server's "ImageAcquired" and "DriverEvent" calls (names compared
// without case) to Sink and answers none (the server sends them one way); other names are refused.
class TImageRecipientServerObject : public TServerObject {
public:
    static constexpr const char* ObjectName = "AcquisitionEvents";
    // Sink outlives the object.
    explicit TImageRecipientServerObject(IAcquisitionEvents* Sink) : TServerObject(ObjectName), sink_(Sink) {}
    void ExecMethod(const TCommandHeader& Header, const std::string& MethodName, int32_t LargeCount,
                    IPersistentValues* SmallParameters) override;

private:
    IAcquisitionEvents* sink_;
};

class TXrayServerApi {
public:
    // Owns Client.
    TXrayServerApi(std::unique_ptr<THvxObjectsClient> Client, int32_t MaxReconnectAttempts,
                   uint32_t WaitForReconnectTime);
    virtual ~TXrayServerApi();
    TXrayServerApi(const TXrayServerApi&) = delete;
    TXrayServerApi& operator=(const TXrayServerApi&) = delete;

    virtual bool IsConnected() { return false; }
    virtual std::string GetName() { return Name; }
    virtual void Connect() {}
    virtual void Disconnect() {}

    // Calls the method of "RemoteDriverServer" and waits for its result (no large values); a call
    // that finds the connection closed before it left is tried again after WaitForReconnectTime,
    // at most MaxReconnectAttempts times.
    IntfPtr<IPersistentValues> CallRemote(const std::string& MethodName, IPersistentValues* Parameters);

    // ---- the stubs (result sets may be none where the server sends none) ----
    void AddLogMessage(const std::string& Text);
    // Raises "Error in list of configurations" without a result.
    IntfPtr<IPersistentValues> GetConfigurations(uint8_t Filter);
    // Sink receives the images the server sends while the call waits. Any error is shown as
    // "Error acquiring images: <message>" and gives false.
    bool AcquireImages(const TImageAcquireParameters& Parameters, IAcquisitionEvents* Sink,
                       IntfPtr<IPersistentValues>& Result, IPersistentValues* Patient, IPersistentValues* Clinic);
    int32_t GetWorkListItemStatus(int32_t ItemId, std::string& ErrorText);
    IntfPtr<IPersistentValues> GetPatientImageList(int32_t ClinicId, const std::string& PatientLink);
    IntfPtr<IPersistentValues> GetWorklistImageList(int32_t ItemId);
    // 1: worklist mode; 0 without an answer.
    int32_t GetXrayServerWorkingMode();
    // None when the server has no such image (an empty answer included).
    IntfPtr<IPersistentValues> GetXrayServerImage(int32_t ImageId, const std::string& Source);
    IntfPtr<IPersistentValues> GetXrayServerDownloadHist(int32_t ImageId);
    void DeleteXrayServerImage(int32_t ImageId);
    // Raises "remote driverinfo did not return driverinfo" without a result.
    IntfPtr<IPersistentValues> GetDriverInfo(const std::string& DriverPackageFn, const std::string& DriverID);
    // Raises "remote driver did not return last images list" without a result.
    IntfPtr<IPersistentValues> GetLastImagesList(const std::string& ClinicId, const std::string& PatientLink);
    // Raises "remote driver did not return last image" without a result or with an empty one.
    IntfPtr<IPersistentValues> GetLastImage(const std::string& ClinicId, const std::string& PatientLink,
                                            const std::string& ImageGuid);

    THvxObjectsClient& Client() const { return *client_; }
    // Held by every use of the connection (see the header comment).
    std::recursive_mutex& CallLock() const { return callLock_; }

    int32_t MaxReconnectAttempts;
    uint32_t WaitForReconnectTime;  // milliseconds
    std::string Name;

private:
    IntfPtr<IPersistentValues> PatientParameters(const std::string& ClinicId, const std::string& PatientLink);

    std::unique_ptr<THvxObjectsClient> client_;
    mutable std::recursive_mutex callLock_;
};

// Over TCP to "Orbenta Server" of version 100, socket buffer 30000 bytes. Plain TCP: the X-ray
// server program speaks nothing else; the connection goes only to the configured host, and the
// client's log says so.
class TXrayServerApiTcp : public TXrayServerApi {
public:
    static constexpr const char* ExpectedServerName = "Orbenta Server";
    static constexpr int32_t ExpectedServerVersion = 100;
    static constexpr int32_t SocketBufferSize = 30000;
    // The client name every part of the module uses.
    static constexpr const char* ClientName = "Remote X-ray server";
    // A call that finds the connection closed is tried again this often, this long apart (ms).
    static constexpr int32_t ReconnectAttempts = 5;
    static constexpr uint32_t ReconnectWait = 30000;

    // Times in milliseconds.
    TXrayServerApiTcp(const std::string& ClientName, uint32_t WaitForDataTimeOut, uint32_t ReadTimeOut,
                      uint32_t WriteTimeOut, int32_t MaxReconnectAttempts, uint32_t WaitForReconnectTime);

    bool IsConnected() override;
    // Name when set, else "<host>-<port>".
    std::string GetName() override;
    void Connect() override;
    void Disconnect() override;

    std::string GetHost() const { return TcpClient().Host; }
    void SetHost(const std::string& Host) { TcpClient().Host = Host; }
    int GetPort() const { return TcpClient().Port; }
    void SetPort(int Port) { TcpClient().Port = Port; }
    // Both for the next connection; raises "Host required" for no host, "Port required" for port 0.
    void SetServer(const std::string& Host, int Port);
    // Take effect on the next connection.
    void SetWaitForDataTimeOut(uint32_t Ms) { TcpClient().WaitForDataTimeOut = Ms; }
    void SetReadTimeOut(uint32_t Ms) { TcpClient().ReadTimeOut = Ms; }
    void SetWriteTimeOut(uint32_t Ms) { TcpClient().WriteTimeOut = Ms; }
    THvxTcpObjectsClient& TcpClient() const;
};

// The API object of the running request (or of the settings frame); whoever creates it frees it
// and resets the variable.
extern std::unique_ptr<TXrayServerApi> CurrentXrayServerApi;

}  // namespace orbenta::MxSensRemote
