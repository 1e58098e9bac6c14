// mkp_node_lp.cpp - the LP of a multidimensional knapsack solved again in
// the search, its surrogate row held by one propagator that filters on it in
// linear time: the row's Lagrangian bound at its critical ratio (its exact
// Dantzig bound) fails the node or bounds the profit, and the same bound
// less an item's reduced cost fixes that item. A new row replaces the held
// one, so a path of many LP solves costs one propagator, not one per row.
#include <gecode/int.hh>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "gecode/mkp/node_lp.h"

#include "gecode/mkp/exact.h"
#include "gecode/mkp/surrogate.h"

namespace twinsieve {

using namespace Gecode;

namespace {

// The link's object: the held row, as the propagator of its space holds it.
class LinkedRow : public LocalObject {
 public:
  std::shared_ptr<const HeldRow> row;
  explicit LinkedRow(Home home) : LocalObject(home) { home.notice(*this, AP_DISPOSE); }
  // A clone's dispose notices follow the copies, as for every actor.
  LinkedRow(Space& home, LinkedRow& o) : LocalObject(home, o), row(o.row) {}
  Actor* copy(Space& home) override { return new (home) LinkedRow(home, *this); }
  size_t dispose(Space& home) override {
    home.ignore(*this, AP_DISPOSE);
    row.~shared_ptr<const HeldRow>();
    return sizeof(*this);
  }
};

// Only the items free on the box it was built for are candidates: the row
// is held below that node, where the others stay assigned. Sorting the
// candidates was a twentieth of a node's time on ten rows.
std::shared_ptr<const HeldRow> makeRow(long long n, const long long* p, const SurrogateRow& s,
                                       const Box& box, std::vector<unsigned char> basis) {
  auto row = std::make_shared<HeldRow>();
  row->a = s.weight;
  row->c = s.capacity;
  row->basis = std::move(basis);
  row->fromBasis = s.fromBasis;
  // Sorted by the ratios in doubles first, then put in the exact order
  // (ties by index, the order of a stable sort) by an insertion pass, which
  // is linear on a list in order but for near-ties.
  struct Candidate {
    double ratio;
    int item;
  };
  std::vector<Candidate> candidates;
  std::vector<long long> ap(n), pp(n);
  for (long long j = 0; j < n; ++j) {
    const bool flip = row->a[j] < 0;
    ap[j] = flip ? -row->a[j] : row->a[j];
    pp[j] = flip ? -p[j] : p[j];
    if (ap[j] > 0 && pp[j] > 0 && !box.fixed(j))
      candidates.push_back({static_cast<double>(pp[j]) / static_cast<double>(ap[j]), static_cast<int>(j)});
  }
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& x, const Candidate& y) {
    return x.ratio != y.ratio ? x.ratio > y.ratio : x.item < y.item;
  });
  std::vector<int>& order = row->byEfficiency;
  order.reserve(candidates.size());
  for (const Candidate& c : candidates) order.push_back(c.item);
  const auto before = [&](int x, int y) {
    const __int128 l = static_cast<__int128>(pp[x]) * ap[y], r = static_cast<__int128>(pp[y]) * ap[x];
    return l != r ? l > r : x < y;
  };
  for (std::size_t i = 1; i < order.size(); ++i)
    for (std::size_t k = i; k > 0 && before(order[k], order[k - 1]); --k) std::swap(order[k], order[k - 1]);
  return row;
}

// floor of the exact Dantzig bound of `row` on the box, in linear time: its
// candidates come sorted, and those not free where it was built are fixed
// here too. False when no point of the box meets the row.
bool floorBound(const long long* p, const HeldRow& row, const Box& box, __int128& out) {
  const std::vector<long long>& a = row.a;
  const long long n = static_cast<long long>(a.size());
  __int128 base = 0, room = row.c;
  for (long long j = 0; j < n; ++j) {
    if (box.fixed(j)) {
      if (box.lo[j] == 1) base += p[j], room -= a[j];
    } else if (a[j] < 0) {  // y = 1 - x: x = 1 first, y a candidate if p < 0
      base += p[j];
      room -= a[j];
    } else if (a[j] == 0 && p[j] > 0) {
      base += p[j];
    }
  }
  if (room < 0) return false;
  for (int j : row.byEfficiency) {
    if (box.fixed(j)) continue;
    const long long aj = a[j] < 0 ? -a[j] : a[j], pj = a[j] < 0 ? -p[j] : p[j];
    if (aj > room) {
      out = floorDiv(base * aj + static_cast<__int128>(pj) * room, static_cast<__int128>(aj));
      return true;
    }
    room -= aj;
    base += pj;
  }
  out = base;
  return true;
}

// One free item of the held row seen from the Lagrangian's sign pattern:
// what moving it off the side its reduced cost gives it costs (scaled by the
// critical ratio's denominator) and changes in the row's weight; x[item]
// goes up by `step` (+1 or -1).
struct Move {
  __int128 cost;
  long long weight;
  int item, step;
};

enum class Verdict { None, Found, Unknown };

// After an exact check that runs out of its budget, the next on the path
// waits for this many more assigned items: on the 100x5 and 100x10
// Chu-Beasley problems 2 keeps nearly all of the cut (27,177 nodes against
// 25,154 with every check) at a third less time in the checks.
constexpr int kExactSkip = 2;

// Whether some y of the free items has a'y <= room, meets the rows W x <= b
// listed in `rows` and has profit >= the threshold, where y starts on the
// sign pattern (weight `weight`, row activities `activity`, sum x `count`)
// and each move taken adds its cost to the Lagrangian's loss. The profit of
// y is exactly bound - loss - rn (room - a'y), so only sets of moves of total
// cost <= gap can qualify: they are enumerated cheapest first, at most
// `budget` of them (Unknown past that). Sets are cut off by the moves they
// still need (each costing at least the next cheapest ones): to bring sum x
// into countLo..countHi and each row under its limit.
Verdict improvingPoint(std::vector<Move>& moves, __int128 gap, __int128 rn, long long room,
                       long long weight, long long count, long long countLo, long long countHi,
                       long long n, const long long* w, const long long* b,
                       const std::vector<int>& rows, std::vector<long long>& activity,
                       long long budget) {
  std::sort(moves.begin(), moves.end(), [](const Move& l, const Move& r) { return l.cost < r.cost; });
  const int q = static_cast<int>(moves.size());
  // This thread's buffers: a check runs on most nodes.
  thread_local std::vector<long long> slack, change, most;
  thread_local std::vector<__int128> cheapest;
  thread_local std::vector<int> taken, live;
  thread_local std::vector<std::uint64_t> overBits;
  // Only the rows that some set of the moves takes over their limits are
  // followed: the others hold at every set (on loose problems, most rows).
  live.clear();
  for (int row : rows) {
    __int128 least = b[row] - activity[row];  // the slack after every move that takes from it
    for (const Move& m : moves) least -= std::max(0LL, m.step * w[row * n + m.item]);
    if (least < 0) live.push_back(row);
  }
  const int r = static_cast<int>(live.size());
  // slack[i] for live[i], then the held row's; overBits: those that are
  // negative, bit i % 64 of word i / 64, and over: whether any is. Bits
  // instead of a count: a set of moves is judged by the rows over their
  // limits only, without a branch per row.
  slack.resize(static_cast<std::size_t>(r + 1));
  const int words = r / 64 + 1;
  overBits.resize(static_cast<std::size_t>(words));
  bool over = false;
  const auto mark = [&]() {
    over = false;
    for (int k = 0; k < words; ++k) {
      std::uint64_t bits = 0;
      for (int i = 64 * k, end = std::min(r + 1, 64 * k + 64); i < end; ++i)
        bits |= (static_cast<std::uint64_t>(slack[i]) >> 63) << (i - 64 * k);
      overBits[k] = bits;
      over = over || bits != 0;
    }
  };
  for (int i = 0; i <= r; ++i) slack[i] = i < r ? b[live[i]] - activity[live[i]] : room - weight;
  mark();
  // change[t * (r + 1) + i]: what move t takes from slack i; most[...]: the
  // largest that one move from t on gives back; cheapest[t]: the cost of
  // the moves before t.
  change.resize(static_cast<std::size_t>(q * (r + 1)));
  most.assign(static_cast<std::size_t>((q + 1) * (r + 1)), 0);
  cheapest.assign(static_cast<std::size_t>(q + 1), 0);
  for (int t = q - 1; t >= 0; --t)
    for (int i = 0; i <= r; ++i) {
      const long long c = i < r ? moves[t].step * w[live[i] * n + moves[t].item] : moves[t].weight;
      change[t * (r + 1) + i] = c;
      most[t * (r + 1) + i] = std::max(most[(t + 1) * (r + 1) + i], -c);
    }
  for (int t = 0; t < q; ++t) cheapest[t + 1] = cheapest[t] + moves[t].cost;
  auto qualifies = [&](__int128 cost) {
    return !over && count >= countLo && count <= countHi && cost + rn * slack[r] <= gap;
  };
  // Whether the moves from `next` on may hold a qualifying superset within
  // `afford` more moves: enough to bring sum x into range, and each row over
  // its limit back under it at the most one move gives back.
  auto within = [&](int next, long long afford) {
    const long long need = count < countLo ? countLo - count : count > countHi ? count - countHi : 0;
    if (need > afford) return false;
    for (int k = 0; k < words && over; ++k)
      for (std::uint64_t bits = overBits[k]; bits != 0; bits &= bits - 1) {
        const int i = 64 * k + __builtin_ctzll(bits);
        const long long back = most[next * (r + 1) + i];
        if (back <= 0 || static_cast<__int128>(afford) * back < -static_cast<__int128>(slack[i])) return false;
      }
    return true;
  };
  auto apply = [&](int t, int sign) {
    count += sign * moves[t].step;
    const long long* c = &change[t * (r + 1)];
    for (int i = 0; i <= r; ++i) slack[i] -= sign * c[i];
    mark();
  };
  __int128 cost = 0;
  if (qualifies(cost)) return Verdict::Found;
  // afford: how many of the moves from `next` on fit in the gap left,
  // cost + cheapest[next + afford] - cheapest[next] <= gap. Taking a move
  // leaves one fewer; the moves come cheapest first, so the next sibling of
  // a move taken affords as many as that move did, or one fewer. taken holds
  // each move taken with what it afforded.
  int afford = 0;
  while (afford < q && cheapest[afford + 1] <= gap) ++afford;
  taken.clear();
  int next = 0;
  for (long long steps = 0;;) {
    if (afford >= 1 && within(next, afford)) {
      taken.push_back(next);
      taken.push_back(afford);
      cost += moves[next].cost;
      apply(next, 1);
      if (qualifies(cost)) return Verdict::Found;
      if (++steps > budget) return Verdict::Unknown;
      ++next;
      --afford;
    } else {
      if (taken.empty()) return Verdict::None;
      const int had = taken.back();
      taken.pop_back();
      const int t = taken.back();
      taken.pop_back();
      cost -= moves[t].cost;
      apply(t, -1);
      next = t + 1;
      afford = next + had <= q && cost + cheapest[next + had] - cheapest[next] <= gap ? had : had - 1;
    }
  }
}

class NodeLp : public Propagator {
  // The node's box, in this thread's buffers: propagate reads it twice.
  Box& scratchBox(int n) const {
    thread_local Box box;
    box.lo.resize(static_cast<std::size_t>(n));
    box.hi.resize(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j) {
      box.lo[j] = x[j].min();
      box.hi[j] = x[j].max();
    }
    return box;
  }

  ViewArray<Int::BoolView> x;
  Int::IntView profit;
  std::shared_ptr<const Mkp> problem;
  int nextAt, step;
  long long countLo, countHi;  // sum x within them: the rows of all 1 or all -1
  long long exactBudget;       // moves tried per exact check, 0: none
  long long exactSize;         // largest free items times rows checked, 0: any
  SharedArray<int> checked;    // the rows the exact check tests, all but the count's
  // The box (by its number of assigned items) and the profit floor of the
  // last exact check on this path: the same again would find the same.
  int checkedAssigned = -1, checkedFloor = 0;
  // After a check that ran out of budget, the next waits for this many
  // assigned items: the subtree must shrink before a check can finish.
  int checkAt = 0;
  std::shared_ptr<const HeldRow> row;  // null until the first solve
  NodeLpLink link;

  // Solves the LP on the node's box; false when its row proves the node
  // infeasible. The new row is held when it bounds the node at least as
  // tightly as the one held.
  bool solve(const Box& box) {
    const std::vector<long long>& p = problem->p;
    std::vector<unsigned char> basis = row ? row->basis : std::vector<unsigned char>();
    const SurrogateRow s = surrogateRowWarm(*problem, box, basis);
    if (s.infeasible) return false;
    if (s.trivial) return true;
    std::shared_ptr<const HeldRow> fresh = makeRow(problem->n, p.data(), s, box, std::move(basis));
    __int128 bound = 0, held = 0;
    if (!floorBound(p.data(), *fresh, box, bound)) return false;
    // Their floors decide: only the strength depends on the choice.
    if (row && floorBound(p.data(), *row, box, held) && held < bound) return true;
    row = std::move(fresh);
    return true;
  }

 public:
  NodeLp(Home home, ViewArray<Int::BoolView>& x0, Int::IntView profit0,
         std::shared_ptr<const Mkp> problem0, int step0, long long countLo0, long long countHi0,
         long long exactBudget0, long long exactSize0, const SharedArray<int>& checked0,
         const NodeLpLink& link0)
      : Propagator(home), x(x0), profit(profit0), problem(std::move(problem0)), nextAt(0), step(step0),
        countLo(countLo0), countHi(countHi0), exactBudget(exactBudget0), exactSize(exactSize0),
        checked(checked0), link(link0) {
    x.subscribe(home, *this, Int::PC_BOOL_VAL);
    profit.subscribe(home, *this, Int::PC_INT_BND);
    home.notice(*this, AP_DISPOSE);
  }
  NodeLp(Space& home, NodeLp& o)
      : Propagator(home, o), problem(o.problem), nextAt(o.nextAt), step(o.step),
        countLo(o.countLo), countHi(o.countHi), exactBudget(o.exactBudget), exactSize(o.exactSize),
        checked(o.checked),
        checkedAssigned(o.checkedAssigned), checkedFloor(o.checkedFloor), checkAt(o.checkAt),
        row(o.row) {
    x.update(home, o.x);
    profit.update(home, o.profit);
    link.update(home, o.link);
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
    problem.~shared_ptr<const Mkp>();
    checked.~SharedArray<int>();
    row.~shared_ptr<const HeldRow>();
    (void)Propagator::dispose(home);
    return sizeof(*this);
  }
  ExecStatus propagate(Space& home, const ModEventDelta&) override {
    const int n = x.size();
    int assigned = 0;
    for (int j = 0; j < n; ++j) assigned += x[j].assigned();
    if (assigned == n) return home.ES_SUBSUMED(*this);
    if (assigned < nextAt) return row ? filter(home, assigned) : ES_FIX;
    const Box& box = scratchBox(n);
    // Where the LP would give the held row again, the node's filter is the
    // held row's with the exact check, as after a solve that kept the row,
    // in one pass; nextAt moves as it would after that solve, which follows
    // a first pass that neither fails nor fixes.
    if (row && row->fromBasis && basisStands(row->basis, problem->m, box)) {
      const ExecStatus once = filter(home, assigned);
      if (once != ES_NOFIX) nextAt = assigned + step;
      return once;
    }
    // The held row first: the LP is solved only on a node it neither fails
    // nor narrows (and the exact check waits for the LP's row).
    if (row) {
      const ExecStatus held = filter(home, -1);
      if (held != ES_FIX) return held;
    }
    const HeldRow* before = row.get();
    if (!solve(box)) return ES_FAILED;
    if (row.get() != before) link.hold(row);
    nextAt = assigned + step;
    // A trivial LP leaves the node without a row.
    return row ? filter(home, assigned) : ES_FIX;
  }

 private:
  // For any r >= 0 the Lagrangian of max p y s.t. a' y <= room, 0 <= y <= 1
  // (y: the free items, complemented where a < 0) bounds it from above:
  //   L(r) = base + r room + sum_j max(0, p'_j - r a'_j),
  // and forcing y_j against the sign of its reduced cost d_j = p'_j - r a'_j
  // lowers L by |d_j|. r is the critical item's ratio (L is then the Dantzig
  // bound), kept as the fraction rn / rd; everything is scaled by rd.
  // assigned >= 0: the number of assigned items, for the exact check at the
  // fixpoint (-1: no check).
  ExecStatus filter(Space& home, int assigned) {
    const int n = x.size();
    const long long* p = problem->p.data();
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
    // A profit and a weight: their products take one 64-bit multiplication.
    long long rn = 0, rd = 1;
    criticalRatio(*row, p, x, room, rn, rd);
    // d_j * rd, item j's reduced cost on the row (complemented where a < 0).
    const auto reduced = [&](int j) {
      const bool flip = a[j] < 0;
      return static_cast<__int128>(flip ? -p[j] : p[j]) * rd - static_cast<__int128>(rn) * (flip ? -a[j] : a[j]);
    };
    __int128 bound = base * rd + rn * room;  // L(r) * rd
    for (int j = 0; j < n; ++j) {
      if (x[j].assigned()) continue;
      const __int128 d = reduced(j);
      if (d > 0) bound += d;
    }
    const __int128 threshold = static_cast<__int128>(profit.min()) * rd;
    if (bound < threshold) return ES_FAILED;
    const __int128 most = floorDiv(bound, static_cast<__int128>(rd));
    if (most < profit.max()) GECODE_ME_CHECK(profit.lq(home, static_cast<int>(most)));
    bool fixed = false;
    for (int j = 0; j < n; ++j) {
      if (x[j].assigned()) continue;
      const bool flip = a[j] < 0;
      const __int128 d = reduced(j);
      if (d == 0 || bound - (d > 0 ? d : -d) >= threshold) continue;
      // y_j must keep the value its reduced cost gives it: 1 when d > 0.
      const int y = d > 0 ? 1 : 0;
      GECODE_ME_CHECK(x[j].eq(home, flip ? 1 - y : y));
      fixed = true;
    }
    if (fixed) return ES_NOFIX;
    if (exactBudget == 0 || assigned < checkAt ||
        (assigned == checkedAssigned && profit.min() == checkedFloor) ||
        (exactSize > 0 && static_cast<long long>(n - assigned) * checked.size() > exactSize))
      return ES_FIX;
    checkedAssigned = assigned;
    checkedFloor = profit.min();
    // At the fixpoint every free item's move costs at most the gap: the
    // row and the count together, in integers, may still leave no point.
    thread_local std::vector<Move> moves;
    thread_local std::vector<long long> activity;
    thread_local std::vector<int> rows;
    moves.clear();
    activity.assign(static_cast<std::size_t>(problem->m), 0);
    long long weight = 0, count = 0;
    const long long* w = problem->w.data();
    for (int j = 0; j < n; ++j) {
      int xj;
      if (x[j].assigned()) {
        xj = x[j].val();
      } else {
        const bool flip = a[j] < 0;
        const long long aj = flip ? -a[j] : a[j];
        const __int128 d = reduced(j);
        const int y = d > 0 ? 1 : 0;
        xj = flip ? 1 - y : y;
        weight += y * aj;
        moves.push_back({d > 0 ? d : -d, y ? -aj : aj, j, xj ? -1 : 1});
      }
      count += xj;
      if (xj)
        for (int c : checked) activity[c] += w[static_cast<long long>(c) * n + j];
    }
    rows.assign(checked.begin(), checked.end());
    const Verdict v = improvingPoint(moves, bound - threshold, rn, static_cast<long long>(room), weight,
                                     count, countLo, countHi, n, w, problem->b.data(),
                                     rows, activity, exactBudget);
    if (v == Verdict::Unknown) checkAt = assigned + kExactSkip;
    return v == Verdict::None ? ES_FAILED : ES_FIX;
  }
};

}  // namespace

void criticalRatio(const HeldRow& row, const long long* p, const ViewArray<Int::BoolView>& x,
                   __int128 room, long long& rn, long long& rd) {
  const std::vector<long long>& a = row.a;
  for (int j : row.byEfficiency) {
    if (x[j].assigned()) continue;
    const long long aj = a[j] < 0 ? -a[j] : a[j];
    if (aj > room) {
      rn = a[j] < 0 ? -p[j] : p[j];
      rd = aj;
      return;
    }
    room -= aj;
  }
}

NodeLpLink::NodeLpLink(Home home) : LocalHandle(new (home) LinkedRow(home)) {}

void NodeLpLink::update(Space& home, NodeLpLink& other) {
  if (other.object() != nullptr) LocalHandle::update(home, other);
}

const HeldRow* NodeLpLink::row() const {
  return object() == nullptr ? nullptr : static_cast<LinkedRow*>(object())->row.get();
}

void NodeLpLink::hold(std::shared_ptr<const HeldRow> row) {
  if (object() != nullptr) static_cast<LinkedRow*>(object())->row = std::move(row);
}

void postNodeLp(Home home, const BoolVarArgs& x, IntVar profit, std::shared_ptr<const Mkp> problem,
                int step, long long exactBudget, long long exactSize, const NodeLpLink& link) {
  const long long n = problem->n, m = problem->m;
  const std::vector<long long>&w = problem->w, &b = problem->b;
  long long countLo = 0, countHi = n;
  std::vector<int> checked;
  for (long long i = 0; i < m; ++i) {
    const long long* r = &w[static_cast<std::size_t>(i * n)];
    const long long bi = b[static_cast<std::size_t>(i)];
    if (n > 0 && (r[0] == 1 || r[0] == -1) && std::all_of(r, r + n, [&](long long v) { return v == r[0]; })) {
      if (r[0] == 1) countHi = std::min(countHi, bi);
      else countLo = std::max(countLo, -bi);
    } else {
      checked.push_back(static_cast<int>(i));
    }
  }
  SharedArray<int> rows(static_cast<int>(checked.size()));
  for (std::size_t i = 0; i < checked.size(); ++i) rows[static_cast<int>(i)] = checked[i];
  ViewArray<Int::BoolView> xv(home, x);
  (void)new (home) NodeLp(home, xv, Int::IntView(profit), std::move(problem), step, countLo, countHi,
                          exactBudget, exactSize, rows, link);
}

}  // namespace twinsieve
