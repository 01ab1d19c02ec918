#include "foundation/ui/SettingsDialogOk.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QRegularExpression>
#include <QTabWidget>

#include <vector>

#include "foundation/base/HvxApp.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/settings/SettingsTransaction.h"
#include "platform/rtl/IniFiles.h"

namespace orbenta {

namespace {

// The text of the label that names Field (its buddy), else the title of its group; empty without.
std::string FieldCaption(const QWidget* Field)
{
    for (const QLabel* label : Field->window()->findChildren<QLabel*>())
        if (label->buddy() == Field) return label->text().remove('&').remove(QRegularExpression(":\\s*$")).toStdString();
    for (const QWidget* up = Field->parentWidget(); up != nullptr; up = up->parentWidget())
        if (const auto* group = qobject_cast<const QGroupBox*>(up)) return group->title().remove('&').toStdString();
    return {};
}

}  // namespace

void RefuseSettingsField(QWidget* Field, const std::string& Why)
{
    const std::string caption = Field != nullptr ? FieldCaption(Field) : std::string();
    throw ESettingsFieldRefused(Field, caption.empty() ? Why : caption + ": " + Why);
}

void CheckStoredText(const QLineEdit* Edit)
{
    if (Edit == nullptr || !Edit->isEnabled()) return;
    if (const char* why = RefusedIniValue(Edit->text().toStdString()))
        RefuseSettingsField(const_cast<QLineEdit*>(Edit), why);
}

void CheckStoredTexts(std::initializer_list<const QLineEdit*> Edits)
{
    for (const QLineEdit* edit : Edits) CheckStoredText(edit);
}

void ShowSettingsField(QWidget* Field)
{
    if (Field == nullptr) return;
    // Outermost first, so that an inner page is selected inside a page already shown.
    std::vector<std::pair<QWidget*, QWidget*>> pages;
    for (QWidget* page = Field; page->parentWidget() != nullptr; page = page->parentWidget())
        if (auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget())) pages.emplace_back(stack, page);
    for (auto it = pages.rbegin(); it != pages.rend(); ++it) {
        auto* stack = static_cast<QStackedWidget*>(it->first);
        if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
            tabs->setCurrentWidget(it->second);
        else
            stack->setCurrentWidget(it->second);
    }
    Field->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(Field)) edit->selectAll();
}

bool StoreSettingsDialog(const std::string& Name, const TSettingsDialogOk& Steps)
{
    if (ObSettingsMgr == nullptr) throw Exception("Program settings: no settings manager");
    try {
        if (Steps.Validate) Steps.Validate();
        TSettingsTransaction transaction(*ObSettingsMgr, Name);
        Steps.Store(transaction);
        transaction.Commit();
    } catch (const ESettingsFieldRefused& e) {
        ShowSettingsField(e.Field);
        ShowErrorMsg(e.what());
        return false;
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
        return false;
    }
    if (Steps.Apply) Steps.Apply();
    return true;
}

}  // namespace orbenta
