/*
 * Keeps the fixed table of setting definitions and, in each settings object, an array of values
 * parallel to it. Access by id finds the position in the table and uses it as the index into the
 * values, so both must keep the same order and length.
 */
#include "tools/xrayserver/XrayServerSettings.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

namespace orbenta {

using enum TXrayServerSettingKind;

// The row count must equal XrayServerSettingCount: one row too many does not compile, one too few
// leaves a null DefaultText, which ResetDefaults would assign to a std::string.
const std::array<TXrayServerSettingDef, XrayServerSettingCount> XrayServerSettingDefs{{
    {2, Text, 0, "%ID%: %LNAME%[, %FNAME%]"},
    {1, Integer, 3600, ""},
    {17, Integer, 3600, ""},
    {3, Integer, 25200, ""},
    {16, Text, 0, ""},
    {4, Boolean, 0, ""},
    {5, Integer, 31000, ""},
    {6, Integer, 60000, ""},
    {7, Integer, 60000, ""},
    {8, Integer, 300000, ""},
    {9, Integer, 1, ""},
    {10, Boolean, 0, ""},
    {11, Boolean, 0, ""},
    {12, Boolean, 0, ""},
    {13, Boolean, 1, ""},
    {14, Text, 0, ""},
    {18, Text, 0, ""},
    {20, Boolean, 0, ""},
    {21, Text, 0, ""},
    {22, Integer, 4000, ""},
}};

namespace {

// Ids are neither sorted nor without gaps, so id and position differ: id 5 is found at index 6,
// and 15 gives -1.
int XrayServerSettingIndex(int32_t id)
{
    for (size_t i = 0; i < XrayServerSettingDefs.size(); ++i)
        if (XrayServerSettingDefs[i].Id == id) return static_cast<int>(i);
    return -1;
}

}  // namespace

TXrayServerSettings::TXrayServerSettings()
{
    ResetDefaults();
}

void TXrayServerSettings::ResetDefaults()
{
    for (size_t i = 0; i < XrayServerSettingDefs.size(); ++i) {
        // Both members are written whatever the kind, so nothing of an earlier value stays behind.
        values_[i].Number = XrayServerSettingDefs[i].DefaultNumber;
        values_[i].Text = XrayServerSettingDefs[i].DefaultText;
    }
}

const TXrayServerSettingDef* TXrayServerSettings::FindDef(int32_t Id)
{
    const int index = XrayServerSettingIndex(Id);
    return index < 0 ? nullptr : &XrayServerSettingDefs[static_cast<size_t>(index)];
}

TXrayServerSettings::TValue& TXrayServerSettings::ValueOf(int32_t Id)
{
    const int index = XrayServerSettingIndex(Id);
    if (index < 0) throw EListError(Format("No X-ray server setting has the id %d", Id));
    return values_[static_cast<size_t>(index)];
}

const TXrayServerSettings::TValue& TXrayServerSettings::ValueOf(int32_t Id) const
{
    // The cast only shares the lookup; the result is const again.
    return const_cast<TXrayServerSettings*>(this)->ValueOf(Id);
}

int32_t TXrayServerSettings::GetNumber(int32_t Id) const
{
    return ValueOf(Id).Number;
}

void TXrayServerSettings::SetNumber(int32_t Id, int32_t Value)
{
    ValueOf(Id).Number = Value;
}

std::string TXrayServerSettings::GetText(int32_t Id) const
{
    return ValueOf(Id).Text;
}

void TXrayServerSettings::SetText(int32_t Id, const std::string& Value)
{
    ValueOf(Id).Text = Value;
}

}  // namespace orbenta
