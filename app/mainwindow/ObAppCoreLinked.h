// The main program's application core: the core's reports (log lines, stages, progress, hints)
// reach the main window while it exists; log lines that arrive before it are queued. Every log
// line also goes to the program's log file at once, whatever the log window shows.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/core/ObAppCore.h"
#include "foundation/log/ProgramLogFile.h"

namespace orbenta {

class TObWindow;

class TObAppCoreLinked : public TObAppCore {
public:
    // A line handed to the log window: text and category (an observer besides the window).
    using TLogWindowLine = std::function<void(const std::string& Text, int32_t Kind)>;

    explicit TObAppCoreLinked(TObAppCoreOptions Options = {}, TLogWindowLine LogWindowLine = {});

    // The window that receives the reports; nullptr while none exists.
    void SetWindow(TObWindow* Window) { window_ = Window; }
    TObWindow* Window() const { return window_; }

    // The line goes to the log file; warnings and errors show a box at once; the line then goes
    // to the log window, after the lines queued while no window existed. Called on another
    // thread, all of it happens on the main thread, queued there.
    void LogMessage(const std::string& Text, int32_t Kind, bool Flag, int32_t Severity) override;
    void StageChanged(uint8_t OldStage) override;
    void BeginProgress(TObject* Sender, const std::string& Text, int32_t Total) override;
    void SetProgress(TObject* Sender, int32_t Position) override;
    void EndProgress(TObject* Sender) override;
    void ClearHint() override;
    void ShowHint(const std::string& Text) override;
    // The core's own reaction first, then the window's.
    void RoleChanged(bool Flag) override;

    size_t PendingLines() const { return pending_ ? pending_->size() : 0; }
    const std::string& LogFilePath() const { return logFile_.Path(); }

private:
    void ToLogWindow(const std::string& Text, int32_t Kind);

    TObWindow* window_ = nullptr;
    TLogWindowLine logWindowLine_;
    TProgramLogFile logFile_{TProgramLogFile::DefaultPath()};
    std::unique_ptr<std::vector<std::pair<std::string, int32_t>>> pending_;
    // Lives as long as the core: a worker's report queued for the main thread finds it gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace orbenta
