// Feeds arbitrary bytes to the slave side's synchronisation-file reader as the file another
// workstation wrote: only a first line that is one of the two patient commands may reach the link
// command dispatcher, whole and without a line break; every input must end without a crash, a leak
// or a hang. The dispatched line is then parsed as the window parses it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/mainwindow/PatientSyncFile.h"
#include "fuzz/FuzzInputFile.h"
#include "links/command/LinkCommand.h"

using namespace orbenta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = fuzzing::WriteNamedInputFile("syncfile.txt", data, size);
    TPatientSyncReader reader{[](const std::string& Line) {
                                  const bool patientCommand = Line == "%OBCMD%=closepat" ||
                                                              Line.starts_with("%OBCMD%=newpat|");
                                  if (!patientCommand || Line.find('\n') != std::string::npos) __builtin_trap();
                                  const auto command = ParseLinkText(Line);
                                  if (command && command->Name != "closepat" && command->Name != "newpat")
                                      __builtin_trap();
                              },
                              [](const std::string&) {}};
    reader.Poll(path);
    return 0;
}
