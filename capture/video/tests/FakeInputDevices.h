// A fake of the system's input devices for the camera-button tests: a sysfs input class in a
// temporary folder, and FIFOs as the device nodes into which a test writes input events.
#pragma once

#include <fcntl.h>
#include <linux/input.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "capture/video/GrabberButton.h"
#include "platform/tests/TestSupport.h"

namespace orbenta::videotest {

namespace fs = std::filesystem;

// A sysfs input class in a temporary folder and a device folder beside it.
class TFakeInput {
public:
    TFakeInput()
    {
        fs::create_directories(InputClass());
        fs::create_directories(DeviceFolder());
    }
    std::string InputClass() const { return folder.PathOf("class"); }
    std::string DeviceFolder() const { return folder.PathOf("dev"); }
    TGrabberButtonPlaces Places() const { return {InputClass(), DeviceFolder()}; }

    // Event node Number named Name, with the key codes Keys set in its bitmap.
    void Add(int Number, const std::string& Name, const std::vector<unsigned>& Keys, const char* Vendor = "046d",
             const char* Product = "c21d")
    {
        const fs::path device = fs::path(InputClass()) / ("event" + std::to_string(Number)) / "device";
        fs::create_directories(device / "id");
        fs::create_directories(device / "capabilities");
        Write(device / "name", Name);
        Write(device / "id" / "vendor", Vendor);
        Write(device / "id" / "product", Product);
        // Words of 64 bits, the highest first, as sysfs writes them.
        std::vector<unsigned long> words(12, 0);
        for (unsigned key : Keys) words[key / 64] |= 1ul << (key % 64);
        while (words.size() > 1 && words.back() == 0) words.pop_back();
        std::string bitmap;
        for (auto word = words.rbegin(); word != words.rend(); ++word) {
            char text[20];
            std::snprintf(text, sizeof text, "%lx", *word);
            bitmap += (bitmap.empty() ? "" : " ") + std::string(text);
        }
        Write(device / "capabilities" / "key", bitmap);
    }
    // The device node of event Number as a FIFO that the test writes events into.
    std::string AddNode(int Number) const
    {
        const std::string path = (fs::path(DeviceFolder()) / ("event" + std::to_string(Number))).string();
        EXPECT_EQ(0, mkfifo(path.c_str(), 0600));
        return path;
    }

private:
    static void Write(const fs::path& Path, const std::string& Text) { std::ofstream(Path) << Text << "\n"; }
    testing_support::TTempFolder folder{"input"};
};

// Writes input events at given times (ms) into a FIFO.
class TEventWriter {
public:
    // Opened for reading too, so that the node has a writer before the button reads and never
    // blocks (a FIFO without a writer reads as a closed device).
    explicit TEventWriter(const std::string& Path) : fd_(open(Path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC))
    {
        EXPECT_GE(fd_, 0);
    }
    ~TEventWriter() { Close(); }
    void Close()
    {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }
    void Event(int64_t Ms, uint16_t Type, uint16_t Code, int32_t Value)
    {
        input_event event{};
        event.input_event_sec = Ms / 1000;
        event.input_event_usec = (Ms % 1000) * 1000;
        event.type = Type;
        event.code = Code;
        event.value = Value;
        ASSERT_EQ(static_cast<ssize_t>(sizeof event), write(fd_, &event, sizeof event));
    }
    // A key report: the key event and its sync.
    void Key(int64_t Ms, uint16_t Code, int32_t Value)
    {
        Event(Ms, EV_KEY, Code, Value);
        Event(Ms, EV_SYN, SYN_REPORT, 0);
    }

private:
    int fd_;
};

}  // namespace orbenta::videotest
