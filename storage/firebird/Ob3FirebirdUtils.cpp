#include "storage/firebird/Ob3FirebirdUtils.h"

#include "platform/rtl/Convert.h"
#include "storage/firebird/client/FbQuery.h"

namespace orbenta {

namespace {

constexpr std::string_view kVersionCondition =
    "\"SCOPEID\" is null and \"SETTINGSGROUPID\" is null and \"SETTINGSNAME\"='CurrentVersion'";

}  // namespace

void TOb3FirebirdUtils::ReadVersion(bool create, std::string& version) {
    fb::TFbQuery query(component_);
    query.SetSQL("Select \"SETTINGSVALUE\" from \"SETTING\" where " + std::string(kVersionCondition));
    query.Open();
    const bool hasRow = !query.Eof();
    version = hasRow ? query.AsString(0) : std::string();
    query.Close();
    if (!version.empty() || !create) return;

    version = DefaultVersion;
    query.SetSQL(hasRow ? "Update \"SETTING\" set \"SETTINGSVALUE\"=:Version where " + std::string(kVersionCondition)
                        : std::string("Insert into \"SETTING\"(\"SETTINGSNAME\",\"SETTINGSVALUE\") "
                                      "Values('CurrentVersion',:Version)"));
    query.SetString("Version", version);
    query.Execute();
}

void SetText(fb::TFbQuery& Query, std::string_view Name, const std::string& Text)
{
    Query.SetString(Name, AnsiToUtf8(Text));
}

void SetStoredTextOrNull(fb::TFbQuery& Query, std::string_view Name, const std::string& Text)
{
    if (Text.empty())
        Query.SetNull(Name);
    else
        Query.SetString(Name, Text);
}

void SetDateTimeOrNull(fb::TFbQuery& Query, std::string_view Name, TDateTime Value)
{
    if (Value == 0)
        Query.SetNull(Name);
    else
        Query.SetDateTime(Name, Value);
}

}  // namespace orbenta
