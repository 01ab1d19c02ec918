// The DICOM dictionary: the value representation of each attribute, for data sets encoded with
// implicit VR, which carry no VR letters.
//
// The table is generated at build time from resources/dicom/DicomDictionary.txt, sorted by tag.
// It is indexed once (InitDicomDictionary, or the first lookup) and only read afterwards, so
// lookups from several threads need no lock.
#pragma once

#include <cstdint>
#include <span>

namespace orbenta {

struct TDictionaryEntry {
    uint32_t Tag;         // group in the high half
    uint16_t VR;          // as DicomVrCode
    const char* Keyword;  // not used by any lookup
};

// Builds the index (checks that the table is sorted and free of duplicates). Called at start-up
// of the image library; lookups call it themselves when it has not run yet.
void InitDicomDictionary();

// The VR for a tag in an implicit-VR data set: UL for a group length (element 0000), UN for a
// private tag (odd group) and for the item and delimitation tags (FFFE,E000/E00D/E0DD), the
// table's VR for a known attribute, and UN for a tag the table does not hold, so that the
// reader keeps such an element as bytes and goes on.
uint16_t DicomImplicitVr(uint32_t tag);

// The table entry of a tag, or nullptr.
const TDictionaryEntry* DicomFindDictionaryEntry(uint32_t tag);

// The whole table, ascending by tag.
std::span<const TDictionaryEntry> DicomDictionaryEntries();

}  // namespace orbenta
