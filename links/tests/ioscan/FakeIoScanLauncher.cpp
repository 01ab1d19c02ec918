// Stands in for the scanner vendor's launcher in the tests: records its working folder and its
// arguments, one a line, in the file that OB_FAKE_LAUNCHER_RECORD names. The record appears whole
// (written aside, then renamed), so a test can wait for it to exist. With OB_FAKE_LAUNCHER_EVENT
// set, it then sends that text as one datagram to 127.0.0.1 at the port of its "--udpPort" switch,
// as the scanner program reports its progress.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int SendFakeScannerEvent(const char* Text, int Port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return 6;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(Port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const ssize_t sent =
        ::sendto(fd, Text, std::strlen(Text), 0, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::close(fd);
    return sent < 0 ? 7 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* record = std::getenv("OB_FAKE_LAUNCHER_RECORD");
    if (record == nullptr) return 2;
    const std::string partial = std::string(record) + ".part";
    std::FILE* out = std::fopen(partial.c_str(), "wb");
    if (out == nullptr) return 3;
    char folder[4096] = {};
    if (::getcwd(folder, sizeof folder) == nullptr) folder[0] = '\0';
    std::fprintf(out, "cwd=%s\n", folder);
    int port = 0;
    for (int i = 1; i < argc; ++i) {
        std::fprintf(out, "%s\n", argv[i]);
        if (std::strcmp(argv[i], "--udpPort") == 0 && i + 1 < argc) port = std::atoi(argv[i + 1]);
    }
    if (std::fclose(out) != 0) return 4;
    if (std::rename(partial.c_str(), record) != 0) return 5;
    const char* event = std::getenv("OB_FAKE_LAUNCHER_EVENT");
    return event != nullptr && port != 0 ? SendFakeScannerEvent(event, port) : 0;
}
