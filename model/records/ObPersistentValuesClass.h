// The roots of the data model's value records: thin typed facades over one persistent-values list
// (foundation/values/PersistentValuesClass.h). These records are what crosses the remote-object
// protocol, what the application core hands to plug-ins and what the acquisition drivers hand back.
//
// Every getter returns its default and every setter does nothing while no list is attached: a
// plug-in may hold a record before the host gave it values. A getter of a nested list creates an
// empty one under its name. Writing a name that holds another type raises the list's type error.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/values/PersistentValuesClass.h"

namespace orbenta {

// The version the data model's value lists are stored with; the program's start-up makes it the
// program's data version, against which stored lists are checked.
inline constexpr TDataVersion DataModelVersion{1, 101};

// The typed accessors the records are made of, over either base.
template <class Base>
class TObValuesRecord : public Base {
public:
    using Base::Base;

protected:
    std::string GetStr(const char* name, const std::string& defaultValue = {}) const
    {
        return this->Values() ? this->Values()->GetString(name, defaultValue) : defaultValue;
    }
    void SetStr(const char* name, const std::string& value)
    {
        if (this->Values()) this->Values()->SetString(name, value);
    }
    int32_t GetInt(const char* name, int32_t defaultValue = 0) const
    {
        return this->Values() ? this->Values()->GetInteger(name, defaultValue) : defaultValue;
    }
    void SetInt(const char* name, int32_t value)
    {
        if (this->Values()) this->Values()->SetInteger(name, value);
    }
    uint32_t GetCard(const char* name, uint32_t defaultValue = 0) const
    {
        return this->Values() ? this->Values()->GetCardinal(name, defaultValue) : defaultValue;
    }
    void SetCard(const char* name, uint32_t value)
    {
        if (this->Values()) this->Values()->SetCardinal(name, value);
    }
    bool GetBool(const char* name, bool defaultValue = false) const
    {
        return this->Values() ? this->Values()->GetBoolean(name, defaultValue) : defaultValue;
    }
    void SetBool(const char* name, bool value)
    {
        if (this->Values()) this->Values()->SetBoolean(name, value);
    }
    double GetDbl(const char* name, double defaultValue = 0.0) const
    {
        return this->Values() ? this->Values()->GetDouble(name, defaultValue) : defaultValue;
    }
    void SetDbl(const char* name, double value)
    {
        if (this->Values()) this->Values()->SetDouble(name, value);
    }
    TDateTime GetDate(const char* name, TDateTime defaultValue = 0) const
    {
        return this->Values() ? this->Values()->GetDateTime(name, defaultValue) : defaultValue;
    }
    void SetDate(const char* name, TDateTime value)
    {
        if (this->Values()) this->Values()->SetDateTime(name, value);
    }
    // The nested list of that name, created empty when missing; none without a list.
    IntfPtr<IPersistentValues> GetList(const char* name) const
    {
        return this->Values() ? this->Values()->GetValues(name, false) : IntfPtr<IPersistentValues>();
    }
};

class TObPersistentValuesClass : public TObValuesRecord<TPersistentValuesClass> {
public:
    using TObValuesRecord<TPersistentValuesClass>::TObValuesRecord;
};

// The variant whose list keeps its names sorted.
class TObSortedPersistentValuesClass : public TObValuesRecord<TSortedPersistentValuesClass> {
public:
    using TObValuesRecord<TSortedPersistentValuesClass>::TObValuesRecord;
};

}  // namespace orbenta
