// Ends the stand-in for DezuzOvor's window (dezuzovor_peer.py) serving SocketPath; nothing when
// none serves it.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace orbenta::testing_support {

inline void StopDezuzOvorPeer(const std::string& SocketPath)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, SocketPath.c_str(), sizeof address.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    static const char quit[] = "quit\n";
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        (void)!::write(fd, quit, sizeof quit - 1);
    ::close(fd);
}

}  // namespace orbenta::testing_support
