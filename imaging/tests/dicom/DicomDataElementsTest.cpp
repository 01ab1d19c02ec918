/*
 * Checks DICOM data elements on their own, then the tag-sorted lists that hold them. Elements come
 * from the factory, the Text helper or a typed constructor, and pass into a list by unique_ptr;
 * after that the list owns them and the tests reach them by tag, by index or through a getter for
 * one VR. A TDicomVrOptions is only pointed to, so where a test uses one it is declared before the
 * elements and lists that refer to it. Copying is checked at both levels, since an element's
 * Assign and a list's Assign treat existing content differently.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "imaging/dicom/DicomDataElements.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Streams.h"

namespace orbenta {
namespace {

// Works only for VRs whose class holds several strings: the cast is to a reference, so another
// class throws std::bad_cast and fails the calling test.
std::unique_ptr<TDicomDataElement> Text(uint32_t tag, uint16_t vr, std::initializer_list<const char*> values)
{
    auto element = CreateDicomDataElement(tag, vr, nullptr);
    for (const char* value : values) dynamic_cast<TDicomStringsDataElement&>(*element).AddString(value);
    return element;
}

TEST(DicomElements, FactoryGivesTheClassOfTheVr)
{
    // The last row is an unknown VR: it gets the base class, yet the element keeps the code it was
    // given.
    const struct {
        uint16_t vr;
        const char* className;
    } cases[] = {
        {DicomVr::PN, "TDicomDataElement_PN"}, {DicomVr::LT, "TDicomDataElement_LT"},
        {DicomVr::UR, "TDicomDataElement_UR"}, {DicomVr::OB, "TDicomDataElement_OB"},
        {DicomVr::UN, "TDicomDataElement_UN"}, {DicomVr::AT, "TDicomDataElement_AT"},
        {DicomVr::SQ, "TDicomDataElement_SQ"}, {DicomVrCode('Z', 'Z'), "TDicomDataElement"},
    };
    for (const auto& c : cases) {
        auto element = CreateDicomDataElement(0x00100010, c.vr, nullptr);
        EXPECT_EQ(element->ClassName(), c.className);
        EXPECT_EQ(element->VR, c.vr);
        EXPECT_EQ(element->Create(1, nullptr, c.vr)->ClassName(), c.className);
    }
    // The group is the tag's high 16 bits: 0x00280010 gives 0x0028.
    EXPECT_EQ(CreateDicomDataElement(0x00280010, DicomVr::US, nullptr)->GetGroup(), 0x0028);
}

TEST(DicomElements, AddStringSingleAndMultiValued)
{
    auto lt = CreateDicomDataElement(0x001021B0, DicomVr::LT, nullptr);
    auto st = CreateDicomDataElement(0x00080081, DicomVr::ST, nullptr);
    auto pn = CreateDicomDataElement(0x00080090, DicomVr::PN, nullptr);
    for (auto* element : {lt.get(), st.get(), pn.get()}) {
        // Single-string and multi-string elements are separate classes. The pointer cast gives
        // null for the wrong one, which selects the other branch.
        if (auto* single = dynamic_cast<TDicomStringDataElement*>(element)) {
            single->AddString("one");
            single->AddString("two");
        } else {
            dynamic_cast<TDicomStringsDataElement&>(*element).AddString("one");
            dynamic_cast<TDicomStringsDataElement&>(*element).AddString("two");
        }
    }
    // A second AddString on LT replaces the first value, so one remains and it is "two"; ST and PN
    // append and count two.
    ASSERT_EQ(lt->GetValueCount(), 1);
    EXPECT_EQ(dynamic_cast<TDicomStringVR&>(*lt->GetValue(0)).Value, "two");
    EXPECT_EQ(st->GetValueCount(), 2);
    EXPECT_EQ(pn->GetValueCount(), 2);
    EXPECT_EQ(pn->GetValue(1)->ClassName(), "TDicomVR_PN");
    EXPECT_THROW(pn->GetValue(2), EListError);
}

TEST(DicomElements, CloneCopiesValuesNotHeaderFacts)
{
    TDicomVrOptions options;
    auto us = std::make_unique<TDicomDataElement_US>(0x00280010, &options);
    us->AddNumber(512);
    us->AddNumber(7);
    // Set to nonzero values by hand, so that the zeros found in the clone show these two fields
    // were left out of the copy.
    us->HeaderPosition = 300;
    us->ValueLength = 4;
    auto copy = us->Clone();
    EXPECT_EQ(copy->ClassName(), "TDicomDataElement_US");
    EXPECT_EQ(copy->Options, &options);
    EXPECT_EQ(copy->HeaderPosition, 0);
    EXPECT_EQ(copy->ValueLength, 0u);
    ASSERT_EQ(copy->GetValueCount(), 2);
    EXPECT_EQ(dynamic_cast<TDicomVR_US&>(*copy->GetValue(1)).Value, 7);

    // Assign appends the other's values and takes its tag and length; the VR stays.
    TDicomDataElement_US target(0x00280011, nullptr);
    // One value beforehand tells appending (1 + 2 = 3) from replacing (2).
    target.AddNumber(1);
    target.Assign(*us);
    EXPECT_EQ(target.Tag, 0x00280010u);
    EXPECT_EQ(target.ValueLength, 4u);
    EXPECT_EQ(target.GetValueCount(), 3);
}

TEST(DicomElements, CloneOfUnownedBinaryOwnsPrivateBytes)
{
    auto stream = std::make_unique<TStringStream>(std::string("....PIXELS"));
    TDicomDataElement_OW element(0x7FE00010, nullptr);
    // The value is the 6 bytes from offset 4, just past the dots. With false the element does not
    // own the stream, so the stream must live until Clone has read from it.
    element.AddStreamValue(stream.get(), false, 6, 4);
    auto copy = element.Clone();
    stream.reset();  // the original value's stream is gone; the clone has its own bytes
    auto& value = dynamic_cast<TDicomStreamVR&>(*copy->GetValue(0));
    EXPECT_TRUE(value.OwnsStream);
    char bytes[6] = {};
    ASSERT_EQ(value.ReadBytes(bytes, 0, 6), 6);
    EXPECT_EQ(std::string(bytes, 6), "PIXELS");
}

TEST(DicomElementList, SortedByTagAndRefusesDuplicates)
{
    TDicomVrOptions options;
    TMainDicomDataElements list(&options);
    list.AddDataElement(Text(0x7FE00010, DicomVr::LO, {"last"}));
    list.AddDataElement(Text(0x00100010, DicomVr::PN, {"Doe^John"}));
    // The element was created without options. Adding it sets its Owner and hands it the list's
    // options, and the returned pointer is a plain reference to what the list now owns.
    TDicomDataElement* rows = list.AddDataElement(CreateDicomDataElement(0x00280010, DicomVr::US, nullptr));
    EXPECT_EQ(rows->Owner, &list);
    EXPECT_EQ(rows->Options, &options);
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetElement(0)->Tag, 0x00100010u);
    EXPECT_EQ(list.GetElement(2)->Tag, 0x7FE00010u);
    EXPECT_EQ(list.IndexOfTag(0x00280010), 1);
    EXPECT_EQ(list.IndexOfTag(0x00280011), -1);
    EXPECT_EQ(list.FindElement(0x00280011), nullptr);

    auto duplicate = Text(0x00100010, DicomVr::PN, {"Other^Name"});
    // Kept for the comparison after the throw. std::move is only a cast, so the caller keeps the
    // element as long as AddDataElement takes an rvalue reference and checks for the duplicate
    // before moving from it; a by-value parameter would leave this pointer dangling.
    TDicomDataElement* refused = duplicate.get();
    try {
        list.AddDataElement(std::move(duplicate));
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "TMainDicomDataElements.AddDataElement: Item 0010:0010 already exists");
    }
    EXPECT_EQ(duplicate.get(), refused);  // the caller still owns it
    EXPECT_EQ(list.GetCount(), 3);

    // The same refusal from a plain list: the message starts with the class name of the list that
    // refused.
    TDicomDataElements item;
    item.AddDataElement(Text(0x00100010, DicomVr::PN, {"A"}));
    try {
        item.AddDataElement(Text(0x00100010, DicomVr::PN, {"B"}));
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "TDicomDataElements.AddDataElement: Item 0010:0010 already exists");
    }
}

// Elements arriving in any order are found by tag and listed by ascending tag, also while
// the list is still growing.
TEST(DicomElementList, AnyArrivalOrder)
{
    TDicomDataElements list;
    const uint32_t tags[] = {0x7FE00010, 0x00280011, 0x00100010, 0x00280010, 0x00080060, 0x00200013};
    std::vector<uint32_t> added;
    for (uint32_t tag : tags) {
        list.AddDataElement(CreateDicomDataElement(tag, DicomVr::US, nullptr));
        added.push_back(tag);
        std::sort(added.begin(), added.end());
        // Fatal, because with a wrong count the index checks below would mean little.
        ASSERT_EQ(list.GetCount(), static_cast<int>(added.size()));
        for (size_t i = 0; i < added.size(); ++i) {
            EXPECT_EQ(list.GetElement(static_cast<int>(i))->Tag, added[i]);
            EXPECT_EQ(list.IndexOfTag(added[i]), static_cast<int>(i));
        }
    }
    EXPECT_EQ(list.FindElement(0x00280010)->Tag, 0x00280010u);
    EXPECT_EQ(list.IndexOfTag(0x00280012), -1);
    EXPECT_THROW(list.GetElement(6), EListError);
    // Clearing must reset the lookup by tag as well as the elements, or IndexOfTag would still
    // report a position.
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.IndexOfTag(0x00280010), -1);
    EXPECT_THROW(list.GetElement(0), EListError);
}

TEST(DicomElementList, TypedGetters)
{
    TDicomDataElements list;
    list.AddDataElement(Text(0x00280004, DicomVr::CS, {" MONOCHROME1 "}));
    list.AddDataElement(Text(0x00020010, DicomVr::UI, {"1.2.840.10008.1.2"}));
    list.AddDataElement(Text(0x00280008, DicomVr::IS, {" 3"}));
    auto rows = std::make_unique<TDicomDataElement_US>(0x00280010, nullptr);
    rows->AddNumber(400);
    list.AddDataElement(std::move(rows));
    // An element without values reads as 0, just like a missing one, so a caller that must tell
    // them apart needs FindElement.
    list.AddDataElement(CreateDicomDataElement(0x00280011, DicomVr::US, nullptr));  // no values

    EXPECT_EQ(list.GetCS(0x00280004), "MONOCHROME1");
    EXPECT_EQ(list.GetUI(0x00020010), "1.2.840.10008.1.2");
    EXPECT_EQ(list.GetIS(0x00280008), 3);
    EXPECT_EQ(list.GetUS(0x00280010), 400);
    EXPECT_EQ(list.GetUS(0x00280011), 0);
    EXPECT_EQ(list.GetUS(0x00280100), 0);
    EXPECT_EQ(list.GetCS(0x00080060), "");
    EXPECT_EQ(list.GetSQ(0x52009229), nullptr);
    EXPECT_EQ(list.GetOW(0x7FE00010), nullptr);
    try {
        // A present element of another VR throws, where a missing one quietly gives the default.
        list.GetUS(0x00280008);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "Data element 0028:0008 is not of type US, but of type IS");
    }
}

TEST(DicomElementList, PixelSpacingPairs)
{
    TDicomDataElements list;
    // Starting at -1 shows that a failed call still writes zeros to both outputs.
    double row = -1, column = -1;
    EXPECT_FALSE(list.GetPixelSpacing(row, column));
    EXPECT_EQ(row, 0.0);
    EXPECT_EQ(column, 0.0);
    // One value is not a pair: the result is false and row becomes 0, not 0.1.
    list.AddDataElement(Text(0x00280030, DicomVr::DS, {"0.1"}));
    row = column = -1;
    EXPECT_FALSE(list.GetPixelSpacing(row, column));
    EXPECT_EQ(row, 0.0);
    EXPECT_EQ(column, 0.0);
    list.AddDataElement(Text(0x00181164, DicomVr::DS, {"0.05", "0.25"}));
    EXPECT_TRUE(list.GetImagerPixelSpacing(row, column));
    EXPECT_EQ(row, 0.05);
    EXPECT_EQ(column, 0.25);
    list.AddDataElement(Text(0x00181160, DicomVr::SH, {"1", "2"}));
    // Both strings would parse as numbers, but the VR decides; unlike GetUS, this getter returns
    // false instead of throwing.
    EXPECT_FALSE(list.GetDSPair(0x00181160, row, column));  // not DS
}

TEST(DicomElementList, DateTimeFromDateAndTime)
{
    TDicomDataElements list;
    TDateTime when = -1;
    EXPECT_FALSE(list.GetDateTime(0x00080023, 0x00080033, when));
    EXPECT_EQ(when, 0.0);
    list.AddDataElement(Text(0x00080023, DicomVr::DA, {"20240229"}));
    // False does not mean nothing was found: with the date alone, the output holds that day at
    // midnight.
    EXPECT_FALSE(list.GetDateTime(0x00080023, 0x00080033, when));
    EXPECT_EQ(when, EncodeDate(2024, 2, 29));
    list.AddDataElement(Text(0x00080033, DicomVr::TM, {"103000.5"}));
    EXPECT_TRUE(list.GetDateTime(0x00080023, 0x00080033, when));
    // A TDateTime counts days with the time as the fraction, and ".5" seconds become 500 ms.
    EXPECT_DOUBLE_EQ(when, EncodeDate(2024, 2, 29) + EncodeTime(10, 30, 0, 500));
}

TEST(DicomElementList, CloneAndAssign)
{
    TDicomVrOptions options;
    TMainDicomDataElements list(&options);
    list.AddDataElement(Text(0x00100010, DicomVr::PN, {"Doe^John"}));
    // Built from the inside out: item into sequence, sequence into element, element into list.
    // Each move gives up ownership, so the local pointers are null afterwards.
    auto sequenceElement = std::make_unique<TDicomDataElement_SQ>(0x00081140, &options);
    auto sequence = std::make_unique<TDicomVR_SQ>(&options);
    auto item = std::make_unique<TDicomDataElements>(&options);
    item->AddDataElement(Text(0x00081155, DicomVr::UI, {"1.2.3"}));
    sequence->AddItem(std::move(item));
    sequenceElement->SetSequence(std::move(sequence));
    list.AddDataElement(std::move(sequenceElement));

    auto copy = list.Clone();
    // Cloning the main list gives a plain list, not another TMainDicomDataElements, though with
    // the same options.
    EXPECT_EQ(copy->ClassName(), "TDicomDataElements");
    EXPECT_EQ(copy->Options, &options);
    ASSERT_EQ(copy->GetCount(), 2);
    TDicomVR_SQ* copiedSequence = copy->GetSQ(0x00081140);
    ASSERT_NE(copiedSequence, nullptr);
    // A different sequence object with equal content shows that nested items are copied, not
    // shared.
    EXPECT_NE(copiedSequence, list.GetSQ(0x00081140));
    EXPECT_EQ(copiedSequence->GetItem(0)->GetUI(0x00081155), "1.2.3");

    TDicomDataElements target;
    target.AddDataElement(Text(0x00200013, DicomVr::IS, {"1"}));
    // Unlike an element's Assign, a list's Assign replaces: the earlier 0020,0013 is gone and two
    // elements remain, not three.
    target.Assign(list);
    EXPECT_EQ(target.GetCount(), 2);
    EXPECT_EQ(target.FindElement(0x00200013), nullptr);
    target.Clear();
    EXPECT_EQ(target.GetCount(), 0);
}

}  // namespace
}  // namespace orbenta
