// The patient records of an Xdb database: one folder per patient under the database folder, named
// after the patient ID, with the record "PatInfo.ini" (section "PatientData", the saved views and
// the two time-range lists) beside the image records.
#pragma once

#include <cstdint>
#include <string>

#include "model/records/SavedImgViews.h"

namespace orbenta {

class TDbPatient;

inline constexpr const char* XdbPatientRecordName = "PatInfo.ini";

// The folder name of a patient ID, by the one rule every reader and writer uses: the plain form of
// the ID (a padded "v" key loses its blanks), each of * / : < > ? \ | replaced by "_", trailing
// blanks removed. A name the file system would not take as one entry of the folder (NUL, ".",
// "..") has those characters replaced by "_" as well. Empty for an empty ID.
std::string XdbPatientFolderName(const std::string& PatientID);
// The patient's folder under the database folder, with a trailing path separator; raises
// "Patient ID cannot be empty" for an empty ID.
std::string XdbPatientFolder(const std::string& DbFolder, const std::string& PatientID);

// The 16 image-ID slots of a view joined by ",", trailing empty slots dropped (empty slots before
// a filled one stay as empty items).
std::string JoinViewIds(const TImgViewRecord& View);
// Fills the 16 slots from left to right with the comma-separated items, each cut to 20
// characters; missing items leave empty slots, items beyond 16 are ignored.
void SplitViewIds(const std::string& Text, TImgViewRecord& View);

class TXdbPatientReader {
public:
    // False, with the patient unchanged, when the folder does not exist. Otherwise the clinic ID
    // becomes ClinicID, the patient ID the folder name, PhotoDb 0, and the list fields are read
    // (the whole record unless ListFieldsOnly). A missing record file reads as all defaults.
    bool ReadPatient(const std::string& DbFolder, const std::string& FolderName, bool ListFieldsOnly,
                     TDbPatient& Patient, int32_t ClinicID) const;
};

class TXdbPatientWriter {
public:
    // Makes the folder (with its missing parents) and writes the whole record; with StampChanged
    // the changed date becomes now first.
    void WritePatient(const std::string& DbFolder, TDbPatient& Patient, bool StampChanged) const;
    // The changed date becomes now when the record exists; nothing otherwise.
    void TouchChangedDate(const std::string& DbFolder, const std::string& PatientID) const;
};

}  // namespace orbenta
