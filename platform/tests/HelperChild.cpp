// A stand-in helper program for the tests of RunHelperProcess; argv[1] says what it does.
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A write to a pipe may take only part of the data, so the loop goes on from where the last one
// stopped. An error ends the helper with code 3, which tells it apart from the 2 of an unknown
// mode.
void WriteAll(const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = write(STDOUT_FILENO, data, size);
        if (n <= 0) std::exit(3);
        data += n;
        size -= static_cast<size_t>(n);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "echo") {  // standard input to standard output, then the arguments
        char buffer[65536];
        ssize_t n;
        while ((n = read(STDIN_FILENO, buffer, sizeof(buffer))) > 0) WriteAll(buffer, static_cast<size_t>(n));
        // The length plus one sends the closing NUL too, so the reader can see where each argument
        // ends.
        for (int i = 2; i < argc; ++i) WriteAll(argv[i], std::strlen(argv[i]) + 1);
        return 0;
    }
    if (mode == "exit") return std::atoi(argv[2]);
    if (mode == "abort") std::abort();
    if (mode == "hang") {
        while (true) pause();
    }
    if (mode == "flood") {
        static const char block[65536] = {};
        while (true) WriteAll(block, sizeof(block));
    }
    if (mode == "close-and-hang") {
        WriteAll("done", 4);
        // The reader now gets end of file while the process lives on, so end of output and end of
        // process come apart.
        close(STDOUT_FILENO);
        while (true) pause();
    }
    if (mode == "descriptors") {  // the open descriptors, one per line
        DIR* dir = opendir("/proc/self/fd");
        // Listing the folder needs a descriptor of its own, which is left out of the list.
        const int own = dirfd(dir);
        std::string list;
        while (dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == own) continue;
            list += std::string(entry->d_name) + "\n";
        }
        closedir(dir);
        WriteAll(list.data(), list.size());
        return 0;
    }
    return 2;
}
