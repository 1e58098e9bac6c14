// test_generator.cpp - the benchmark instance generator: its random numbers,
// the defining relations of every class, the capacity of a series, the
// knapsolve distribution, the spanner, profit ceiling and circle families,
// reproducibility and the text format's round trip.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "bench/gen/generator.h"

namespace {

using kpgen::Instance;
using kpgen::InstanceClass;
using kpgen::Recipe;

// The defaults h = 1 and H = 1 make the capacity half the weight sum, because the capacity checks
// below divide h * sum(w) by H + 1. A test that passes neither argument is therefore a sum / 2
// instance.
Recipe recipe(InstanceClass kind, long long n, long long R, std::uint64_t seed, long long h = 1,
              long long H = 1) {
  Recipe r;
  r.kind = kind;
  r.n = n;
  r.range = R;
  r.seed = seed;
  r.h = h;
  r.series = H;
  return r;
}

TEST(GeneratorRng, SplitMixOutputsArePinned) {
  // The published first outputs of splitmix64 from state 0: instances drawn
  // from one seed are the same on every machine.
  kpgen::Rng rng(0);
  EXPECT_EQ(rng.next(), 0xE220A8397B1DCDAFULL);
  EXPECT_EQ(rng.next(), 0x6E789E6AA1B965F4ULL);
  EXPECT_EQ(rng.next(), 0x06C45D188009454FULL);
}

TEST(GeneratorRng, UniformStaysInRangeAndReachesBothEnds) {
  struct Range {
    long long lo, hi;
  };
  // The ranges cover a single value, two values, a span across zero, a positive span and a purely
  // negative one. For {5, 5} one draw sets both flags.
  const Range ranges[] = {{5, 5}, {0, 1}, {-100, 99}, {1, 7}, {-3, -1}};
  for (const Range& range : ranges) {
    SCOPED_TRACE(std::to_string(range.lo) + ".." + std::to_string(range.hi));
    // A new generator per range keeps each entry's draws independent of the entries before it, so
    // adding a range does not change the others. The widest range has 200 values, so 5000 uniform
    // draws would miss a given end with a chance of about e^-25, and the fixed seed makes the
    // outcome repeatable.
    kpgen::Rng rng(12345);
    bool sawLo = false, sawHi = false;
    for (int i = 0; i < 5000; ++i) {
      const long long x = rng.uniform(range.lo, range.hi);
      ASSERT_GE(x, range.lo);
      ASSERT_LE(x, range.hi);
      sawLo |= x == range.lo;
      sawHi |= x == range.hi;
    }
    EXPECT_TRUE(sawLo);
    EXPECT_TRUE(sawHi);
  }
  // The full 64-bit span has no room for a rejection limit; it must not hang.
  kpgen::Rng rng(1);
  (void)rng.uniform(INT64_MIN, INT64_MAX);
}

// Known draws: seed 42, uncorrelated, w then p per item; capacity half the sum.
TEST(GeneratorClasses, UncorrelatedDrawsArePinned) {
  const Instance inst = kpgen::generate(recipe(InstanceClass::Uncorrelated, 3, 1000, 42));
  EXPECT_EQ(inst.weights, (std::vector<long long>{414, 859, 251}));
  EXPECT_EQ(inst.profits, (std::vector<long long>{292, 765, 63}));
  // The division rounds down; here 1524 / 2 = 762 is exact.
  EXPECT_EQ(inst.capacity, (414 + 859 + 251) / 2);
}

// Checks one item against the definition of its class; returns "" when it fits.
std::string itemProblem(InstanceClass kind, long long R, long long w, long long p) {
  // Integer division makes r zero for R below 10. The weakly correlated band then shrinks to p ==
  // w, and the strongly correlated rule becomes p == w as well.
  const long long r = R / 10;
  auto in = [](long long x, long long lo, long long hi) { return lo <= x && x <= hi; };
  bool ok = false;
  switch (kind) {
    case InstanceClass::Uncorrelated: ok = in(w, 1, R) && in(p, 1, R); break;
    // The extra p >= 1 matters when w <= r. With R = 1000 and w = 50 the band is -50..150, but
    // only 1..150 is accepted.
    case InstanceClass::WeaklyCorrelated: ok = in(w, 1, R) && in(p, w - r, w + r) && p >= 1; break;
    case InstanceClass::StronglyCorrelated: ok = in(w, 1, R) && p == w + r; break;
    case InstanceClass::InverseStronglyCorrelated: ok = in(p, 1, R) && w == p + r; break;
    case InstanceClass::AlmostStronglyCorrelated:
      // R / 1000 is zero for R below 1000, so there the class is held to p == w + r exactly. At R
      // = 1000 and w = 500 the profit may be 599, 600 or 601.
      ok = in(w, 1, R) && in(p, w + r - R / 1000, w + r + R / 1000);
      break;
    case InstanceClass::SubsetSum: ok = in(w, 1, R) && p == w; break;
    case InstanceClass::UncorrelatedSimilarWeights:
      // The weights take r consecutive values from 100 R, for example 100000..100099 at R = 1000.
      // When r is zero the upper end is held at 100 R, since r - 1 would put it below the lower
      // end.
      ok = in(w, 100 * R, 100 * R + (r > 0 ? r - 1 : 0)) && in(p, 1, R);
      break;
    case InstanceClass::Knapsolve: ok = in(w, -100, 99) && in(p, -100, 99); break;
    case InstanceClass::SpannerUncorrelated:
    case InstanceClass::SpannerWeakly:
    case InstanceClass::SpannerStrongly: {
      // A multiple of a scaled item: weights up to ceil(2R/10) times 10.
      const long long top = 10 * ((2 * R + 9) / 10);
      // With R = 1000 the limits are 2000 for the weight and 10 * ((2200 + 9) / 10) = 2200 for the
      // profit. These are outer limits for one item on its own; the relation between items needs
      // the whole instance and is checked in the spanner test below.
      ok = in(w, 1, top) && in(p, 1, 10 * ((2 * (R + r) + 9) / 10));
      break;
    }
    // Of the three values w, w + 1 and w + 2 exactly one is divisible by 3, so both conditions
    // together admit a single profit. For w = 7 it is 9.
    case InstanceClass::ProfitCeiling: ok = in(w, 1, R) && p % 3 == 0 && in(p - w, 0, 2); break;
    case InstanceClass::Circle: {
      // 2/3 sqrt(x) lies within 1/2 of p: (6p - 3)^2 <= 16x < (6p + 3)^2.
      const __int128 x = static_cast<__int128>(w) * (4 * R - w);
      // For x = 9 and p = 2 the test reads 9^2 <= 144 < 15^2. With p = 0 lo is -3, and its square
      // would wrongly demand 16 x >= 9, hence the separate lo < 0 case.
      const __int128 lo = 6 * static_cast<__int128>(p) - 3, hi = lo + 6;
      ok = in(w, 1, R) && p >= 0 && (lo < 0 || lo * lo <= 16 * x) && 16 * x < hi * hi;
      break;
    }
  }
  return ok ? "" : "w " + std::to_string(w) + " p " + std::to_string(p);
}

TEST(GeneratorClasses, EveryItemFitsItsClassAndCapacityFollowsTheSeries) {
  // Knapsolve is left out because it is generated with n = 0 and R = 0 and has its own capacity
  // rule; KnapsolveDistribution tests it.
  const InstanceClass kinds[] = {
      InstanceClass::Uncorrelated,          InstanceClass::WeaklyCorrelated,
      InstanceClass::StronglyCorrelated,    InstanceClass::InverseStronglyCorrelated,
      InstanceClass::AlmostStronglyCorrelated, InstanceClass::SubsetSum,
      InstanceClass::UncorrelatedSimilarWeights, InstanceClass::SpannerUncorrelated,
      InstanceClass::SpannerWeakly, InstanceClass::SpannerStrongly,
      InstanceClass::ProfitCeiling, InstanceClass::Circle};
  const long long ranges[] = {1, 7, 10, 1000, 10000, 1000000000};
  for (InstanceClass kind : kinds) {
    for (long long R : ranges) {
      for (long long h = 1; h <= 3; ++h) {
        // Each pair of R and h gets its own seed, such as 7002 for R = 7 and h = 2, and the trace
        // line prints it so that a failing instance can be rebuilt alone.
        const std::uint64_t seed = 1000 * R + h;
        SCOPED_TRACE(std::string(kpgen::className(kind)) + " R " + std::to_string(R) + " h " +
                     std::to_string(h) + " seed " + std::to_string(seed));
        const Recipe rec = recipe(kind, 300, R, seed, h, 3);
        ASSERT_STREQ(kpgen::recipeProblem(rec), "");
        const Instance inst = kpgen::generate(rec);
        ASSERT_EQ(inst.size(), 300);
        long long sum = 0;
        for (long long i = 0; i < inst.size(); ++i) {
          ASSERT_EQ(itemProblem(kind, R, inst.weights[i], inst.profits[i]), "") << "item " << i;
          sum += inst.weights[i];
        }
        // The series is 3, so the divisor is 4. Multiplying before dividing matters for the
        // rounding: h = 3 and sum = 10 give 30 / 4 = 7, while 3 * (10 / 4) would give 6. The sums
        // stay near 3 * 10^13 at most, so the product fits in 64 bits.
        EXPECT_EQ(inst.capacity, h * sum / 4);
      }
    }
  }
}

TEST(GeneratorClasses, WeaklyCorrelatedProfitsSpreadOverTheWholeBand) {
  // With R = 1000 and r = 100 the band is w-100..w+100; its ends must occur.
  const Instance inst = kpgen::generate(recipe(InstanceClass::WeaklyCorrelated, 20000, 1000, 5));
  bool sawLow = false, sawHigh = false;
  for (long long i = 0; i < inst.size(); ++i) {
    sawLow |= inst.profits[i] == inst.weights[i] - 100;
    sawHigh |= inst.profits[i] == inst.weights[i] + 100;
  }
  EXPECT_TRUE(sawLow);
  EXPECT_TRUE(sawHigh);
}

// A spanner instance holds multiples 1..10 of at most two items, each both a
// multiple in weight and in profit; with many items every multiplier occurs.
TEST(GeneratorClasses, SpannerItemsAreMultiplesOfTwoScaledItems) {
  const InstanceClass kinds[] = {InstanceClass::SpannerUncorrelated, InstanceClass::SpannerWeakly,
                                 InstanceClass::SpannerStrongly};
  for (InstanceClass kind : kinds) {
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
      SCOPED_TRACE(std::string(kpgen::className(kind)) + " seed " + std::to_string(seed));
      const Instance inst = kpgen::generate(recipe(kind, 2000, 1000, seed));
      // The smallest multiple of each base is the base itself (a = 1 occurs).
      std::vector<std::pair<long long, long long>> bases;
      // An item becomes a base unless it is a multiple, up to 10, of one found earlier. The result
      // depends on the item order: if (60, 90) comes before (20, 30), both are kept, because 60
      // does not divide 20. The profit ratio is compared by cross products, which avoids division.
      for (long long i = 0; i < inst.size(); ++i) {
        bool covered = false;
        for (const auto& b : bases)
          covered |= inst.weights[i] % b.first == 0 && inst.weights[i] / b.first <= 10 &&
                     inst.profits[i] * b.first == inst.weights[i] * b.second;
        if (!covered) bases.push_back({inst.weights[i], inst.profits[i]});
      }
      std::vector<std::pair<long long, long long>> smallest;
      // This second pass removes the order dependence by dropping each base that is a multiple of
      // another one. For (60, 90) and (20, 30), 60 % 20 is 0 and 90 * 20 == 60 * 30, so only (20,
      // 30) stays. The o != b test is needed because every base is a multiple of itself.
      for (const auto& b : bases) {
        bool isMultiple = false;
        for (const auto& o : bases)
          isMultiple |= o != b && b.first % o.first == 0 && b.second * o.first == b.first * o.second;
        if (!isMultiple) smallest.push_back(b);
      }
      // There may be fewer than two, for instance when one scaled item is itself a multiple of the
      // other.
      ASSERT_LE(smallest.size(), 2u);
      for (const auto& b : smallest) {
        ASSERT_LE(b.first, 200);  // ceil(2 * 1000 / 10)
        if (kind == InstanceClass::SpannerStrongly) {
          // p = w + 100 before scaling: the scaled profit is ceil((2w + 200) / 10).
          EXPECT_GE(b.second, b.first + 19);
          EXPECT_LE(b.second, b.first + 21);
        }
      }
      // Only now, with the smallest items known, can each item be held to an exact integer
      // multiple in both weight and profit.
      for (long long i = 0; i < inst.size(); ++i) {
        bool fits = false;
        for (const auto& b : smallest)
          fits |= inst.weights[i] % b.first == 0 && inst.weights[i] / b.first <= 10 &&
                  inst.profits[i] == inst.weights[i] / b.first * b.second;
        ASSERT_TRUE(fits) << "item " << i;
      }
    }
  }
}

TEST(GeneratorClasses, CircleAndCeilingProfitsArePinned) {
  // circle at R = 1000: w = 1000 gives 2/3 sqrt(3 * 10^6) = 1154.70; w = 1
  // gives 2/3 sqrt(3999) = 42.16; exact values stay exact.
  EXPECT_EQ(kpgen::circleProfit(1000LL * 3000), 1155);
  // The argument is x = w * (4R - w) and not the weight itself; w = 1 and R = 1000 give 1 * 3999.
  EXPECT_EQ(kpgen::circleProfit(3999), 42);
  EXPECT_EQ(kpgen::circleProfit(0), 0);
  EXPECT_EQ(kpgen::circleProfit(9), 2);      // 2/3 * 3 = 2 exactly
  EXPECT_EQ(kpgen::circleProfit(81), 6);     // 6 exactly
  EXPECT_EQ(kpgen::circleProfit(36), 4);     // 4 exactly
  EXPECT_EQ(kpgen::circleProfit(1), 1);      // 0.667
  EXPECT_EQ(kpgen::circleProfit(4000000000000000000LL), 1333333333);
  const Instance inst = kpgen::generate(recipe(InstanceClass::ProfitCeiling, 500, 1000, 4));
  // The expected value rounds the weight up to a multiple of 3: w = 7 gives 3 * (9 / 3) = 9, and w
  // = 6 gives 3 * (8 / 3) = 6.
  for (long long i = 0; i < inst.size(); ++i)
    ASSERT_EQ(inst.profits[i], 3 * ((inst.weights[i] + 2) / 3)) << "item " << i;
}

TEST(GeneratorClasses, KnapsolveDistribution) {
  bool sawN20 = false, sawN39 = false, sawC100 = false, sawC199 = false;
  bool sawValueLo = false, sawValueHi = false;
  for (std::uint64_t seed = 0; seed < 1500; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // The zero n and R do not describe the result: this class draws its own size, 20..39, and its
    // own value range.
    Recipe rec = recipe(InstanceClass::Knapsolve, 0, 0, seed);
    const Instance inst = kpgen::generate(rec);
    ASSERT_GE(inst.size(), 20);
    ASSERT_LE(inst.size(), 39);
    ASSERT_GE(inst.capacity, 100);
    ASSERT_LE(inst.capacity, 199);
    sawN20 |= inst.size() == 20;
    sawN39 |= inst.size() == 39;
    sawC100 |= inst.capacity == 100;
    sawC199 |= inst.capacity == 199;
    for (long long i = 0; i < inst.size(); ++i) {
      ASSERT_EQ(itemProblem(InstanceClass::Knapsolve, 0, inst.weights[i], inst.profits[i]), "");
      sawValueLo |= inst.weights[i] == -100 || inst.profits[i] == -100;
      sawValueHi |= inst.weights[i] == 99 || inst.profits[i] == 99;
    }
  }
  // The flags are gathered over all seeds, since one instance has only one size and one capacity.
  // A given capacity among 100 equally likely ones would be missed in 1500 seeds with a chance
  // below one in a million.
  EXPECT_TRUE(sawN20 && sawN39 && sawC100 && sawC199 && sawValueLo && sawValueHi);
  // The order of the draws: n, capacity, then profit before weight per item.
  const Instance inst = kpgen::generate(recipe(InstanceClass::Knapsolve, 0, 0, 7));
  ASSERT_EQ(inst.size(), 27);
  EXPECT_EQ(inst.capacity, 104);
  EXPECT_EQ(inst.profits[0], 46);
  EXPECT_EQ(inst.weights[0], -97);
  EXPECT_EQ(inst.profits[2], 98);
  EXPECT_EQ(inst.weights[2], 82);
}

TEST(GeneratorClasses, SameSeedSameInstanceOtherSeedOtherInstance) {
  const Recipe a = recipe(InstanceClass::StronglyCorrelated, 100, 1000, 9);
  Recipe b = a;
  b.seed = 10;
  const Instance x = kpgen::generate(a), y = kpgen::generate(a), z = kpgen::generate(b);
  EXPECT_EQ(x.weights, y.weights);
  EXPECT_EQ(x.capacity, y.capacity);
  // Weights are enough to compare here, because in this class the profit is the weight plus a
  // constant.
  EXPECT_NE(x.weights, z.weights);
}

TEST(GeneratorClasses, RecipeChecks) {
  // The four rejected recipes have a negative count, a zero range, h above the series and h below
  // 1. A count of zero is accepted.
  EXPECT_STRNE(kpgen::recipeProblem(recipe(InstanceClass::Uncorrelated, -1, 10, 1)), "");
  EXPECT_STRNE(kpgen::recipeProblem(recipe(InstanceClass::Uncorrelated, 5, 0, 1)), "");
  EXPECT_STRNE(kpgen::recipeProblem(recipe(InstanceClass::Uncorrelated, 5, 10, 1, 2, 1)), "");
  EXPECT_STRNE(kpgen::recipeProblem(recipe(InstanceClass::Uncorrelated, 5, 10, 1, 0, 1)), "");
  EXPECT_STREQ(kpgen::recipeProblem(recipe(InstanceClass::Uncorrelated, 0, 10, 1)), "");
  // h * sum(w) would leave 64 bits here without a wider product.
  const Instance big = kpgen::generate(
      recipe(InstanceClass::UncorrelatedSimilarWeights, 100, 1000000000LL, 3, 999999, 1000000));
  // Each weight is at least 10^11, so the sum is at least 10^13 and its product with 999999 is
  // about 10^19, above the signed 64-bit limit. After the division by 1000001 the result is below
  // the sum again, so the final cast loses nothing.
  __int128 sum = 0;
  for (long long w : big.weights) sum += w;
  EXPECT_EQ(big.capacity, static_cast<long long>(sum * 999999 / 1000001));
}

TEST(GeneratorClasses, ClassNamesRoundTrip) {
  std::vector<kpgen::ClassName> all(std::begin(kpgen::classNames), std::end(kpgen::classNames));
  all.insert(all.end(), std::begin(kpgen::familyNames), std::end(kpgen::familyNames));
  for (const kpgen::ClassName& entry : all) {
    InstanceClass parsed = InstanceClass::Uncorrelated;
    // The return value has to be checked as well as the parsed value: parsed starts as
    // Uncorrelated, so for that entry a parser that wrote nothing would still compare equal.
    ASSERT_TRUE(kpgen::parseClassName(entry.name, parsed)) << entry.name;
    EXPECT_EQ(parsed, entry.value);
    EXPECT_STREQ(kpgen::className(entry.value), entry.name);
  }
  InstanceClass parsed;
  EXPECT_FALSE(kpgen::parseClassName("nonsense", parsed));
}

// Writes text to a temporary file and reads it back as an instance.
bool readText(const std::string& text, Instance& inst) {
  std::FILE* f = std::tmpfile();
  if (!f) return false;
  std::fputs(text.c_str(), f);
  // The stream stands at its end after writing, and C requires a repositioning call between
  // writing and reading the same stream.
  std::rewind(f);
  const bool ok = kpgen::readInstance(f, inst);
  std::fclose(f);
  return ok;
}

TEST(GeneratorFormat, WriteThenReadGivesTheSameInstance) {
  for (const kpgen::ClassName& entry : kpgen::classNames) {
    SCOPED_TRACE(entry.name);
    const Instance inst = kpgen::generate(recipe(entry.value, 57, 1000, 3));
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(kpgen::writeInstance(f, inst));
    std::rewind(f);
    Instance back;
    ASSERT_TRUE(kpgen::readInstance(f, back));
    std::fclose(f);
    EXPECT_EQ(back.capacity, inst.capacity);
    EXPECT_EQ(back.weights, inst.weights);
    EXPECT_EQ(back.profits, inst.profits);
  }
}

TEST(GeneratorFormat, LayoutIsCountCapacityThenProfitWeight) {
  Instance inst;
  ASSERT_TRUE(readText("2 10\n5 -3\n-7 4\n", inst));
  EXPECT_EQ(inst.capacity, 10);
  EXPECT_EQ(inst.profits, (std::vector<long long>{5, -7}));
  EXPECT_EQ(inst.weights, (std::vector<long long>{-3, 4}));
  // The same target still holds two items from the previous read, so this also checks that a
  // successful read replaces the old contents.
  ASSERT_TRUE(readText("0 7\n", inst));
  EXPECT_EQ(inst.size(), 0);
  EXPECT_EQ(inst.capacity, 7);

  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  Instance two;
  two.capacity = 10;
  two.profits = {5, -7};
  two.weights = {-3, 4};
  ASSERT_TRUE(kpgen::writeInstance(f, two));
  std::rewind(f);
  char buffer[64] = {};
  // One byte is kept back for the initial zero terminator. The expected text has 15 bytes, so the
  // buffer has room to show surplus output as a mismatch.
  const size_t got = std::fread(buffer, 1, sizeof buffer - 1, f);
  std::fclose(f);
  EXPECT_EQ(std::string(buffer, got), "2 10\n5 -3\n-7 4\n");
}

TEST(GeneratorFormat, MalformedInputIsRejectedAndLeavesTheTargetAlone) {
  // The inputs are, in order: empty, no capacity, fewer items than announced, a negative count, a
  // weight that is no number, a surplus number after the last item, and a count that is no number.
  const char* bad[] = {"",           "3",           "2 10\n1 1\n",  "-1 10\n",
                       "1 10\n1 x\n", "1 10\n1 1 9\n", "x 10\n1 1\n"};
  for (const char* text : bad) {
    SCOPED_TRACE(std::string("input: ") + text);
    Instance inst;
    // None of the inputs has the capacity 99, so finding it afterwards shows that a partly parsed
    // header was not stored.
    inst.capacity = 99;
    EXPECT_FALSE(readText(text, inst));
    EXPECT_EQ(inst.capacity, 99);
    EXPECT_EQ(inst.size(), 0);
  }
}

}  // namespace
