// test_twinsieve_reduced.cpp - ReducedTwinsieve against a plain Twinsieve:
// the two over the same instance take the same search-like request sequences
// (fixings, releases of the latest or of any fixing, diving requests with
// contradictions, filters that report or apply, threshold and capacity
// changes out to the ends of the long long range), the reduced one with the
// knobs lowered so that it reduces often, ends when the search backtracks
// above the reduction and reduces again, and has its mode switched off and on
// by turns; every answer is compared: return values, the listings as sets,
// both bounds and their exact forms, the totals; whenever the reduced object
// is not reduced, the Twinsieve inside it holds the plain one's record. Also
// the subproblem handed its items in an order against the one that sorts them.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "kp/kp.h"
#include "kp/kp_paths.h"
#include "record_check.h"
#include "twinsieve/twinsieve.h"
#include "twinsieve/twinsieve_reduced.h"

namespace {

using ll = long long;

struct Instance {
  std::vector<ll> w, p;
  ll capacity = 0, threshold = 0;
};

// Small values with many ties (equal items, one shared efficiency), values
// near 10^9, 2^40 and 2^55 (as many as the numeric limits allow for n, so
// that the offsets and the exact forms work near them); one instance in three
// also has weightless items,
// items of profit 0 and signed items (the mode does not reduce an instance
// whose complement has non-positive items, but it must answer alike).
Instance randomInstance(std::mt19937_64& rng, ll n) {
  Instance in;
  const int kind = static_cast<int>(rng() % 5);
  const ll R = kind == 1   ? 1000000000
               : kind == 2 ? (1LL << 40)
               : kind == 3 ? 8
               : kind == 4 ? std::min<ll>(1LL << 55, (1LL << 59) / std::max<ll>(n, 1))
                           : 100;
  const bool special = rng() % 3 == 0;
  for (ll i = 0; i < n; ++i) {
    ll w = static_cast<ll>(rng() % static_cast<std::uint64_t>(R)) + 1;
    ll p = static_cast<ll>(rng() % static_cast<std::uint64_t>(R)) + 1;
    switch (rng() % 12) {
      case 0: if (special) w = 0; break;
      case 1: p = 3 * w; break;
      case 2: if (special) w = -w; break;
      case 3: if (special) p = -p; break;
      case 4: if (special) p = 0; break;
      case 5:
        if (i > 0) {
          w = in.w[static_cast<size_t>(i - 1)];
          p = in.p[static_cast<size_t>(i - 1)];
        }
        break;
      case 6: if (special) { w = -w; p = -p; } break;
      default: break;
    }
    in.w.push_back(w);
    in.p.push_back(p);
  }
  ll sw = 0, sp = 0;
  for (ll i = 0; i < n; ++i) sw += std::max<ll>(0, in.w[static_cast<size_t>(i)]), sp += std::max<ll>(0, in.p[static_cast<size_t>(i)]);
  in.capacity = sw / 2;
  in.threshold = sp / 2;
  return in;
}

// A limit near the given one, now and then one at or beyond the ends of the
// range the sums reach.
ll nearby(std::mt19937_64& rng, ll value, ll spread) {
  switch (rng() % 16) {
    case 0: return LLONG_MAX;
    case 1: return LLONG_MIN;
    case 2: return (1LL << 62) + static_cast<ll>(rng() % 5);
    case 3: return -(1LL << 62) - static_cast<ll>(rng() % 5);
    default: return value + static_cast<ll>(rng() % static_cast<std::uint64_t>(2 * spread + 1)) - spread;
  }
}

std::vector<ll> sortedPrefix(std::vector<ll> v, ll count) {
  v.resize(static_cast<size_t>(count));
  std::sort(v.begin(), v.end());
  return v;
}

// The doubles of the two modes sum the same integers in other groupings:
// they agree while every sum is below 2^53.
bool doublesExact(const Instance& in) {
  ll sw = 0, sp = 0;
  for (size_t i = 0; i < in.w.size(); ++i) {
    sw += in.w[i] < 0 ? -in.w[i] : in.w[i];
    sp += in.p[i] < 0 ? -in.p[i] : in.p[i];
  }
  return sw < (1LL << 53) && sp < (1LL << 53);
}

void expectSameAnswers(Twinsieve& plain, ReducedTwinsieve& reduced, bool compareDoubles) {
  const Twinsieve& whole = reduced.getWhole();
  ASSERT_EQ(plain.capacity, whole.capacity);
  ASSERT_EQ(plain.profitThreshold, whole.profitThreshold);
  ASSERT_EQ(plain.getUpperBoundProfitFloor(), reduced.getUpperBoundProfitFloor());
  ASSERT_EQ(plain.getLowerBoundWeightCeil(), reduced.getLowerBoundWeightCeil());
  ASSERT_EQ(plain.upperBoundProfit(), reduced.upperBoundProfit());
  if (compareDoubles) {
    ASSERT_EQ(plain.getUpperBoundProfit(), reduced.getUpperBoundProfit());
    ASSERT_EQ(plain.getLowerBoundWeight(), reduced.getLowerBoundWeight());
  }
  ASSERT_EQ(plain.getTotalWeight(), reduced.getTotalWeight());
  ASSERT_EQ(plain.getTotalProfit(), reduced.getTotalProfit());
  if (!reduced.isReduced()) {
    ASSERT_EQ(plain.primarySub->threshold, whole.primarySub->threshold);
    ASSERT_EQ(plain.complementSub->capacity, whole.complementSub->capacity);
    expectSameRecord(*plain.primarySub, *whole.primarySub);
    expectSameRecord(*plain.complementSub, *whole.complementSub);
  }
}

// Sets the reduced mode's knobs for the objects of one test.
class ReduceKnobs {
 public:
  ReduceKnobs(ll minimum, ll share)
      : minimum_(kppaths::reduceMinimumItems), share_(kppaths::reduceFreeShare) {
    kppaths::reduceMinimumItems = minimum;
    kppaths::reduceFreeShare = share;
  }
  ~ReduceKnobs() {
    kppaths::reduceMinimumItems = minimum_;
    kppaths::reduceFreeShare = share_;
  }
  ReduceKnobs(const ReduceKnobs&) = delete;
  ReduceKnobs& operator=(const ReduceKnobs&) = delete;

 private:
  ll minimum_, share_;
};

struct Counts {
  ll reductions = 0, ends = 0;
};

// One search-like run: levels of fixings on a stack, each released as a
// whole (the latest mostly); the reduced object is compared after each step.
void driveBoth(const Instance& in, int steps, std::mt19937_64& rng, Counts& counts) {
  const ll n = static_cast<ll>(in.w.size());
  Twinsieve plain(n, in.w.data(), in.p.data(), in.capacity, in.threshold);
  ReducedTwinsieve reduced(n, in.w.data(), in.p.data(), in.capacity, in.threshold);
  const bool exactDoubles = doublesExact(in);
  std::vector<std::vector<ll>> levels;
  std::vector<ll> o1(static_cast<size_t>(2 * n) + 2), z1(o1.size()), o2(o1.size()), z2(o1.size());
  auto freeItems = [&] {
    std::vector<ll> v;
    for (ll i = 0; i < n; ++i)
      if (plain.primarySub->fixState[plain.primarySub->positionOf[i]] == 255) v.push_back(i);
    return v;
  };
  auto fixedItems = [&] {
    std::vector<ll> v;
    for (ll i = 0; i < n; ++i)
      if (plain.primarySub->fixState[plain.primarySub->positionOf[i]] != 255) v.push_back(i);
    return v;
  };
  // The caller's x of a fixed item.
  auto valueOf = [&](ll item) {
    const unsigned char y = plain.primarySub->fixState[plain.primarySub->positionOf[item]];
    return plain.primarySub->complemented[item] ? static_cast<unsigned char>(1 - y) : y;
  };
  auto both = [&](const std::vector<ll>& items, const std::vector<unsigned char>& codes,
                  unsigned char diving) {
    const ll count = static_cast<ll>(items.size());
    const bool a = plain.update(items.data(), count, codes.data(), diving);
    const bool b = reduced.update(items.data(), count, codes.data(), diving);
    ASSERT_EQ(a, b);
  };
  for (int step = 0; step < steps; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const bool wasReduced = reduced.isReduced();
    const ll r = static_cast<ll>(rng() % 100);
    if (r < 30) {
      // Fix a few free items (or, one time in six, most of them), with now
      // and then an entry that repeats a fixing in force.
      std::vector<ll> free = freeItems();
      std::shuffle(free.begin(), free.end(), rng);
      const ll k = rng() % 6 == 0 ? static_cast<ll>(free.size()) * 7 / 8
                                  : std::min<ll>(static_cast<ll>(free.size()), 1 + static_cast<ll>(rng() % 4));
      std::vector<ll> items(free.begin(), free.begin() + k);
      std::vector<unsigned char> codes;
      for (ll e = 0; e < k; ++e) codes.push_back(static_cast<unsigned char>(rng() % 2));
      const std::vector<ll> fixed = fixedItems();
      if (!fixed.empty() && rng() % 3 == 0) {
        const ll item = fixed[rng() % fixed.size()];
        const unsigned char x = valueOf(item);
        items.push_back(item);
        codes.push_back(x);
      }
      if (!items.empty() && rng() % 5 == 0) {  // an item named twice
        items.push_back(items.front());
        codes.push_back(codes.front());
      }
      if (!fixed.empty() && rng() % 8 == 0) {
        // A fixed item named with its value and then with the other one.
        const ll item = fixed[rng() % fixed.size()];
        const unsigned char x = valueOf(item);
        items.push_back(item);
        codes.push_back(x);
        items.push_back(item);
        codes.push_back(static_cast<unsigned char>(1 - x));
      }
      both(items, codes, static_cast<unsigned char>(rng() % 2));
      levels.push_back(items);
    } else if (r < 50 && !levels.empty()) {
      // Release a level: the latest, or one time in four any of them.
      const size_t l = rng() % 4 == 0 ? rng() % levels.size() : levels.size() - 1;
      std::vector<ll> items = levels[l];
      levels.erase(levels.begin() + static_cast<long>(l));
      both(items, std::vector<unsigned char>(items.size(), 255), 0);
    } else if (r < 58) {
      // A diving request that contradicts a fixing in force (refused), or
      // one on a free item (accepted).
      const std::vector<ll> fixed = fixedItems();
      if (fixed.empty()) continue;
      const ll item = fixed[rng() % fixed.size()];
      const unsigned char x = valueOf(item);
      std::vector<ll> items{item};
      std::vector<unsigned char> codes{static_cast<unsigned char>(1 - x)};
      const std::vector<ll> free = freeItems();
      if (!free.empty() && rng() % 2 == 0) {
        items.insert(items.begin(), free[rng() % free.size()]);
        codes.insert(codes.begin(), static_cast<unsigned char>(rng() % 2));
      }
      both(items, codes, 1);
    } else if (r < 64) {
      const ll t = nearby(rng, in.threshold, 20);
      plain.setNewThreshold(t);
      reduced.setNewThreshold(t);
    } else if (r < 69) {
      const ll c = nearby(rng, in.capacity, 20);
      plain.setNewCapacity(c);
      reduced.setNewCapacity(c);
    } else if (r < 72) {
      reduced.setReducedMode(!reduced.reducedModeOn());
    } else {
      // A node: filter, reporting or applying.
      const unsigned char reportOnly = static_cast<unsigned char>(rng() % 2);
      ll oc1 = static_cast<ll>(rng() % 2), zc1 = static_cast<ll>(rng() % 2);
      ll oc2 = oc1, zc2 = zc1;  // counts on entry are kept
      o1[0] = o2[0] = z1[0] = z2[0] = -7;
      const ll a = plain.filter(o1.data(), z1.data(), oc1, zc1, reportOnly);
      const ll b = reduced.filter(o2.data(), z2.data(), oc2, zc2, reportOnly);
      ASSERT_EQ(a, b);
      ASSERT_EQ(oc1, oc2);
      ASSERT_EQ(zc1, zc2);
      ASSERT_EQ(sortedPrefix(o1, oc1), sortedPrefix(o2, oc2));
      ASSERT_EQ(sortedPrefix(z1, zc1), sortedPrefix(z2, zc2));
      if (!reportOnly) {
        // What the filter fixed belongs to the latest level.
        std::vector<ll> applied;
        for (ll k = 0; k < oc1; ++k) applied.push_back(o1[static_cast<size_t>(k)]);
        for (ll k = 0; k < zc1; ++k) applied.push_back(z1[static_cast<size_t>(k)]);
        std::vector<ll> mine;
        for (ll item : applied)
          if (item >= 0 && item < n) mine.push_back(item);
        if (levels.empty()) levels.emplace_back();
        levels.back().insert(levels.back().end(), mine.begin(), mine.end());
      }
    }
    if (!wasReduced && reduced.isReduced()) ++counts.reductions;
    if (wasReduced && !reduced.isReduced()) ++counts.ends;
    expectSameAnswers(plain, reduced, exactDoubles);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(TwinsieveReduced, SameAnswersAsTheDefaultMode) {
  Counts counts;
  for (std::uint64_t seed = 1; seed <= 1000; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 rng(seed * 7877);
    const ll sizes[] = {1, 2, 5, 16, 40, 100, 250};
    const ll n = sizes[rng() % 7];
    const Instance in = randomInstance(rng, n);
    // Reduce whenever at most n / share items are free.
    const ll shares[] = {1, 2, 4};
    const ReduceKnobs knobs(1, shares[rng() % 3]);
    driveBoth(in, 200, rng, counts);
    if (HasFatalFailure()) return;
  }
  // The runs reduced and ended often.
  EXPECT_GT(counts.reductions, 2500);
  EXPECT_GT(counts.ends, 2000);
}

// The default knobs on instances past the minimum: the reduction comes when
// most items are fixed.
TEST(TwinsieveReduced, SameAnswersWithTheDefaultKnobs) {
  Counts counts;
  for (std::uint64_t seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 rng(seed * 104729);
    const Instance in = randomInstance(rng, kppaths::reduceMinimumItems + 100);
    driveBoth(in, 150, rng, counts);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(counts.reductions, 0);
}

// Restarts: every dive starts from the same root fixings, so the twin built
// after them is kept when a dive ends and taken up again at the next restart,
// with the limits of that moment; now and then the root fixes one item the
// other way (the same items free, other limits for the twin) or one item
// more (other items free: a new twin). The dives fix, filter and release.
TEST(TwinsieveReduced, RestartsTakeUpTheKeptTwin) {
  for (std::uint64_t seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 rng(seed * 6007);
    const ll sizes[] = {16, 40, 100, 250};
    const ll n = sizes[rng() % 4];
    const Instance in = randomInstance(rng, n);
    const ll share = rng() % 2 == 0 ? 2 : 4;
    const ReduceKnobs knobs(1, share);
    Twinsieve plain(n, in.w.data(), in.p.data(), in.capacity, in.threshold);
    ReducedTwinsieve reduced(n, in.w.data(), in.p.data(), in.capacity, in.threshold);
    const bool exactDoubles = doublesExact(in);
    std::vector<ll> order(static_cast<size_t>(n));
    for (ll i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i;
    std::shuffle(order.begin(), order.end(), rng);
    const ll fixedAtRoot = n - n / share;
    const std::vector<ll> root(order.begin(), order.begin() + fixedAtRoot);
    std::vector<unsigned char> rootCodes;
    for (ll k = 0; k < fixedAtRoot; ++k) rootCodes.push_back(static_cast<unsigned char>(rng() % 2));
    std::vector<ll> o1(static_cast<size_t>(2 * n) + 2), z1(o1.size()), o2(o1.size()), z2(o1.size());
    auto both = [&](const std::vector<ll>& items, const std::vector<unsigned char>& codes) {
      const ll count = static_cast<ll>(items.size());
      ASSERT_EQ(plain.update(items.data(), count, codes.data(), 0),
                reduced.update(items.data(), count, codes.data(), 0));
      expectSameAnswers(plain, reduced, exactDoubles);
    };
    for (int restart = 0; restart < 6; ++restart) {
      SCOPED_TRACE("restart " + std::to_string(restart));
      std::vector<ll> items = root;
      std::vector<unsigned char> codes = rootCodes;
      const ll variant = static_cast<ll>(rng() % 6);
      if (variant == 0 && !codes.empty()) codes[rng() % codes.size()] ^= 1;
      if (variant == 1 && fixedAtRoot < n) {
        items.push_back(order[static_cast<size_t>(fixedAtRoot)]);
        codes.push_back(static_cast<unsigned char>(rng() % 2));
      }
      if (variant == 2) {
        const ll t = nearby(rng, in.threshold, 20);
        plain.setNewThreshold(t);
        reduced.setNewThreshold(t);
      }
      both(items, codes);
      if (HasFatalFailure()) return;
      std::vector<ll> dive = items;  // every fixing in force, in order
      for (int step = 0; step < 12; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        if (rng() % 2 == 0) {
          std::vector<ll> free;
          for (ll i = 0; i < n; ++i)
            if (plain.primarySub->fixState[plain.primarySub->positionOf[i]] == 255) free.push_back(i);
          if (free.empty()) break;
          const std::vector<ll> one{free[rng() % free.size()]};
          both(one, {static_cast<unsigned char>(rng() % 2)});
          dive.push_back(one.front());
        } else {
          const unsigned char reportOnly = static_cast<unsigned char>(rng() % 2);
          ll oc1 = 0, zc1 = 0, oc2 = 0, zc2 = 0;
          const ll a = plain.filter(o1.data(), z1.data(), oc1, zc1, reportOnly);
          ASSERT_EQ(a, reduced.filter(o2.data(), z2.data(), oc2, zc2, reportOnly));
          ASSERT_EQ(sortedPrefix(o1, oc1), sortedPrefix(o2, oc2));
          ASSERT_EQ(sortedPrefix(z1, zc1), sortedPrefix(z2, zc2));
          expectSameAnswers(plain, reduced, exactDoubles);
          if (!reportOnly) {
            dive.insert(dive.end(), o1.begin(), o1.begin() + oc1);
            dive.insert(dive.end(), z1.begin(), z1.begin() + zc1);
          }
          if (a < 0) break;
        }
        if (HasFatalFailure()) return;
      }
      // Back to the root state, the latest fixing first.
      const std::vector<ll> back(dive.rbegin(), dive.rend());
      both(back, std::vector<unsigned char>(back.size(), 255));
      if (HasFatalFailure()) return;
    }
  }
}

// A subproblem handed its items in an order (sorted, or shuffled so that it
// must sort them) against one that sorts them: the same order of values,
// and the same bounds and filter results after the same requests.
TEST(TwinsieveReduced, SubproblemTakesAGivenOrder) {
  for (std::uint64_t seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 rng(seed * 3571);
    const ll n = 1 + static_cast<ll>(rng() % 120);
    const Instance in = randomInstance(rng, n);
    const unsigned char side = static_cast<unsigned char>(seed & 1);
    KPSUB sorting(n, in.w.data(), in.p.data(), in.capacity, in.threshold, side);
    std::vector<ll> order(static_cast<size_t>(n));
    for (ll j = 0; j < n; ++j) order[static_cast<size_t>(j)] = j;
    if (seed % 2 == 0) {
      std::shuffle(order.begin(), order.end(), rng);
    } else {
      // The sorted order: positive positions from the front, the others from the back.
      for (ll j = 0; j < sorting.positiveCount; ++j) order[static_cast<size_t>(j)] = sorting.itemAt[j];
      for (ll j = sorting.positiveCount; j < n; ++j)
        order[static_cast<size_t>(j)] = sorting.itemAt[n - 1 - (j - sorting.positiveCount)];
    }
    KPSUB given(n, in.w.data(), in.p.data(), in.capacity, in.threshold, side, order.data());
    ASSERT_EQ(sorting.positiveCount, given.positiveCount);
    for (ll q = 0; q < n; ++q) {
      ASSERT_EQ(sorting.baseWeight[q], given.baseWeight[q]) << q;
      ASSERT_EQ(sorting.baseProfit[q], given.baseProfit[q]) << q;
      if (seed % 2 == 1) {
        ASSERT_EQ(sorting.itemAt[q], given.itemAt[q]) << q;
      }
    }
    for (int request = 0; request < 30; ++request) {
      const ll item = static_cast<ll>(rng() % static_cast<std::uint64_t>(n));
      const unsigned char code = static_cast<unsigned char>(rng() % 3 == 0 ? 255 : rng() % 2);
      ASSERT_TRUE(sorting.update(&item, 1, &code, 0));
      ASSERT_TRUE(given.update(&item, 1, &code, 0));
      ASSERT_EQ(sorting.upperBound(), given.upperBound());
      ASSERT_EQ(sorting.getUpperBoundFloor(), given.getUpperBoundFloor());
      ASSERT_EQ(sorting.boundBelowThreshold(), given.boundBelowThreshold());
      if (sorting.boundBelowThreshold()) continue;  // the filters' precondition
      std::vector<ll> o1(static_cast<size_t>(n)), z1(o1.size()), o2(o1.size()), z2(o1.size());
      ll oc1 = 0, zc1 = 0, oc2 = 0, zc2 = 0;
      ASSERT_EQ(sorting.filter(o1.data(), z1.data(), oc1, zc1), given.filter(o2.data(), z2.data(), oc2, zc2));
      ASSERT_EQ(sortedPrefix(o1, oc1), sortedPrefix(o2, oc2));
      ASSERT_EQ(sortedPrefix(z1, zc1), sortedPrefix(z2, zc2));
    }
  }
}

}  // namespace
