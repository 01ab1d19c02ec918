// A pair timed in turns: each iteration runs our side once and the peer once, the order
// alternating, so that both meet the same moment of a machine that others share; the figure is
// the median of the iterations' time ratios (ours / peer), set as the counter Name. Each turn
// starts after a short pause: a thread pool that spins for a while after its work (OpenCV's does)
// would otherwise take processors from the other side's first moments.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace orbenta {

// After (if given) runs after each turn, untimed, with the side (0 ours, 1 the peer): for work
// that belongs to no side's figure, such as ending a program started in the turn.
template <class Ours, class Peer, class After>
void RunInTurns(benchmark::State& state, const char* Name, Ours&& ours, Peer&& peer, After&& after)
{
    std::vector<double> ratios;
    for (auto _ : state) {
        double seconds[2] = {};
        for (int turn = 0; turn < 2; ++turn) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            const int side = (turn + static_cast<int>(ratios.size())) % 2;
            const auto start = std::chrono::steady_clock::now();
            if (side == 0) ours();
            else peer();
            seconds[side] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            after(side);
        }
        ratios.push_back(seconds[0] / seconds[1]);
    }
    if (ratios.empty()) return;
    std::nth_element(ratios.begin(), ratios.begin() + static_cast<std::ptrdiff_t>(ratios.size() / 2), ratios.end());
    state.counters[Name] = ratios[ratios.size() / 2];
}

template <class Ours, class Peer>
void RunInTurns(benchmark::State& state, const char* Name, Ours&& ours, Peer&& peer)
{
    RunInTurns(state, Name, ours, peer, [](int) {});
}

}  // namespace orbenta
