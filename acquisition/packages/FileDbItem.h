// One plain file as the program lists it: a file of a patient's folder (with the lines of its
// notes) or a file of the direct import folder (with its failed mark and which file the name
// held).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/DateTime.h"

namespace orbenta {

struct TFileDbItem {
    std::string Name;                // the file name
    std::vector<std::string> Notes;  // the lines of its companion file
    std::string Path;                // the full path
    TDateTime DateTime = 0;          // last write, local time; 0 when unknown
    int64_t Size = 0;
    int32_t Kind = 0;                // MediaFileKind of the name
    bool Failed = false;             // the direct import could not take it; later imports skip it
    // Which file the name held when it was listed, or when it was read since: only that file is
    // deleted.
    dev_t Device = 0;
    ino_t Inode = 0;
};

}  // namespace orbenta
