// Stands in for the X-ray server program in the tests. Started without arguments (as its autostart
// entry starts it), it leaves its working folder and its program path in the file "launched" of
// that folder and ends. Otherwise it says "READY" and waits until it is ended; "ignore-term" makes
// it ignore SIGTERM first, as a hanging server would.
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc == 1) {
        char folder[PATH_MAX];
        if (!::getcwd(folder, sizeof folder)) return 1;
        std::FILE* file = std::fopen("launched.part", "w");
        if (!file) return 1;
        std::fprintf(file, "%s\n%s\n", folder, argv[0]);
        if (std::fclose(file) != 0) return 1;
        // Whole or not at all, for the test that waits for it.
        return std::rename("launched.part", "launched") == 0 ? 0 : 1;
    }
    if (std::strcmp(argv[1], "ignore-term") == 0) ::signal(SIGTERM, SIG_IGN);
    std::puts("READY");
    std::fflush(stdout);
    for (;;) ::pause();
}
