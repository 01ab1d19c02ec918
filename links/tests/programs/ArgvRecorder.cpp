// A stand-in for an outside program: writes its working folder and its arguments, each followed
// by a zero byte, to the file that OB_ARGV_RECORD names (complete or not at all), then ends.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    const char* record = std::getenv("OB_ARGV_RECORD");
    if (record == nullptr) return 2;
    std::string text;
    char folder[4096];
    if (::getcwd(folder, sizeof folder) == nullptr) return 3;
    text.append(folder).push_back('\0');
    for (int i = 1; i < argc; ++i) text.append(argv[i]).push_back('\0');
    const std::string part = std::string(record) + ".part";
    std::FILE* file = std::fopen(part.c_str(), "wb");
    if (file == nullptr) return 4;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (std::fclose(file) != 0 || !written) return 5;
    return std::rename(part.c_str(), record) == 0 ? 0 : 6;
}
