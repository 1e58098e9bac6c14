// test_twinsieve.cpp - the twin-subproblem propagator: the bound check that
// stops filter before either subproblem filters, counts on entry, the codes the
// complement receives, the complement's limits, the applying mode and its
// refusal by the second update, and a randomized differential test of every
// operation against enumeration of all 0/1 completions and an LP by sorting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "kp/kp.h"
#include "twinsieve/twinsieve.h"

namespace {

const unsigned char FREE = 255;
const double INF = std::numeric_limits<double>::infinity();

// State of the caller's variable x of an item as a subproblem holds it.
unsigned char xState(const KPSUB* sub, long long item) {
  const unsigned char y = sub->fixState[sub->positionOf[item]];
  if (y == FREE || !sub->complemented[item]) return y;
  return static_cast<unsigned char>(1 - y);
}

unsigned char opposite(unsigned char x) {
  return x == FREE ? FREE : static_cast<unsigned char>(1 - x);
}

// The invariant between the two sides: mirrored fixings and complemented limits.
void expectInStep(const Twinsieve& ts, long long n) {
  for (long long i = 0; i < n; ++i)
    ASSERT_EQ(xState(ts.complementSub, i), opposite(xState(ts.primarySub, i))) << "item " << i;
  EXPECT_EQ(ts.complementSub->capacity, ts.totalProfit - ts.profitThreshold);
  EXPECT_EQ(ts.complementSub->threshold, ts.totalWeight - ts.capacity);
  EXPECT_EQ(ts.primarySub->capacity, ts.capacity);
  EXPECT_EQ(ts.primarySub->threshold, ts.profitThreshold);
}

// max c.x subject to a.x <= b, 0 <= x <= 1, x fixed where fix says so; by
// complementing items of negative a and taking the rest by decreasing c/a.
double lpMax(const std::vector<long long>& a, const std::vector<long long>& c, long long b,
             const std::vector<unsigned char>& fix) {
  double value = 0.0;
  long long room = b;
  struct Piece {
    long long c, a;
  };
  std::vector<Piece> pieces;
  for (size_t i = 0; i < a.size(); ++i) {
    if (fix[i] != FREE) {
      room -= a[i] * fix[i];
      value += static_cast<double>(c[i] * fix[i]);
    } else if (a[i] < 0) {  // start from x = 1; y = 1 - x has weight -a, profit -c
      room -= a[i];
      value += static_cast<double>(c[i]);
      pieces.push_back({-c[i], -a[i]});
    } else {
      pieces.push_back({c[i], a[i]});
    }
  }
  if (room < 0) return -INF;
  std::vector<Piece> useful;
  for (const Piece& q : pieces) {
    if (q.c <= 0) continue;
    if (q.a == 0)
      value += static_cast<double>(q.c);
    else
      useful.push_back(q);
  }
  std::sort(useful.begin(), useful.end(), [](const Piece& l, const Piece& r) {
    return static_cast<double>(l.c) / l.a > static_cast<double>(r.c) / r.a;
  });
  double left = static_cast<double>(room);
  for (const Piece& q : useful) {
    if (static_cast<double>(q.a) <= left) {
      value += static_cast<double>(q.c);
      left -= static_cast<double>(q.a);
    } else {
      value += left * static_cast<double>(q.c) / static_cast<double>(q.a);
      break;
    }
  }
  return value;
}

void expectClose(double expected, double actual, const std::string& what) {
  if (std::isinf(expected)) {
    EXPECT_EQ(expected, actual) << what;
  } else {
    EXPECT_NEAR(expected, actual, 1e-6 * (1.0 + std::fabs(expected))) << what;
  }
}

struct Instance {
  std::vector<long long> w, p;
  long long capacity;
  long long threshold;
  long long n() const { return static_cast<long long>(w.size()); }
};

// Every 0/1 completion of the fixings with weight <= capacity and profit >= threshold.
std::vector<unsigned> feasibleCompletions(const Instance& in, long long capacity,
                                          long long threshold,
                                          const std::vector<unsigned char>& fix) {
  std::vector<unsigned> found;
  const long long n = in.n();
  for (unsigned mask = 0; mask < (1u << n); ++mask) {
    long long weight = 0, profit = 0;
    bool agrees = true;
    for (long long i = 0; i < n && agrees; ++i) {
      const unsigned char x = (mask >> i) & 1u;
      if (fix[i] != FREE && fix[i] != x) agrees = false;
      weight += in.w[i] * x;
      profit += in.p[i] * x;
    }
    if (agrees && weight <= capacity && profit >= threshold) found.push_back(mask);
  }
  return found;
}

// ---------------------------------------------------------------------------

TEST(TwinsieveFilter, ThresholdOutOfReachRunsNeitherFilter) {
  // Bound 7 (all three items fit), threshold 8.
  long long w[] = {1, 2, 3};
  long long p[] = {1, 2, 4};
  Twinsieve ts(3, w, p, 10, 8);
  long long ones[8] = {70, 71, 72, 73, 74, 75, 76, 77};
  long long zeros[8] = {80, 81, 82, 83, 84, 85, 86, 87};
  long long onesCount = 2, zerosCount = 1;
  ts.examinedCount = 12345;
  EXPECT_EQ(ts.filter(ones, zeros, onesCount, zerosCount, 1), -1);
  EXPECT_EQ(ts.filter(ones, zeros, onesCount, zerosCount, 0), -1);
  EXPECT_EQ(onesCount, 2);
  EXPECT_EQ(zerosCount, 1);
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(ones[k], 70 + k);
    EXPECT_EQ(zeros[k], 80 + k);
  }
  EXPECT_EQ(ts.examinedCount, 12345);
  EXPECT_EQ(ts.primarySub->examinedCount, 0);
  EXPECT_EQ(ts.complementSub->examinedCount, 0);
  // The complement's bound was not even asked for, nor a stop handed over.
  EXPECT_FALSE(ts.complementSub->boundValid);
  EXPECT_EQ(ts.primarySub->filterStop, -1);
  EXPECT_EQ(ts.complementSub->filterStop, -1);
  EXPECT_DOUBLE_EQ(ts.getUpperBoundProfit(), 7.0);
  // Nothing was fixed.
  for (long long i = 0; i < 3; ++i) EXPECT_EQ(xState(ts.primarySub, i), FREE);
  // One unit lower the threshold is in reach again.
  ts.setNewThreshold(7);
  onesCount = zerosCount = 0;
  EXPECT_GE(ts.filter(ones, zeros, onesCount, zerosCount, 1), 0);
}

TEST(TwinsieveFilter, CountsOnEntryAreKeptAndCounted) {
  // A fresh filter call and one with entries already in both arrays must find
  // the same new entries; the higher thresholds make the filters list some.
  long long w[] = {3, 2, 4, 1, 0};
  long long p[] = {5, 3, 4, 1, -2};
  for (long long threshold : {0LL, 8LL, 11LL, 12LL}) {
    SCOPED_TRACE("threshold " + std::to_string(threshold));
    Twinsieve fresh(5, w, p, 9, threshold);
    Twinsieve shifted(5, w, p, 9, threshold);
    long long ones0[16], zeros0[16], ones1[16], zeros1[16];
    long long o0 = 0, z0 = 0;
    const long long r0 = fresh.filter(ones0, zeros0, o0, z0, 1);
    ASSERT_GE(r0, 0);
    EXPECT_EQ(r0, o0 + z0);
    long long o1 = 3, z1 = 2;
    for (int k = 0; k < 16; ++k) ones1[k] = zeros1[k] = -7;
    const long long r1 = shifted.filter(ones1, zeros1, o1, z1, 1);
    EXPECT_EQ(r1, o1 + z1);  // old entries counted too
    EXPECT_EQ(r1, r0 + 5);
    ASSERT_EQ(o1 - 3, o0);
    ASSERT_EQ(z1 - 2, z0);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(ones1[k], -7);
    for (int k = 0; k < 2; ++k) EXPECT_EQ(zeros1[k], -7);
    for (long long k = 0; k < o0; ++k) EXPECT_EQ(ones1[3 + k], ones0[k]);
    for (long long k = 0; k < z0; ++k) EXPECT_EQ(zeros1[2 + k], zeros0[k]);
    EXPECT_EQ(shifted.examinedCount,
              shifted.primarySub->examinedCount + shifted.complementSub->examinedCount);
    EXPECT_EQ(fresh.examinedCount, shifted.examinedCount);
    // Applying mode: old entries are not applied, new ones are.
    long long o2 = 3, z2 = 2;
    long long ones2[16] = {0, 1, 2}, zeros2[16] = {3, 4};
    Twinsieve applying(5, w, p, 9, threshold);
    EXPECT_EQ(applying.filter(ones2, zeros2, o2, z2, 0), r1);
    std::vector<unsigned char> expected(5, FREE);
    for (long long k = 0; k < o0; ++k) expected[ones0[k]] = 1;
    for (long long k = 0; k < z0; ++k) expected[zeros0[k]] = 0;
    for (long long i = 0; i < 5; ++i) EXPECT_EQ(xState(applying.primarySub, i), expected[i]);
    expectInStep(applying, 5);
  }
}

TEST(TwinsieveUpdate, ComplementGetsTranslatedCodes) {
  // Item 1 is complemented in the primary (negative weight), item 2 in the
  // complement (negative profit): the translation must not depend on that.
  long long w[] = {4, -3, 5, 0};
  long long p[] = {2, 6, -1, 3};
  struct Row {
    unsigned char code;
    unsigned char primary;     // x in the primary afterwards
    unsigned char complement;  // x in the complement afterwards
  };
  const Row rows[] = {{0, 0, 1}, {1, 1, 0}, {255, FREE, FREE}};
  for (const Row& row : rows) {
    for (long long item = 0; item < 4; ++item) {
      SCOPED_TRACE("code " + std::to_string(row.code) + " item " + std::to_string(item));
      Twinsieve ts(4, w, p, 6, 1);
      // From each starting state: free, fixed to 0, fixed to 1.
      for (unsigned char start : {FREE, (unsigned char)0, (unsigned char)1}) {
        ASSERT_TRUE(ts.update(&item, 1, &start, 0));
        ASSERT_TRUE(ts.update(&item, 1, &row.code, 0));
        EXPECT_EQ(xState(ts.primarySub, item), row.primary);
        EXPECT_EQ(xState(ts.complementSub, item), row.complement);
        expectInStep(ts, 4);
      }
    }
  }
  // Three items in one request: 0, 1, 255.
  Twinsieve ts(4, w, p, 6, 1);
  long long items[] = {0, 1, 2};
  unsigned char fixCodes[] = {1, 1, 1};
  ASSERT_TRUE(ts.update(items, 3, fixCodes, 0));
  unsigned char codes[] = {0, 1, 255};
  ASSERT_TRUE(ts.update(items, 3, codes, 0));
  EXPECT_EQ(xState(ts.primarySub, 0), 0);
  EXPECT_EQ(xState(ts.primarySub, 1), 1);
  EXPECT_EQ(xState(ts.primarySub, 2), FREE);
  EXPECT_EQ(xState(ts.complementSub, 0), 1);
  EXPECT_EQ(xState(ts.complementSub, 1), 0);
  EXPECT_EQ(xState(ts.complementSub, 2), FREE);
}

TEST(TwinsieveUpdate, AnyOtherCodeReachesTheComplementAsRelease) {
  // Codes other than 0, 1 and 255 are outside the primary's contract, so only
  // the complement is looked at here: it must see a release.
  long long w[] = {4, 3, 5};
  long long p[] = {2, 6, 1};
  for (int code : {2, 3, 7, 100, 128, 254}) {
    SCOPED_TRACE("code " + std::to_string(code));
    Twinsieve ts(3, w, p, 6, 1);
    long long item = 1;
    unsigned char one = 1;
    ASSERT_TRUE(ts.update(&item, 1, &one, 0));
    ASSERT_EQ(xState(ts.complementSub, 1), 0);
    const unsigned char odd = static_cast<unsigned char>(code);
    ts.update(&item, 1, &odd, 0);
    EXPECT_EQ(xState(ts.complementSub, 1), FREE);
    EXPECT_EQ(ts.complementSub->freeWeight[ts.complementSub->positionOf[1]], 6);
  }
}

TEST(TwinsieveUpdate, EmptyRequestIsAccepted) {
  long long w[] = {4, -3, 5};
  long long p[] = {2, 6, -1};
  Twinsieve ts(3, w, p, 6, 1);
  ts.getUpperBoundProfit();
  ts.getLowerBoundWeight();
  ASSERT_TRUE(ts.primarySub->boundValid);
  ASSERT_TRUE(ts.complementSub->boundValid);
  for (unsigned char diving : {(unsigned char)0, (unsigned char)1}) {
    EXPECT_TRUE(ts.update(nullptr, 0, nullptr, diving));
    // An empty request changes nothing, not even the cached bounds.
    EXPECT_TRUE(ts.primarySub->boundValid);
    EXPECT_TRUE(ts.complementSub->boundValid);
  }
}

TEST(TwinsieveUpdate, DivingRefusalLeavesBothSides) {
  long long w[] = {4, -3, 5};
  long long p[] = {2, 6, -1};
  Twinsieve ts(3, w, p, 6, 1);
  long long items[] = {0, 1};
  unsigned char fix[] = {1, 0};
  ASSERT_TRUE(ts.update(items, 2, fix, 1));
  long long other[] = {2, 1};
  unsigned char codes[] = {0, 1};  // item 1 from 0 to 1: refused
  EXPECT_FALSE(ts.update(other, 2, codes, 1));
  EXPECT_EQ(xState(ts.primarySub, 2), FREE);  // the whole request refused
  EXPECT_EQ(xState(ts.primarySub, 1), 0);
  expectInStep(ts, 3);
  // The same request without diving moves item 1 to 1 directly.
  EXPECT_TRUE(ts.update(other, 2, codes, 0));
  EXPECT_EQ(xState(ts.primarySub, 2), 0);
  EXPECT_EQ(xState(ts.primarySub, 1), 1);
  expectInStep(ts, 3);
}

TEST(TwinsieveLimits, ComplementLimitsFollowTotalsTakenAtConstruction) {
  struct Case {
    std::vector<long long> w, p;
    long long capacity, threshold;
  };
  const Case cases[] = {
      {{4, 3, 5}, {2, 6, 1}, 6, 1},
      {{-4, 3, 0, -2}, {2, -6, 1, 0}, -3, -5},
      {{0, 0}, {0, 0}, 0, 0},
      {{7}, {-9}, 100, -50},
      {{}, {}, 5, 2},
  };
  for (const Case& c : cases) {
    const long long n = static_cast<long long>(c.w.size());
    long long W = 0, P = 0;
    for (long long i = 0; i < n; ++i) {
      W += c.w[i];
      P += c.p[i];
    }
    SCOPED_TRACE("n " + std::to_string(n) + " W " + std::to_string(W) + " P " +
                 std::to_string(P));
    Twinsieve ts(n, c.w.data(), c.p.data(), c.capacity, c.threshold);
    EXPECT_EQ(ts.totalWeight, W);
    EXPECT_EQ(ts.totalProfit, P);
    EXPECT_EQ(ts.getTotalWeight(), W);
    EXPECT_EQ(ts.getTotalProfit(), P);
    EXPECT_EQ(ts.numberOfItems, n);
    EXPECT_EQ(ts.examinedCount, 0);
    EXPECT_EQ(ts.complementSub->capacity, P - c.threshold);
    EXPECT_EQ(ts.complementSub->threshold, W - c.capacity);
    EXPECT_EQ(ts.primarySub->capacity, c.capacity);
    EXPECT_EQ(ts.primarySub->threshold, c.threshold);
    EXPECT_EQ(ts.primarySub->complementSide, 0);
    EXPECT_NE(ts.complementSub->complementSide, 0);
    expectInStep(ts, n);
    // Fix every item to 1 first: the primary's totals now leave out the fixed
    // items, the limits must still come from the totals of construction.
    std::vector<long long> items(n);
    std::vector<unsigned char> ones(n, 1);
    for (long long i = 0; i < n; ++i) items[i] = i;
    ASSERT_TRUE(ts.update(items.data(), n, ones.data(), 0));
    ts.setNewThreshold(c.threshold + 3);
    EXPECT_EQ(ts.profitThreshold, c.threshold + 3);
    EXPECT_EQ(ts.complementSub->capacity, P - (c.threshold + 3));
    ts.setNewCapacity(c.capacity - 2);
    EXPECT_EQ(ts.capacity, c.capacity - 2);
    EXPECT_EQ(ts.complementSub->threshold, W - (c.capacity - 2));
    EXPECT_EQ(ts.totalWeight, W);
    EXPECT_EQ(ts.totalProfit, P);
    expectInStep(ts, n);
  }
}

// One random state of the propagator, reached by random requests and limit
// changes, with a model of the caller's fixings.
struct RandomState {
  Instance in;
  std::vector<unsigned char> fix;
};

Instance randomInstance(std::mt19937& rng, long long maxItems) {
  std::uniform_int_distribution<long long> count(0, maxItems);
  std::uniform_int_distribution<int> value(-6, 6);
  std::uniform_int_distribution<int> coin(0, 3);
  Instance in;
  const long long n = count(rng);
  for (long long i = 0; i < n; ++i) {
    in.w.push_back(coin(rng) == 0 ? 0 : value(rng));
    in.p.push_back(coin(rng) == 0 ? 0 : value(rng));
  }
  std::uniform_int_distribution<long long> lim(-8, 14);
  in.capacity = lim(rng);
  in.threshold = lim(rng);
  return in;
}

void applyRandomRequest(std::mt19937& rng, Twinsieve& a, Twinsieve& b, long long n,
                        std::vector<unsigned char>& fix) {
  if (n == 0) return;
  std::uniform_int_distribution<long long> len(1, n + 1);
  std::uniform_int_distribution<long long> pick(0, n - 1);
  std::uniform_int_distribution<int> codePick(0, 2);
  std::vector<long long> items;
  std::vector<unsigned char> codes;
  const long long k = len(rng);
  for (long long e = 0; e < k; ++e) {
    const long long item = pick(rng);
    const int c = codePick(rng);
    const unsigned char code = c == 2 ? FREE : static_cast<unsigned char>(c);
    items.push_back(item);
    codes.push_back(code);
    fix[item] = code;  // entries are applied in order; the last one wins
  }
  ASSERT_TRUE(a.update(items.data(), k, codes.data(), 0));
  ASSERT_TRUE(b.update(items.data(), k, codes.data(), 0));
}

TEST(TwinsieveRandom, AgainstEnumerationAndLp) {
  std::mt19937 rng(20261218);
  long long states = 0, refusedBySecond = 0, refusedByFirst = 0, cut = 0, listed = 0;
  for (int instance = 0; instance < 6000; ++instance) {
    const Instance in = randomInstance(rng, 10);
    const long long n = in.n();
    Twinsieve ts(n, in.w.data(), in.p.data(), in.capacity, in.threshold);
    Twinsieve twin(n, in.w.data(), in.p.data(), in.capacity, in.threshold);
    std::vector<unsigned char> fix(n, FREE);
    long long capacity = in.capacity, threshold = in.threshold;
    for (int step = 0; step < 8; ++step, ++states) {
      SCOPED_TRACE("instance " + std::to_string(instance) + " step " + std::to_string(step));
      std::uniform_int_distribution<int> action(0, 5);
      const int a = action(rng);
      if (a == 0) {
        // Near the profit bound most often, where the filters find the most.
        const double bound = lpMax(in.w, in.p, capacity, fix);
        if (std::isfinite(bound) && std::uniform_int_distribution<int>(0, 2)(rng) > 0)
          threshold = static_cast<long long>(std::floor(bound)) -
                      std::uniform_int_distribution<int>(0, 2)(rng);
        else
          threshold += std::uniform_int_distribution<int>(-3, 3)(rng);
        ts.setNewThreshold(threshold);
        twin.setNewThreshold(threshold);
      } else if (a == 1) {
        capacity += std::uniform_int_distribution<int>(-3, 3)(rng);
        ts.setNewCapacity(capacity);
        twin.setNewCapacity(capacity);
      } else {
        applyRandomRequest(rng, ts, twin, n, fix);
      }
      for (long long i = 0; i < n; ++i) ASSERT_EQ(xState(ts.primarySub, i), fix[i]);
      expectInStep(ts, n);

      // Bounds against the LP of the constraint itself.
      const double ub = lpMax(in.w, in.p, capacity, fix);
      expectClose(ub, ts.getUpperBoundProfit(), "profit bound");
      std::vector<long long> negW(n), negP(n);
      for (long long i = 0; i < n; ++i) {
        negW[i] = -in.w[i];
        negP[i] = -in.p[i];
      }
      expectClose(-lpMax(negP, negW, -threshold, fix), ts.getLowerBoundWeight(),
                  "weight bound");

      // Report-only filter: sound against every completion.
      std::vector<long long> ones(2 * n + 1), zeros(2 * n + 1);
      long long onesCount = 0, zerosCount = 0;
      const long long r = ts.filter(ones.data(), zeros.data(), onesCount, zerosCount, 1);
      for (long long i = 0; i < n; ++i) ASSERT_EQ(xState(ts.primarySub, i), fix[i]);
      const std::vector<unsigned> completions =
          feasibleCompletions(in, capacity, threshold, fix);
      if (static_cast<double>(threshold) > ub + 1e-6) {
        EXPECT_EQ(r, -1);
      } else if (static_cast<double>(threshold) < ub - 1e-6) {
        EXPECT_NE(r, -1);
      }
      if (r == -1) {
        ++cut;
        EXPECT_TRUE(completions.empty()) << "threshold " << threshold << " cut a solution";
        continue;
      }
      EXPECT_EQ(r, onesCount + zerosCount);
      EXPECT_LE(onesCount + zerosCount, 2 * n);
      EXPECT_EQ(ts.examinedCount,
                ts.primarySub->examinedCount + ts.complementSub->examinedCount);
      listed += r;
      for (unsigned mask : completions) {
        for (long long k = 0; k < onesCount; ++k)
          EXPECT_EQ((mask >> ones[k]) & 1u, 1u)
              << "item " << ones[k] << " listed as 1 but 0 in completion " << mask;
        for (long long k = 0; k < zerosCount; ++k)
          EXPECT_EQ((mask >> zeros[k]) & 1u, 0u)
              << "item " << zeros[k] << " listed as 0 but 1 in completion " << mask;
      }

      // Applying mode on the twin: the ones first, then the zeros, each as a
      // diving request judged against the fixings in force before it.
      std::vector<unsigned char> expected = fix;
      long long expectedResult = r;
      bool firstRefused = false, secondRefused = false;
      for (long long k = 0; k < onesCount; ++k)
        if (fix[ones[k]] == 0) firstRefused = true;
      if (!firstRefused) {
        for (long long k = 0; k < onesCount; ++k) expected[ones[k]] = 1;
        const std::vector<unsigned char> afterOnes = expected;
        for (long long k = 0; k < zerosCount; ++k)
          if (afterOnes[zeros[k]] == 1) secondRefused = true;
        if (!secondRefused)
          for (long long k = 0; k < zerosCount; ++k) expected[zeros[k]] = 0;
      }
      if (firstRefused || secondRefused) expectedResult = -1;
      refusedByFirst += firstRefused;
      refusedBySecond += secondRefused;
      std::vector<long long> ones2(2 * n + 1), zeros2(2 * n + 1);
      long long o2 = 0, z2 = 0;
      EXPECT_EQ(twin.filter(ones2.data(), zeros2.data(), o2, z2, 0), expectedResult);
      EXPECT_EQ(o2, onesCount);
      EXPECT_EQ(z2, zerosCount);
      for (long long i = 0; i < n; ++i)
        ASSERT_EQ(xState(twin.primarySub, i), expected[i]) << "item " << i;
      expectInStep(twin, n);
      // Bring the twin back to the model's fixings.
      std::vector<long long> all(n);
      for (long long i = 0; i < n; ++i) all[i] = i;
      ASSERT_TRUE(twin.update(all.data(), n, fix.data(), 0));
    }
  }
  std::printf("states %lld, filter cut %lld, entries listed %lld, applying refused by the "
              "first update %lld, by the second %lld\n",
              states, cut, listed, refusedByFirst, refusedBySecond);
  EXPECT_GT(cut, 0);
  EXPECT_GT(listed, 0);
  EXPECT_GT(refusedBySecond, 0);
}

}  // namespace
