// Feeds arbitrary bytes, as lines, to the reader of an upgrade run's protocol, which collects what
// outside tools printed: never a crash, and every value read is the rest of one of its lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "installers/DbSetupTool/DbSetupSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string text(reinterpret_cast<const char*>(Data), Size);
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    const orbenta::TUpgradeProtocol protocol = orbenta::ReadUpgradeProtocol(lines);
    for (const std::string* value : {&protocol.OldVersion, &protocol.NewVersion, &protocol.Error}) {
        if (value->empty()) continue;
        bool found = false;
        for (const std::string& line : lines)
            if (const size_t equals = line.find('='); equals != std::string::npos && line.substr(equals + 1) == *value)
                found = true;
        if (!found) abort();
    }
    return 0;
}
