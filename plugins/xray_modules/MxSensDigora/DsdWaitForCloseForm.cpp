/*
 * Repeats the engine's close request from a timer until the engine reports itself unloaded, or
 * forces it on Cancel. StartWaiting must come first, as it supplies the engine and registers the
 * box as the current one. The engine can call Release while a handler is still inside Close, so
 * both handlers check the box again after that call.
 */
#include "plugins/xray_modules/MxSensDigora/DsdWaitForCloseForm.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "plugins/xray_modules/MxSensDigora/DsdEngine.h"

namespace orbenta::MxSensDigora {
namespace {

QPointer<TDigoraWaitForCloseForm>& Shown()
{
    // The guarded pointer turns null by itself when the box is deleted, for instance by its
    // parent.
    static QPointer<TDigoraWaitForCloseForm> form;
    return form;
}

}  // namespace

TDigoraWaitForCloseForm::TDigoraWaitForCloseForm(QWidget* Parent) : QDialog(Parent)
{
    setObjectName("DigoraWaitForCloseForm");
    setWindowTitle("Waiting for driver to close");
    auto* layout = new QVBoxLayout(this);
    auto* cancel = new QPushButton("&Cancel", this);
    cancel->setObjectName("bnCancel");
    layout->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, this, [this] { CancelClick(); });
    Timer.setInterval(1000);
    connect(&Timer, &QTimer::timeout, this, [this] { Tick(); });
}

TDigoraWaitForCloseForm* TDigoraWaitForCloseForm::Current() { return Shown().data(); }

void TDigoraWaitForCloseForm::StartWaiting(TDsdEngine& Engine)
{
    engine_ = &Engine;
    Shown() = this;
    Timer.start();
    show();
}

void TDigoraWaitForCloseForm::Release()
{
    engine_ = nullptr;
    // Another box may have registered since; its entry must stay.
    if (Shown() == this) Shown() = nullptr;
    Timer.stop();
    hide();
    deleteLater();
}

void TDigoraWaitForCloseForm::Tick()
{
    if (engine_ == nullptr) return;
    // The engine may release this box inside the call; it is deleted only later.
    QPointer<TDigoraWaitForCloseForm> self(this);
    TDsdEngine* engine = engine_;
    engine->Close(dsdUnloaded, false);
    // After a Release inside Close, engine_ is null and the box is already hidden, so nothing is
    // left to do.
    if (self && engine_ != nullptr && engine->State() == dsdUnloaded) {
        Timer.stop();
        close();
    }
}

void TDigoraWaitForCloseForm::CancelClick()
{
    QPointer<TDigoraWaitForCloseForm> self(this);
    // Stopped before the forced close, so that no tick can send an ordinary close request in the
    // middle of it.
    Timer.stop();
    if (engine_ != nullptr) engine_->Close(dsdUnloaded, true);
    if (self) close();
}

}  // namespace orbenta::MxSensDigora
