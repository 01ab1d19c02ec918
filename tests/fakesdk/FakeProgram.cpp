// The fake vendor program of the tests: writes its argument vector, one argument a line, to the
// file named by OB_FAKEPROGRAM_ARGV (nothing without it) and ends with the code named by
// OB_FAKEPROGRAM_EXIT (0 without it).
#include <cstdlib>
#include <fstream>

int main(int argc, char** argv)
{
    if (const char* file = std::getenv("OB_FAKEPROGRAM_ARGV")) {
        std::ofstream out(file, std::ios::trunc);
        for (int i = 0; i < argc; ++i) out << argv[i] << '\n';
    }
    const char* code = std::getenv("OB_FAKEPROGRAM_EXIT");
    return code != nullptr ? std::atoi(code) : 0;
}
