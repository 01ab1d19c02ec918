// The settings dialog of the Scanora 3D driver: the vendor database and files on one page, the
// OnDemand3D viewer on the other. GUI thread only.
#pragma once

#include <QWidget>

#include "plugins/ct_drivers/CtPlugScanora3D/Scanora3DCfg.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace orbenta::CtPlugin {

// Where a SQL Server database is and how to log in to it.
class TSqlServerDbCfgFrame final : public QWidget {
public:
    explicit TSqlServerDbCfgFrame(QWidget* Parent);

    QLineEdit* ServerEdit;
    QLineEdit* DatabaseEdit;
    QCheckBox* UseIntegratedSecurityCk;
    QLineEdit* UserNameEdit;
    QLineEdit* PasswordEdit;
};

// The file of an Access database.
class DAzAccessDbCfgFrame final : public QWidget {
public:
    explicit DAzAccessDbCfgFrame(QWidget* Parent);

    QLineEdit* MdbDbPathEdit;
    QPushButton* SelectDbPathBtn;
};

class TScanora3DCfgForm {
public:
    // True when the user pressed OK; then Cfg holds the dialog's values. The pre-filter sets
    // edited through the dialog's filter button change in Cfg at once, also when it is cancelled.
    static bool Execute(QWidget* Parent, TScanora3DCfg& Cfg);
};

// The fixed length a user typed: 0 when empty or not a whole number.
int32_t FixedLengthFromText(const QString& Text);

}  // namespace orbenta::CtPlugin
