// The diagnostic log window: the trace lines of the areas switched on in the Log menu, numbered,
// indented by the caller's nesting depth, with a separator line after a pause so that bursts of
// related lines stand apart. At most one exists (LogForm()); the main window makes it while any
// log switch is on and frees it when all are off. Main thread only.
#pragma once

#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

class QAction;
class QListWidget;
class QTimer;
class QToolBar;

namespace orbenta {

class TLogForm : public QWidget {
public:
    // The pause after the last message after which the separator line comes.
    static constexpr int SeparatorPauseMs = 2000;

    explicit TLogForm(QWidget* Owner);
    ~TLogForm() override;

    // Adds Text when its kind is shown: kind 0 always, kinds 1 to 5, 7 and 8 while their switch
    // of the global data record is on, others never. The window repaints at once in any case.
    void AddTyped(const std::string& Text, int32_t Kind);
    // Adds one numbered message; each of its lines becomes an entry with the same number.
    void AddLogText(const std::string& Message);
    // Empties the list; the numbering goes on.
    void Clear();
    // The separator timer's work: once the pause has passed by the clock, the separator line,
    // then the timer stops; before that the timer waits for the rest of the pause.
    void AutoSepTimerTimer();
    // The clock the pause is measured on (the steady clock unless replaced).
    using TClock = std::function<std::chrono::steady_clock::time_point()>;
    void SetClock(TClock Clock) { clock_ = std::move(Clock); }
    // The whole list on the clipboard, each entry followed by CR LF.
    void btnCopyClick();

    int32_t MessageCount() const { return counter_; }
    // Nesting depth of the callers' work: three blanks per level before each line.
    int32_t Indent = 0;
    // The user closed the window (its switches are off by then).
    std::function<void()> OnClose;

    QListWidget* LogListBox;
    QToolBar* LogToolBar;
    QAction* ClearLogBtn;
    QAction* btnCopy;
    QTimer* AutoSepTimer;

protected:
    void closeEvent(QCloseEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    int32_t counter_ = 0;
    TClock clock_ = [] { return std::chrono::steady_clock::now(); };
    std::chrono::steady_clock::time_point lastMessage_{};
};

// The one log window; nullptr while none exists.
TLogForm* LogForm();

// The separator line: 41 hyphens.
inline constexpr const char* LogSeparatorLine = "-----------------------------------------";

}  // namespace orbenta
