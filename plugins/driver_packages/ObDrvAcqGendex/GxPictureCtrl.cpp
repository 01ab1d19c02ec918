/*
 * Translates typed calls into dispatch-id calls on the vendor's control through the function table
 * in sdk_. Property and method calls go through Call, which turns a nonzero result into an
 * exception; window, event and lifetime functions use the table directly. The wrapper holds only a
 * reference to the table, so both the table and the loaded library behind it must outlive the
 * wrapper, whose destructor still calls Release.
 */
#include "plugins/driver_packages/ObDrvAcqGendex/GxPictureCtrl.h"

#include "platform/rtl/Exceptions.h"

namespace orbenta::ObDrvAcqGendex {
namespace {

TGxValue IntegerValue(int32_t Value) { return {gxInteger, Value, 0, nullptr, nullptr}; }

// Borrows the characters of Value instead of copying them, so the string must stay alive and
// unchanged until the call has returned.
TGxValue TextValue(const std::string& Value) { return {gxText, 0, 0, Value.c_str(), nullptr}; }

// Accepts a number in either form: an integer 300 reads as 300.0. Any kind other than gxReal reads
// the Integer field, which is 0 in an untouched result.
double RealOf(const TGxValue& Value) { return Value.Kind == gxReal ? Value.Real : Value.Integer; }

// The device list the control answers, given back to it when done.
class TDeviceList {
public:
    TDeviceList(const TGxPictureSdk& Sdk, void* List) : sdk_(Sdk), list_(List) {}
    ~TDeviceList()
    {
        if (list_ != nullptr) sdk_.Release(list_);
    }
    // Copying is ruled out because two owners would release the same list twice.
    TDeviceList(const TDeviceList&) = delete;
    TDeviceList& operator=(const TDeviceList&) = delete;
    void* Get() const { return list_; }

private:
    const TGxPictureSdk& sdk_;
    void* list_;
};

}  // namespace

TGxPictureWrapper::TGxPictureWrapper(const TGxPictureSdk& Sdk) : sdk_(Sdk)
{
    control_ = sdk_.CreateControl();
    // When this throws, the destructor does not run, so Release is not called with a null control.
    if (control_ == nullptr) throw Exception("The GxPicture control could not be created");
}

TGxPictureWrapper::~TGxPictureWrapper() { sdk_.Release(control_); }

// The result starts as gxEmpty with zero fields, which is what a caller sees if the control
// succeeds without filling it. An empty error text counts as none: a failing id 5 then gives
// "GxPicture call 5 failed".
TGxValue TGxPictureWrapper::Call(void* Object, int32_t DispId, int32_t Kind, const TGxValue* Args, int32_t Count)
{
    TGxValue result{gxEmpty, 0, 0, nullptr, nullptr};
    if (sdk_.Invoke(Object, DispId, Kind, Args, Count, &result) != 0) {
        const char* text = sdk_.ErrorText(Object);
        throw Exception(text != nullptr && *text != 0 ? text : "GxPicture call " + std::to_string(DispId) + " failed");
    }
    return result;
}

void TGxPictureWrapper::Put(int32_t DispId, const TGxValue& Value) { Call(control_, DispId, gxPropertyPut, &Value, 1); }

// Searches the control's list for the first entry with the code. A missing list, an unknown code
// and a name that isn't text all give an empty string; a failing call throws.
std::string TGxPictureWrapper::DeviceNameOf(int32_t Code)
{
    const TGxValue list = Call(control_, gxDeviceList, gxPropertyGet);
    if (list.Kind != gxObject || list.Object == nullptr) return {};
    // The guard gives the list back on each return and also when one of the calls below throws.
    const TDeviceList devices(sdk_, list.Object);
    const int32_t count = Call(devices.Get(), gxListCount, gxPropertyGet).Integer;
    // The list counts from 1: with a count of 3 the indexes asked for are 1, 2 and 3, and with 0
    // the loop is skipped.
    for (int32_t i = 1; i <= count; ++i) {
        const TGxValue index = IntegerValue(i);
        if (Call(devices.Get(), gxListCode, gxPropertyGet, &index, 1).Integer != Code) continue;
        const TGxValue name = Call(devices.Get(), gxListName, gxPropertyGet, &index, 1);
        // The returned string is built before the guard releases the list, so the name's
        // characters are copied first.
        return name.Kind == gxText && name.Text != nullptr ? name.Text : "";
    }
    return {};
}

void TGxPictureWrapper::StartAcquisition() { Call(control_, gxStartAcquisition, gxMethod); }

void TGxPictureWrapper::Select(int32_t Code)
{
    const TGxValue code = IntegerValue(Code);
    Call(control_, gxSelect, gxMethod, &code, 1);
}

void TGxPictureWrapper::Commit() { Call(control_, gxCommit, gxMethod); }

bool TGxPictureWrapper::SupportsStartAcquisition(const std::string& DeviceName)
{
    const TGxValue name = TextValue(DeviceName);
    return Call(control_, gxSupportsStartAcquisition, gxMethod, &name, 1).Integer != 0;
}

void TGxPictureWrapper::StopAcquisition() { Call(control_, gxStopAcquisition, gxMethod); }

void TGxPictureWrapper::StopDevice(int32_t Code)
{
    const TGxValue code = IntegerValue(Code);
    Call(control_, gxStopDevice, gxMethod, &code, 1);
}

void TGxPictureWrapper::StartDevice(int32_t Code)
{
    const TGxValue code = IntegerValue(Code);
    Call(control_, gxStartDevice, gxMethod, &code, 1);
}

double TGxPictureWrapper::Resolution() { return RealOf(Call(control_, gxResolution, gxPropertyGet)); }

double TGxPictureWrapper::Magnification() { return RealOf(Call(control_, gxMagnification, gxPropertyGet)); }

void TGxPictureWrapper::SetMemory(int32_t Value) { Put(gxMemory, IntegerValue(Value)); }

void TGxPictureWrapper::SetDenOptixAutoStart(int32_t Value) { Put(gxDenOptixAutoStart, IntegerValue(Value)); }

void TGxPictureWrapper::SetParentWindow(uintptr_t Window) { sdk_.SetParentWindow(control_, Window); }

void TGxPictureWrapper::Advise(TGxEventSink Sink, void* Context)
{
    if (sdk_.Advise(control_, Sink, Context) != 0) throw Exception("The GxPicture control refused its event sink");
}

int TGxPictureWrapper::EventDescriptor() { return sdk_.EventDescriptor(control_); }

void TGxPictureWrapper::DispatchEvent() { sdk_.DispatchEvent(control_); }

std::unique_ptr<TGxPictureWrapper> CreateGxPictureWrapper(TGxWrapperKind Kind, const TGxPictureSdk& Sdk)
{
    switch (Kind) {
    case TGxWrapperKind::Ctrl_2_0: return std::make_unique<TGxPictureCtrl_2_0>(Sdk);
    case TGxWrapperKind::Ctrl_2_4: return std::make_unique<TGxPictureCtrl_2_4>(Sdk);
    case TGxWrapperKind::Ctrl_2_51: return std::make_unique<TGxPictureCtrl_2_51>(Sdk);
    case TGxWrapperKind::Picture_2_6: return std::make_unique<TGxPicture_2_6>(Sdk);
    case TGxWrapperKind::Ctrl_2_70: return std::make_unique<TGxPictureCtrl_2_70>(Sdk);
    case TGxWrapperKind::Ctrl_3_1_1: return std::make_unique<TGxPictureCtrl_3_1_1>(Sdk);
    case TGxWrapperKind::Ctrl: break;
    }
    // Reached for Ctrl and for any value without a case, so the result is not null.
    return std::make_unique<TGxPictureCtrl>(Sdk);
}

}  // namespace orbenta::ObDrvAcqGendex
