// A wrapper library of the tests in place of the vendor's SDK: the library interface of SDK1 or,
// built with FAKE_PROGENY_V2, of SDK2, answering as the shared script says.
#include <algorithm>
#include <cstring>

#include "platform/rtl/Interface.h"
#include "plugins/xray_modules/MxSensCygnus4/tests/FakeProgenySdk.h"

using namespace orbenta;
using namespace orbenta::MxSensCygnus4;
using orbenta::MxSensCygnus4::test::TFakeProgenyScript;

namespace {

// Plays the SDK out of one Script: the methods take their answers from its fields and note calls
// in Script.Calls, so a test sets the answers first and reads the calls afterwards.
// CreateProgenySDKWin32Library makes the library object and hands it over with one reference.
// TFakeBase holds the counting and the answers both generations share; TFakeV1 and TFakeV2 fit
// them to their interfaces. SDK1 is polled for its image, while SDK2 keeps a callback that
// FakeProgenyDeliverImage calls later. Script belongs to the loaded library, not to an object, so
// its contents outlast the last release.
TFakeProgenyScript Script;

// Each UTF-16 unit is cut down to one char, so only ASCII names come out unchanged in the call
// list.
std::string Narrow(const std::u16string& Text) { return std::string(Text.begin(), Text.end()); }

// Capacity counts char16_t units including the terminator and must be at least 1, since Capacity -
// 1 would wrap around at 0. Longer text is cut: with room for 4, "error" arrives as "err" and the
// terminator.
void CopyText(char16_t* Room, size_t Capacity, const std::u16string& Text)
{
    const size_t count = std::min(Text.size(), Capacity - 1);
    std::copy_n(Text.begin(), count, Room);
    Room[count] = u'\0';
}

int32_t NextStatus()
{
    const int32_t status = Script.Statuses.empty() ? 3 : Script.Statuses.front();
    // The last status is never erased, so it repeats: {1, 3} answers 1, 3, 3 and so on. An empty
    // list answers 3.
    if (Script.Statuses.size() > 1) Script.Statuses.erase(Script.Statuses.begin());
    return status;
}

template <class Library>
class TFakeBase : public Library {
public:
    TFakeBase() { ++Script.LiveLibraries; }
    virtual ~TFakeBase() { --Script.LiveLibraries; }
    HRESULT QueryInterface(const TGUID& iid, void** obj) override { return QueryInterfaceOf<Library>(this, iid, obj); }
    int32_t _AddRef() override { return ++count_; }
    int32_t _Release() override
    {
        // The result is kept in a local because count_ is gone once the object has deleted itself.
        const int32_t left = --count_;
        if (left == 0) delete this;
        return left;
    }
    int32_t FillStatus(TProgenyStatusRecord& Status)
    {
        Script.Calls.push_back("Status");
        Status.Code = Script.StatusCode;
        CopyText(Status.ErrorText, TProgenyStatusRecord::TextCapacity, Script.ErrorText);
        CopyText(Status.ExceptionText, TProgenyStatusRecord::TextCapacity, Script.ExceptionText);
        return 0;
    }
    int32_t Select(const char16_t* Name)
    {
        Script.Calls.push_back("SelectDevice " + Narrow(Name));
        return Script.SelectCode;
    }
    int32_t Status(int32_t& Status)
    {
        Script.Calls.push_back("GetDeviceStatus");
        Status = NextStatus();
        return 0;
    }
    int32_t Start(int32_t Mode)
    {
        Script.Calls.push_back("StartDeviceCapture " + std::to_string(Mode));
        return Script.StartCode;
    }
    int32_t Cancel()
    {
        Script.Calls.push_back("CancelDeviceCapture");
        return 0;
    }
    int32_t Options()
    {
        Script.Calls.push_back("SetDeviceOptions");
        return 0;
    }

private:
    int32_t count_ = 0;
};

class TFakeV1 : public TFakeBase<IProgenySDKWin32Library_V1> {
public:
    int32_t InitializeWin32Library() override
    {
        Script.Calls.push_back("InitializeWin32Library");
        return Script.InitCode;
    }
    int32_t GetServiceStatus(TProgenyStatusRecord& Status) override { return FillStatus(Status); }
    int32_t GetDevices(PDK_WIN32_Devices& Devices) override
    {
        Script.Calls.push_back("GetDevices " + std::to_string(Devices.NamePointerCapacity) + "/" +
                               std::to_string(Devices.NameBufferCapacity));
        const auto count = static_cast<int32_t>(Script.Devices.size());
        int32_t chars = 0;
        // Each name needs one more unit for its terminator: "A" and "BC" take 2 + 3 = 5.
        for (const auto& name : Script.Devices) chars += static_cast<int32_t>(name.size()) + 1;
        // Both capacities are checked before anything is written to the buffers, the pointers
        // first. NeededSize counts names with -170 and characters with -160, so a caller short of
        // both learns of the characters only on its next call.
        if (count > Devices.NamePointerCapacity) {
            Devices.ErrorCode = -170;
            Devices.NeededSize = count;
            return -170;
        }
        if (chars > Devices.NameBufferCapacity) {
            Devices.ErrorCode = -160;
            Devices.NeededSize = chars;
            return -160;
        }
        // The names lie end to end in the caller's buffer and the pointers lead into it, so they
        // hold only as long as that buffer.
        char16_t* at = Devices.Names;
        for (int32_t i = 0; i < count; ++i) {
            Devices.NamePointers[i] = at;
            at = std::copy(Script.Devices[i].begin(), Script.Devices[i].end(), at);
            *at++ = u'\0';
        }
        Devices.DeviceCount = count;
        Devices.ErrorCode = 0;
        return 0;
    }
    int32_t SelectDevice(const char16_t* Name, int32_t) override { return Select(Name); }
    int32_t SetDeviceOptions() override { return Options(); }
    // The parameter Status hides the method of that name, hence this->.
    int32_t GetDeviceStatus(int32_t& Status) override { return this->Status(Status); }
    int32_t StartDeviceCapture(int32_t Mode) override { return Start(Mode); }
    int32_t CancelDeviceCapture() override { return Cancel(); }
    int32_t GetImageCompletedFlag(int32_t& Flag) override
    {
        Script.Calls.push_back("GetImageCompletedFlag");
        // The counter is compared before it drops: 2 gives 0, 0, 1, and then stays at 1.
        Flag = Script.PollsBeforeImage-- > 0 ? 0 : 1;
        return 0;
    }
    int32_t GetImageSize(TProgenySdk1ImageInfo& Info) override
    {
        Script.Calls.push_back("GetImageSize");
        Info.Width = Script.Width;
        Info.Height = Script.Height;
        return 0;
    }
    int32_t GetImage(TProgenySdk1ImageInfo& Info) override
    {
        Script.Calls.push_back("GetImage");
        // BufferSize is in bytes; a buffer smaller than the image gets only the image's beginning.
        const size_t bytes = std::min(size_t(Info.BufferSize), Script.Pixels.size() * sizeof(uint16_t));
        std::memcpy(Info.Pixels, Script.Pixels.data(), bytes);
        return 0;
    }
    int32_t ApplyImageFilters(TProgenySdk1ImageInfo&, int32_t BitsPerPixel, int32_t) override
    {
        Script.Calls.push_back("ApplyImageFilters " + std::to_string(BitsPerPixel));
        return 0;
    }
};

class TFakeV2 : public TFakeBase<IProgenySDKWin32Library_V2> {
public:
    int32_t InitializeWin32Library(void* Context, TProgenyImageCallback Callback) override
    {
        Script.Calls.push_back("InitializeWin32Library");
        Script.Context = Context;
        Script.Callback = Callback;
        return Script.InitCode;
    }
    int32_t GetLibraryStatus(TProgenyStatusRecord& Status) override { return FillStatus(Status); }
    int32_t GetDeviceCount(int32_t& Count) override
    {
        Script.Calls.push_back("GetDeviceCount");
        Count = static_cast<int32_t>(Script.Devices.size());
        return 0;
    }
    int32_t GetDeviceName(std::u16string& Name, int32_t Index) override
    {
        // A bad index leaves Name as it was, and this method adds no entry to Script.Calls.
        if (Index < 0 || size_t(Index) >= Script.Devices.size()) return -360;
        Name = Script.Devices[size_t(Index)];
        return 0;
    }
    int32_t SelectDevice(const char16_t* Name, int32_t) override { return Select(Name); }
    int32_t GetDeviceStatus(int32_t& Status) override { return this->Status(Status); }
    int32_t SetDeviceOptions() override { return Options(); }
    int32_t StartDeviceCapture(int32_t Mode) override { return Start(Mode); }
    int32_t CancelDeviceCapture() override { return Cancel(); }
    int32_t ApplyImageFilters(TProgenyImageInfo&, int32_t BitsPerPixel) override
    {
        Script.Calls.push_back("ApplyImageFilters " + std::to_string(BitsPerPixel));
        return 0;
    }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) TFakeProgenyScript* FakeProgenyScript() { return &Script; }

// SDK2 only: hands the script's image to the library's callback, as the SDK does when it has one.
extern "C" __attribute__((visibility("default"))) void FakeProgenyDeliverImage()
{
    if (Script.Callback == nullptr) return;
    // A row is 2 * Width bytes of 16-bit samples without padding. The record lives only during the
    // callback, and its pixel pointer leads straight into Script.Pixels, not to a copy.
    const TProgenyImageInfo image{7,  Script.Width, Script.Height, 2 * Script.Width, 16, Script.Pixels.data(),
                                  static_cast<int32_t>(Script.Pixels.size() * sizeof(uint16_t))};
    Script.Callback(Script.Context, &image);
}

extern "C" __attribute__((visibility("default"))) void CreateProgenySDKWin32Library(IInterface** Library,
                                                                                    const char* SdkFile)
{
    Script.Calls.push_back("Create");
    // A std::string must not be built from a null pointer, so null is noted as empty text.
    Script.SdkFile = SdkFile != nullptr ? SdkFile : "";
    *Library = nullptr;
    if (Script.FactoryGivesNone) return;
#ifdef FAKE_PROGENY_V2
    IProgenySDKWin32Library_V2* library = new TFakeV2;
#else
    IProgenySDKWin32Library_V1* library = new TFakeV1;
#endif
    // The count starts at 0; without this the first _Release would reach -1 and the object would
    // never be deleted.
    library->_AddRef();
    *Library = library;
}
