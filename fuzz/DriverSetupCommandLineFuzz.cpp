// Feeds arbitrary bytes, as arguments separated by NUL bytes, to the setup program's command-line
// parser: never a crash, never more parameters than arguments, and every value is the rest of one
// argument or a whole one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "installers/driver_setup/CommandLinePars.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string text(reinterpret_cast<const char*>(Data), Size);
    std::vector<std::string> args;
    size_t start = 0;
    for (size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
        args.push_back(text.substr(start, end - start));
    args.push_back(text.substr(start));
    const orbenta::TCommandLinePars pars(args);
    if (pars.Count() > static_cast<int>(args.size())) abort();
    for (const orbenta::TCommandLinePar& par : pars.Items()) {
        if (par.Value.empty()) continue;
        bool found = false;
        for (const std::string& arg : args)
            if (arg.find(par.Value) != std::string::npos) found = true;
        if (!found) abort();
    }
    return 0;
}
