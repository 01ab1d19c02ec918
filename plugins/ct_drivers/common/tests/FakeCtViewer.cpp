// A stand-in for a vendor's 3D viewer in the tests. It writes what the user's viewer would leave
// behind, then records its arguments:
//   OB_FAKE_CT_VIEWER_WRITES  a file name; that file is written beside the last argument (into it
//                             when it is a folder).
//   OB_FAKE_CT_VIEWER_RECORD  a file that gets one line for its own path and each argument, then
//                             "--".
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (const char* writes = std::getenv("OB_FAKE_CT_VIEWER_WRITES"); writes != nullptr && argc > 1) {
        std::string target = argv[argc - 1];
        struct stat info {};
        if (stat(target.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) target = target.substr(0, target.rfind('/'));
        std::ofstream(target + "/" + writes) << "written by the viewer\n";
    }
    if (const char* record = std::getenv("OB_FAKE_CT_VIEWER_RECORD")) {
        std::ofstream out(record, std::ios::app);
        for (int i = 0; i < argc; ++i) out << argv[i] << '\n';
        out << "--\n";
    }
    return 0;
}
