/*
 * Builds small widget groups and checks typed numbers for the settings forms. The controls belong
 * to the owner passed in, and their object names let them be looked up through Qt.
 */
#include "plugins/driver_packages/ObDrvAcqSirona/SironaFormParts.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "foundation/base/HvxApp.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta::ObDrvAcqSirona {

QPushButton* NamedButton(QWidget* Owner, const char* Name, const QString& Caption)
{
    auto* button = new QPushButton(Caption, Owner);
    button->setObjectName(Name);
    return button;
}

QLineEdit* NamedEdit(QWidget* Owner, const char* Name)
{
    auto* edit = new QLineEdit(Owner);
    edit->setObjectName(Name);
    return edit;
}

QHBoxLayout* ChooserRow(QLineEdit* Edit, QPushButton* Select, std::function<QString(const QString&)> Choose)
{
    auto* row = new QHBoxLayout;
    row->addWidget(Edit, 1);
    row->addWidget(Select);
    // Edit is the context object, so Qt drops the connection when the edit is destroyed and the
    // captured pointer is not used afterwards.
    QObject::connect(Select, &QPushButton::clicked, Edit, [Edit, Choose = std::move(Choose)] {
        const QString chosen = Choose(Edit->text());
        if (!chosen.isEmpty()) Edit->setText(chosen);
    });
    return row;
}

void AddButtonRow(QBoxLayout& Layout, QPushButton* Ok, QPushButton* Cancel)
{
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Ok);
    buttons->addWidget(Cancel);
    Layout.addLayout(buttons);
    // When Layout is the dialog's top-level layout, this ties the window to the size of its
    // contents.
    Layout.setSizeConstraint(QLayout::SetFixedSize);
}

bool ReadWholeNumber(QLineEdit& Edit, bool AllowEmpty, int32_t& Value)
{
    // Set first, so that an accepted empty text yields 0.
    Value = 0;
    const std::string text = Edit.text().toStdString();
    if ((AllowEmpty && text.empty()) || TryStrToInt(text, Value)) return true;
    ShowErrorMsg("'" + text + "' is not a valid integer value");
    Edit.setFocus();
    return false;
}

}  // namespace orbenta::ObDrvAcqSirona
