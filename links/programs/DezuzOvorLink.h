// The DezuzOvor link: DezuzOvor, a cephalometric tracing program, opens the current patient (made
// there first on confirmation) or starts a new tracing of the displayed image. The patient record
// and the image go on the clipboard under DezuzOvor's two formats; the request is a message to
// DezuzOvor's window.
//
// On this system DezuzOvor's window is a stream socket named after its window class, "DEZUZOVOR",
// in the user's private run-time folder, served by a process of the same user. A message is one
// line "DezuzOvorImageNewTrace <first> <second>"; a message that waits for its answer reads one
// line holding the answer's number. A posted message is written and the connection closed.
// Degraded here: another program's window cannot be brought to the foreground.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/system/Processes.h"
#include "platform/rtl/DateTime.h"

namespace orbenta {

inline constexpr const char* DezuzOvorImageDibFormat = "DezuzOvorImageDib";
inline constexpr const char* DezuzOvorPatDataFormat = "DezuzOvorImagePatData";
inline constexpr const char* DezuzOvorNewTraceMessage = "DezuzOvorImageNewTrace";
inline constexpr const char* DezuzOvorWindowClass = "DEZUZOVOR";
inline constexpr size_t DezuzOvorPatientRecordSize = 8789;

struct TDezuzOvorPatient {
    std::string LastName;
    std::string FirstName;
    TDateTime BirthDate = 0;
    std::string Gender;
};

// The 8789 bytes of the patient format: last name (30 bytes at most), first name (236), the birth
// date "yyyyMMdd" (day 0 of the date scale for none) and the gender letter, ANSI, zero-filled.
std::string DezuzOvorPatientRecord(const TDezuzOvorPatient& Patient);

// The socket that stands for DezuzOvor's window.
std::string DezuzOvorWindowPath();

// Empties the clipboard and sets each (format, bytes).
using TDezuzOvorClipboard = std::function<void(const std::vector<std::pair<std::string, std::string>>& Formats)>;

class TDezuzOvorLink {
public:
    explicit TDezuzOvorLink(TDezuzOvorClipboard SetClipboard);

    // Whether DezuzOvor's window exists, after starting Command when it did not: the start waits
    // up to 15 s for the window. A start that fails shows "Error starting extension" with the
    // command and gives false.
    bool FindOrStartDezuzOvor(const TProcessCommand& Command);
    // The record (and Dib, a packed DIB, when given) on the clipboard; what it held is gone.
    void PutDezuzOvorPatientOnClipboard(const TDezuzOvorPatient& Patient, const std::string* Dib);
    // Opens the patient (no Dib) or starts a new tracing of Dib, without waiting.
    void SendToDezuzOvor(const TDezuzOvorPatient& Patient, const std::string* Dib);
    // Asks DezuzOvor and waits for the answer; any answer but 1 (or none) is "does not exist".
    bool DezuzOvorPatientExists(const TDezuzOvorPatient& Patient);

private:
    TDezuzOvorClipboard setClipboard_;
};

// An entry of the link: DezuzOvor found or started, the patient made there when the user agrees
// (Caption names the patient in the question), then the patient opened, or Dib traced when given.
void RunDezuzOvorEntry(TDezuzOvorLink& Link, const TProcessCommand& Command, const TDezuzOvorPatient& Patient,
                       const std::string& Caption, const std::optional<std::string>& Dib);

}  // namespace orbenta
