// test_limits.cpp - the core's numeric contract: instances at the limit
// (sums of |weights| and of |profits| up to Twinsieve::sumLimit, capacities
// and thresholds anywhere in the 64-bit range) give the exact bounds, the
// exact out-of-reach decision, sound fixings and valid cover rows, checked
// against plain 128-bit oracles; instances beyond it end the process. Run
// under the sanitizer preset, every overflow on the way is fatal.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "kp/kp.h"
#include "twinsieve/twinsieve.h"

namespace {

using ll = long long;
using i128 = __int128;

constexpr ll L = Twinsieve::sumLimit;

ll clampToLl(i128 v) {
  return v > LLONG_MAX ? LLONG_MAX : v < LLONG_MIN ? LLONG_MIN : static_cast<ll>(v);
}

std::string str(i128 v) {
  if (v == 0) return "0";
  std::string s;
  const bool negative = v < 0;
  while (v != 0) {
    const int d = static_cast<int>(v % 10);
    s.push_back(static_cast<char>('0' + (d < 0 ? -d : d)));
    v /= 10;
  }
  if (negative) s.push_back('-');
  return std::string(s.rbegin(), s.rend());
}

i128 floorDiv(i128 a, i128 b) {  // b > 0
  i128 q = a / b;
  if (a % b != 0 && a < 0) --q;
  return q;
}

// floor(max p.x s.t. w.x <= cap, x in [0,1], x fixed where fix != -1), or
// LLONG_MIN when no point of the box meets the row. Negative weights taken
// first and undone at their own efficiency; items sorted by exact ratios.
ll lpFloor(const std::vector<ll>& w, const std::vector<ll>& p, ll cap, const std::vector<int>& fix) {
  i128 value = 0, room = cap;
  struct Item {
    i128 a, c;
  };
  std::vector<Item> items;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (fix[i] == 1) value += p[i], room -= w[i];
    if (fix[i] != -1) continue;
    if (w[i] < 0) {
      value += p[i];
      room -= w[i];
      items.push_back({-static_cast<i128>(w[i]), -static_cast<i128>(p[i])});
    } else {
      items.push_back({w[i], p[i]});
    }
  }
  if (room < 0) return LLONG_MIN;
  std::vector<Item> useful;
  for (const Item& it : items) {
    if (it.c <= 0) continue;
    if (it.a == 0) value += it.c;
    else useful.push_back(it);
  }
  // Ratios c/a of up to 2^62 / 1: cross products stay below 2^124.
  std::stable_sort(useful.begin(), useful.end(),
                   [](const Item& s, const Item& t) { return s.c * t.a > t.c * s.a; });
  for (const Item& it : useful) {
    if (it.a <= room) {
      room -= it.a;
      value += it.c;
    } else {
      value += floorDiv(room * it.c, it.a);
      break;
    }
  }
  return clampToLl(value);
}

struct Case {
  std::vector<ll> w, p;
  std::vector<int> fix;  // -1 free, else the caller's x
  ll capacity, threshold;
  bool viaSetters;       // construct with other limits, then set these
};

std::string describe(const Case& c) {
  std::string s = "w:";
  for (ll v : c.w) s += " " + std::to_string(v);
  s += "\np:";
  for (ll v : c.p) s += " " + std::to_string(v);
  s += "\nfix:";
  for (int v : c.fix) s += " " + std::to_string(v);
  s += "\ncapacity " + std::to_string(c.capacity) + " threshold " + std::to_string(c.threshold) +
       (c.viaSetters ? " (set)" : "");
  return s;
}

// The case's fixings as one request of the caller's codes.
template <class Propagator>
bool applyFixings(Propagator& s, const Case& c) {
  std::vector<ll> items;
  std::vector<unsigned char> codes;
  for (std::size_t i = 0; i < c.fix.size(); ++i)
    if (c.fix[i] != -1) {
      items.push_back(static_cast<ll>(i));
      codes.push_back(static_cast<unsigned char>(c.fix[i]));
    }
  return s.update(items.data(), static_cast<ll>(items.size()), codes.data(), 0);
}

// Bounds, the out-of-reach decision and the fixings of one instance against
// the oracles; every point of the box enumerated for the fixings.
void checkTwinsieve(const Case& c) {
  SCOPED_TRACE(describe(c));
  const ll n = static_cast<ll>(c.w.size());
  Twinsieve ts(n, c.w.data(), c.p.data(), c.viaSetters ? 0 : c.capacity,
               c.viaSetters ? LLONG_MIN : c.threshold);
  if (c.viaSetters) {
    ts.setNewCapacity(c.capacity);
    ts.setNewThreshold(c.threshold);
  }
  ASSERT_TRUE(applyFixings(ts, c));

  const ll bound = lpFloor(c.w, c.p, c.capacity, c.fix);
  EXPECT_EQ(ts.getUpperBoundProfitFloor(), bound);
  // The least weight that reaches the threshold is the total weight less the
  // most weight that can be left out, y = 1 - x, with the profit left out
  // at most the total profit less the threshold.
  {
    i128 totalW = 0, totalP = 0;
    for (ll i = 0; i < n; ++i) totalW += c.w[i], totalP += c.p[i];
    std::vector<int> out(c.fix);
    for (int& v : out)
      if (v != -1) v = 1 - v;
    const ll leftOut = lpFloor(c.p, c.w, clampToLl(totalP - c.threshold), out);
    EXPECT_EQ(ts.getLowerBoundWeightCeil(),
              leftOut == LLONG_MIN ? LLONG_MAX : clampToLl(totalW - leftOut));
  }

  std::vector<ll> ones(2 * n + 2), zeros(2 * n + 2);
  ll onesCount = 0, zerosCount = 0;
  const ll found = ts.filter(ones.data(), zeros.data(), onesCount, zerosCount, 1);
  // The threshold is out of reach exactly when it lies above the bound.
  EXPECT_EQ(found == -1, bound == LLONG_MIN || static_cast<i128>(c.threshold) > bound);
  if (found == -1) return;

  // A listed item takes its value at every point that meets both limits.
  std::vector<char> canBe0(n, 0), canBe1(n, 0);
  for (std::uint64_t mask = 0; mask < (std::uint64_t(1) << n); ++mask) {
    i128 load = 0, profit = 0;
    bool consistent = true;
    for (ll i = 0; i < n; ++i) {
      const int x = static_cast<int>(mask >> i & 1);
      if (c.fix[i] != -1 && c.fix[i] != x) consistent = false;
      if (x) load += c.w[i], profit += c.p[i];
    }
    if (!consistent || load > c.capacity || profit < c.threshold) continue;
    for (ll i = 0; i < n; ++i) (mask >> i & 1 ? canBe1 : canBe0)[i] = 1;
  }
  for (ll k = 0; k < onesCount; ++k) EXPECT_FALSE(canBe0[ones[k]]) << "item " << ones[k] << " listed 1";
  for (ll k = 0; k < zerosCount; ++k) EXPECT_FALSE(canBe1[zeros[k]]) << "item " << zeros[k] << " listed 0";
}

// Every cover row of the subproblem holds at every point of the box that
// respects the weight row and the fixings.
void checkCuts(const Case& c) {
  SCOPED_TRACE(describe(c));
  const ll n = static_cast<ll>(c.w.size());
  KPSUB s(n, c.w.data(), c.p.data(), c.capacity, 0, 0);
  ASSERT_TRUE(applyFixings(s, c));
  ll K = 0;
  ll *start = nullptr, *item = nullptr, *coefficient = nullptr, *rhs = nullptr;
  s.generateKnapsackCuts(K, start, item, coefficient, rhs, 0, 0, nullptr);
  for (std::uint64_t mask = 0; mask < (std::uint64_t(1) << n); ++mask) {
    i128 load = 0;
    bool consistent = true;
    for (ll i = 0; i < n; ++i) {
      const int x = static_cast<int>(mask >> i & 1);
      if (c.fix[i] != -1 && c.fix[i] != x) consistent = false;
      if (x) load += c.w[i];
    }
    if (!consistent || load > c.capacity) continue;
    for (ll r = 0; r < 2 * K; ++r) {
      i128 lhs = 0;
      for (ll e = start[r]; e < start[r + 1]; ++e)
        if (mask >> item[e] & 1) lhs += coefficient[e];
      EXPECT_LE(lhs, rhs[r]) << "row " << r << " cuts off point " << mask << ": " << str(lhs);
    }
  }
  delete[] start;
  delete[] item;
  delete[] coefficient;
  delete[] rhs;
}

// n values whose absolute values add up to total (cut points drawn in
// [0, total]), some of them 0, signs random.
std::vector<ll> split(std::mt19937_64& rng, ll n, ll total) {
  std::vector<ll> cut = {0, total};
  for (ll k = 1; k < n; ++k) cut.push_back(static_cast<ll>(rng() % static_cast<std::uint64_t>(total + 1)));
  std::sort(cut.begin(), cut.end());
  std::vector<ll> v(n);
  for (ll k = 0; k < n; ++k) {
    v[k] = cut[k + 1] - cut[k];
    if (rng() % 5 == 0) v[k] = 0;
    if (rng() & 1) v[k] = -v[k];
  }
  return v;
}

// A limit at the interesting places of a range [least, most]: its ends and
// one past them, inside, 2^62 beyond, and the ends of the 64-bit range.
ll limitAround(std::mt19937_64& rng, ll least, ll most) {
  switch (rng() % 9) {
    case 0: return LLONG_MIN;
    case 1: return LLONG_MAX;
    case 2: return least - 1;
    case 3: return least;
    case 4: return most;
    case 5: return most + 1;
    case 6: return clampToLl(static_cast<i128>(least) - L - static_cast<ll>(rng() % 3));
    case 7: return clampToLl(static_cast<i128>(most) + L + static_cast<ll>(rng() % 3));
    default: return least + static_cast<ll>(rng() % static_cast<std::uint64_t>(most - least + 1));
  }
}

TEST(NumericLimits, TableAtTheLimit) {
  const ll h = L / 2;  // 2^61
  const std::vector<Case> cases = {
      // The sums' ends met by one item.
      {{-L + 1, 1}, {3, 5}, {1, -1}, LLONG_MAX, LLONG_MIN, false},
      {{-L + 1, 1}, {3, 5}, {1, -1}, LLONG_MIN, LLONG_MIN, false},
      {{L}, {L}, {-1}, L - 1, L, false},
      {{L}, {L}, {-1}, L, L, true},
      {{-L}, {-L}, {-1}, -L, -L, false},
      {{-L}, {-L}, {-1}, -L - 1, LLONG_MAX, true},
      {{1}, {L}, {-1}, 0, LLONG_MAX, false},
      // Mixed signs adding up to 2^62 in absolute value.
      {{h, -h, 0}, {h, h - 7, -7}, {-1, -1, -1}, LLONG_MAX, LLONG_MIN, false},
      {{h, -h, 0}, {h, h - 7, -7}, {-1, 1, -1}, 0, L - 7, true},
      {{h + 1, h - 1}, {-h, h}, {-1, -1}, h, 0, false},
      {{-h, -h}, {h, -h}, {-1, -1}, -L - 1, LLONG_MIN, false},
      {{-h, -h}, {h, -h}, {0, -1}, -h, -h, true},
      // Efficiencies 9 / (2^60 - 3) and 9 / 2^60 round to one double: only
      // the exact order takes the lighter item first and reaches 42.
      {{L / 4, L / 4, L / 4, L / 4 - 3, 1, 1, 1}, {9, 9, 9, 9, 8, 8, 8}, {-1, -1, -1, -1, -1, -1, -1},
       L / 2, 42, false},
      // Two covers over six weightless items, the second one's last item of
      // weight 2^61 - 8: the second rounded row's right-hand side adds
      // six remainders of nearly 2^61 (beyond 64 bits in all).
      {{0, 0, 0, 0, 0, 0, h - 7, 1, h - 8}, {1, 1, 1, 1, 1, 1, h - 7, 1, 1},
       {-1, -1, -1, -1, -1, -1, -1, -1, -1}, h - 8, 0, false},
  };
  for (const Case& c : cases) {
    checkTwinsieve(c);
    checkCuts(c);
  }
}

TEST(NumericLimits, RandomInstancesAtTheLimit) {
  const unsigned seed = 20261219;
  std::mt19937_64 rng(seed);
  for (int k = 0; k < 3000; ++k) {
    Case c;
    const ll n = 1 + static_cast<ll>(rng() % 8);
    c.w = split(rng, n, L - static_cast<ll>(rng() % 3));
    c.p = split(rng, n, L - static_cast<ll>(rng() % 3));
    c.fix.resize(n);
    for (int& v : c.fix) v = rng() % 10 < 7 ? -1 : static_cast<int>(rng() % 2);
    ll leastW = 0, mostW = 0, leastP = 0, mostP = 0;
    for (ll i = 0; i < n; ++i) {
      (c.w[i] < 0 ? leastW : mostW) += c.w[i];
      (c.p[i] < 0 ? leastP : mostP) += c.p[i];
    }
    c.capacity = limitAround(rng, leastW, mostW);
    c.threshold = limitAround(rng, leastP, mostP);
    c.viaSetters = rng() & 1;
    SCOPED_TRACE("seed " + std::to_string(seed) + " draw " + std::to_string(k));
    checkTwinsieve(c);
    checkCuts(c);
    if (::testing::Test::HasFailure()) return;
  }
}

// One unit beyond the limit, in either array and with either sign, and the
// most negative weight, whose negation has no 64-bit value.
TEST(NumericLimitsDeathTest, BeyondTheLimitEndsTheProcess) {
  struct Beyond {
    std::vector<ll> w, p;
  } cases[] = {
      {{-L, 1}, {1, 1}},
      {{L, 1}, {0, 1}},
      {{1, 2}, {L, -1}},
      {{L / 2, -(L / 2) - 1}, {0, 0}},
      {{LLONG_MIN}, {0}},
      {{0}, {LLONG_MIN}},
  };
  for (const Beyond& c : cases) {
    const ll n = static_cast<ll>(c.w.size());
    EXPECT_EXIT({ Twinsieve ts(n, c.w.data(), c.p.data(), 0, 0); }, testing::ExitedWithCode(231),
                "Initialize -> Weights or profits beyond the numeric limits!");
    EXPECT_EXIT({ KPSUB s(n, c.w.data(), c.p.data(), 0, 0, 0); }, testing::ExitedWithCode(231),
                "Initialize -> Weights or profits beyond the numeric limits!");
  }
}

}  // namespace
