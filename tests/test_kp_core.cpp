// test_kp_core.cpp - the KPSUB core: construction, normalisation and efficiency
// order, the aggregation trees, the linear-relaxation bound and its cache, the
// limit setters and totals, the tree dump and the fatal allocation exit.
// Worked examples are table-driven; a randomized differential test checks the
// trees, the order and the bound against plainly written recomputations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "kp/kp.h"

// The fatal allocation path needs oversized requests to come back as null.
#if defined(__SANITIZE_ADDRESS__)
#define TWINSIEVE_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The two conditions are nested because a preprocessor without __has_feature cannot parse its call
// in an #elif. One compiler family defines __SANITIZE_ADDRESS__, the other answers through
// __has_feature.
#define TWINSIEVE_TEST_ASAN 1
#endif
#endif
#ifdef TWINSIEVE_TEST_ASAN
// The AddressSanitizer runtime looks this function up by name at startup, so it needs C linkage,
// must be visible and must not be dropped as unused. Without the option the sanitizer would abort
// on the huge request, and the exit code expected by the death test would not be reached.
extern "C" __attribute__((used, visibility("default"))) const char* __asan_default_options() {
  return "allocator_may_return_null=1";
}
#endif

namespace {

using LL = long long;
const double INF = static_cast<double>(inf);
const double NEG_INFINITY = -std::numeric_limits<double>::infinity();

// Weights and profits in the caller's terms, signs included. Both vectors must have the same
// length, because make passes only the size of w.
struct Items {
  std::vector<LL> w, p;
};

// Capacity and threshold are also in the caller's terms. A test that wants the residual capacity r
// passes r + complementedW(items), because the core subtracts that negative sum.
std::unique_ptr<KPSUB> make(const Items& it, LL capacity, LL threshold, unsigned char side = 0) {
  return std::make_unique<KPSUB>(static_cast<LL>(it.w.size()), it.w.data(), it.p.data(),
                                 capacity, threshold, side);
}

// Normalised weight and profit of item i, written out independently.
LL normW(const Items& it, size_t i) { return it.w[i] < 0 ? -it.w[i] : it.w[i]; }
// The sign of the weight decides, not that of the profit. Weight -5 with profit -10 becomes (5,
// 10) and counts as positive, while weight -5 with profit 3 becomes (5, -3) and does not.
LL normP(const Items& it, size_t i) { return it.w[i] < 0 ? -it.p[i] : it.p[i]; }

// Caller's sums over the complemented items (negative weight).
LL complementedW(const Items& it) {
  // The sum is zero or negative, so subtracting it raises the capacity: weights -5, 3, 0, -2 give
  // -7, and capacity 10 becomes a residual 17.
  LL s = 0;
  for (size_t i = 0; i < it.w.size(); ++i)
    if (it.w[i] < 0) s += it.w[i];
  return s;
}
// Unlike the weight sum this one can have either sign, since a complemented item may carry any
// profit. Profits -10 and 7 on complemented items give -3.
LL complementedP(const Items& it) {
  LL s = 0;
  for (size_t i = 0; i < it.w.size(); ++i)
    if (it.w[i] < 0) s += it.p[i];
  return s;
}

// The first leaf of a tree with c leaves: 3 gives 4, 5 gives 8, and 1 gives 1, where the root is
// also the only leaf.
LL smallestPowerOfTwoNotBelow(LL c) {
  LL v = 1;
  while (v < c) v *= 2;
  return v;
}

// Recomputes every tree node from the free arrays by the tree rules and
// compares node by node; also checks shape members, queued bytes and marks.
testing::AssertionResult treesConsistent(const KPSUB& s) {
  // Mismatches are collected rather than reported one at a time, so a single failure message shows
  // every wrong node of both trees.
  std::ostringstream bad;
  // Marks the path from the first leaf to the root with -1, then the path from the last leaf with
  // 1. The order matters, since nodes on both paths, the root among them, must end as 1. For
  // leaves 4..6 the first loop marks 4, 2, 1 and the second 6, 3, 1, which leaves 1, -1, 1, -1, 0,
  // 1 for nodes 1 to 6.
  auto expectedMarks = [](LL first, LL last) {
    std::vector<int> m(last + 1, 0);
    for (LL a = first; a > 0; a /= 2) m[a] = -1;
    for (LL b = last; b > 0; b /= 2) m[b] = 1;
    return m;
  };
  if (s.positiveCount > 0) {
    // The tree is stored as a heap with root 1 and children 2k and 2k + 1. Five leaves occupy
    // nodes 8..12, so the last level is filled only in part.
    const LL c = s.positiveCount, first = smallestPowerOfTwoNotBelow(c), last = first + c - 1;
    if (s.positiveFirstLeaf != first || s.positiveLastNode != last ||
        (1LL << s.positiveDepth) != first || s.positiveLeafBegin != first)
      bad << "positive shape: first " << s.positiveFirstLeaf << " last " << s.positiveLastNode
          << " depth " << s.positiveDepth << " begin " << s.positiveLeafBegin << "; ";
    else {
      // Nodes are read only when the shape agreed, because the loop below uses the expected first
      // and last node as array indices.
      const std::vector<int> marks = expectedMarks(first, last);
      // Leaves are compared with the free arrays and inner nodes with the stored values of their
      // children. Each node is thus judged against its direct inputs, and going upwards from the
      // leaves this covers the whole tree.
      for (LL k = last; k >= 1; --k) {
        LL ep, ew, em;
        if (k >= first) {
          ep = s.freeProfit[k - first];
          ew = em = s.freeWeight[k - first];
        } else {
          ep = ew = em = 0;
          // A child beyond the last node counts as zero. With last = 12, node 7 has children 14
          // and 15 and must hold 0, and node 6 simply repeats leaf 12.
          for (LL child : {2 * k, 2 * k + 1})
            if (child <= last) {
              ep += s.profitTree[child];
              ew += s.weightTree[child];
              em = std::max(em, s.maxWeightP[child]);
            }
        }
        if (s.profitTree[k] != ep || s.weightTree[k] != ew || s.maxWeightP[k] != em)
          bad << "positive node " << k << ": profit " << s.profitTree[k] << "/" << ep
              << " weight " << s.weightTree[k] << "/" << ew << " max " << s.maxWeightP[k]
              << "/" << em << "; ";
        if (s.queuedP[k] != 0) bad << "queuedP[" << k << "] set; ";
        if (s.borderMarkP[k] != marks[k])
          bad << "borderMarkP[" << k << "] " << s.borderMarkP[k] << " not " << marks[k] << "; ";
      }
    }
  }
  if (s.nonPositiveCount > 0) {
    const LL c = s.nonPositiveCount, first = smallestPowerOfTwoNotBelow(c), last = first + c - 1;
    if (s.nonPositiveFirstLeaf != first || s.nonPositiveLastNode != last ||
        (1LL << s.nonPositiveDepth) != first || s.nonPositiveLeafBegin != first)
      bad << "non-positive shape: first " << s.nonPositiveFirstLeaf << " last "
          << s.nonPositiveLastNode << " depth " << s.nonPositiveDepth << " begin "
          << s.nonPositiveLeafBegin << "; ";
    else {
      const std::vector<int> marks = expectedMarks(first, last);
      for (LL k = last; k >= 1; --k) {
        LL em = 0;
        // Non-positive items follow the positive ones in the free arrays, so leaf k belongs to
        // position positiveCount + k - first. This group is checked for maximum weights only, not
        // for sums.
        if (k >= first)
          em = s.freeWeight[s.positiveCount + k - first];
        else
          for (LL child : {2 * k, 2 * k + 1})
            if (child <= last) em = std::max(em, s.maxWeightN[child]);
        if (s.maxWeightN[k] != em)
          bad << "non-positive node " << k << ": max " << s.maxWeightN[k] << "/" << em << "; ";
        if (s.queuedN[k] != 0) bad << "queuedN[" << k << "] set; ";
        if (s.borderMarkN[k] != marks[k])
          bad << "borderMarkN[" << k << "] " << s.borderMarkN[k] << " not " << marks[k] << "; ";
      }
    }
  }
  if (bad.str().empty()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << bad.str();
}

// Trees are numbered from 1, so entry 0 is skipped and element i of the result is node i + 1. The
// caller must know that last is within the tree.
template <class T>
std::vector<T> nodes(const T* tree, LL last) {
  return std::vector<T>(tree + 1, tree + last + 1);
}

// ---------------------------------------------------------------------------
// Worked example: three positive positions, free profits 5, 4, 1 and free
// weights 2, 3, 1 (efficiencies 2.5, 4/3, 1), in three item sets that differ
// only in complemented and non-positive items around them.

struct ExampleVariant {
  const char* name;
  Items items;
  std::vector<LL> positiveItems;  // itemAt[0..2]
};

// In the third set, item 0 is (4, -2) and item 2, with weight -2 and profit 5, becomes (2, -5);
// both are non-positive. Items 3, 4 and 1 become (2, 5), (3, 4) and (1, 1), the same positive
// sequence as in the other sets.
const ExampleVariant kExampleVariants[] = {
    {"plain", {{1, 2, 3}, {1, 5, 4}}, {1, 2, 0}},
    // item 2 is complemented: weight -3, profit -4 become 3, 4
    {"complemented positive", {{1, 2, -3}, {1, 5, -4}}, {1, 2, 0}},
    // plus a plain and a complemented non-positive item
    {"with non-positive items", {{4, 1, -2, 2, -3}, {-2, 1, 5, 5, -4}}, {3, 4, 1}},
};

TEST(KpCoreTrees, WorkedExampleNodeByNode) {
  for (const ExampleVariant& v : kExampleVariants) {
    SCOPED_TRACE(v.name);
    auto s = make(v.items, 100, 0);
    ASSERT_EQ(s->positiveCount, 3);
    EXPECT_EQ(std::vector<LL>(s->itemAt, s->itemAt + 3), v.positiveItems);
    EXPECT_EQ(s->positiveDepth, 2);
    EXPECT_EQ(s->positiveFirstLeaf, 4);
    EXPECT_EQ(s->positiveLastNode, 6);
    EXPECT_EQ(s->positiveLeafBegin, 4);
    // The nodes are listed level by level: 10 = 9 + 1 at the root, then 9 = 5 + 4 and the lone
    // leaf's 1, then the leaves 5, 4, 1.
    EXPECT_EQ(nodes(s->profitTree, 6), (std::vector<LL>{10, 9, 1, 5, 4, 1}));
    EXPECT_EQ(nodes(s->weightTree, 6), (std::vector<LL>{6, 5, 1, 2, 3, 1}));
    EXPECT_EQ(nodes(s->maxWeightP, 6), (std::vector<LL>{3, 3, 1, 2, 3, 1}));
    EXPECT_EQ(nodes(s->borderMarkP, 6), (std::vector<int>{1, -1, 1, -1, 0, 1}));
    EXPECT_EQ(nodes(s->queuedP, 6), (std::vector<unsigned char>(6, 0)));
    EXPECT_FALSE(s->boundValid);
    EXPECT_TRUE(treesConsistent(*s));
  }
}

// One expected result of upperBound, in normalised terms: the profit of complemented items is not
// included, and expectBound adds it where getUpperBound is compared.
struct BoundRow {
  LL residualCapacity;
  // The first position whose item does not fit in what is left. It equals the positive count when
  // every item fits, and is 0 when the capacity is negative.
  LL criticalPosition;
  // The leaf of the critical position, or one past the last node when all items fit. A negative
  // capacity leaves the root, 1, here.
  LL criticalNode;
  LL weightBefore;
  LL profitBefore;
  double lpBound;
  // True when no fraction of an item enters the bound, which includes a critical item that gets
  // zero capacity as well as the cases without a critical item.
  bool integral;
  bool descent;  // the critical item was found by the descent
};

// At capacity 3 the first item takes 2, and the remaining 1 buys a third of the second item: 5 +
// 4/3. At capacity 5 the first two items fit exactly, so position 2 is critical with nothing left
// and the bound is the integer 9. From 6 upwards everything fits, and the node is 7, one past the
// last leaf.
const BoundRow kExampleRows[] = {
    {-1000000000000LL, 0, 1, 0, 0, NEG_INFINITY, true, false},
    {-1, 0, 1, 0, 0, NEG_INFINITY, true, false},
    {0, 0, 4, 0, 0, 0.0, true, true},
    {1, 0, 4, 0, 0, 2.5, false, true},
    {2, 1, 5, 2, 5, 5.0, true, true},
    {3, 1, 5, 2, 5, 5.0 + 1.0 * (4.0 / 3.0), false, true},
    {4, 1, 5, 2, 5, 5.0 + 2.0 * (4.0 / 3.0), false, true},
    {5, 2, 6, 5, 9, 9.0, true, true},
    {6, 3, 7, 6, 10, 10.0, true, false},
    {7, 3, 7, 6, 10, 10.0, true, false},
    {1000000000000LL, 3, 7, 6, 10, 10.0, true, false},
};

// Written into filterNode before a bound is computed. It is no possible node number, so finding it
// afterwards shows that the descent did not run.
const LL kFilterNodeSentinel = -424242;

// Checks the members written by upperBound and the cached second call.
void expectBound(KPSUB& s, const BoundRow& r, bool indicator, LL cps) {
  EXPECT_TRUE(s.boundValid);
  EXPECT_EQ(indicator, r.integral);
  EXPECT_EQ(s.criticalPosition, r.criticalPosition);
  EXPECT_EQ(s.criticalNode, r.criticalNode);
  EXPECT_EQ(s.weightBeforeCritical, r.weightBefore);
  EXPECT_EQ(s.profitBeforeCritical, r.profitBefore);
  // Minus infinity is compared with plain equality and without the complemented profit, since
  // adding a finite sum would not change it.
  if (std::isinf(r.lpBound)) {
    EXPECT_EQ(s.lpBound, r.lpBound);
    EXPECT_EQ(s.getUpperBound(), NEG_INFINITY);
  } else {
    EXPECT_DOUBLE_EQ(s.lpBound, r.lpBound);
    EXPECT_DOUBLE_EQ(s.getUpperBound(), static_cast<double>(cps) + r.lpBound);
  }
  EXPECT_EQ(s.filterNode, r.descent ? r.criticalNode : kFilterNodeSentinel);
  // The first call has left boundValid set, so this one has to give the same indicator from the
  // stored state.
  EXPECT_EQ(s.upperBound(), r.integral) << "cached call";
}

TEST(KpCoreBound, WorkedExampleAllCapacities) {
  for (const ExampleVariant& v : kExampleVariants) {
    const LL cws = complementedW(v.items), cps = complementedP(v.items);
    for (const BoundRow& r : kExampleRows) {
      SCOPED_TRACE(std::string(v.name) + ", residual capacity " +
                   std::to_string(r.residualCapacity));
      // Adding the complemented weight here cancels its subtraction in the constructor, so every
      // item set reaches the residual capacity of the row.
      auto s = make(v.items, r.residualCapacity + cws, 3);
      ASSERT_EQ(s->residualCapacity, r.residualCapacity);
      s->filterNode = kFilterNodeSentinel;
      const bool indicator = s->upperBound();
      expectBound(*s, r, indicator, cps);

      // Another subproblem's bound in between leaves this one's indicator alone.
      auto other = make(v.items, (r.integral ? 3 : 5) + cws, 0);
      // Residual capacity 3 gives a fractional bound and 5 an integral one, so the other
      // subproblem has the opposite indicator. If the two shared this state, the next check would
      // fail.
      EXPECT_EQ(other->upperBound(), !r.integral);
      EXPECT_EQ(s->upperBound(), r.integral);

      // The threshold does not touch the cache.
      s->setNewThreshold(-17);
      EXPECT_TRUE(s->boundValid);
      EXPECT_EQ(s->upperBound(), r.integral);

      // getUpperBound on a fresh subproblem computes the bound itself.
      auto fresh = make(v.items, r.residualCapacity + cws, 3);
      fresh->filterNode = kFilterNodeSentinel;
      // No upperBound call comes first, so boundValid becoming true below proves that
      // getUpperBound did the work.
      const double ub = fresh->getUpperBound();
      EXPECT_TRUE(fresh->boundValid);
      if (std::isinf(r.lpBound))
        EXPECT_EQ(ub, NEG_INFINITY);
      else
        EXPECT_DOUBLE_EQ(ub, static_cast<double>(cps) + r.lpBound);
      expectBound(*fresh, r, fresh->upperBound(), cps);
    }
  }
}

TEST(KpCoreBound, WorkedExampleThroughSetNewCapacity) {
  // One subproblem walked through all rows, forwards and backwards.
  for (const ExampleVariant& v : kExampleVariants) {
    SCOPED_TRACE(v.name);
    const LL cws = complementedW(v.items), cps = complementedP(v.items);
    auto s = make(v.items, 0, 0);
    std::vector<BoundRow> rows(std::begin(kExampleRows), std::end(kExampleRows));
    // The reversed half makes the capacity shrink as well as grow, and the last row occurs twice
    // in succession at the turning point.
    std::vector<BoundRow> walk = rows;
    walk.insert(walk.end(), rows.rbegin(), rows.rend());
    for (const BoundRow& r : walk) {
      SCOPED_TRACE("residual capacity " + std::to_string(r.residualCapacity));
      // Makes the cache valid before the capacity changes; otherwise the check that boundValid is
      // false could pass without setNewCapacity clearing anything.
      s->upperBound();
      s->setNewCapacity(r.residualCapacity + cws);
      EXPECT_FALSE(s->boundValid);
      EXPECT_EQ(s->capacity, r.residualCapacity + cws);
      EXPECT_EQ(s->residualCapacity, r.residualCapacity);
      // The previous bound may have stored a node here, and rows without a descent expect to find
      // the sentinel untouched.
      s->filterNode = kFilterNodeSentinel;
      expectBound(*s, r, s->upperBound(), cps);
      // Same capacity again: no limit moves, the cache is still cleared.
      s->setNewCapacity(r.residualCapacity + cws);
      EXPECT_FALSE(s->boundValid);
      EXPECT_EQ(s->residualCapacity, r.residualCapacity);
      s->filterNode = kFilterNodeSentinel;
      expectBound(*s, r, s->upperBound(), cps);
    }
  }
}

// Bound cases on other item sets. criticalNode kAfterLast stands for
// positiveLastNode + 1, whatever that is when there is no positive tree.
const LL kAfterLast = -1;

// The items are in the caller's terms, while the row is in normalised ones.
struct BoundCase {
  const char* name;
  Items items;
  BoundRow row;
};

TEST(KpCoreBound, EdgeCases) {
  // In the case with capacity 1, the weightless items give 7 + 3 = 10, and the one unit left buys
  // half of the item (2, 5), so the bound is 12.5. In the five-item cases the weights in order are
  // 1, 2, 3, 4, 5. Capacity 8 takes the first three for profit 34 and then 2 units at efficiency
  // 2, and the critical leaf is 8 + 3 = 11.
  const BoundCase cases[] = {
      {"single positive item that does not fit", {{4}, {6}}, {2, 0, 1, 0, 0, 3.0, false, true}},
      {"single positive item that fits exactly", {{4}, {6}}, {4, 1, 2, 4, 6, 6.0, true, false}},
      {"single positive item, capacity 0", {{4}, {6}}, {0, 0, 1, 0, 0, 0.0, true, true}},
      {"single positive item, capacity -1", {{4}, {6}}, {-1, 0, 1, 0, 0, NEG_INFINITY, true, false}},
      // weightless items ahead of the critical one are taken even at capacity 0
      {"capacity 0 after weightless items",
       {{1, 2, 0, 0}, {1, 5, 3, 7}},
       {0, 2, 6, 0, 10, 10.0, true, true}},
      {"capacity 1 after weightless items",
       {{1, 2, 0, 0}, {1, 5, 3, 7}},
       {1, 2, 6, 0, 10, 12.5, false, true}},
      {"only weightless positive items, capacity 0",
       {{0, 0, 3}, {2, 9, -1}},
       {0, 2, kAfterLast, 0, 11, 11.0, true, false}},
      {"no positive items", {{3, -2, 0}, {-1, 4, 0}}, {5, 0, kAfterLast, 0, 0, 0.0, true, false}},
      {"no positive items, capacity 0", {{3, -2}, {-1, 4}}, {0, 0, kAfterLast, 0, 0, 0.0, true, false}},
      {"no positive items, capacity -1", {{3, -2}, {-1, 4}}, {-1, 0, 1, 0, 0, NEG_INFINITY, true, false}},
      {"no items", {{}, {}}, {7, 0, kAfterLast, 0, 0, 0.0, true, false}},
      {"no items, capacity -1", {{}, {}}, {-1, 0, 1, 0, 0, NEG_INFINITY, true, false}},
      // five items, critical one in the right half of the tree
      {"five items, critical at position 3",
       {{4, 1, 5, 3, 2}, {8, 10, 5, 12, 12}},
       {8, 3, 11, 6, 34, 34.0 + 2.0 * 2.0, false, true}},
      {"five items, critical at the last position",
       {{4, 1, 5, 3, 2}, {8, 10, 5, 12, 12}},
       {13, 4, 12, 10, 42, 42.0 + 3.0 * 1.0, false, true}},
  };
  for (const BoundCase& c : cases) {
    SCOPED_TRACE(c.name);
    const LL cws = complementedW(c.items), cps = complementedP(c.items);
    auto s = make(c.items, c.row.residualCapacity + cws, 0);
    BoundRow r = c.row;
    // The placeholder can only be resolved once the subproblem exists. It is not used for negative
    // capacities, where the expected node is 1 whether or not there is a tree.
    if (r.criticalNode == kAfterLast) r.criticalNode = s->positiveLastNode + 1;
    s->filterNode = kFilterNodeSentinel;
    expectBound(*s, r, s->upperBound(), cps);
  }
}

// ---------------------------------------------------------------------------
// Tree shapes for other group sizes.

struct Shape {
  LL firstLeaf, lastNode;
  int depth;
  // Node values from node 1 to lastNode in level order, as returned by nodes().
  std::vector<LL> profit, weight, maxWeight;
  std::vector<int> marks;
};

struct ShapeCase {
  const char* name;
  Items items;
  // Covers both groups: positive items first, then the non-positive ones.
  std::vector<LL> itemAt;
  LL positiveCount;
  Shape positive;     // ignored when positiveCount is 0
  Shape nonPositive;  // profit and weight unused; ignored when there are none
};

TEST(KpCoreTrees, ShapesOfOtherSizes) {
  // In the second case the positive items are (2, 6) and (3, 3), with efficiencies 3 and 1. The
  // others follow by rising profit: (1, -3), (4, -2), (2, 0). Their leaves therefore hold the
  // weights 1, 4, 2, and the inner maxima are 4, 4, 2.
  const ShapeCase cases[] = {
      {"one positive item, one non-positive",
       {{4, 3}, {6, -1}},
       {0, 1},
       1,
       {1, 1, 0, {6}, {4}, {4}, {1}},
       {1, 1, 0, {}, {}, {3}, {1}}},
      {"two positive items, three non-positive",
       {{3, 4, 2, 2, 1}, {3, -2, 0, 6, -3}},
       {3, 0, 4, 1, 2},
       2,
       {2, 3, 1, {9, 6, 3}, {5, 2, 3}, {3, 2, 3}, {1, -1, 1}},
       {4, 6, 2, {}, {}, {4, 4, 2, 1, 4, 2}, {1, -1, 1, -1, 0, 1}}},
      // node 6 copies leaf 12, node 7 has no leaf and holds 0, node 3 equals node 6
      {"five positive items",
       {{4, 1, 5, 3, 2}, {8, 10, 5, 12, 12}},
       {1, 4, 3, 0, 2},
       5,
       {8, 12, 3,
        {47, 42, 5, 22, 20, 5, 0, 10, 12, 12, 8, 5},
        {15, 10, 5, 3, 7, 5, 0, 1, 2, 3, 4, 5},
        {5, 4, 5, 2, 4, 5, 0, 1, 2, 3, 4, 5},
        {1, -1, 1, -1, 0, 1, 0, -1, 0, 0, 0, 1}},
       {}},
      {"five non-positive items only",
       {{1, 2, 3, 4, 5}, {-1, -2, -3, -4, -5}},
       {4, 3, 2, 1, 0},
       0,
       {},
       {8, 12, 3, {}, {}, {5, 5, 1, 5, 3, 1, 0, 5, 4, 3, 2, 1}, {1, -1, 1, -1, 0, 1, 0, -1, 0, 0, 0, 1}}},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = make(c.items, 10, 0);
    const LL n = static_cast<LL>(c.items.w.size());
    ASSERT_EQ(s->positiveCount, c.positiveCount);
    ASSERT_EQ(s->nonPositiveCount, n - c.positiveCount);
    EXPECT_EQ(std::vector<LL>(s->itemAt, s->itemAt + n), c.itemAt);
    if (c.positiveCount > 0) {
      const Shape& e = c.positive;
      EXPECT_EQ(s->positiveFirstLeaf, e.firstLeaf);
      EXPECT_EQ(s->positiveLeafBegin, e.firstLeaf);
      EXPECT_EQ(s->positiveLastNode, e.lastNode);
      EXPECT_EQ(s->positiveDepth, e.depth);
      // A wrong last node has already been reported above. Skipping the node comparison then
      // avoids reading the trees beyond their end.
      if (s->positiveLastNode == e.lastNode) {
        EXPECT_EQ(nodes(s->profitTree, e.lastNode), e.profit);
        EXPECT_EQ(nodes(s->weightTree, e.lastNode), e.weight);
        EXPECT_EQ(nodes(s->maxWeightP, e.lastNode), e.maxWeight);
        EXPECT_EQ(nodes(s->borderMarkP, e.lastNode), e.marks);
      }
    }
    if (n > c.positiveCount) {
      const Shape& e = c.nonPositive;
      EXPECT_EQ(s->nonPositiveFirstLeaf, e.firstLeaf);
      EXPECT_EQ(s->nonPositiveLeafBegin, e.firstLeaf);
      EXPECT_EQ(s->nonPositiveLastNode, e.lastNode);
      EXPECT_EQ(s->nonPositiveDepth, e.depth);
      if (s->nonPositiveLastNode == e.lastNode) {
        EXPECT_EQ(nodes(s->maxWeightN, e.lastNode), e.maxWeight);
        EXPECT_EQ(nodes(s->borderMarkN, e.lastNode), e.marks);
      }
    }
    EXPECT_TRUE(treesConsistent(*s));
  }
}

// ---------------------------------------------------------------------------
// Normalisation and order.

struct OrderCase {
  // Limits and items are given as the caller states them; the expected arrays and residual values
  // are what the constructor must derive from them.
  const char* name;
  Items items;
  LL capacity, threshold;
  // expected item at each position; items of equal normalised weight and
  // profit may swap, so positions are compared by their normalised values
  std::vector<LL> itemAt;
  LL positiveCount;
  // A weightless item has efficiency plus infinity when its profit is positive and minus infinity
  // otherwise, zero profit included.
  std::vector<double> efficiency;  // per position
  // Each residual limit is the caller's limit minus the matching complemented sum.
  LL residualCapacity, residualThreshold;
  LL complementedWeightSum, complementedProfitSum;
  // Sums of the normalised values over the non-positive group, so the weight sum cannot be
  // negative and the profit sum cannot be positive.
  LL nonPositiveWeightSum, nonPositiveProfitSum;
  // Totals of the original signed values, before normalisation.
  LL totalWeight, totalProfit;
};

TEST(KpCoreOrder, NormalisationAndPositions) {
  // In the first case items 1 and 3 are complemented, so the sums are -10 and -7, and limits 10
  // and 5 become 20 and 12. The positive items follow by falling efficiency: infinity, 2, 1. The
  // rest follow by rising profit: -3, -2, 0. The signed totals are -3 and 1.
  const OrderCase cases[] = {
      {"mixed signs and zeros",
       {{4, -5, 0, -5, 0, 3}, {-2, -10, 7, 3, 0, 3}},
       10, 5,
       {2, 1, 5, 3, 0, 4},
       3,
       {INF, 2.0, 1.0, -0.6, -0.5, -INF},
       20, 12, -10, -7, 9, -5, -3, 1},
      {"ties of equal efficiency: larger weight first",
       {{3, 6, 2, 1, -4}, {6, 12, 4, 3, -8}},
       0, 0,
       {3, 1, 4, 0, 2},
       5,
       {3.0, 2.0, 2.0, 2.0, 2.0},
       4, 8, -4, -8, 0, 0, 8, 17},
      {"several weightless positive items: larger profit first",
       {{0, 0, 0, 2, 0}, {5, 9, 1, 2, 0}},
       3, 1,
       {1, 0, 2, 3, 4},
       4,
       {INF, INF, INF, 1.0, -INF},
       3, 1, 0, 0, 0, 0, 2, 17},
      {"several items of weight 0 and profit 0 take the highest positions",
       {{0, 3, 0, 1, 0}, {0, 0, 0, -1, 0}},
       -4, 9,
       {3, 1, 0, 2, 4},
       0,
       {-1.0, 0.0, -INF, -INF, -INF},
       -4, 9, 0, 0, 4, -1, 4, -1},
      {"non-positive profits 0, -1, -7 and a weightless -3",
       {{2, 2, 2, 1, 0}, {0, -1, -7, 1, -3}},
       5, 5,
       {3, 2, 4, 1, 0},
       1,
       {1.0, -3.5, -INF, -0.5, 0.0},
       5, 5, 0, 0, 6, -11, 7, -10},
      {"complemented non-positive items of equal profit: larger weight first",
       {{-6, 2, -1}, {1, -1, 1}},
       0, 0,
       {0, 1, 2},
       0,
       {-1.0 / 6.0, -0.5, -1.0},
       7, -2, -7, 2, 9, -3, -5, 1},
      {"weight -5 profit -10 is positive, weight -5 profit 3 is not",
       {{-5, -5, 4}, {-10, 3, -2}},
       1, 2,
       {0, 1, 2},
       1,
       {2.0, -0.6, -0.5},
       11, 9, -10, -7, 9, -5, -6, -9},
      {"large values",
       {{-1000000000, 999999999, 0}, {-999999999, 1000000000, -1000000000}},
       -3, 4,
       {1, 0, 2},
       2,
       {1000000000.0 / 999999999.0, 999999999.0 / 1000000000.0, -INF},
       999999997, 1000000003, -1000000000, -999999999, 0, -1000000000, -1, -999999999},
      {"no items", {{}, {}}, 5, -3, {}, 0, {}, 5, -3, 0, 0, 0, 0, 0, 0},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = make(c.items, c.capacity, c.threshold);
    const LL n = static_cast<LL>(c.items.w.size());
    // Guards the table itself: a row with too few positions would otherwise be read out of range
    // below.
    ASSERT_EQ(static_cast<LL>(c.itemAt.size()), n);
    EXPECT_EQ(s->itemCount, n);
    EXPECT_EQ(s->positiveCount, c.positiveCount);
    EXPECT_EQ(s->nonPositiveCount, n - c.positiveCount);
    EXPECT_EQ(s->capacity, c.capacity);
    EXPECT_EQ(s->threshold, c.threshold);
    EXPECT_EQ(s->residualCapacity, c.residualCapacity);
    EXPECT_EQ(s->residualThreshold, c.residualThreshold);
    EXPECT_EQ(s->complementedWeightSum, c.complementedWeightSum);
    EXPECT_EQ(s->complementedProfitSum, c.complementedProfitSum);
    EXPECT_EQ(s->nonPositiveWeightSum, c.nonPositiveWeightSum);
    EXPECT_EQ(s->nonPositiveProfitSum, c.nonPositiveProfitSum);
    EXPECT_EQ(s->getTotalWeight(), c.totalWeight);
    EXPECT_EQ(s->getTotalProfit(), c.totalProfit);
    // From here the checks describe a subproblem just after construction: nothing examined,
    // nothing fixed and no bound computed.
    EXPECT_EQ(s->examinedCount, 0);
    EXPECT_EQ(s->filterStop, -1);
    EXPECT_EQ(s->lpBound, -1.0);
    EXPECT_FALSE(s->boundValid);
    EXPECT_EQ(s->fixedOneProfit, 0);
    EXPECT_EQ(s->fixedComplementedProfit, 0);
    for (LL i = 0; i < n; ++i) {
      EXPECT_EQ(s->complemented[i], c.items.w[i] < 0 ? 1 : 0) << "item " << i;
      // The range is asserted before the position is used as an index. The check after it
      // establishes that itemAt undoes positionOf.
      ASSERT_GE(s->positionOf[i], 0);
      ASSERT_LT(s->positionOf[i], n);
      EXPECT_EQ(s->itemAt[s->positionOf[i]], i) << "item " << i;
    }
    for (LL q = 0; q < n; ++q) {
      SCOPED_TRACE("position " + std::to_string(q));
      const size_t expected = static_cast<size_t>(c.itemAt[q]);
      const size_t actual = static_cast<size_t>(s->itemAt[q]);
      EXPECT_EQ(normW(c.items, actual), normW(c.items, expected)) << "item " << actual;
      EXPECT_EQ(normP(c.items, actual), normP(c.items, expected)) << "item " << actual;
      EXPECT_EQ(s->baseWeight[q], normW(c.items, expected));
      EXPECT_EQ(s->baseProfit[q], normP(c.items, expected));
      // Exact equality is intended: the table values come from the same rounded division, and
      // infinities compare equal to themselves.
      EXPECT_EQ(s->baseEfficiency[q], c.efficiency[q]);
      // Without any fixing the free arrays must repeat the base arrays position by position.
      EXPECT_EQ(s->freeWeight[q], s->baseWeight[q]);
      EXPECT_EQ(s->freeProfit[q], s->baseProfit[q]);
      EXPECT_EQ(s->freeEfficiency[q], s->baseEfficiency[q]);
      EXPECT_EQ(s->fixState[q], 255);
    }
    EXPECT_TRUE(treesConsistent(*s));
  }
}

TEST(KpCoreOrder, ValCompKeys) {
  struct Case {
    SortRecord a, b;
    int sign;
  };
  const Case cases[] = {
      {{3.0, 1.0, 0.0, 0}, {2.0, 9.0, 9.0, 1}, -1},    // larger primary first
      {{2.0, 9.0, 9.0, 0}, {3.0, 1.0, 0.0, 1}, 1},
      {{2.0, 6.0, 0.0, 0}, {2.0, 3.0, 9.0, 1}, -1},    // finite tie: larger secondary
      {{2.0, 3.0, 9.0, 0}, {2.0, 6.0, 0.0, 1}, 1},
      {{2.0, 3.0, 1.0, 0}, {2.0, 3.0, 9.0, 1}, 0},     // alternate not looked at
      {{INF, 0.0, 9.0, 0}, {INF, 0.0, 5.0, 1}, -1},    // infinite tie: larger alternate
      {{INF, 0.0, 5.0, 0}, {INF, 0.0, 9.0, 1}, 1},
      {{INF, 7.0, 5.0, 0}, {INF, 0.0, 5.0, 1}, 0},     // secondary not looked at
      {{-1.0, -2.0, -0.5, 0}, {-1.0, -4.0, -0.25, 1}, -1},
      {{0.0, 0.0, -INF, 0}, {0.0, -3.0, 0.0, 1}, -1},
  };
  for (const Case& c : cases) {
    const int r = valComp(&c.a, &c.b);
    // Only the sign of a comparison result carries meaning, so it is reduced to -1, 0 or 1 before
    // comparing.
    EXPECT_EQ((r > 0) - (r < 0), c.sign)
        << c.a.primaryKey << "/" << c.a.secondaryKey << "/" << c.a.alternateKey << " vs "
        << c.b.primaryKey << "/" << c.b.secondaryKey << "/" << c.b.alternateKey;
  }
}

// ---------------------------------------------------------------------------
// Limits, totals, lifecycle.

TEST(KpCoreLimits, SettersKeepTheResidualDifferences) {
  const Items it{{-5, 3, 0, -2}, {-10, 4, 2, 7}};  // cws -7, cps -3
  auto s = make(it, 10, 20);
  // The residuals are 10 + 7 = 17 and 20 + 3 = 23. Every later change must keep these distances of
  // 7 and 3 between a limit and its residual.
  ASSERT_EQ(s->residualCapacity, 17);
  ASSERT_EQ(s->residualThreshold, 23);
  s->upperBound();
  ASSERT_TRUE(s->boundValid);
  s->setNewThreshold(50);
  EXPECT_EQ(s->threshold, 50);
  EXPECT_EQ(s->residualThreshold, 53);
  // The bound depends on the capacity but not on the threshold, so it stays valid here, whereas
  // setNewCapacity below clears it.
  EXPECT_TRUE(s->boundValid);
  s->setNewThreshold(-8);
  EXPECT_EQ(s->threshold, -8);
  EXPECT_EQ(s->residualThreshold, -5);
  // Setting the same value again must not shift the residual a second time.
  s->setNewThreshold(-8);
  EXPECT_EQ(s->residualThreshold, -5);
  EXPECT_TRUE(s->boundValid);
  EXPECT_EQ(s->capacity, 10);
  EXPECT_EQ(s->residualCapacity, 17);
  s->setNewCapacity(-1);
  EXPECT_FALSE(s->boundValid);
  EXPECT_EQ(s->capacity, -1);
  // The new capacity is -1, yet the residual is -1 + 7 = 6: a negative capacity is feasible as
  // long as complemented items can absorb it.
  EXPECT_EQ(s->residualCapacity, 6);
  EXPECT_EQ(s->residualThreshold, -5);
  s->setNewCapacity(-100);
  EXPECT_EQ(s->residualCapacity, -93);
  // The residual capacity is -100 + 7 = -93, so no selection fits even with all negative weights
  // taken.
  EXPECT_EQ(s->getUpperBound(), NEG_INFINITY);
  // The totals belong to the items and must not follow the limits: -5 + 3 + 0 - 2 = -4 and -10 + 4
  // + 2 + 7 = 3.
  EXPECT_EQ(s->getTotalWeight(), -4);
  EXPECT_EQ(s->getTotalProfit(), 3);
}

TEST(KpCoreLifecycle, DeleteTreesThenDestroy) {
  // Clean under ASan: no tree is released twice and nothing leaks.
  const Items cases[] = {{{}, {}}, {{1, 2}, {3, -4}}, {{1}, {1}}, {{2}, {-2}}};
  // The sets are empty, mixed, positive only and non-positive only, so each tree is both present
  // and absent in some case.
  for (const Items& it : cases) {
    auto s = make(it, 3, 0);
    // The destructor still runs at the end of this iteration and has to cope with trees that are
    // already gone.
    s->deleteTrees();
  }
  // Here the destructor has to release the trees by itself.
  for (const Items& it : cases) make(it, 3, 0).reset();
}

// ---------------------------------------------------------------------------
// Tree dump.

struct PrintCase {
  const char* name;
  Items items;
  // Zero leaves out the non-positive tree; a nonzero value prints it as well, provided there are
  // non-positive items.
  unsigned char side;
  std::string expected;
};

// One line per tree level, with a tab after each number, the last one included. The lines of each
// block hold node 1, then nodes 2 and 3, then the leaves 4 to 6.
const char kExampleDump[] =
    "    Profit Aggregation\n"
    "      10\t\n"
    "      9\t1\t\n"
    "      5\t4\t1\t\n"
    "    Weight Aggregation\n"
    "      6\t\n"
    "      5\t1\t\n"
    "      2\t3\t1\t\n"
    "    Max Weight P\n"
    "      3\t\n"
    "      3\t1\t\n"
    "      2\t3\t1\t\n";

// non-positive items (4,-2), (1,-3), (2,0): leaves 1, 4, 2
const char kNonPositiveDump[] =
    "    Max Weight N\n"
    "      4\t\n"
    "      4\t2\t\n"
    "      1\t4\t2\t\n";

TEST(KpCoreTrees, PrintTreesByteForByte) {
  const Items example{{1, 2, 3}, {1, 5, 4}};
  // Holds the three example items in another order plus three non-positive ones, so its positive
  // trees print exactly as the example's do.
  const Items withNonPositive{{1, 4, 2, 1, 2, 3}, {1, -2, 5, -3, 0, 4}};
  const Items nonPositiveOnly{{4, 1, 2}, {-2, -3, 0}};
  // In the last case the item (0, -9) is non-positive with weight 0. Its tree is a single node
  // that prints 0, which shows that the tree is printed even though its maximum is zero.
  const PrintCase cases[] = {
      {"primary, no non-positive items", example, 0, kExampleDump},
      {"complement, no non-positive items", example, 1, kExampleDump},
      {"primary with non-positive items", withNonPositive, 0, kExampleDump},
      {"complement with non-positive items", withNonPositive, 1,
       std::string(kExampleDump) + kNonPositiveDump},
      {"complement side 7 counts as nonzero", withNonPositive, 7,
       std::string(kExampleDump) + kNonPositiveDump},
      {"complement, no positive items", nonPositiveOnly, 1, kNonPositiveDump},
      {"primary, no positive items", nonPositiveOnly, 0, ""},
      {"complement, no items", {{}, {}}, 1, ""},
      {"primary, no items", {{}, {}}, 0, ""},
      {"one negative profit item with weight 0", {{0, 5}, {-9, 7}}, 1,
       "    Profit Aggregation\n      7\t\n"
       "    Weight Aggregation\n      5\t\n"
       "    Max Weight P\n      5\t\n"
       "    Max Weight N\n      0\t\n"},
  };
  for (const PrintCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = make(c.items, 10, 0, c.side);
    testing::internal::CaptureStdout();
    s->printTrees();
    // Text still buffered in the stream would not be part of the captured output.
    std::cout.flush();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.expected);
  }
}

// ---------------------------------------------------------------------------
// Randomized differential test.

// Independent linear-relaxation bound in the caller's terms: normalise, sort
// the positive items by exact efficiency, fill greedily, last one in part.
double referenceBound(const Items& it, LL capacity) {
  // Taking every negative-weight item first gives the largest possible room. If that is still
  // below zero, no selection is feasible and the bound is minus infinity.
  LL cap = capacity - complementedW(it);
  if (cap < 0) return NEG_INFINITY;
  struct NI {
    LL w, p;
  };
  std::vector<NI> pos;
  for (size_t i = 0; i < it.w.size(); ++i)
    if (normP(it, i) > 0) pos.push_back({normW(it, i), normP(it, i)});
  // The cross products are exact integers, so this order does not depend on rounding as the core's
  // double efficiencies do. A weightless item makes its rival's product zero and goes first; two
  // weightless items compare equal.
  std::sort(pos.begin(), pos.end(), [](const NI& a, const NI& b) {
    // a before b when p_a / w_a > p_b / w_b, weightless items first
    return static_cast<__int128>(a.p) * b.w > static_cast<__int128>(b.p) * a.w;
  });
  double value = 0;
  for (const NI& x : pos) {
    // Weightless items pass this test even when no capacity is left.
    if (x.w <= cap) {
      cap -= x.w;
      value += static_cast<double>(x.p);
    } else {
      // This branch has x.w > cap >= 0, so the divisor cannot be zero.
      value += static_cast<double>(cap) * static_cast<double>(x.p) / static_cast<double>(x.w);
      break;
    }
  }
  // The profit of the complemented items taken at the start is added back to return to the
  // caller's terms.
  return static_cast<double>(complementedP(it)) + value;
}

Items randomItems(std::mt19937_64& rng) {
  auto uniform = [&rng](LL lo, LL hi) {
    return std::uniform_int_distribution<LL>(lo, hi)(rng);
  };
  // A quarter of the draws is limited to 0..6 items, so that empty and very small trees occur
  // often among the instances.
  const LL n = uniform(0, 3) == 0 ? uniform(0, 6) : uniform(0, 200);
  // The mode is drawn once per instance, so all its items share one value pattern.
  const int mode = static_cast<int>(uniform(0, 4));
  Items it;
  for (LL i = 0; i < n; ++i) {
    LL w, p;
    switch (mode) {
      case 0:  // small values, many ties
        w = uniform(-5, 5);
        p = uniform(-5, 5);
        break;
      case 1:  // large values
        w = uniform(-1000000000, 1000000000);
        p = uniform(-1000000000, 1000000000);
        break;
      case 2:  // many zeros
        w = uniform(0, 1) ? 0 : uniform(-5, 5);
        p = uniform(0, 1) ? 0 : uniform(-5, 5);
        break;
      case 3:  // small weights, large profits
        w = uniform(-3, 3);
        p = uniform(-1000000000, 1000000000);
        break;
      default:  // large weights, small profits
        w = uniform(-1000000000, 1000000000);
        p = uniform(-3, 3);
        break;
    }
    it.w.push_back(w);
    it.p.push_back(p);
  }
  return it;
}

// Efficiency of a normalised item as the order defines it.
double efficiencyOf(LL w, LL p) {
  // Zero weight is handled first; an item with weight 0 and profit 0 would otherwise give NaN,
  // which compares equal to nothing.
  if (w == 0) return p > 0 ? INF : -INF;
  return static_cast<double>(p) / static_cast<double>(w);
}

// The bound's members against a greedy walk over the subproblem's own order
// (the order itself is checked separately).
void expectBoundMatchesWalk(KPSUB& s, const Items& it) {
  // Fills the members that the rest of the function reads, so it has to come first.
  const bool indicator = s.upperBound();
  // An ASSERT in a helper leaves only the helper. The calling test notices the failure through its
  // own check at the end of each instance.
  ASSERT_TRUE(s.boundValid);
  const double reference = referenceBound(it, s.capacity);
  const double actual = s.getUpperBound();
  if (s.residualCapacity < 0) {
    EXPECT_EQ(actual, NEG_INFINITY);
    EXPECT_EQ(s.lpBound, NEG_INFINITY);
    EXPECT_EQ(s.criticalPosition, 0);
    EXPECT_EQ(s.criticalNode, 1);
    EXPECT_EQ(s.weightBeforeCritical, 0);
    EXPECT_EQ(s.profitBeforeCritical, 0);
    EXPECT_TRUE(indicator);
  } else {
    // The tolerance is relative for large values and 10^-6 near zero. The reference adds doubles
    // and may order ties differently, so the last digits can differ.
    EXPECT_NEAR(actual, reference, 1e-6 * std::max(1.0, std::fabs(reference)));
    // critical starts at the positive count, which stands for the case that every item fits.
    LL cap = s.residualCapacity, weightAhead = 0, profitAhead = 0, critical = s.positiveCount;
    // Stops at the first item that is too heavy, even if a later, lighter one would still fit,
    // because the relaxation fills strictly in efficiency order.
    for (LL q = 0; q < s.positiveCount; ++q) {
      if (s.freeWeight[q] > cap) {
        critical = q;
        break;
      }
      cap -= s.freeWeight[q];
      weightAhead += s.freeWeight[q];
      profitAhead += s.freeProfit[q];
    }
    const bool found = critical < s.positiveCount;
    EXPECT_EQ(s.criticalPosition, s.positiveCount == 0 ? 0 : critical);
    EXPECT_EQ(s.criticalNode, found ? s.positiveFirstLeaf + critical : s.positiveLastNode + 1);
    // Without a critical item the bound does not write filterNode, so its value is left unchecked.
    if (found) {
      EXPECT_EQ(s.filterNode, s.criticalNode);
    }
    EXPECT_EQ(s.weightBeforeCritical, weightAhead);
    EXPECT_EQ(s.profitBeforeCritical, profitAhead);
    // Uses the stored efficiency and the exact integer profit, so it can be compared much more
    // strictly than the reference above.
    const double lp = static_cast<double>(profitAhead) +
                      (found ? static_cast<double>(cap) * s.freeEfficiency[critical] : 0.0);
    EXPECT_DOUBLE_EQ(s.lpBound, lp);
    // The bound is integral when everything fits or when the critical item gets no capacity at
    // all.
    EXPECT_EQ(indicator, !found || cap == 0);
  }
  EXPECT_EQ(s.upperBound(), indicator) << "cached call";
}

TEST(KpCoreRandom, DifferentialAgainstRecomputation) {
  const std::uint64_t baseSeed = 0x7317c0de;
  const int instances = 10000;
  for (int k = 0; k < instances; ++k) {
    // Each instance has its own seed, so a reported one can be replayed without running those
    // before it.
    const std::uint64_t seed = baseSeed + static_cast<std::uint64_t>(k);
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 rng(seed);
    const Items it = randomItems(rng);
    const LL n = static_cast<LL>(it.w.size());
    const LL cws = complementedW(it), cps = complementedP(it);
    LL positiveWeight = 0, positives = 0, plainW = 0, plainP = 0;
    LL npW = 0, npP = 0;
    for (LL i = 0; i < n; ++i) {
      plainW += it.w[i];
      plainP += it.p[i];
      // Group sums are built from the normalised values, while plainW and plainP above keep the
      // caller's signs.
      if (normP(it, i) > 0) {
        positiveWeight += normW(it, i);
        ++positives;
      } else {
        npW += normW(it, i);
        npP += normP(it, i);
      }
    }
    auto uniform = [&rng](LL lo, LL hi) {
      return std::uniform_int_distribution<LL>(lo, hi)(rng);
    };
    // residual capacities: infeasible, empty, exact fits and in between
    std::vector<LL> residuals = {uniform(-positiveWeight - 5, -1), -1, 0, positiveWeight,
                                 positiveWeight - 1, positiveWeight + 1};
    // When there is no positive weight the range is 0..0, which is still valid for the
    // distribution.
    for (int r = 0; r < 6; ++r) residuals.push_back(uniform(0, positiveWeight));
    // The first entry stays in place, so each subproblem is constructed with an infeasible
    // capacity. The others are mixed so that the capacity moves up and down.
    std::shuffle(residuals.begin() + 1, residuals.end(), rng);
    const LL threshold = uniform(-1000, 1000);
    const unsigned char side = static_cast<unsigned char>(uniform(0, 1));

    auto s = make(it, residuals[0] + cws, threshold, side);

    // record and order
    ASSERT_EQ(s->itemCount, n);
    ASSERT_EQ(s->positiveCount, positives);
    ASSERT_EQ(s->nonPositiveCount, n - positives);
    EXPECT_EQ(s->complementedWeightSum, cws);
    EXPECT_EQ(s->complementedProfitSum, cps);
    EXPECT_EQ(s->nonPositiveWeightSum, npW);
    EXPECT_EQ(s->nonPositiveProfitSum, npP);
    EXPECT_EQ(s->residualCapacity, residuals[0]);
    EXPECT_EQ(s->residualThreshold, threshold - cps);
    EXPECT_EQ(s->getTotalWeight(), plainW);
    EXPECT_EQ(s->getTotalProfit(), plainP);
    bool permutation = true;
    // The loop ends at the first violation, and the range tests come before itemAt is read, so a
    // bad position is not used as an index.
    for (LL i = 0; i < n && permutation; ++i)
      permutation = s->positionOf[i] >= 0 && s->positionOf[i] < n &&
                    s->itemAt[s->positionOf[i]] == i;
    ASSERT_TRUE(permutation) << "positionOf and itemAt are not inverse";
    for (LL i = 0; i < n; ++i) {
      const LL q = s->positionOf[i];
      ASSERT_EQ(s->complemented[i], it.w[i] < 0 ? 1 : 0) << "item " << i;
      ASSERT_EQ(s->baseWeight[q], normW(it, i)) << "item " << i;
      ASSERT_EQ(s->baseProfit[q], normP(it, i)) << "item " << i;
      ASSERT_EQ(s->baseEfficiency[q], efficiencyOf(normW(it, i), normP(it, i))) << "item " << i;
      ASSERT_EQ(s->freeWeight[q], s->baseWeight[q]);
      ASSERT_EQ(s->freeProfit[q], s->baseProfit[q]);
      ASSERT_EQ(s->freeEfficiency[q], s->baseEfficiency[q]);
      ASSERT_EQ(s->fixState[q], 255);
    }
    // Neighbours within a group are compared. The pair that joins the last positive and the first
    // non-positive position falls into neither branch, because the two groups are ordered by
    // different rules.
    for (LL q = 0; q + 1 < n; ++q) {
      const LL wa = s->baseWeight[q], pa = s->baseProfit[q];
      const LL wb = s->baseWeight[q + 1], pb = s->baseProfit[q + 1];
      if (q + 1 < positives) {
        // Efficiencies are compared as doubles, so two ratios that round to the same value count
        // as a tie. A finite tie goes to the larger weight and an infinite one to the larger
        // profit.
        const double ea = efficiencyOf(wa, pa), eb = efficiencyOf(wb, pb);
        const bool ordered = ea > eb || (ea == eb && ea < INF && wa >= wb) ||
                             (ea == eb && ea == INF && pa >= pb);
        ASSERT_TRUE(ordered) << "positive positions " << q << " (" << wa << "," << pa << ") and "
                             << q + 1 << " (" << wb << "," << pb << ")";
      } else if (q >= positives) {
        // Profits rise within this group, and among equal profits the larger weight comes first.
        const bool ordered = pa < pb || (pa == pb && wa >= wb);
        ASSERT_TRUE(ordered) << "non-positive positions " << q << " (" << wa << "," << pa
                             << ") and " << q + 1 << " (" << wb << "," << pb << ")";
      }
    }
    ASSERT_TRUE(treesConsistent(*s));

    // bound at the construction capacity, then through setNewCapacity
    EXPECT_FALSE(s->boundValid);
    expectBoundMatchesWalk(*s, it);
    // Starts at 1, since entry 0 was the capacity given to the constructor.
    for (size_t r = 1; r < residuals.size(); ++r) {
      SCOPED_TRACE("residual capacity " + std::to_string(residuals[r]));
      s->setNewCapacity(residuals[r] + cws);
      EXPECT_FALSE(s->boundValid);
      EXPECT_EQ(s->residualCapacity, residuals[r]);
      expectBoundMatchesWalk(*s, it);
      // thresholds leave the cache alone; the last one given counts
      const LL t1 = uniform(-1000000, 1000000), t2 = uniform(-1000000, 1000000);
      s->setNewThreshold(t1);
      s->setNewThreshold(t2);
      EXPECT_TRUE(s->boundValid);
      EXPECT_EQ(s->threshold, t2);
      // Only the last threshold may remain visible; a setter that added up its changes wrongly
      // would show after two calls in a row.
      EXPECT_EQ(s->residualThreshold, t2 - cps);
    }
    // the trees never move without a fixing
    ASSERT_TRUE(treesConsistent(*s));
    EXPECT_EQ(s->getTotalWeight(), plainW);
    EXPECT_EQ(s->getTotalProfit(), plainP);
    // EXPECT failures and failures inside the helpers do not stop the loop. Ending here at the
    // first bad instance keeps one fault from filling the log 10000 times.
    if (HasFatalFailure() || HasNonfatalFailure()) {
      ADD_FAILURE() << "first failing seed " << seed;
      return;
    }
  }
}

// ---------------------------------------------------------------------------
// Fatal failures.

// The message is the only output; the sanitizer may note the refused requests.
const char kAllocateMemoryMessage[] =
    "^(==[0-9]+==WARNING: AddressSanitizer failed to allocate 0x[0-9a-f]+ bytes\n)*"
    "Allocate Memory -> Could not allocate sufficient Memory!\n$";

TEST(KpCoreDeathTest, AllocateMemoryFails) {
  // The arrays have one element although the constructor is told of 2^60 or 2^58 items, so it has
  // to fail on its allocations before it reads the items.
  const LL w[1] = {1}, p[1] = {1};
  // The statement runs in a child process, so the exit does not end the test program. At eight
  // bytes each, 2^60 entries need 2^63 bytes, which no allocator can supply.
  EXPECT_EXIT({ KPSUB s(1LL << 60, w, p, 0, 0, 0); }, testing::ExitedWithCode(231),
              kAllocateMemoryMessage);
  // A smaller request, 2^61 bytes for eight-byte entries, and the other side value must end in the
  // same message and exit code.
  EXPECT_EXIT({ KPSUB s(1LL << 58, w, p, 0, 0, 1); }, testing::ExitedWithCode(231),
              kAllocateMemoryMessage);
}

}  // namespace
