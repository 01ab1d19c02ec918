#include "storage/firebird/Ob3FirebirdUtils.h"

#include <vector>

#include "foundation/util/BufferCrc.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "storage/firebird/client/FbQuery.h"

namespace orbenta {

namespace {

constexpr std::string_view kVersionCondition =
    "\"SCOPEID\" is null and \"SETTINGSGROUPID\" is null and \"SETTINGSNAME\"='CurrentVersion'";

}  // namespace

std::string TOb3FirebirdUtils::VersionQuery() {
    return "Select \"SETTINGSVALUE\" from \"SETTING\" where " + std::string(kVersionCondition);
}

void TOb3FirebirdUtils::ReadVersion(bool create, std::string& version) {
    fb::TFbQuery query(component_);
    query.SetSQL(VersionQuery());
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

namespace {

// Text in UTF-8 as it is stored. Text that would not read back as it is (bytes that are no
// characters of the program's code page, such as ill-formed UTF-8) is refused rather than stored
// changed.
std::string StorableUtf8(std::string_view Name, const std::string& Text)
{
    std::string utf8 = AnsiToUtf8(Text);
    if (Utf8ToAnsi(utf8) != Text)
        throw EObDbException(Format("The text for %s holds bytes that are not characters of code page %d; "
                                    "nothing was stored",
                                    std::string(Name), AnsiCodePage()));
    return utf8;
}

}  // namespace

void SetText(fb::TFbQuery& Query, std::string_view Name, const std::string& Text)
{
    Query.SetString(Name, StorableUtf8(Name, Text));
}

void SetTextBlob(fb::TFbQuery& Query, std::string_view Name, const std::string& Text)
{
    Query.SetBlob(Name, StorableUtf8(Name, Text));
}

void SetStoredTextOrNull(fb::TFbQuery& Query, std::string_view Name, const std::string& Text)
{
    if (Text.empty())
        Query.SetNull(Name);
    else
        Query.SetString(Name, Text);
}

std::string FbStoredScopePart(const std::string& Part)
{
    // The byte offset of each character start, up to one past the limit.
    std::vector<size_t> starts;
    for (size_t i = 0; i < Part.size() && starts.size() <= kFbScopePartLength; ++i)
        if ((static_cast<unsigned char>(Part[i]) & 0xC0) != 0x80) starts.push_back(i);
    if (starts.size() <= kFbScopePartLength) return Part;
    // Names that share their beginning ("reception-2", "reception-3") must stay apart, so the
    // checksum of the whole name follows the kept beginning.
    constexpr size_t kept = kFbScopePartLength - 9;
    return Part.substr(0, starts[kept]) + "~" + IntToHex(BufferCrc32(Part.data(), Part.size(), 0), 8);
}

uint32_t FbImageDataCrc(std::string_view Data)
{
    return BufferCrc32(Data.data(), Data.size(), 0);
}

void SetDateTimeOrNull(fb::TFbQuery& Query, std::string_view Name, TDateTime Value)
{
    if (Value == 0)
        Query.SetNull(Name);
    else
        Query.SetDateTime(Name, Value);
}

}  // namespace orbenta
