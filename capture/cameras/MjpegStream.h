// A network camera's pictures over HTTP: a motion-JPEG stream (multipart/x-mixed-replace) or a
// single JPEG still, whichever the address answers. Only the configured address is asked:
// redirects are not followed. A still or a stream part over the size cap is dropped with a log
// line. Without the network module (QtNetwork.h) a request ends at once, its reason given to
// OnEnded. Main thread only (the replies come through its event loop).
#pragma once

#include <QByteArray>
#include <QObject>
#include <QUrl>
#include <functional>
#include <memory>

class QIODevice;

namespace orbenta {

class TMjpegPartReader;

class TMjpegStream : public QObject {
public:
    explicit TMjpegStream(QObject* Owner = nullptr, qsizetype MaxPictureBytes = qsizetype(16) << 20);
    ~TMjpegStream() override;

    // Asks Url, ending any running request; a running request is ended silently.
    void Start(const QUrl& Url);
    void Stop();
    bool Running() const { return reply_ != nullptr; }
    const QUrl& Url() const { return url_; }

    // Each picture as the camera sent it (JPEG bytes).
    std::function<void(const QByteArray& Jpeg)> OnPicture;
    // The camera answered with pictures (once per request).
    std::function<void()> OnConnected;
    // The request failed or the stream ended; Why is for the log.
    std::function<void(const QString& Why)> OnEnded;

private:
    void HeadersArrived();
    void BytesArrived();
    void Finished();
    void Ended(const QString& Why);

    // The network module's HTTP client (QtNetwork.h), made at the first request, and its reply.
    QObject* http_ = nullptr;
    QIODevice* reply_ = nullptr;
    QUrl url_;
    const qsizetype maxPicture_;
    std::shared_ptr<TMjpegPartReader> parts_;
    QByteArray still_;
    bool stillTooLarge_ = false;
};

}  // namespace orbenta
