// test_kp_cuts.cpp - knapsack cover cuts of KPSUB: the worked example in both
// variable senses and under other item numberings, the cases that give no
// cover, fixed items on either side of a pair, and an exhaustive check on
// random small subproblems: rows equal a plain recomputation of the covers and
// formulas, every extended row cuts off its cover, and no 0/1 point that
// satisfies the weight row violates any row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "kp/kp.h"

namespace {

using ll = long long;

// ----------------------------------------------------------- harness ---

struct Cuts {
  ll K = -1;
  std::vector<ll> start, items, coefs, bounds;
  std::string output;
  bool nullArrays = false;
  bool sameRows(const Cuts& o) const {
    return K == o.K && start == o.start && items == o.items && coefs == o.coefs &&
           bounds == o.bounds && nullArrays == o.nullArrays;
  }
};

// Where the generator's line is sent: the default (std::cout), a stream of the
// caller's, or none.
enum class Sink { Default, Own, None };

// One generator call with std::cout captured; copies the rows and releases the
// caller-owned arrays. output is what reached the sink (Own) or std::cout.
Cuts runCutsTo(KPSUB& s, unsigned char complementVariables, ll maxCovers, Sink sink) {
  Cuts c;
  ll sentinel[1] = {0};
  ll* rowStart = sentinel;
  ll* rowItems = sentinel;
  ll* rowCoefficients = sentinel;
  ll* rowBounds = sentinel;
  std::ostringstream captured, own;
  std::streambuf* old = std::cout.rdbuf(captured.rdbuf());
  if (sink == Sink::Default)
    s.generateKnapsackCuts(c.K, rowStart, rowItems, rowCoefficients, rowBounds,
                           complementVariables, maxCovers);
  else
    s.generateKnapsackCuts(c.K, rowStart, rowItems, rowCoefficients, rowBounds,
                           complementVariables, maxCovers, sink == Sink::Own ? &own : nullptr);
  std::cout.rdbuf(old);
  if (sink == Sink::Own) {
    EXPECT_EQ(captured.str(), "") << "a stream of the caller's leaves std::cout alone";
    c.output = own.str();
  } else {
    c.output = captured.str();
  }
  c.nullArrays = !rowStart && !rowItems && !rowCoefficients && !rowBounds;
  if (c.K > 0 && rowStart && rowItems && rowCoefficients && rowBounds) {
    c.start.assign(rowStart, rowStart + 2 * c.K + 1);
    const ll E = c.start.back();
    c.items.assign(rowItems, rowItems + E);
    c.coefs.assign(rowCoefficients, rowCoefficients + E);
    c.bounds.assign(rowBounds, rowBounds + 2 * c.K);
  }
  if (rowStart != sentinel) delete[] rowStart;
  if (rowItems != sentinel) delete[] rowItems;
  if (rowCoefficients != sentinel) delete[] rowCoefficients;
  if (rowBounds != sentinel) delete[] rowBounds;
  return c;
}

// The call on std::cout as every test reads it; the same call with a stream of
// the caller's and with none must give the same rows, the first the same line
// and the second no line at all.
Cuts runCuts(KPSUB& s, unsigned char complementVariables, ll maxCovers) {
  const Cuts c = runCutsTo(s, complementVariables, maxCovers, Sink::Default);
  const Cuts own = runCutsTo(s, complementVariables, maxCovers, Sink::Own);
  const Cuts none = runCutsTo(s, complementVariables, maxCovers, Sink::None);
  EXPECT_TRUE(own.sameRows(c));
  EXPECT_TRUE(none.sameRows(c));
  EXPECT_EQ(own.output, c.output);
  EXPECT_EQ(none.output, "");
  return c;
}

// A row over the caller's items: (item, coefficient) in entry order, bound.
struct Row {
  std::vector<std::pair<ll, ll>> entries;
  ll bound;
};

std::vector<Row> rowsOf(const Cuts& c) {
  std::vector<Row> rows;
  for (ll r = 0; r < 2 * c.K; ++r) {
    Row row{{}, c.bounds[r]};
    for (ll x = c.start[r]; x < c.start[r + 1]; ++x)
      row.entries.push_back({c.items[x], c.coefs[x]});
    rows.push_back(row);
  }
  return rows;
}

std::string show(const Row& r) {
  std::ostringstream os;
  for (const auto& e : r.entries) os << (e.second >= 0 ? " +" : " ") << e.second << "*x" << e.first;
  os << " <= " << r.bound;
  return os.str();
}

void expectRows(const std::vector<Row>& got, const std::vector<Row>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t r = 0; r < got.size(); ++r) {
    EXPECT_EQ(got[r].entries, want[r].entries)
        << "row " << r << "\n got:" << show(got[r]) << "\nwant:" << show(want[r]);
    EXPECT_EQ(got[r].bound, want[r].bound) << "row " << r;
  }
}

// Converts a row over the subproblem's normalised variables (given by
// position) to the caller's x: y = x, or y = 1 - x when `negated(position)`.
template <class Negated>
Row toCaller(const KPSUB& s, const std::vector<std::pair<ll, ll>>& byPosition, ll bound,
             Negated negated) {
  Row row{{}, bound};
  for (const auto& e : byPosition) {
    if (negated(e.first)) {
      row.entries.push_back({s.itemAt[e.first], -e.second});
      row.bound -= e.second;
    } else {
      row.entries.push_back({s.itemAt[e.first], e.second});
    }
  }
  return row;
}

// ------------------------------------------------- the worked example ---

// Positions 0..7 in efficiency order with these weights; C = 66.
const ll kExampleWeights[8] = {24, 21, 24, 27, 12, 23, 26, 9};

// The four rows over positions, worked out by hand: covers {0,1}+2 with
// extension {3,5,6}, and {0,1,4}+5 (3 passed over) with extension {6}.
std::vector<std::pair<std::vector<std::pair<ll, ll>>, ll>> exampleRowsByPosition() {
  return {
      {{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {5, 1}, {6, 1}}, 2},
      {{{0, 1}, {1, 1}, {4, 1}, {5, 1}, {6, 1}}, 3},
      {{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 0}, {5, 0}, {6, 1}, {7, 0}}, 2},
      {{{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 1}, {5, 1}, {6, 1}, {7, 0}}, 5},
  };
}

struct ExampleVariant {
  const char* name;
  std::vector<ll> itemOfPosition;  // caller's item number of each position
  std::vector<int> complementedPositions;
  unsigned char complementVariables;
  unsigned char complementSide;
};

void PrintTo(const ExampleVariant& v, std::ostream* os) { *os << v.name; }

class WorkedExample : public ::testing::TestWithParam<ExampleVariant> {};

TEST_P(WorkedExample, CoversExtensionsAndRows) {
  const ExampleVariant& v = GetParam();
  std::vector<ll> weights(8), profits(8);
  ll capacity = 66;
  std::vector<bool> comp(8, false);
  for (int p : v.complementedPositions) comp[p] = true;
  for (int p = 0; p < 8; ++p) {
    const ll item = v.itemOfPosition[p];
    const ll w = kExampleWeights[p];
    const ll pr = w * (20 - p);  // efficiency 20 - p: decreasing along the positions
    weights[item] = comp[p] ? -w : w;
    profits[item] = comp[p] ? -pr : pr;
    if (comp[p]) capacity -= w;  // keeps the residual capacity at 66
  }
  KPSUB s(8, weights.data(), profits.data(), capacity, 0, v.complementSide);
  ASSERT_EQ(s.positiveCount, 8);
  ASSERT_EQ(s.residualCapacity, 66);
  for (int p = 0; p < 8; ++p) ASSERT_EQ(s.itemAt[p], v.itemOfPosition[p]);

  s.oneFilterCursor = 9;
  s.zeroFilterCursor = -3;
  s.criticalNode = 12;
  Cuts c = runCuts(s, v.complementVariables, 0);
  EXPECT_EQ(c.K, 2);
  EXPECT_EQ(c.output, "4 cuts generated!\n");
  EXPECT_EQ(c.start, (std::vector<ll>{0, 6, 11, 19, 27}));
  EXPECT_EQ(s.oneFilterCursor, 9);
  EXPECT_EQ(s.zeroFilterCursor, -3);
  EXPECT_EQ(s.criticalNode, 12);

  auto negated = [&](ll p) { return (v.complementVariables != 0) != comp[p]; };
  std::vector<Row> want;
  for (const auto& r : exampleRowsByPosition())
    want.push_back(toCaller(s, r.first, r.second, negated));
  expectRows(rowsOf(c), want);
}

INSTANTIATE_TEST_SUITE_P(
    Variants, WorkedExample,
    ::testing::Values(
        ExampleVariant{"Plain", {0, 1, 2, 3, 4, 5, 6, 7}, {}, 0, 0},
        ExampleVariant{"ComplementVariables", {0, 1, 2, 3, 4, 5, 6, 7}, {}, 1, 0},
        ExampleVariant{"Renumbered", {5, 2, 7, 0, 3, 6, 1, 4}, {}, 0, 0},
        ExampleVariant{"RenumberedComplementSide", {5, 2, 7, 0, 3, 6, 1, 4}, {}, 1, 1},
        ExampleVariant{"ComplementedItems", {0, 1, 2, 3, 4, 5, 6, 7}, {0, 5}, 0, 0},
        ExampleVariant{
            "ComplementedItemsComplementVariables", {3, 1, 2, 0, 4, 5, 7, 6}, {0, 5}, 1, 1}),
    [](const ::testing::TestParamInfo<ExampleVariant>& info) {
      return std::string(info.param.name);
    });

// The two senses written out: all coefficients -1 and bound 2 - 6 = -4 for
// row 0; a complemented item under complementVariables 0 behaves the same way.
TEST(WorkedExampleLiteral, ComplementVariablesNegateEveryRow) {
  std::vector<ll> w(kExampleWeights, kExampleWeights + 8), pr(8);
  for (int p = 0; p < 8; ++p) pr[p] = w[p] * (20 - p);
  KPSUB s(8, w.data(), pr.data(), 66, 0, 0);
  Cuts c = runCuts(s, 1, 0);
  ASSERT_EQ(c.K, 2);
  std::vector<Row> rows = rowsOf(c);
  EXPECT_EQ(rows[0].entries,
            (std::vector<std::pair<ll, ll>>{{0, -1}, {1, -1}, {2, -1}, {3, -1}, {5, -1}, {6, -1}}));
  EXPECT_EQ(rows[0].bound, -4);
  EXPECT_EQ(rows[1].bound, 3 - 5);
  EXPECT_EQ(rows[2].bound, 2 - 5);
  EXPECT_EQ(rows[3].bound, 5 - 11);
  EXPECT_EQ(rows[3].entries[0], (std::pair<ll, ll>{0, -2}));

  // Item 2 complemented, complementVariables 0: only its terms flip.
  std::vector<ll> wc = w, pc = pr;
  wc[2] = -w[2];
  pc[2] = -pr[2];
  KPSUB t(8, wc.data(), pc.data(), 66 - 24, 0, 0);
  Cuts d = runCuts(t, 0, 0);
  ASSERT_EQ(d.K, 2);
  rows = rowsOf(d);
  EXPECT_EQ(rows[0].entries,
            (std::vector<std::pair<ll, ll>>{{0, 1}, {1, 1}, {2, -1}, {3, 1}, {5, 1}, {6, 1}}));
  EXPECT_EQ(rows[0].bound, 1);
  EXPECT_EQ(rows[3].entries[2], (std::pair<ll, ll>{2, -2}));
  EXPECT_EQ(rows[3].bound, 3);
}

// ---------------------------------------------- covers and no covers ---

struct CoverCase {
  const char* name;
  std::vector<ll> weights;  // caller's arrays, positive items first in efficiency order
  std::vector<ll> profits;
  ll capacity;
  unsigned char side;
  ll maxCovers;
  ll K;
  std::vector<Row> rows;  // caller's rows, complementVariables 0
};

void PrintTo(const CoverCase& c, std::ostream* os) { *os << c.name; }

std::vector<ll> exampleProfits() {
  std::vector<ll> pr(8);
  for (int p = 0; p < 8; ++p) pr[p] = kExampleWeights[p] * (20 - p);
  return pr;
}

class CoverCases : public ::testing::TestWithParam<CoverCase> {};

TEST_P(CoverCases, RowsOrNothing) {
  const CoverCase& cc = GetParam();
  KPSUB s(static_cast<ll>(cc.weights.size()), cc.weights.data(), cc.profits.data(), cc.capacity, 0,
          cc.side);
  s.oneFilterCursor = 4;
  s.zeroFilterCursor = 6;
  s.criticalNode = 2;
  Cuts c = runCuts(s, 0, cc.maxCovers);
  EXPECT_EQ(c.K, cc.K);
  EXPECT_EQ(s.oneFilterCursor, 4);
  EXPECT_EQ(s.zeroFilterCursor, 6);
  EXPECT_EQ(s.criticalNode, 2);
  if (cc.K == 0) {
    EXPECT_TRUE(c.nullArrays);
    EXPECT_EQ(c.output, "");
    return;
  }
  EXPECT_EQ(c.output, std::to_string(2 * cc.K) + " cuts generated!\n");
  expectRows(rowsOf(c), cc.rows);
}

const std::vector<ll> kEx(kExampleWeights, kExampleWeights + 8);

INSTANTIATE_TEST_SUITE_P(
    Cases, CoverCases,
    ::testing::Values(
        // Item 0 packed, item 1 overflows, rho = 5, item 2 joins; the next pass
        // passes over item 2 and runs out of items.
        CoverCase{"TenTenTen",
                  {10, 10, 10},
                  {30, 20, 10},
                  15,
                  0,
                  0,
                  1,
                  {{{{0, 1}, {1, 1}, {2, 1}}, 1}, {{{0, 1}, {1, 1}, {2, 1}}, 1}}},
        CoverCase{"PackedWeightMeetsCapacity", {5, 5, 3}, {15, 10, 3}, 10, 0, 0, 0, {}},
        CoverCase{"ZeroCapacity", {5, 5}, {10, 5}, 0, 0, 0, 0, {}},
        CoverCase{"NegativeCapacity", {5, 5}, {10, 5}, -1, 0, 0, 0, {}},
        CoverCase{"NoPositiveItems", {3, 4, 0}, {-1, 0, -2}, 2, 1, 0, 0, {}},
        CoverCase{"MaxCoversOne",
                  kEx,
                  exampleProfits(),
                  66,
                  0,
                  1,
                  1,
                  {{{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {5, 1}, {6, 1}}, 2},
                   {{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 0}, {5, 0}, {6, 1}, {7, 0}}, 2}}},
        CoverCase{"MaxCoversAboveItemCount",
                  kEx,
                  exampleProfits(),
                  66,
                  0,
                  100,
                  2,
                  {{{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {5, 1}, {6, 1}}, 2},
                   {{{0, 1}, {1, 1}, {4, 1}, {5, 1}, {6, 1}}, 3},
                   {{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 0}, {5, 0}, {6, 1}, {7, 0}}, 2},
                   {{{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 1}, {5, 1}, {6, 1}, {7, 0}}, 5}}},
        CoverCase{"NegativeMaxCoversMeansNoLimit",
                  kEx,
                  exampleProfits(),
                  66,
                  1,
                  -3,
                  2,
                  {{{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {5, 1}, {6, 1}}, 2},
                   {{{0, 1}, {1, 1}, {4, 1}, {5, 1}, {6, 1}}, 3},
                   {{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 0}, {5, 0}, {6, 1}, {7, 0}}, 2},
                   {{{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 1}, {5, 1}, {6, 1}, {7, 0}}, 5}}},
        // Non-positive items: the one of weight 12 > rho = 5 joins the
        // extension, the one of weight 4 does not; neither is in the rounded row.
        CoverCase{"NonPositiveJoinsPrimarySide",
                  {10, 10, 10, 4, 12},
                  {30, 20, 10, 0, -1},
                  15,
                  0,
                  0,
                  1,
                  {{{{0, 1}, {1, 1}, {2, 1}, {4, 1}}, 1}, {{{0, 1}, {1, 1}, {2, 1}}, 1}}},
        CoverCase{"NonPositiveJoinsComplementSide",
                  {10, 10, 10, 4, 12},
                  {30, 20, 10, 0, -1},
                  15,
                  1,
                  0,
                  1,
                  {{{{0, 1}, {1, 1}, {2, 1}, {4, 1}}, 1}, {{{0, 1}, {1, 1}, {2, 1}}, 1}}}),
    [](const ::testing::TestParamInfo<CoverCase>& info) { return std::string(info.param.name); });

TEST(Modulo, NonNegativeRemainder) {
  std::vector<ll> w{1}, p{1};
  KPSUB s(1, w.data(), p.data(), 1, 0, 0);
  EXPECT_EQ(s.modulo(-7, 3), 2);
  EXPECT_EQ(s.modulo(7, 3), 1);
  EXPECT_EQ(s.modulo(-6, 3), 0);
  EXPECT_EQ(s.modulo(0, 5), 0);
  EXPECT_EQ(s.modulo(-1, 24), 23);
}

// A fixed non-positive position weighs 0 in the weight row. On the primary
// side the Max Weight N tree still shows its old weight; it must not join an
// extension. Here item 2 (complemented, y = 1 - x) is fixed with x = 0: with
// its old weight 3 > rho = 1 it would give x3 - x2 <= -1, which x = (0,1,0,0)
// violates although it satisfies the weight row.
TEST(FixedItems, FixedNonPositiveNeverJoinsOnEitherSide) {
  for (unsigned char side : {0, 1}) {
    SCOPED_TRACE("complementSide " + std::to_string(side));
    std::vector<ll> w{1, 2, -3, 2}, p{-4, 1, 2, 3};
    KPSUB s(4, w.data(), p.data(), 3, 0, side);
    const ll items[3] = {1, 0, 2};
    const unsigned char codes[3] = {1, 0, 0};
    ASSERT_TRUE(s.update(items, 3, codes, 0));
    ASSERT_EQ(s.residualCapacity, 1);
    ASSERT_EQ(s.positiveCount, 2);
    ASSERT_EQ(s.itemAt[0], 3);
    Cuts c = runCuts(s, 0, 0);
    ASSERT_EQ(c.K, 1);
    expectRows(rowsOf(c), {{{{3, 1}}, 0}, {{{3, 1}, {1, 0}}, 0}});
  }
}

// A fixed positive item has weight 0: it is always packed and is a cover item.
TEST(FixedItems, FixedPositiveItemIsPacked) {
  std::vector<ll> w{10, 10, 10}, p{30, 20, 10};
  KPSUB s(3, w.data(), p.data(), 25, 0, 0);
  const ll items[1] = {1};
  const unsigned char codes[1] = {1};
  ASSERT_TRUE(s.update(items, 1, codes, 0));  // C = 15, position 1 weighs 0
  Cuts c = runCuts(s, 0, 0);
  ASSERT_EQ(c.K, 1);
  // Cover {0, 1} + 2: weights 10, 0, 10 > 15; rho = 15 - 20 + 10 = 5.
  expectRows(rowsOf(c), {{{{0, 1}, {1, 1}, {2, 1}}, 2}, {{{0, 1}, {1, 0}, {2, 1}}, 1}});
}

// ------------------------------------------------ exhaustive validity ---

ll floorDiv(ll a, ll b) {
  ll q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}
ll ceilDiv(ll a, ll b) { return -floorDiv(-a, b); }
ll mathMod(ll a, ll b) { return a - b * floorDiv(a, b); }

struct PlainCover {
  ll first;
  ll last;
  std::vector<ll> packed;     // positions packed in this pass
  std::vector<ll> extension;  // positions joining the extended row
};

// The cover sequence by plain scans: an item joins the extension when the c
// lightest weights of cover and extension (c = cover size) still exceed C
// with the item among them.
std::vector<PlainCover> plainCovers(const std::vector<ll>& w, ll m, ll C, ll maxCovers) {
  std::vector<PlainCover> covers;
  const ll n = static_cast<ll>(w.size());
  if (maxCovers > m) maxCovers = m;
  if (C < 0 || m == 0) return covers;
  const ll limit = maxCovers > 0 ? maxCovers : m;
  ll j = 0, W = 0, V = 0;
  std::vector<ll> packedWeights;
  for (;;) {
    PlainCover pc{-1, -1, {}, {}};
    bool found = false;
    while (j < m) {
      if (W + w[j] <= C) {
        if (pc.first < 0) pc.first = j;
        W += w[j];
        packedWeights.push_back(w[j]);
        pc.packed.push_back(j);
        ++j;
      } else if (j < V && pc.first < 0) {
        ++j;
      } else {
        if (pc.first < 0) pc.first = j;
        pc.last = j;
        found = true;
        break;
      }
    }
    if (!found || W == C) break;
    std::vector<ll> members = packedWeights;
    members.push_back(w[j]);
    const std::size_t c = members.size();
    auto rhoOf = [&]() {
      std::vector<ll> sorted = members;
      std::sort(sorted.begin(), sorted.end());
      ll sum = 0;
      for (std::size_t k = 0; k < c; ++k) sum += sorted[k];
      return C - sum + sorted[c - 1];
    };
    for (ll e = j + 1; e < n; ++e) {
      if (w[e] > rhoOf()) {
        pc.extension.push_back(e);
        members.push_back(w[e]);
      }
    }
    V = j + 1;
    while (V < m && std::find(pc.extension.begin(), pc.extension.end(), V) != pc.extension.end())
      ++V;
    covers.push_back(pc);
    ++j;
    if (static_cast<ll>(covers.size()) >= limit) break;
  }
  return covers;
}

using PositionRow = std::pair<std::vector<std::pair<ll, ll>>, ll>;

std::vector<PositionRow> plainRows(const std::vector<PlainCover>& cv, const std::vector<ll>& w,
                                   ll m) {
  std::vector<PositionRow> rows;
  const ll K = static_cast<ll>(cv.size());
  for (ll r = 0; r < K; ++r) {
    PositionRow row;
    for (ll i = 0; i <= r; ++i)
      for (ll p : cv[i].packed) row.first.push_back({p, 1});
    row.first.push_back({cv[r].last, 1});
    row.second = static_cast<ll>(row.first.size()) - 1;
    for (ll e : cv[r].extension) row.first.push_back({e, 1});
    rows.push_back(row);
  }
  for (ll t = 0; t < K; ++t) {
    const ll d = w[cv[t].last];
    std::vector<ll> coef(m, -1);
    auto B = [&](ll u) {
      ll b = 0;
      for (ll s = u; s < t; ++s) b += w[cv[s].last];
      return b;
    };
    auto D = [&](ll u) {
      ll count = 0;
      for (ll i = 0; i <= u; ++i) count += cv[i].last - cv[i].first;
      return count;
    };
    for (ll v = 0; v < t; ++v) {
      const ll beta = mathMod(B(v), d);
      ll cnt = 0, sigma = 0;
      for (ll s = v; s < t; ++s) {
        const ll rem = w[cv[s].last] % d;
        if (rem != 0) {
          ++cnt;
          sigma += rem;
        }
      }
      const ll g = cnt - floorDiv(sigma, d);
      for (ll p : cv[v].packed) coef[p] = floorDiv(w[p], d) + g + (mathMod(w[p], d) > beta ? 1 : 0);
      const ll wl = w[cv[v].last];
      coef[cv[v].last] = ceilDiv(wl, d);
      for (ll p = cv[v].last + 1; p < cv[v + 1].first; ++p)
        coef[p] = ceilDiv(wl, d) + floorDiv(w[p] - wl, d);
    }
    for (ll p : cv[t].packed) coef[p] = ceilDiv(w[p], d);
    coef[cv[t].last] = 1;
    for (ll p = cv[t].last + 1; p < m; ++p) coef[p] = floorDiv(w[p], d);
    ll Z = 0;
    for (ll i = 0; i <= t; ++i)
      for (ll p : cv[i].packed) Z += w[p];
    ll Q = Z;
    for (ll p : cv[t].packed) Q += mathMod(-w[p], d);
    for (ll u = 0; u < t; ++u) {
      for (ll p : cv[u].packed) Q += mathMod(B(u) - w[p], d);
      Q += D(u) * mathMod(-w[cv[u].last], d);
    }
    PositionRow row;
    for (ll p = 0; p < m; ++p) row.first.push_back({p, coef[p]});
    row.second = floorDiv(Q, d);
    rows.push_back(row);
  }
  return rows;
}

struct Totals {
  ll subproblems = 0;
  ll withCuts = 0;
  ll rows = 0;
  ll points = 0;
  ll manyCovers = 0;        // K >= 3
  ll passedOver = 0;        // some item passed over between covers
  ll nonPositiveJoins = 0;  // a non-positive position in an extension
  ll fixedInCover = 0;      // a fixed positive position among the cover items
};

// One random subproblem: build, fix, generate, compare, enumerate.
void checkRandomSubproblem(unsigned seed, Totals& totals) {
  std::mt19937_64 rng(seed);
  auto pick = [&](ll lo, ll hi) {
    return lo + static_cast<ll>(rng() % static_cast<unsigned long long>(hi - lo + 1));
  };
  const ll n = pick(1, 14);
  const ll range = std::vector<ll>{3, 9, 30}[pick(0, 2)];
  std::vector<ll> weights(n), profits(n);
  // Three styles: fully mixed signs; mostly positive items; mostly positive
  // items whose efficiency grows with their weight, so that heavy items are
  // packed first and the light ones behind them form long cover sequences.
  const ll style = pick(0, 2);
  for (ll i = 0; i < n; ++i) {
    weights[i] = pick(0, 5) == 0 ? 0 : pick(-range, range);
    const ll a = weights[i] < 0 ? -weights[i] : weights[i];
    if (style == 2 && pick(0, 7) != 0) {
      profits[i] = a * a + pick(1, range);
    } else if (style == 1 && pick(0, 5) != 0) {
      profits[i] = pick(1, range);
    } else {
      profits[i] = pick(0, 5) == 0 ? 0 : pick(-range, range);
      continue;
    }
    if (weights[i] < 0) profits[i] = -profits[i];  // normalised profit > 0
  }
  const unsigned char side = static_cast<unsigned char>(pick(0, 1));
  const unsigned char complementVariables = static_cast<unsigned char>(pick(0, 1));
  const ll maxCovers = std::vector<ll>{0, 0, 0, 1, 2, -1, 100}[pick(0, 6)];
  ll absSum = 0, complementedSum = 0;
  for (ll i = 0; i < n; ++i) {
    absSum += weights[i] < 0 ? -weights[i] : weights[i];
    if (weights[i] < 0) complementedSum += weights[i];
  }
  // Residual capacities from slightly negative to everything fits.
  const ll target = pick(0, 9) == 0 ? pick(-2, 0) : pick(0, absSum / 3 + 2);
  const ll capacity = target + complementedSum;

  KPSUB s(n, weights.data(), profits.data(), capacity, 0, side);

  // Fixings by the caller's codes, sometimes a second request that releases
  // some and moves others (trees on the primary side then go stale twice).
  std::vector<int> state(n, 255);  // caller's x per item
  for (int round = 0; round < 2; ++round) {
    if (round == 1 && pick(0, 2) != 0) break;
    std::vector<ll> items;
    std::vector<unsigned char> codes;
    for (ll i = 0; i < n; ++i) {
      if (pick(0, 9) < 3) {
        int code = round == 1 && state[i] != 255 && pick(0, 1) ? 255 : static_cast<int>(pick(0, 1));
        items.push_back(i);
        codes.push_back(static_cast<unsigned char>(code));
        state[i] = code;
      }
    }
    ASSERT_TRUE(s.update(items.data(), static_cast<ll>(items.size()), codes.data(), 0));
  }

  // The weight row, from the caller's data and fixings alone.
  const ll m = s.positiveCount;
  std::vector<ll> w(n);
  ll C = capacity - complementedSum;
  for (ll p = 0; p < n; ++p) {
    const ll i = s.itemAt[p];
    const bool comp = weights[i] < 0;
    const ll nw = comp ? -weights[i] : weights[i];
    w[p] = state[i] == 255 ? nw : 0;
    const int y = state[i] == 255 ? -1 : (comp ? 1 - state[i] : state[i]);
    if (y == 1) C -= nw;
    if (p < m) {
      ASSERT_GT(comp ? -profits[i] : profits[i], 0) << "positive positions first";
    }
  }
  ASSERT_EQ(s.residualCapacity, C) << "seed " << seed;
  for (ll p = 0; p < n; ++p) ASSERT_EQ(s.freeWeight[p], w[p]) << "seed " << seed;

  const ll savedOne = s.oneFilterCursor, savedZero = s.zeroFilterCursor, savedCrit = s.criticalNode;
  Cuts c = runCuts(s, complementVariables, maxCovers);
  ++totals.subproblems;
  ASSERT_EQ(s.oneFilterCursor, savedOne);
  ASSERT_EQ(s.zeroFilterCursor, savedZero);
  ASSERT_EQ(s.criticalNode, savedCrit);

  std::vector<PlainCover> covers = plainCovers(w, m, C, maxCovers);
  ASSERT_EQ(c.K, static_cast<ll>(covers.size())) << "seed " << seed;
  if (c.K == 0) {
    ASSERT_TRUE(c.nullArrays);
    ASSERT_EQ(c.output, "");
    return;
  }
  ++totals.withCuts;
  if (c.K >= 3) ++totals.manyCovers;
  {
    bool passed = false, joins = false, fixedIn = false;
    for (ll k = 0; k < c.K; ++k) {
      if (k + 1 < c.K && covers[k + 1].first > covers[k].last + 1) passed = true;
      for (ll e : covers[k].extension) joins = joins || e >= m;
      for (ll p : covers[k].packed) fixedIn = fixedIn || state[s.itemAt[p]] != 255;
    }
    totals.passedOver += passed;
    totals.nonPositiveJoins += joins;
    totals.fixedInCover += fixedIn;
  }
  ASSERT_EQ(c.output, std::to_string(2 * c.K) + " cuts generated!\n");

  auto negated = [&](ll p) { return (complementVariables != 0) != (weights[s.itemAt[p]] < 0); };
  std::vector<Row> want;
  for (const PositionRow& r : plainRows(covers, w, m))
    want.push_back(toCaller(s, r.first, r.second, negated));
  std::vector<Row> got = rowsOf(c);
  {
    SCOPED_TRACE("seed " + std::to_string(seed));
    expectRows(got, want);
  }
  if (::testing::Test::HasFailure()) return;

  // Dense rows over the caller's items.
  const ll R = 2 * c.K;
  totals.rows += R;
  std::vector<std::vector<ll>> coef(R, std::vector<ll>(n, 0));
  for (ll r = 0; r < R; ++r) {
    std::vector<bool> seen(n, false);
    for (const auto& e : got[r].entries) {
      ASSERT_FALSE(seen[e.first]) << "seed " << seed << ": item twice in row " << r;
      seen[e.first] = true;
      coef[r][e.first] += e.second;
    }
  }

  // Each extended row is violated by its own cover.
  for (ll r = 0; r < c.K; ++r) {
    std::vector<int> y(n, 0);
    for (ll i = 0; i <= r; ++i)
      for (ll p : covers[i].packed) y[p] = 1;
    y[covers[r].last] = 1;
    ll lhs = 0;
    for (ll p = 0; p < n; ++p) lhs += coef[r][s.itemAt[p]] * (negated(p) ? 1 - y[p] : y[p]);
    ASSERT_GT(lhs, got[r].bound) << "seed " << seed << ": row " << r
                                 << " does not cut off its cover";
  }

  // Every 0/1 point of the positions that meets the weight row satisfies
  // every row once converted to the caller's x (Gray code: one flip a step).
  std::vector<int> y(n, 0);
  std::vector<ll> lhs(R, 0);
  for (ll r = 0; r < R; ++r)
    for (ll p = 0; p < n; ++p)
      if (negated(p)) lhs[r] += coef[r][s.itemAt[p]];
  ll weight = 0;
  const unsigned long long count = 1ULL << n;
  for (unsigned long long k = 0; k < count; ++k) {
    if (k > 0) {
      const int b = __builtin_ctzll(k);
      const int dy = y[b] ? -1 : 1;
      y[b] += dy;
      weight += dy * w[b];
      const ll dx = negated(b) ? -dy : dy;
      const ll item = s.itemAt[b];
      for (ll r = 0; r < R; ++r) lhs[r] += dx * coef[r][item];
    }
    if (weight > C) continue;
    ++totals.points;
    for (ll r = 0; r < R; ++r) {
      if (lhs[r] > got[r].bound) {
        std::ostringstream pt;
        for (ll p = 0; p < n; ++p) pt << y[p];
        FAIL() << "seed " << seed << ": row " << r << show(got[r])
               << " violated by the point y = " << pt.str() << " (positions 0..n-1), weight "
               << weight << " <= C = " << C;
      }
    }
  }
}

TEST(CutValidity, RandomSubproblemsExhaustively) {
  Totals totals;
  // CUT_VALIDITY_COUNT and CUT_VALIDITY_FIRST_SEED widen the search offline.
  unsigned subproblems = 50000;
  unsigned firstSeed = 1;
  if (const char* env = std::getenv("CUT_VALIDITY_COUNT"))
    subproblems = static_cast<unsigned>(std::strtoul(env, nullptr, 10));
  if (const char* env = std::getenv("CUT_VALIDITY_FIRST_SEED"))
    firstSeed = static_cast<unsigned>(std::strtoul(env, nullptr, 10));
  for (unsigned seed = firstSeed; seed < firstSeed + subproblems; ++seed) {
    checkRandomSubproblem(seed, totals);
    if (::testing::Test::HasFatalFailure() || ::testing::Test::HasFailure()) break;
  }
  std::printf(
      "cut validity: %lld subproblems, %lld with cuts (%lld with 3 or more covers, %lld with "
      "passed-over items, %lld with non-positive extension items, %lld with fixed cover items), "
      "%lld rows, %lld feasible points checked\n",
      totals.subproblems, totals.withCuts, totals.manyCovers, totals.passedOver,
      totals.nonPositiveJoins, totals.fixedInCover, totals.rows, totals.points);
}

}  // namespace
