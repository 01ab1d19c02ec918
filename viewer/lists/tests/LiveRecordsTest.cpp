#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "model/records/PhotoData.h"

namespace orbenta::testing {
namespace {

// Image records are made and freed on several threads at once (the list's passes, the
// acquisition and cloud threads); the count of live records must come out right.
TEST(LiveRecordsTest, RecordsMadeOnSeveralThreadsAreCountedExactly)
{
    const int32_t before = TPhotoData::LiveCount();
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([] {
                for (int i = 0; i < 2000; ++i) {
                    auto record = TPhotoData::CreateFor("1", std::to_string(i), 0, nullptr);
                    auto second = TPhotoData::CreateFor("2", std::to_string(i), 0, nullptr);
                }
            });
        const auto held = TPhotoData::CreateFor("3", "1", 0, nullptr);
        EXPECT_GE(TPhotoData::LiveCount(), before + 1);
    }
    EXPECT_EQ(before, TPhotoData::LiveCount());
}

}  // namespace
}  // namespace orbenta::testing
