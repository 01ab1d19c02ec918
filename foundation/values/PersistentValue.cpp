/*
 * Implements conversion between kinds of named values and their binary stream form. Assign and
 * LoadFromStream in the base handle the name, then pass control to the kind's AssignValue or
 * ReadPayload; SaveToStream does the same with WritePayload. AssignValue picks its conversion by
 * the source's type code and mostly ends in SetValue, which marks the value modified only when it
 * changes, while the payload readers set the fields directly and leave that flag alone. Reading
 * and writing have to stay mirror images, field by field, because the stream carries no type code
 * here to check against. The memory and handle kinds also manage a block, so their order of
 * release, allocation and locking matters.
 */
#include "foundation/values/PersistentValue.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include "foundation/values/HvxMemory.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/RtlMath.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

// WriteFixed and ReadFixed copy values byte for byte, so the stream's byte order is that of the
// machine.
static_assert(std::endian::native == std::endian::little, "payloads are read and written in place");
// These structures go to the stream as a whole. Padding between fields would change the stream
// form and put undefined bytes into it, so the sizes must equal the sum of the fields: 8 for a
// point, 16 for the other two.
static_assert(sizeof(TPoint) == 8 && sizeof(TRect) == 16 && sizeof(TDPoint) == 16, "payload layouts");

namespace {

// A stream that ends inside a fixed-size payload is a read error ("Stream read error"), as for the
// length fields: a truncated file must not load as valid data with zeros in place of its end.
template <class T>
T ReadFixed(TStream& stream)
{
    // Reading into a local buffer first means that a failed read throws before the caller's
    // assignment, so the held value stays as it was.
    uint8_t bytes[sizeof(T)];
    stream.ReadBuffer(bytes, sizeof(T));
    T value;
    // Copying instead of casting the buffer avoids alignment and aliasing trouble, since a byte
    // array need not be aligned for T.
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

// T must be trivially copyable and free of padding, because its memory image is the stream form.
template <class T>
void WriteFixed(TStream& stream, const T& value)
{
    stream.WriteBuffer(&value, sizeof(T));
}

// Length fields are read strictly: a stream that ends inside one is a read error.
int32_t ReadLength(TStream& stream)
{
    // Takes the same 4 bytes as ReadFixed of an int32_t. The sign is not checked here: the handle
    // reader rejects negative sizes itself, and the memory reader uses the number as a class code.
    int32_t value = 0;
    stream.ReadBuffer(&value, sizeof value);
    return value;
}

// A text read as a signed 32-bit decimal number, 0 when it is not one. The runtime's integer
// reading would also take "$" and "0x" hexadecimal, which this conversion does not.
int32_t DecimalTextToInt(std::string_view text)
{
    // Only leading blanks are skipped: " 12" gives 12, but "12 " fails the digit check below and
    // gives 0.
    size_t i = text.find_first_not_of(' ');
    if (i == std::string_view::npos) return 0;
    if (text[i] == '+' || text[i] == '-') ++i;
    // A lone sign has no digits. The loop below would run zero times and let it through.
    if (i == text.size()) return 0;
    for (size_t k = i; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9') return 0;
    // Only blanks, one sign and digits can get here, so what is left to fail is the range:
    // "2147483648" is one too large for a signed 32-bit number and gives 0.
    return StrToIntDef(text, 0);
}

// The source comes first in the message, the target second. Being noreturn, it lets the default
// branches of the conversions end without a return.
[[noreturn]] void AssignError(IPersistentValue* source, IPersistentValue* target)
{
    throw Exception(Format("Unable to assign a '%s' to a '%s' value", source->TypeName(), target->TypeName()));
}

// The typed interface of a source whose type code was matched.
template <class I>
IntfPtr<I> SourceAs(IPersistentValue* source, IPersistentValue* target)
{
    // A type code is only a number the source reports. A source that reports the code but does not
    // offer the interface ends in the same error as a wrong kind, instead of a null pointer being
    // used.
    IntfPtr<I> typed = Supports<I>(static_cast<IInterface*>(source));
    if (!typed) AssignError(source, target);
    return typed;
}

// Whether the caller's reference is the only one (the count after an own add and release is 1).
bool IsSoleReference(IInterface* object)
{
    // The caller must hold a reference of its own; otherwise the release would drop the count to
    // zero and destroy the object. The answer holds only as long as no other thread takes or drops
    // a reference.
    object->_AddRef();
    return object->_Release() == 1;
}

constexpr const char* kHandleInvalid = "Could not write persistent handle to stream: handle should be valid";
constexpr const char* kHandleLock = "Could not lock handle of persistent handle";

}  // namespace

namespace persistent_value_detail {

bool SameDPoint(const TDPoint& held, const TDPoint& value)
{
    // Both coordinates have to match before SetValue skips the store; a change in either one
    // replaces the whole point and marks it modified.
    return SameValue(held.X, value.X) && SameValue(held.Y, value.Y);
}

}  // namespace persistent_value_detail

// --- TPersistentValue -------------------------------------------------------------------------

HRESULT TPersistentValue::QueryInterface(const TGUID& iid, void** obj)
{
    return QueryInterfaceOf<IPersistentValue>(this, iid, obj);
}

// The null check comes first so that the AssignValue overrides can use the source without testing
// it. TypeName is the target's own, so the message names the kind that was to receive the value.
void TPersistentValue::Assign(IPersistentValue* source, bool copyName)
{
    if (source == nullptr)
        throw Exception(Format("Unable to assign a '%s' to a '%s' value", "nil", TypeName()));
    if (copyName) name_ = source->GetName();
    AssignValue(source);
}

void TPersistentValue::LoadFromStream(TStream& stream)
{
    // The name must be read before the payload, in the order SaveToStream writes them; swapped,
    // the payload reader would take the bytes of the name as its value.
    AsStreamRead([&] {
        name_ = ReadStreamString(stream);
        ReadPayload(stream);
    });
}

void TPersistentValue::SaveToStream(TStream& stream)
{
    WriteStreamString(stream, name_);
    WritePayload(stream);
    // Reached only when both writes succeeded; an exception from either leaves the flag as it was,
    // so the change still counts as unsaved.
    modified_ = false;
}

void TPersistentValue::RaiseAssignError(IPersistentValue* source) { AssignError(source, this); }

// --- String -----------------------------------------------------------------------------------

int32_t TPersistentString::GetDataSize()
{
    // The text is held as UTF-8, so with that code page its length is already the answer.
    // Otherwise it has to be converted to be counted: "é" is 2 bytes in UTF-8 but 1 in code page
    // 1252.
    if (AnsiCodePage() == CodePageUtf8) return static_cast<int32_t>(value_.size());
    return static_cast<int32_t>(Utf8ToAnsi(value_).size());
}

// The one kind that takes a source of whatever type, since it asks only for the text form. A
// boolean gives "true", a point "(3,4)", and a handle, which has no text form, an empty string.
void TPersistentString::AssignValue(IPersistentValue* source) { SetValue(source->GetAsString()); }
void TPersistentString::ReadPayload(TStream& stream) { value_ = ReadStreamString(stream); }
void TPersistentString::WritePayload(TStream& stream) { WriteStreamString(stream, value_); }

// --- Integer ----------------------------------------------------------------------------------

std::string TPersistentInteger::GetAsString() { return IntToStr(value_); }

void TPersistentInteger::AssignValue(IPersistentValue* source)
{
    switch (source->GetValueType()) {
    case VALTYPE_INTEGER: SetValue(SourceAs<IPersistentInteger>(source, this)->GetValue()); return;
    // Text that is not a number is no error here: "abc" assigned to a held 7 stores 0 and marks
    // the value modified.
    case VALTYPE_STRING: SetValue(DecimalTextToInt(source->GetAsString())); return;
    default: RaiseAssignError(source);
    }
}

void TPersistentInteger::ReadPayload(TStream& stream) { value_ = ReadFixed<int32_t>(stream); }
void TPersistentInteger::WritePayload(TStream& stream) { WriteFixed(stream, value_); }

// --- Boolean ----------------------------------------------------------------------------------

HRESULT TPersistentBoolean::QueryInterface(const TGUID& iid, void** obj)
{
    return QueryInterfaceOf<IPersistentBoolean, IPersistentValue>(this, iid, obj);
}

void TPersistentBoolean::SetValue(bool value)
{
    const uint8_t byte = value ? 1 : 0;
    // Compares bytes, not truth values. A byte 5 read from a stream already counts as true, yet
    // SetValue(true) replaces it with 1 and sets Modified.
    if (value_ == byte) return;
    value_ = byte;
    modified_ = true;
}

void TPersistentBoolean::AssignValue(IPersistentValue* source)
{
    switch (source->GetValueType()) {
    case VALTYPE_BOOLEAN: SetValue(SourceAs<IPersistentBoolean>(source, this)->GetValue()); return;
    // Only "1" is true: the text form of a true boolean ("true") is not.
    case VALTYPE_STRING: SetValue(source->GetAsString() == "1"); return;
    default: RaiseAssignError(source);
    }
}

// The byte is kept as read, without reducing it to 0 or 1, so that saving gives back the same
// byte.
void TPersistentBoolean::ReadPayload(TStream& stream) { value_ = ReadFixed<uint8_t>(stream); }
void TPersistentBoolean::WritePayload(TStream& stream) { WriteFixed(stream, value_); }

// --- DateTime ---------------------------------------------------------------------------------

std::string TPersistentDateTime::GetAsString() { return FormatDateTime("c", value_); }

void TPersistentDateTime::AssignValue(IPersistentValue* source)
{
    switch (source->GetValueType()) {
    // SetValue compares with SameFloat, so a source holding NaN leaves this value and its Modified
    // flag untouched.
    case VALTYPE_DATETIME: SetValue(SourceAs<IPersistentDateTime>(source, this)->GetValue()); return;
    case VALTYPE_STRING: SetValue(StrToDateTime(source->GetAsString())); return;
    default: RaiseAssignError(source);
    }
}

void TPersistentDateTime::ReadPayload(TStream& stream) { value_ = ReadFixed<double>(stream); }
void TPersistentDateTime::WritePayload(TStream& stream) { WriteFixed(stream, value_); }

// --- Double -----------------------------------------------------------------------------------

std::string TPersistentDouble::GetAsString() { return FloatToStr(value_); }

void TPersistentDouble::AssignValue(IPersistentValue* source)
{
    switch (source->GetValueType()) {
    case VALTYPE_DOUBLE: SetValue(SourceAs<IPersistentDouble>(source, this)->GetValue()); return;
    case VALTYPE_STRING: SetValue(StrToFloat(source->GetAsString())); return;
    default: RaiseAssignError(source);
    }
}

void TPersistentDouble::ReadPayload(TStream& stream) { value_ = ReadFixed<double>(stream); }
void TPersistentDouble::WritePayload(TStream& stream) { WriteFixed(stream, value_); }

// --- Memory -----------------------------------------------------------------------------------

HRESULT TPersistentMemory::QueryInterface(const TGUID& iid, void** obj)
{
    return QueryInterfaceOf<IPersistentMemory, IPersistentValue>(this, iid, obj);
}

// The 4 bytes are the memory class that WritePayload puts before the block; without a block that
// field is the whole payload.
int32_t TPersistentMemory::GetDataSize() { return memory_ ? memory_->GetStreamSize() + 4 : 4; }

std::string TPersistentMemory::GetAsString()
{
    // A block can exist without data, so both are tested; such a block reads as "nil", just like
    // no block.
    if (memory_ && memory_->GetData() != nullptr) return Format("{%d bytes}", memory_->GetSize());
    return "nil";
}

void TPersistentMemory::AssignValue(IPersistentValue* source)
{
    // Assigning a value to itself would only replace its block with a clone of the same content.
    if (source == static_cast<IPersistentValue*>(this)) return;
    if (source->GetValueType() != VALTYPE_MEMORY) RaiseAssignError(source);
    IntfPtr<IHvxMemory> block = SourceAs<IPersistentMemory>(source, this)->GetMemory();
    // The clone keeps the two values independent, so later changes to one block do not show in the
    // other. A source without a block clears this value's block too.
    memory_ = block ? block->Clone() : IntfPtr<IHvxMemory>();
}

void TPersistentMemory::ReadPayload(TStream& stream)
{
    // Moving instead of copying matters twice: the local pointer does not add a reference, which
    // would make the sole-reference test below fail every time, and memory_ is empty if a read
    // throws, so a half-read block is not kept.
    IntfPtr<IHvxMemory> block = std::move(memory_);
    const int32_t memoryClass = ReadLength(stream);
    // A block of the same class that no one else holds is read into again (an image buffer then
    // keeps its rows when format and size match); a shared one is left to its other holders.
    if (!block || block->GetMemoryClass() != memoryClass || !IsSoleReference(block.get()))
        block = PvFactory().CreateMemory(memoryClass);
    // Without a block from the factory nothing more is read, and memory_ stays empty from the move
    // above. This matches WritePayload, which writes only the class code when there is no block.
    if (!block) return;
    block->ReadFromStream(stream);
    memory_ = block;
}

void TPersistentMemory::WritePayload(TStream& stream)
{
    if (!memory_) {
        // The explicit int32_t fixes the field at the 4 bytes ReadLength takes, whatever type the
        // constant has.
        WriteFixed<int32_t>(stream, HvxMemoryClassNone);
        return;
    }
    WriteFixed<int32_t>(stream, memory_->GetMemoryClass());
    memory_->WriteToStream(stream);
}

// --- Guid -------------------------------------------------------------------------------------

void TPersistentGuid::AssignValue(IPersistentValue* source)
{
    switch (source->GetValueType()) {
    case VALTYPE_GUID: SetValue(SourceAs<IPersistentGuid>(source, this)->GetValue()); return;
    case VALTYPE_STRING: SetValue(TGUID::Parse(source->GetAsString())); return;
    default: RaiseAssignError(source);
    }
}

void TPersistentGuid::ReadPayload(TStream& stream)
{
    // The bytes go through FromBytes, and through ToBytes when written, so the stream form does
    // not depend on how TGUID lays out its fields in memory.
    const auto bytes = ReadFixed<std::array<uint8_t, 16>>(stream);
    value_ = TGUID::FromBytes(bytes.data());
}

void TPersistentGuid::WritePayload(TStream& stream) { WriteFixed(stream, value_.ToBytes()); }

// --- Cardinal ---------------------------------------------------------------------------------

std::string TPersistentCardinal::GetAsString() { return std::to_string(value_); }

void TPersistentCardinal::AssignValue(IPersistentValue* source)
{
    switch (source->GetValueType()) {
    case VALTYPE_CARDINAL: SetValue(SourceAs<IPersistentCardinal>(source, this)->GetValue()); return;
    // Read as a signed 32-bit number: "4294967295" does not fit and gives 0, "-1" gives 4294967295.
    case VALTYPE_STRING: SetValue(static_cast<uint32_t>(DecimalTextToInt(source->GetAsString()))); return;
    default: RaiseAssignError(source);
    }
}

void TPersistentCardinal::ReadPayload(TStream& stream) { value_ = ReadFixed<uint32_t>(stream); }
void TPersistentCardinal::WritePayload(TStream& stream) { WriteFixed(stream, value_); }

// --- Extended ---------------------------------------------------------------------------------

// The x87 format is what the stream holds: loading and storing it moves the 10 bytes unchanged
// (signalling NaNs and unnormals included), so no conversion can lose a bit.
static_assert(std::numeric_limits<long double>::digits == 64 && sizeof(long double) >= 10,
              "long double must be the x87 80-bit extended format");

// Narrowing to double limits the text to double precision, so assigning through text can lose
// digits that the stream form keeps.
std::string TPersistentExtended::GetAsString() { return FloatToStr(static_cast<double>(value_)); }

void TPersistentExtended::AssignValue(IPersistentValue* source)
{
    switch (source->GetValueType()) {
    case VALTYPE_EXTENDED: SetValue(SourceAs<IPersistentExtended>(source, this)->GetValue()); return;
    case VALTYPE_STRING: SetValue(StrToFloat(source->GetAsString())); return;
    default: RaiseAssignError(source);
    }
}

void TPersistentExtended::ReadPayload(TStream& stream)
{
    const auto bytes = ReadFixed<std::array<uint8_t, 10>>(stream);
    value_ = 0;  // clears the padding beyond the 10 bytes
    std::memcpy(&value_, bytes.data(), bytes.size());
}

// Writes just the 10 value bytes. The type itself takes up more, commonly 12 or 16 bytes, and the
// rest is padding that does not belong in the stream.
void TPersistentExtended::WritePayload(TStream& stream) { stream.WriteBuffer(&value_, 10); }

// --- Int64 ------------------------------------------------------------------------------------

std::string TPersistentInt64::GetAsString() { return IntToStr(value_); }

void TPersistentInt64::AssignValue(IPersistentValue* source)
{
    // There is no conversion from text here, unlike the 32-bit kinds: a string source raises the
    // assign error even when it holds digits.
    if (source->GetValueType() != VALTYPE_INT64) RaiseAssignError(source);
    SetValue(SourceAs<IPersistentInt64>(source, this)->GetValue());
}

void TPersistentInt64::ReadPayload(TStream& stream) { value_ = ReadFixed<int64_t>(stream); }
void TPersistentInt64::WritePayload(TStream& stream) { WriteFixed(stream, value_); }

// --- Handle -----------------------------------------------------------------------------------

TPersistentHandle::~TPersistentHandle()
{
    if (handle_ != nullptr) GlobalFree(handle_);
}

HRESULT TPersistentHandle::QueryInterface(const TGUID& iid, void** obj)
{
    return QueryInterfaceOf<IPersistentHandle, IPersistentValue>(this, iid, obj);
}

// Gives up ownership without freeing. A caller that wants the block must fetch it with GetHandle
// first, since the handle is forgotten here and the destructor will no longer release it.
void TPersistentHandle::Detach()
{
    handle_ = nullptr;
    size_ = 0;
}

void TPersistentHandle::SetHandle(HGLOBAL handle)
{
    // Setting the held handle again must do nothing; otherwise the block would be freed and its
    // dead handle kept.
    if (handle == handle_) return;
    if (handle_ != nullptr) GlobalFree(handle_);
    // The value now owns the block and will free it. The recorded size is not derived from it, so
    // the caller sets that with SetSize.
    handle_ = handle;
}

void TPersistentHandle::NewBlock(int32_t size)
{
    if (handle_ != nullptr) GlobalFree(handle_);
    // Clearing the handle right after the free keeps the early return for size 0 from leaving a
    // dead handle, which the destructor would free a second time.
    handle_ = nullptr;
    size_ = size;
    if (size <= 0) return;
    // The zero fill is relied on by AssignValue, which may copy fewer bytes than the block holds.
    // A movable block has no fixed address, so each access goes through GlobalLock and
    // GlobalUnlock.
    handle_ = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<size_t>(size));
    if (handle_ == nullptr) throw EOutOfMemory(Format("Could not allocate %d bytes for persistent handle", size));
}

void TPersistentHandle::AssignValue(IPersistentValue* source)
{
    // Needed for correctness, not just speed: NewBlock frees the held block, which would here be
    // the very source of the copy.
    if (source == static_cast<IPersistentValue*>(this)) return;
    if (source->GetValueType() != VALTYPE_HANDLE) RaiseAssignError(source);
    IntfPtr<IPersistentHandle> other = SourceAs<IPersistentHandle>(source, this);
    HGLOBAL sourceBlock = other->GetHandle();
    const int32_t size = other->GetDataSize();
    // Without source bytes there is nothing to copy: no block, and no size that would promise one.
    if (sourceBlock == nullptr || size <= 0) {
        NewBlock(0);
        size_ = 0;
        return;
    }
    NewBlock(size);
    void* target = GlobalLock(handle_);
    if (target == nullptr) throw Exception(kHandleLock);
    const void* bytes = GlobalLock(sourceBlock);
    // With a recorded size of 100 and a source block of 64 bytes, 64 are copied and the last 36
    // remain zero.
    if (bytes != nullptr) {
        // A block smaller than its recorded size gives what it has; the rest stays zero.
        std::memcpy(target, bytes, std::min<size_t>(size_t(size), GlobalSize(sourceBlock)));
        GlobalUnlock(sourceBlock);
    }
    GlobalUnlock(handle_);
    // Thrown only after the target is unlocked, so the lock count stays balanced on this path too.
    if (bytes == nullptr) throw Exception(kHandleLock);
}

void TPersistentHandle::ReadPayload(TStream& stream)
{
    const int32_t size = ReadLength(stream);
    // A negative result stands for a stream that cannot tell how much is left; the size is then
    // held against a fixed limit. Either way the check comes before NewBlock, so a corrupt length,
    // say 5000 with 200 bytes left, neither allocates memory nor costs the value its current
    // block.
    const int64_t left = StreamBytesLeft(stream);
    if (size < 0 || int64_t(size) > (left >= 0 ? left : MaxUnsizedStreamPayload))
        throw EReadError("Error reading handle bytes from stream, size is too large for stream");
    // On a connection the bytes arrive first; the block is taken only once they are all in.
    const std::string arrived = left < 0 ? ReadStreamBytes(stream, size) : std::string();
    NewBlock(size);
    // An empty payload has already released the old block in NewBlock, and there is no new one to
    // lock.
    if (size == 0) return;
    void* target = GlobalLock(handle_);
    if (target == nullptr) throw Exception(kHandleLock);
    try {
        if (left < 0)
            std::memcpy(target, arrived.data(), arrived.size());
        else
            stream.ReadBuffer(target, size);
    } catch (...) {
        // Only the lock is undone on a failed read. The block stays owned by this value and is
        // freed by the next NewBlock, SetHandle with another handle, or the destructor.
        GlobalUnlock(handle_);
        throw;
    }
    GlobalUnlock(handle_);
}

void TPersistentHandle::WritePayload(TStream& stream)
{
    WriteFixed(stream, size_);
    // Size 0 writes the length alone, even if a block is held; ReadPayload stops at the same
    // point.
    if (size_ == 0) return;
    // Reading past the end of a block that is smaller than its recorded size would send bytes
    // that do not belong to it.
    if (size_ < 0 || handle_ == nullptr || GlobalSize(handle_) < size_t(size_)) throw Exception(kHandleInvalid);
    // The lock is held for the whole write, since the pointer is valid only while the movable
    // block is locked.
    const void* bytes = GlobalLock(handle_);
    if (bytes == nullptr) throw Exception(kHandleInvalid);
    try {
        stream.WriteBuffer(bytes, size_);
    } catch (...) {
        GlobalUnlock(handle_);
        throw;
    }
    GlobalUnlock(handle_);
}

// --- Point, DPoint, Rect ----------------------------------------------------------------------

std::string TPersistentPoint::GetAsString() { return Format("(%d,%d)", value_.X, value_.Y); }

// Points and rectangles take only their own kind. The "(x,y)" text is for display, and no
// conversion reads it back.
void TPersistentPoint::AssignValue(IPersistentValue* source)
{
    if (source->GetValueType() != VALTYPE_POINT) RaiseAssignError(source);
    SetValue(SourceAs<IPersistentPoint>(source, this)->GetValue());
}

void TPersistentPoint::ReadPayload(TStream& stream) { value_ = ReadFixed<TPoint>(stream); }
void TPersistentPoint::WritePayload(TStream& stream) { WriteFixed(stream, value_); }

std::string TPersistentDPoint::GetAsString() { return Format("(%f,%f)", value_.X, value_.Y); }

void TPersistentDPoint::AssignValue(IPersistentValue* source)
{
    if (source->GetValueType() != VALTYPE_DPOINT) RaiseAssignError(source);
    SetValue(SourceAs<IPersistentDPoint>(source, this)->GetValue());
}

void TPersistentDPoint::ReadPayload(TStream& stream) { value_ = ReadFixed<TDPoint>(stream); }
void TPersistentDPoint::WritePayload(TStream& stream) { WriteFixed(stream, value_); }

std::string TPersistentRect::GetAsString()
{
    return Format("(%d,%d,%d,%d)", value_.Left, value_.Top, value_.Right, value_.Bottom);
}

void TPersistentRect::AssignValue(IPersistentValue* source)
{
    if (source->GetValueType() != VALTYPE_RECT) RaiseAssignError(source);
    SetValue(SourceAs<IPersistentRect>(source, this)->GetValue());
}

void TPersistentRect::ReadPayload(TStream& stream) { value_ = ReadFixed<TRect>(stream); }
void TPersistentRect::WritePayload(TStream& stream) { WriteFixed(stream, value_); }

}  // namespace orbenta
