// A stand-in for Acteon's MAP2W program in tests: writes its arguments, one a line, to the file
// $FAKE_MAP2W_RECORD, then runs until SIGTERM (or, with $FAKE_MAP2W_IGNORE_TERM, until killed).
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (std::getenv("FAKE_MAP2W_IGNORE_TERM") != nullptr) ::signal(SIGTERM, SIG_IGN);
    if (const char* record = std::getenv("FAKE_MAP2W_RECORD")) {
        std::ofstream out(record + std::string(".part"));
        for (int i = 1; i < argc; ++i) out << argv[i] << '\n';
        out.close();
        std::rename((record + std::string(".part")).c_str(), record);
    }
    for (;;) ::pause();
}
