// The intra-oral camera's imaging server on this computer: its HTTP interface tells the camera
// type and filters a picture ("proof" filter), its WebSocket event channel reports the hand
// switch and which camera head is on.
//
// Thread rules: main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include <QImage>

#include "capture/cameras/WebSocketClient.h"
#include "foundation/net/HttpsClient.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {

class TCustomIniFile;

// Section "Video" of the computer's program settings.
struct TVistaCamIxSettings {
    int32_t ImagingServerPort = 8081;   // "VistaCamIx_ImagingServerPort"
    int32_t SocketServerPort = 8082;    // "VistaCamIx_SocketServerPort"
    std::string EventResourceName = "/ddd";  // "VistaCamIx_EventResourceName"
    // The server's login: "VistaCamIx_UserName", and "VistaCamIx_Password" kept sealed (the
    // camera key); both "mepralt" unless set.
    std::string UserName = "mepralt";
    std::string Password = "mepralt";
};

// A password that cannot be opened is logged and leaves the default.
TVistaCamIxSettings ReadVistaCamIxSettings(const TCustomIniFile& ComputerIni);

class TVistaCamIxDriver {
public:
    explicit TVistaCamIxDriver(const TVistaCamIxSettings& Settings);

    // The server runs on this computer; nothing else is ever asked.
    static constexpr const char* Host = "localhost";
    int32_t ImagingServerPort;

    // Opens or closes the event channel; the current camera is forgotten. A failed connection
    // raises the channel's exception.
    void SetConnected(bool On);
    bool Connected() const { return events_.Connected(); }
    void SetSocketPort(int32_t Port);
    void SetEventResource(const std::string& Path);

    // The unique name of the server's camera; empty (after an error box or a log line) when it
    // cannot be told.
    std::string GetCameraType();
    // The filtered picture of the packed DIB Dib; false silently when the server refuses the
    // picture (status 400), false after an error box for other failures.
    bool GetProofFilterImage(const void* Dib, size_t DibSize, size_t& OutSize, HGLOBAL& OutDib);

    // The camera head switched on last; empty when none is on.
    const std::string& CurrentCamera() const { return currentCamera_; }

    std::function<void()> OnButtonPressed;
    std::function<void()> OnButtonReleased;
    std::function<void(const std::string& Name)> OnCameraOn;
    std::function<void(const std::string& Name)> OnCameraOff;

    // One message of the event channel (an XML "socketeventargs" document).
    void EventText(const std::string& Text);

private:
    std::string ServerUrl(const std::string& Path) const;
    std::vector<std::string> AuthorizationHeaders() const;

    THvxWebSocketClient events_;
    THttpsClient http_;
    std::string userName_;
    std::string password_;
    std::string currentCamera_;
};

// The readers of what the server sends. The unique name of the first capability of type
// "camera" (element and attribute names compared without case); empty when there is none or the
// text is no XML.
std::string CameraTypeOfCapabilities(const std::string& Xml);
// The proof filter's TIFF reply as an upright picture; raises Exception "Unable to open stream"
// for a reply that cannot be read.
QImage DecodeProofFilterReply(const std::string& Reply);

// The HTTP request body that carries a bitmap file as the form field "filter" ("filter.bmp",
// image/bmp, binary), and the header that names its boundary.
struct TMultipartBody {
    std::string ContentTypeHeader;
    std::string Body;
};
TMultipartBody ProofFilterRequestBody(const std::string& BitmapFile, const std::string& Boundary);
// A bitmap file: the 14-byte file header before the packed DIB.
std::string BitmapFileOfDib(const void* Dib, size_t DibSize);

}  // namespace orbenta
