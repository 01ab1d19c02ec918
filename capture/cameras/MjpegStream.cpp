/*
 * Runs one HTTP request at a time and turns its answer into pictures. HeadersArrived makes a part
 * reader for a multipart answer with status 200; BytesArrived then feeds that reader, or without
 * one collects the bytes as a still, which Finished delivers. reply_ marks the running request: it
 * is cleared before the handlers called from Finished run, so they may start a new one. Failures
 * and stream ends go through Ended.
 */
#include "capture/cameras/MjpegStream.h"

#include <utility>

#include "capture/cameras/MjpegParts.h"
#include "capture/cameras/QtNetwork.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Exceptions.h"

namespace orbenta {

TMjpegStream::TMjpegStream(QObject* Owner, qsizetype MaxPictureBytes) : QObject(Owner), maxPicture_(MaxPictureBytes) {}

TMjpegStream::~TMjpegStream() { Stop(); }

void TMjpegStream::Start(const QUrl& Url)
{
    Stop();
    url_ = Url;
    const TQtNetworkEntries* network = nullptr;
    try {
        network = &QtNetwork();
    } catch (const Exception& e) {
        // The failure is reported from inside Start, so OnEnded may run before Start returns.
        Ended(QString::fromStdString(e.Message));
        return;
    }
    if (http_ == nullptr) http_ = network->NewHttpClient(this);
    reply_ = network->HttpGet(http_, Url, this, {[this] { HeadersArrived(); }, [this] { BytesArrived(); },
                                                 [this] { Finished(); }});
}

void TMjpegStream::Stop()
{
    if (reply_ == nullptr) return;
    QIODevice* reply = reply_;
    reply_ = nullptr;
    // Disconnected before the abort, because aborting a reply emits its finished signal and
    // Finished would report an end nobody should hear of. The module is already loaded here, since
    // a reply exists.
    reply->disconnect(this);
    QtNetwork().AbortHttpReply(reply);
    reply->deleteLater();
    parts_.reset();
    still_.clear();
}

void TMjpegStream::HeadersArrived()
{
    // The signal can come more than once for a reply; the reader made first is kept with what it
    // has buffered.
    if (reply_ == nullptr || parts_) return;
    const TQtNetworkEntries& network = QtNetwork();
    if (network.HttpStatus(reply_) != 200) return;
    const QByteArray type = network.HttpContentType(reply_);
    if (!type.toLower().startsWith("multipart/")) return;
    parts_ = std::make_shared<TMjpegPartReader>(MjpegBoundaryOf(type.toStdString()), size_t(maxPicture_));
    bool connected = false;
    // A handler that stops or restarts the stream ends the pictures of this request.
    parts_->OnPart = [this, connected, reply = reply_](std::string_view Body) mutable {
        // One Feed can hold several parts, so the later ones are checked too. The old reply is
        // deleted only later, so a new one cannot have its address.
        if (reply_ != reply) return;
        if (!connected && OnConnected) OnConnected();
        connected = true;
        if (OnPicture) OnPicture(QByteArray(Body.data(), qsizetype(Body.size())));
    };
}

void TMjpegStream::BytesArrived()
{
    if (reply_ == nullptr) return;
    const QByteArray bytes = reply_->readAll();
    if (parts_) {
        // A handler may stop the stream, which lets go of the reader while it reads.
        const std::shared_ptr<TMjpegPartReader> parts = parts_;
        parts->Feed(std::string_view(bytes.constData(), size_t(bytes.size())));
        return;
    }
    if (stillTooLarge_) return;
    // Checked before appending, so still_ never grows past the cap; the rest of the answer is read
    // and thrown away.
    if (still_.size() + bytes.size() > maxPicture_) {
        stillTooLarge_ = true;
        still_.clear();
        LogVideo("Camera picture over " + std::to_string(maxPicture_) + " bytes skipped: " + url_.toDisplayString(QUrl::RemoveUserInfo).toStdString(), llInfo);
        return;
    }
    still_.append(bytes);
}

void TMjpegStream::Finished()
{
    if (reply_ == nullptr) return;
    QIODevice* reply = reply_;
    reply_ = nullptr;
    // The deletion waits for the event loop, so the reply can still be asked for its status and
    // error below.
    reply->deleteLater();
    const TQtNetworkEntries& network = QtNetwork();
    const int status = network.HttpStatus(reply);
    const bool stream = parts_ != nullptr;
    parts_.reset();
    QByteArray still = std::move(still_);
    still_.clear();
    const bool tooLarge = std::exchange(stillTooLarge_, false);
    const THttpReplyEnd end = network.HttpReplyEnd(reply);
    QString why;
    // A server closing the connection is a normal end for a stream, but a still may be cut short
    // by it and is not delivered.
    if (end == THttpReplyEnd::Failed || (end == THttpReplyEnd::ClosedByServer && !stream))
        why = reply->errorString();
    else if (status != 200)
        why = QString("HTTP status %1").arg(status);
    // A still counts as success and does not call OnEnded. An unfollowed redirect with status 302
    // has its reason set above and goes to Ended.
    if (why.isEmpty() && !stream && !tooLarge && !still.isEmpty()) {
        if (OnConnected) OnConnected();
        if (OnPicture) OnPicture(still);
        return;
    }
    if (why.isEmpty()) why = stream ? QString("the stream ended") : QString("no picture");
    Ended(why);
}

void TMjpegStream::Ended(const QString& Why)
{
    // The log gets the address without its user name and password.
    LogVideo("Camera " + url_.toDisplayString(QUrl::RemoveUserInfo).toStdString() + ": " + Why.toStdString(), llInfo);
    if (OnEnded) OnEnded(Why);
}

}  // namespace orbenta
