// The tests' stand-in for the NewTom bridge: appends its working folder and then each argument,
// one to a line, to the file $OB_FAKE_NNT_BRIDGE_RECORD, and ends with "end". Without that
// variable it does nothing.
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>

int main(int argc, char** argv)
{
    const char* record = std::getenv("OB_FAKE_NNT_BRIDGE_RECORD");
    if (record == nullptr) return 0;
    std::ofstream out(record, std::ios::app);
    char folder[PATH_MAX] = {};
    out << "cwd " << (::getcwd(folder, sizeof folder) != nullptr ? folder : "?") << '\n';
    for (int i = 1; i < argc; ++i) out << argv[i] << '\n';
    out << "end\n";
    return out ? 0 : 1;
}
