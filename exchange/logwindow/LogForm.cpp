/*
 * Shows trace messages as numbered rows of a list that can be emptied or copied. Messages come in
 * through AddTyped, which filters them by kind, or directly through AddLogText, which numbers and
 * splits them and restarts the separator timer. When that timer finds the pause over, it sends the
 * separator line through AddLogText as well, so separators take a number too. The constructor
 * registers the window for LogForm() and the destructor withdraws it. Closing switches the log
 * areas off before OnClose is called.
 */
#include "exchange/logwindow/LogForm.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QListWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <optional>
#include <vector>

#include "exchange/logwindow/LogKinds.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/system/GlobalData.h"
#include "platform/rtl/IniFiles.h"

namespace orbenta {

namespace {

// Does not own the window, which is freed by its parent or by being closed.
TLogForm* logForm = nullptr;

// The lines of a message, split at CR, LF or CR LF; none for an empty message.
std::vector<std::string> MessageLines(const std::string& Message)
{
    std::vector<std::string> lines;
    if (Message.empty()) return lines;
    std::string line;
    for (size_t i = 0; i < Message.size(); ++i) {
        const char c = Message[i];
        if (c != '\r' && c != '\n') {
            line += c;
            continue;
        }
        // Skips the LF of a pair, so "a\r\nb" gives two lines, while "a\n\nb" gives three with an
        // empty one between.
        if (c == '\r' && i + 1 < Message.size() && Message[i + 1] == '\n') ++i;
        lines.push_back(std::move(line));
        // A moved-from string has no specified content, so it is emptied explicitly.
        line.clear();
    }
    // The rest after the last break counts even when empty: "a\n" gives "a" and "".
    lines.push_back(std::move(line));
    return lines;
}

}  // namespace

TLogForm* LogForm() { return logForm; }

TLogForm::TLogForm(QWidget* Owner) : QWidget(Owner, Qt::Window)
{
    setObjectName("LogForm");
    setWindowTitle("Log");
    resize(384, 604);
    LogToolBar = new QToolBar(this);
    LogToolBar->setObjectName("LogToolBar");
    LogToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ClearLogBtn = LogToolBar->addAction(QIcon::fromTheme("edit-clear"), "Clear (Del)");
    ClearLogBtn->setObjectName("ClearLogBtn");
    btnCopy = LogToolBar->addAction(QIcon::fromTheme("edit-copy"), QString::fromStdString(GetLangStr(18)));
    btnCopy->setObjectName("btnCopy");
    LogListBox = new QListWidget(this);
    LogListBox->setObjectName("LogListBox");
    LogListBox->setFrameShape(QFrame::NoFrame);
    // The list has the keyboard focus when its rows are used, so the Delete key is caught there.
    LogListBox->installEventFilter(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(LogToolBar);
    column->addWidget(LogListBox);
    AutoSepTimer = new QTimer(this);
    AutoSepTimer->setObjectName("AutoSepTimer");
    AutoSepTimer->setInterval(SeparatorPauseMs);
    connect(AutoSepTimer, &QTimer::timeout, this, [this] { AutoSepTimerTimer(); });
    connect(ClearLogBtn, &QAction::triggered, this, [this] { Clear(); });
    connect(btnCopy, &QAction::triggered, this, [this] { btnCopyClick(); });
    // Closed by the user, it frees itself.
    setAttribute(Qt::WA_DeleteOnClose);
    if (ObSettingsMgr) ObSettingsMgr->LoadFormPlacement(this, 1, 3);
    logForm = this;
}

TLogForm::~TLogForm()
{
    if (ObSettingsMgr) ObSettingsMgr->SaveFormPlacement(this);
    // Only the registered window withdraws itself; if a newer one has taken its place, that one
    // stays registered.
    if (logForm == this) logForm = nullptr;
    // The list goes with the window: lines that arrive meanwhile are not added.
    LogListBox = nullptr;
}

void TLogForm::AddTyped(const std::string& Text, int32_t Kind)
{
    const std::optional<TLogItem> item = LogItemOfKind(Kind);
    // Gd is tested first because LogSwitchOf throws without it; this also means that kind 0 is
    // dropped while there is no global data record.
    if (Gd && (Kind == 0 || (item && LogSwitchOf(*item)))) AddLogText(Text);
    if (LogListBox != nullptr) LogListBox->repaint();
}

void TLogForm::AddLogText(const std::string& Message)
{
    if (LogListBox == nullptr) return;
    // Counts messages, not rows: an empty message uses up a number although it adds no row.
    ++counter_;
    // With Indent 2 the seventh message starts with "7: " and six blanks. Indent must not be
    // negative, as the cast would turn it into a huge count.
    const std::string head = std::to_string(counter_) + ": " + std::string(static_cast<size_t>(Indent) * 3, ' ');
    for (const std::string& line : MessageLines(Message)) {
        LogListBox->addItem(QString::fromStdString(head + line));
        // Selecting the newest row also scrolls it into view.
        LogListBox->setCurrentRow(LogListBox->count() - 1);
    }
    lastMessage_ = clock_();
    AutoSepTimer->stop();
    // The full pause is passed again because AutoSepTimerTimer may have left a shorter interval
    // behind.
    AutoSepTimer->start(SeparatorPauseMs);
}

void TLogForm::Clear() { LogListBox->clear(); }

void TLogForm::AutoSepTimerTimer()
{
    const auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(clock_() - lastMessage_);
    // Firing early by the clock only waits for the remainder: after 1500 ms of quiet the timer is
    // set to another 500 ms.
    if (quiet.count() < SeparatorPauseMs) {
        AutoSepTimer->start(static_cast<int>(SeparatorPauseMs - quiet.count()));
        return;
    }
    AddLogText(LogSeparatorLine);
    // Has to follow AddLogText, which starts the timer again; otherwise a quiet log would get a
    // further separator every two seconds.
    AutoSepTimer->stop();
}

void TLogForm::btnCopyClick()
{
    QString text;
    for (int i = 0; i < LogListBox->count(); ++i) text += LogListBox->item(i)->text() + "\r\n";
    QApplication::clipboard()->setText(text);
}

// Closing is the user's way of ending the trace: the switches go off, also for the next start.
void TLogForm::closeEvent(QCloseEvent* Event)
{
    if (ObSettingsMgr) {
        TIniFile user(ObSettingsMgr->GetUserIniFileName());
        for (const TLogItem item : AllLogItems()) user.DeleteKey("Options", LogItemKey(item));
        user.UpdateFile();
    }
    // LogSwitchOf throws without the record, hence the test.
    if (Gd)
        for (const TLogItem item : AllLogItems()) LogSwitchOf(item) = false;
    // The window still exists during this call; it is deleted only after the close event has been
    // accepted.
    if (OnClose) OnClose();
    Event->accept();
}

bool TLogForm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == LogListBox && Event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Delete) {
        Clear();
        // Reports the key as handled, so the list does not see it.
        return true;
    }
    return QWidget::eventFilter(Watched, Event);
}

}  // namespace orbenta
