// The binary and file forms of a list of persistent values.
//
// List payload: int32 count, then per member its uint16 type code and its value form (name,
// payload). File form: the letters "NAME", uint32 version 100, then the root list's value form.
// All little-endian, no padding. Every length is checked against the bytes left when the stream
// knows its size; a connection stream (size -1) is read without those checks and its position is
// never asked, so its own read errors end a truncated read.

#include <cstring>

#include "foundation/values/HvxMemory.h"
#include "foundation/values/PersistentValues.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/Streams.h"

namespace orbenta {

namespace {

constexpr char kFileIdentifier[4] = {'N', 'A', 'M', 'E'};
constexpr uint32_t kFileVersion = 100;

// Lists read from a stream nest by recursion; a stream that nests deeper than any record of the
// system does is refused before it can exhaust the stack (reading, and later freeing, the list).
// Writing refuses the same depth, so that nothing is written that could not be read back.
constexpr int kMaxListNesting = 256;
thread_local int t_readNesting = 0;
thread_local int t_writeNesting = 0;

// The depth counter is passed at run time: a thread-local variable is no constant for a template.
template <class E>
class TNestingGuard {
public:
    TNestingGuard(int& nesting, const char* action) : nesting_(nesting)
    {
        if (nesting_ >= kMaxListNesting)
            throw E(Format("Error %s persistent values: lists nested deeper than %d levels", action, kMaxListNesting));
        ++nesting_;
    }
    ~TNestingGuard() { --nesting_; }
    TNestingGuard(const TNestingGuard&) = delete;
    TNestingGuard& operator=(const TNestingGuard&) = delete;

private:
    int& nesting_;
};

}  // namespace

// --- List payload -----------------------------------------------------------------------------

void TPersistentValues::WritePayload(TStream& stream)
{
    TNestingGuard<EWriteError> nesting(t_writeNesting, "saving");
    Members members;
    {
        std::lock_guard lock(mutex_);
        members = members_.ToVector();
    }
    // An empty slot has no kind and no data to write; the count names only the values written,
    // so the form stays readable.
    std::erase_if(members, [](const IntfPtr<IPersistentValue>& member) { return !member; });
    const auto count = static_cast<int32_t>(members.size());
    stream.WriteBuffer(&count, sizeof count);
    for (const IntfPtr<IPersistentValue>& member : members) {
        const uint16_t code = member->GetValueType();
        stream.WriteBuffer(&code, sizeof code);
        member->SaveToStream(stream);
    }
}

void TPersistentValues::ReadPayload(TStream& stream)
{
    TNestingGuard<EReadError> nesting(t_readNesting, "loading");
    Clear();
    const int64_t left = StreamBytesLeft(stream);
    if (left >= 0 && left < 4) throw EReadError("Error reading persistent values count from stream, count not present");
    int32_t count = 0;
    stream.ReadBuffer(&count, sizeof count);
    // No room is reserved from the count: it is untrusted, and every member must still arrive.
    for (int32_t i = 0; i < count; ++i) {
        uint16_t code = 0;
        stream.ReadBuffer(&code, sizeof code);
        IntfPtr<IPersistentValue> value = PvFactory().CreateValue(code, std::string(), false);
        if (!value) throw EReadError("Error loading persistent value: type of value is undefined");
        value->LoadFromStream(stream);
        AddValue(value.get());
    }
}

// --- File form --------------------------------------------------------------------------------

void TPersistentValues::SaveToFileStream(TStream& stream)
{
    stream.WriteBuffer(kFileIdentifier, sizeof kFileIdentifier);
    const uint32_t version = kFileVersion;
    stream.WriteBuffer(&version, sizeof version);
    SaveToStream(stream);
}

void TPersistentValues::LoadFromFileStream(TStream& stream)
{
    const int64_t left = StreamBytesLeft(stream);
    if (left >= 0 && left < 8) throw EReadError("Stream contains no data");
    char identifier[4];
    stream.ReadBuffer(identifier, sizeof identifier);
    if (std::memcmp(identifier, kFileIdentifier, sizeof identifier) != 0)
        throw EReadError("Invalid fileheader in stream");
    uint32_t version = 0;
    stream.ReadBuffer(&version, sizeof version);
    if (version > kFileVersion)
        throw EReadError(Format("PersistentValues version %d is too new (max=%d)", version, kFileVersion));
    LoadFromStream(stream);
}

// --- Files ------------------------------------------------------------------------------------

void TPersistentValues::LoadFromFile(const std::string& fileName)
{
    // Callers show the message as it is, so it names the file.
    try {
        TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
        // The form is read a few bytes at a time; the buffer saves a system call for each.
        TBufferedReadStream buffered(file);
        LoadFromFileStream(buffered);
    } catch (const Exception& e) {
        throw Exception(e.Message + "\r\n\r\n" + fileName);
    } catch (const std::exception& e) {
        throw Exception(std::string(e.what()) + "\r\n\r\n" + fileName);
    }
}

// Readers and a crash see the old file or the new one, never a part; a failed save leaves the old
// file as it was.
void TPersistentValues::SaveToFile(const std::string& fileName)
{
    WriteFileSafely(fileName, [this](TStream& stream) { SaveToFileStream(stream); });
}

}  // namespace orbenta
