// Watching the import folder: a file that appears, vanishes or is closed after writing is
// reported through inotify, and whether a file is still open for writing by any program is asked
// of the kernel (a read lease is refused while a writer holds the file), so that the import takes
// a file only once it is complete, without waiting and guessing. Main thread.
#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <string>

class QSocketNotifier;
class QTimer;

namespace orbenta {

// True while some program holds the open file Fd (opened read-only) open for writing. Files
// whose writers the kernel does not tell (another user's, a network share) count as complete.
bool IsOpenForWriting(int Fd);
// The same for the file at Path; a file that cannot be opened is not being written.
bool IsFileBeingWritten(const std::string& Path);

class TFolderWatch : public QObject {
public:
    // Delay from the first of a burst of changes to the one report of them.
    static constexpr int32_t ReportDelayMs = 200;

    explicit TFolderWatch(QObject* Parent = nullptr);
    ~TFolderWatch() override;

    // Watches Folder (not its sub-folders) for files created, moved in or out, deleted and
    // closed after writing; Changed runs on the main thread after the changes settled. False when
    // the folder cannot be watched. Any earlier watch ends.
    bool Start(const std::string& Folder, std::function<void()> Changed);
    void Stop();
    bool Active() const { return fd_ >= 0; }

private:
    void ReadEvents();

    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer* delay_;
    std::function<void()> changed_;
};

}  // namespace orbenta
