// The hourglass cursor for the length of a piece of work on the main thread.
#pragma once

#include <QGuiApplication>

namespace orbenta {

class THourglass {
public:
    THourglass() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~THourglass() { QGuiApplication::restoreOverrideCursor(); }
    THourglass(const THourglass&) = delete;
    THourglass& operator=(const THourglass&) = delete;
};

}  // namespace orbenta
