// generator.h - reproducible 0/1 knapsack test instances: the classes used in
// the knapsack literature (uncorrelated, weakly / strongly / inverse strongly /
// almost strongly correlated, subset sum, uncorrelated with similar weights),
// the harder families of the literature (spanner sets over three base
// distributions, profit ceiling, circle), the signed distribution that knapsolve draws, and the plain text format
// (first line "n capacity", then one "profit weight" line per item).
//
// Header-only so that the benchmarks, the kpgen command and the tests use it
// without a library target of their own. The random numbers come from a
// splitmix64 generator written out here, not from the C library, so that one
// seed gives the same instance on every machine and compiler.
#ifndef TWINSIEVE_BENCH_GEN_GENERATOR_H
#define TWINSIEVE_BENCH_GEN_GENERATOR_H

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace kpgen {

// splitmix64: 64-bit state, one addition and a mixing function per draw.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state(seed) {}

  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }

  // Uniform integer in [lo, hi] (requires lo <= hi). Rejection keeps it exactly
  // uniform; the modulo alone would favour small remainders.
  long long uniform(long long lo, long long hi) {
    const std::uint64_t span = static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo);
    if (span == UINT64_MAX) return static_cast<long long>(next());
    const std::uint64_t range = span + 1;
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % range;  // multiple of range
    std::uint64_t x = next();
    while (x >= limit) x = next();
    return static_cast<long long>(static_cast<std::uint64_t>(lo) + x % range);
  }

  std::uint64_t state;
};

enum class InstanceClass {
  Uncorrelated,
  WeaklyCorrelated,
  StronglyCorrelated,
  InverseStronglyCorrelated,
  AlmostStronglyCorrelated,
  SubsetSum,
  UncorrelatedSimilarWeights,
  Knapsolve,
  // span(2, 10): every item a multiple 1..10 of one of two small spanner items,
  // drawn from the base distribution named and scaled by 2/10 (rounded up).
  SpannerUncorrelated,
  SpannerWeakly,
  SpannerStrongly,
  ProfitCeiling,  // pceil(3): p = 3 * ceil(w / 3)
  Circle,         // circle(2/3): p = round(2/3 * sqrt(4R^2 - (w - 2R)^2))
};

struct ClassName {
  InstanceClass value;
  const char* name;
};

inline constexpr ClassName classNames[] = {
    {InstanceClass::Uncorrelated, "uncorrelated"},
    {InstanceClass::WeaklyCorrelated, "weakly"},
    {InstanceClass::StronglyCorrelated, "strongly"},
    {InstanceClass::InverseStronglyCorrelated, "inverse"},
    {InstanceClass::AlmostStronglyCorrelated, "almost"},
    {InstanceClass::SubsetSum, "subsetsum"},
    {InstanceClass::UncorrelatedSimilarWeights, "similar"},
    {InstanceClass::Knapsolve, "knapsolve"},
};

// The harder families, apart from the classes above so that what runs over
// every class stays as it was.
inline constexpr ClassName familyNames[] = {
    {InstanceClass::SpannerUncorrelated, "span-uncorrelated"},
    {InstanceClass::SpannerWeakly, "span-weakly"},
    {InstanceClass::SpannerStrongly, "span-strongly"},
    {InstanceClass::ProfitCeiling, "pceil"},
    {InstanceClass::Circle, "circle"},
};

inline constexpr long long spannerCount = 2;       // v
inline constexpr long long spannerMultiplier = 10;  // m
inline constexpr long long ceilingStep = 3;         // d of pceil

// round(2/3 * sqrt(x)) for 0 <= x < 2^63, in integers: the largest q with
// 2/3 sqrt(x) >= q - 1/2, that is (6q - 3)^2 <= 16x. The square root in
// doubles is only the first guess, so every machine rounds alike.
inline long long circleProfit(long long x) {
  long long q = std::llround(2.0 * std::sqrt(static_cast<double>(x)) / 3.0);
  auto fits = [x](long long v) {
    const __int128 t = 6 * static_cast<__int128>(v) - 3;
    return v <= 0 || t * t <= 16 * static_cast<__int128>(x);
  };
  while (!fits(q)) --q;
  while (fits(q + 1)) ++q;
  return q < 0 ? 0 : q;
}

// The entry of the classes or the families that matches, or null.
template <class Match>
const ClassName* findClass(Match match) {
  for (const ClassName& entry : classNames)
    if (match(entry)) return &entry;
  for (const ClassName& entry : familyNames)
    if (match(entry)) return &entry;
  return nullptr;
}

inline const char* className(InstanceClass c) {
  const ClassName* e = findClass([c](const ClassName& x) { return x.value == c; });
  return e ? e->name : "?";
}

inline bool parseClassName(const char* text, InstanceClass& out) {
  const ClassName* e =
      findClass([text](const ClassName& x) { return std::strcmp(x.name, text) == 0; });
  if (e) out = e->value;
  return e != nullptr;
}

struct Instance {
  long long capacity = 0;
  std::vector<long long> weights;  // by item number
  std::vector<long long> profits;  // by item number

  long long size() const { return static_cast<long long>(weights.size()); }
};

// What one instance of a class is drawn from. For the knapsolve class only the
// seed matters: it draws its own n and capacity.
struct Recipe {
  InstanceClass kind = InstanceClass::Uncorrelated;
  long long n = 0;
  long long range = 1000;  // R: weights (or profits) are drawn from [1, R]
  long long h = 1;         // instance h of a series of H: capacity h*sum(w)/(H+1)
  long long series = 1;    // H
  std::uint64_t seed = 1;
};

// Empty string when the recipe can be drawn, else why not.
inline const char* recipeProblem(const Recipe& r) {
  if (r.kind == InstanceClass::Knapsolve) return "";
  if (r.n < 0) return "n must not be negative";
  if (r.range < 1) return "R must be at least 1";
  // 100R + r must stay far inside 64 bits, and so must the weight sums.
  if (r.range > 1000000000LL) return "R must be at most 10^9";
  if (r.series < 1 || r.h < 1 || r.h > r.series) return "need 1 <= h <= H";
  return "";
}

// Draws one instance; the recipe must pass recipeProblem. Items are drawn in
// item order, each item's values in the order its class states them.
inline Instance generate(const Recipe& recipe) {
  Rng rng(recipe.seed);
  Instance inst;
  if (recipe.kind == InstanceClass::Knapsolve) {
    // knapsolve's own distribution: n in 20..39, capacity 100..199, then per
    // item a profit and a weight in -100..99, profit first.
    const long long n = rng.uniform(20, 39);
    inst.capacity = rng.uniform(100, 199);
    inst.weights.resize(n);
    inst.profits.resize(n);
    for (long long i = 0; i < n; ++i) {
      inst.profits[i] = rng.uniform(-100, 99);
      inst.weights[i] = rng.uniform(-100, 99);
    }
    return inst;
  }

  const long long n = recipe.n;
  const long long R = recipe.range;
  const long long r = R / 10;
  inst.weights.resize(n);
  inst.profits.resize(n);
  // The spanner items come first, each its weight then its profit.
  long long spanW[spannerCount] = {}, spanP[spannerCount] = {};
  const bool spanner = recipe.kind == InstanceClass::SpannerUncorrelated ||
                       recipe.kind == InstanceClass::SpannerWeakly ||
                       recipe.kind == InstanceClass::SpannerStrongly;
  if (spanner) {
    for (long long k = 0; k < spannerCount; ++k) {
      const long long w = rng.uniform(1, R);
      long long p = 0;
      if (recipe.kind == InstanceClass::SpannerUncorrelated) p = rng.uniform(1, R);
      else if (recipe.kind == InstanceClass::SpannerWeakly) do p = rng.uniform(w - r, w + r); while (p < 1);
      else p = w + r;
      spanW[k] = (2 * w + spannerMultiplier - 1) / spannerMultiplier;
      spanP[k] = (2 * p + spannerMultiplier - 1) / spannerMultiplier;
    }
  }
  for (long long i = 0; i < n; ++i) {
    long long w = 0, p = 0;
    switch (recipe.kind) {
      case InstanceClass::Uncorrelated:
        w = rng.uniform(1, R);
        p = rng.uniform(1, R);
        break;
      case InstanceClass::WeaklyCorrelated:
        w = rng.uniform(1, R);
        // Profits below 1 are drawn again, so the profit stays uniform on
        // the part of [w-r, w+r] that is at least 1 (never empty: w >= 1).
        do p = rng.uniform(w - r, w + r); while (p < 1);
        break;
      case InstanceClass::StronglyCorrelated:
        w = rng.uniform(1, R);
        p = w + r;
        break;
      case InstanceClass::InverseStronglyCorrelated:
        p = rng.uniform(1, R);
        w = p + r;
        break;
      case InstanceClass::AlmostStronglyCorrelated:
        w = rng.uniform(1, R);
        p = w + r + rng.uniform(-(R / 1000), R / 1000);
        break;
      case InstanceClass::SubsetSum:
        w = rng.uniform(1, R);
        p = w;
        break;
      case InstanceClass::UncorrelatedSimilarWeights:
        // For R < 10, r is 0 and the offset range [0, r-1] would be empty:
        // every weight is then exactly 100R.
        w = 100 * R + rng.uniform(0, r > 0 ? r - 1 : 0);
        p = rng.uniform(1, R);
        break;
      case InstanceClass::SpannerUncorrelated:
      case InstanceClass::SpannerWeakly:
      case InstanceClass::SpannerStrongly: {
        const long long k = rng.uniform(0, spannerCount - 1);
        const long long a = rng.uniform(1, spannerMultiplier);
        w = a * spanW[k];
        p = a * spanP[k];
        break;
      }
      case InstanceClass::ProfitCeiling:
        w = rng.uniform(1, R);
        p = ceilingStep * ((w + ceilingStep - 1) / ceilingStep);
        break;
      case InstanceClass::Circle:
        w = rng.uniform(1, R);
        p = circleProfit(w * (4 * R - w));  // 4R^2 - (w - 2R)^2
        break;
      case InstanceClass::Knapsolve:
        break;
    }
    inst.weights[i] = w;
    inst.profits[i] = p;
  }
  // h * sum(w) can leave 64 bits for a long series of large instances.
  __int128 sum = 0;
  for (long long w : inst.weights) sum += w;
  inst.capacity = static_cast<long long>(sum * recipe.h / (recipe.series + 1));
  return inst;
}

inline bool writeInstance(std::FILE* out, const Instance& inst) {
  if (std::fprintf(out, "%lld %lld\n", inst.size(), inst.capacity) < 0) return false;
  for (long long i = 0; i < inst.size(); ++i)
    if (std::fprintf(out, "%lld %lld\n", inst.profits[i], inst.weights[i]) < 0) return false;
  return std::fflush(out) == 0;
}

// Reads the format written above. Fails on a missing or malformed number, a
// negative item count, or anything but white space after the last item.
inline bool readInstance(std::FILE* in, Instance& inst) {
  long long n = 0, capacity = 0;
  if (std::fscanf(in, "%lld %lld", &n, &capacity) != 2 || n < 0) return false;
  Instance read;
  read.capacity = capacity;
  // Grown item by item: a huge n in a short file must not allocate up front.
  for (long long i = 0; i < n; ++i) {
    long long p = 0, w = 0;
    if (std::fscanf(in, "%lld %lld", &p, &w) != 2) return false;
    read.profits.push_back(p);
    read.weights.push_back(w);
  }
  char rest = 0;
  if (std::fscanf(in, " %c", &rest) == 1) return false;
  inst = std::move(read);
  return true;
}

}  // namespace kpgen

#endif  // TWINSIEVE_BENCH_GEN_GENERATOR_H
