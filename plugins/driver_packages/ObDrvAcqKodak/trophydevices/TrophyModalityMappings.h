// Which Carestream unit serves each acquisition button of a Trophy device driver: per modality a
// sensor type, device id and line id (with the line's name as the user picked it), kept in a
// settings storage under a section S ("DevMappingCnt") and one section S_dm<i> per mapping.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/settings/HvxSettingsStorageIntf.h"

namespace orbenta::ObDrvAcqKodak {

struct TTrophyModalityMapping {
    std::string Modality;
    std::string SensorType;
    std::string DeviceId;
    std::string LineId;
    std::string LineName;

    void LoadMapping(ISettingsStorage& Storage, const std::string& Section);
    void SaveMapping(ISettingsStorage& Storage, const std::string& Section) const;
};

// Keyed by modality without regard to case; insertion order kept.
class TTrophyModalityMappings {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    TTrophyModalityMapping& Item(int Index) const { return *items_.at(static_cast<size_t>(Index)); }
    // Null when absent and not Create; with Create a missing modality gets a mapping of its own.
    TTrophyModalityMapping* FindMapping(const std::string& Modality, bool Create = false);
    // The mappings of Other whose modality is set, in order.
    void Assign(const TTrophyModalityMappings& Other);
    void Clear() { items_.clear(); }
    // A mapping without modality, or of a modality already loaded, is dropped. A count that cannot
    // be read is 0; one beyond the last stored section stops there.
    void LoadMappings(ISettingsStorage& Storage, const std::string& Section);
    // Sections of a former longer list stay behind the count, never read.
    void SaveMappings(ISettingsStorage& Storage, const std::string& Section) const;

private:
    std::vector<std::unique_ptr<TTrophyModalityMapping>> items_;
};

}  // namespace orbenta::ObDrvAcqKodak
