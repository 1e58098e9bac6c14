// bench_requests.cpp - time per request of Twinsieve on a search-like
// sequence: fix one free item to a random value, release the last 1-3 fixings
// (always after a failed filter, and at random otherwise), raise the threshold
// now and then, and filter (report only) after every change. The sequence is
// drawn from a fixed seed and depends on the results only through failures,
// so two builds that answer alike run exactly the same requests; each case
// prints a checksum of every answer (return values, the items listed, the
// exact bounds) to show it.
//
//   bench_requests [--smoke] [--sizes N,N,...] [--requests K] [--rounds R]
//                  [--slack S] [--class uncorrelated|strongly]
//
// Prints a markdown table: per size and class the nanoseconds per request (the
// least of R rounds over the same sequence), the mean number of free items,
// the share of filters that failed, and the checksum.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "bench/gen/generator.h"
#include "twinsieve/twinsieve.h"

namespace {

struct Outcome {
  double nanosPerRequest = 0;
  double meanFree = 0;
  double failedShare = 0;
  double meanListed = 0;
  std::uint64_t checksum = 0;
};

inline void mix(std::uint64_t& h, long long v) {
  h ^= static_cast<std::uint64_t>(v) + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
}

// Value of the greedy solution (items by decreasing p/w while they fit): the
// first threshold, as a search would have it from its first solution.
long long greedyValue(const kpgen::Instance& inst) {
  std::vector<long long> order(inst.size());
  std::iota(order.begin(), order.end(), 0LL);
  std::sort(order.begin(), order.end(), [&](long long a, long long b) {
    const __int128 l = static_cast<__int128>(inst.profits[a]) * inst.weights[b];
    const __int128 r = static_cast<__int128>(inst.profits[b]) * inst.weights[a];
    return l != r ? l > r : a < b;
  });
  long long cap = inst.capacity, value = 0;
  for (long long i : order)
    if (inst.weights[i] <= cap) cap -= inst.weights[i], value += inst.profits[i];
  return value;
}

// One pass over the request sequence; with check set every answer goes into
// the checksum (sorted lists and both exact bounds), else only the counts.
Outcome run(const kpgen::Instance& inst, long long requests, std::uint64_t seed, double slack,
            bool check) {
  const long long n = inst.size();
  const long long greedy = greedyValue(inst) - static_cast<long long>(slack * greedyValue(inst));
  Twinsieve ts(n, inst.weights.data(), inst.profits.data(), inst.capacity, greedy);
  const long long rootBound = ts.getUpperBoundProfitFloor();
  // The threshold climbs from the greedy value towards the root bound, as
  // better solutions are found, but never past halfway.
  const long long thresholdCap = greedy + (rootBound - greedy) / 2;
  const long long depthCap = std::max(2LL, std::min(n - 1, n < 1000 ? n * 4 / 5 : 300LL));

  kpgen::Rng rng(seed);
  std::vector<long long> stack;
  std::vector<char> fixed(n, 0);
  std::vector<long long> ones(n), zeros(n), items(3);
  std::vector<unsigned char> codes(3);
  long long threshold = greedy;
  bool lastFailed = false;
  long long freeSum = 0, failed = 0, listed = 0;
  std::uint64_t h = 1469598103934665603ULL;

  const auto start = std::chrono::steady_clock::now();
  for (long long r = 0; r < requests; ++r) {
    const long long dice = rng.uniform(0, 99);
    const long long depth = static_cast<long long>(stack.size());
    if (dice < 2 && threshold < thresholdCap) {
      ++threshold;
      ts.setNewThreshold(threshold);
    } else if (depth > 0 && (lastFailed || dice < 27 || depth >= depthCap)) {
      const long long k = std::min<long long>(depth, 1 + rng.uniform(0, 2));
      for (long long e = 0; e < k; ++e) {
        items[e] = stack.back();
        codes[e] = 255;
        fixed[stack.back()] = 0;
        stack.pop_back();
      }
      mix(h, ts.update(items.data(), k, codes.data(), 0));
    } else {
      long long item = rng.uniform(0, n - 1);
      while (fixed[item]) item = item + 1 == n ? 0 : item + 1;
      fixed[item] = 1;
      stack.push_back(item);
      items[0] = item;
      codes[0] = static_cast<unsigned char>(rng.uniform(0, 1));
      mix(h, ts.update(items.data(), 1, codes.data(), 0));
    }
    freeSum += n - static_cast<long long>(stack.size());
    long long onesCount = 0, zerosCount = 0;
    const long long got = ts.filter(ones.data(), zeros.data(), onesCount, zerosCount, 1);
    lastFailed = got < 0;
    failed += lastFailed;
    if (!lastFailed) listed += got;
    mix(h, got);
    mix(h, onesCount);
    mix(h, zerosCount);
    if (check) {
      std::sort(ones.begin(), ones.begin() + onesCount);
      std::sort(zeros.begin(), zeros.begin() + zerosCount);
      for (long long k = 0; k < onesCount; ++k) mix(h, ones[k]);
      for (long long k = 0; k < zerosCount; ++k) mix(h, ~zeros[k]);
      mix(h, ts.getUpperBoundProfitFloor());
      mix(h, ts.getLowerBoundWeightCeil());
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  Outcome o;
  o.nanosPerRequest = seconds * 1e9 / static_cast<double>(requests);
  o.meanFree = static_cast<double>(freeSum) / static_cast<double>(requests);
  o.failedShare = static_cast<double>(failed) / static_cast<double>(requests);
  o.meanListed = static_cast<double>(listed) / static_cast<double>(requests);
  o.checksum = h;
  return o;
}

std::vector<long long> parseSizes(const char* s) {
  std::vector<long long> sizes;
  for (const char* p = s; *p;) {
    char* end = nullptr;
    const long long v = std::strtoll(p, &end, 10);
    if (end == p || v < 2) return {};
    sizes.push_back(v);
    p = *end == ',' ? end + 1 : end;
  }
  return sizes;
}

}  // namespace

int main(int argc, char** argv) {
  bool smoke = std::getenv("BENCH_SMOKE") && std::strcmp(std::getenv("BENCH_SMOKE"), "0") != 0;
  std::vector<long long> sizes = {100, 1000, 100000};
  long long requestsOverride = 0;
  int rounds = 3;
  double slack = 0.01;
  std::string only;  // "uncorrelated" or "strongly": one class only
  for (int a = 1; a < argc; ++a) {
    const std::string arg = argv[a];
    if (arg == "--smoke") {
      smoke = true;
    } else if (arg == "--sizes" && a + 1 < argc) {
      sizes = parseSizes(argv[++a]);
      if (sizes.empty()) return 2;
    } else if (arg == "--requests" && a + 1 < argc) {
      requestsOverride = std::atoll(argv[++a]);
    } else if (arg == "--class" && a + 1 < argc) {
      only = argv[++a];
    } else if (arg == "--slack" && a + 1 < argc) {
      slack = std::atof(argv[++a]);
    } else if (arg == "--rounds" && a + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++a]));
    } else {
      std::fprintf(stderr,
                   "usage: bench_requests [--smoke] [--sizes N,N,...] [--requests K] "
                   "[--rounds R] [--slack S] [--class uncorrelated|strongly]\n");
      return 2;
    }
  }
  if (smoke) rounds = 1;

  std::printf("\n### Requests of a search (bench_requests%s)\n\n", smoke ? " --smoke" : "");
  std::printf("| n | class | ns per request | mean free items | mean listed | failed filters | checksum |\n");
  std::printf("|---:|---|---:|---:|---:|---:|---|\n");
  const kpgen::InstanceClass classes[] = {kpgen::InstanceClass::Uncorrelated,
                                          kpgen::InstanceClass::StronglyCorrelated};
  for (long long n : sizes) {
    for (kpgen::InstanceClass kind : classes) {
      const bool strongly = kind == kpgen::InstanceClass::StronglyCorrelated;
      if (!only.empty() && only != (strongly ? "strongly" : "uncorrelated")) continue;
      kpgen::Recipe recipe;
      recipe.kind = kind;
      recipe.n = n;
      recipe.seed = 20261218 + static_cast<std::uint64_t>(n);
      const kpgen::Instance inst = kpgen::generate(recipe);
      long long requests = n <= 100 ? 400000 : n <= 1000 ? 200000 : 40000;
      if (requestsOverride > 0) requests = requestsOverride;
      if (smoke) requests = std::min(requests, 2000LL);
      const Outcome checked = run(inst, requests, recipe.seed, slack, true);
      Outcome best;
      for (int k = 0; k < rounds; ++k) {
        const Outcome o = run(inst, requests, recipe.seed, slack, false);
        if (k == 0 || o.nanosPerRequest < best.nanosPerRequest) best = o;
      }
      std::printf("| %lld | %s | %.0f | %.1f | %.1f | %.3f | %016llx |\n", n,
                  kind == kpgen::InstanceClass::Uncorrelated ? "uncorrelated"
                                                             : "strongly correlated",
                  best.nanosPerRequest, best.meanFree, best.meanListed, best.failedShare,
                  static_cast<unsigned long long>(checked.checksum));
      std::fflush(stdout);
    }
  }
  return 0;
}
