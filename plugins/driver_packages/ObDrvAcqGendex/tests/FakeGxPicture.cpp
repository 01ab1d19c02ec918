// A stand-in for the GxPicture control server in tests, with the entries of GxPictureSdk.h. Its
// file version is $FAKE_GXPICTURE_VERSION ("3.2" without it); every call is appended, one a
// line, to the file $FAKE_GXPICTURE_RECORD; the script $FAKE_GXPICTURE_SCRIPT tells its devices
// and the events its members raise. Script lines:
//   device <code> <name>             an entry of the device list
//   supports <name>                  the support query answers true for that device name
//   resolution <dpi> / magnification <factor>
//   fail <member>                    the member fails
//   on <member> <event> [arguments]  the member (StartDevice, Select with a code, StartAcquisition,
//                                    StopAcquisition, Commit, StopDevice) queues the event:
//       state <control state> | image <file> <source> <position> <modality> | endset | startset |
//       startscan | endscan | imageready | error | carousel
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "plugins/driver_packages/ObDrvAcqGendex/GxPictureSdk.h"

namespace {

using namespace orbenta::ObDrvAcqGendex;

// The entries get a bare void*, so the tag is what tells a control from a device list before the
// pointer is cast to its real type.
enum TTag { tagControl = 1, tagList = 2 };

// An event waits in the queue by value. Its text arguments stay null in Args until it is
// dispatched, because a pointer into Texts would not survive the copies into and out of the queue.
struct TEvent {
    int32_t DispId = 0;
    std::vector<std::string> Texts;  // the text arguments, kept for the call
    std::vector<TGxValue> Args;
};

struct TScriptLine {
    std::string Member;
    std::vector<std::string> Words;
};

struct TDevice {
    int32_t Code;
    std::string Name;
};

// The common head of the objects handed out. It has no virtual destructor, so an object must be
// deleted as its derived type, which GxRelease does. Error and Answer own the texts whose pointers
// the caller gets, so such a text lasts until the member is assigned again or the object is
// released.
struct TObject {
    int Tag;
    std::string Error;
    std::string Answer;
};

struct TControl : TObject {
    std::vector<TDevice> Devices;
    std::vector<std::string> Supported;
    std::vector<std::string> Failing;
    std::vector<TScriptLine> Triggers;
    double Resolution = 0;
    double Magnification = 1;
    std::deque<TEvent> Events;
    // Holds one byte for each event in Events. The read end is the descriptor the caller watches,
    // so bytes and events must stay equal in number.
    int Pipe[2] = {-1, -1};
    TGxEventSink Sink = nullptr;
    void* Context = nullptr;
};

// Has its own copy of the devices, so a list stays usable after the control that made it is
// released.
struct TList : TObject {
    std::vector<TDevice> Devices;
};

// Opens and closes the file for each line, so a test can read the record, or delete it, while a
// control is alive. Without the variable nothing is recorded.
void Record(const std::string& Line)
{
    const char* path = std::getenv("FAKE_GXPICTURE_RECORD");
    if (path == nullptr) return;
    if (FILE* out = std::fopen(path, "a")) {
        std::fprintf(out, "%s\n", Line.c_str());
        std::fclose(out);
    }
}

// Takes what is left of the line without its leading spaces, so names may contain spaces: "device
// 1 DenOptix Plates" gives code 1 and the name "DenOptix Plates".
std::string Rest(std::istringstream& Words)
{
    std::string rest;
    std::getline(Words, rest);
    const size_t start = rest.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : rest.substr(start);
}

// Runs once, when a control is created, so a script written later affects the next control only. A
// missing file leaves the defaults, and lines of an unknown kind are skipped.
void ReadScript(TControl& Control)
{
    const char* path = std::getenv("FAKE_GXPICTURE_SCRIPT");
    if (path == nullptr) return;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "device") {
            TDevice device{};
            words >> device.Code;
            device.Name = Rest(words);
            Control.Devices.push_back(device);
        } else if (kind == "supports") {
            Control.Supported.push_back(Rest(words));
        } else if (kind == "resolution") {
            words >> Control.Resolution;
        } else if (kind == "magnification") {
            words >> Control.Magnification;
        } else if (kind == "fail") {
            Control.Failing.push_back(Rest(words));
        } else if (kind == "on") {
            TScriptLine trigger;
            words >> trigger.Member;
            for (std::string word; words >> word;) trigger.Words.push_back(word);
            Control.Triggers.push_back(trigger);
        }
    }
}

TGxValue Integer(int32_t Value) { return {gxInteger, Value, 0, nullptr, nullptr}; }

// Builds the event a trigger describes. An unknown kind, or a "state" or "image" with too few
// words, queues nothing.
void Queue(TControl& Control, const std::vector<std::string>& Words)
{
    if (Words.empty()) return;
    TEvent event;
    const std::string& kind = Words[0];
    if (kind == "state" && Words.size() >= 2) {
        event.DispId = gxOnControlStateChange;
        event.Args.push_back(Integer(std::atoi(Words[1].c_str())));
    } else if (kind == "image" && Words.size() >= 5) {
        event.DispId = gxOnImageReadyFile;
        // For "image plate.tif 3 2 Intra" the texts are the file and "Intra"; source 3 and
        // position 2 become the integer arguments between them.
        event.Texts = {Words[1], Words[4]};
    } else if (kind == "endset") {
        event.DispId = gxOnEndNewImageSet;
    } else if (kind == "startset") {
        event.DispId = gxOnStartNewImageSet;
    } else if (kind == "startscan") {
        event.DispId = gxOnStartingScan;
    } else if (kind == "endscan") {
        event.DispId = gxOnEndingScan;
    } else if (kind == "imageready") {
        event.DispId = gxOnImageReady;
    } else if (kind == "error") {
        event.DispId = gxOnErrorDetected;
    } else if (kind == "carousel") {
        event.DispId = gxOnCarouselDetected;
    } else {
        return;
    }
    if (event.DispId == gxOnImageReadyFile) {
        event.Args = {TGxValue{gxText, 0, 0, nullptr, nullptr}, Integer(std::atoi(Words[2].c_str())),
                      Integer(std::atoi(Words[3].c_str())), TGxValue{gxText, 0, 0, nullptr, nullptr}};
    }
    Control.Events.push_back(event);
    const char byte = 1;
    // A failed write takes the event back out, since an event without its byte would not make the
    // descriptor readable and would shift the pairing of bytes and events.
    if (::write(Control.Pipe[1], &byte, 1) != 1) Control.Events.pop_back();
}

// False when the script makes Member fail.
bool Called(TControl& Control, const std::string& Member, const std::string& Line)
{
    // Recorded before the failure check, so a member that fails still shows in the record. It then
    // returns before the triggers and raises no events.
    Record(Line);
    for (const std::string& failing : Control.Failing)
        if (failing == Member) {
            Control.Error = Member + " failed";
            return false;
        }
    // Triggers for the same member are queued in script order, so several "on" lines form a
    // sequence.
    for (const TScriptLine& trigger : Control.Triggers)
        if (trigger.Member == Member) Queue(Control, trigger.Words);
    return true;
}

// Items are numbered from 1. A missing argument counts as index 0 and fails as out of range; a
// member other than the count and the code answers with the name.
int32_t InvokeList(TList& List, int32_t DispId, const TGxValue* Args, int32_t Count, TGxValue* Result)
{
    if (DispId == gxListCount) {
        *Result = Integer(static_cast<int32_t>(List.Devices.size()));
        return 0;
    }
    const int32_t index = Count >= 1 ? Args[0].Integer : 0;
    if (index < 1 || index > static_cast<int32_t>(List.Devices.size())) {
        List.Error = "index out of range";
        return 1;
    }
    const TDevice& device = List.Devices[static_cast<size_t>(index - 1)];
    if (DispId == gxListCode) {
        *Result = Integer(device.Code);
    } else {
        // Copied into the list object so that the pointer in the result stays valid after this
        // call returns.
        List.Answer = device.Name;
        *Result = TGxValue{gxText, 0, 0, List.Answer.c_str(), nullptr};
    }
    return 0;
}

int32_t InvokeControl(TControl& Control, int32_t DispId, int32_t Kind, const TGxValue* Args, int32_t Count,
                      TGxValue* Result)
{
    const int32_t code = Count >= 1 ? Args[0].Integer : 0;
    // An argument that is missing, null or not a text is treated as the empty text.
    const std::string text = Count >= 1 && Args[0].Kind == gxText && Args[0].Text != nullptr ? Args[0].Text : "";
    switch (DispId) {
    case gxStartAcquisition: return Called(Control, "StartAcquisition", "StartAcquisition") ? 0 : 1;
    case gxSelect:
        // Deselecting is recorded but goes past Called, so "on Select" and "fail Select" lines act
        // only when a device is selected.
        if (code == 0) {
            Record("Select 0");
            return 0;
        }
        return Called(Control, "Select", "Select " + std::to_string(code)) ? 0 : 1;
    case gxCommit: return Called(Control, "Commit", "Commit") ? 0 : 1;
    case gxStopAcquisition: return Called(Control, "StopAcquisition", "StopAcquisition") ? 0 : 1;
    case gxStopDevice: return Called(Control, "StopDevice", "StopDevice " + std::to_string(code)) ? 0 : 1;
    case gxStartDevice: return Called(Control, "StartDevice", "StartDevice " + std::to_string(code)) ? 0 : 1;
    case gxSupportsStartAcquisition: {
        Record("Supports " + text);
        bool supported = false;
        // The match is exact and on the whole name: a script that supports "DenOptix" answers
        // false for "DenOptix Plates" and for an empty name.
        for (const std::string& name : Control.Supported) supported = supported || name == text;
        *Result = TGxValue{gxBoolean, supported ? 1 : 0, 0, nullptr, nullptr};
        return 0;
    }
    case gxDeviceList: {
        // Ownership passes to the caller, who frees the list through GxRelease.
        auto* list = new TList{};
        list->Tag = tagList;
        list->Devices = Control.Devices;
        *Result = TGxValue{gxObject, 0, 0, nullptr, list};
        return 0;
    }
    case gxResolution: *Result = TGxValue{gxReal, 0, Control.Resolution, nullptr, nullptr}; return 0;
    case gxMagnification: *Result = TGxValue{gxReal, 0, Control.Magnification, nullptr, nullptr}; return 0;
    case gxMemory:
    case gxDenOptixAutoStart:
        // These two can only be written. Reading them ends in the "not found" error below.
        if (Kind != gxPropertyPut) break;
        Record((DispId == gxMemory ? "Memory=" : "DenOptixAutoStart=") + std::to_string(code));
        return 0;
    default: break;
    }
    Control.Error = "member " + std::to_string(DispId) + " not found";
    return 1;
}

}  // namespace

extern "C" {

// Puts the major number in the high 16 bits and the minor in the low ones: "2.10" gives
// 0x0002000A. A text that does not parse leaves the default 3.2.
__attribute__((visibility("default"))) uint32_t GxFileVersion()
{
    const char* version = std::getenv("FAKE_GXPICTURE_VERSION");
    unsigned major = 3, minor = 2;
    if (version != nullptr) std::sscanf(version, "%u.%u", &major, &minor);
    return (major << 16) | (minor & 0xFFFF);
}

__attribute__((visibility("default"))) void* GxCreateControl()
{
    auto* control = new TControl{};
    control->Tag = tagControl;
    // The pipe does not block, so a dispatch without a waiting event returns at once. If it cannot
    // be made, the caller gets null and nothing is recorded.
    if (::pipe2(control->Pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        delete control;
        return nullptr;
    }
    ReadScript(*control);
    Record("Create");
    return control;
}

// Only a control is recorded, so the number of "Release" lines is the number of controls freed;
// lists go silently. Null is ignored.
__attribute__((visibility("default"))) void GxRelease(void* Object)
{
    auto* object = static_cast<TObject*>(Object);
    if (object == nullptr) return;
    if (object->Tag == tagControl) {
        auto* control = static_cast<TControl*>(object);
        Record("Release");
        ::close(control->Pipe[0]);
        ::close(control->Pipe[1]);
        delete control;
    } else {
        delete static_cast<TList*>(object);
    }
}

__attribute__((visibility("default"))) int32_t GxInvoke(void* Object, int32_t DispId, int32_t Kind, const TGxValue* Args,
                                                        int32_t Count, TGxValue* Result)
{
    auto* object = static_cast<TObject*>(Object);
    if (object->Tag == tagList) return InvokeList(*static_cast<TList*>(object), DispId, Args, Count, Result);
    return InvokeControl(*static_cast<TControl*>(object), DispId, Kind, Args, Count, Result);
}

__attribute__((visibility("default"))) const char* GxErrorText(void* Object)
{
    return static_cast<TObject*>(Object)->Error.c_str();
}

// Holds a single sink: a later call replaces the earlier one.
__attribute__((visibility("default"))) int32_t GxAdvise(void* Control, TGxEventSink Sink, void* Context)
{
    auto* control = static_cast<TControl*>(Control);
    control->Sink = Sink;
    control->Context = Context;
    Record("Advise");
    return 0;
}

__attribute__((visibility("default"))) void GxSetParentWindow(void* Control, uintptr_t Window)
{
    (void)Control;
    // Records only whether there is a window, since its handle differs from run to run and could
    // not be compared.
    Record(Window != 0 ? "Parent window" : "Parent 0");
}

__attribute__((visibility("default"))) int GxEventDescriptor(void* Control) { return static_cast<TControl*>(Control)->Pipe[0]; }

__attribute__((visibility("default"))) void GxDispatchEvent(void* Control)
{
    auto* control = static_cast<TControl*>(Control);
    char byte = 0;
    // Taking the byte together with the event lets the descriptor go quiet once the queue is
    // empty.
    if (::read(control->Pipe[0], &byte, 1) != 1 || control->Events.empty()) return;
    // Moved to a local copy before the sink runs, so the arguments stay valid throughout the call
    // even if the handler frees the control and its queue.
    TEvent event = control->Events.front();
    control->Events.pop_front();
    if (event.DispId == gxOnImageReadyFile) {
        // The copy has reached its final place, so pointers into its own texts now hold until the
        // sink returns.
        event.Args[0].Text = event.Texts[0].c_str();
        event.Args[3].Text = event.Texts[1].c_str();
    }
    // The sink may release the control: nothing of it is touched after the call.
    if (control->Sink != nullptr)
        control->Sink(control->Context, event.DispId, event.Args.data(), static_cast<int32_t>(event.Args.size()));
}
}
