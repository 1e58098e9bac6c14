// test_exact_bounds.cpp - decisions at exact ties: the filter entry never cuts
// a node that an integer completion reaches, and the integer members
// (floor of the profit bound, ceiling of the least weight that reaches the
// threshold) equal an exact rational computation in every state: no positive
// item, negative residual capacity, unreachable thresholds, values near 2^40.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <vector>

#include "kp/kp.h"
#include "twinsieve/twinsieve.h"

namespace {

const unsigned char FREE = 255;

// floor(a / b) for b > 0.
__int128 floorDiv(__int128 a, __int128 b) {
  __int128 q = a / b;
  if (a % b != 0 && a < 0) --q;
  return q;
}

// floor of max c.x subject to a.x <= b, 0 <= x <= 1, x fixed where fix says,
// as an exact rational: items of negative a start at 1 (y = 1 - x has weight
// -a and profit -c), then the rest by decreasing c/a compared by cross
// products. LLONG_MIN when even the lightest completion breaks a.x <= b.
long long lpFloor(const std::vector<long long>& a, const std::vector<long long>& c, long long b,
                  const std::vector<unsigned char>& fix) {
  __int128 value = 0, room = b;
  struct Piece {
    __int128 c, a;
  };
  std::vector<Piece> pieces;
  for (size_t i = 0; i < a.size(); ++i) {
    if (fix[i] != FREE) {
      room -= static_cast<__int128>(a[i]) * fix[i];
      value += static_cast<__int128>(c[i]) * fix[i];
    } else if (a[i] < 0 || (a[i] == 0 && c[i] > 0)) {
      room -= a[i];
      value += c[i];
      if (a[i] < 0 && c[i] < 0) pieces.push_back({-static_cast<__int128>(c[i]), -static_cast<__int128>(a[i])});
    } else if (c[i] > 0) {
      pieces.push_back({c[i], a[i]});
    }
  }
  if (room < 0) return LLONG_MIN;
  std::sort(pieces.begin(), pieces.end(),
            [](const Piece& x, const Piece& y) { return x.c * y.a > y.c * x.a; });
  for (const Piece& q : pieces) {
    if (q.a <= room) {
      room -= q.a;
      value += q.c;
    } else {
      value += floorDiv(room * q.c, q.a);
      break;
    }
  }
  return static_cast<long long>(value);
}

// Best profit of a completion within the capacity, by enumeration; false when none.
bool integerOptimum(const std::vector<long long>& w, const std::vector<long long>& p, long long C,
                    const std::vector<unsigned char>& fix, long long& best) {
  const size_t n = w.size();
  bool found = false;
  for (unsigned mask = 0; mask < (1u << n); ++mask) {
    long long weight = 0, profit = 0;
    bool ok = true;
    for (size_t i = 0; i < n && ok; ++i) {
      const unsigned bit = (mask >> i) & 1u;
      if (fix[i] != FREE && fix[i] != bit) ok = false;
      weight += bit * w[i];
      profit += bit * p[i];
    }
    if (!ok || weight > C) continue;
    if (!found || profit > best) best = profit;
    found = true;
  }
  return found;
}

struct Expectation {
  long long profitFloor;  // of the relaxation
  long long weightCeil;   // least weight that reaches T, relaxed
};

Expectation exact(const std::vector<long long>& w, const std::vector<long long>& p, long long C,
                  long long T, const std::vector<unsigned char>& fix) {
  std::vector<long long> negW(w.size()), negP(p.size());
  for (size_t i = 0; i < w.size(); ++i) {
    negW[i] = -w[i];
    negP[i] = -p[i];
  }
  // min w.x subject to p.x >= T is -max (-w).x subject to (-p).x <= -T.
  const long long m = lpFloor(negP, negW, -T, fix);
  return {lpFloor(w, p, C, fix), m == LLONG_MIN ? LLONG_MAX : -m};
}

// The smallest ties: one item alone meets the threshold exactly and the
// relaxation's value is that same integer, which the double misses by one
// unit in the last place. Both orders of the pair, and a third item that is
// free, fixed to 0 or fixed to 1 (its weight and profit then join the limits).
TEST(ExactBounds, SmallestTiesKeepTheirSolution) {
  struct Case {
    long long w0, p0, w1, p1, C, T;
  };
  const Case cases[] = {
      {13, 15, 26, 30, 13, 15},
      {26, 30, 13, 15, 13, 15},
      {11, 15, 22, 30, 11, 15},
      {22, 30, 11, 15, 11, 15},
  };
  const long long w2 = 5, p2 = 7;
  for (const Case& c : cases) {
    for (int third : {255, 0, 1}) {
      SCOPED_TRACE(testing::Message() << c.w0 << "/" << c.p0 << ", " << c.w1 << "/" << c.p1
                                      << " third " << third);
      const std::vector<long long> w = {c.w0, c.w1, w2}, p = {c.p0, c.p1, p2};
      const long long shiftW = third == 1 ? w2 : 0, shiftP = third == 1 ? p2 : 0;
      const long long C = c.C + shiftW, T = c.T + shiftP;
      Twinsieve ts(3, w.data(), p.data(), C, T);
      if (third != FREE) {
        const long long item = 2;
        const unsigned char code = static_cast<unsigned char>(third);
        ASSERT_TRUE(ts.update(&item, 1, &code, 0));
      }
      long long ones[6], zeros[6], nOnes = 0, nZeros = 0;
      const long long expectedFloor = 15 + shiftP;
      if (third == FREE) {
        // Room 13 (or 11) holds the third item too, so the bound is higher;
        // the exact members must still match the rational value.
        const std::vector<unsigned char> fix(3, FREE);
        const Expectation e = exact(w, p, C, T, fix);
        EXPECT_EQ(ts.getUpperBoundProfitFloor(), e.profitFloor);
        EXPECT_EQ(ts.getLowerBoundWeightCeil(), e.weightCeil);
      } else {
        EXPECT_EQ(ts.getUpperBoundProfitFloor(), expectedFloor);
        EXPECT_EQ(ts.getLowerBoundWeightCeil(), c.C + shiftW);
      }
      EXPECT_GE(ts.filter(ones, zeros, nOnes, nZeros, 1), 0);
      nOnes = nZeros = 0;
      EXPECT_GE(ts.filter(ones, zeros, nOnes, nZeros, 0), 0);
    }
  }
}

// The edge states of the integer members.
TEST(ExactBounds, EdgeStates) {
  {  // no positive item: the bound is what the fixed and complemented items give
    const std::vector<long long> w = {3, 4}, p = {-1, 0};
    Twinsieve ts(2, w.data(), p.data(), 5, -1);
    EXPECT_EQ(ts.getUpperBoundProfitFloor(), 0);
    EXPECT_EQ(ts.getLowerBoundWeightCeil(), 0);
    ts.setNewThreshold(1);  // unreachable even without the capacity
    EXPECT_EQ(ts.getLowerBoundWeightCeil(), LLONG_MAX);
    long long ones[4], zeros[4], nOnes = 0, nZeros = 0;
    EXPECT_EQ(ts.filter(ones, zeros, nOnes, nZeros, 1), -1);
  }
  {  // negative residual capacity: no completion fits
    const std::vector<long long> w = {3, 4}, p = {5, 6};
    Twinsieve ts(2, w.data(), p.data(), -1, LLONG_MIN / 4);
    EXPECT_EQ(ts.getUpperBoundProfitFloor(), LLONG_MIN);
    long long ones[4], zeros[4], nOnes = 0, nZeros = 0;
    EXPECT_EQ(ts.filter(ones, zeros, nOnes, nZeros, 1), -1);
    EXPECT_EQ(ts.getLowerBoundWeightCeil(), 0);
  }
  {  // a threshold above the bound but reachable without the capacity
    const std::vector<long long> w = {10, 10}, p = {7, 7};
    Twinsieve ts(2, w.data(), p.data(), 10, 10);
    EXPECT_EQ(ts.getUpperBoundProfitFloor(), 7);
    EXPECT_EQ(ts.getLowerBoundWeightCeil(), 15);  // 10 * 10 / 7 = 14.28...
    long long ones[4], zeros[4], nOnes = 0, nZeros = 0;
    EXPECT_EQ(ts.filter(ones, zeros, nOnes, nZeros, 1), -1);
  }
}

// Instances built to hit ties: pairs and triples of items of one efficiency
// (multiples of one (a, b)), mixed signs, mixed magnitudes up to 2^40.
// Thresholds: the integer optimum of the state (must never be cut), the
// floor of the exact relaxation (never cut) and one above it (always cut);
// the members equal the exact computation in every state.
TEST(ExactBounds, RandomTiesAgainstExactFractions) {
  const long long instances = 20000;
  long long optimumStates = 0, tieStates = 0;
  for (long long seed = 1; seed <= instances; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937_64 rng(static_cast<unsigned long long>(seed));
    auto uniform = [&](long long lo, long long hi) {
      return std::uniform_int_distribution<long long>(lo, hi)(rng);
    };
    const long long magnitude = seed % 3 == 0 ? (1LL << 20) : seed % 3 == 1 ? 30 : 1000;
    const long long n = uniform(1, 8);
    std::vector<long long> w, p;
    while (static_cast<long long>(w.size()) < n) {
      const long long a = uniform(0, magnitude), b = uniform(0, magnitude);
      const long long sign = uniform(0, 5) == 0 ? -1 : 1, signP = uniform(0, 5) == 0 ? -1 : 1;
      const long long group = uniform(1, 3);
      for (long long k = 0; k < group && static_cast<long long>(w.size()) < n; ++k) {
        const long long f = uniform(1, seed % 3 == 0 ? (1LL << 20) : 4);
        w.push_back(sign * a * f);
        p.push_back(signP * b * f);
      }
    }
    long long sumW = 0;
    for (long long x : w) sumW += std::max(0LL, x);
    const long long C = uniform(-magnitude, sumW + 1);

    std::vector<unsigned char> fix(n, FREE);
    Twinsieve ts(n, w.data(), p.data(), C, 0);
    for (int step = 0; step < 4; ++step) {
      if (step > 0) {
        // Fix or release a few items, as a search does.
        std::vector<long long> items;
        std::vector<unsigned char> codes;
        for (long long i = 0; i < n; ++i)
          if (uniform(0, 3) == 0) {
            const unsigned char code = fix[i] == FREE ? static_cast<unsigned char>(uniform(0, 1)) : FREE;
            fix[i] = code;
            items.push_back(i);
            codes.push_back(code);
          }
        ASSERT_TRUE(ts.update(items.data(), static_cast<long long>(items.size()), codes.data(), 0));
      }
      long long opt = 0;
      const bool feasible = integerOptimum(w, p, C, fix, opt);
      const long long relaxFloor = lpFloor(w, p, C, fix);
      std::vector<long long> thresholds = {relaxFloor};
      if (feasible) thresholds.push_back(opt);
      if (relaxFloor != LLONG_MIN) thresholds.push_back(relaxFloor + 1);
      for (long long T : thresholds) {
        if (T == LLONG_MIN) continue;
        ts.setNewThreshold(T);
        const Expectation e = exact(w, p, C, T, fix);
        ASSERT_EQ(ts.getUpperBoundProfitFloor(), e.profitFloor) << "T " << T << " step " << step;
        ASSERT_EQ(ts.getLowerBoundWeightCeil(), e.weightCeil) << "T " << T << " step " << step;
        long long ones[16], zeros[16], nOnes = 0, nZeros = 0;
        const long long found = ts.filter(ones, zeros, nOnes, nZeros, 1);
        const bool reachable = feasible && opt >= T;
        if (reachable) {
          ASSERT_GE(found, 0) << "a node that an integer completion reaches was cut, T " << T;
          if (T == opt) ++optimumStates;
          // Nor may a listing cut one: the other value of a listed item
          // reaches no completion at T.
          for (long long k = 0; k < nOnes + nZeros; ++k) {
            const long long item = k < nOnes ? ones[k] : zeros[k - nOnes];
            std::vector<unsigned char> other = fix;
            other[item] = k < nOnes ? 0 : 1;
            long long best = 0;
            ASSERT_FALSE(integerOptimum(w, p, C, other, best) && best >= T)
                << "item " << item << " listed but not forced, T " << T;
          }
        }
        if (T == relaxFloor && relaxFloor != LLONG_MIN) {
          ASSERT_GE(found, 0) << "threshold equal to the relaxation's floor was cut";
          ++tieStates;
        }
        if (relaxFloor == LLONG_MIN || T > relaxFloor) {
          ASSERT_EQ(found, -1) << "threshold above the relaxation was not cut, T " << T;
        }
      }
    }
  }
  // The run must actually have visited the states it is about.
  EXPECT_GT(optimumStates, instances);
  EXPECT_GT(tieStates, instances);
}

}  // namespace
