#include "capture/cameras/MjpegStream.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <utility>

#include "capture/cameras/MjpegParts.h"
#include "foundation/util/LogCategories.h"

namespace orbenta {

TMjpegStream::TMjpegStream(QObject* Owner, qsizetype MaxPictureBytes)
    : QObject(Owner), network_(new QNetworkAccessManager(this)), maxPicture_(MaxPictureBytes)
{
}

TMjpegStream::~TMjpegStream() { Stop(); }

void TMjpegStream::Start(const QUrl& Url)
{
    Stop();
    url_ = Url;
    QNetworkRequest request(Url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(0);
    reply_ = network_->get(request);
    connect(reply_, &QNetworkReply::metaDataChanged, this, &TMjpegStream::HeadersArrived);
    connect(reply_, &QIODevice::readyRead, this, &TMjpegStream::BytesArrived);
    connect(reply_, &QNetworkReply::finished, this, &TMjpegStream::Finished);
}

void TMjpegStream::Stop()
{
    if (reply_ == nullptr) return;
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
    parts_.reset();
    still_.clear();
}

void TMjpegStream::HeadersArrived()
{
    if (reply_ == nullptr || parts_ || reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) return;
    const QByteArray type = reply_->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    if (!type.toLower().startsWith("multipart/")) return;
    parts_ = std::make_shared<TMjpegPartReader>(MjpegBoundaryOf(type.toStdString()), size_t(maxPicture_));
    bool connected = false;
    // A handler that stops or restarts the stream ends the pictures of this request.
    parts_->OnPart = [this, connected, reply = reply_](std::string_view Body) mutable {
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
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool stream = parts_ != nullptr;
    parts_.reset();
    QByteArray still = std::move(still_);
    still_.clear();
    const bool tooLarge = std::exchange(stillTooLarge_, false);
    QString why;
    if (reply->error() != QNetworkReply::NoError && !(stream && reply->error() == QNetworkReply::RemoteHostClosedError))
        why = reply->errorString();
    else if (status != 200)
        why = QString("HTTP status %1").arg(status);
    if (why.isEmpty() && !stream && !tooLarge && !still.isEmpty()) {
        if (OnConnected) OnConnected();
        if (OnPicture) OnPicture(still);
        return;
    }
    if (why.isEmpty()) why = stream ? QString("the stream ended") : QString("no picture");
    LogVideo("Camera " + url_.toDisplayString(QUrl::RemoveUserInfo).toStdString() + ": " + why.toStdString(), llInfo);
    if (OnEnded) OnEnded(why);
}

}  // namespace orbenta
