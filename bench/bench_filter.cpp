// bench_filter.cpp - cost of one filter call of a KPSUB (bound plus one and
// zero filter, complement side) against n, and against plain probing of every
// position (filterOneStupid + filterZeroStupid) on the same states.
//
// Instances: n items with weights and profits uniform in [1, 1000], 5% of the
// values 0 and 10% negative; capacity half the total absolute weight; the
// threshold 800 below the bound, so that about a tenth of the items are forced.
// Two states per n, built once and shared by the benchmarks:
//   free   every item free (the probing checks need every position free);
//   loose  every item free, threshold a quarter below the bound: few
//          candidates, so the filter's cost shows its independence of n;
//   path   a fifth of the items fixed along a random dive: rounds of bound,
//          filter (threshold 950 below the bound), the findings applied in
//          diving mode, then a batch of random free items fixed to their value
//          in the relaxation; the threshold is then put 800 below the bound of
//          the path's end, so that the filter finds what the dive left.
// BM_Filter times setNewCapacity (which only marks the bound stale) + upperBound
// + filter; BM_Probe times both probing checks on lists pre-filled by filter,
// and fails when the checks disagree with the lists.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "bench/gen/generator.h"
#include "kp/kp.h"

namespace {

const long long kGap = 800;       // bound minus threshold in the timed states
const long long kDiveGap = 950;   // the same during the dive: fewer findings

struct State {
  std::vector<long long> w, p;
  std::unique_ptr<KPSUB> sub;
  std::vector<long long> ones, zeros;  // lists as filter leaves them
  long long onesFound = 0, zerosFound = 0;
};

void makeInstance(State& st, long long n, std::uint64_t seed) {
  kpgen::Rng rng(seed);
  auto value = [&]() -> long long {
    const long long r = rng.uniform(0, 99);
    if (r < 5) return 0;
    const long long v = rng.uniform(1, 1000);
    return r < 15 ? -v : v;
  };
  st.w.resize(n);
  st.p.resize(n);
  long long totalWeight = 0;
  for (long long i = 0; i < n; ++i) {
    st.w[i] = value();
    st.p[i] = value();
    totalWeight += std::llabs(st.w[i]);
  }
  st.sub = std::make_unique<KPSUB>(n, st.w.data(), st.p.data(), totalWeight / 2, 0, 1);
  st.ones.assign(n, -1);
  st.zeros.assign(n, -1);
}

void setThresholdNearBound(KPSUB& s, long long gap) {
  s.setNewThreshold(static_cast<long long>(std::floor(s.getUpperBound())) - gap);
}

void runFilter(State& st) {
  KPSUB& s = *st.sub;
  s.upperBound();
  st.onesFound = 0;
  st.zerosFound = 0;
  s.filter(st.ones.data(), st.zeros.data(), st.onesFound, st.zerosFound);
}

// Caller's code that gives position q the normalised value y.
unsigned char codeFor(const KPSUB& s, long long q, unsigned char y) {
  return s.complemented[s.itemAt[q]] ? static_cast<unsigned char>(1 - y) : y;
}

void diveAlongPath(State& st, long long n, std::uint64_t seed) {
  KPSUB& s = *st.sub;
  kpgen::Rng rng(seed);
  const long long target = n / 5, batch = n / 50 > 0 ? n / 50 : 1;
  std::vector<long long> items;
  std::vector<unsigned char> codes;
  std::vector<unsigned char> listed(n, 0);
  long long fixed = 0;
  while (fixed < target) {
    setThresholdNearBound(s, kDiveGap);
    runFilter(st);
    items.clear();
    codes.clear();
    for (long long k = 0; k < st.onesFound; ++k) {
      items.push_back(st.ones[k]);
      codes.push_back(1);
    }
    for (long long k = 0; k < st.zerosFound; ++k) {
      items.push_back(st.zeros[k]);
      codes.push_back(0);
    }
    for (long long i : items) listed[i] = 1;
    // The state stays feasible: the findings are forced, the batch follows
    // the relaxation (ahead of the critical item 1, else 0).
    s.upperBound();
    const long long critical = s.criticalPosition;
    for (long long k = 0; k < batch; ++k) {
      const long long q = rng.uniform(0, n - 1);
      if (s.fixState[q] != 255 || listed[s.itemAt[q]]) continue;
      items.push_back(s.itemAt[q]);
      codes.push_back(codeFor(s, q, q < critical ? 1 : 0));
    }
    const bool accepted =
        s.update(items.data(), static_cast<long long>(items.size()), codes.data(), 1);
    for (long long i : items) listed[i] = 0;
    if (!accepted) break;
    fixed = 0;
    for (long long q = 0; q < n; ++q) fixed += s.fixState[q] != 255;
  }
  setThresholdNearBound(s, kGap);
}

// free: every item free, threshold kGap below the bound; path: the dive above;
// loose: every item free, threshold a quarter below the bound, so that almost
// nothing is forced and the scan ends after a few candidates whatever n is.
enum Mode { kFree, kPath, kLoose };

State& stateFor(long long n, Mode mode) {
  static std::map<std::pair<long long, int>, State> states;
  auto it = states.find({n, mode});
  if (it != states.end()) return it->second;
  State& st = states[{n, mode}];
  makeInstance(st, n, 7919 + static_cast<std::uint64_t>(n));
  setThresholdNearBound(*st.sub, kGap);
  if (mode == kPath) diveAlongPath(st, n, 104729 + static_cast<std::uint64_t>(n));
  if (mode == kLoose)
    setThresholdNearBound(*st.sub, static_cast<long long>(st.sub->getUpperBound() / 4));
  runFilter(st);  // leaves the lists that the probing checks compare with
  return st;
}

void BM_Filter(benchmark::State& bs, Mode mode) {
  State& st = stateFor(bs.range(0), mode);
  KPSUB& s = *st.sub;
  const long long examinedBefore = s.examinedCount;
  long long calls = 0;
  for (auto _ : bs) {
    s.setNewCapacity(s.capacity);  // bound stale: the call recomputes it
    s.upperBound();
    long long onesCount = 0, zerosCount = 0;
    benchmark::DoNotOptimize(
        s.filter(st.ones.data(), st.zeros.data(), onesCount, zerosCount));
    benchmark::ClobberMemory();
    ++calls;
  }
  long long fixed = 0;
  for (long long q = 0; q < s.itemCount; ++q) fixed += s.fixState[q] != 255;
  bs.counters["fixed"] = static_cast<double>(fixed);
  bs.counters["listed"] = static_cast<double>(st.onesFound + st.zerosFound);
  bs.counters["examined"] =
      calls ? static_cast<double>(s.examinedCount - examinedBefore) / calls : 0.0;
}

void BM_Probe(benchmark::State& bs, Mode mode) {
  State& st = stateFor(bs.range(0), mode);
  KPSUB& s = *st.sub;
  for (auto _ : bs) {
    long long onesCount = 0, zerosCount = 0;
    const long long one = s.filterOneStupid(st.ones.data(), st.zeros.data(), onesCount, zerosCount);
    const long long zero =
        s.filterZeroStupid(st.ones.data(), st.zeros.data(), onesCount, zerosCount);
    if (one < 0 || zero < 0 || one + zero != st.onesFound + st.zerosFound) {
      bs.SkipWithError("probing checks disagree with the filter's lists");
      break;
    }
  }
  bs.counters["listed"] = static_cast<double>(st.onesFound + st.zerosFound);
}

void filterSizes(benchmark::internal::Benchmark* b) {
  for (long long n : {1000LL, 10000LL, 100000LL, 1000000LL}) b->Arg(n);
}

BENCHMARK_CAPTURE(BM_Filter, free, kFree)
    ->Apply(filterSizes)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.2);
BENCHMARK_CAPTURE(BM_Filter, path, kPath)
    ->Apply(filterSizes)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.2);
BENCHMARK_CAPTURE(BM_Filter, loose, kLoose)
    ->Apply(filterSizes)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.2);
// Probing costs about n bound computations per call: a bounded number of
// iterations keeps the large sizes to a few seconds.
BENCHMARK_CAPTURE(BM_Probe, free, kFree)->Arg(1000)->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Probe, free, kFree)->Arg(10000)->Iterations(20)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Probe, free, kFree)->Arg(100000)->Iterations(3)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Probe, free, kFree)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Probe, loose, kLoose)->Arg(1000)->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Probe, loose, kLoose)->Arg(10000)->Iterations(20)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Probe, loose, kLoose)->Arg(100000)->Iterations(3)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Probe, loose, kLoose)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
