/*
 * Reports changes in a folder through inotify and tests with a read lease whether a file still has
 * a writer. Start ties an inotify descriptor to a Qt notifier, which calls ReadEvents; that drains
 * the queue and starts a one-shot timer, whose timeout runs the callback. Stop ends the watch and
 * also serves Start and the destructor.
 */
#include "exchange/import/FolderWatch.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>

#include <array>
#include <cerrno>

namespace orbenta {

bool IsOpenForWriting(int Fd)
{
    // A read lease is granted only while no one has the file open for writing.
    if (fcntl(Fd, F_SETLEASE, F_RDLCK) == 0) {
        // Given back at once: a lease still held would delay a program that opens the file for
        // writing.
        fcntl(Fd, F_SETLEASE, F_UNLCK);
        return false;
    }
    // Other errors, such as EACCES for another owner's file, tell nothing about writers.
    return errno == EAGAIN;
}

bool IsFileBeingWritten(const std::string& Path)
{
    const int fd = open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    const bool writing = IsOpenForWriting(fd);
    close(fd);
    return writing;
}

TFolderWatch::TFolderWatch(QObject* Parent) : QObject(Parent), delay_(new QTimer(this))
{
    delay_->setSingleShot(true);
    delay_->setInterval(ReportDelayMs);
    connect(delay_, &QTimer::timeout, this, [this] {
        if (changed_) changed_();
    });
}

TFolderWatch::~TFolderWatch() { Stop(); }

bool TFolderWatch::Start(const std::string& Folder, std::function<void()> Changed)
{
    Stop();
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return false;
    constexpr uint32_t events = IN_CREATE | IN_CLOSE_WRITE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    if (inotify_add_watch(fd, Folder.c_str(), events) < 0) {
        close(fd);
        return false;
    }
    fd_ = fd;
    changed_ = std::move(Changed);
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { ReadEvents(); });
    return true;
}

void TFolderWatch::Stop()
{
    delay_->stop();
    // The notifier goes before its descriptor is closed, so that it never watches a closed number.
    notifier_.reset();
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    changed_ = nullptr;
}

void TFolderWatch::ReadEvents()
{
    // The events' contents are not looked at. Changes at 0, 50 and 150 ms give one report at about
    // 200 ms.
    alignas(inotify_event) std::array<char, 4096> buffer{};
    bool any = false;
    while (read(fd_, buffer.data(), buffer.size()) > 0) any = true;
    // The first change of a burst starts the delay; later ones ride along.
    if (any && !delay_->isActive()) delay_->start();
}

}  // namespace orbenta
