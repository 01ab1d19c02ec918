/*
 * Keeps the patients in a sorted vector, each with one entry per server. Find searches it in
 * halves with CompareText and inserts a new patient at the place the search ended, so the order
 * holds without sorting. DeleteServer shortens every patient and ServerCount together, so patients
 * created later have as many entries as the older ones.
 */
#include "replication/client/PatientCompareLists.h"

#include <algorithm>

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

namespace orbenta {

namespace {

void CheckIndex(int32_t index, size_t count)
{
    if (index < 0 || static_cast<size_t>(index) >= count)
        throw EListError(Format("List index out of bounds (%d)", index));
}

}  // namespace

// A negative count is taken as 0; cast to size_t, it would ask for a huge vector.
TPatientCompareList::TPatientCompareList(std::string patientKey, int32_t serverCount)
    : PatientKey(std::move(patientKey)), servers_(static_cast<size_t>(std::max(serverCount, 0)))
{
}

TPatientCompare& TPatientCompareList::GetItem(int32_t server)
{
    CheckIndex(server, servers_.size());
    return servers_[static_cast<size_t>(server)];
}

const TPatientCompare& TPatientCompareList::GetItem(int32_t server) const
{
    CheckIndex(server, servers_.size());
    return servers_[static_cast<size_t>(server)];
}

void TPatientCompareList::Delete(int32_t server)
{
    CheckIndex(server, servers_.size());
    servers_.erase(servers_.begin() + server);
}

TPatientCompareList& TPatientsCompareList::GetItem(int32_t index) const
{
    CheckIndex(index, patients_.size());
    return *patients_[static_cast<size_t>(index)];
}

TPatientCompareList& TPatientsCompareList::Find(const std::string& patientKey)
{
    const auto at = std::lower_bound(patients_.begin(), patients_.end(), patientKey,
                                     [](const std::unique_ptr<TPatientCompareList>& entry, const std::string& key) {
                                         return CompareText(entry->PatientKey, key) < 0;
                                     });
    if (at != patients_.end() && CompareText((*at)->PatientKey, patientKey) == 0) return **at;
    // The vector holds pointers, so references handed out earlier stay valid when an insertion
    // moves its elements.
    return **patients_.insert(at, std::make_unique<TPatientCompareList>(patientKey, ServerCount));
}

void TPatientsCompareList::Delete(int32_t index)
{
    CheckIndex(index, patients_.size());
    patients_.erase(patients_.begin() + index);
}

void TPatientsCompareList::DeleteServer(int32_t server)
{
    // Checked before the loop, so a bad index changes no patient at all.
    CheckIndex(server, static_cast<size_t>(ServerCount));
    for (const std::unique_ptr<TPatientCompareList>& patient : patients_) patient->Delete(server);
    --ServerCount;
}

}  // namespace orbenta
