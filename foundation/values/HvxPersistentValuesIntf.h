// Persistent values: named, typed, reference-counted data that convert, copy and stream
// themselves. Settings, stored records and the payload of remote calls are built from them,
// usually gathered in lists (IPersistentValues). The interface identities are the same in every
// module, so a value made by a plug-in can be used by the program and the other way round.
//
// Stream forms are little-endian without padding; texts in them are 8-bit in the ANSI code page
// (platform/rtl/Convert.h), preceded by their int32 byte count. In memory texts are UTF-8.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/values/HvxMemoryIntf.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Interface.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {

class TStream;

// --- Type codes -------------------------------------------------------------------------------

inline constexpr uint16_t VALTYPE_NONE = 0;
inline constexpr uint16_t VALTYPE_INTEGER = 1;
inline constexpr uint16_t VALTYPE_STRING = 2;
inline constexpr uint16_t VALTYPE_BOOLEAN = 3;
inline constexpr uint16_t VALTYPE_DATETIME = 4;
inline constexpr uint16_t VALTYPE_DOUBLE = 5;
inline constexpr uint16_t VALTYPE_MEMORY = 6;
inline constexpr uint16_t VALTYPE_GUID = 7;
inline constexpr uint16_t VALTYPE_CARDINAL = 8;
inline constexpr uint16_t VALTYPE_EXTENDED = 9;
inline constexpr uint16_t VALTYPE_INT64 = 10;
inline constexpr uint16_t VALTYPE_VALUES = 11;
inline constexpr uint16_t VALTYPE_HANDLE = 12;
inline constexpr uint16_t VALTYPE_POINT = 13;
inline constexpr uint16_t VALTYPE_DPOINT = 14;
inline constexpr uint16_t VALTYPE_RECT = 15;

// --- Values -----------------------------------------------------------------------------------

struct IPersistentValue : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{3E32ABB5-8DCA-4F6A-BB57-8F14B93604EE}");

    // Takes the source's value, converting as the target's kind allows, and with copyName also
    // its name (first, so a failed conversion may already have renamed the target). An
    // unconvertible pairing raises "Unable to assign a '<source type>' to a '<target type>' value".
    virtual void Assign(IPersistentValue* source, bool copyName) = 0;
    // The name; empty for an unnamed list element.
    virtual std::string GetName() = 0;
    virtual void SetName(const std::string& name) = 0;
    // Payload bytes of the stream form (no name, type code or framing).
    virtual int32_t GetDataSize() = 0;
    virtual bool GetModified() = 0;
    virtual std::string GetAsString() = 0;
    virtual uint16_t GetValueType() = 0;
    // The kind's type name ("integer", "string", ...).
    virtual std::string TypeName() = 0;
    // Reads the name and the payload at the stream's position.
    virtual void LoadFromStream(TStream& stream) = 0;
    // A new value of the same kind and name holding a copy (deep for lists, memory and handles).
    virtual IntfPtr<IPersistentValue> Clone() = 0;
    // Writes the name and the payload, then clears Modified.
    virtual void SaveToStream(TStream& stream) = 0;
    virtual void SetModified(bool value) = 0;
};

// SetValue stores a value and marks the value modified only when it differs from the one held.
struct IPersistentString : virtual IPersistentValue {
    static constexpr TGUID IID = TGUID::Literal("{66B09E80-C3F4-453B-9E65-584C16F11E21}");
    virtual std::string GetValue() = 0;
    virtual void SetValue(const std::string& value) = 0;
};

struct IPersistentInteger : virtual IPersistentValue {
    static constexpr TGUID IID = TGUID::Literal("{F4C55EF4-2946-4ACA-BEC8-314EA6832851}");
    virtual int32_t GetValue() = 0;
    virtual void SetValue(int32_t value) = 0;
};

struct IPersistentBoolean : virtual IPersistentValue {
    static constexpr TGUID IID = TGUID::Literal("{D493B52D-A529-41B0-A943-BE33ABBE9AF0}");
    virtual bool GetValue() = 0;
    virtual void SetValue(bool value) = 0;
};

struct IPersistentDateTime : virtual IPersistentValue {
    static constexpr TGUID IID = TGUID::Literal("{0297FFEF-B4D0-4959-8A86-9A57777D3D1E}");
    virtual TDateTime GetValue() = 0;
    virtual void SetValue(TDateTime value) = 0;
};

struct IPersistentDouble : virtual IPersistentValue {
    static constexpr TGUID IID = TGUID::Literal("{4839560B-E2F0-49F1-94D4-3BF384C60EA4}");
    virtual double GetValue() = 0;
    virtual void SetValue(double value) = 0;
};

struct IPersistentMemory : virtual IPersistentValue {
    static constexpr TGUID IID = TGUID::Literal("{AC2AC743-A83C-4936-A777-98CACE262531}");
    // The block held, or none.
    virtual IntfPtr<IHvxMemory> GetMemory() = 0;
    // Shares that very block (no copy); Modified is left as it is.
    virtual void SetMemory(IHvxMemory* memory) = 0;
};

// Owns its global memory block: releases it when destroyed, replaced or before reading a new one.
struct IPersistentHandle : virtual IPersistentValue {
    static constexpr TGUID IID = TGUID::Literal("{991CB2D7-915D-4C91-8535-8366532B8391}");
    virtual HGLOBAL GetHandle() = 0;
    // Forgets block and size without releasing the block: the caller owns it now.
    virtual void Detach() = 0;
    // Sets the recorded size only.
    virtual void SetSize(int32_t size) = 0;
    // Adopts the block, releasing the one held before unless it is the same.
    virtual void SetHandle(HGLOBAL handle) = 0;
};

struct IPersistentGuid : virtual IPersistentValue {
    static constexpr TGUID IID = TGUID::Literal("{B8B8C6DF-58E3-46C5-A1FC-3B8B52ADEB4A}");
    virtual TGUID GetValue() = 0;
    virtual void SetValue(const TGUID& value) = 0;
};

struct IPersistentCardinal : virtual IPersistentValue {
    static constexpr TGUID IID = TGUID::Literal("{BE30B223-3EC0-42C9-B5FF-5D803B1394F0}");
    virtual uint32_t GetValue() = 0;
    virtual void SetValue(uint32_t value) = 0;
};

// Held as a long double, which is the x87 80-bit extended format on x86-64, so the 10 bytes of
// the stream form come back exactly (full 64-bit mantissa, NaN payloads, values beyond double).
struct IPersistentExtended : virtual IPersistentValue {
    static constexpr TGUID IID = TGUID::Literal("{9FCFE0D9-A2DC-4F99-A9D9-D1469C573AB7}");
    virtual long double GetValue() = 0;
    virtual void SetValue(long double value) = 0;
};

struct IPersistentInt64 : virtual IPersistentValue {
    static constexpr TGUID IID = TGUID::Literal("{154BF1AE-0F29-4EBD-B76F-0789A53F6D00}");
    virtual int64_t GetValue() = 0;
    virtual void SetValue(int64_t value) = 0;
};

struct IPersistentPoint : virtual IPersistentValue {
    static constexpr TGUID IID = TGUID::Literal("{9EE8D03B-6BCA-4881-AD69-60010394BE5A}");
    virtual TPoint GetValue() = 0;
    virtual void SetValue(const TPoint& value) = 0;
};

struct IPersistentDPoint : virtual IPersistentValue {
    static constexpr TGUID IID = TGUID::Literal("{CB51A45B-8830-433A-A6D2-F841426A5488}");
    virtual TDPoint GetValue() = 0;
    virtual void SetValue(const TDPoint& value) = 0;
};

struct IPersistentRect : virtual IPersistentValue {
    static constexpr TGUID IID = TGUID::Literal("{B15481E2-0BC2-4AA8-BD66-F5D00F38BC15}");
    virtual TRect GetValue() = 0;
    virtual void SetValue(const TRect& value) = 0;
};

// --- Lists ------------------------------------------------------------------------------------

// An ordered list of named or unnamed values of any kind, itself a value (so lists nest). Names
// compare case-sensitively; a sorted list orders them by one fixed collation and finds them by
// binary search, an unsorted one keeps insertion order and compares bytes. Members are shared,
// not copied, when added. Each single operation on the members is serialised by the list's own
// lock; compound ones (look up, then change) are not atomic.
struct IPersistentValues : virtual IPersistentValue {
    static constexpr TGUID IID = TGUID::Literal("{54C2E384-74B4-4D4D-AA25-EECC7F6A0C27}");

    // Empties dest, gives it this list's Sorted (when it is sortable) and appends this list's
    // very members to it (shared, not copied).
    virtual void ExportTo(IPersistentValues* dest) = 0;
    virtual int32_t GetCount() = 0;
    // Any kind; value is none when the name is absent.
    virtual bool FindValue(const std::string& name, IntfPtr<IPersistentValue>& value) = 0;
    // Raises "List index out of bounds (<index>)".
    virtual IntfPtr<IPersistentValue> GetItem(int32_t index) = 0;
    virtual void Clear() = 0;
    // Deletes the member of that name; nothing when absent.
    virtual void Remove(const std::string& name) = 0;
    virtual void Delete(int32_t index) = 0;

    // Typed getters. By name: the member's value when a member of that name and kind exists,
    // else the default; a member of that name but of another kind raises "Persistent value with
    // name '<name>' and required type '<wanted>' already exists as type '<held>'". By index: an
    // index outside the list raises "Persistent value index out of bounds: <index>", a member of
    // another kind "Value with index <i> and expected type '<wanted>' already exists as type
    // '<held>'", an empty slot gives the default.
    virtual bool GetBoolean(const std::string& name, bool defaultValue) = 0;
    virtual bool GetBooleanAt(int32_t index, bool defaultValue) = 0;
    virtual IntfPtr<IHvxMemory> GetMemory(const std::string& name) = 0;
    virtual IntfPtr<IHvxMemory> GetMemoryAt(int32_t index) = 0;
    // Also takes an integer member, its bits read as unsigned.
    virtual uint32_t GetCardinal(const std::string& name, uint32_t defaultValue) = 0;
    virtual uint32_t GetCardinalAt(int32_t index, uint32_t defaultValue) = 0;
    virtual TDateTime GetDateTime(const std::string& name, TDateTime defaultValue) = 0;
    virtual TDateTime GetDateTimeAt(int32_t index, TDateTime defaultValue) = 0;
    virtual double GetDouble(const std::string& name, double defaultValue) = 0;
    virtual double GetDoubleAt(int32_t index, double defaultValue) = 0;
    virtual long double GetExtended(const std::string& name, long double defaultValue) = 0;
    virtual long double GetExtendedAt(int32_t index, long double defaultValue) = 0;
    virtual TGUID GetGuid(const std::string& name, const TGUID& defaultValue) = 0;
    virtual TGUID GetGuid(const std::string& name) = 0;
    virtual TGUID GetGuidAt(int32_t index, const TGUID& defaultValue) = 0;
    virtual TGUID GetGuidAt(int32_t index) = 0;
    // The member's block and recorded size (none and 0 without one); with detach the member
    // forgets both and the caller owns the block.
    virtual void GetHandle(const std::string& name, HGLOBAL& handle, bool detach, int32_t& size) = 0;
    virtual void GetHandleAt(int32_t index, HGLOBAL& handle, bool detach, int32_t& size) = 0;
    virtual int64_t GetInt64(const std::string& name, int64_t defaultValue) = 0;
    virtual int64_t GetInt64At(int32_t index, int64_t defaultValue) = 0;
    virtual TPoint GetPoint(const std::string& name) = 0;
    virtual TPoint GetPointAt(int32_t index) = 0;
    virtual TDPoint GetDPoint(const std::string& name) = 0;
    virtual TDPoint GetDPointAt(int32_t index) = 0;
    virtual TRect GetRect(const std::string& name) = 0;
    virtual TRect GetRectAt(int32_t index) = 0;
    virtual int32_t GetInteger(const std::string& name, int32_t defaultValue) = 0;
    virtual int32_t GetIntegerAt(int32_t index, int32_t defaultValue) = 0;
    // The nested list of that name (emptied first with clear); a missing one is added empty, so
    // the result is never none. By index, an empty slot gives a new unnamed list appended.
    virtual IntfPtr<IPersistentValues> GetValues(const std::string& name, bool clear) = 0;
    virtual IntfPtr<IPersistentValues> GetValuesAt(int32_t index, bool clear) = 0;
    virtual std::string GetString(const std::string& name, const std::string& defaultValue) = 0;
    virtual std::string GetStringAt(int32_t index, const std::string& defaultValue) = 0;

    // The binary and file forms of a list.
    virtual void LoadFromFileStream(TStream& stream) = 0;
    virtual void SaveToFileStream(TStream& stream) = 0;
    virtual void LoadFromFile(const std::string& fileName) = 0;
    virtual void SaveToFile(const std::string& fileName) = 0;

    // Removes the member of that name (if any), names value so and adds it; marks the list.
    virtual void ReplaceValue(const std::string& name, IPersistentValue* value) = 0;

    // Typed setters: SetValue of the member of that name and kind, else a new member; a member of
    // that name but another kind raises the required-type message.
    virtual void SetBoolean(const std::string& name, bool value) = 0;
    virtual void SetMemory(const std::string& name, IHvxMemory* memory) = 0;
    virtual void SetCardinal(const std::string& name, uint32_t value) = 0;
    virtual void SetDateTime(const std::string& name, TDateTime value) = 0;
    virtual void SetDouble(const std::string& name, double value) = 0;
    virtual void SetExtended(const std::string& name, long double value) = 0;
    virtual void SetGuid(const std::string& name, const TGUID& value) = 0;
    // The value owns the block from then on.
    virtual void SetHandle(const std::string& name, HGLOBAL handle, int32_t size) = 0;
    virtual void SetInt64(const std::string& name, int64_t value) = 0;
    virtual void SetPoint(const std::string& name, const TPoint& value) = 0;
    virtual void SetDPoint(const std::string& name, const TDPoint& value) = 0;
    virtual void SetRect(const std::string& name, const TRect& value) = 0;
    virtual void SetInteger(const std::string& name, int32_t value) = 0;
    virtual void SetString(const std::string& name, const std::string& value) = 0;

    // Appends (unsorted list, or an unnamed value) or inserts at the name's place (sorted list,
    // before a member of the same name); marks the list modified.
    virtual void AddValue(IPersistentValue* value) = 0;
    virtual void AddNamedValue(const std::string& name, IPersistentValue* value) = 0;
    // Inserts at index 0..count regardless of Sorted, without marking the list.
    virtual void InsertValue(int32_t index, IPersistentValue* value) = 0;
    virtual void InsertNamedValue(int32_t index, const std::string& name, IPersistentValue* value) = 0;

    // Typed adders: a new value (unnamed for the ...Item forms) set to the value and added.
    virtual IntfPtr<IPersistentBoolean> AddBooleanItem(bool value) = 0;
    virtual IntfPtr<IPersistentBoolean> AddBoolean(const std::string& name, bool value) = 0;
    virtual IntfPtr<IPersistentMemory> AddMemory(const std::string& name, IHvxMemory* memory) = 0;
    virtual IntfPtr<IPersistentMemory> AddMemoryItem(IHvxMemory* memory) = 0;
    virtual IntfPtr<IPersistentCardinal> AddCardinalItem(uint32_t value) = 0;
    virtual IntfPtr<IPersistentCardinal> AddCardinal(const std::string& name, uint32_t value) = 0;
    virtual IntfPtr<IPersistentDateTime> AddDateTimeItem(TDateTime value) = 0;
    virtual IntfPtr<IPersistentDateTime> AddDateTime(const std::string& name, TDateTime value) = 0;
    virtual IntfPtr<IPersistentDouble> AddDoubleItem(double value) = 0;
    virtual IntfPtr<IPersistentDouble> AddDouble(const std::string& name, double value) = 0;
    virtual IntfPtr<IPersistentExtended> AddExtendedItem(long double value) = 0;
    virtual IntfPtr<IPersistentExtended> AddExtended(const std::string& name, long double value) = 0;
    virtual IntfPtr<IPersistentGuid> AddGuidItem(const TGUID& value) = 0;
    virtual IntfPtr<IPersistentGuid> AddGuid(const std::string& name, const TGUID& value) = 0;
    virtual IntfPtr<IPersistentHandle> AddHandleItem(HGLOBAL handle, int32_t size) = 0;
    virtual IntfPtr<IPersistentHandle> AddHandle(const std::string& name, HGLOBAL handle, int32_t size) = 0;
    virtual IntfPtr<IPersistentInt64> AddInt64Item(int64_t value) = 0;
    virtual IntfPtr<IPersistentInt64> AddInt64(const std::string& name, int64_t value) = 0;
    virtual IntfPtr<IPersistentPoint> AddPointItem(const TPoint& value) = 0;
    virtual IntfPtr<IPersistentPoint> AddPoint(const std::string& name, const TPoint& value) = 0;
    virtual IntfPtr<IPersistentDPoint> AddDPointItem(const TDPoint& value) = 0;
    virtual IntfPtr<IPersistentDPoint> AddDPoint(const std::string& name, const TDPoint& value) = 0;
    virtual IntfPtr<IPersistentRect> AddRectItem(const TRect& value) = 0;
    virtual IntfPtr<IPersistentRect> AddRect(const std::string& name, const TRect& value) = 0;
    virtual IntfPtr<IPersistentInteger> AddIntegerItem(int32_t value) = 0;
    virtual IntfPtr<IPersistentInteger> AddInteger(const std::string& name, int32_t value) = 0;
    virtual IntfPtr<IPersistentString> AddStringItem(const std::string& value) = 0;
    virtual IntfPtr<IPersistentString> AddString(const std::string& name, const std::string& value) = 0;
    virtual IntfPtr<IPersistentValues> AddValuesItem() = 0;
    virtual IntfPtr<IPersistentValues> AddValues(const std::string& name) = 0;

    virtual bool HasValue(const std::string& name) = 0;
    // The lookup behind every name operation. Found: true, index of the member and, in *value, a
    // new reference to its interface iid. A member of that name that does not answer iid raises
    // "Persistent value with name '<name>' and type '<typeName>' already exists as type '<held>'"
    // with raiseError, else gives false. Absent: false, and index is where the name belongs
    // (sorted list) or -1 (unsorted).
    virtual bool FindIndex(const std::string& name, int32_t& index, bool raiseError, void** value,
                           const TGUID& iid, const std::string& typeName) = 0;
    // The position of that very member object, -1 when absent.
    virtual int32_t IndexOfValue(IPersistentValue* value) = 0;
    virtual void Exchange(int32_t index1, int32_t index2) = 0;
};

struct ISortablePersistentValues : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{36FC91D8-1714-4FF5-AC1D-66C102F893D3}");
    // True sorts the members by name; false only clears the flag.
    virtual void SetSorted(bool value) = 0;
    virtual bool GetSorted() = 0;
};

// --- Factory ----------------------------------------------------------------------------------

struct IPersistentValueFactory : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{CC777371-5C59-4077-9434-30C913FB1CEC}");

    // A new value of the kind with the name; an unknown code raises "Could not create persistent
    // value of type <code>" with raiseError, else gives none.
    virtual IntfPtr<IPersistentValue> CreateValue(uint16_t valueType, const std::string& name, bool raiseError) = 0;
    // A new empty, unsorted list.
    virtual IntfPtr<IPersistentValues> CreateValues(const std::string& name) = 0;
    virtual IntfPtr<IPersistentString> CreateString(const std::string& name) = 0;
    virtual IntfPtr<IPersistentInteger> CreateInteger(const std::string& name) = 0;
    virtual IntfPtr<IPersistentBoolean> CreateBoolean(const std::string& name) = 0;
    // An empty block of the memory class: none for 0; another unknown class raises "Could not
    // create persistent memory of type '<class>'".
    virtual IntfPtr<IHvxMemory> CreateMemory(int32_t memoryClass) = 0;
};

// The process-wide factory (one per module). Unless another one was registered, the module's
// TPersistentValueFactory is registered at the first use. Raises when none is registered.
IPersistentValueFactory& PvFactory();
// Registers the factory (none unregisters it). Meant for start-up and tests: not while other
// threads use values.
void SetPvFactory(IPersistentValueFactory* factory);

// A new value of the same kind and name holding a copy of the value; none for none or for a kind
// the factory does not know.
IntfPtr<IPersistentValue> ClonePersistentValue(IPersistentValue* value);

// "VALTYPE_INTEGER" ...; "Unknown valtype '<code>'" for any other code.
std::string ValTypeName(uint16_t valueType);

// int32 byte count, then the bytes of the text in the ANSI code page. With the UTF-8 code page the
// bytes are written as they are held, well-formed or not: stored texts are bytes, and old data
// written in another code page must come back as it was read.
void WriteStreamString(TStream& stream, const std::string& text);
// Reads what WriteStreamString writes (with the UTF-8 code page the bytes unchanged). A count
// beyond the bytes left (taken as unsigned, so a negative one too) raises EReadError "Error
// reading string from stream, size is too large for stream (needed:<count>, available:<left>)"
// before anything is allocated; on a stream that cannot tell its size the limit is
// MaxUnsizedStreamPayload and the text grows only as its bytes arrive (ReadStreamBytes).
std::string ReadStreamString(TStream& stream);

}  // namespace orbenta
