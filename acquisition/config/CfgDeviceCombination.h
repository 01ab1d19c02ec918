// A device combination as the hardware configuration dialog edits it: the stored record with the
// device connections its slots hold. Section "inform" of its settings names each slot's
// connection by ID ("dtIntraOral0".."dtIntraOral3" and one key per image category); the
// connection list is kept in step with those keys. The connections belong to the caller.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "model/storage_api/ConfigRecords.h"

namespace orbenta {

class TCfgDeviceConnection;
class TMxModuleInfo;
class TMxModulesCache;
struct TCfgLocation;

class TCfgDeviceCombination : public TDbDeviceCombination {
public:
    // The cache is not owned; it may be nullptr.
    explicit TCfgDeviceCombination(const TMxModulesCache* Cache);

    // No connections, no module, every connection key empty.
    void Clear();
    // The three stored fields; from a combination of this class also its connections.
    void AssignFromConfig(const TDbDeviceCombination& Config) override;

    // The combination a connection alone makes: the connection in every slot its driver
    // serves, replacing what held the slot; on the intra-oral slots it replaces connections of
    // other drivers and takes the first free slot, or the first slot when none is free. Nothing
    // when the connection's module or driver is not cached.
    void SetFromConnection(TCfgDeviceConnection& Connection);
    // Puts Connection into the slot (nullptr frees it); a combination whose last slot is freed
    // is cleared.
    void SetConnection(TXrayDeviceCategory Category, int32_t Slot, TCfgDeviceConnection* Connection);
    // Frees every slot that holds Connection; whether any did.
    bool RemoveConnection(const TCfgDeviceConnection* Connection);
    // Writes the connection keys of section "inform" from the list.
    void RewriteConnectionKeys();
    // Fills the list from the connection keys, with the connections of AllConnections; keys
    // that are no number, 0 or an unknown ID are left out.
    void LoadConnections(const std::vector<TCfgDeviceConnection*>& AllConnections);

    // The slot's connection; nullptr when it is free. Slot -1 is the plain intra-oral key.
    TCfgDeviceConnection* GetConnection(TXrayDeviceCategory Category, int32_t Slot) const;
    // Whether any key lists Connection (the display text is then made again on next use).
    bool ContainsConnection(const TCfgDeviceConnection* Connection);
    // Whether one of the four intra-oral slots or the seven other categories holds Connection.
    bool UsesConnection(const TCfgDeviceConnection* Connection) const;
    bool HasConnections() const { return !connections_.empty(); }
    // Whether a listed connection's driver is not cached.
    bool HasMissingDriver() const;
    // Whether Connection may be chosen for the slot without regard to the other slots: the
    // combination is empty, or the slot is its only occupied one, or no slot is occupied.
    bool IsFreeSlotChoice(TXrayDeviceCategory Category, int32_t Slot) const;

    std::string ReadInformValue(const std::string& Key, const std::string& Default) const;
    void WriteInformValue(const std::string& Key, const std::string& Value);
    // "CurrentIntraOralIndex": 0 when absent or no number.
    int32_t GetCurrentIntraOralIndex() const;
    void SetCurrentIntraOralIndex(int32_t Index);
    // The auto-connect flag "<category>Enabled"; absent counts as on.
    bool IsCategoryEnabled(TXrayDeviceCategory Category) const;
    void SetCategoryEnabled(TXrayDeviceCategory Category, bool Enabled);

    // The distinct connections of the slots, intra-oral first, each by its description or
    // display name, joined with "; ".
    const std::string& GetDisplayText() const;
    // "<location name> - <display text>", or the display text without a location name.
    std::string GetCaption() const;
    // The location of the first listed connection; empty without connections.
    std::string GetLocationID() const;
    std::string GetLocationName() const;
    const TCfgLocation* GetLocation() const;
    TMxModuleInfo* GetModuleInfo() const;

    // (slot key, connection), one per occupied key, in the order placed.
    const std::vector<std::pair<std::string, TCfgDeviceConnection*>>& Connections() const { return connections_; }

private:
    void Put(const std::string& Key, TCfgDeviceConnection* Connection);
    void Remove(const std::string& Key);
    TCfgDeviceConnection* Find(const std::string& Key) const;
    void Invalidate() { textValid_ = false; }

    const TMxModulesCache* cache_;
    std::vector<std::pair<std::string, TCfgDeviceConnection*>> connections_;
    mutable TMxModuleInfo* module_ = nullptr;
    mutable bool moduleResolved_ = false;
    mutable std::string displayText_;
    mutable bool textValid_ = false;
};

}  // namespace orbenta
