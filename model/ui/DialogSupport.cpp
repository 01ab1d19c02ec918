/*
 * Backs the record dialogs with gate checks that leave user-log records, a common catch for
 * failing steps, and form placement; logging and placement are skipped while their global service
 * is missing.
 */
#include "model/ui/DialogSupport.h"

#include <QLineEdit>

#include "foundation/base/HvxApp.h"
#include "foundation/log/LogFile.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "model/storage_api/TextColumnLengths.h"
#include "platform/rtl/Exceptions.h"

namespace orbenta {

namespace {

void WriteGateRecord(int32_t FuncID, int32_t ClinicID, const std::string& Text, const char* Result)
{
    // Without log storage the record is dropped, and the gate's decision stands regardless.
    if (!LogStorage) return;
    LogStorage->WriteUserLog(ulkRoleOverride, ClinicID, "", "", "", "", 0, Text,
                             "FN=" + std::to_string(FuncID) + "\r\nRES=" + Result);
}

}  // namespace

bool GateFunction(const TFunctionGate& Gate, int32_t FuncID, int32_t ClinicID, const std::string& Text)
{
    // An empty gate is tested first, as calling an empty std::function would throw.
    if (Gate && Gate(FuncID)) return true;
    WriteGateRecord(FuncID, ClinicID, Text, "refused");
    return false;
}

void LogGatedChange(int32_t FuncID, int32_t ClinicID, const std::string& Text)
{
    WriteGateRecord(FuncID, ClinicID, Text, "done");
}

bool RunStep(const std::function<void()>& Step)
{
    try {
        Step();
        return true;
    } catch (const EAbort&) {
        return false;
    } catch (const std::exception& error) {
        ShowErrorMsg(error.what());
        return false;
    }
}

void LimitToColumn(QLineEdit* Edit, std::string_view Table, std::string_view Column)
{
    Edit->setMaxLength(GetTextColumnLength(Table, Column));
}

void RestoreFormPlacement(QWidget* Form)
{
    if (ObSettingsMgr) ObSettingsMgr->LoadFormPlacement(Form, 0, 0);
}

void StoreFormPlacement(QWidget* Form)
{
    if (ObSettingsMgr) ObSettingsMgr->SaveFormPlacement(Form);
}

}  // namespace orbenta
