// What the tool dialog tests share: the language texts, the message boxes recorded instead of
// shown, and answering a modal dialog from the event loop.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "foundation/lang/HvxLang.h"
#include "platform/ui/tests/QtTestApp.h"
#include "platform/win/MessageDialog.h"

namespace orbenta::testing_support {

inline void ActivateToolTexts()
{
    orbenta::testing::TestApp();
    if (GlobalLangManager->IsActive()) return;
    GlobalLangManager->SetLangId(9);
    GlobalLangManager->AddResourceSection("glob", HInstance());
    GlobalLangManager->SetActive(true);
}

// The texts of the message boxes shown while it lives; each answered with OK.
class TRecordedMessages {
public:
    TRecordedMessages()
    {
        old_ = SetMessageDialogProvider([this](const TMessageDlgRequest& Request) {
            Texts.push_back(Request.Text);
            return mrOk;
        });
    }
    ~TRecordedMessages() { SetMessageDialogProvider(old_); }
    std::vector<std::string> Texts;

private:
    TMessageDialogProvider old_;
};

// Runs Act on the modal dialog that opens next, once the event loop runs it. Act may itself
// answer a dialog it opens the same way.
inline void OnNextModal(std::function<void(QDialog&)> Act)
{
    QTimer::singleShot(0, [Act = std::move(Act)] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(nullptr, dialog) << "no modal dialog open";
        Act(*dialog);
    });
}

}  // namespace orbenta::testing_support
