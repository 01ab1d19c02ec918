// DicomDecode has two signatures. A library file whose path contains "V7" (any case) is called
// with 16 arguments: (1) data, (2) byte count, (3) out pixel block, (4) out int, (5) out row
// step, (6) out size, (7) out samples per pixel, (8) out precision, (9) out original
// precision, (10) out high bit, (11) out int, (12, 13) out fallback pixel sizes, (14, 15) out
// pixel sizes (doubles, micrometres), (16) out date-time. Any other file is called with the 14
// arguments that remain without (8) and (10). Both are declared here as one C function with
// pointer-sized parameters 3..16: an implementation asks DicomDecodeIsV7() which layout the
// caller used and must not touch p15/p16 otherwise.
#pragma once

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/imglib/src/ImgLibCommon.h"

#define OB_DICOM_DECODE_PARAMETERS                                                                 \
    [[maybe_unused]] const void *data, [[maybe_unused]] int byteCount, [[maybe_unused]] void *p3, [[maybe_unused]] void *p4, \
        [[maybe_unused]] void *p5, [[maybe_unused]] void *p6, [[maybe_unused]] void *p7, [[maybe_unused]] void *p8, \
        [[maybe_unused]] void *p9, [[maybe_unused]] void *p10, [[maybe_unused]] void *p11, [[maybe_unused]] void *p12, \
        [[maybe_unused]] void *p13, [[maybe_unused]] void *p14, [[maybe_unused]] void *p15, [[maybe_unused]] void *p16

namespace orbenta::imglib {

// True when this library file's path contains "V7" in any case: the binding then calls the
// 16-argument form.
inline bool DicomDecodeIsV7()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&DicomDecodeIsV7), &info) == 0 || info.dli_fname == nullptr) return false;
    std::string path = info.dli_fname;
    // A program loads the library through its checked open file ("/proc/self/fd/N", kept open
    // while the library is loaded): the library's own path is the file behind it.
    if (path.starts_with("/proc/self/fd/")) {
        char target[4096];
        const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
        if (length > 0) path.assign(target, static_cast<size_t>(length));
    }
    std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return path.find("V7") != std::string::npos;
}

}  // namespace orbenta::imglib
