/*
 * Puts itself in place as the global application core while it lives, so messages and progress
 * reported through that core reach the log manager and the console. The constructor remembers the
 * core it replaces and the destructor puts it back, so nested instances must end in reverse order.
 */
#include "replication/ObReplicationClientConsole/ConsoleAppCore.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cmath>

#include "platform/rtl/Format.h"
#include "replication/common/LogManager.h"

namespace orbenta {

TConsoleAppCore::TConsoleAppCore(std::FILE* output)
    : previous_(ApplicationBaseCore), output_(output), terminal_(::isatty(::fileno(output)) == 1)
{
    // The program owns the core until its end.
    SetRefCounting(false);
    core_.ApplicationLog = static_cast<IApplicationLog*>(this);
    core_.ProgressIndicator = static_cast<IProgressIndicator*>(this);
    ApplicationBaseCore = &core_;
}

TConsoleAppCore::~TConsoleAppCore()
{
    // The global goes back first, so nobody can reach this core once its interfaces are cleared.
    ApplicationBaseCore = previous_;
    core_.ApplicationLog.reset();
    core_.ProgressIndicator.reset();
}

void TConsoleAppCore::Print(const std::string& line)
{
    std::fprintf(output_, "%s\n", line.c_str());
    std::fflush(output_);
}

void TConsoleAppCore::LogMessage(const std::string& Text, int32_t Category, int32_t Level, bool)
{
    // Counted before the filter and even without a log manager, so the totals include messages
    // that were never shown.
    if (Level == TLogManager::Warning) ++warnings_;
    if (Level == TLogManager::Error) ++errors_;
    if (logManager_ == nullptr) return;
    logManager_->Log(Text, Category, Level);
    if (Level >= logManager_->MinLevel() && logManager_->IsCategoryEnabled(Category))
        Print(Format("%11s: %s", TLogManager::LevelName(Level), Text));
}

void TConsoleAppCore::WriteAtPercentage(const std::string& text)
{
    winsize size{};
    // Falls back to 80 columns when the size is unknown or too small. With 80 the text starts at
    // column 76.
    const int width = ::ioctl(::fileno(output_), TIOCGWINSZ, &size) == 0 && size.ws_col > 5 ? size.ws_col : 80;
    // Save the cursor, go to the line above at the column, write, restore the cursor.
    std::fprintf(output_, "\0337\033[1A\033[%dG%s\0338", width - 5 + 1, text.c_str());
    std::fflush(output_);
}

void TConsoleAppCore::BeginProgress(TObject*, const std::string&, int32_t Total)
{
    total_ = Total;
    lastPercentage_ = 0;
    progressActive_ = terminal_;
    if (progressActive_) WriteAtPercentage("0%   ");
}

void TConsoleAppCore::EndProgress(TObject*)
{
    if (progressActive_) WriteAtPercentage("     ");
    progressActive_ = false;
}

void TConsoleAppCore::SetProgress(TObject*, int32_t Position)
{
    if (!progressActive_ || total_ <= 0) return;
    const int32_t percentage = static_cast<int32_t>(std::nearbyint(Position * 100.0 / total_));
    // Redraws only on a change. With a total of 2000, positions up to 10 round to 0, which
    // BeginProgress has already drawn; 11 gives 1%.
    if (percentage == lastPercentage_) return;
    lastPercentage_ = percentage;
    WriteAtPercentage(Format("%d%%   ", percentage));
}

}  // namespace orbenta
