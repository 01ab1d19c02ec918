// The facade of the vendor's MPS4 protocol component, which talks to the MPSe sensor box on the
// practice network: the calls of its protocol object and of its helper that the MPS4 driver
// (Mps4Driver.h) makes, and the messages it sends back. The component is a shared library
// "MPS4Protocol.so" in the module's vendor folder exporting CreateMps4Protocol; it is loaded by
// full path through the program's checked loader.
//
// Nothing is thrown across the boundary: every call answers 0 for success, else a failure code
// with its text in LastErrorText. Messages may come from within a call or later, always on the
// thread that made the object.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orbenta::MxSensCygnus4 {

inline constexpr const char* Mps4ProtocolFileName = "MPS4Protocol.so";
// The SDK's folder name under the installation's vendor folder, shared with the Progeny package.
inline constexpr const char* Mps4SdkName = "mps4";
inline constexpr const char* Mps4ProtocolFactoryName = "CreateMps4Protocol";

// One message of the sensor box.
struct TMps4Message {
    std::string MessageType;
    std::string Command;
    int32_t Size = 0;
    std::string Error;
    int32_t Sensor = 0;
    std::string State;
    int32_t Valid = 0;
    std::string ParamName;
    std::string ParamValue;
    // A Windows BMP file with 16-bit samples; empty when the message carries no image.
    std::vector<uint8_t> ImageData;
};

class IMps4Events {
public:
    virtual void Message(const TMps4Message& Message) = 0;

protected:
    ~IMps4Events() = default;
};

class IMps4Protocol {
public:
    virtual ~IMps4Protocol() = default;

    virtual int32_t StartSession(const std::string& HostAddress, int32_t HostPort, int32_t LocalPort) = 0;
    virtual int32_t StartSessionWithLocalAddress(const std::string& HostAddress, int32_t HostPort,
                                                 const std::string& LocalAddress, int32_t LocalPort) = 0;
    virtual int32_t StopSession() = 0;
    virtual int32_t SendStatus() = 0;
    // Ends the current image.
    virtual int32_t SendClose() = 0;
    virtual int32_t SendReset() = 0;
    // Mode 0: a 16-bit image.
    virtual int32_t Capture(int32_t Mode) = 0;
    virtual int32_t GetParameter(const std::string& Name) = 0;
    virtual int32_t CurrentLocalPort(int32_t& Port) = 0;
    virtual int32_t CurrentHostAddress(std::string& Address) = 0;
    virtual int32_t CurrentHostPort(int32_t& Port) = 0;
    // The helper's search: -1 when the sensor box answers at HostAddress.
    virtual int32_t FindSensorBox(const std::string& HostAddress, int32_t& Result) = 0;
    // Where messages go from now on; nullptr: nowhere.
    virtual int32_t ConnectEvents(IMps4Events* Events) = 0;
    virtual std::string LastErrorText() = 0;
};

// The component's factory: a new protocol object the caller owns, or nullptr.
using TCreateMps4Protocol = IMps4Protocol* (*)();

}  // namespace orbenta::MxSensCygnus4
