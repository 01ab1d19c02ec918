// Feeds arbitrary bytes to the BSON reader as a stored analysis cache: every input must read or
// fail with one of our errors, never crash, leak, hang or allocate beyond its bytes. What the
// handlers read is written again by the writer and must read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cloud/documents/BsonDocument.h"
#include "cloud/documents/DocumentErrors.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"

using namespace orbenta;

namespace {

// One element read by a handler: its name, type and value (doubles as their bits), or a nested
// list for documents and arrays.
struct TFuzzBsonElement {
    std::string Name;
    uint8_t Type = 0;
    std::string Text;
    int64_t Number = 0;
    std::vector<TFuzzBsonElement> Children;

    bool operator==(const TFuzzBsonElement&) const = default;
};

TBsonElementHandler FuzzBsonCollect(std::vector<TFuzzBsonElement>& Out)
{
    return [&Out](IBsonDocumentReader& r, const std::string& name, TObject*, uint8_t type) {
        TFuzzBsonElement e{name, type, {}, 0, {}};
        switch (type) {
        case BsonTypes::Double: {
            const double d = r.ReadDouble(name);
            std::memcpy(&e.Number, &d, sizeof d);
            break;
        }
        case BsonTypes::String: e.Text = r.ReadString(name, type); break;
        case BsonTypes::Boolean: e.Number = r.ReadBoolean(name, type) ? 1 : 0; break;
        case BsonTypes::Int64: e.Number = r.ReadInt64(name, type); break;
        case BsonTypes::Document: r.ReadDocument(name, type, nullptr, FuzzBsonCollect(e.Children)); break;
        case BsonTypes::Array: r.ReadArray(name, type, nullptr, FuzzBsonCollect(e.Children)); break;
        default: return;  // left for the reader to pass over; the date-time too, which we never write
        }
        Out.push_back(std::move(e));
    };
}

TBsonDocumentHandler FuzzBsonWrite(const std::vector<TFuzzBsonElement>& Elements)
{
    return [&Elements](IBsonDocumentWriter& w, TObject*) {
        for (const auto& e : Elements) {
            switch (e.Type) {
            case BsonTypes::Double: {
                double d = 0;
                std::memcpy(&d, &e.Number, sizeof d);
                w.WriteDouble(e.Name, d);
                break;
            }
            case BsonTypes::String: w.WriteString(e.Name, e.Text); break;
            case BsonTypes::Boolean: w.WriteBoolean(e.Name, e.Number != 0); break;
            case BsonTypes::Int64: w.WriteInt64(e.Name, e.Number); break;
            case BsonTypes::Document: w.WriteDocument(e.Name, nullptr, FuzzBsonWrite(e.Children)); break;
            case BsonTypes::Array: w.WriteArray(e.Name, nullptr, FuzzBsonWrite(e.Children)); break;
            default: break;
            }
        }
    };
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte says whether the reader gets the input's end as its limit.
    if (size == 0) return 0;
    TMemoryStream input;
    input.WriteBuffer(data + 1, static_cast<int64_t>(size - 1));
    input.SetPosition(0);
    std::vector<TFuzzBsonElement> read;
    try {
        TBsonDocumentReader reader(input, "root", nullptr, FuzzBsonCollect(read), (data[0] & 1) ? input.Size() : -1);
        reader.ReadElements();
    } catch (const Exception&) {
        return 0;
    }
    // Passing everything over must end in a document read or one of our errors too.
    input.SetPosition(0);
    try {
        TBsonDocumentReader(input, "root", nullptr, {}).ReadElements();
    } catch (const Exception&) {
    }

    TMemoryStream written;
    TBsonDocumentWriter(written, nullptr, FuzzBsonWrite(read)).WriteDocument();
    written.SetPosition(0);
    std::vector<TFuzzBsonElement> again;
    TBsonDocumentReader(written, "root", nullptr, FuzzBsonCollect(again), written.Size()).ReadElements();
    if (again != read) std::abort();
    return 0;
}
