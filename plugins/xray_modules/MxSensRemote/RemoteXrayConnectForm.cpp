/*
 * Shows which server is being contacted while a blocking connect runs. ConnectShowingServer puts
 * the form over the active window and then connects; the form is a local object, so it goes away
 * on success and on an exception alike.
 */
#include "plugins/xray_modules/MxSensRemote/RemoteXrayConnectForm.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include "foundation/lang/HvxLang.h"
#include "platform/rtl/Format.h"
#include "plugins/xray_modules/MxSensRemote/PaintingWait.h"
#include "plugins/xray_modules/MxSensRemote/XrayServerApi.h"

namespace orbenta::MxSensRemote {

TRemoteXrayConnectForm::TRemoteXrayConnectForm(QWidget* Owner)
    : QDialog(Owner, Qt::Dialog | Qt::WindowStaysOnTopHint), StatusLabel(new QLabel(this))
{
    setObjectName("RemoteXrayConnectForm");
    setWindowTitle(QString::fromStdString(GetLangStrDots(1490)));
    StatusLabel->setObjectName("StatusLabel");
    // The text contains a host name typed by the user, which Qt would otherwise render as rich
    // text if it looked like markup.
    StatusLabel->setTextFormat(Qt::PlainText);
    StatusLabel->setAlignment(Qt::AlignCenter);
    StatusLabel->setMinimumSize(267, 23);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(StatusLabel);
    resize(300, 60);
}

void TRemoteXrayConnectForm::ShowConnecting(const std::string& Text)
{
    StatusLabel->setText(QString::fromStdString(Format(GetLangStr(769), Text)));
    show();
    // show() alone leaves painting to the event loop, which does not run before the blocking
    // connect starts.
    repaint();
}

void ConnectShowingServer(TXrayServerApiTcp& Api)
{
    // A host without windows (a program without a QApplication) connects without showing one.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        Api.Connect();
        return;
    }
    // Declared before the painting guard, so the guard ends first, while the form still exists.
    TRemoteXrayConnectForm form(QApplication::activeWindow());
    form.ShowConnecting(Format("%s:%d", Api.GetHost(), Api.GetPort()));
    const TPaintingWait painting;
    Api.Connect();
}

}  // namespace orbenta::MxSensRemote
