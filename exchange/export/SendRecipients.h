// What the e-mail and export selection offers as recipients and where its hand-over to the
// outside communication program goes: the other clinics' addresses, the patient's addresses and
// the patient's document folder name. Pure rules, no storage.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orbenta {

// One clinic of the storage as the clinic menu needs it.
struct TClinicAddresses {
    int32_t ClinicID = 0;
    std::string ClinicName;
    std::string Email;  // several addresses separated by ";"
};

// A clinic of the clinic menu and its addresses, in the order the field holds them.
struct TClinicMenuGroup {
    std::string ClinicName;
    std::vector<std::string> Addresses;
};

// The clinics other than CurrentClinicID that have an address; each address as the field holds
// it (blanks kept), empty pieces between separators left out.
std::vector<TClinicMenuGroup> ClinicMenuGroups(const std::vector<TClinicAddresses>& Clinics,
                                               int32_t CurrentClinicID);

// The patient's addresses: the pieces of Email between ";" without surrounding blanks, empty
// ones left out.
std::vector<std::string> PatientAddresses(const std::string& Email);

// The folder name of the patient's documents: an ID of at most five characters right-aligned to
// six with leading zeros (7 gives 000007), a longer one unchanged. The name is used as one folder
// below the data folder and emptied there, so an ID that is empty or could name another folder
// (a path delimiter, a control character, "." or "..") raises.
std::string ExquisePatientFolderName(const std::string& PatientSrcID);

// Folder followed by exactly one delimiter and "ExtDoc".
std::string GetExtDocFolder(const std::string& Folder);

}  // namespace orbenta
