/*
 * Talks to the camera's local server over two channels: HTTP requests that ask for the camera type
 * or filter a picture, and a text channel whose messages become the driver's callbacks. A picture
 * goes from packed DIB to bitmap file, multipart body and PUT request; the TIFF that comes back is
 * decoded to a QImage and turned into a DIB handle. Failures on the way are raised as exceptions,
 * which the two request methods catch and show in an error box. The current camera changes only
 * through SetConnected and the event messages.
 */
#include "capture/cameras/VistaCamIxDriver.h"

#include <sys/mman.h>
#include <unistd.h>

#include <QImage>
#include <cctype>
#include <cstring>
#include <pugixml.hpp>

#include "foundation/settings/SettingKeys.h"
#include "foundation/util/Base64.h"
#include "foundation/util/CursorStack.h"
#include "foundation/util/LogCategories.h"
#include "foundation/base/HvxApp.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/tiff/TiffLib.h"
#include "imaging/ui/DibDrawing.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Guid.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/PixelAllocGate.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

constexpr const char* IxVideoSection = "Video";
constexpr int BadRequest = 400;

// Skips text and comments between the elements. Without a match the node is empty, and pugixml
// lets an empty node be searched like any other, so lookups can be chained without checks.
pugi::xml_node ChildNamed(const pugi::xml_node& Parent, std::string_view Name)
{
    for (pugi::xml_node child : Parent.children())
        if (child.type() == pugi::node_element && SameText(child.name(), Name)) return child;
    return {};
}

std::string ChildText(const pugi::xml_node& Parent, std::string_view Name)
{
    return ChildNamed(Parent, Name).text().as_string();
}

// Lowest byte first, whatever the machine's own order: 54 in 4 bytes gives 36 00 00 00 in
// hexadecimal.
void PutLittleEndian(std::string& Out, uint32_t Value, int Bytes)
{
    for (int i = 0; i < Bytes; ++i) Out.push_back(static_cast<char>((Value >> (8 * i)) & 0xFF));
}

// A boundary no picture is likely to hold: letters and digits of a new GUID.
std::string NewBoundary()
{
    std::string boundary = "ObProofFilter";
    for (char c : TGUID::NewGuid().ToString())
        if (std::isalnum(static_cast<unsigned char>(c))) boundary.push_back(c);
    return boundary;
}

}  // namespace

// Copies the reply into an anonymous memory file, since libtiff is given a file descriptor to read
// from. An empty reply skips the copy loop and fails when libtiff finds no header.
QImage DecodeProofFilterReply(const std::string& Reply)
{
    // Loaded before the reply goes into a file: a library that does not load fails here.
    const TTiffEntries& lib = LibTiff();
    const int fd = memfd_create("ob-proof-filter", MFD_CLOEXEC);
    if (fd < 0) throw Exception("Unable to open stream");
    size_t written = 0;
    while (written < Reply.size()) {
        // A write may take fewer bytes than asked, so the loop goes on from the count reached.
        const ssize_t n = ::write(fd, Reply.data() + written, Reply.size() - written);
        if (n <= 0) {
            ::close(fd);
            throw Exception("Unable to open stream");
        }
        written += static_cast<size_t>(n);
    }
    ::lseek(fd, 0, SEEK_SET);
    // libtiff reports through its handlers; the failure itself is what the caller shows.
    const TIFFErrorHandler oldError = lib.SetErrorHandler(nullptr);
    // In libtiff these handlers are global to the process, so the old ones go back before the
    // early throw below as well as at the end.
    const TIFFErrorHandler oldWarning = lib.SetWarningHandler(nullptr);
    TIFF* tiff = lib.FdOpen(fd, "proof-filter", "rm");
    QImage picture;
    bool read = false;
    if (tiff != nullptr) {
        uint32_t width = 0, height = 0;
        lib.GetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
        lib.GetField(tiff, TIFFTAG_IMAGELENGTH, &height);
        bool sized = false;
        try {
            // The size comes from the reply, so it is checked before memory is asked for. A
            // refused size leaves sized false and runs on to the common clean-up, to be reported
            // as an unreadable stream.
            CheckedPixelBufferSize(width, height, 4, "proof filter TIFF");
            sized = width <= 32768 && height <= 32768;
        } catch (const EImageTooLarge&) {
        }
        if (sized) {
            picture = QImage(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGBA8888);
            if (picture.isNull()) {
                lib.Close(tiff);
                ::close(fd);
                lib.SetErrorHandler(oldError);
                lib.SetWarningHandler(oldWarning);
                throw Exception("Unable to create TBitmap buffer");
            }
            // Packed RGBA with red in the lowest byte: the byte order of Format_RGBA8888 on
            // this little-endian machine; rows of the QImage are unpadded at 32 bits.
            read = lib.ReadRGBAImageOriented(tiff, width, height, reinterpret_cast<uint32_t*>(picture.bits()),
                                             ORIENTATION_TOPLEFT, 0) == 1;
        }
        lib.Close(tiff);
    }
    ::close(fd);
    lib.SetErrorHandler(oldError);
    lib.SetWarningHandler(oldWarning);
    if (tiff == nullptr || !read) throw Exception("Unable to open stream");
    return picture;
}

TVistaCamIxSettings ReadVistaCamIxSettings(const TCustomIniFile& ComputerIni)
{
    TVistaCamIxSettings settings;
    settings.ImagingServerPort =
        ComputerIni.ReadInteger(IxVideoSection, "VistaCamIx_ImagingServerPort", settings.ImagingServerPort);
    settings.SocketServerPort =
        ComputerIni.ReadInteger(IxVideoSection, "VistaCamIx_SocketServerPort", settings.SocketServerPort);
    settings.EventResourceName =
        ComputerIni.ReadString(IxVideoSection, "VistaCamIx_EventResourceName", settings.EventResourceName);
    settings.UserName = ComputerIni.ReadString(IxVideoSection, "VistaCamIx_UserName", settings.UserName);
    const std::string stored = ComputerIni.ReadString(IxVideoSection, "VistaCamIx_Password", "");
    // An empty entry keeps the default without a log line; one that cannot be deciphered costs
    // only a warning, so the other settings are still returned.
    if (!stored.empty()) {
        try {
            settings.Password = DecipherSecret(TSettingKeyKind::Cameras, stored);
        } catch (const std::exception& e) {
            LogVideo(std::string("VistaCamIx_Password cannot be read: ") + e.what(), llWarning);
        }
    }
    return settings;
}

// A missing root or capabilities element leaves the loop nothing to run over. The first camera
// entry ends the search, even when it has no uniquename and so gives empty text.
std::string CameraTypeOfCapabilities(const std::string& Xml)
{
    pugi::xml_document document;
    if (!document.load_buffer(Xml.data(), Xml.size())) return "";
    const pugi::xml_node capabilities = ChildNamed(ChildNamed(document, "vistacamix"), "capabilities");
    for (pugi::xml_node capability : capabilities.children()) {
        if (capability.type() != pugi::node_element || !SameText(capability.name(), "capability")) continue;
        if (SameText(capability.attribute("type").as_string(), "camera"))
            return capability.attribute("uniquename").as_string();
    }
    return "";
}

// Dib must begin with its header, from which the palette size is worked out. The 14 bytes are 2 of
// signature, 4 of file size, 4 reserved zeros and 4 of pixel offset.
std::string BitmapFileOfDib(const void* Dib, size_t DibSize)
{
    std::string file = "BM";
    PutLittleEndian(file, static_cast<uint32_t>(DibSize + 14), 4);
    PutLittleEndian(file, 0, 4);
    // A 40-byte header without a palette puts the pixels at 14 + 40 = 54; 256 palette entries of 4
    // bytes make it 1078.
    PutLittleEndian(file, static_cast<uint32_t>(14 + DibHeaderAndPaletteSize(Dib)), 4);
    file.append(static_cast<const char*>(Dib), DibSize);
    return file;
}

TMultipartBody ProofFilterRequestBody(const std::string& BitmapFile, const std::string& Boundary)
{
    TMultipartBody request;
    request.ContentTypeHeader = "Content-Type: multipart/form-data; boundary=" + Boundary;
    // The line break before the closing delimiter belongs to the delimiter, so the receiver does
    // not count it as part of the bitmap. Two more dashes after the boundary mark the end of the
    // body.
    request.Body = "--" + Boundary +
                   "\r\n"
                   "Content-Disposition: form-data; name=\"filter\"; filename=\"filter.bmp\"\r\n"
                   "Content-Type: image/bmp\r\n"
                   "Content-Transfer-Encoding: binary\r\n"
                   "\r\n" +
                   BitmapFile + "\r\n--" + Boundary + "--\r\n";
    return request;
}

TVistaCamIxDriver::TVistaCamIxDriver(const TVistaCamIxSettings& Settings)
    : ImagingServerPort(Settings.ImagingServerPort), userName_(Settings.UserName), password_(Settings.Password)
{
    events_.Host = Host;
    events_.Port = std::to_string(Settings.SocketServerPort);
    events_.ResourceName = Settings.EventResourceName;
    // The handler captures this, so the driver must stay at the same address while the channel can
    // still deliver text.
    events_.OnText = [this](THvxWebSocketClient&, const std::string& Text) { EventText(Text); };
    // The imaging server speaks plain HTTP on the loopback only.
    http_.AllowPlainHttp = true;
    http_.ConnectTimeoutMs = 5000;
    http_.ReadTimeoutMs = 5000;
}

void TVistaCamIxDriver::SetConnected(bool On)
{
    // Cleared first, so that a connection that raises still leaves no camera current. OnCameraOff
    // is not called for a camera forgotten this way.
    currentCamera_.clear();
    events_.SetActive(On);
    LogVideo(On ? "VistaCamiX connected" : "VistaCamiX disconnected", llInfo);
}

void TVistaCamIxDriver::SetSocketPort(int32_t Port) { events_.Port = std::to_string(Port); }

void TVistaCamIxDriver::SetEventResource(const std::string& Path) { events_.ResourceName = Path; }

// Reads the public port at each call, so a changed ImagingServerPort counts from the next request
// on. Path must begin with a slash.
std::string TVistaCamIxDriver::ServerUrl(const std::string& Path) const
{
    return Format("http://%s:%d", Host, ImagingServerPort) + Path;
}

std::vector<std::string> TVistaCamIxDriver::AuthorizationHeaders() const
{
    return {"Authorization: Basic " + EncodeBase64(userName_ + ":" + password_)};
}

std::string TVistaCamIxDriver::GetCameraType()
{
    try {
        const IntfPtr<IInterface> busy = AutoHourGlass();
        const THttpReply reply = http_.Get(ServerUrl("/vistacamix"), AuthorizationHeaders());
        // Caught below in this same method, so the body of a refused request becomes the text of
        // the error box.
        if (reply.Status != 200) throw Exception(reply.Body);
        if (std::string type = CameraTypeOfCapabilities(reply.Body); !type.empty()) return type;
        LogVideo("Unable to determine camera type from xml: \r\n" + reply.Body, llInfo);
        return "";
    } catch (const std::exception& e) {
        ShowErrorMsg(std::string("Unable to get camera type: ") + e.what());
        return "";
    }
}

bool TVistaCamIxDriver::GetProofFilterImage(const void* Dib, size_t DibSize, size_t& OutSize, HGLOBAL& OutDib)
{
    // Set before any check, so that the early returns leave a zero size and a null handle.
    OutSize = 0;
    OutDib = nullptr;
    if (Dib == nullptr || DibSize == 0) return false;
    try {
        const TMultipartBody request =
            ProofFilterRequestBody(BitmapFileOfDib(Dib, DibSize), NewBoundary());
        TStringStream body(request.Body);
        std::vector<std::string> headers = AuthorizationHeaders();
        headers.push_back(request.ContentTypeHeader);
        headers.push_back("Expect:");
        const THttpReply reply =
            http_.Put(ServerUrl("/vistacamix/proofcamera/proofsource/prooffilter"), headers, body);
        // Must come before the range check, which would raise and show a box for a picture the
        // server merely refuses.
        if (reply.Status == BadRequest) return false;
        if (reply.Status < 200 || reply.Status > 299) throw Exception(reply.StatusText);
        const QImage picture = DecodeProofFilterReply(reply.Body);
        // The handle passes to the caller; the driver neither keeps nor frees it.
        OutDib = BitmapToDibHandle(picture, OutSize);
        if (OutDib == nullptr) throw Exception("Unable to create TBitmap buffer");
        return true;
    } catch (const std::exception& e) {
        ShowErrorMsg(std::string("Unable to get proof filter image: ") + e.what());
        return false;
    }
}

// Text that is no XML or has another root element is logged and otherwise ignored. At most one
// callback runs for a message, and one that is not set is skipped.
void TVistaCamIxDriver::EventText(const std::string& Text)
{
    LogVideo("VistaCam iX: " + Text, llInfo);
    pugi::xml_document document;
    if (!document.load_buffer(Text.data(), Text.size())) return;
    const pugi::xml_node event = ChildNamed(document, "socketeventargs");
    if (!event) return;
    const std::string name = ChildText(event, "uniquename");
    const std::string type = ChildText(event, "type");
    const std::string state = ChildText(event, "state");
    if (SameText(name, "handswitch") && SameText(type, "button")) {
        if (SameText(state, "pressed") && OnButtonPressed) OnButtonPressed();
        if (SameText(state, "released") && OnButtonReleased) OnButtonReleased();
        return;
    }
    // Other names pass through the loop without effect. Case is ignored here, but the name is
    // handed on as the server spelled it.
    for (const char* head : {"proofcamera", "camera", "macrocamera", "polymerisation"}) {
        if (!SameText(name, head)) continue;
        if (SameText(state, "on")) {
            // Set before the callback, so a handler that asks CurrentCamera gets the new head.
            currentCamera_ = name;
            if (OnCameraOn) OnCameraOn(name);
        } else if (SameText(state, "off")) {
            // Copied because the member is cleared before the callback runs. The handler gets the
            // name last switched on, which is empty when no head was on.
            const std::string was = currentCamera_;
            currentCamera_.clear();
            if (OnCameraOff) OnCameraOff(was);
        }
        return;
    }
}

}  // namespace orbenta
