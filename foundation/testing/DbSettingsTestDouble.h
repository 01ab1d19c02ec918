// An in-memory database settings source for tests: entries per (name, group, scope), the scope of
// the current session taken from the session data it is given, the scope masks evaluated as the
// interface describes. Every call is recorded so that tests can check what a caller asked for.
//
//   TSessionData session; session.SetComputerName("ws1"); session.SetUserName("anna");
//   auto db = MakeIntf<TDbSettingsTestDouble>(&session);
//   manager.SetDbSettingsSource(db);
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/base/HvxClasses.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/O3DbSettingsConnection.h"

namespace orbenta {

// Scoped values, global values and groups live in three separate maps, so a global value is never
// found by GetSetting. Nothing here is locked: calls from several threads need a lock of the
// caller's.
class TDbSettingsTestDouble : public THvxInterfacedObject, public IO3DbSettingsConnection {
public:
    // One recorded call, with what the caller passed but not the result. Fields an operation has
    // no use for keep a neutral value, such as an empty Name for the group operations.
    struct TCall {
        std::string Operation;  // "GetSetting", "SetSetting", ...
        std::string Name;
        int32_t GroupID = 0;
        int32_t Mask = -1;  // -1 for the operations of an explicit scope
        // Filled only by the operations of an explicit scope; for those with a mask it stays
        // empty, as the session's scope is worked out after recording.
        TSettingsScope Scope;
    };

    // Session gives the current scope; it must outlive the double (none: every part empty).
    explicit TDbSettingsTestDouble(ISessionData* Session) : session_(Session) {}

    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IO3DbSettingsConnection>(this, iid, obj);
    }

    // With SCOPE_MOSTSPECIFIC in the mask the stored entries compete by rank; otherwise just the
    // one entry with exactly the masked session scope counts. On a miss Value keeps what the
    // caller put there, so a default set beforehand survives.
    bool GetSetting(const std::string& Name, int32_t GroupID, std::string& Value, int32_t DefaultScopeMask) override
    {
        Record("GetSetting", Name, GroupID, DefaultScopeMask, {});
        // Fail always throws; the return only gives the statement a type. The call has been
        // recorded by then, so a test can check the request that failed.
        if (FailNext) return Fail();
        const std::optional<std::string> found = (DefaultScopeMask & SCOPE_MOSTSPECIFIC) != 0
                                                     ? FindMostSpecific(Name, GroupID)
                                                     : Find(Name, GroupID, SessionScope(DefaultScopeMask));
        if (found) Value = *found;
        return found.has_value();
    }

    bool GetSettingOfScope(const std::string& Name, const TSettingsScope& Scope, std::string& Value,
                           int32_t GroupID) override
    {
        Record("GetSettingOfScope", Name, GroupID, -1, Scope);
        if (FailNext) return Fail();
        // No fallback to a wider scope: a value stored for a user alone is not found when the
        // scope also names a computer.
        const std::optional<std::string> found = Find(Name, GroupID, Scope);
        if (found) Value = *found;
        return found.has_value();
    }

    void SetSetting(const std::string& Name, int32_t GroupID, const std::string& Value,
                    int32_t DefaultScopeMask) override
    {
        Record("SetSetting", Name, GroupID, DefaultScopeMask, {});
        // The exception leaves before the write below, so a failed call changes no entry.
        if (FailNext) Fail();
        entries_[KeyOf(Name, GroupID, SessionScope(DefaultScopeMask))] = Value;
    }

    void SetSettingOfScope(const std::string& Name, const TSettingsScope& Scope, const std::string& Value,
                           int32_t GroupID) override
    {
        Record("SetSettingOfScope", Name, GroupID, -1, Scope);
        if (FailNext) Fail();
        entries_[KeyOf(Name, GroupID, Scope)] = Value;
    }

    void DeleteSettingOfScope(const std::string& Name, int32_t GroupID, const TSettingsScope& Scope) override
    {
        Record("DeleteSettingOfScope", Name, GroupID, -1, Scope);
        if (FailNext) Fail();
        // Deleting an entry that does not exist does nothing and raises nothing.
        entries_.erase(KeyOf(Name, GroupID, Scope));
    }

    // Global values and groups are kept; the dataset queries answer no dataset (their out
    // argument stays as given: the dataset type belongs to the storage API above).
    bool GetGlobalSetting(const std::string& Name, std::string& Value) override
    {
        // Unlike in GetSetting, a miss leaves Value empty here.
        Value.clear();
        Record("GetGlobalSetting", Name, 0, -1, {});
        const auto it = globals_.find(Name);
        if (it == globals_.end()) return false;
        Value = it->second;
        return true;
    }
    void SetGlobalSetting(const std::string& Name, const std::string& Value) override
    {
        Record("SetGlobalSetting", Name, 0, -1, {});
        globals_[Name] = Value;
    }
    void DeleteGlobalSetting(const std::string& Name) override
    {
        Record("DeleteGlobalSetting", Name, 0, -1, {});
        globals_.erase(Name);
    }
    void GetSettingInAllScopes(const std::string& Name, int32_t GroupID, IntfPtr<IObDbDataSet>&) override
    {
        Record("GetSettingInAllScopes", Name, GroupID, -1, {});
    }
    void DeleteSettingInAllScopes(const std::string& Name, int32_t GroupID) override
    {
        Record("DeleteSettingInAllScopes", Name, GroupID, -1, {});
        // Compares only name and group, the first two parts of the key, so the entries of every
        // scope go at once, those of other users and computers included.
        std::erase_if(entries_, [&](const auto& entry) {
            return std::get<0>(entry.first) == Name && std::get<1>(entry.first) == GroupID;
        });
    }
    void GetSettingsScopes(uint8_t, const std::string&, uint8_t, const std::string&, uint8_t, const std::string&,
                           uint8_t, const std::string&, IntfPtr<IObDbDataSet>&) override
    {
        // The filter arguments are not recorded; a test can see only that the call was made.
        Record("GetSettingsScopes", "", 0, -1, {});
    }
    void GetAllSettings(IntfPtr<IObDbDataSet>&) override { Record("GetAllSettings", "", 0, -1, {}); }
    void GetSettingsGroups(IntfPtr<IObDbDataSet>&) override { Record("GetSettingsGroups", "", 0, -1, {}); }
    bool LoadSettingsGroup(int32_t GroupID, TDbSettingsGroup& Group) override
    {
        Record("LoadSettingsGroup", "", GroupID, -1, {});
        const auto it = groups_.find(GroupID);
        if (it == groups_.end()) return false;
        Group = it->second;
        return true;
    }
    void SetSettingsGroup(TDbSettingsGroup& Group) override
    {
        Record("SetSettingsGroup", "", Group.GroupID, -1, {});
        // Stores a copy under its GroupID, replacing a group of that number; later changes to the
        // caller's object do not reach it.
        groups_[Group.GroupID] = Group;
    }
    void DeleteSettingsGroup(int32_t GroupID) override
    {
        Record("DeleteSettingsGroup", "", GroupID, -1, {});
        groups_.erase(GroupID);
    }

    // Direct access for arranging and checking, bypassing the session.
    void Put(const std::string& Name, int32_t GroupID, const TSettingsScope& Scope, const std::string& Value)
    {
        // Neither recorded in Calls nor subject to FailNext, so arranging data does not disturb
        // what a test checks.
        entries_[KeyOf(Name, GroupID, Scope)] = Value;
    }
    std::optional<std::string> Stored(const std::string& Name, int32_t GroupID, const TSettingsScope& Scope) const
    {
        return Find(Name, GroupID, Scope);
    }
    // Counts the scoped entries only, one per scope: the same name stored for two users counts
    // twice. Global values and groups are left out.
    size_t EntryCount() const { return entries_.size(); }

    // In the order made. It grows until the test clears it.
    std::vector<TCall> Calls;
    // The next call raises Exception("settings source failure") (once).
    bool FailNext = false;

private:
    // name, group, location, computer, client, user
    using TKey = std::tuple<std::string, int32_t, std::string, std::string, std::string, std::string>;

    // An empty part is a key value like any other: an entry with no part set and one for user
    // "anna" lie side by side under the same name and group.
    static TKey KeyOf(const std::string& Name, int32_t GroupID, const TSettingsScope& Scope)
    {
        return {Name, GroupID, Scope.LocationID, Scope.ComputerName, Scope.ClientName, Scope.UserName};
    }

    // Worked out anew for each call, so a change to the session data, such as another user name,
    // takes effect at once. Mask picks the parts to fill.
    TSettingsScope SessionScope(int32_t Mask) const
    {
        TSettingsScope scope;
        FillSettingsScope(scope, session_, Mask);
        return scope;
    }

    std::optional<std::string> Find(const std::string& Name, int32_t GroupID, const TSettingsScope& Scope) const
    {
        const auto it = entries_.find(KeyOf(Name, GroupID, Scope));
        if (it == entries_.end()) return std::nullopt;
        return it->second;
    }

    // Entries whose set parts all equal the session's; the one with location set wins over one
    // without, then computer, client and user in that order.
    std::optional<std::string> FindMostSpecific(const std::string& Name, int32_t GroupID) const
    {
        // All four parts are needed, whatever mask the caller gave, as an entry may be bound to
        // any of them.
        const TSettingsScope session = SessionScope(SCOPE_LOCATION | SCOPE_COMPUTER | SCOPE_CLIENT | SCOPE_USER);
        std::optional<std::string> best;
        // Below the lowest rank, so an entry with no part set, rank 0, can still be chosen.
        int bestRank = -1;
        for (const auto& [key, value] : entries_) {
            const auto& [name, group, location, computer, client, user] = key;
            if (name != Name || group != GroupID) continue;
            // An empty part of the key fits every session, while a set part must equal the
            // session's. In a session of "anna" on "ws1", an entry for "ws1" fits and one for user
            // "bert" does not.
            const bool matches = (location.empty() || location == session.LocationID) &&
                                 (computer.empty() || computer == session.ComputerName) &&
                                 (client.empty() || client == session.ClientName) &&
                                 (user.empty() || user == session.UserName);
            if (!matches) continue;
            // The weights are powers of two, so a part outweighs all those after it together:
            // location alone gives 8, while computer, client and user give 4 + 2 + 1 = 7.
            const int rank = (location.empty() ? 0 : 8) + (computer.empty() ? 0 : 4) + (client.empty() ? 0 : 2) +
                             (user.empty() ? 0 : 1);
            // Two matching entries cannot tie: the same set parts with the session's values would
            // be the same key. The order of the map therefore does not matter.
            if (rank > bestRank) {
                bestRank = rank;
                best = value;
            }
        }
        return best;
    }

    void Record(const char* Operation, const std::string& Name, int32_t GroupID, int32_t Mask,
                const TSettingsScope& Scope)
    {
        Calls.push_back({Operation, Name, GroupID, Mask, Scope});
    }

    bool Fail()
    {
        // Cleared before the throw, so the failure happens once and a repeated call goes through.
        FailNext = false;
        throw Exception("settings source failure");
    }

    // Not owned and never deleted here.
    ISessionData* session_;
    std::map<TKey, std::string> entries_;
    std::map<std::string, std::string> globals_;
    std::map<int32_t, TDbSettingsGroup> groups_;
};

}  // namespace orbenta
