// Test helpers for the field stream: a builder of stored bytes written from the format's tables
// (headers, little-endian values, short strings), a memory stream over such bytes, and a
// recorder of the message dialogs the readers show.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "model/fields/FieldStream.h"
#include "platform/rtl/Streams.h"
#include "platform/win/MessageDialog.h"

namespace orbenta::testing_support {

class TFieldBytes {
public:
    std::vector<uint8_t> Bytes;

    TFieldBytes& U8(uint8_t v)
    {
        Bytes.push_back(v);
        return *this;
    }
    TFieldBytes& I16(int32_t v) { return Raw(uint64_t(uint16_t(v)), 2); }
    TFieldBytes& I32(int64_t v) { return Raw(uint64_t(uint32_t(v)), 4); }
    TFieldBytes& F64(double v)
    {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        return Raw(bits, 8);
    }
    TFieldBytes& Text(const std::string& s)
    {
        Bytes.insert(Bytes.end(), s.begin(), s.end());
        return *this;
    }
    TFieldBytes& Short(const std::string& s) { return U8(uint8_t(s.size())).Text(s); }
    TFieldBytes& Zeros(size_t n)
    {
        Bytes.insert(Bytes.end(), n, 0);
        return *this;
    }
    TFieldBytes& Append(const TFieldBytes& other)
    {
        Bytes.insert(Bytes.end(), other.Bytes.begin(), other.Bytes.end());
        return *this;
    }
    // A header with the size as stored and the table's name of the id.
    TFieldBytes& Header(int32_t storedSize, int16_t id)
    {
        I32(storedSize).I16(id);
        std::string name = GetFldDefName(id);
        name.resize(8, '\0');
        return Text(name);
    }
    // A record: header with the size counting header and payload.
    TFieldBytes& Record(int16_t id, const TFieldBytes& payload)
    {
        return Header(int32_t(14 + payload.Bytes.size()), id).Append(payload);
    }
    // A leaf of the new header mode (size = payload + 14).
    TFieldBytes& Leaf(int16_t id, const TFieldBytes& payload) { return Record(id, payload); }
    // A leaf of the old header mode (size = payload).
    TFieldBytes& OldLeaf(int16_t id, const TFieldBytes& payload)
    {
        return Header(int32_t(payload.Bytes.size()), id).Append(payload);
    }
    size_t Size() const { return Bytes.size(); }

private:
    TFieldBytes& Raw(uint64_t v, int n)
    {
        for (int i = 0; i < n; ++i) Bytes.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
};

inline std::unique_ptr<TMemoryStream> StreamOf(const std::vector<uint8_t>& bytes)
{
    auto stream = std::make_unique<TMemoryStream>();
    if (!bytes.empty()) stream->WriteBuffer(bytes.data(), int64_t(bytes.size()));
    stream->SetPosition(0);
    return stream;
}

inline std::vector<uint8_t> BytesOf(TStream& stream)
{
    auto& memory = static_cast<TMemoryStream&>(stream);
    const auto* p = static_cast<const uint8_t*>(memory.Memory());
    return std::vector<uint8_t>(p, p + memory.Size());
}

// Records every message dialog and answers with Answer.
class TDialogRecorder {
public:
    struct TShown {
        TMsgDlgType Type;
        std::string Text;
    };
    explicit TDialogRecorder(TModalResult Answer = mrOk)
    {
        previous_ = SetMessageDialogProvider([this, Answer](const TMessageDlgRequest& request) {
            Shown.push_back({request.DlgType, request.Text});
            return Answer;
        });
    }
    ~TDialogRecorder() { SetMessageDialogProvider(previous_); }
    TDialogRecorder(const TDialogRecorder&) = delete;
    TDialogRecorder& operator=(const TDialogRecorder&) = delete;

    std::vector<TShown> Shown;

private:
    TMessageDialogProvider previous_;
};

}  // namespace orbenta::testing_support
