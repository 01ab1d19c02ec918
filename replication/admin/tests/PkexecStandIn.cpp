// Stands in for pkexec in the administration's tests: appends the command it was asked to run as
// root to the file OB_PKEXEC_RECORD (each argument ended by a NUL, each call by a line end) and
// succeeds without running it.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    const char* record = std::getenv("OB_PKEXEC_RECORD");
    if (record == nullptr) return 127;
    std::FILE* file = std::fopen(record, "ab");
    if (file == nullptr) return 127;
    for (int i = 1; i < argc; ++i) {
        std::fputs(argv[i], file);
        std::fputc('\0', file);
    }
    std::fputc('\n', file);
    return std::fclose(file) == 0 ? 0 : 127;
}
