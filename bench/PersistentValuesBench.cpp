// Persistent values at the sizes of large records: building, copying, inserting into and looking
// up a list of 100,000 values, and streaming a 20 MB image memory value against a plain copy of
// its bytes (the load reads into the block it holds, as a memcpy into existing memory does).
//
// 2026-12-31, shared 13-processor machine under other builds (load average 9-11), `taskset -c 12`,
// main 70cd3dae, BM_SortedInsertRemove_InTurns in three runs, ours / std::map in the list's order:
// 2.35-2.47 / 3.90-4.12 / 5.32-5.96 at 10,000 / 100,000 / 1,000,000 values. The ratio grows by
// about one factor of log n: the list finds a name by halving over positions, each probe a walk
// down its treap; the name comparisons are the same.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "bench/InTurns.h"
#include "foundation/values/HvxMemory.h"
#include "foundation/values/HvxPersistentValuesFactory.h"
#include "foundation/values/PersistentValues.h"
#include "platform/rtl/Streams.h"

namespace orbenta {
namespace {

constexpr int kValues = 100000;

const std::vector<std::string>& Names()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        n.reserve(kValues);
        for (int i = 0; i < kValues; ++i) n.push_back("Value" + std::to_string(i));
        return n;
    }();
    return names;
}

// The names in a fixed random order, so that sorted insertion and lookups do not walk in order.
const std::vector<int>& Shuffled()
{
    static const std::vector<int> order = [] {
        std::vector<int> o(kValues);
        std::iota(o.begin(), o.end(), 0);
        std::shuffle(o.begin(), o.end(), std::mt19937(42));
        return o;
    }();
    return order;
}

IntfPtr<IPersistentValues> BuildList(bool sorted)
{
    IntfPtr<IPersistentValues> list = PvFactory().CreateValues("bench");
    for (int i : Shuffled()) list->AddInteger(Names()[size_t(i)], i);
    if (sorted) Supports<ISortablePersistentValues>(list)->SetSorted(true);
    return list;
}

void BM_BuildUnsorted(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(BuildList(false));
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_BuildUnsorted)->Unit(benchmark::kMillisecond);

// Appending, then sorting once.
void BM_BuildThenSort(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(BuildList(true));
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_BuildThenSort)->Unit(benchmark::kMillisecond);

// Each value inserted at its place in an already sorted list.
void BM_BuildSortedByInsertion(benchmark::State& state)
{
    for (auto _ : state) {
        IntfPtr<IPersistentValues> list = PvFactory().CreateValues("bench");
        Supports<ISortablePersistentValues>(list)->SetSorted(true);
        for (int i : Shuffled()) list->AddInteger(Names()[size_t(i)], i);
        benchmark::DoNotOptimize(list);
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_BuildSortedByInsertion)->Unit(benchmark::kMillisecond);

// One value added to a sorted list of 100,000 (a patient arriving in a large list) and removed
// again, so that every iteration meets the same size; the names fall all over the list.
void BM_InsertIntoLargeSortedList(benchmark::State& state)
{
    IntfPtr<IPersistentValues> list = BuildList(true);
    std::vector<std::string> added;
    for (int i : Shuffled()) added.push_back(Names()[size_t(i)] + "+");
    size_t k = 0;
    for (auto _ : state) {
        const std::string& name = added[k++ % added.size()];
        list->AddInteger(name, 1);
        list->Remove(name);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InsertIntoLargeSortedList)->Unit(benchmark::kMicrosecond);

// The list's order of names (collation, then bytes), for a std::map that sorts as the list does.
struct TByValueName {
    bool operator()(const std::string& a, const std::string& b) const { return CompareValueNames(a, b) < 0; }
};

// The same step in turns (InTurns.h) beside std::map holding the same names with their integers in
// the list's order, at 10,000, 100,000 and 1,000,000 values (the argument): a thousand names added
// and removed again a turn, on both sides the same names in the same order. The counter OursOverMap.
void BM_SortedInsertRemove_InTurns(benchmark::State& state)
{
    const auto count = static_cast<int>(state.range(0));
    std::vector<int> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    IntfPtr<IPersistentValues> list = PvFactory().CreateValues("bench");
    std::map<std::string, int64_t, TByValueName> map;
    for (int i : order) {
        const std::string name = "Value" + std::to_string(i);
        list->AddInteger(name, i);
        map.emplace(name, i);
    }
    Supports<ISortablePersistentValues>(list)->SetSorted(true);
    std::vector<std::string> added;
    for (size_t k = 0; k < 1000; ++k) added.push_back("Value" + std::to_string(order[k * order.size() / 1000]) + "+");
    RunInTurns(
        state, "OursOverMap",
        [&] {
            for (const std::string& name : added) list->AddInteger(name, 1);
            for (const std::string& name : added) list->Remove(name);
        },
        [&] {
            for (const std::string& name : added) map.emplace(name, 1);
            for (const std::string& name : added) map.erase(name);
        });
    if (list->GetCount() != count || map.size() != static_cast<size_t>(count)) state.SkipWithError("a size changed");
}
BENCHMARK(BM_SortedInsertRemove_InTurns)->ArgName("values")->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_DeepCopy(benchmark::State& state)
{
    IntfPtr<IPersistentValues> source = BuildList(true);
    for (auto _ : state) {
        IntfPtr<IPersistentValues> copy = PvFactory().CreateValues("copy");
        copy->Assign(source.get(), false);
        benchmark::DoNotOptimize(copy);
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_DeepCopy)->Unit(benchmark::kMillisecond);

void BM_ShallowCopy(benchmark::State& state)
{
    IntfPtr<IPersistentValues> source = BuildList(true);
    for (auto _ : state) {
        IntfPtr<IPersistentValues> copy = PvFactory().CreateValues("copy");
        source->ExportTo(copy.get());
        benchmark::DoNotOptimize(copy);
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_ShallowCopy)->Unit(benchmark::kMillisecond);

// Every one of the 100,000 names looked up by a typed getter.
void BM_LookupSorted(benchmark::State& state)
{
    IntfPtr<IPersistentValues> list = BuildList(true);
    for (auto _ : state) {
        int64_t sum = 0;
        for (int i : Shuffled()) sum += list->GetInteger(Names()[size_t(i)], -1);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_LookupSorted)->Unit(benchmark::kMillisecond);

// An unsorted list searches linearly: 1,000 names spread evenly over the list's order (the list
// holds them in the shuffled order it was built in: every hundredth name in it is looked up).
void BM_LookupUnsorted(benchmark::State& state)
{
    IntfPtr<IPersistentValues> list = BuildList(false);
    constexpr int kLookups = 1000;
    for (auto _ : state) {
        int64_t sum = 0;
        for (int k = 0; k < kLookups; ++k) {
            sum += list->GetInteger(Names()[size_t(Shuffled()[size_t(k) * (kValues / kLookups)])], -1);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_LookupUnsorted)->Unit(benchmark::kMillisecond);

// --- 20 MB memory value -----------------------------------------------------------------------

constexpr int32_t kWidth = 4096, kHeight = 5120;  // 8-bit gray: 20 MiB, step equal to the width

IntfPtr<IPersistentMemory> ImageValue()
{
    IntfPtr<IHvxMemoryIpp> image = THvxMemoryIpp::CreateAllocatedWH(IppFormat8uC1, kWidth, kHeight);
    std::memset(image->GetData(), 0x7F, size_t(image->GetSize()));
    IntfPtr<IPersistentMemory> value = TPersistentMemory::Create("pixels");
    value->SetMemory(image.get());
    return value;
}

void BM_MemoryValueSave(benchmark::State& state)
{
    IntfPtr<IPersistentMemory> value = ImageValue();
    TMemoryStream stream;
    stream.SetSize(value->GetDataSize() + 64);
    for (auto _ : state) {
        stream.SetPosition(0);
        value->SaveToStream(stream);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_MemoryValueSave)->Unit(benchmark::kMillisecond);

void BM_MemoryValueLoad(benchmark::State& state)
{
    IntfPtr<IPersistentMemory> value = ImageValue();
    TMemoryStream stream;
    value->SaveToStream(stream);
    IntfPtr<IPersistentMemory> back = TPersistentMemory::Create("");
    for (auto _ : state) {
        stream.SetPosition(0);
        back->LoadFromStream(stream);
        benchmark::DoNotOptimize(back->GetMemory());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_MemoryValueLoad)->Unit(benchmark::kMillisecond);

// The floor: copying the same bytes into memory that already exists.
void BM_Memcpy20MB(benchmark::State& state)
{
    const size_t bytes = size_t(kWidth) * kHeight;
    std::vector<uint8_t> source(bytes, 0x7F), target(bytes);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bytes));
}
BENCHMARK(BM_Memcpy20MB)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orbenta

BENCHMARK_MAIN();
