// The external programs settings driven through the main window's Tools menu as a user drives
// them: the dialog, the settings dialogs behind its buttons, typing and the link switches. For the
// window tests that stand for what a practice sets up.
#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <string>

#include "app/tests/mainwindow/ModalFormDriver.h"
#include "settings_ui/external/ConfigExtForm.h"

namespace orbenta::window_flow_test {

// Command is the Tools menu's item; Body runs on the dialog, which then closes with Close.
inline bool WithExtSettings(QAction& Command, const std::function<void(TConfigExtForm&)>& Body,
                            const char* Close = "OKBtn")
{
    return WithModalForm<TConfigExtForm>([&] { Command.trigger(); }, Body, Close);
}

// The dialog T that Button of Owner opens; Body runs on it, which then closes with Close.
template <class T>
bool WithLinkDialog(QWidget& Owner, const char* Button, const std::function<void(T&)>& Body, const char* Close = "OKBtn")
{
    return WithModalForm<T>([&] { Owner.findChild<QPushButton*>(Button)->click(); }, Body, Close);
}

// Replaces the edit's text as typed.
inline void TypeInto(QLineEdit* Edit, const std::string& Text)
{
    Edit->selectAll();
    QTest::keyClick(Edit, Qt::Key_Backspace);
    QTest::keyClicks(Edit, QString::fromStdString(Text));
}

// Clicks the link's check box on the special programs page until it shows On.
inline void SetLinkSwitch(TConfigExtForm& Form, const char* Check, bool On)
{
    QCheckBox* box = Form.LinkCheck(Check);
    if (box != nullptr && box->isChecked() != On) box->click();
}

}  // namespace orbenta::window_flow_test
