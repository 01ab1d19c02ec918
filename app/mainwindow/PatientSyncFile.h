// The synchronisation file of two workstations: the master writes the patient it opened (or that
// none is open) as one link command line; the slave polls the file and hands a changed line to the
// link command dispatcher. The file lies at a configured, usually shared, path: the reader accepts
// only the two patient commands, and only from a regular file that others cannot write.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>

namespace orbenta {

struct TSyncPatient {
    int32_t ClinicID = 0;
    std::string PatientID;
    std::string FirstName;
    std::string LastName;
};

// The line "%OBCMD%=newpat|50~<clinic>|100~<id>|101~<first>|102~<last>", or "%OBCMD%=closepat"
// without a patient. None when a value holds "|" (it would end the value), a line break or another
// control character: such a line could carry a command of its own.
std::optional<std::string> PatientSyncLine(const std::optional<TSyncPatient>& Patient);

// Replaces FileName with a file holding the line (a link or another user's file there is replaced,
// not written through). False (Error says why) when a value is refused or the file cannot be
// written; the old file then stays. Another user's entry in a sticky folder cannot be replaced:
// Error then names its owner.
bool WritePatientSyncFile(const std::string& FileName, const std::optional<TSyncPatient>& Patient, std::string& Error);

// Starts a second instance of this program (the installed executable, never a path from the
// settings) with "-dde" and "-skipdbcheck" in WorkingFolder, unless another process of the same
// executable runs already. False (Error says why) when the start fails.
bool StartSlaveInstance(const std::string& WorkingFolder, std::string& Error);

class TPatientSyncReader {
public:
    // Receives an accepted line; it may run a modal loop.
    using TDispatch = std::function<void(const std::string& Line)>;
    // Receives the texts of failures to show ("Error reading synchronization file:\r\n" + name).
    using TReport = std::function<void(const std::string& Text)>;

    TPatientSyncReader(TDispatch Dispatch, TReport Report);

    // One poll: a missing file does nothing; a file whose modification time differs from the last
    // handled one is read, and its first line dispatched when it is a patient command. The file
    // lies where others may write: a link in its place, a FIFO or device, a file over 64 KiB and
    // a file others may write are refused (logged). False when the poll was refused because
    // another is running (a dispatch that polls again).
    bool Poll(const std::string& FileName);

    // The modification time (seconds since the epoch) of the file handled last, kept across runs:
    // a file of that second is not handled again after a restart.
    void SetLastHandledSeconds(int64_t Seconds);
    std::optional<int64_t> LastHandledSeconds() const;

private:
    bool Changed(const timespec& Time) const;

    TDispatch dispatch_;
    TReport report_;
    bool reading_ = false;
    // A time seeded from seconds alone has no nanoseconds (-1): only the seconds are compared.
    std::optional<timespec> lastHandled_;
};

}  // namespace orbenta
