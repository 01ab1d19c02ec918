/*
 * Wraps the tool's C++ operations as plain C functions. Each entry hands a lambda to one runner,
 * which has dialogs answered unattended, turns an exception into text in the caller's buffer and
 * returns the result code. Arguments are converted inside the lambda, so an error there is
 * reported in the same way.
 */
#include "tools/xrayserver/ToolExports.h"

#include <cstring>
#include <exception>
#include <functional>
#include <string>

#include "platform/rtl/Convert.h"
#include "tools/xrayserver/AutoStartLink.h"
#include "tools/xrayserver/UnattendedDialogs.h"
#include "tools/xrayserver/XrayServerTool.h"

namespace {

constexpr int32_t kXrayToolSuccess = -1;
constexpr int32_t kXrayToolFailure = 0;

std::string XrayToolArgument(const char* text)
{
    // Null and empty become the same value, so the operations behind need no null test.
    return text ? orbenta::AnsiToUtf8(text) : std::string();
}

// As much of Text as fits before the terminating zero, cut on a character boundary.
void WriteXrayToolText(const std::string& text, char* buffer, int32_t size)
{
    if (!buffer || size <= 0) return;
    std::string shown = orbenta::Utf8ToAnsi(text);
    // A size of 10 leaves room for 9 bytes and the zero; a size of 1 leaves only the zero. The cut
    // follows the conversion because the size counts bytes of the ANSI text.
    const auto room = static_cast<size_t>(size) - 1;
    if (shown.size() > room)
        shown = orbenta::AnsiCodePage() == orbenta::CodePageUtf8 ? orbenta::TruncateUtf8(shown, room) : shown.substr(0, room);
    std::memcpy(buffer, shown.data(), shown.size());
    buffer[shown.size()] = '\0';
}

int32_t RunXrayToolEntry(char* buffer, int32_t size, const std::function<void()>& work)
{
    std::string failure;
    try {
        // Lives only inside the try block, so the previous dialog provider is back before a
        // handler below runs.
        const orbenta::TUnattendedDialogs unattended;
        work();
        WriteXrayToolText({}, buffer, size);
        return kXrayToolSuccess;
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "Unknown error";
    }
    try {
        WriteXrayToolText(failure, buffer, size);
    } catch (...) {
        // Converting the failure text can itself throw; an empty text then takes its place, and
        // the result still tells of the failure.
        WriteXrayToolText({}, buffer, size);
    }
    return kXrayToolFailure;
}

}  // namespace

int32_t UpdateSettings(const char* ServerPath, const char* Port, const char* ThirdValue, const char* Flag,
                       char* ErrorText, int32_t ErrorTextSize)
{
    return RunXrayToolEntry(ErrorText, ErrorTextSize, [&] {
        orbenta::UpdateXrayServerSettings(XrayToolArgument(ServerPath), XrayToolArgument(Port),
                                          XrayToolArgument(ThirdValue), XrayToolArgument(Flag));
    });
}

int32_t StopXrayServer(char* ErrorText, int32_t ErrorTextSize)
{
    return RunXrayToolEntry(ErrorText, ErrorTextSize, [] { orbenta::StopRunningXrayServer(); });
}

int32_t RemoveAutoStartLink(char* ErrorText, int32_t ErrorTextSize)
{
    return RunXrayToolEntry(ErrorText, ErrorTextSize, [] { orbenta::RemoveXrayServerAutoStart(); });
}

int32_t InstallAutoStartLink(const char* ServerFolder, char* ErrorText, int32_t ErrorTextSize)
{
    return RunXrayToolEntry(ErrorText, ErrorTextSize,
                            [&] { orbenta::InstallXrayServerAutoStart(XrayToolArgument(ServerFolder)); });
}
