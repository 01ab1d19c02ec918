// Feeds arbitrary bytes to the readers of the main window's small lists from outside: a
// practice program's link parameter file and link text, a stored recent-patient value, and the
// remote-support file. None may crash, leak or hang; a recent-patient entry that was read writes
// a value that reads back to the same entry, and a link text always parses.
//
// The first byte picks the reader: 0 link parameter file, 1 link text, 2 recent-patient value,
// 3 remote-support file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzInputFile.h"
#include "app/admin/RecentPatients.h"
#include "app/admin/RemoteSupport.h"
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>
#include "links/command/LinkCommand.h"

using namespace orbenta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4) {
    case 0:
        if (const auto command = LinkParamFileToCommand(fuzzing::WriteNamedInputFile("input.txt", data + 1, size - 1))) {
            if (!ParseLinkText(*command)) __builtin_trap();
            // A parameter file is one command: no line break may start a second one.
            if (command->find_first_of("\r\n") != std::string::npos) __builtin_trap();
        }
        break;
    case 1:
        if (const auto command = ParseLinkText(text)) (void)GetLinkPatientId(command->Fields);
        break;
    case 2: {
        TRecentPatient entry;
        if (ParseRecentPatient(text, entry) != TRecentParse::Read) break;
        // Stored values are written without line breaks; dates before year 1 are not written.
        if (entry.SavedTime < 0 || entry.PatientID.find_first_of("\r\n") != std::string::npos ||
            entry.Caption.find_first_of("\r\n") != std::string::npos)
            break;
        TRecentPatient again;
        if (ParseRecentPatient(FormatRecentPatient(entry), again) != TRecentParse::Read) __builtin_trap();
        if (again.ClinicID != entry.ClinicID || again.PatientID != entry.PatientID || again.Caption != entry.Caption)
            __builtin_trap();
        break;
    }
    default: {
        TRemoteSupportList list;
        LoadRemoteSupportList(fuzzing::WriteNamedInputFile("input.txt", data + 1, size - 1), list);
        break;
    }
    }
    return 0;
}
