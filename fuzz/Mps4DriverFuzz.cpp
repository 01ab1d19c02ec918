// The MPS4 driver's handling of what the MPSe sensor box sends, all of it the box's word: status,
// parameter, capture (with its image), close and error messages in any order and state, with the
// clock moving between them so that the driver's time-outs come too. The box is the tests' fake
// protocol component, loaded as the driver loads the vendor's. Every input must leave the driver
// in one of its states, never crash, leak or hang.
//
// Input: messages, each a 16-bit little-endian length and that many bytes: fields separated by
// NUL (message type, command, state, error, parameter name, parameter value), then the image data
// (the rest).
#include <dlfcn.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/FuzzInputFile.h"
#include "platform/win/DynamicLibrary.h"
#include "platform/win/GlobalMemory.h"
#include "platform/win/MessageDialog.h"
#include "plugins/xray_modules/MxSensCygnus4/Mps4Driver.h"
#include "plugins/xray_modules/MxSensCygnus4/tests/FakeMps4Box.h"

using namespace orbenta;
using namespace orbenta::MxSensCygnus4;

namespace {

class TTimer : public TProgenyDriverTimer {
public:
    void SetEnabled(bool Value) override { enabled = Value; }
    bool Enabled() const override { return enabled; }
    bool enabled = false;
};

struct TSurroundings {
    std::string VendorFolder;
    test::TFakeMps4Box* Box = nullptr;
    uint64_t Clock = 1000;
    TTimer* Timer = nullptr;
    std::deque<std::function<void()>> Queue;

    void RunQueue()
    {
        while (!Queue.empty()) {
            std::function<void()> work = std::move(Queue.front());
            Queue.pop_front();
            work();
        }
    }
};

TSurroundings& Surroundings()
{
    static const fuzzing::TScratchFolder vendor("ob-fuzz-mps4");
    static TSurroundings surroundings = [] {
        SetMessageDialogProvider([](const TMessageDlgRequest&) { return mrOk; });
        TSurroundings made;
        const std::string pattern = vendor.Path.string();
        made.VendorFolder = pattern;
        const std::string component = pattern + "/" + Mps4ProtocolFileName;
        std::filesystem::copy_file(OB_FUZZ_MPS4_PROTOCOL, component);
        ::chmod(component.c_str(), 0755);
        std::string reason;
        void* library = LoadPluginLibrary(component, reason);
        if (library == nullptr) std::abort();
        made.Box = reinterpret_cast<test::TFakeMps4BoxFunction>(::dlsym(library, test::FakeMps4BoxName))();
        return made;
    }();
    return surroundings;
}

std::vector<TMps4Message> MessagesOf(const uint8_t* data, size_t size)
{
    std::vector<TMps4Message> messages;
    size_t at = 0;
    while (at + 2 <= size && messages.size() < 32) {
        const size_t length = data[at] | size_t{data[at + 1]} << 8;
        at += 2;
        const size_t end = std::min(size, at + length);
        TMps4Message message;
        std::string* const fields[] = {&message.MessageType, &message.Command, &message.State,
                                       &message.Error,       &message.ParamName, &message.ParamValue};
        size_t field = at;
        for (std::string* text : fields) {
            size_t stop = field;
            while (stop < end && data[stop] != 0) ++stop;
            text->assign(reinterpret_cast<const char*>(data) + field, stop - field);
            field = stop < end ? stop + 1 : end;
        }
        message.ImageData.assign(data + field, data + end);
        message.Size = static_cast<int32_t>(message.ImageData.size());
        message.Valid = message.ImageData.empty() ? 0 : 1;
        messages.push_back(std::move(message));
        at = end;
    }
    return messages;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TSurroundings& s = Surroundings();
    *s.Box = test::TFakeMps4Box{};
    TMps4DriverEnvironment environment;
    environment.ProtocolFolder = s.VendorFolder;
    environment.Now = [&s] { return s.Clock; };
    environment.MakeTimer = [&s](std::function<void()>) -> std::unique_ptr<TProgenyDriverTimer> {
        auto timer = std::make_unique<TTimer>();
        s.Timer = timer.get();
        return timer;
    };
    environment.Post = [&s](std::function<void()> Work) { s.Queue.push_back(std::move(Work)); };
    {
        TMps4Driver driver(environment);
        driver.OnImage = [](TMps4Driver*, const uint16_t*, double, double, int32_t, int32_t, int32_t) {};
        driver.OnError = [](TMps4Driver*, const std::string&) {};
        driver.StartXray();
        s.RunQueue();
        for (const TMps4Message& message : MessagesOf(data, size)) {
            if (s.Box->Events != nullptr) s.Box->Events->Message(message);
            s.RunQueue();
            s.Clock += 1500;
            if (s.Timer != nullptr && s.Timer->enabled) driver.OnTimer();
            s.RunQueue();
        }
        driver.Stop();
        s.RunQueue();
    }
    s.Queue.clear();
    s.Timer = nullptr;
    return 0;
}
