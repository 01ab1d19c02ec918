#include "platform/ui/MessageBoxProvider.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>
#include <utility>
#include <vector>

#include "platform/ui/MainThreadDispatcher.h"
#include "platform/win/MessageDialog.h"

namespace orbenta {

namespace {

QMessageBox::Icon IconOf(TMsgDlgType type)
{
    switch (type) {
    case TMsgDlgType::mtWarning: return QMessageBox::Warning;
    case TMsgDlgType::mtError: return QMessageBox::Critical;
    case TMsgDlgType::mtInformation: return QMessageBox::Information;
    case TMsgDlgType::mtConfirmation: return QMessageBox::Question;
    case TMsgDlgType::mtCustom: break;
    }
    return QMessageBox::NoIcon;
}

// The buttons Qt knows; "All" has no standard button of its own.
QMessageBox::StandardButton StandardButtonOf(TMsgDlgBtn button)
{
    switch (button) {
    case TMsgDlgBtn::mbYes: return QMessageBox::Yes;
    case TMsgDlgBtn::mbNo: return QMessageBox::No;
    case TMsgDlgBtn::mbOK: return QMessageBox::Ok;
    case TMsgDlgBtn::mbCancel: return QMessageBox::Cancel;
    case TMsgDlgBtn::mbAbort: return QMessageBox::Abort;
    case TMsgDlgBtn::mbRetry: return QMessageBox::Retry;
    case TMsgDlgBtn::mbIgnore: return QMessageBox::Ignore;
    case TMsgDlgBtn::mbNoToAll: return QMessageBox::NoToAll;
    case TMsgDlgBtn::mbYesToAll: return QMessageBox::YesToAll;
    case TMsgDlgBtn::mbHelp: return QMessageBox::Help;
    case TMsgDlgBtn::mbClose: return QMessageBox::Close;
    case TMsgDlgBtn::mbAll: break;
    }
    return QMessageBox::NoButton;
}

constexpr TMsgDlgBtn kAllButtons[] = {
    TMsgDlgBtn::mbYes,   TMsgDlgBtn::mbNo,    TMsgDlgBtn::mbOK,      TMsgDlgBtn::mbCancel,
    TMsgDlgBtn::mbAbort, TMsgDlgBtn::mbRetry, TMsgDlgBtn::mbIgnore,  TMsgDlgBtn::mbAll,
    TMsgDlgBtn::mbNoToAll, TMsgDlgBtn::mbYesToAll, TMsgDlgBtn::mbHelp, TMsgDlgBtn::mbClose,
};

TModalResult ShowBox(const TMessageDlgRequest& request)
{
    const std::string caption = request.Caption.empty() ? MsgDlgTypeCaption(request.DlgType) : request.Caption;
    QMessageBox box(IconOf(request.DlgType), QString::fromStdString(caption),
                    QString::fromStdString(request.Text), QMessageBox::NoButton, QApplication::activeWindow());
    // Texts carry names from the database and shared files: never read as markup.
    box.setTextFormat(Qt::PlainText);
    std::vector<std::pair<QAbstractButton*, TMsgDlgBtn>> buttons;
    for (TMsgDlgBtn b : kAllButtons) {
        if (!request.Buttons.Contains(b)) continue;
        QAbstractButton* button = b == TMsgDlgBtn::mbAll
                                      ? box.addButton(QString(), QMessageBox::AcceptRole)
                                      : box.addButton(StandardButtonOf(b));
        // The program's language, not the toolkit's translations.
        button->setText(QString::fromStdString(MsgDlgButtonCaption(b)));
        buttons.emplace_back(button, b);
        if (request.DefaultButton == b)
            if (auto* push = qobject_cast<QPushButton*>(button)) box.setDefaultButton(push);
    }
    if (request.X >= 0 && request.Y >= 0) box.move(request.X, request.Y);

    for (;;) {
        box.exec();
        QAbstractButton* clicked = box.clickedButton();
        TMsgDlgBtn chosen = TMsgDlgBtn::mbCancel;
        bool found = false;
        for (const auto& [button, b] : buttons)
            if (button == clicked) {
                chosen = b;
                found = true;
            }
        // Closed without a button (the window's close box): the answer a cancel gives.
        if (!found) return mrCancel;
        // Help shows help and leaves the question open.
        if (chosen == TMsgDlgBtn::mbHelp) continue;
        return ModalResultOf(chosen);
    }
}

TModalResult WithoutApplication(const TMessageDlgRequest& request)
{
    const std::string caption = request.Caption.empty() ? MsgDlgTypeCaption(request.DlgType) : request.Caption;
    std::string line = caption + ": " + request.Text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    return request.DefaultButton ? ModalResultOf(*request.DefaultButton) : mrNone;
}

}  // namespace

void InstallQtMessageDialogProvider()
{
    SetMessageDialogProvider([](const TMessageDlgRequest& request) {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return WithoutApplication(request);
        TModalResult result = mrNone;
        RunOnMainThread([&] { result = ShowBox(request); });
        return result;
    });
}

}  // namespace orbenta
