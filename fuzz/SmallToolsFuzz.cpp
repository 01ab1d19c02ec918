// Feeds arbitrary bytes to the readers of the small tools' outside input: a DOS program's
// parameter file and an answer on the clipboard (OBStart), and the Kodak module's parameters
// file (MxSensKodakHelper). None may crash, leak or hang; a link text that was made holds no
// control character and stays within its limits, and an answer's value holds no "|".
//
// The first byte picks the reader: 0 parameter file, 1 answer, 2 Kodak parameters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "links/command/LinkCommand.h"
#include "platform/rtl/IniFiles.h"
#include "tools/kodakhelper/Trophy2DProcessing.h"
#include "tools/obstart/ObStartCommand.h"

using namespace orbenta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
    case 0: {
        const TObStartCommand command = BuildObStartCommand(text);
        if (command.Text.empty() == command.Error.empty()) std::abort();
        if (command.Text.empty()) break;
        if (!command.Text.starts_with("%OBCMD%=") || command.Text.size() > ObStartMaxCommandLength) std::abort();
        // No value brought a line break or another control character of its own.
        for (const char c : command.Text)
            if (static_cast<unsigned char>(c) < ' ') std::abort();
        ParseLinkText(command.Text);
        break;
    }
    case 1: {
        const TObStartReply reply = ReadObStartReply(text);
        if (reply.Complete && (!reply.Arrived || reply.Value.find('|') != std::string::npos)) std::abort();
        break;
    }
    default: {
        MxSensKodakHelper::TTrophyProcessing2DParameters parameters;
        parameters.ReadFromIni(TMemIniFile("params.ini", text));
        break;
    }
    }
    return 0;
}
