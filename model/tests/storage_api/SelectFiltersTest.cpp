/*
 * Checks how select filters are held and found. TDbSelectFilters takes ownership of each filter
 * added and looks one up by class in the order of adding, where a derived class counts as a match;
 * TPatientsSelectFilter keeps a sorted list of distinct patient IDs.
 */
#include "model/storage_api/SelectFilters.h"

#include <gtest/gtest.h>

#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

using testing_support::MessageOf;

// A filter that counts its own destruction.
class TCountingFilter : public TDbSelectFilter {
public:
    // The counter lives in the test, outside the filter, so it can still be read once the
    // container has freed the filter.
    explicit TCountingFilter(int& freed) : freed_(freed) {}
    ~TCountingFilter() override { ++freed_; }

private:
    int& freed_;
};

class TDerivedNameFilter : public TUserNameFilter {
public:
    TDerivedNameFilter() : TUserNameFilter("derived") {}
};

TEST(SelectFiltersTest, ContainerOwnsItsFilters)
{
    int freed = 0;
    {
        TDbSelectFilters filters;
        EXPECT_EQ(0, filters.GetCount());
        EXPECT_EQ(nullptr, filters.FindByClass<TDbSelectFilter>());
        EXPECT_EQ(0, filters.Add(std::make_unique<TCountingFilter>(freed)));
        EXPECT_EQ(1, filters.Add(std::make_unique<TCountingFilter>(freed)));
        EXPECT_EQ(2, filters.GetCount());
        EXPECT_EQ("List index out of bounds (2)", MessageOf<EListError>([&] { filters.GetItem(2); }));
        EXPECT_EQ(0, freed);
    }
    // Read after the inner scope has ended, since the container frees its filters in its own
    // destructor.
    EXPECT_EQ(2, freed);
}

TEST(SelectFiltersTest, FindByClassTakesTheFirstOfThatClassOrDerived)
{
    TDbSelectFilters filters;
    filters.Add(std::make_unique<TComputerNameFilter>("pc"));
    filters.Add(std::make_unique<TDerivedNameFilter>());
    filters.Add(std::make_unique<TUserNameFilter>("user"));
    filters.Add(std::make_unique<TComputerNameFilter>("second pc"));

    EXPECT_EQ("pc", filters.FindByClass<TComputerNameFilter>()->ComputerName);
    // The derived filter at index 1 comes before the plain one at index 2, so "derived" is found
    // and not "user".
    EXPECT_EQ("derived", filters.FindByClass<TUserNameFilter>()->UserName);
    // Every filter is a TDbSelectFilter, so the base class finds item 0.
    EXPECT_EQ(filters.GetItem(0), filters.FindByClass<TDbSelectFilter>());
    EXPECT_EQ(nullptr, filters.FindByClass<TLogFunctionIDFilter>());
    EXPECT_EQ(nullptr, filters.FindByClass<TImageSelectFilter>());
}

TEST(SelectFiltersTest, PatientsFilterIsASetOfIds)
{
    TPatientsSelectFilter filter;
    EXPECT_EQ(0, filter.GetCount());
    filter.AddPatientID("v2");
    filter.AddPatientID("v1");
    EXPECT_EQ("String list does not allow duplicates", MessageOf<EListError>([&] { filter.AddPatientID("v2"); }));
    EXPECT_EQ(2, filter.GetCount());
    // v2 was added first, yet index 0 is v1: the IDs are sorted.
    EXPECT_EQ("v1", filter.GetPatientID(0));
    EXPECT_TRUE(filter.Contains("v2"));
    EXPECT_FALSE(filter.Contains("v3"));
    EXPECT_THROW(filter.GetPatientID(2), EListError);
}

}  // namespace
}  // namespace orbenta
