// The clipboard link: a practice program puts a link text on the clipboard, the program runs it
// and puts the answer back when a line asks for one. Every program of the desktop reads and writes
// the clipboard, so the link is off unless the setting ClipboardLink switches it on; while it is
// off nothing of a link goes on the clipboard.
//
// After each change of the clipboard the text is read 100 ms later; a clipboard that offers no
// data yet (its owner still answering) is tried again after 100 ms and 200 ms, then given up. A
// link text is handed on after the notification has returned, so that no command runs while the
// clipboard is read; it is ignored while an automation client is attached, which then owns the
// link. Texts that are no link texts are left alone. Main thread only.
#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <string>

class QClipboard;

namespace orbenta {

class TClipboardLink : public QObject {
public:
    struct THooks {
        // Whether an automation client is attached.
        std::function<bool()> IsAutomationClientAttached;
        // Runs every line of a link text (the window's clipboard link handler).
        std::function<void(const std::string& Text)> HandleClipboardLinkInfo;
    };

    TClipboardLink(QClipboard& Clipboard, THooks Hooks);
    ~TClipboardLink() override;

    // Removes a link text left on the clipboard by an earlier run, so that it does not run again.
    void InitClipboardLink();
    // Listens to the clipboard's changes from now on / no more.
    void ClipIfInit();
    void ClipIfDone();
    bool IsListening() const { return listening_; }

    // Puts the text on the clipboard; logged.
    bool SetClipboardLinkResult(const std::string& Text);

    // The wait before each read and the step of the retries (100 ms by default).
    void SetReadDelay(std::chrono::milliseconds Delay) { delay_ = Delay; }

private:
    void ClipboardChanged();
    void ClipIfReadClipboard();

    QClipboard& clipboard_;
    THooks hooks_;
    bool listening_ = false;
    std::chrono::milliseconds delay_{100};
    int failures_ = 0;
    QTimer reader_;
};

}  // namespace orbenta
