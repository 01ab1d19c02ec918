// The typed properties of the scanner orders: their text forms, their assigned state and Assign
// between kinds.
#include "links/ioscan/HvxProperty.h"

#include <gtest/gtest.h>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"

namespace orbenta {
namespace {

// One text set on a fresh property of a kind: the state and the text form that follow.
struct TPropertyTextCase {
    const char* Kind;
    const char* Text;
    bool Assigned;
    const char* ReadBack;
};

IntfPtr<IHvxProperty> NewPropertyOfKind(const std::string& Kind)
{
    if (Kind == "integer") return NewIntegerProperty("P");
    if (Kind == "boolean") return NewBooleanProperty("P");
    if (Kind == "datetime") return NewDateTimeProperty("P");
    if (Kind == "utf8") return NewUtf8StringProperty("P");
    return NewIoScanGenderProperty("P");
}

TEST(HvxPropertyTest, TextFormsOfEachKind)
{
    const TPropertyTextCase cases[] = {
        {"integer", "42", true, "42"},
        {"integer", "-7", true, "-7"},
        {"integer", "", false, "0"},
        {"boolean", "1", true, "1"},
        {"boolean", "0", true, "0"},
        {"boolean", "true", true, "0"},
        {"boolean", "yes", true, "0"},
        {"boolean", " 1", true, "0"},
        {"boolean", "", false, "0"},
        {"datetime", "2024-02-29", true, "2024-02-29"},
        {"datetime", "2024-02-29 08:05:00", true, "2024-02-29 08:05:00"},
        {"datetime", "not a date", true, ""},
        {"datetime", "2023-02-29", true, ""},
        {"datetime", "", false, ""},
        {"utf8", "M\xC3\xBCller", true, "M\xC3\xBCller"},
        {"utf8", "", true, ""},
        {"gender", "sgFemale", true, "sgFemale"},
        {"gender", "SGFEMALE", true, "sgFemale"},
        {"gender", "sgmale", true, "sgMale"},
        {"gender", "female", false, "sgMale"},
        {"gender", "", false, "sgMale"},
    };
    for (const TPropertyTextCase& c : cases) {
        SCOPED_TRACE(std::string(c.Kind) + " <" + c.Text + ">");
        const IntfPtr<IHvxProperty> property = NewPropertyOfKind(c.Kind);
        EXPECT_TRUE(property->IsNull());
        property->SetValueText(c.Text);
        EXPECT_EQ(!c.Assigned, property->IsNull());
        EXPECT_EQ(c.ReadBack, property->GetValueText());
    }
}

TEST(HvxPropertyTest, TypedValuesBehindTheTexts)
{
    const IntfPtr<IDateTimeProperty> date = NewDateTimeProperty("PatBirthDate");
    date->SetValueText("2024-02-29 08:05:00");
    EXPECT_DOUBLE_EQ(EncodeDateTime(2024, 2, 29, 8, 5, 0, 0), date->GetValue());
    date->SetValueText("garbage");
    EXPECT_EQ(0.0, date->GetValue());
    ASSERT_TRUE(date->TryGetValue().has_value()) << "a text that is no date still assigns";
    EXPECT_EQ(0.0, *date->TryGetValue());

    const IntfPtr<IBooleanProperty> flag = NewBooleanProperty("Pregnant");
    flag->SetValueText("true");
    EXPECT_EQ(std::optional<bool>(false), flag->TryGetValue());
    flag->SetValueText("1");
    EXPECT_EQ(std::optional<bool>(true), flag->TryGetValue());
    EXPECT_EQ("1", flag->AsText());
}

TEST(HvxPropertyTest, IntegerTextThatIsNoNumberRaisesAndKeepsTheValue)
{
    const IntfPtr<IIntegerProperty> code = NewIntegerProperty("DoctorCode");
    code->SetValue(7);
    EXPECT_THROW(code->SetValueText("seven"), EConvertError);
    EXPECT_EQ(std::optional<int32_t>(7), code->TryGetValue());
}

TEST(HvxPropertyTest, GenderNameThatMatchesNothingKeepsTheValueButUnassigns)
{
    const IntfPtr<IIoScanGenderProperty> sex = NewIoScanGenderProperty("PatientSex");
    sex->SetValue(TIoScanGender::sgFemale);
    sex->SetValueText("female");
    EXPECT_TRUE(sex->IsNull());
    EXPECT_EQ(TIoScanGender::sgFemale, sex->GetValue());
    EXPECT_EQ(std::nullopt, sex->TryGetValue());
}

TEST(HvxPropertyTest, ClearAndSetValueSwitchTheAssignedState)
{
    const IntfPtr<IUtf8StringProperty> name = NewUtf8StringProperty("PatientName");
    EXPECT_TRUE(name->IsNull());
    try {
        name->CheckAssigned();
        FAIL() << "a fresh property is not assigned";
    } catch (const Exception& e) {
        EXPECT_EQ("Property 'PatientName' is not assigned", e.Message);
    }
    name->SetValue("Ann");
    EXPECT_NO_THROW(name->CheckAssigned());
    name->Clear();
    EXPECT_TRUE(name->IsNull());
    EXPECT_EQ("", name->GetValue());
    name->SetValue("Bea");
    EXPECT_FALSE(name->IsNull());
    EXPECT_EQ("Bea", name->GetValueText());

    const IntfPtr<IIoScanGenderProperty> sex = NewIoScanGenderProperty("PatientSex");
    sex->SetValue(TIoScanGender::sgFemale);
    sex->Clear();
    EXPECT_EQ(TIoScanGender::sgMale, sex->GetValue()) << "Clear resets to the first member";
}

TEST(HvxPropertyTest, AssignCopiesValueAndStateWithinAKind)
{
    const IntfPtr<IIntegerProperty> source = NewIntegerProperty("Source");
    const IntfPtr<IIntegerProperty> target = NewIntegerProperty("Target");
    source->SetValue(12);
    target->Assign(source.get());
    EXPECT_EQ(std::optional<int32_t>(12), target->TryGetValue());
    EXPECT_EQ("Target", target->GetName()) << "the name is not copied";
    source->Clear();
    target->Assign(source.get());
    EXPECT_TRUE(target->IsNull());
    EXPECT_EQ(0, target->GetValue());
}

TEST(HvxPropertyTest, AssignFromAnotherKindNamesTheSource)
{
    struct TCase {
        IntfPtr<IHvxProperty> Target;
        const char* Message;
    };
    const IntfPtr<IBooleanProperty> boolean = NewBooleanProperty("Flag");
    const IntfPtr<IIntegerProperty> integer = NewIntegerProperty("Count");
    const TCase cases[] = {
        {NewIntegerProperty("T"), "Source property 'Flag' is not an integer property"},
        {NewDateTimeProperty("T"), "Source property 'Flag' is not a datetime property"},
        {NewUtf8StringProperty("T"), "Source property 'Flag' is not a Utf string property"},
        {NewIoScanGenderProperty("T"), "Source property 'Flag' is not an IoScanGenderProperty"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Message);
        c.Target->SetValueText("1");
        const bool wasNull = c.Target->IsNull();
        const std::string text = c.Target->GetValueText();
        try {
            c.Target->Assign(boolean.get());
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(c.Message, e.Message);
        }
        EXPECT_EQ(wasNull, c.Target->IsNull());
        EXPECT_EQ(text, c.Target->GetValueText());
    }
    try {
        boolean->Assign(integer.get());
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ("Source property 'Count' is not a boolean property", e.Message);
    }
}

}  // namespace
}  // namespace orbenta
