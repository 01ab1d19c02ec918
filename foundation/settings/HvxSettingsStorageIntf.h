// The settings storage: a small key-value store shaped like an ini file (named sections of named
// text values, plus named sub-storages). Code that reads or writes configuration talks only to
// ISettingsStorage and does not know where the values live.
//
// Every read takes a default, and a missing section or key is no error. A storage belongs to one
// thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "platform/rtl/Interface.h"
#include "platform/rtl/StringList.h"

namespace orbenta {

class TStream;

struct ISettingsStorage : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{49534314-83B5-4992-96A3-736977A32DFD}");

    virtual void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) = 0;
    virtual std::string ReadString(const std::string& Section, const std::string& Ident,
                                   const std::string& Default) = 0;
    virtual void WriteInteger(const std::string& Section, const std::string& Ident, int32_t Value) = 0;
    virtual int32_t ReadInteger(const std::string& Section, const std::string& Ident, int32_t Default) = 0;
    virtual void WriteFloat(const std::string& Section, const std::string& Ident, double Value) = 0;
    virtual double ReadFloat(const std::string& Section, const std::string& Ident, double Default) = 0;
    virtual void WriteBool(const std::string& Section, const std::string& Ident, bool Value) = 0;
    virtual bool ReadBool(const std::string& Section, const std::string& Ident, bool Default) = 0;
    // Clears Strings, then fills it with the key names of the section.
    virtual void ReadSection(const std::string& Section, TStrings& Strings) = 0;
    // Clears Strings, then fills it with "name=value" lines.
    virtual void ReadSectionValues(const std::string& Section, TStrings& Strings) = 0;
    virtual void EraseSection(const std::string& Section) = 0;
    virtual bool ValueExists(const std::string& Section, const std::string& Ident) = 0;
    // The named child storage.
    virtual IntfPtr<ISettingsStorage> GetSubSettings(const std::string& Name) = 0;
    // Clears Strings, then fills it with the section names.
    virtual void ReadSections(TStrings& Strings) = 0;
    // Every section of Source replaces the section of the same name here; sections Source does
    // not have stay; sub-storages are not copied.
    virtual void CopyFrom(ISettingsStorage& Source) = 0;
    virtual void DeleteKey(const std::string& Section, const std::string& Ident) = 0;
};

// The XML text form of a memory storage (how configuration is kept in other stores).
struct IMemStorageXml : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{C1C434B5-F6FD-4155-9A0F-74A16A55C09F}");
    virtual void LoadFromXml(const std::string& Text) = 0;
    virtual void SaveToXml(std::string& Text) = 0;
};

// The binary form of a memory storage (how configuration travels between dialogs and objects).
struct IMemStorageStream : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{0B9B62EB-9034-4E6A-B2F2-462D32BD3B08}");
    virtual void LoadFromStream(TStream& Stream) = 0;
    virtual void SaveToStream(TStream& Stream) = 0;
};

}  // namespace orbenta
