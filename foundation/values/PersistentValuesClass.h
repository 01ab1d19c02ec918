// Stored objects as typed facades over a persistent-values list, and the data version their lists
// carry.
//
// A facade keeps no copy of its data: it reads and writes its fields in the list it refers to,
// which is what gets stored, sent or shared. A versioned facade (a top-level stored object) keeps
// the data version in its list's member "Version" (major shl 16 or minor); a sub-object covering
// a nested list of another object's list is not versioned.
//
// Ownership: the facade has one owner, who frees it (reference counting is off); the list is
// shared by reference count. No locks: a facade and its list belong to one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "foundation/base/HvxClasses.h"
#include "foundation/values/HvxPersistentValuesIntf.h"

namespace orbenta {

struct TDataVersion {
    uint16_t Major = 0;
    uint16_t Minor = 0;
};

// The program's own data version: 0.0 until the data model sets it at start-up (1.101). Set once
// at start-up, only read afterwards.
void SetProgramDataVersion(uint16_t major, uint16_t minor);
TDataVersion ProgramDataVersion();

// Compares a stored version with the program's. Another major version: "Data of object of type
// '<typeName>' has wrong version (Major version <major> instead of <program major>)", raised as
// an Exception with raiseError, else shown as an error message; false. Same major, higher minor:
// the warning "Data of object of type '<typeName>' has higher minor version (<minor> instead of
// <program minor>)" is shown; true. Otherwise true, silently.
bool CheckDataVersion(const std::string& typeName, int32_t major, int32_t minor, bool raiseError);

class TPersistentValuesClass : public THvxInterfacedObject {
public:
    // The name of the member that holds the data version.
    static constexpr const char* VersionValueName = "Version";

    // Create: no list yet.
    explicit TPersistentValuesClass(bool versioned);

    // CreateNew: an object of class T (constructed with versioned and args) on a new empty list
    // named with the object's class name (stored with the data); then ValuesChanged and
    // StoreVersion.
    template <class T, class... Args>
    static std::unique_ptr<T> CreateNew(bool versioned, Args&&... args)
    {
        std::unique_ptr<T> object = MakeOwned<T>(versioned, std::forward<Args>(args)...);
        static_cast<TPersistentValuesClass&>(*object).InitNew();
        return object;
    }
    // CreateFrom: an object of class T sharing values; then ValuesChanged and, with check and a
    // list, CheckVersion(force, raise): a wrong major version makes creation fail with the
    // version message.
    template <class T, class... Args>
    static std::unique_ptr<T> CreateFrom(IPersistentValues* values, bool check, bool versioned, Args&&... args)
    {
        std::unique_ptr<T> object = MakeOwned<T>(versioned, std::forward<Args>(args)...);
        static_cast<TPersistentValuesClass&>(*object).InitFrom(values, check);
        return object;
    }

    bool Versioned() const { return versioned_; }
    // The list, or none.
    const IntfPtr<IPersistentValues>& Values() const { return values_; }

    // Shares values (none detaches), then ValuesChanged; with check and a list, CheckVersion with
    // force and raise set.
    virtual void SetValues(IPersistentValues* values, bool check);
    // Detaches the list, then ValuesChanged.
    virtual void ReleaseValues();
    // Empties the list (when there is one), then ValuesChanged and StoreVersion.
    virtual void Reset();
    // Checks the list's stored version against the program's (CheckDataVersion; an unstamped list
    // counts as 1.100 with force or on an object that is not versioned). On success a versioned
    // object runs UpgradeData and then raises the stored minor version to the program's; a stored
    // minor version above the program's is kept, so data is never stamped down to an older
    // version. A "Version" of another kind is shown as a warning, removed and taken as missing.
    virtual bool CheckVersion(bool force, bool raiseError);
    // Versioned and with a list: writes the program's data version into "Version".
    virtual void StoreVersion();

    // Versioned and with a list: the stored version, 1.100 when unstamped; otherwise 0.0.
    void GetVersion(uint16_t& major, uint16_t& minor);
    // Versioned and with a list: stores major shl 16 or minor.
    void SetVersion(uint16_t major, uint16_t minor);
    uint16_t GetMajorVersion();
    uint16_t GetMinorVersion();
    // SetVersion with the current major version.
    void SetMinorVersion(uint16_t minor);

    // Deep-copies the members of values into this object's list (the name is not taken), then
    // ValuesChanged. Raises when this object has no list.
    void AssignValues(IPersistentValues* values);
    // dest.AssignValues with this object's list.
    void AssignTo(TPersistentValuesClass& dest);
    // Hands this object's very members to dest's list (which is emptied and takes this list's
    // Sorted), dest.ValuesChanged, then Reset of this object. Both objects need a list.
    void MoveValuesTo(TPersistentValuesClass& dest);

protected:
    // After the list was attached, replaced, released or emptied: descendants re-read cached
    // fields and attach their sub-objects to nested lists here.
    virtual void ValuesChanged() {}
    // After a successful version check of a versioned object, before its stored minor version is
    // raised: descendants convert data of an older minor version (GetMinorVersion) here.
    virtual void UpgradeData() {}

    void InitNew();
    void InitFrom(IPersistentValues* values, bool check);

private:
    // Raises when no list is attached (operations that work on this object's own list).
    IPersistentValues& OwnValues();

    bool versioned_;
    IntfPtr<IPersistentValues> values_;
};

// The variant whose list is kept sorted by name: attaching a list sorts it.
class TSortedPersistentValuesClass : public TPersistentValuesClass {
public:
    using TPersistentValuesClass::TPersistentValuesClass;

protected:
    void ValuesChanged() override;
};

}  // namespace orbenta
