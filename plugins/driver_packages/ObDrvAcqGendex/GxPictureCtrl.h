// The wrappers of the GxPicture control, one per version of its server: each creates the control
// on construction, releases it on destruction and calls its members by their dispatch ids. They
// differ in the line they log once ready, the name they give the image-ready event, where the
// selected device's name comes from (the 2.6 control's device list is not used) and the extra log
// lines of the 2.7 control around its automatic start. A failing call throws with the control's
// text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "plugins/driver_packages/ObDrvAcqGendex/GxPictureSdk.h"
#include "plugins/driver_packages/ObDrvAcqGendex/GxPictureTables.h"

namespace orbenta::ObDrvAcqGendex {

class TGxPictureWrapper {
public:
    explicit TGxPictureWrapper(const TGxPictureSdk& Sdk);
    virtual ~TGxPictureWrapper();
    TGxPictureWrapper(const TGxPictureWrapper&) = delete;
    TGxPictureWrapper& operator=(const TGxPictureWrapper&) = delete;

    virtual std::string ReadyLine() const = 0;
    virtual std::string ImageReadyEventName() const { return "ImageReady"; }
    virtual bool LogsAutoStart() const { return false; }
    // The name of the device of Code as the support query takes it; empty when there is none.
    virtual std::string DeviceNameOf(int32_t Code);

    void StartAcquisition();
    void Select(int32_t Code);
    void Commit();
    bool SupportsStartAcquisition(const std::string& DeviceName);
    void StopAcquisition();
    void StopDevice(int32_t Code);
    void StartDevice(int32_t Code);
    double Resolution();
    double Magnification();
    void SetMemory(int32_t Value);
    void SetDenOptixAutoStart(int32_t Value);
    void SetParentWindow(uintptr_t Window);
    void Advise(TGxEventSink Sink, void* Context);
    int EventDescriptor();
    void DispatchEvent();

private:
    TGxValue Call(void* Object, int32_t DispId, int32_t Kind, const TGxValue* Args = nullptr, int32_t Count = 0);
    void Put(int32_t DispId, const TGxValue& Value);

    const TGxPictureSdk& sdk_;
    void* control_ = nullptr;
};

class TGxPictureCtrl_2_0 : public TGxPictureWrapper {
public:
    using TGxPictureWrapper::TGxPictureWrapper;
    std::string ReadyLine() const override { return "Gendex Ctrl 2.0 initialized and ready to receive events"; }
};

class TGxPictureCtrl_2_4 : public TGxPictureWrapper {
public:
    using TGxPictureWrapper::TGxPictureWrapper;
    std::string ReadyLine() const override { return "Gendex Ctrl 2.4 initialized and ready to receive events"; }
};

class TGxPictureCtrl_2_51 : public TGxPictureWrapper {
public:
    using TGxPictureWrapper::TGxPictureWrapper;
    std::string ReadyLine() const override { return "Gendex Ctrl 2.5 initialized and ready to receive events"; }
};

class TGxPicture_2_6 : public TGxPictureWrapper {
public:
    using TGxPictureWrapper::TGxPictureWrapper;
    std::string ReadyLine() const override { return "Gendex Ctrl 2.6 initialized and ready to receive events"; }
    std::string ImageReadyEventName() const override { return "ImageReady_2_6"; }
    std::string DeviceNameOf(int32_t Code) override { return GxDeviceName(Code); }
};

class TGxPictureCtrl_2_70 : public TGxPictureWrapper {
public:
    using TGxPictureWrapper::TGxPictureWrapper;
    std::string ReadyLine() const override { return "Gendex Ctrl 2.7 initialized and ready to receive events"; }
    bool LogsAutoStart() const override { return true; }
};

class TGxPictureCtrl_3_1_1 : public TGxPictureWrapper {
public:
    using TGxPictureWrapper::TGxPictureWrapper;
    std::string ReadyLine() const override { return "Gendex Ctrl 3.1 initialized and ready to receive events"; }
};

class TGxPictureCtrl : public TGxPictureWrapper {
public:
    using TGxPictureWrapper::TGxPictureWrapper;
    std::string ReadyLine() const override { return "Gendex Ctrl 3.2 initialized and ready to receive events"; }
};

std::unique_ptr<TGxPictureWrapper> CreateGxPictureWrapper(TGxWrapperKind Kind, const TGxPictureSdk& Sdk);

}  // namespace orbenta::ObDrvAcqGendex
