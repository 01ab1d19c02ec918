// The lists with which a replication run matches a clinic's patients across its servers: per
// patient key one entry per server that takes part.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"

namespace orbenta {

// One server's view of one patient; Exists stays false until the server listed the patient.
struct TPatientCompare {
    bool Exists = false;
    TDateTime ChangedDate = 0;
};

// One patient across the servers: exactly one entry per server, fixed at creation.
class TPatientCompareList {
public:
    TPatientCompareList(std::string patientKey, int32_t serverCount);
    int32_t Count() const { return static_cast<int32_t>(servers_.size()); }
    // Raises EListError for a server outside 0..Count()-1.
    TPatientCompare& GetItem(int32_t server);
    const TPatientCompare& GetItem(int32_t server) const;
    // A server that leaves the run takes its entry along; the later servers move up.
    void Delete(int32_t server);

    const std::string PatientKey;

private:
    std::vector<TPatientCompare> servers_;
};

// All patients of one clinic, sorted by key without regard to case; a key occurs once.
class TPatientsCompareList {
public:
    explicit TPatientsCompareList(int32_t serverCount) : ServerCount(serverCount) {}
    int32_t Count() const { return static_cast<int32_t>(patients_.size()); }
    // Raises EListError for an index outside 0..Count()-1.
    TPatientCompareList& GetItem(int32_t index) const;
    // The key's list, created (in its sorted place) when missing.
    TPatientCompareList& Find(const std::string& patientKey);
    void Delete(int32_t index);
    // Removes the server's entry from every patient.
    void DeleteServer(int32_t server);

    int32_t ServerCount;

private:
    std::vector<std::unique_ptr<TPatientCompareList>> patients_;
};

}  // namespace orbenta
