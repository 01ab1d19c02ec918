// The other account of a raced test: swaps two entries of a folder (a folder and a link, say)
// back and forth as fast as it can, until its input closes. Says "swapping" once it has swapped.
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <folder> <name> <other name>\n", argv[0]);
        return 2;
    }
    const int folder = ::open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        std::perror(argv[1]);
        return 1;
    }
    bool told = false;
    for (;;) {
        for (int i = 0; i < 1000; ++i) {
            if (::renameat2(folder, argv[2], folder, argv[3], RENAME_EXCHANGE) != 0) {
                std::perror("renameat2");
                return 1;
            }
        }
        if (!told) {
            std::puts("swapping");
            std::fflush(stdout);
            told = true;
        }
        pollfd input{0, POLLIN, 0};
        if (::poll(&input, 1, 0) > 0) return 0;  // closed (or written to): the test is done
    }
}
