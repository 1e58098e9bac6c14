// mkp_node_lp.cpp - the LP of a multidimensional knapsack solved again in
// the search, its surrogate row held by one propagator that filters on it in
// linear time: the row's Lagrangian bound at its critical ratio (its exact
// Dantzig bound) fails the node or bounds the profit, and the same bound
// less an item's reduced cost fixes that item. A new row replaces the held
// one, so a path of many LP solves costs one propagator, not one per row.
#include <gecode/int.hh>

#include <algorithm>
#include <memory>
#include <vector>

#include "gecode/mkp_search.h"
#include "gecode/surrogate.h"

namespace twinsieve {

using namespace Gecode;

namespace {

// One surrogate row a x <= c, immutable once built and shared by the spaces
// below the node that built it, with the LP basis it came from (the warm
// start of the next solve on the path) and its candidates for the critical
// item: the items of positive profit and weight after complementing
// negative weights, by decreasing efficiency.
struct HeldRow {
  std::vector<long long> a;
  long long c = 0;
  std::vector<int> byEfficiency;
  std::vector<unsigned char> basis;
};

std::shared_ptr<const HeldRow> makeRow(long long n, const long long* p, const SurrogateRow& s,
                                       std::vector<unsigned char> basis) {
  auto row = std::make_shared<HeldRow>();
  row->a = s.weight;
  row->c = s.capacity;
  row->basis = std::move(basis);
  std::vector<long long> ap(n), pp(n);
  for (long long j = 0; j < n; ++j) {
    const bool flip = row->a[j] < 0;
    ap[j] = flip ? -row->a[j] : row->a[j];
    pp[j] = flip ? -p[j] : p[j];
    if (ap[j] > 0 && pp[j] > 0) row->byEfficiency.push_back(static_cast<int>(j));
  }
  // Ties by index, the order they were listed in: the order of a stable
  // sort, without its buffer (a row is built after most LP solves).
  std::sort(row->byEfficiency.begin(), row->byEfficiency.end(), [&](int x, int y) {
    const __int128 l = static_cast<__int128>(pp[x]) * ap[y], r = static_cast<__int128>(pp[y]) * ap[x];
    return l != r ? l > r : x < y;
  });
  return row;
}

__int128 floorDiv(__int128 a, __int128 b) {  // b > 0
  __int128 q = a / b;
  if (a % b != 0 && a < 0) --q;
  return q;
}

class NodeLp : public Propagator {
  ViewArray<Int::BoolView> x;
  Int::IntView profit;
  SharedArray<long long> data;  // p (n), then w (m * n), then b (m)
  int m, nextAt, step;
  std::shared_ptr<const HeldRow> row;  // null until the first solve

  // Solves the LP on the node's box; false when its row proves the node
  // infeasible. The new row is held when it bounds the node at least as
  // tightly as the one held.
  bool solve(const std::vector<long long>& lo, const std::vector<long long>& hi) {
    const int n = x.size();
    const long long* p = &data[0];
    std::vector<unsigned char> basis = row ? row->basis : std::vector<unsigned char>();
    const SurrogateRow s = surrogateRowWarm(n, m, p, p + n, p + n + static_cast<long long>(m) * n,
                                            lo.data(), hi.data(), basis);
    if (s.infeasible) return false;
    if (s.trivial) return true;
    __int128 num = 0, den = 1, heldNum = 0, heldDen = 1;
    if (!dantzigBound(n, p, s.weight.data(), s.capacity, lo.data(), hi.data(), num, den)) return false;
    // Their floors decide: only the strength depends on the choice.
    if (row && dantzigBound(n, p, row->a.data(), row->c, lo.data(), hi.data(), heldNum, heldDen) &&
        floorDiv(heldNum, heldDen) < floorDiv(num, den))
      return true;
    row = makeRow(n, p, s, std::move(basis));
    return true;
  }

 public:
  NodeLp(Home home, ViewArray<Int::BoolView>& x0, Int::IntView profit0,
         const SharedArray<long long>& data0, int m0, int step0)
      : Propagator(home), x(x0), profit(profit0), data(data0), m(m0), nextAt(0), step(step0) {
    x.subscribe(home, *this, Int::PC_BOOL_VAL);
    profit.subscribe(home, *this, Int::PC_INT_BND);
    home.notice(*this, AP_DISPOSE);
  }
  NodeLp(Space& home, NodeLp& o)
      : Propagator(home, o), data(o.data), m(o.m), nextAt(o.nextAt), step(o.step), row(o.row) {
    x.update(home, o.x);
    profit.update(home, o.profit);
  }
  Propagator* copy(Space& home) override { return new (home) NodeLp(home, *this); }
  // After the rows' propagators: the LP and the filter see their fixpoint.
  PropCost cost(const Space&, const ModEventDelta&) const override {
    return PropCost::crazy(PropCost::HI, x.size());
  }
  void reschedule(Space& home) override {
    x.reschedule(home, *this, Int::PC_BOOL_VAL);
    profit.reschedule(home, *this, Int::PC_INT_BND);
  }
  size_t dispose(Space& home) override {
    x.cancel(home, *this, Int::PC_BOOL_VAL);
    profit.cancel(home, *this, Int::PC_INT_BND);
    home.ignore(*this, AP_DISPOSE);
    data.~SharedArray<long long>();
    row.~shared_ptr<const HeldRow>();
    (void)Propagator::dispose(home);
    return sizeof(*this);
  }
  ExecStatus propagate(Space& home, const ModEventDelta&) override {
    const int n = x.size();
    int assigned = 0;
    for (int j = 0; j < n; ++j) assigned += x[j].assigned();
    if (assigned == n) return home.ES_SUBSUMED(*this);
    // The held row first: the LP is solved only on a node it neither fails
    // nor narrows.
    if (row) {
      const ExecStatus held = filter(home);
      if (held != ES_FIX || assigned < nextAt) return held;
    } else if (assigned < nextAt) {
      return ES_FIX;
    }
    std::vector<long long> lo(n), hi(n);
    for (int j = 0; j < n; ++j) {
      lo[j] = x[j].min();
      hi[j] = x[j].max();
    }
    const std::shared_ptr<const HeldRow> before = row;
    if (!solve(lo, hi)) return ES_FAILED;
    nextAt = assigned + step;
    return row == before ? ES_FIX : filter(home);
  }

 private:
  // For any r >= 0 the Lagrangian of max p y s.t. a' y <= room, 0 <= y <= 1
  // (y: the free items, complemented where a < 0) bounds it from above:
  //   L(r) = base + r room + sum_j max(0, p'_j - r a'_j),
  // and forcing y_j against the sign of its reduced cost d_j = p'_j - r a'_j
  // lowers L by |d_j|. r is the critical item's ratio (L is then the Dantzig
  // bound), kept as the fraction rn / rd; everything is scaled by rd.
  ExecStatus filter(Space& home) {
    const int n = x.size();
    const long long* p = &data[0];
    const std::vector<long long>& a = row->a;
    __int128 base = 0, room = row->c;
    for (int j = 0; j < n; ++j) {
      if (x[j].assigned()) {
        if (x[j].val()) base += p[j], room -= a[j];
      } else if (a[j] < 0) {
        base += p[j];
        room -= a[j];
      }
    }
    if (room < 0) return ES_FAILED;
    __int128 rn = 0, rd = 1;
    {
      __int128 left = room;
      for (int j : row->byEfficiency) {
        if (x[j].assigned()) continue;
        const long long aj = a[j] < 0 ? -a[j] : a[j];
        if (aj > left) {
          rn = a[j] < 0 ? -p[j] : p[j];
          rd = aj;
          break;
        }
        left -= aj;
      }
    }
    __int128 bound = base * rd + rn * room;  // L(r) * rd
    for (int j = 0; j < n; ++j) {
      if (x[j].assigned()) continue;
      const __int128 d = static_cast<__int128>(a[j] < 0 ? -p[j] : p[j]) * rd -
                         rn * (a[j] < 0 ? -a[j] : a[j]);
      if (d > 0) bound += d;
    }
    const __int128 threshold = static_cast<__int128>(profit.min()) * rd;
    if (bound < threshold) return ES_FAILED;
    const __int128 most = floorDiv(bound, rd);
    if (most < profit.max()) GECODE_ME_CHECK(profit.lq(home, static_cast<int>(most)));
    bool fixed = false;
    for (int j = 0; j < n; ++j) {
      if (x[j].assigned()) continue;
      const bool flip = a[j] < 0;
      const __int128 d = static_cast<__int128>(flip ? -p[j] : p[j]) * rd - rn * (flip ? -a[j] : a[j]);
      if (d == 0 || bound - (d > 0 ? d : -d) >= threshold) continue;
      // y_j must keep the value its reduced cost gives it: 1 when d > 0.
      const int y = d > 0 ? 1 : 0;
      GECODE_ME_CHECK(x[j].eq(home, flip ? 1 - y : y));
      fixed = true;
    }
    return fixed ? ES_NOFIX : ES_FIX;
  }
};

}  // namespace

SharedArray<long long> problemData(const std::vector<long long>& p, const std::vector<long long>& w,
                                   const std::vector<long long>& b) {
  SharedArray<long long> data(static_cast<int>(p.size() + w.size() + b.size()));
  int k = 0;
  for (const std::vector<long long>* part : {&p, &w, &b})
    for (long long v : *part) data[k++] = v;
  return data;
}

void postNodeLp(Home home, const BoolVarArgs& x, IntVar profit, const std::vector<long long>& p,
                const std::vector<long long>& w, const std::vector<long long>& b, int step) {
  ViewArray<Int::BoolView> xv(home, x);
  (void)new (home) NodeLp(home, xv, Int::IntView(profit), problemData(p, w, b),
                          static_cast<int>(b.size()), step);
}

}  // namespace twinsieve
