// test_kp_update.cpp - fixing and releasing items of a KPSUB: the edge cases of
// update as a table of scenarios, diving mode (refusal, repeated items, the
// fatal release), and a randomized differential test that checks, after every
// request, the whole record against a model kept in the caller's terms and the
// bound against an LP computed by sorting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "kp/kp.h"

#if defined(__SANITIZE_ADDRESS__)
// The out-of-memory death test asks for an impossible allocation and needs it
// to come back as null instead of being reported.
extern "C" __attribute__((used, visibility("default"))) const char* __asan_default_options() {
  return "allocator_may_return_null=1";
}
#endif

namespace {

// Third state beside the values 0 and 1. The same code serves in requests, in the model's x and in
// the record's fixState.
const unsigned char FREE = 255;

// ---------------------------------------------------------------------------
// Model of the caller: the items and the state of each caller variable x.
struct Model {
  // Kept with the signs the caller passes. A negative weight marks a complemented item, and the
  // normalised values are derived from these on demand.
  std::vector<long long> w, p;
  long long capacity = 0;
  long long threshold = 0;
  // Handed to the KPSUB constructor only; no method of the model and no step of the oracle reads
  // it, so the expected bound is the same for both sides.
  unsigned char side = 0;
  std::vector<unsigned char> x;  // 255, 0, 1 per item number

  long long n() const { return static_cast<long long>(w.size()); }
  // The sign of the weight alone decides. An item of weight 0 is not complemented even when its
  // profit is negative.
  bool compl_(long long i) const { return w[i] < 0; }
  long long nw(long long i) const { return compl_(i) ? -w[i] : w[i]; }
  // Both signs flip together: w = -4, p = -6 becomes weight 4, profit 6, whereas w = -2, p = 3
  // becomes weight 2, profit -3. A normalised weight is never negative, but a normalised profit
  // can be.
  long long np(long long i) const { return compl_(i) ? -p[i] : p[i]; }
  // y = 1 - x for a complemented item.
  unsigned char y(long long i) const {
    // The free code must be returned as it is, since 1 - 255 is not a state.
    if (x[i] == FREE || !compl_(i)) return x[i];
    return static_cast<unsigned char>(1 - x[i]);
  }
  // x counts as 1 in the caller's limits when fixed to 1, and for a free
  // complemented item (its y rests at 0).
  bool countsAsOne(long long i) const { return x[i] == 1 || (x[i] == FREE && compl_(i)); }
};

// Dantzig bound of the model in the caller's terms, from scratch: the items
// counted as 1, plus the free items of positive normalised profit taken by
// decreasing efficiency into what is left of the capacity.
double oracleBound(const Model& m) {
  // Example with w = {-4, 3, 2}, p = {-6, 3, 1}, capacity 5 and everything free: item 0 counts as
  // 1, so base = -6 and capLeft = 9. Normalised weights 4, 3 and 2 all fit, lp = 6 + 3 + 1 = 10,
  // and the bound is 4.
  long long base = 0, capLeft = m.capacity;
  for (long long i = 0; i < m.n(); ++i)
    if (m.countsAsOne(i)) {
      base += m.p[i];
      capLeft -= m.w[i];
    }
  // Normalised weights are never negative, so setting further y to 1 cannot win capacity back. No
  // completion exists, and the bound is minus infinity rather than some finite value.
  if (capLeft < 0) return -std::numeric_limits<double>::infinity();
  struct It {
    long long p, w;
  };
  std::vector<It> items;
  // Free items with normalised profit 0 or less stay at y = 0: taking one would use capacity
  // without raising the bound.
  for (long long i = 0; i < m.n(); ++i)
    if (m.x[i] == FREE && m.np(i) > 0) items.push_back({m.np(i), m.nw(i)});
  std::sort(items.begin(), items.end(), [](const It& a, const It& b) {
    // Items of weight 0 go first, which also keeps the division below away from them. Two such
    // items compare as equal, as std::sort needs for a consistent order.
    if (a.w == 0 || b.w == 0) return a.w == 0 && b.w != 0;
    return static_cast<double>(a.p) / a.w > static_cast<double>(b.p) / b.w;
  });
  double lp = 0.0;
  long long rem = capLeft;
  for (const It& it : items) {
    // Since rem never drops below 0, an item of weight 0 always passes here, so the division in
    // the other branch has a weight above 0.
    if (it.w <= rem) {
      lp += static_cast<double>(it.p);
      rem -= it.w;
    } else {
      // The first item that does not fit is taken in part and ends the filling. With w = {5, 3,
      // 2}, p = {10, 3, 1} and capacity 6, item 0 leaves 1 unit, item 1 adds 1 * 3/3 = 1, and the
      // bound is 11.
      lp += static_cast<double>(rem) * (static_cast<double>(it.p) / it.w);
      break;
    }
  }
  return static_cast<double>(base) + lp;
}

bool closeBounds(double a, double b) {
  // Infinities must match exactly. Subtracting two equal ones gives NaN, which would fail the
  // tolerance test below.
  if (std::isinf(a) || std::isinf(b)) return a == b;
  // The tolerance is relative to the larger magnitude but never below 1e-6, so bounds near 0 are
  // not held to a vanishing difference.
  return std::fabs(a - b) <= 1e-6 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

// Every value of a tree node from its leaves: sum or maximum over the existing
// leaves below it, 0 when there is none.
void expectTree(const char* name, const long long* tree, long long firstLeaf,
                long long lastNode, const std::vector<long long>& leaves, bool maximum) {
  // Number of levels between the root and the leaves, taking firstLeaf as a power of two: 8 gives
  // depth 3, and 1 gives depth 0, where the root is itself a leaf.
  int depth = 0;
  while ((1LL << depth) < firstLeaf) ++depth;
  // Nodes are numbered from 1 with the children of v at 2v and 2v + 1. Each node is recomputed
  // directly from the leaves below it instead of from its children, so a wrong child cannot hide a
  // wrong parent.
  for (long long v = 1; v <= lastNode; ++v) {
    int level = 0;
    while ((2LL << level) <= v) ++level;
    const long long span = 1LL << (depth - level);
    // With firstLeaf 8 and lastNode 12, node 6 is on level 2 and spans leaves 12 to 13, cut to 12.
    // Node 7 would span 14 to 15, so hi < lo, the loop does not run and 0 is expected.
    const long long lo = v * span, hi = std::min(v * span + span - 1, lastNode);
    long long expected = 0;
    for (long long u = lo; u <= hi; ++u) {
      const long long value = leaves[u - firstLeaf];
      expected = maximum ? std::max(expected, value) : expected + value;
    }
    if (tree[v] != expected) {
      ADD_FAILURE() << name << "[" << v << "] = " << tree[v] << ", expected " << expected;
      // One wrong leaf usually spoils its ancestors as well, so only the first mismatch in node
      // order is reported.
      return;
    }
  }
}

// The whole record against the model, member by member.
void expectMatchesModel(KPSUB& s, const Model& m, const std::vector<long long>& initialMaxN) {
  // A failed ASSERT leaves only this function, not the test that called it. The callers therefore
  // look at HasFailure themselves before going on.
  const long long n = m.n();
  ASSERT_EQ(s.itemCount, n);
  long long resCap = m.capacity, resThr = m.threshold, oneProfit = 0, complFixed = 0;
  long long npW = 0, npP = 0, positives = 0;
  for (long long i = 0; i < n; ++i) {
    const long long q = s.positionOf[i];
    // The range is checked before q is used as an index into the arrays by position.
    ASSERT_TRUE(q >= 0 && q < n);
    // Holding for every item, this makes positionOf and itemAt inverse to each other, so no two
    // items share a position.
    ASSERT_EQ(s.itemAt[q], i);
    ASSERT_EQ(s.complemented[i], m.compl_(i) ? 1 : 0);
    ASSERT_EQ(s.baseWeight[q], m.nw(i));
    ASSERT_EQ(s.baseProfit[q], m.np(i));
    // Items of positive normalised profit fill the positions below positiveCount, and the rest,
    // profit 0 included, come after them.
    ASSERT_EQ(q < s.positiveCount, m.np(i) > 0) << "item " << i;
    // The record stores the state of y, not x: a complemented item the caller fixed to 1 must show
    // 0 here.
    ASSERT_EQ(s.fixState[q], m.y(i)) << "item " << i;
    const bool isFree = m.x[i] == FREE;
    EXPECT_EQ(s.freeWeight[q], isFree ? m.nw(i) : 0) << "item " << i;
    EXPECT_EQ(s.freeProfit[q], isFree ? m.np(i) : 0) << "item " << i;
    // Only a fixed item in the positive part has its efficiency replaced by inf. A fixed
    // non-positive item keeps its base efficiency although its free weight and profit are 0.
    if (q < s.positiveCount && !isFree)
      EXPECT_EQ(s.freeEfficiency[q], static_cast<double>(inf)) << "item " << i;
    else
      EXPECT_EQ(s.freeEfficiency[q], s.baseEfficiency[q]) << "item " << i;
    // A free complemented item already counts as 1, so w = -4 raises a capacity of 5 to 9 before
    // anything is fixed. Fixing it to 1 later must then leave the residual limits alone.
    if (m.countsAsOne(i)) {
      resCap -= m.w[i];
      resThr -= m.p[i];
    }
    // Unlike the limits above, this sum takes only items really fixed to 1, with the caller's
    // sign. A free complemented item adds nothing.
    if (m.x[i] == 1) oneProfit += m.p[i];
    // Added for either fixed value, so moving a complemented item between 0 and 1 must not change
    // this sum; only fixing and releasing do.
    if (m.compl_(i) && !isFree) complFixed += m.np(i);
    if (m.np(i) > 0) ++positives;
    if (m.np(i) <= 0 && isFree) {
      npW += m.nw(i);
      npP += m.np(i);
    }
  }
  ASSERT_EQ(s.positiveCount, positives);
  EXPECT_EQ(s.residualCapacity, resCap);
  EXPECT_EQ(s.residualThreshold, resThr);
  EXPECT_EQ(s.fixedOneProfit, oneProfit);
  EXPECT_EQ(s.fixedComplementedProfit, complFixed);
  EXPECT_EQ(s.nonPositiveWeightSum, npW);
  EXPECT_EQ(s.nonPositiveProfitSum, npP);

  // Leaf values from the model, not from the free arrays under test.
  if (s.positiveCount > 0) {
    // Indexed by position, the order of the leaves, and therefore looked up through itemAt.
    std::vector<long long> lp(s.positiveCount), lw(s.positiveCount);
    for (long long q = 0; q < s.positiveCount; ++q) {
      const long long i = s.itemAt[q];
      lp[q] = m.x[i] == FREE ? m.np(i) : 0;
      lw[q] = m.x[i] == FREE ? m.nw(i) : 0;
    }
    expectTree("profitTree", s.profitTree, s.positiveFirstLeaf, s.positiveLastNode, lp, false);
    expectTree("weightTree", s.weightTree, s.positiveFirstLeaf, s.positiveLastNode, lw, false);
    expectTree("maxWeightP", s.maxWeightP, s.positiveFirstLeaf, s.positiveLastNode, lw, true);
    // The marks have to be back at 0 once a request is done, whatever path it took through the
    // tree.
    for (long long v = 1; v <= s.positiveLastNode; ++v)
      ASSERT_EQ(s.queuedP[v], 0) << "queuedP[" << v << "]";
  }
  if (s.nonPositiveCount > 0) {
    // On the complement side maxWeightN follows the free items. On the other side it must keep the
    // values it had after construction, even when non-positive items are fixed.
    if (s.complementSide) {
      std::vector<long long> lw(s.nonPositiveCount);
      for (long long q = s.positiveCount; q < n; ++q) {
        const long long i = s.itemAt[q];
        lw[q - s.positiveCount] = m.x[i] == FREE ? m.nw(i) : 0;
      }
      expectTree("maxWeightN", s.maxWeightN, s.nonPositiveFirstLeaf, s.nonPositiveLastNode, lw,
                 true);
    } else {
      for (long long v = 1; v <= s.nonPositiveLastNode; ++v)
        ASSERT_EQ(s.maxWeightN[v], initialMaxN[v]) << "maxWeightN[" << v << "] touched";
    }
    for (long long v = 1; v <= s.nonPositiveLastNode; ++v)
      ASSERT_EQ(s.queuedN[v], 0) << "queuedN[" << v << "]";
  }
}

// Has to be called before the first request, since the result stands for the tree as constructed.
// Entry 0 is copied along so that the indices are the node numbers.
std::vector<long long> copyMaxN(const KPSUB& s) {
  // An empty result is enough here, because the check reads it only when there are non-positive
  // items.
  if (s.nonPositiveCount == 0) return {};
  return std::vector<long long>(s.maxWeightN, s.maxWeightN + s.nonPositiveLastNode + 1);
}

// Everything a request may change, and the cached bound with the filters'
// working members, for before/after comparisons.
struct Snapshot {
  // Values are laid out in a fixed order without names, so two snapshots are comparable only when
  // taken from the same record.
  std::vector<long long> ints;
  std::vector<double> reals;
  // Reals are compared exactly, without a tolerance: a request that changes nothing must not even
  // recompute them.
  bool operator==(const Snapshot& o) const { return ints == o.ints && reals == o.reals; }
};

Snapshot snapshotOf(const KPSUB& s) {
  Snapshot r;
  auto add = [&](long long v) { r.ints.push_back(v); };
  // The list needs a single element type, hence the casts of the two flags.
  for (long long v : {s.examinedCount, s.residualCapacity, s.capacity, s.residualThreshold,
                      s.threshold, s.nonPositiveWeightSum, s.nonPositiveProfitSum,
                      static_cast<long long>(s.boundValid), s.criticalPosition, s.criticalNode,
                      s.filterStop, s.filterNode, s.profitBeforeCritical,
                      s.weightBeforeCritical, s.oneFilterCursor, s.zeroFilterCursor,
                      s.fixedOneProfit, s.fixedComplementedProfit, s.complementedProfitSum,
                      s.complementedWeightSum, static_cast<long long>(s.boundIntegral)})
    add(v);
  r.reals.push_back(s.lpBound);
  for (long long q = 0; q < s.itemCount; ++q) {
    add(s.freeWeight[q]);
    add(s.freeProfit[q]);
    add(s.fixState[q]);
    r.reals.push_back(s.freeEfficiency[q]);
  }
  // The count is tested first, so the tree and its last node are not consulted when the positive
  // part is empty.
  for (long long v = 1; s.positiveCount > 0 && v <= s.positiveLastNode; ++v) {
    add(s.profitTree[v]);
    add(s.weightTree[v]);
    add(s.maxWeightP[v]);
    add(s.queuedP[v]);
    add(s.borderMarkP[v]);
  }
  for (long long v = 1; s.nonPositiveCount > 0 && v <= s.nonPositiveLastNode; ++v) {
    add(s.maxWeightN[v]);
    add(s.queuedN[v]);
    add(s.borderMarkN[v]);
  }
  return r;
}

struct Entry {
  long long item;
  unsigned char code;
};

// Splits the entries into the two parallel arrays update takes, keeping their order, which matters
// when an item repeats. Returns what update returns: false for a refused diving request.
bool apply(KPSUB& s, const std::vector<Entry>& request, unsigned char diving) {
  std::vector<long long> items;
  std::vector<unsigned char> codes;
  for (const Entry& e : request) {
    items.push_back(e.item);
    codes.push_back(e.code);
  }
  return s.update(items.data(), static_cast<long long>(items.size()), codes.data(), diving);
}

// ---------------------------------------------------------------------------
// Scenario table: an instance and a sequence of steps; after every step the
// record is checked against the model and the bound against the oracle, and
// the step's own check sees the state taken before the step.
struct Before {
  long long resCap, resThr, oneProfit, complProfit, npW, npP;
  Snapshot snap;
};

Before beforeOf(const KPSUB& s) {
  // The values follow the order of the fields in Before; they share a type, so a swapped pair
  // would compile unnoticed.
  return {s.residualCapacity,       s.residualThreshold,    s.fixedOneProfit,
          s.fixedComplementedProfit, s.nonPositiveWeightSum, s.nonPositiveProfitSum,
          snapshotOf(s)};
}

struct Step {
  std::vector<Entry> request;
  // Needed by steps that look at the cached bound, since their check compares with a state in
  // which boundValid is set.
  bool boundFirst;  // compute the bound before the request
  // May be empty, in which case only the general checks run. It is called before the bound is
  // recomputed, so it can still see a cleared boundValid.
  std::function<void(const Before& b, KPSUB& s)> check;
};

struct Scenario {
  const char* name;
  std::vector<long long> w, p;
  long long capacity, threshold;
  unsigned char side;
  std::vector<Step> steps;
};

long long leafP(const KPSUB& s, long long item) {
  // Only meaningful for an item of positive normalised profit. With first leaf 8, position 4 gives
  // leaf 12.
  return s.positiveFirstLeaf + s.positionOf[item];
}
long long leafN(const KPSUB& s, long long item) {
  // Positions run on from the positive part, so positiveCount is taken off to get the index within
  // this tree.
  return s.nonPositiveFirstLeaf + s.positionOf[item] - s.positiveCount;
}

// Equal to the state before except for the cached bound flag, which a
// non-empty request clears.
void expectUnchangedButBoundFlag(const Before& b, KPSUB& s) {
  EXPECT_FALSE(s.boundValid);
  // The snapshot contains the flag, so it is set for the comparison only and cleared again below.
  // Left set, it would make the next getUpperBound rely on the cached value. The state before must
  // have had a valid bound, so the step needs boundFirst.
  s.boundValid = true;
  EXPECT_TRUE(snapshotOf(s) == b.snap);
  s.boundValid = false;
}

std::vector<Scenario> scenarios() {
  std::vector<Scenario> t;

  // Item 0 is complemented (normalised weight 4, profit 6).
  t.push_back({"complemented item: code 1 sets y = 0, then 0 <-> 1, then release",
               {-4, 3, 2},
               {-6, 3, 1},
               5,
               2,
               0,
               {{{{0, 1}},
                 false,
                 [](const Before& b, KPSUB& s) {
                   EXPECT_EQ(s.fixState[s.positionOf[0]], 0);
                   // The free item already counted as x = 1, so the residual capacity stays at 5 +
                   // 4 = 9 and the residual threshold at 2 + 6 = 8.
                   EXPECT_EQ(s.residualCapacity, b.resCap);
                   EXPECT_EQ(s.residualThreshold, b.resThr);
                   EXPECT_EQ(s.fixedOneProfit, b.oneProfit - 6);
                   EXPECT_EQ(s.fixedComplementedProfit, b.complProfit + 6);
                   // The caller's profit -6 enters one sum and the normalised 6 the other, so they
                   // cancel for y = 0.
                   EXPECT_EQ(s.fixedOneProfit + s.fixedComplementedProfit,
                             b.oneProfit + b.complProfit);
                 }},
                {{{0, 0}},
                 false,
                 [](const Before& b, KPSUB& s) {  // x 1 -> 0, so y 0 -> 1
                   EXPECT_EQ(s.fixState[s.positionOf[0]], 1);
                   // Setting y to 1 uses the normalised weight and profit: capacity goes from 9 to
                   // 5 and threshold from 8 to 2, the original limits, as x = 0 takes nothing.
                   EXPECT_EQ(s.residualCapacity, b.resCap - 4);
                   EXPECT_EQ(s.residualThreshold, b.resThr - 6);
                   EXPECT_EQ(s.fixedOneProfit, b.oneProfit + 6);
                   EXPECT_EQ(s.fixedComplementedProfit, b.complProfit);
                   // The item stays fixed while its value changes, so its leaf must not come back
                   // to 6 in between.
                   EXPECT_EQ(s.profitTree[leafP(s, 0)], 0);
                 }},
                {{{0, 1}},
                 false,
                 [](const Before& b, KPSUB& s) {  // back: y 1 -> 0
                   EXPECT_EQ(s.fixState[s.positionOf[0]], 0);
                   EXPECT_EQ(s.residualCapacity, b.resCap + 4);
                   EXPECT_EQ(s.residualThreshold, b.resThr + 6);
                   EXPECT_EQ(s.fixedOneProfit, b.oneProfit - 6);
                   EXPECT_EQ(s.fixedComplementedProfit, b.complProfit);
                 }},
                {{{0, FREE}},
                 false,
                 [](const Before&, KPSUB& s) {
                   EXPECT_EQ(s.fixedOneProfit, 0);
                   EXPECT_EQ(s.fixedComplementedProfit, 0);
                   EXPECT_EQ(s.profitTree[leafP(s, 0)], 6);
                 }}}});

  t.push_back({"plain item: 0 -> 1 -> 0, limits and fixedOneProfit, leaf stays 0",
               {5, 3, 2},
               {10, 3, 1},
               6,
               4,
               0,
               {{{{0, 0}},
                 false,
                 [](const Before& b, KPSUB& s) {
                   // Fixing a plain item to 0 costs nothing in the limits; only its leaf is
                   // cleared.
                   EXPECT_EQ(s.residualCapacity, b.resCap);
                   EXPECT_EQ(s.fixedOneProfit, b.oneProfit);
                   EXPECT_EQ(s.weightTree[leafP(s, 0)], 0);
                 }},
                {{{0, 1}},
                 false,
                 [](const Before& b, KPSUB& s) {
                   // Capacity goes from 6 to 1 and threshold from 4 to -6; a negative residual
                   // threshold is a valid state.
                   EXPECT_EQ(s.residualCapacity, b.resCap - 5);
                   EXPECT_EQ(s.residualThreshold, b.resThr - 10);
                   EXPECT_EQ(s.fixedOneProfit, b.oneProfit + 10);
                   EXPECT_EQ(s.weightTree[leafP(s, 0)], 0);
                   EXPECT_EQ(s.profitTree[leafP(s, 0)], 0);
                 }},
                {{{0, 0}},
                 false,
                 [](const Before& b, KPSUB& s) {
                   EXPECT_EQ(s.residualCapacity, b.resCap + 5);
                   EXPECT_EQ(s.residualThreshold, b.resThr + 10);
                   EXPECT_EQ(s.fixedOneProfit, b.oneProfit - 10);
                   EXPECT_EQ(s.maxWeightP[leafP(s, 0)], 0);
                 }}}});

  t.push_back({"same item twice in one request, 1 then 255: ends free, all as before",
               {5, 3, -2, 4},
               {10, 3, -1, -2},
               6,
               4,
               1,
               {{{{1, 1}, {1, FREE}, {2, 0}, {2, FREE}, {3, 1}, {3, FREE}},
                 true,
                 expectUnchangedButBoundFlag}}});

  t.push_back({"one positive position: its leaf is the root",
               {3, 2, 4},
               {5, -1, 0},
               10,
               0,
               1,
               {{{{0, 1}},
                 false,
                 [](const Before&, KPSUB& s) {
                   // Item 2 has profit 0 and so belongs to the non-positive part with item 1. The
                   // only leaf is node 1, which has no parent to recompute.
                   ASSERT_EQ(s.positiveCount, 1);
                   EXPECT_EQ(s.positiveLastNode, 1);
                   EXPECT_EQ(s.profitTree[1], 0);
                   EXPECT_EQ(s.weightTree[1], 0);
                   EXPECT_EQ(s.maxWeightP[1], 0);
                 }},
                {{{0, FREE}},
                 false,
                 [](const Before&, KPSUB& s) {
                   EXPECT_EQ(s.profitTree[1], 5);
                   EXPECT_EQ(s.weightTree[1], 3);
                   EXPECT_EQ(s.maxWeightP[1], 3);
                 }}}});

  // Efficiencies 50, 20, 10, 5, 2: item k at position k; position 4 is leaf 12.
  t.push_back({"five positive positions: position 4 recomputes nodes 6, 3 and 1",
               {1, 2, 3, 4, 5},
               {50, 40, 30, 20, 10},
               7,
               0,
               0,
               {{{{4, 0}},
                 false,
                 [](const Before&, KPSUB& s) {
                   // Five positions need eight leaf slots, the next power of two, of which 8 to 12
                   // exist.
                   ASSERT_EQ(s.positiveFirstLeaf, 8);
                   ASSERT_EQ(s.positiveLastNode, 12);
                   ASSERT_EQ(leafP(s, 4), 12);
                   EXPECT_EQ(s.profitTree[12], 0);
                   EXPECT_EQ(s.profitTree[6], 0);
                   // Node 7 has no existing leaf below it but is still read as the right child of
                   // node 3, so it has to hold 0.
                   EXPECT_EQ(s.profitTree[7], 0);
                   EXPECT_EQ(s.profitTree[3], 0);
                   // Without item 4 the profit is 150 - 10 = 140 and the weight 15 - 5 = 10, and
                   // the largest remaining weight is 4 instead of 5.
                   EXPECT_EQ(s.profitTree[1], 140);
                   EXPECT_EQ(s.weightTree[1], 10);
                   EXPECT_EQ(s.maxWeightP[1], 4);
                   EXPECT_EQ(s.maxWeightP[3], 0);
                 }},
                {{{4, FREE}},
                 false,
                 [](const Before&, KPSUB& s) {
                   EXPECT_EQ(s.profitTree[6], 10);
                   EXPECT_EQ(s.weightTree[6], 5);
                   EXPECT_EQ(s.maxWeightP[6], 5);
                   EXPECT_EQ(s.profitTree[3], 10);
                   EXPECT_EQ(s.profitTree[7], 0);
                   EXPECT_EQ(s.profitTree[1], 150);
                   EXPECT_EQ(s.maxWeightP[1], 5);
                 }}}});

  // Items 1 and 2 are non-positive (weights 3 and 4).
  for (unsigned char side : {0, 1}) {
    // The lambdas below capture side by value because they run after this loop has ended.
    t.push_back({side ? "non-positive fixing on the complement side keeps maxWeightN"
                      : "non-positive fixing on the primary side never touches maxWeightN",
                 {2, 3, 4},
                 {5, -1, -2},
                 4,
                 1,
                 side,
                 {{{{2, 1}},
                   false,
                   [side](const Before& b, KPSUB& s) {
                     // The weight sum falls from 7 to 3 and the profit sum rises from -3 to -1,
                     // since the item's profit of -2 leaves the sum.
                     EXPECT_EQ(s.nonPositiveWeightSum, b.npW - 4);
                     EXPECT_EQ(s.nonPositiveProfitSum, b.npP + 2);
                     EXPECT_EQ(s.residualCapacity, b.resCap - 4);
                     EXPECT_EQ(s.maxWeightN[leafN(s, 2)], side ? 0 : 4);
                     // The complement side is left with the free weight 3 as its maximum; the
                     // primary side still shows the 4 from construction.
                     EXPECT_EQ(s.maxWeightN[1], side ? 3 : 4);
                   }},
                  {{{2, FREE}, {1, 0}},
                   false,
                   [side](const Before& b, KPSUB& s) {
                     // One request releases weight 4 and fixes weight 3, taking the sum from 3 to
                     // 4.
                     EXPECT_EQ(s.nonPositiveWeightSum, b.npW + 4 - 3);
                     EXPECT_EQ(s.maxWeightN[leafN(s, 1)], side ? 0 : 3);
                     // Both sides agree here for different reasons: the complement side has item 2
                     // free again, while the primary side never changed.
                     EXPECT_EQ(s.maxWeightN[1], 4);
                   }},
                  {{{1, FREE}},
                   false,
                   [](const Before&, KPSUB& s) {
                     EXPECT_EQ(s.nonPositiveWeightSum, 7);
                     EXPECT_EQ(s.nonPositiveProfitSum, -3);
                   }}}});
  }

  t.push_back({"empty request keeps boundValid; no-op entries clear it",
               {5, 3, 2},
               {10, 3, -1},
               6,
               4,
               1,
               {{{{0, 1}}, false, nullptr},
                {{},
                 true,
                 [](const Before& b, KPSUB& s) {
                   EXPECT_TRUE(s.boundValid);
                   EXPECT_TRUE(snapshotOf(s) == b.snap);
                 }},
                {{{0, 1}, {1, FREE}, {2, FREE}},
                 true,
                 expectUnchangedButBoundFlag}}});
  return t;
}

TEST(KpUpdate, Scenarios) {
  for (const Scenario& sc : scenarios()) {
    SCOPED_TRACE(sc.name);
    KPSUB s(static_cast<long long>(sc.w.size()), sc.w.data(), sc.p.data(), sc.capacity,
            sc.threshold, sc.side);
    // The fields of Model are filled in declaration order, and every item starts free, like a
    // newly built record.
    Model m{sc.w, sc.p, sc.capacity, sc.threshold, sc.side,
            std::vector<unsigned char>(sc.w.size(), FREE)};
    const std::vector<long long> initialMaxN = copyMaxN(s);
    int index = 0;
    for (const Step& st : sc.steps) {
      SCOPED_TRACE("step " + std::to_string(index++));
      if (st.boundFirst) s.getUpperBound();
      const Before b = beforeOf(s);
      EXPECT_TRUE(apply(s, st.request, 0));
      // Applied in request order, so for a repeated item the last code wins, as it must in the
      // record.
      for (const Entry& e : st.request) m.x[e.item] = e.code;
      if (!st.request.empty()) {
        EXPECT_FALSE(s.boundValid);
      }
      // Runs ahead of getUpperBound below, which would set boundValid again and hide what the
      // request did to it.
      if (st.check) st.check(b, s);
      expectMatchesModel(s, m, initialMaxN);
      EXPECT_TRUE(closeBounds(s.getUpperBound(), oracleBound(m)))
          << s.getUpperBound() << " vs " << oracleBound(m);
      // Later steps build on this state and would only repeat the failure, so the whole test ends.
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// ---------------------------------------------------------------------------
// Diving mode.

// Plain items a (0) and b (1) and a complemented item c (2).
struct DivingFixture : ::testing::Test {
  std::vector<long long> w{3, 4, -2, 1};
  std::vector<long long> p{6, 5, -3, 1};
  // Declared after w and p because members are initialised in declaration order and the
  // constructor reads both vectors.
  KPSUB s{4, w.data(), p.data(), 5, 3, 1};
  void SetUp() override {
    // Leaves item 3 as the only free one. The complemented item 2 at x = 0 has y = 1, so code 1
    // for it asks for the opposite value.
    ASSERT_TRUE(apply(s, {{0, 0}, {1, 1}, {2, 0}}, 0));
    // Caches a bound, so the tests can tell a refusal, which keeps boundValid, from an accepted
    // request, which clears it.
    s.getUpperBound();
  }
};

TEST_F(DivingFixture, ContradictionIsRefusedAndChangesNothing) {
  const std::vector<std::vector<Entry>> refused = {
      {{0, 1}, {1, FREE}},  // refusal found first, the fatal release never reached
      {{1, 0}},
      {{3, 1}, {0, 1}},  // a free item ahead does not help
      {{2, 1}},          // complemented: x 0 -> 1 is y 1 -> 0
  };
  for (const auto& request : refused) {
    // Taken afresh for each request, though every refusal should leave the same state for the next
    // one.
    const Snapshot before = snapshotOf(s);
    EXPECT_FALSE(apply(s, request, 1));
    EXPECT_TRUE(snapshotOf(s) == before);
    EXPECT_TRUE(s.boundValid);
  }
}

TEST_F(DivingFixture, FixingsInForceAndFreeItemsPass) {
  // The codes already in force pass whatever the state, a release of a free
  // item included.
  EXPECT_TRUE(apply(s, {{0, 0}, {1, 1}, {2, 0}, {3, FREE}}, 1));
  // The flag is cleared for any accepted request with entries, even when none of them changes a
  // state.
  EXPECT_FALSE(s.boundValid);
  EXPECT_TRUE(apply(s, {{3, 1}}, 1));
  EXPECT_EQ(s.fixState[s.positionOf[3]], 1);
}

TEST_F(DivingFixture, SameFreeItemTwiceIsJudgedAgainstStateBefore) {
  // Item 3 is free when the request arrives, so neither entry contradicts a fixing. Judging entry
  // by entry would refuse the second one; instead both are applied in turn and 0 remains.
  EXPECT_TRUE(apply(s, {{3, 1}, {3, 0}}, 1));
  EXPECT_EQ(s.fixState[s.positionOf[3]], 0);
  EXPECT_EQ(s.freeWeight[s.positionOf[3]], 0);
  s.getUpperBound();
  const Snapshot before = snapshotOf(s);
  // Sent as a request of its own, the same code now meets an item fixed to 0 and is refused.
  EXPECT_FALSE(apply(s, {{3, 1}}, 1));
  EXPECT_TRUE(snapshotOf(s) == before);
}

TEST_F(DivingFixture, ReleaseIsFatal) {
  // Anchored at both ends, so nothing else may be written to the error stream.
  const char* message = "^diving operation attempts to reset a variable!!!\n$";
  // Each EXPECT_EXIT runs its statement in a child process, so the record here is untouched and
  // the second case starts from the same state. The release comes ahead of the contradicting entry
  // and is therefore the one that decides.
  EXPECT_EXIT(apply(s, {{1, FREE}, {0, 1}}, 1), ::testing::ExitedWithCode(231), message);
  EXPECT_EXIT(apply(s, {{3, 1}, {2, FREE}}, 1), ::testing::ExitedWithCode(231), message);
}

TEST(KpUpdateDeath, ChangeListsUnavailable) {
  std::vector<long long> w{3, 4}, p{6, 5};
  // A single real entry stands behind the huge counts, so reading entries before the lists are
  // obtained would run past item and code.
  long long item = 0;
  unsigned char code = 1;
  // Far more entries than memory can list; the lists are obtained before any
  // entry is read. 2^61 entries have no representable byte size at all, which
  // new[] would answer with an exception rather than a null pointer. Under
  // ASan a warning about the failed allocation comes first, so the message is
  // matched as the last full line.
  for (long long entries : {1LL << 57, 1LL << 61, (1LL << 62) + 1}) {
    // With 8-byte elements, an unchecked 64-bit byte size would wrap to 0 for 2^61 entries and to
    // 8 for 2^62 + 1, and so look like a small request that succeeds.
    SCOPED_TRACE(entries);
    KPSUB s(2, w.data(), p.data(), 5, 3, 0);
    EXPECT_EXIT(s.update(&item, entries, &code, 0), ::testing::ExitedWithCode(231),
                "(^|\n)Set -> Out of Memory!\n$");
  }
}

// ---------------------------------------------------------------------------
// Randomized differential test.

long long draw(std::mt19937_64& rng, long long lo, long long hi) {
  // Both ends are included, and lo must not exceed hi.
  return std::uniform_int_distribution<long long>(lo, hi)(rng);
}

Model randomModel(std::mt19937_64& rng) {
  Model m;
  const long long n = draw(rng, 1, 80);
  // Small ranges produce many equal weights and efficiencies. The largest still keeps sums over 80
  // items near 8 * 10^13, far inside long long.
  static const long long ranges[] = {3, 20, 1000, 1000000000000LL};
  const long long r = ranges[draw(rng, 0, 3)];
  const int zeroPercent = static_cast<int>(draw(rng, 0, 30));
  const int negativePercent = static_cast<int>(draw(rng, 0, 40));
  // Weight and profit are drawn separately, signs included, so complemented items occur with
  // positive, zero and negative normalised profit.
  auto value = [&]() -> long long {
    if (draw(rng, 0, 99) < zeroPercent) return 0;
    const long long v = draw(rng, 1, r);
    return draw(rng, 0, 99) < negativePercent ? -v : v;
  };
  long long totalW = 0;
  for (long long i = 0; i < n; ++i) {
    m.w.push_back(value());
    m.p.push_back(value());
    totalW += m.w.back() < 0 ? -m.w.back() : m.w.back();
  }
  // Reaches below 0 so that infeasible records occur too. The extra -1 keeps the range valid when
  // all weights are 0.
  m.capacity = draw(rng, -totalW / 4 - 1, totalW);
  m.threshold = draw(rng, -r, r * n / 2);
  m.side = static_cast<unsigned char>(draw(rng, 0, 1));
  m.x.assign(n, FREE);
  return m;
}

std::vector<Entry> randomRequest(std::mt19937_64& rng, const Model& m, bool& diving) {
  const long long n = m.n();
  std::vector<long long> freeItems, fixedItems;
  for (long long i = 0; i < n; ++i) (m.x[i] == FREE ? freeItems : fixedItems).push_back(i);
  // The list must not be empty, or the range would end at -1; the callers test this first. Picks
  // are independent, so an item can appear twice in a request.
  auto pick = [&](const std::vector<long long>& v) { return v[draw(rng, 0, static_cast<long long>(v.size()) - 1)]; };
  auto bit = [&]() { return static_cast<unsigned char>(draw(rng, 0, 1)); };
  std::vector<Entry> r;
  diving = false;
  const long long k = draw(rng, 1, 6);
  switch (draw(rng, 0, 7)) {
    case 0:  // fix free items
      // With no free item left this yields an empty request, as cases 1, 2 and 6 do when nothing
      // is fixed.
      for (long long e = 0; e < k && !freeItems.empty(); ++e) r.push_back({pick(freeItems), bit()});
      break;
    case 1:  // move fixed items between 0 and 1
      for (long long e = 0; e < k && !fixedItems.empty(); ++e) {
        const long long i = pick(fixedItems);
        // Taken from the model, which does not change while the request is built, so a repeated
        // item gets the same code each time.
        r.push_back({i, static_cast<unsigned char>(1 - m.x[i])});
      }
      break;
    case 2:  // release fixed items
      for (long long e = 0; e < k && !fixedItems.empty(); ++e)
        r.push_back({pick(fixedItems), FREE});
      break;
    case 3: {  // any codes on a small pool of items, so items repeat
      const long long pool = std::min<long long>(n, 3);
      // Keeps the pool inside the item range: 80 items with a pool of 3 give offsets 0 to 77.
      const long long offset = draw(rng, 0, n - pool);
      for (long long e = 0; e < 2 * k; ++e) {
        const long long c = draw(rng, 0, 2);
        r.push_back({offset + draw(rng, 0, pool - 1),
                     static_cast<unsigned char>(c == 2 ? FREE : c)});
      }
      break;
    }
    case 4:
    case 5: {  // diving: codes 0/1 on any item (conflicts likely), 255 only on free items
      diving = true;
      for (long long e = 0; e < k; ++e) {
        const long long i = draw(rng, 0, n - 1);
        // Releasing a fixed item in diving mode ends the process, so 255 is given only to items
        // free in the model.
        if (m.x[i] == FREE && draw(rng, 0, 5) == 0)
          r.push_back({i, FREE});
        else
          r.push_back({i, bit()});
      }
      break;
    }
    case 6:  // release everything, as a search node does when it returns
      for (long long i : fixedItems) r.push_back({i, FREE});
      break;
    default:  // repeat what is in force
      for (long long e = 0; e < k; ++e) {
        const long long i = draw(rng, 0, n - 1);
        r.push_back({i, m.x[i]});
      }
      break;
  }
  return r;
}

// Refused when some entry names a fixed item with the other value; judged on
// the state before the request.
bool divingRefuses(const Model& m, const std::vector<Entry>& r) {
  // One conflict refuses the whole request, wherever it stands in the order.
  for (const Entry& e : r)
    if (e.code != FREE && m.x[e.item] != FREE && m.x[e.item] != e.code) return true;
  return false;
}

TEST(KpUpdate, RandomizedAgainstModel) {
  const std::uint64_t baseSeed = 20261218;
  const int instances = 1000;
  for (int t = 0; t < instances; ++t) {
    // Each instance has its own generator and its seed goes into the trace, so a failing one can
    // be rebuilt alone.
    const std::uint64_t seed = baseSeed + t;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 rng(seed);
    Model m = randomModel(rng);
    KPSUB s(m.n(), m.w.data(), m.p.data(), m.capacity, m.threshold, m.side);
    const std::vector<long long> initialMaxN = copyMaxN(s);
    // Checks the record as constructed, so a wrong start is not blamed on the first request.
    expectMatchesModel(s, m, initialMaxN);
    const int requests = 60;
    for (int q = 0; q < requests; ++q) {
      SCOPED_TRACE("request " + std::to_string(q));
      bool diving = false;
      const std::vector<Entry> r = randomRequest(rng, m, diving);
      if (draw(rng, 0, 2) == 0) s.getUpperBound();
      // Read before the request because the expected flag afterwards depends on it: only an empty
      // request may keep a valid bound.
      const bool validBefore = s.boundValid;
      const bool refuse = diving && divingRefuses(m, r);
      const Snapshot before = snapshotOf(s);
      const bool accepted = apply(s, r, diving ? 1 : 0);
      ASSERT_EQ(accepted, !refuse);
      if (refuse) {
        ASSERT_TRUE(snapshotOf(s) == before) << "refused request changed the record";
        // A refused request leaves the model as it was too, so the next request is judged against
        // the same state.
        continue;
      }
      for (const Entry& e : r) m.x[e.item] = e.code;
      EXPECT_EQ(s.boundValid, r.empty() && validBefore);
      expectMatchesModel(s, m, initialMaxN);
      // Computed after the comparison with the model, so that comparison sees the record just as
      // the request left it.
      const double bound = s.getUpperBound(), expected = oracleBound(m);
      EXPECT_TRUE(closeBounds(bound, expected)) << bound << " vs " << expected;
      if (::testing::Test::HasFailure()) return;
    }
  }
}

}  // namespace
