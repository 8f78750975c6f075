/*
 * Runs an empty benchmark loop, timing nothing but the loop itself.
 */
#include <benchmark/benchmark.h>
static void BM_x(benchmark::State& s){for(auto _:s){}}
BENCHMARK(BM_x);
BENCHMARK_MAIN();
