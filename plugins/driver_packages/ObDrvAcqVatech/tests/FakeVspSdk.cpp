// The stand-in for the VSP scanner library: the entry points by their names, calling back from a
// thread of its own as the real library does. Opening reports the statuses waiting and ready;
// each request of the buffered list delivers one entry; a requested image is a 9 x 6 picture (45 x 30 for Cruxell),
// bottom row first, whose samples grow in reading order of the upright picture. Every call's name
// and argument is appended to the file named by OB_FAKE_VSP_LOG. Built as the Cruxell library
// (FAKE_VSP_RING_INDEX), the buffered image is asked for by its ring slot + 1.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct TCallbacks {
    void (*Status)(int32_t);
    void (*ImageReceived)(const void*);
    void (*ImageList)(const void*);
    void (*ImageListWithName)(const void*);
    void (*Progress)(int32_t);
    void (*TwainScan)(const char*);
    void (*TwainCancel)();
};

std::mutex lock;
TCallbacks callbacks{};
std::thread worker;

void Log(const std::string& Line)
{
    if (const char* file = std::getenv("OB_FAKE_VSP_LOG")) std::ofstream(file, std::ios::app) << Line << '\n';
}

void Join()
{
    if (worker.joinable()) worker.join();
}

// Runs Work on the library's own thread, after the one before it.
template <class F>
void OnThread(F Work)
{
    Join();
    worker = std::thread([Work] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const std::lock_guard<std::mutex> guard(lock);
        Work();
    });
}

#ifdef FAKE_VSP_RING_INDEX
// A plate large enough for the program's thumbnails.
constexpr int32_t kWidth = 45, kHeight = 30, kStep = 48;
constexpr int32_t kBufferedIndex = 1;
#else
constexpr int32_t kWidth = 9, kHeight = 6, kStep = 1000;
constexpr int32_t kBufferedIndex = 0;
#endif

}  // namespace

FAKE_EXPORT int32_t open_scanner_sdk(int32_t, const void*, const char16_t*) { return 0; }

FAKE_EXPORT int32_t open_scanner_sdk2(int32_t Param, const void* Table, const char16_t*)
{
    Log("open_scanner_sdk2 " + std::to_string(Param));
    if (Table == nullptr) return 0;
    std::memcpy(&callbacks, Table, sizeof(callbacks));
    OnThread([] {
        callbacks.Status(1);
        callbacks.Status(2);
    });
    return 1;
}

FAKE_EXPORT int32_t close_scanner_sdk()
{
    Join();
    Log("close_scanner_sdk");
    const std::lock_guard<std::mutex> guard(lock);
    callbacks = {};
    return 1;
}

FAKE_EXPORT int32_t request_image_list()
{
    Log("request_image_list");
    OnThread([] {
        std::vector<uint8_t> record(32008, 0);
        const int32_t count = 1;
        std::memcpy(record.data(), &count, 4);
        const double time = 46000.5;  // 2025-12-09 12:00
        std::memcpy(record.data() + 8, &time, 8);
        record[4008] = 1;
        std::memcpy(record.data() + 4508, "Fake", 4);
        record[31508] = 1;
        if (callbacks.ImageList) callbacks.ImageList(record.data());
    });
    return 1;
}

FAKE_EXPORT int32_t request_image_list_with_name() { return request_image_list(); }

FAKE_EXPORT int32_t request_image(int32_t Index)
{
    Log("request_image " + std::to_string(Index));
    if (Index != kBufferedIndex) return 0;
    OnThread([] {
        std::vector<uint16_t> pixels(size_t(kWidth) * kHeight);
        // Bottom row first: row r of the buffer is row kHeight - 1 - r of the picture.
        for (int32_t r = 0; r < kHeight; ++r)
            for (int32_t x = 0; x < kWidth; ++x)
                pixels[size_t(r) * kWidth + size_t(x)] = uint16_t(kStep * ((kHeight - 1 - r) * kWidth + x));
        uint8_t record[12 + sizeof(void*)] = {};
        record[3] = 0;
        std::memcpy(record + 4, &kWidth, 4);
        std::memcpy(record + 8, &kHeight, 4);
        const uint16_t* address = pixels.data();
        std::memcpy(record + 12, &address, sizeof(address));
        callbacks.Status(4);
        for (int32_t p = 50; p <= 100; p += 50) callbacks.Progress(p);
        callbacks.ImageReceived(record);
        callbacks.Status(2);
    });
    return 1;
}

FAKE_EXPORT int32_t get_scan_progress() { return 0; }
FAKE_EXPORT int32_t get_scanner_status() { return 2; }
FAKE_EXPORT uint8_t get_resolution() { return 0; }
FAKE_EXPORT int32_t show_option_dlg(int32_t) { return 1; }
FAKE_EXPORT int32_t show_image_list_dlg(int32_t) { return 1; }
FAKE_EXPORT int32_t show_twain_main_dlg(int32_t) { return 1; }
FAKE_EXPORT int32_t set_acquire_after_scan(int32_t) { return 1; }
FAKE_EXPORT int32_t get_scanner_information(uint8_t* Buffer)
{
    std::memset(Buffer, 0, 100);
    return 1;
}
FAKE_EXPORT int32_t delete_all_image_of_scanner() { return 1; }

#ifndef FAKE_VSP_WITHOUT_PATIENT_NAME
FAKE_EXPORT int32_t set_patient_name(const char* Name)
{
    Log(std::string("set_patient_name ") + (Name != nullptr ? Name : ""));
    return 1;
}
#endif

// The thread ends before the library goes.
__attribute__((destructor)) static void Unloading() { Join(); }
