// The fuzz input as a received value list (the file form of a persistent-values list), and the
// quiet program the record readers expect: message boxes answered at once, the data model's
// version set as a program sets it at start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/values/HvxPersistentValuesIntf.h"
#include "foundation/values/PersistentValuesClass.h"
#include "platform/rtl/Streams.h"
#include "platform/win/MessageDialog.h"

namespace orbenta::fuzzing {

// Once per run, before the first input.
inline void QuietRecordReaders()
{
    static const bool ready = [] {
        SetMessageDialogProvider([](const TMessageDlgRequest&) { return mrOk; });
        SetProgramDataVersion(1, 101);
        return true;
    }();
    (void)ready;
}

// The list the bytes hold; raises the reader's Exception for bytes that are not one.
inline IntfPtr<IPersistentValues> ValuesOf(const uint8_t* data, size_t size, const std::string& name = {})
{
    TMemoryStream in;
    if (size > 0) in.WriteBuffer(data, int64_t(size));
    in.SetPosition(0);
    IntfPtr<IPersistentValues> list = PvFactory().CreateValues(name);
    list->LoadFromFileStream(in);
    return list;
}

}  // namespace orbenta::fuzzing
