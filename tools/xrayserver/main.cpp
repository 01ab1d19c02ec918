// ObXrayServerTool: the install helper library's four entries from a shell or a package script.
//   ObXrayServerTool UpdateSettings <server path> [<port> [<third value> [<flag>]]]
//   ObXrayServerTool StopXrayServer
//   ObXrayServerTool RemoveAutoStartLink
//   ObXrayServerTool InstallAutoStartLink <server folder>
// Exit code 0 on success; 1 with the failure text on standard error; 2 for a wrong command line.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/xrayserver/ToolExports.h"

namespace {

constexpr const char* kXrayToolUsage =
    "Usage: ObXrayServerTool UpdateSettings <server path> [<port> [<third value> [<flag>]]]\n"
    "       ObXrayServerTool StopXrayServer\n"
    "       ObXrayServerTool RemoveAutoStartLink\n"
    "       ObXrayServerTool InstallAutoStartLink <server folder>\n";

int RunXrayToolCommand(const std::vector<std::string>& args)
{
    if (args.empty()) return -2;
    const std::string& command = args[0];
    const size_t extra = args.size() - 1;
    const auto arg = [&](size_t i) { return i < args.size() ? args[i].c_str() : ""; };
    char text[4096] = "";
    int32_t result = 0;
    if (command == "UpdateSettings" && extra >= 1 && extra <= 4)
        result = UpdateSettings(arg(1), arg(2), arg(3), arg(4), text, sizeof text);
    else if (command == "StopXrayServer" && extra == 0)
        result = StopXrayServer(text, sizeof text);
    else if (command == "RemoveAutoStartLink" && extra == 0)
        result = RemoveAutoStartLink(text, sizeof text);
    else if (command == "InstallAutoStartLink" && extra == 1)
        result = InstallAutoStartLink(arg(1), text, sizeof text);
    else
        return -2;
    if (result != 0) return 0;
    std::fprintf(stderr, "%s\n", text);
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const int code = RunXrayToolCommand(std::vector<std::string>(argv + 1, argv + argc));
    if (code != -2) return code;
    std::fputs(kXrayToolUsage, stderr);
    return 2;
}
