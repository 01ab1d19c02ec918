// How much a step raises the process's resident memory at its peak: the kernel's high-water mark
// is reset to the current size first (/proc/self/clear_refs), then read after the step.
#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>

namespace orbenta::testing {

// A "Vm...:" line of /proc/self/status in bytes, -1 when absent.
inline int64_t ProcessStatusBytes(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0) return std::stoll(line.substr(field.size() + 1)) * 1024;
    return -1;
}

// Bytes by which the peak resident size exceeded the size before step; -1 when the high-water
// mark cannot be reset.
inline int64_t PeakMemoryGrowth(const std::function<void()>& step)
{
    {
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5";
        if (!reset.flush()) return -1;
    }
    const int64_t before = ProcessStatusBytes("VmRSS");
    step();
    return ProcessStatusBytes("VmHWM") - before;
}

}  // namespace orbenta::testing
