// Small parts the viewer links' settings pages are made of. GUI thread only.
#pragma once

#include <QCheckBox>
#include <QLineEdit>
#include <QString>

#include <string>

#include "foundation/settings/ObjectSettings.h"
#include "foundation/ui/DialogParts.h"
#include "platform/rtl/Exceptions.h"

namespace orbenta::CtPlugin {

// The frame's settings as the link's own class; EInvalidCast for others.
template <class T>
T& SettingsAs(TObjectSettings* Settings)
{
    auto* settings = dynamic_cast<T*>(Settings);
    if (settings == nullptr) throw EInvalidCast();
    return *settings;
}

// An edit's text as the settings keep it.
inline std::string StoredText(const QLineEdit* Edit) { return Edit->text().trimmed().toStdString(); }

// The "Use temporary folder" check box.
inline QCheckBox* UseTempDirBox(QWidget* Owner)
{
    auto* box = new QCheckBox(LangText(1894), Owner);
    box->setObjectName("UseTempDirCk");
    return box;
}

}  // namespace orbenta::CtPlugin
