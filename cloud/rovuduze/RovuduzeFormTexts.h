// Texts from the service on the dialogs' controls: labels show them as plain text, buttons with
// every "&" kept rather than read as a shortcut mark.
#pragma once

#include <cstdint>
#include <string>

#include <QLabel>
#include <QString>

#include "foundation/lang/HvxLang.h"
#include "foundation/lang/HvxLangIntf.h"

namespace orbenta {

inline QString ServiceText(const std::string& Text) { return QString::fromStdString(Text); }
inline QString ServiceButtonText(const std::string& Text) { return ServiceText(Text).replace('&', "&&"); }

// The program's own text Id, from Lang when the caller gave one.
inline std::string ProgramText(const THvxLangIntf* Lang, int32_t Id)
{
    return Lang != nullptr ? Lang->GetStr(Id) : GetLangStr(Id);
}

// A label that shows plain text only.
inline QLabel* NewPlainLabel(QWidget* Parent, const char* Name)
{
    auto* label = new QLabel(Parent);
    label->setObjectName(Name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace orbenta
