// test_kp_reference.cpp - the filter entry of a KPSUB (filter, setFilterStop,
// getStopItem) and the two probing checks filterOneStupid / filterZeroStupid:
// worked cases as tables, and a randomized test of the checks against forced
// sets computed by an independent LP oracle.
//
// Every list entry from the counts on that the code under test has not been
// given is -1, so that a check that reads an entry nobody wrote can never agree
// by accident; entries ahead of the counts may hold the very item looked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "kp/kp.h"

namespace {

const unsigned char FREE = 255;

// Everything a probing check must leave as it found it: fixings, free arrays,
// limits, sums, trees and the bound with its critical item. filterNode is left
// out: the bound's descent moves it and an all-fit bound does not put it back.
std::vector<double> stateOf(const KPSUB& s) {
  std::vector<double> r;
  auto add = [&](double v) { r.push_back(v); };
  for (long long v : {s.residualCapacity, s.residualThreshold, s.nonPositiveWeightSum,
                      s.nonPositiveProfitSum, s.fixedOneProfit, s.fixedComplementedProfit,
                      s.criticalPosition, s.criticalNode, s.profitBeforeCritical,
                      s.weightBeforeCritical, s.filterStop, s.examinedCount})
    add(static_cast<double>(v));
  add(s.lpBound);
  add(s.boundValid);
  add(s.boundIntegral);
  for (long long q = 0; q < s.itemCount; ++q) {
    add(static_cast<double>(s.freeWeight[q]));
    add(static_cast<double>(s.freeProfit[q]));
    add(s.freeEfficiency[q]);
    add(s.fixState[q]);
  }
  for (long long v = 1; s.positiveCount > 0 && v <= s.positiveLastNode; ++v) {
    add(static_cast<double>(s.profitTree[v]));
    add(static_cast<double>(s.weightTree[v]));
    add(static_cast<double>(s.maxWeightP[v]));
    add(s.queuedP[v]);
  }
  for (long long v = 1; s.nonPositiveCount > 0 && v <= s.nonPositiveLastNode; ++v) {
    add(static_cast<double>(s.maxWeightN[v]));
    add(s.queuedN[v]);
  }
  return r;
}

bool fixItems(KPSUB& s, const std::vector<std::pair<long long, unsigned char>>& entries) {
  std::vector<long long> items;
  std::vector<unsigned char> codes;
  for (const auto& e : entries) {
    items.push_back(e.first);
    codes.push_back(e.second);
  }
  return s.update(items.data(), static_cast<long long>(items.size()), codes.data(), 0);
}

// ---------------------------------------------------------------------------
// setFilterStop and getStopItem.

// Items 0 to 2 positive (efficiencies 3, 2, 1), items 3 and 4 non-positive.
struct StopFixture : ::testing::Test {
  std::vector<long long> w{2, 2, 3, 1, 4};
  std::vector<long long> p{6, 4, 3, -1, 0};
};

TEST_F(StopFixture, SetFilterStop) {
  KPSUB s(5, w.data(), p.data(), 5, 0, 1);
  struct Case {
    long long item;
    long long expected;  // position, or -1
  };
  const Case cases[] = {
      {1, s.positionOf[1]},  // a positive item: its position
      {-1, -1},
      {2, s.positionOf[2]},
      {3, -1},  // a non-positive item clears the stop
      {0, 0},
      {-7, -1},
      {2, s.positionOf[2]},
      {4, -1},
  };
  for (const Case& c : cases) {
    s.setFilterStop(c.item);
    EXPECT_EQ(s.filterStop, c.expected) << "item " << c.item;
  }
}

TEST_F(StopFixture, GetStopItem) {
  struct Case {
    const char* name;
    long long capacity;
    std::vector<std::pair<long long, unsigned char>> fixings;
    long long expected;  // item number, or -1
  };
  const std::vector<Case> cases = {
      {"critical item at position 2", 5, {}, 1},
      {"first free positive item does not fit", 1, {}, -1},
      {"residual capacity negative", -1, {}, -1},
      {"every positive item fits", 7, {}, 2},
      {"the item ahead of the critical one may be fixed", 3, {{1, 0}}, 1},
      {"fixed to 1 and the capacity used up", 2, {{0, 1}, {1, 0}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KPSUB s(5, w.data(), p.data(), c.capacity, 0, 0);
    fixItems(s, c.fixings);
    s.upperBound();
    EXPECT_EQ(s.getStopItem(), c.expected) << "critical position " << s.criticalPosition;
  }
  // No positive item at all.
  std::vector<long long> w2{3, 1}, p2{-1, 0};
  KPSUB none(2, w2.data(), p2.data(), 5, 0, 1);
  none.upperBound();
  EXPECT_EQ(none.getStopItem(), -1);
}

// ---------------------------------------------------------------------------
// filter.

TEST_F(StopFixture, StopAtPositionZeroEndsTheOneFilterAtOnce) {
  // Threshold 10 forces position 0 (without it only 4 + 3 of 10 remain).
  for (long long capacity : {5LL, 20LL}) {  // a critical item, and the all-fit case
    SCOPED_TRACE(capacity);
    KPSUB s(5, w.data(), p.data(), capacity, 10, 0);
    s.upperBound();
    s.setFilterStop(s.itemAt[0]);
    ASSERT_EQ(s.filterStop, 0);
    const long long examined = s.examinedCount;
    std::vector<long long> ones(5, -1), zeros(5, -1);
    long long onesCount = 0, zerosCount = 0;
    EXPECT_EQ(s.filter(ones.data(), zeros.data(), onesCount, zerosCount), 0);
    EXPECT_EQ(onesCount, 0);
    EXPECT_EQ(zerosCount, 0);
    EXPECT_EQ(s.examinedCount, examined);
    EXPECT_EQ(s.filterStop, -1);
    EXPECT_EQ(ones, std::vector<long long>(5, -1));
    // Without the stop the same call lists position 0.
    onesCount = 0;
    EXPECT_GE(s.filter(ones.data(), zeros.data(), onesCount, zerosCount), 1);
    EXPECT_EQ(ones[0], s.itemAt[0]);
  }
}

// The primary side runs the one filter only; the complement side appends the
// zero filter's findings behind the one filter's, and both start at the
// counts given.
TEST(KpFilterEntry, SidesAndCountsOnEntry) {
  // Positive (6,2), (4,2), (3,3); non-positive (-3,1) and (-1,3): with C = 5
  // and T = 9 both non-positive items must be 0 and the first positive one 1.
  std::vector<long long> w{2, 2, 3, 1, 3}, p{6, 4, 3, -3, -1};
  for (unsigned char side : {0, 1}) {
    SCOPED_TRACE(static_cast<int>(side));
    KPSUB s(5, w.data(), p.data(), 5, 9, side);
    s.upperBound();
    const long long start = 3;
    std::vector<long long> ones(start + 5, -1), zeros(start + 5, -1);
    long long onesOnly = start, zerosOnly = start;
    const long long one = s.filterOne(ones.data(), zeros.data(), onesOnly, zerosOnly);
    std::vector<long long> expectOnes(ones), expectZeros(zeros);
    long long zeroFound = 0;
    if (side) zeroFound = s.filterZero(expectOnes.data(), expectZeros.data(), onesOnly, zerosOnly);

    std::vector<long long> gotOnes(start + 5, -1), gotZeros(start + 5, -1);
    long long onesCount = start, zerosCount = start;
    EXPECT_EQ(s.filter(gotOnes.data(), gotZeros.data(), onesCount, zerosCount), one + zeroFound);
    EXPECT_EQ(onesCount, onesOnly);
    EXPECT_EQ(zerosCount, zerosOnly);
    EXPECT_EQ(gotOnes, expectOnes);
    EXPECT_EQ(gotZeros, expectZeros);
    EXPECT_EQ(one, 1);
    EXPECT_EQ(zeroFound, side ? 2 : 0);
    EXPECT_EQ(gotOnes[start], 0);
    if (side) {
      EXPECT_EQ(gotZeros[start], 3);
      EXPECT_EQ(gotZeros[start + 1], 4);
    }
    for (long long k = 0; k < start; ++k) EXPECT_EQ(gotOnes[k], -1);
  }
}

// ---------------------------------------------------------------------------
// Probing checks: worked cases.

struct RefCase {
  const char* name;
  std::vector<long long> w, p;
  long long capacity, threshold;
  bool oneCheck;                   // filterOneStupid, else filterZeroStupid
  long long onesStart, zerosStart;  // counts on entry
  std::vector<long long> ones, zeros;  // entries from the counts on
  long long expected;
  long long onesEnd, zerosEnd;
  long long prefill = -1;  // entries ahead of the counts on entry
};

std::vector<RefCase> refCases() {
  // Positive items (6,2), (4,2), (3,3), (1,2), C = 5, T = 8: only item 0 is
  // forced to 1 (without it 4 + 3 = 7 remain).
  const std::vector<long long> w1{2, 2, 3, 2}, p1{6, 4, 3, 1};
  // Positive (6,2), (4,2), (3,3), non-positive (-3,1), (-1,3); C = 5, T = 9:
  // both non-positive items are forced to 0.
  const std::vector<long long> w2{2, 2, 3, 1, 3}, p2{6, 4, 3, -3, -1};
  // Item 0 complemented (normalised (6,2)), forced: y = 1, that is x = 0.
  const std::vector<long long> w3{-2, 3}, p3{-6, 1};
  const std::vector<long long> wNonPos{3, 1, 0}, pNonPos{-1, 0, -4};
  const std::vector<long long> wPos{3, 1}, pPos{5, 2};
  return {
      {"exact list", w1, p1, 5, 8, true, 0, 0, {0}, {}, 1, 1, 0},
      {"exact list behind non-zero counts", w1, p1, 5, 8, true, 2, 3, {0}, {}, 1, 3, 3},
      {"forced item missing", w1, p1, 5, 8, true, 0, 0, {}, {}, -1, 1, 0},
      {"forced item in the wrong list", w1, p1, 5, 8, true, 1, 1, {}, {0}, -1, 2, 1},
      {"forced item only ahead of the count", w1, p1, 5, 8, true, 2, 2, {}, {}, -1, 3, 2, 0},
      {"nothing forced", w1, p1, 5, 2, true, 0, 0, {}, {}, 0, 0, 0},
      {"complemented item expected among the zeros", w3, p3, 1, 0, true, 0, 0, {}, {0}, 1, 0, 1},
      {"one positive position", {2, 3}, {5, -1}, 1, 1, true, 0, 0, {0}, {}, 1, 1, 0},
      {"no positive position", wNonPos, pNonPos, 5, 0, true, 0, 0, {}, {}, 0, 0, 0},
      {"zero check, exact list", w2, p2, 5, 9, false, 0, 0, {}, {3, 4}, 2, 0, 2},
      {"zero check, second item missing", w2, p2, 5, 9, false, 0, 0, {}, {3}, -1, 0, 2},
      {"zero check, first item missing", w2, p2, 5, 9, false, 0, 0, {}, {4}, -1, 0, 1},
      {"zero check, nothing forced", w2, p2, 5, 0, false, 0, 0, {}, {}, 0, 0, 0},
      {"zero check, no non-positive position", wPos, pPos, 2, 9, false, 0, 0, {}, {}, 0, 0, 0},
  };
}

TEST(KpReference, WorkedCases) {
  for (const RefCase& c : refCases()) {
    SCOPED_TRACE(c.name);
    const long long n = static_cast<long long>(c.w.size());
    KPSUB s(n, c.w.data(), c.p.data(), c.capacity, c.threshold, 1);
    s.upperBound();
    const std::vector<double> before = stateOf(s);
    std::vector<long long> ones(c.onesStart + n, -1), zeros(c.zerosStart + n, -1);
    std::fill(ones.begin(), ones.begin() + c.onesStart, c.prefill);
    std::fill(zeros.begin(), zeros.begin() + c.zerosStart, c.prefill);
    std::copy(c.ones.begin(), c.ones.end(), ones.begin() + c.onesStart);
    std::copy(c.zeros.begin(), c.zeros.end(), zeros.begin() + c.zerosStart);
    const std::vector<long long> onesGiven(ones), zerosGiven(zeros);
    long long onesCount = c.onesStart, zerosCount = c.zerosStart;
    const long long r = c.oneCheck
                            ? s.filterOneStupid(ones.data(), zeros.data(), onesCount, zerosCount)
                            : s.filterZeroStupid(ones.data(), zeros.data(), onesCount, zerosCount);
    EXPECT_EQ(r, c.expected);
    EXPECT_EQ(onesCount, c.onesEnd);
    EXPECT_EQ(zerosCount, c.zerosEnd);
    EXPECT_EQ(ones, onesGiven);
    EXPECT_EQ(zeros, zerosGiven);
    EXPECT_TRUE(s.boundValid);
    EXPECT_TRUE(stateOf(s) == before) << "state changed";
    for (long long q = 0; q < n; ++q) EXPECT_EQ(s.fixState[q], FREE);
  }
}

// ---------------------------------------------------------------------------
// Probing checks against an independent oracle.

struct Model {
  std::vector<long long> w, p;
  long long capacity = 0, threshold = 0;
  std::vector<unsigned char> x;  // caller's variable per item: 255, 0, 1
  long long n() const { return static_cast<long long>(w.size()); }
  bool compl_(long long i) const { return w[i] < 0; }
  long long nw(long long i) const { return compl_(i) ? -w[i] : w[i]; }
  long long np(long long i) const { return compl_(i) ? -p[i] : p[i]; }
  bool countsAsOne(long long i) const { return x[i] == 1 || (x[i] == FREE && compl_(i)); }
};

// Whether the threshold is out of reach for the model's fixings: the profit
// still needed (an integer) against the relaxation of the free positive items,
// taken by decreasing efficiency, ties heavier first, into the capacity left.
bool thresholdOutOfReach(const Model& m) {
  long long need = m.threshold, capLeft = m.capacity;
  for (long long i = 0; i < m.n(); ++i)
    if (m.countsAsOne(i)) {
      need -= m.p[i];
      capLeft -= m.w[i];
    }
  if (capLeft < 0) return true;
  struct It {
    long long p, w;
  };
  std::vector<It> items;
  for (long long i = 0; i < m.n(); ++i)
    if (m.x[i] == FREE && m.np(i) > 0) items.push_back({m.np(i), m.nw(i)});
  std::sort(items.begin(), items.end(), [](const It& a, const It& b) {
    if (a.w == 0 || b.w == 0) return a.w == 0 && b.w != 0;
    const double ea = static_cast<double>(a.p) / a.w, eb = static_cast<double>(b.p) / b.w;
    return ea != eb ? ea > eb : a.w > b.w;
  });
  long long whole = 0, rem = capLeft;
  double fraction = 0.0;
  for (const It& it : items) {
    if (it.w <= rem) {
      whole += it.p;
      rem -= it.w;
    } else {
      fraction = static_cast<double>(rem) * (static_cast<double>(it.p) / it.w);
      break;
    }
  }
  return static_cast<double>(need) > static_cast<double>(whole) + fraction;
}

long long draw(std::mt19937_64& rng, long long lo, long long hi) {
  return std::uniform_int_distribution<long long>(lo, hi)(rng);
}

// Without item 0 the relaxation is 52 * 90 / 78 = 60, the threshold exactly:
// item 0 is not forced. In doubles 52 * (90.0 / 78) is 59.99999999999999, so a
// check that compared the rounded bound would expect item 0 in ones.
TEST(KpReference, ExactTieIsNotForced) {
  const long long w[] = {3, 78}, p[] = {87, 90};
  KPSUB s(2, w, p, 52, 60, 0);
  s.upperBound();
  std::vector<long long> ones(2, -1), zeros(2, -1);
  long long onesCount = 0, zerosCount = 0;
  EXPECT_EQ(s.filter(ones.data(), zeros.data(), onesCount, zerosCount), 0);
  long long o = 0, z = 0;
  EXPECT_EQ(s.filterOneStupid(ones.data(), zeros.data(), o, z), 0);
  EXPECT_EQ(o + z, 0);
  // One unit more of threshold and item 0 is forced; both sides say so.
  s.setNewThreshold(61);
  onesCount = zerosCount = 0;
  EXPECT_EQ(s.filter(ones.data(), zeros.data(), onesCount, zerosCount), 1);
  o = z = 0;
  EXPECT_EQ(s.filterOneStupid(ones.data(), zeros.data(), o, z), 1);
}

TEST(KpReference, RandomizedAgainstOracle) {
  const std::uint64_t baseSeed = 4051;
  const int instances = 3000;
  long long forcedSeen = 0;
  for (int t = 0; t < instances; ++t) {
    const std::uint64_t seed = baseSeed + t;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 rng(seed);
    Model m;
    const long long n = draw(rng, 1, 40);
    const long long range = draw(rng, 0, 1) ? 10 : 1000;
    const int negativePercent = static_cast<int>(draw(rng, 0, 40));
    auto value = [&]() -> long long {
      if (draw(rng, 0, 9) == 0) return 0;
      const long long v = draw(rng, 1, range);
      return draw(rng, 0, 99) < negativePercent ? -v : v;
    };
    long long totalW = 0;
    for (long long i = 0; i < n; ++i) {
      m.w.push_back(value());
      m.p.push_back(value());
      totalW += std::abs(m.w.back());
    }
    m.capacity = draw(rng, -totalW / 8, totalW);
    m.x.assign(n, FREE);
    // The threshold lies near the bound of the free instance, so that some
    // positions are forced and others are not.
    {
      KPSUB probe(n, m.w.data(), m.p.data(), m.capacity, 0, 0);
      const double bound = probe.getUpperBound();
      m.threshold = std::isfinite(bound)
                        ? static_cast<long long>(std::floor(bound)) - draw(rng, -2, range)
                        : draw(rng, -range, range);
    }
    const bool oneCheck = draw(rng, 0, 1) == 1;
    const unsigned char side = static_cast<unsigned char>(draw(rng, 0, 1));
    KPSUB s(n, m.w.data(), m.p.data(), m.capacity, m.threshold, side);

    // Positions of the other kind may be fixed; the checked kind must be free.
    std::vector<std::pair<long long, unsigned char>> fixings;
    for (long long i = 0; i < n; ++i) {
      const bool positive = s.positionOf[i] < s.positiveCount;
      if (positive != oneCheck && draw(rng, 0, 3) == 0) {
        m.x[i] = static_cast<unsigned char>(draw(rng, 0, 1));
        fixings.push_back({i, m.x[i]});
      }
    }
    fixItems(s, fixings);
    s.upperBound();

    // The plain findings, in position order, with the list each belongs in.
    struct Finding {
      long long item;
      bool inOnes;
    };
    std::vector<Finding> findings;
    const long long first = oneCheck ? 0 : s.positiveCount;
    const long long end = oneCheck ? s.positiveCount : n;
    for (long long q = first; q < end; ++q) {
      const long long i = s.itemAt[q];
      const unsigned char probeY = oneCheck ? 0 : 1;
      Model probed = m;
      probed.x[i] = m.compl_(i) ? static_cast<unsigned char>(1 - probeY) : probeY;
      if (thresholdOutOfReach(probed)) findings.push_back({i, oneCheck != m.compl_(i)});
    }
    forcedSeen += static_cast<long long>(findings.size());

    // A missing finding, in about half the instances that have one.
    long long missing = -1;
    if (!findings.empty() && draw(rng, 0, 1))
      missing = draw(rng, 0, static_cast<long long>(findings.size()) - 1);

    const long long onesStart = draw(rng, 0, 3), zerosStart = draw(rng, 0, 3);
    std::vector<long long> ones(onesStart + n, -1), zeros(zerosStart + n, -1);
    // Ahead of the counts: the item that is missing, which must not be found
    // there.
    if (missing >= 0) {
      std::fill(ones.begin(), ones.begin() + onesStart, findings[missing].item);
      std::fill(zeros.begin(), zeros.begin() + zerosStart, findings[missing].item);
    }
    long long onesEnd = onesStart, zerosEnd = zerosStart;
    long long onesAtMiss = -1, zerosAtMiss = -1;
    for (long long k = 0; k < static_cast<long long>(findings.size()); ++k) {
      const Finding& f = findings[k];
      if (k == missing) {
        onesAtMiss = onesEnd + (f.inOnes ? 1 : 0);
        zerosAtMiss = zerosEnd + (f.inOnes ? 0 : 1);
        continue;
      }
      if (f.inOnes)
        ones[onesEnd++] = f.item;
      else
        zeros[zerosEnd++] = f.item;
    }
    const std::vector<long long> onesGiven(ones), zerosGiven(zeros);
    const std::vector<double> before = stateOf(s);

    long long onesCount = onesStart, zerosCount = zerosStart;
    const long long r = oneCheck
                            ? s.filterOneStupid(ones.data(), zeros.data(), onesCount, zerosCount)
                            : s.filterZeroStupid(ones.data(), zeros.data(), onesCount, zerosCount);
    if (missing < 0) {
      EXPECT_EQ(r, static_cast<long long>(findings.size()));
      EXPECT_EQ(onesCount, onesEnd);
      EXPECT_EQ(zerosCount, zerosEnd);
    } else {
      EXPECT_EQ(r, -1);
      EXPECT_EQ(onesCount, onesAtMiss);
      EXPECT_EQ(zerosCount, zerosAtMiss);
    }
    EXPECT_EQ(ones, onesGiven);
    EXPECT_EQ(zeros, zerosGiven);
    EXPECT_TRUE(s.boundValid);
    EXPECT_TRUE(stateOf(s) == before) << "state changed";
    if (::testing::Test::HasFailure()) return;
  }
  // The instances are meant to exercise forced positions.
  EXPECT_GT(forcedSeen, instances);
}

}  // namespace
