#include "foundation/values/ValueSequence.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "foundation/values/PersistentValue.h"

namespace orbenta {
namespace {

IntfPtr<IPersistentValue> Named(int n)
{
    return TPersistentInteger::Create("v" + std::to_string(n));
}

std::vector<std::string> NamesOf(const std::vector<IntfPtr<IPersistentValue>>& values)
{
    std::vector<std::string> names;
    for (const auto& v : values) names.push_back(v ? v->GetName() : "-");
    return names;
}

// Random insertions, removals, exchanges and reads, checked step by step against a plain vector.
TEST(ValueSequence, BehavesLikeAVectorUnderRandomEdits)
{
    std::mt19937 random(7);
    TValueSequence sequence;
    std::vector<IntfPtr<IPersistentValue>> model;
    for (int step = 0; step < 20000; ++step) {
        const size_t size = model.size();
        switch (random() % 5) {
        case 0:
        case 1: {
            const size_t at = random() % (size + 1);
            IntfPtr<IPersistentValue> value = Named(step);
            sequence.insert(at, value);
            model.insert(model.begin() + ptrdiff_t(at), value);
            break;
        }
        case 2:
            if (size > 0) {
                const size_t at = random() % size;
                EXPECT_EQ(sequence.erase(at).get(), model[at].get());
                model.erase(model.begin() + ptrdiff_t(at));
            }
            break;
        case 3:
            if (size > 1) {
                const size_t a = random() % size, b = random() % size;
                std::swap(sequence[a], sequence[b]);
                std::swap(model[a], model[b]);
            }
            break;
        default:
            if (size > 0) {
                const size_t at = random() % size;
                ASSERT_EQ(sequence[at].get(), model[at].get()) << "step " << step;
            }
            break;
        }
        ASSERT_EQ(sequence.size(), model.size());
    }
    EXPECT_EQ(NamesOf(sequence.ToVector()), NamesOf(model));
    const IPersistentValue* third = model[2].get();
    EXPECT_EQ(sequence.FindIf([&](const IntfPtr<IPersistentValue>& v) { return v.get() == third; }), 2u);
    EXPECT_EQ(sequence.FindIf([](const IntfPtr<IPersistentValue>&) { return false; }), sequence.size());
}

TEST(ValueSequence, AssignKeepsOrderAndLaterEditsFitIn)
{
    for (const int count : {0, 1, 2, 3, 1000}) {
        SCOPED_TRACE(count);
        std::vector<IntfPtr<IPersistentValue>> values;
        for (int i = 0; i < count; ++i) values.push_back(Named(i));
        const std::vector<std::string> names = NamesOf(values);
        TValueSequence sequence;
        sequence.push_back(Named(-1));  // replaced by Assign
        sequence.Assign(values);
        EXPECT_EQ(NamesOf(sequence.ToVector()), names);
        for (int probe = 0; probe < count; probe += 37) EXPECT_EQ(sequence[size_t(probe)]->GetName(), names[size_t(probe)]);
        sequence.insert(0, Named(-2));
        sequence.insert(sequence.size(), Named(-3));
        EXPECT_EQ(sequence[0]->GetName(), "v-2");
        EXPECT_EQ(sequence[sequence.size() - 1]->GetName(), "v-3");
        EXPECT_EQ(sequence.size(), size_t(count) + 2);
        sequence.clear();
        EXPECT_TRUE(sequence.empty());
    }
}

}  // namespace
}  // namespace orbenta
