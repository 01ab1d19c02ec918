// Feeds arbitrary bytes to the readers of the persistent-values binary forms: every input must end
// in a loaded value or an Exception, never in a crash, a leak or a hang. Whatever loads must write
// itself back, and that form must load again and write the very same bytes.
//
// The first byte chooses the reader: bit 0 clear, the file form of a list (bit 1 set: into a
// sorted list; bit 2 set: from a stream that cannot tell its size, as a connection, where buffers
// grow as the bytes arrive); bit 0 set, one typed value as a connection delivers it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/values/HvxPersistentValuesIntf.h"
#include "foundation/values/PersistentValues.h"
#include "foundation/values/PersistentValuesStream.h"
#include "fuzz/FuzzStreams.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"

using namespace orbenta;
using fuzzing::StreamOf;

namespace {

std::vector<uint8_t> BytesOf(TMemoryStream& stream)
{
    const auto* p = static_cast<const uint8_t*>(stream.Memory());
    return std::vector<uint8_t>(p, p + stream.Size());
}

IntfPtr<IPersistentValues> NewList(bool sorted)
{
    IntfPtr<IPersistentValues> list = PvFactory().CreateValues("");
    if (sorted) Supports<ISortablePersistentValues>(list)->SetSorted(true);
    return list;
}

std::vector<uint8_t> FileForm(IPersistentValues& list)
{
    TMemoryStream out;
    list.SaveToFileStream(out);
    return BytesOf(out);
}

void FuzzFileForm(const uint8_t* data, size_t size, bool sorted, bool unsized)
{
    std::unique_ptr<TMemoryStream> in = StreamOf(data, size);
    fuzzing::TUnsizedStream connection(data, size);
    IntfPtr<IPersistentValues> list = NewList(sorted);
    try {
        list->LoadFromFileStream(unsized ? static_cast<TStream&>(connection) : *in);
    } catch (const Exception&) {
        return;
    }
    const std::vector<uint8_t> written = FileForm(*list);
    // Read back in stream order: a sorted list puts a later duplicate name before an earlier one,
    // so only an unsorted list reproduces the order written.
    std::unique_ptr<TMemoryStream> again = StreamOf(written.data(), written.size());
    IntfPtr<IPersistentValues> reread = NewList(false);
    reread->LoadFromFileStream(*again);
    if (again->Position() != again->Size() || FileForm(*reread) != written) __builtin_trap();
}

std::vector<uint8_t> TypedForm(IPersistentValue* value)
{
    TPersistentValuesStream out(std::make_unique<TMemoryStream>(), 100);
    out.WriteValue(value);
    return BytesOf(static_cast<TMemoryStream&>(out.Stream()));
}

void FuzzTypedValue(const uint8_t* data, size_t size)
{
    TPersistentValuesStream in(StreamOf(data, size), 100);
    IntfPtr<IPersistentValue> value;
    try {
        value = in.ReadValue(in.ReadValType());
    } catch (const Exception&) {
        return;
    }
    const std::vector<uint8_t> written = TypedForm(value.get());
    TPersistentValuesStream again(StreamOf(written.data(), written.size()), 100);
    IntfPtr<IPersistentValue> reread = again.ReadValue(again.ReadValType());
    if (TypedForm(reread.get()) != written) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    if (mode & 1)
        FuzzTypedValue(data + 1, size - 1);
    else
        FuzzFileForm(data + 1, size - 1, (mode & 2) != 0, (mode & 4) != 0);
    return 0;
}
