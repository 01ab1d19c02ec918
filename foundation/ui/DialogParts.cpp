#include "foundation/ui/DialogParts.h"

#include <QIcon>
#include <QPushButton>

#include "foundation/lang/HvxLang.h"

namespace orbenta {

QString LangText(int Id, const char* Suffix) { return QString::fromStdString(GetLangStr(Id) + Suffix); }

QPushButton* DialogButton(const char* Icon, const QString& Caption, const char* Name, QWidget* Parent)
{
    auto* button = new QPushButton(QIcon::fromTheme(Icon), Caption, Parent);
    button->setObjectName(Name);
    button->setAutoDefault(false);
    return button;
}

}  // namespace orbenta
