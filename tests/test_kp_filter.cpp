// test_kp_filter.cpp - the one and zero filters on small subproblems built by
// hand: the worked examples, stops, the all-fit and no-positive cases,
// weightless candidates, negative capacity, the walking members left after a
// call, and the smallest cases of the faults the filters guard against
// (pointer left on an inner node, 64-bit overflow of the zero filter's product,
// ties that floating point decides the wrong way, a descent into a node that
// holds no leaf).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kp/kp.h"

namespace {

using ll = long long;

// A subproblem over the caller's arrays; with no negative weight the threshold
// given is the residual threshold. The arrays outlive the constructor only.
struct Sub {
  std::vector<ll> w, p;
  KPSUB s;
  Sub(std::vector<ll> weights, std::vector<ll> profits, ll capacity, ll threshold,
      unsigned char side)
      : w(std::move(weights)),
        p(std::move(profits)),
        s(static_cast<ll>(w.size()), w.data(), p.data(), capacity, threshold, side) {
    s.upperBound();
  }
  // Fixes items through update (codes of the caller's x) and recomputes the bound.
  void fix(std::vector<ll> items, std::vector<unsigned char> codes) {
    s.update(items.data(), static_cast<ll>(items.size()), codes.data(), 0);
    s.upperBound();
  }
};

struct Result {
  std::vector<ll> ones, zeros;
  ll appended;
};

enum class Which { One, Zero, Both };

Result run(KPSUB& s, Which which) {
  std::vector<ll> ones(s.itemCount + 1, -1), zeros(s.itemCount + 1, -1);
  ll onesCount = 0, zerosCount = 0;
  ll appended = 0;
  if (which == Which::One) appended = s.filterOne(ones.data(), zeros.data(), onesCount, zerosCount);
  if (which == Which::Zero)
    appended = s.filterZero(ones.data(), zeros.data(), onesCount, zerosCount);
  if (which == Which::Both) appended = s.filter(ones.data(), zeros.data(), onesCount, zerosCount);
  ones.resize(onesCount);
  zeros.resize(zerosCount);
  return {ones, zeros, appended};
}

using Items = std::vector<ll>;

// ---------------------------------------------------------------------------
// One filter

// Positions (profit, weight, efficiency) (6,2,3), (4,2,2), (3,3,1), (1,2,0.5).
Sub oneExample() { return Sub({2, 2, 3, 2}, {6, 4, 3, 1}, 5, 8, 0); }

TEST(OneFilter, WorkedExample) {
  Sub x = oneExample();
  KPSUB& s = x.s;
  for (ll q = 0; q < 4; ++q) ASSERT_EQ(s.itemAt[q], q);
  ASSERT_EQ(s.criticalPosition, 2);
  ASSERT_EQ(s.criticalNode, 6);
  ASSERT_EQ(s.profitBeforeCritical, 10);
  ASSERT_EQ(s.weightBeforeCritical, 4);

  const ll examined = s.examinedCount;
  Result r = run(s, Which::One);
  EXPECT_EQ(r.appended, 1);
  EXPECT_EQ(r.ones, Items({0}));
  EXPECT_TRUE(r.zeros.empty());
  // Candidates 0, 1 and 2; position 3 lies behind the critical item.
  EXPECT_EQ(s.examinedCount - examined, 3);

  // The walk is undone: pointer at the critical leaf with its sums, cursor
  // back at the first leaf, so the same call lists the same again.
  EXPECT_EQ(s.filterNode, 6);
  EXPECT_EQ(s.profitBeforeCritical, 10);
  EXPECT_EQ(s.weightBeforeCritical, 4);
  EXPECT_EQ(s.oneFilterCursor, s.positiveLeafBegin);
  EXPECT_EQ(s.borderMarkP[1], 1);
  Result again = run(s, Which::One);
  EXPECT_EQ(again.ones, r.ones);
  EXPECT_EQ(s.examinedCount - examined, 6);
}

TEST(OneFilter, NextItemSearchesHeavierPositions) {
  Sub x = oneExample();
  KPSUB& s = x.s;  // weights by position 2, 2, 3, 2; leaves 4..7; critical leaf 6
  struct Case {
    ll cursor, limit, position, cursorAfter;
  };
  const Case cases[] = {
      {4, 2, 2, 6},   // position 1 (weight 2) is not heavier than 2
      {4, 1, 1, 5},   // the next leaf qualifies at once
      {4, -1, 1, 5},  // every weight exceeds -1
      {6, 1, 3, 7},   // the next leaf may lie behind the critical item
      {7, -1, 5, 7},  // the last leaf: nothing follows
  };
  for (const Case& c : cases) {
    s.oneFilterCursor = c.cursor;
    EXPECT_EQ(s.nextOneFilterItem(c.limit), c.position) << "cursor " << c.cursor << " limit " << c.limit;
    if (c.position <= s.positiveCount) {
      EXPECT_EQ(s.oneFilterCursor, c.cursorAfter);
    }
    EXPECT_EQ(s.borderMarkP[1], 1);
  }
  // Nothing heavier than 3 up to the critical item.
  s.oneFilterCursor = 4;
  EXPECT_EQ(s.nextOneFilterItem(3), 5);
}

TEST(OneFilter, StopEndsTheScanOnlyWhereTheScanArrives) {
  {
    // A stop at position 0: nothing examined, nothing listed, stop cleared.
    Sub x = oneExample();
    x.s.setFilterStop(0);
    ASSERT_EQ(x.s.filterStop, 0);
    const ll examined = x.s.examinedCount;
    Result r = run(x.s, Which::One);
    EXPECT_EQ(r.appended, 0);
    EXPECT_EQ(x.s.examinedCount, examined);
    EXPECT_EQ(x.s.filterStop, -1);
    EXPECT_EQ(x.s.filterNode, x.s.criticalNode);
  }
  {
    // A stop at position 2 ends the scan after candidates 0 and 1.
    Sub x = oneExample();
    x.s.setFilterStop(2);
    const ll examined = x.s.examinedCount;
    Result r = run(x.s, Which::One);
    EXPECT_EQ(r.ones, Items({0}));
    EXPECT_EQ(x.s.examinedCount - examined, 2);
    EXPECT_EQ(x.s.filterStop, -1);
    EXPECT_EQ(x.s.profitBeforeCritical, 10);
    EXPECT_EQ(x.s.weightBeforeCritical, 4);
  }
  {
    // Position 3 is never visited: its stop stays for a later call.
    Sub x = oneExample();
    x.s.setFilterStop(3);
    Result r = run(x.s, Which::One);
    EXPECT_EQ(r.ones, Items({0}));
    EXPECT_EQ(x.s.filterStop, 3);
  }
}

TEST(OneFilter, AllFitCaseComparesWithTheWholeProfit) {
  // Profits 5, 3, 1, weights 1, capacity 10: everything fits, lpBound 9.
  struct Case {
    ll threshold;
    Items ones;
    ll examined;
  };
  const Case cases[] = {
      {7, {0, 1}, 3},  // 9 - 5 and 9 - 3 are below 7; nothing raises the limit
      {5, {0}, 2},     // position 1 is not listed and lifts the limit to 1,
                       // so position 2 (weight 1) is skipped
      {0, {}, 1},      // nothing listed; the limit 1 skips the rest
      {10, {0, 1, 2}, 3},
  };
  for (const Case& c : cases) {
    Sub x({1, 1, 1}, {5, 3, 1}, 10, c.threshold, 0);
    ASSERT_EQ(x.s.criticalPosition, 3);
    const ll examined = x.s.examinedCount;
    Result r = run(x.s, Which::One);
    EXPECT_EQ(r.ones, c.ones) << "threshold " << c.threshold;
    EXPECT_EQ(x.s.examinedCount - examined, c.examined) << "threshold " << c.threshold;
    EXPECT_EQ(x.s.filterNode, x.s.criticalNode);
  }
  {
    // The scan skips position 2, so a stop there stays; the cursor is left
    // where the scan ended.
    Sub x({1, 1, 1}, {5, 3, 1}, 10, 5, 0);
    x.s.setFilterStop(2);
    Result r = run(x.s, Which::One);
    EXPECT_EQ(r.ones, Items({0}));
    EXPECT_EQ(x.s.filterStop, 2);
    EXPECT_EQ(x.s.oneFilterCursor, 6);
  }
  {
    // A stop at a visited position of the all-fit scan.
    Sub x({1, 1, 1}, {5, 3, 1}, 10, 7, 0);
    x.s.setFilterStop(1);
    Result r = run(x.s, Which::One);
    EXPECT_EQ(r.ones, Items({0}));
    EXPECT_EQ(x.s.filterStop, -1);
  }
}

TEST(OneFilter, ComplementedItemsGoToZeros) {
  // Caller weight -2, profit -6: complemented, normalised (6, 2); its y = 1
  // is x = 0. Same numbers as the worked example otherwise.
  Sub x({-2, 2, 3, 2}, {-6, 4, 3, 1}, 5 - 2, 8 - 6, 0);
  ASSERT_EQ(x.s.residualCapacity, 5);
  ASSERT_EQ(x.s.residualThreshold, 8);
  Result r = run(x.s, Which::One);
  EXPECT_TRUE(r.ones.empty());
  EXPECT_EQ(r.zeros, Items({0}));
}

TEST(OneFilter, NoPositiveItems) {
  for (unsigned char side : {0, 1}) {
    Sub x({3, 0, 2}, {-1, 0, -5}, 4, -2, side);
    const ll examined = x.s.examinedCount;
    Result r = run(x.s, Which::One);
    EXPECT_EQ(r.appended, 0);
    EXPECT_EQ(x.s.examinedCount, examined);
  }
}

TEST(OneFilter, WeightlessCandidateIsTestedWhereThePointerIs) {
  // Positions (5,0), (4,2), (3,3), capacity 3: critical position 2. Without
  // position 0 the relaxation is 4 + 1 = 5.
  for (ll threshold : {5, 6}) {
    Sub x({0, 2, 3}, {5, 4, 3}, 3, threshold, 0);
    ASSERT_EQ(x.s.criticalPosition, 2);
    Result r = run(x.s, Which::One);
    EXPECT_EQ(r.ones, threshold == 6 ? Items({0}) : Items({})) << "threshold " << threshold;
  }
}

TEST(OneFilter, ExactTieOfTheLeafTestIsNotListed) {
  // Positions (435875767, 22) and (445946890, 26), capacity 13. Without the
  // first the relaxation is 13 * 445946890 / 26 = 222973445 exactly; rounded
  // to doubles, 13 times the efficiency falls below it and the leaf test
  // listed the item at threshold 222973445.
  Sub x({26, 22}, {445946890, 435875767}, 13, 222973445, 0);
  EXPECT_TRUE(run(x.s, Which::One).ones.empty());
  Sub y({26, 22}, {445946890, 435875767}, 13, 222973446, 0);
  EXPECT_EQ(run(y.s, Which::One).ones, Items({1}));
}

TEST(OneFilter, ExactTieOfTheAffordabilityTestMovesThePointer) {
  // The relaxation is 810749328 + 25 * 521570486 / 50 = 1071534571 = T
  // exactly, so the critical item's block end is affordable by a tie. Decided
  // in doubles, the tie went the other way, the pointer stayed at the
  // critical item and the forced critical item 1 (without it the relaxation
  // is 990218481) was not listed. Item 2 (position 0) is forced as well.
  Sub x({67, 50, 39}, {480977331, 521570486, 810749328}, 64, 1071534571, 0);
  ASSERT_EQ(x.s.itemAt[x.s.criticalPosition], 1);
  EXPECT_EQ(run(x.s, Which::One).ones, Items({2, 1}));
}

TEST(OneFilter, DescentNeverEntersANodeWithoutLeaves) {
  // Three weightless positive items (leaves 4..6; node 7 holds none),
  // capacity -1 and threshold -2^62: the weightless candidate descends from
  // the root, finds every block end affordable and would step into node 7.
  Sub x({0, 0, 0}, {3, 2, 1}, -1, -(1LL << 62), 0);
  ASSERT_EQ(x.s.criticalNode, 1);
  Result r = run(x.s, Which::One);
  for (ll item : r.ones) EXPECT_TRUE(item >= 0 && item < 3);
  EXPECT_EQ(x.s.filterNode, 1);
}

// ---------------------------------------------------------------------------
// Zero filter

// Complement side; positives (6,2), (4,2), (3,3), non-positives (-3,1) and
// (-1, lastWeight), plus optional extra non-positive items.
Sub zeroExample(ll lastWeight, std::vector<std::pair<ll, ll>> extra = {}) {
  std::vector<ll> w = {2, 2, 3, 1, lastWeight}, p = {6, 4, 3, -3, -1};
  for (auto& e : extra) {
    w.push_back(e.second);
    p.push_back(e.first);
  }
  return Sub(w, p, 5, 9, 1);
}

TEST(ZeroFilter, WorkedExample) {
  Sub x = zeroExample(3);
  KPSUB& s = x.s;
  ASSERT_EQ(s.criticalPosition, 2);
  ASSERT_EQ(s.criticalNode, 6);
  ASSERT_EQ(s.profitBeforeCritical, 10);
  ASSERT_EQ(s.weightBeforeCritical, 4);
  ASSERT_DOUBLE_EQ(s.lpBound, 11.0);
  ASSERT_EQ(s.positionOf[3], 3);
  ASSERT_EQ(s.positionOf[4], 4);

  const ll examined = s.examinedCount;
  Result r = run(s, Which::Zero);
  EXPECT_EQ(r.appended, 2);
  EXPECT_EQ(r.zeros, Items({3, 4}));
  EXPECT_TRUE(r.ones.empty());
  EXPECT_EQ(s.examinedCount - examined, 2);
  EXPECT_EQ(s.filterNode, 6);
  EXPECT_EQ(s.profitBeforeCritical, 10);
  EXPECT_EQ(s.weightBeforeCritical, 4);
  EXPECT_EQ(s.zeroFilterCursor, s.nonPositiveLeafBegin);
  EXPECT_EQ(s.borderMarkP[1], -1);
  EXPECT_EQ(run(s, Which::Zero).zeros, r.zeros);
}

TEST(ZeroFilter, LimitFromTheEvaluationSkipsLighterItems) {
  // With weight 1 position 4 is not listed and the limit becomes 1: a later
  // item of weight 1 is skipped, one of weight 2 is examined (and forced:
  // with y = 1 the capacity 3 reaches only 8).
  {
    Sub x = zeroExample(1);
    EXPECT_EQ(run(x.s, Which::Zero).zeros, Items({3}));
  }
  {
    Sub x = zeroExample(1, {{0, 1}});
    const ll examined = x.s.examinedCount;
    EXPECT_EQ(run(x.s, Which::Zero).zeros, Items({3}));
    EXPECT_EQ(x.s.examinedCount - examined, 2);
  }
  {
    Sub x = zeroExample(1, {{0, 2}});
    const ll examined = x.s.examinedCount;
    EXPECT_EQ(run(x.s, Which::Zero).zeros, Items({3, 5}));
    EXPECT_EQ(x.s.examinedCount - examined, 3);
  }
}

TEST(ZeroFilter, NextItemSearchesHeavierPositions) {
  // Non-positive positions 1..4 (leaves 4..7) with weights 1, 3, 2, 5.
  Sub x({2, 1, 3, 2, 5}, {6, -4, -3, -2, -1}, 1, 1, 1);
  KPSUB& s = x.s;
  ASSERT_EQ(s.positiveCount, 1);
  ASSERT_EQ(s.nonPositiveFirstLeaf, 4);
  struct Case {
    ll cursor, limit, position;
  };
  const Case cases[] = {{4, 0, 2}, {4, 3, 4}, {4, 5, 6}, {5, 2, 4}, {6, 4, 4}, {7, -1, 6}};
  for (const Case& c : cases) {
    s.zeroFilterCursor = c.cursor;
    EXPECT_EQ(s.nextZeroFilterItem(c.limit), c.position) << "cursor " << c.cursor << " limit " << c.limit;
    if (c.position < s.itemCount) {
      EXPECT_EQ(s.zeroFilterCursor, c.position - 1 + 4);
    }
    EXPECT_EQ(s.borderMarkN[1], 1);
  }
}

TEST(ZeroFilter, NoPositiveItems) {
  // T = -5, profits -7, -6, -2, weights 9, 1, 9, C = 4: the profit scan lists
  // the first two and stops at -2; the weight scan lists the third.
  Sub x({9, 1, 9}, {-7, -6, -2}, 4, -5, 1);
  ASSERT_EQ(x.s.positiveCount, 0);
  const ll examined = x.s.examinedCount;
  Result r = run(x.s, Which::Zero);
  EXPECT_EQ(r.zeros, Items({0, 1, 2}));
  EXPECT_EQ(r.appended, 3);
  EXPECT_EQ(x.s.examinedCount - examined, 3);
  EXPECT_EQ(x.s.zeroFilterCursor, x.s.nonPositiveLastNode);

  // Light items after the profit scan are not listed.
  Sub y({9, 1, 4}, {-7, -6, -2}, 4, -5, 1);
  EXPECT_EQ(run(y.s, Which::Zero).zeros, Items({0, 1}));
}

TEST(ZeroFilter, NegativeCapacityListsEveryNonPositivePosition) {
  // With positive items (lpBound minus infinity) and without.
  Sub x({2, 0, 3, 1}, {5, -1, -2, 0}, -1, -10, 1);
  ASSERT_LT(x.s.residualCapacity, 0);
  Result r = run(x.s, Which::Zero);
  EXPECT_EQ(r.zeros, Items({2, 1, 3}));  // position order: -2, -1, 0
  Sub y({0, 3, 1}, {-1, -2, 0}, -1, -10, 1);
  EXPECT_EQ(run(y.s, Which::Zero).zeros, Items({1, 0, 2}));
}

TEST(ZeroFilter, EveryPositiveItemFits) {
  // Positives (6,2), (4,2), capacity 10: the pointer starts at the last
  // positive position with the sums ahead of it. Two items of profit -1: with
  // weight 7 the capacity 3 reaches 8 - 1 < 8; with weight 5 it reaches 10 - 1.
  Sub x({2, 2, 7, 5}, {6, 4, -1, -1}, 10, 8, 1);
  ASSERT_EQ(x.s.criticalPosition, 2);
  Result r = run(x.s, Which::Zero);
  EXPECT_EQ(r.zeros, Items({2}));
  EXPECT_EQ(x.s.filterNode, x.s.criticalNode);
  EXPECT_EQ(x.s.profitBeforeCritical, 10);
  EXPECT_EQ(x.s.weightBeforeCritical, 4);
}

TEST(ZeroFilter, LeftEdgeRuleNeedsOnlyTheCapacity) {
  // T = -2 and profit -1: no positive item is needed; listed exactly when
  // heavier than C = 3.
  for (ll weight : {3, 4}) {
    Sub x({2, weight}, {6, -1}, 3, -2, 1);
    EXPECT_EQ(run(x.s, Which::Zero).zeros, weight == 4 ? Items({1}) : Items({})) << weight;
  }
}

TEST(ZeroFilter, ComplementedItemsGoToOnes) {
  // Caller weight -3, profit 1: complemented, normalised (-1, 3); its y = 0
  // is x = 1. Positives (6,2), (4,2) as before, capacity 10 and T = 8 in
  // residual terms.
  Sub x({2, 2, -7}, {6, 4, 1}, 10 - 7, 8 + 1, 1);
  ASSERT_EQ(x.s.residualCapacity, 10);
  ASSERT_EQ(x.s.residualThreshold, 8);
  Result r = run(x.s, Which::Zero);
  EXPECT_TRUE(r.zeros.empty());
  EXPECT_EQ(r.ones, Items({2}));
}

TEST(ZeroFilter, PointerLeftOnAnInnerNodeIsPlacedAgain) {
  // Weights 2, 2, 1, 5, profits 6, 4, -5, -3, C = 3, T = -2, item 2 fixed by
  // code 0. Item 2 (free profit 0 >= T) takes the pointer to the root by the
  // left-edge rule; item 3 then has s = -3 < T and would evaluate at position
  // 1 - 2 = -1. Placed again from the start, it is evaluated at position 0:
  // y = 1 leaves the capacity at -2, so it is listed.
  Sub x({2, 2, 1, 5}, {6, 4, -5, -3}, 3, -2, 1);
  x.fix({2}, {0});
  Result r = run(x.s, Which::Zero);
  EXPECT_EQ(r.zeros, Items({3}));
  EXPECT_EQ(x.s.filterNode, x.s.criticalNode);

  // With weight 1 the capacity 2 left reaches 6 - 3 >= -2: not listed.
  Sub y({2, 2, 1, 1}, {6, 4, -5, -3}, 3, -2, 1);
  y.fix({2}, {0});
  EXPECT_TRUE(run(y.s, Which::Zero).zeros.empty());
}

TEST(ZeroFilter, ProductBeyondTheSignedRange) {
  // One positive item (4e9, 3.1e9), C = 3e9, T = 3.1e9: d * wk = 3.1e9 *
  // 3.1e9 overflows 64 bits. The capacity needed is 2402500000 exactly, so a
  // weightless-profit item may weigh up to 597500000.
  for (ll weight : {597500000LL, 597500001LL}) {
    Sub x({3100000000LL, weight}, {4000000000LL, 0}, 3000000000LL, 3100000000LL, 1);
    EXPECT_EQ(run(x.s, Which::Zero).zeros, weight == 597500001LL ? Items({1}) : Items({}))
        << weight;
  }
}

TEST(ZeroFilter, RoundedCapacityNeededDoesNotListAnExactTie) {
  // One positive item (100000007, 100000007), C = T = 99800009: the
  // relaxation meets T exactly and an item of weight and profit 0 costs
  // nothing. In doubles d * wk / pk comes out above d and r = -1 listed it.
  Sub x({100000007, 0}, {100000007, 0}, 99800009, 99800009, 1);
  EXPECT_TRUE(run(x.s, Which::Zero).zeros.empty());
}

TEST(ZeroFilter, BoundTestTieIsDecidedExactly) {
  // Positive (180296648, 42), C = 15: the relaxation is 64391660 exactly. An
  // item of profit -1 and weight 0 meets T = 64391659 exactly; the rounded
  // lpBound put it below.
  Sub x({0, 42}, {-1, 180296648}, 15, 64391659, 1);
  EXPECT_TRUE(run(x.s, Which::Zero).zeros.empty());
  Sub y({0, 42}, {-1, 180296648}, 15, 64391660, 1);
  EXPECT_EQ(run(y.s, Which::Zero).zeros, Items({0}));
}

TEST(ZeroFilter, NoNonPositiveItems) {
  Sub x({2, 2}, {6, 4}, 3, 5, 1);
  const ll examined = x.s.examinedCount;
  EXPECT_EQ(run(x.s, Which::Zero).appended, 0);
  EXPECT_EQ(x.s.examinedCount, examined);
}

// ---------------------------------------------------------------------------
// Both filters through the entry, with counts that are not zero on entry.

TEST(Filters, AppendBehindTheCountsOneFilterFirst) {
  // The zero-filter example: without position 0 the relaxation is 7 < 9, so
  // the one filter lists item 0 first; the zero filter then appends 3 and 4.
  Sub x = zeroExample(3);
  std::vector<ll> ones(8, -7), zeros(8, -7);
  ll onesCount = 2, zerosCount = 1;
  EXPECT_EQ(x.s.filter(ones.data(), zeros.data(), onesCount, zerosCount), 3);
  EXPECT_EQ(onesCount, 3);
  EXPECT_EQ(zerosCount, 3);
  EXPECT_EQ(ones, std::vector<ll>({-7, -7, 0, -7, -7, -7, -7, -7}));
  EXPECT_EQ(zeros, std::vector<ll>({-7, 3, 4, -7, -7, -7, -7, -7}));
}

}  // namespace
