// Stands in for the X-ray server program in the tests: "ignore-term" makes it ignore SIGTERM, as
// a hanging server would. Says "READY" once set up, then waits until it is ended.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "ignore-term") == 0) ::signal(SIGTERM, SIG_IGN);
    std::puts("READY");
    std::fflush(stdout);
    for (;;) ::pause();
}
