// Stands in for the scanner vendor's launcher in the tests: records its working folder and its
// arguments, one a line, in the file that OB_FAKE_LAUNCHER_RECORD names. The record appears whole
// (written aside, then renamed), so a test can wait for it to exist.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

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
    for (int i = 1; i < argc; ++i) std::fprintf(out, "%s\n", argv[i]);
    if (std::fclose(out) != 0) return 4;
    return std::rename(partial.c_str(), record) == 0 ? 0 : 5;
}
