// The stand-in for Sidexis on the other end of the SLIDA mailboxes. Started without arguments, it
// waits up to ten seconds for records in its mailbox (FAKE_SIDEXIS_MAILBOX), reads them with a
// reader of its own, notes each order as one line "<kind>|<field>|<field>..." in the file
// FAKE_SIDEXIS_RECORD names and empties its mailbox. For a take-X-ray order (X) it writes the
// picture of FakeSironaPicture.h (40 x 30, 8 bits) as a TIFF beside the partner's mailbox
// (FAKE_SIDEXIS_REPLY) and appends an image message (M) naming it, for the X order's patient. With
// FAKE_SIDEXIS_OTHER_FIRST an image message for another patient comes first; FAKE_SIDEXIS_IMAGE
// replaces the image name the message gives.
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "plugins/driver_packages/ObDrvAcqSirona/tests/FakeSironaTiff.h"

namespace {

std::string Env(const char* Name)
{
    const char* value = std::getenv(Name);
    return value != nullptr ? value : "";
}

std::string Read(const std::string& File)
{
    std::ifstream in(File, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct TRecord {
    char Kind = 0;
    std::vector<std::string> Fields;
};

std::vector<TRecord> Records(const std::string& Bytes)
{
    std::vector<TRecord> records;
    size_t at = 0;
    while (at + 2 <= Bytes.size()) {
        const size_t length = static_cast<uint8_t>(Bytes[at]) | static_cast<size_t>(static_cast<uint8_t>(Bytes[at + 1])) << 8;
        if (length < 6 || at + length > Bytes.size()) break;
        const std::string body = Bytes.substr(at + 2, length - 4);
        at += length;
        TRecord record;
        record.Kind = body[0];
        size_t start = 2;
        while (start < body.size()) {
            const size_t end = body.find('\0', start);
            if (end == std::string::npos) break;
            record.Fields.push_back(body.substr(start, end - start));
            start = end + 1;
        }
        records.push_back(record);
    }
    return records;
}

std::string Field(const TRecord& Record, size_t Index) { return Index < Record.Fields.size() ? Record.Fields[Index] : ""; }

std::string MessageRecord(const std::vector<std::string>& Fields)
{
    std::string body = "M";
    body += '\0';
    for (const std::string& field : Fields) body += field + '\0';
    body += "\r\n";
    const size_t length = body.size() + 2;
    return std::string{static_cast<char>(length & 0xFF), static_cast<char>(length >> 8)} + body;
}

// Appends Bytes under the lock the partner's reader waits for.
void Append(const std::string& File, const std::string& Bytes)
{
    const int fd = ::open(File.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    ::flock(fd, LOCK_EX);
    ssize_t ignored = ::write(fd, Bytes.data(), Bytes.size());
    (void)ignored;
    ::close(fd);
}

}  // namespace

int main()
{
    const std::string mailbox = Env("FAKE_SIDEXIS_MAILBOX");
    const std::string reply = Env("FAKE_SIDEXIS_REPLY");
    std::string bytes;
    for (int i = 0; i < 500 && bytes.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        bytes = Read(mailbox);
    }
    // The writer appends its records one after the other; let it finish.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    bytes = Read(mailbox);
    std::ofstream(mailbox, std::ios::trunc);
    std::ofstream record(Env("FAKE_SIDEXIS_RECORD"), std::ios::app);
    const std::string folder = reply.substr(0, reply.rfind('/') + 1);
    int images = 0;
    for (const TRecord& order : Records(bytes)) {
        record << order.Kind;
        for (const std::string& field : order.Fields) record << "|" << field;
        record << "\n";
        if (order.Kind != 'X') continue;
        const std::string name = "img" + std::to_string(++images) + ".tif";
        if (!orbenta::ObDrvAcqSirona::test::WriteFakeSironaTiff(folder + name, 40, 30)) return 3;
        const std::string given = Env("FAKE_SIDEXIS_IMAGE").empty() ? name : Env("FAKE_SIDEXIS_IMAGE");
        std::string messages;
        if (!Env("FAKE_SIDEXIS_OTHER_FIRST").empty()) {
            orbenta::ObDrvAcqSirona::test::WriteFakeSironaTiff(folder + "other.tif", 40, 30);
            messages += MessageRecord({"Other", "Ann", "", "OTHER-1", "  XI", "31.12.2026", "10:20:30", "", "other.tif",
                                       "\\\\PC\\Sidexis", "\\\\PC\\Orbenta", "1"});
        }
        messages += MessageRecord({Field(order, 1), Field(order, 2), Field(order, 3), Field(order, 4), "  XC",
                                   "31.12.2026", "10:20:30", "", given, "\\\\PC\\Sidexis", "\\\\PC\\Orbenta", "2"});
        Append(reply, messages);
    }
    return 0;
}
