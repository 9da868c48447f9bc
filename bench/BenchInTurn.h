// Timing a form and its reference in turn, so that both see the same
// machine: the programs that print a figure beside a same-run reference.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/zarsdlfw.h"

// Waits for the GPU: reading a pixel of the bound target finishes its drawing.
inline void Finish() { benchmark::DoNotOptimize(zarsdlfw_read_pixels(0, 0, 1, 1)); }

template <class Body>
double Seconds(Body&& body) {
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct InTurnSeconds {
    double form = 0.0;
    double reference = 0.0;
};

// Runs `form` then `reference` on every iteration; the form's time is the
// iteration's (use UseManualTime). Both totals are returned.
template <class Form, class Reference>
InTurnSeconds TimeInTurn(benchmark::State& state, Form&& form, Reference&& reference) {
    InTurnSeconds total;
    for (auto _ : state) {
        const double once = Seconds(form);
        total.reference += Seconds(reference);
        total.form += once;
        state.SetIterationTime(once);
    }
    return total;
}

// memcpy of one 1024 x 768 16-bit screen.
struct ScreenMemcpy {
    static constexpr size_t kPixels = 1024 * 768;
    std::vector<uint16_t> from = std::vector<uint16_t>(kPixels, 0x1234);
    std::vector<uint16_t> to = std::vector<uint16_t>(kPixels, 0);
    void operator()() {
        std::memcpy(to.data(), from.data(), kPixels * sizeof(uint16_t));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
};
