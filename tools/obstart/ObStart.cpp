#include "tools/obstart/ObStart.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <QThread>

#include <xcb/xcb.h>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "links/command/LinkCommand.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/SafeFileWrite.h"
#include "tools/obstart/ObStartCommand.h"

namespace orbenta {

namespace {

// Far more than any parameter file: its command holds at most 2000 characters.
constexpr int64_t MaxParameterFileSize = 64 * 1024;
constexpr unsigned long ReplyPollMs = 20;

// Writes the message and waits until the user has read it.
void ShowAndWait(const std::string& Text)
{
    std::cout << Text << std::endl;
    std::string line;
    std::getline(std::cin, line);
}

std::string FullPath(const std::string& FileName)
{
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(FileName, error);
    return error ? FileName : full.lexically_normal().string();
}

// Whether Qt can reach a display for its clipboard; an X display that does not answer would end
// the program inside Qt.
bool CanReachClipboard()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((platform != nullptr && *platform != '\0') || (wayland != nullptr && *wayland != '\0')) return true;
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') return false;
    xcb_connection_t* connection = xcb_connect(display, nullptr);
    const bool reached = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return reached;
}

// The command's text on offer; sets Fetched when another program fetched it. The clipboard owns
// it and frees it when another program takes the clipboard, so the flag lives elsewhere.
class TOfferedText : public QMimeData {
public:
    TOfferedText(const QString& Text, bool& Fetched) : fetched_(Fetched) { setText(Text); }

protected:
    QVariant retrieveData(const QString& MimeType, QMetaType Type) const override
    {
        fetched_ = true;
        return QMimeData::retrieveData(MimeType, Type);
    }

private:
    bool& fetched_;
};

int OemCodePage() { return LinkOemCodePage(AnsiCodePage()); }

// Serves the text until another program fetched it or took the clipboard, or the wait is over.
void ServeUntilFetched(QClipboard& Clipboard, const bool& Fetched)
{
    QElapsedTimer clock;
    clock.start();
    while (!Fetched && Clipboard.ownsClipboard() && clock.elapsed() < ObStartReplyWaitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, static_cast<int>(ReplyPollMs));
        QThread::msleep(ReplyPollMs);
    }
    // The program that fetched the text has it; a little longer for its further requests.
    if (Fetched) {
        clock.restart();
        while (clock.elapsed() < 500) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

void WriteResultFile(const std::string& FileName, const TObStartReply& Reply)
{
    const std::string content =
        Utf8ToCodePage(Reply.Value, OemCodePage()) + "\r\n" + Utf8ToCodePage(Reply.Rest, OemCodePage()) + "\r\n";
    try {
        WriteFileSafely(FileName, content);
    } catch (const std::exception&) {
        ShowAndWait("Unable to write Result Parameter file: " + FileName);
    }
}

// Polls the clipboard for the answer; the clipboard is only read.
void WaitForReply(QClipboard& Clipboard, const std::string& ResultFile)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ObStartReplyWaitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, static_cast<int>(ReplyPollMs));
        // Asked of the X server each time: a program that answers at once may take the clipboard
        // with the very time stamp of our own offer, and the toolkit then still takes it for ours.
        // While it is ours it holds the command, which is no answer.
        const QMimeData* data = Clipboard.mimeData(QClipboard::Clipboard);
        if (data != nullptr && data->hasText()) {
            const TObStartReply reply = ReadObStartReply(data->text().toStdString());
            if (reply.Arrived) {
                if (reply.Complete) WriteResultFile(ResultFile, reply);
                return;
            }
        }
        QThread::msleep(ReplyPollMs);
    }
    ShowAndWait("\nTimeout waiting for Result (waited 8s).");
}

}  // namespace

int RunObStart(int& Argc, char** Argv)
{
    const std::string parameterFile = FullPath(Argc > 1 ? Argv[1] : "patinfo.txt");
    // The practice program may well name its file through a link; what is read must be a file.
    std::error_code resolved;
    const std::filesystem::path target = std::filesystem::canonical(parameterFile, resolved);
    int error = 0;
    const int fd = OpenRegularFileForReading(resolved ? parameterFile : target.string(), MaxParameterFileSize, error);
    std::string fileText;
    if (fd >= 0) {
        error = ReadAllBytes(fd, MaxParameterFileSize, fileText);
        ::close(fd);
    }
    if (error == EFBIG) {
        ShowAndWait("Parameter file too large: " + parameterFile);
        return 0;
    }
    if (fd < 0 || error != 0) {
        ShowAndWait("Parameter file not found: " + parameterFile);
        return 0;
    }
    const TObStartCommand command = BuildObStartCommand(fileText);
    if (!command.Error.empty()) {
        ShowAndWait(command.Error);
        return 0;
    }

    if (!CanReachClipboard()) {
        ShowAndWait("Clipboard is already open");
        return 1;
    }
    // Taken before Qt looks at the arguments.
    const std::string resultFile = Argc > 2 ? FullPath(Argv[2]) : std::string();
    // Outlives the application, which may still hand the text to a clipboard manager as it goes.
    bool fetched = false;
    QGuiApplication application(Argc, Argv);
    QClipboard& clipboard = *QGuiApplication::clipboard();
    clipboard.setMimeData(new TOfferedText(QString::fromStdString(CodePageToUtf8(command.Text, OemCodePage())), fetched),
                          QClipboard::Clipboard);

    if (resultFile.empty()) {
        ServeUntilFetched(clipboard, fetched);
        return 0;
    }
    std::error_code ignored;
    std::filesystem::remove(resultFile, ignored);
    WaitForReply(clipboard, resultFile);
    return 0;
}

}  // namespace orbenta
