// Helpers of the codec tests: a scratch folder, running the independent command-line tools
// (without a shell) and reading their PNM output, and synthetic test images.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/tests/TestSupport.h"

extern char** environ;

namespace orbenta::testing {

// A fresh folder for a codec test's files, removed with everything in it.
class TScratchDir : public testing_support::TTempFolder {
public:
    TScratchDir() : TTempFolder("codec") {}
    std::string File(const std::string& name) const { return PathOf(name); }
};

// Runs a program found on PATH with the arguments, its output going to /dev/null; the exit code,
// or -1 when it could not run.
inline int RunTool(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 01 /*O_WRONLY*/, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 01, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool ToolExists(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

inline std::vector<uint8_t> ReadBytes(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& file, const void* data, size_t size)
{
    std::ofstream out(file, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// A PGM (P5, or P2 in text) or PPM (P6, or P3) image: samples top row first, RGB order, 16-bit
// samples big-endian in a binary file and native here.
struct TPnm {
    int Width = 0;
    int Height = 0;
    int Channels = 0;
    int MaxValue = 0;
    std::vector<uint16_t> Samples;
    uint16_t At(int x, int y, int c) const { return Samples[(static_cast<size_t>(y) * Width + x) * Channels + c]; }
};

inline TPnm ReadPnm(const std::string& file)
{
    const std::vector<uint8_t> bytes = ReadBytes(file);
    size_t pos = 0;
    auto token = [&]() {
        while (pos < bytes.size()) {
            if (bytes[pos] == '#') {
                while (pos < bytes.size() && bytes[pos] != '\n') ++pos;
            } else if (std::isspace(bytes[pos])) {
                ++pos;
            } else {
                break;
            }
        }
        std::string t;
        while (pos < bytes.size() && !std::isspace(bytes[pos])) t += static_cast<char>(bytes[pos++]);
        return t;
    };
    TPnm pnm;
    const std::string magic = token();
    if (magic != "P5" && magic != "P6" && magic != "P2" && magic != "P3") throw std::runtime_error("not a PNM: " + file);
    pnm.Channels = magic == "P5" || magic == "P2" ? 1 : 3;
    pnm.Width = std::stoi(token());
    pnm.Height = std::stoi(token());
    pnm.MaxValue = std::stoi(token());
    const size_t count = static_cast<size_t>(pnm.Width) * pnm.Height * pnm.Channels;
    if (magic == "P2" || magic == "P3") {
        pnm.Samples.resize(count);
        for (size_t i = 0; i < count; ++i) pnm.Samples[i] = static_cast<uint16_t>(std::stoi(token()));
        return pnm;
    }
    ++pos;  // the single white-space byte before the samples
    const int sampleBytes = pnm.MaxValue > 255 ? 2 : 1;
    if (bytes.size() < pos + count * sampleBytes) throw std::runtime_error("short PNM: " + file);
    pnm.Samples.resize(count);
    for (size_t i = 0; i < count; ++i) {
        pnm.Samples[i] = sampleBytes == 2 ? static_cast<uint16_t>(bytes[pos + 2 * i] << 8 | bytes[pos + 2 * i + 1])
                                          : bytes[pos + i];
    }
    return pnm;
}

inline void WritePnm(const std::string& file, int width, int height, int channels, int maxValue,
                     const std::vector<uint16_t>& samples)
{
    std::string header = std::string(channels == 1 ? "P5" : "P6") + "\n" + std::to_string(width) + " " +
                         std::to_string(height) + "\n" + std::to_string(maxValue) + "\n";
    std::vector<uint8_t> bytes(header.begin(), header.end());
    for (uint16_t s : samples) {
        if (maxValue > 255) bytes.push_back(static_cast<uint8_t>(s >> 8));
        bytes.push_back(static_cast<uint8_t>(s));
    }
    WriteBytes(file, bytes.data(), bytes.size());
}

// A JPEG file whose scan data ends early: the entropy-coded data after the first start-of-scan
// header is cut to `keep` of its length and the end-of-image marker follows at once, as in a
// file whose transfer broke off. djpeg reports "premature end of data segment" for it.
inline std::vector<uint8_t> CutScanData(const std::vector<uint8_t>& jpeg, double keep = 0.5)
{
    size_t pos = 2;
    while (pos + 4 <= jpeg.size() && !(jpeg[pos] == 0xFF && jpeg[pos + 1] == 0xDA)) {
        pos += 2 + (static_cast<size_t>(jpeg[pos + 2]) << 8 | jpeg[pos + 3]);  // the next marker segment
    }
    if (pos + 4 > jpeg.size()) throw std::runtime_error("no start-of-scan marker");
    const size_t scan = pos + 2 + (static_cast<size_t>(jpeg[pos + 2]) << 8 | jpeg[pos + 3]);
    const size_t end = jpeg.size() - 2;  // the end-of-image marker
    std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(scan + (end - scan) * keep));
    if (cut.back() == 0xFF) cut.pop_back();  // no half marker before the end-of-image marker
    cut.push_back(0xFF);
    cut.push_back(0xD9);
    return cut;
}

// Smooth gradients with some noise: compressible like a photograph, with detail for the coders.
inline std::vector<uint16_t> SyntheticSamples(int width, int height, int channels, int maxValue, unsigned seed = 7)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> noise(-maxValue / 64 - 1, maxValue / 64 + 1);
    std::vector<uint16_t> s(static_cast<size_t>(width) * height * channels);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                const double base = (static_cast<double>(x) / width * (c + 1) + static_cast<double>(y) / height) / (c + 2);
                int v = static_cast<int>(base * maxValue) + noise(rng);
                v = v < 0 ? 0 : (v > maxValue ? maxValue : v);
                s[(static_cast<size_t>(y) * width + x) * channels + c] = static_cast<uint16_t>(v);
            }
        }
    }
    return s;
}

}  // namespace orbenta::testing
