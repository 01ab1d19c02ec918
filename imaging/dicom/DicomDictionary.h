// The DICOM dictionary: the value representation of each attribute, for data sets encoded with
// implicit VR, which carry no VR letters.
//
// The tables are generated at build time from resources/dicom/DicomDictionary.txt: the single
// tags sorted by tag, and the standard's repeating groups and elements (overlay groups 60xx and
// the like), which answer for every tag of their range.
// It is indexed once (InitDicomDictionary, or the first lookup) and only read afterwards, so
// lookups from several threads need no lock.
#pragma once

#include <cstdint>
#include <span>

namespace orbenta {

struct TDictionaryEntry {
    uint32_t Tag;         // group in the high half; a repeating entry has its repeated bytes 0
    uint16_t VR;          // as DicomVrCode
    const char* Keyword;  // not used by any lookup
    uint32_t Mask;        // the bits of a tag that must equal Tag: all for a single tag
};

// Builds the index (checks that the table is sorted and free of duplicates). Called at start-up
// of the image library; lookups call it themselves when it has not run yet.
void InitDicomDictionary();

// The VR for a tag in an implicit-VR data set: UL for a group length (element 0000), UN for a
// private tag (odd group) and for the item and delimitation tags (FFFE,E000/E00D/E0DD), the
// table's VR for a known attribute (a single tag first, then a repeating entry), and UN for a
// tag the table does not hold, so that the reader keeps such an element as bytes and goes on.
uint16_t DicomImplicitVr(uint32_t tag);

// The table entry of a tag (its own or the repeating one that covers it), or nullptr.
const TDictionaryEntry* DicomFindDictionaryEntry(uint32_t tag);

// The single tags, ascending by tag.
std::span<const TDictionaryEntry> DicomDictionaryEntries();
// The repeating entries.
std::span<const TDictionaryEntry> DicomDictionaryRepeaters();

}  // namespace orbenta
