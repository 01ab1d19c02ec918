/*
 * Finds the dictionary entry for a DICOM tag and derives a VR from the tag alone. A lookup first
 * has the main table's order checked once, then bisects that table, and only after a miss tries
 * the masked repeater entries in turn. Returned spans and pointers refer to the constant tables
 * and own nothing.
 */
#include "imaging/dicom/DicomDictionary.h"

#include <algorithm>
#include <mutex>

#include "imaging/dicom/DicomVr.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

namespace orbenta {

// Defined by the generated DicomDictionaryTable.cpp.
extern const TDictionaryEntry DicomDictionaryTable[];
extern const size_t DicomDictionaryTableCount;
extern const TDictionaryEntry DicomDictionaryRepeaterTable[];
extern const size_t DicomDictionaryRepeaterCount;

namespace {

std::once_flag indexOnce;

// Equal neighbours fail as well as descending ones, because the bisection needs strictly rising
// tags; the repeater table is not checked.
void CheckTable()
{
    for (size_t i = 1; i < DicomDictionaryTableCount; ++i) {
        if (DicomDictionaryTable[i - 1].Tag >= DicomDictionaryTable[i].Tag)
            throw Exception(Format("DICOM dictionary: entry %.8X is out of order or a duplicate",
                                   DicomDictionaryTable[i].Tag));
    }
}

}  // namespace

void InitDicomDictionary()
{
    // If the check throws, the flag stays unset, so the next call repeats the check.
    std::call_once(indexOnce, CheckTable);
}

std::span<const TDictionaryEntry> DicomDictionaryEntries()
{
    return {DicomDictionaryTable, DicomDictionaryTableCount};
}

std::span<const TDictionaryEntry> DicomDictionaryRepeaters()
{
    return {DicomDictionaryRepeaterTable, DicomDictionaryRepeaterCount};
}

const TDictionaryEntry* DicomFindDictionaryEntry(uint32_t tag)
{
    InitDicomDictionary();
    const auto table = DicomDictionaryEntries();
    auto it = std::lower_bound(table.begin(), table.end(), tag,
                               [](const TDictionaryEntry& e, uint32_t t) { return e.Tag < t; });
    // The search stops at the first tag not below the wanted one, which may be a larger tag.
    if (it != table.end() && it->Tag == tag) return &*it;
    // A few dozen entries, reached only by tags that have no entry of their own.
    for (const TDictionaryEntry& entry : DicomDictionaryRepeaters())
        if ((tag & entry.Mask) == entry.Tag) return &entry;
    return nullptr;
}

uint16_t DicomImplicitVr(uint32_t tag)
{
    const uint16_t group = static_cast<uint16_t>(tag >> 16);
    const uint16_t element = static_cast<uint16_t>(tag & 0xFFFF);
    // Tested before the odd-group rule: 0x00090000 gives UL, while 0x00091001 gives UN without a
    // lookup.
    if (element == 0) return DicomVr::UL;
    if ((group & 1) != 0) return DicomVr::UN;
    if (tag == 0xFFFEE000 || tag == 0xFFFEE00D || tag == 0xFFFEE0DD) return DicomVr::UN;
    if (const TDictionaryEntry* entry = DicomFindDictionaryEntry(tag)) return entry->VR;
    return DicomVr::UN;
}

}  // namespace orbenta
