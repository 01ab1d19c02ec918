/*
 * Watches the clipboard for link texts and hands them to a hook, and writes answers back. A change
 * starts a single-shot timer, the timer's read filters the text with IsLinkInfo, and a queued call
 * then runs the hook. Listening begins with ClipIfInit, not with construction, and the destructor
 * ends it.
 */
#include "links/channels/ClipboardLink.h"

#include <QClipboard>
#include <QMimeData>

#include "foundation/util/LogCategories.h"
#include "links/command/LinkCommand.h"

namespace orbenta {

namespace {

void ClipLog(const std::string& Text) { LogLink(Text, llInfo); }

constexpr int ClipboardReadAttempts = 3;

}  // namespace

TClipboardLink::TClipboardLink(QClipboard& Clipboard, THooks Hooks) : clipboard_(Clipboard), hooks_(std::move(Hooks))
{
    reader_.setSingleShot(true);
    connect(&reader_, &QTimer::timeout, this, [this] { ClipIfReadClipboard(); });
}

TClipboardLink::~TClipboardLink() { ClipIfDone(); }

void TClipboardLink::InitClipboardLink()
{
    // This looks at the clipboard once, at the time of the call, and does not need ClipIfInit; a
    // text that is no link text stays where it is.
    const QMimeData* data = clipboard_.mimeData(QClipboard::Clipboard);
    if (data == nullptr || !data->hasText()) return;
    if (IsLinkInfo(data->text().toStdString())) {
        ClipLog("A link text left on the clipboard is removed");
        clipboard_.clear(QClipboard::Clipboard);
    }
}

void TClipboardLink::ClipIfInit()
{
    ClipLog("ClipIfInit");
    // A second connect would make each change call ClipboardChanged twice.
    if (listening_) return;
    connect(&clipboard_, &QClipboard::dataChanged, this, &TClipboardLink::ClipboardChanged);
    listening_ = true;
}

void TClipboardLink::ClipIfDone()
{
    if (!listening_) return;
    ClipLog("ClipIfDone");
    disconnect(&clipboard_, &QClipboard::dataChanged, this, &TClipboardLink::ClipboardChanged);
    // A read that is still waiting is dropped too, or it would run after listening has ended.
    reader_.stop();
    listening_ = false;
}

void TClipboardLink::ClipboardChanged()
{
    ClipLog("Clipboard changed.");
    // An empty hook counts as no client attached.
    if (hooks_.IsAutomationClientAttached && hooks_.IsAutomationClientAttached()) {
        ClipLog("Clipboard command ignored");
        return;
    }
    // A new change gets the full number of attempts. Starting the timer again also replaces a
    // pending read: changes at 0 and 60 ms give one read, at 160 ms.
    failures_ = 0;
    reader_.start(delay_);
}

void TClipboardLink::ClipIfReadClipboard()
{
    ClipLog("ClipIfReadClipboard");
    const QMimeData* data = clipboard_.mimeData(QClipboard::Clipboard);
    if (data == nullptr) {
        // The clipboard's owner has not answered: tried again after one and two steps.
        ++failures_;
        ClipLog("Failed to open clipboard: no data offered");
        if (failures_ >= ClipboardReadAttempts) {
            ClipLog("Failed to open clipboard: no data offered");
            return;
        }
        reader_.start(delay_ * failures_);
        return;
    }
    if (!data->hasText()) {
        ClipLog("GetClipboardData(cf_text) returned NULL: no text on the clipboard");
        return;
    }
    const std::string text = data->text().toStdString();
    if (!IsLinkInfo(text)) return;
    // The commands run once this read has returned.
    QMetaObject::invokeMethod(
        this,
        [this, text] {
            // Asked a second time because a client may have attached between the posting and this
            // call. The text is captured by value, as the read's own copy is gone by now.
            if (hooks_.IsAutomationClientAttached && hooks_.IsAutomationClientAttached()) return;
            if (hooks_.HandleClipboardLinkInfo) hooks_.HandleClipboardLinkInfo(text);
        },
        Qt::QueuedConnection);
    ClipLog("clipboard linkinfo posted");
}

bool TClipboardLink::SetClipboardLinkResult(const std::string& Text)
{
    ClipLog("Clipboard emptied.");
    ClipLog("Setting data to Clipboard: " + Text);
    // While the link listens, this write raises dataChanged as well, so the answer passes through
    // the same delayed read and IsLinkInfo filter as a text of another program.
    clipboard_.setText(QString::fromStdString(Text), QClipboard::Clipboard);
    return true;
}

}  // namespace orbenta
