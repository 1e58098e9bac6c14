// cardinality_search.cpp - the cardinality variable K = sum x of a
// multidimensional knapsack in the search: its propagator (pruning counts by
// their exact bounds, the per-count surrogate row once K is fixed) and its
// brancher (most promising count first).
#include "gecode/mkp_search.h"

#include <climits>
#include <memory>
#include <vector>

#include "gecode/gecode.h"

namespace twinsieve {

using namespace Gecode;

namespace {

// Filled once at posting and read-only from then on: the propagator's clones and the brancher's
// value function hold the same object, so whatever depends on the current count goes into a local
// copy.
struct Shared {
  CardinalityPlan plan;
  std::vector<long long> p, w, b;  // w, b: the rows, then sum x <= k and -sum x <= -k with k = 0
};

class CardinalityPropagator : public Propagator {
  ViewArray<Int::BoolView> x;  // handed to the row it posts, not subscribed
  Int::IntView k, profit;
  std::shared_ptr<const Shared> shared;

 public:
  CardinalityPropagator(Home home, ViewArray<Int::BoolView>& x0, Int::IntView k0,
                        Int::IntView profit0, std::shared_ptr<const Shared> s)
      : Propagator(home), x(x0), k(k0), profit(profit0), shared(std::move(s)) {
    // Any value lost by k can lower the best bound left, even one from the middle of its domain,
    // so bounds events would not do; of profit only the minimum is read.
    k.subscribe(home, *this, Int::PC_INT_DOM);
    profit.subscribe(home, *this, Int::PC_INT_BND);
    // Gecode frees a space's memory without running destructors; this notice makes it call
    // dispose, which drops the reference to shared.
    home.notice(*this, AP_DISPOSE);
  }
  CardinalityPropagator(Space& home, CardinalityPropagator& o)
      : Propagator(home, o), shared(o.shared) {
    x.update(home, o.x);
    k.update(home, o.k);
    profit.update(home, o.profit);
  }
  Propagator* copy(Space& home) override { return new (home) CardinalityPropagator(home, *this); }
  PropCost cost(const Space&, const ModEventDelta&) const override {
    return PropCost::linear(PropCost::LO, k.size());
  }
  void reschedule(Space& home) override {
    k.reschedule(home, *this, Int::PC_INT_DOM);
    profit.reschedule(home, *this, Int::PC_INT_BND);
  }
  size_t dispose(Space& home) override {
    k.cancel(home, *this, Int::PC_INT_DOM);
    profit.cancel(home, *this, Int::PC_INT_BND);
    home.ignore(*this, AP_DISPOSE);
    shared.~shared_ptr<const Shared>();
    (void)Propagator::dispose(home);
    return sizeof(*this);
  }
  // Keeps the counts whose bound reaches profit's minimum and caps profit at the best of them.
  // With bounds 40, 55 and 47 for counts 3, 4 and 5 and a minimum of 45, count 3 goes and profit
  // is at most 55.
  ExecStatus propagate(Space& home, const ModEventDelta&) override {
    const std::vector<long long>& bound = shared->plan.bound;
    const long long floor = profit.min();
    std::vector<int> drop;
    long long best = LLONG_MIN;
    for (Int::ViewValues<Int::IntView> v(k); v(); ++v) {
      const long long b = bound[static_cast<std::size_t>(v.val())];
      if (b < floor) drop.push_back(v.val());
      else best = std::max(best, b);
    }
    if (best == LLONG_MIN) return ES_FAILED;
    if (!drop.empty()) {
      Iter::Values::Array it(drop.data(), static_cast<int>(drop.size()));
      GECODE_ME_CHECK(k.minus_v(home, it, false));
    }
    GECODE_ME_CHECK(profit.lq(home, best));
    // Already a fixpoint: the cap leaves profit's minimum as it was, so a second run would drop no
    // further count.
    if (!k.assigned()) return ES_FIX;
    const SurrogateRow& row = shared->plan.rows[static_cast<std::size_t>(k.val())];
    if (row.infeasible) return ES_FAILED;
    if (!row.trivial) {
      BoolVarArgs xa(x.size());
      for (int j = 0; j < x.size(); ++j) xa[j] = BoolVar(x[j]);
      knapsackRelaxation(home, row.weight, shared->p, xa, row.capacity, IntVar(profit));
      if (home.failed()) return ES_FAILED;
    }
    if (shared->plan.refreshStep > 0) {
      std::vector<long long> b = shared->b;
      // Fills in the two count rows, which together say sum x = k: for k = 4 the right-hand sides
      // are 4 and -4.
      b[b.size() - 2] = k.val();
      b[b.size() - 1] = -k.val();
      BoolVarArgs xa(x.size());
      for (int j = 0; j < x.size(); ++j) xa[j] = BoolVar(x[j]);
      postSurrogateRefresh(home, xa, IntVar(profit), shared->p, shared->w, b,
                           shared->plan.refreshStep, shared->plan.refreshCount);
      if (home.failed()) return ES_FAILED;
    }
    // Nothing is left to watch: profit is capped by this count's bound, and the linear constraint
    // from postCardinality keeps sum x = k.
    return home.ES_SUBSUMED(*this);
  }
};

}  // namespace

// plan.bound and plan.rows are indexed by count, so they need an entry for each count k can still
// take, at most 0 to n.
void postCardinality(Home home, const BoolVarArgs& x, IntVar profit, const std::vector<long long>& p,
                     const std::vector<long long>& w, const std::vector<long long>& b,
                     CardinalityPlan plan) {
  const int n = x.size();
  IntVar k(home, 0, n);
  linear(home, x, IRT_EQ, k);
  if (home.failed()) return;
  auto shared = std::make_shared<Shared>();
  shared->plan = std::move(plan);
  shared->p = p;
  shared->w = w;
  shared->w.insert(shared->w.end(), static_cast<std::size_t>(n), 1);
  shared->w.insert(shared->w.end(), static_cast<std::size_t>(n), -1);
  shared->b = b;
  shared->b.push_back(0);
  shared->b.push_back(0);
  ViewArray<Int::BoolView> xv(home, x);
  (void)new (home) CardinalityPropagator(home, xv, Int::IntView(k), Int::IntView(profit), shared);
  if (home.failed()) return;
  std::shared_ptr<const Shared> order = shared;
  // Takes the first count of the plan's order still in the domain, then excludes it on the other
  // branch. With order 5, 4, 6 and domain {3, 4, 7}, 4 comes first; then no listed count is left
  // and the minimum, 3, is tried, so counts missing from the order are still searched.
  branch(home, k, INT_VAL([order](const Space&, IntVar v, int) {
           for (int c : order->plan.order)
             if (v.in(c)) return c;
           return v.min();
         }));
}

}  // namespace twinsieve
