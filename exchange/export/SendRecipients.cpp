#include "exchange/export/SendRecipients.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

std::vector<std::string> SplitAddressField(const std::string& Field)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start <= Field.size()) {
        const size_t end = Field.find(';', start);
        const std::string piece = Field.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!piece.empty()) pieces.push_back(piece);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return pieces;
}

}  // namespace

std::vector<TClinicMenuGroup> ClinicMenuGroups(const std::vector<TClinicAddresses>& Clinics,
                                               int32_t CurrentClinicID)
{
    std::vector<TClinicMenuGroup> groups;
    for (const TClinicAddresses& clinic : Clinics) {
        if (clinic.ClinicID == CurrentClinicID || clinic.Email.empty()) continue;
        TClinicMenuGroup group{clinic.ClinicName, SplitAddressField(clinic.Email)};
        if (!group.Addresses.empty()) groups.push_back(std::move(group));
    }
    return groups;
}

std::vector<std::string> PatientAddresses(const std::string& Email)
{
    std::vector<std::string> addresses;
    for (const std::string& piece : SplitAddressField(Email)) {
        std::string address = Trim(piece);
        if (!address.empty()) addresses.push_back(std::move(address));
    }
    return addresses;
}

std::string ExquisePatientFolderName(const std::string& PatientSrcID)
{
    std::string name = PatientSrcID;
    if (name.size() <= 5) {
        name = std::string(6 - name.size(), ' ') + name;
        for (char& c : name) {
            if (c != ' ') break;
            c = '0';
        }
    }
    bool safe = !PatientSrcID.empty() && name != "." && name != "..";
    for (const char c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) safe = false;
    if (!safe) throw Exception("The patient ID \"" + PatientSrcID + "\" cannot name a document folder");
    return name;
}

std::string GetExtDocFolder(const std::string& Folder)
{
    std::string folder = Folder;
    while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    return folder + "/ExtDoc";
}

}  // namespace orbenta
