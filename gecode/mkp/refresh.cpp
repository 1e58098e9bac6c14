// refresh.cpp - the LP of a multidimensional knapsack solved again on the
// box of a node every few assignments, a few times along a path, each
// surrogate row it gives posted as one more relaxation propagator; see
// refresh.h.
#include "gecode/mkp/refresh.h"

#include <memory>
#include <vector>

#include "gecode/gecode.h"
#include "gecode/mkp/surrogate.h"

namespace twinsieve {

using namespace Gecode;

namespace {

// Solves the LP again on the box of a node once `step` more variables are
// assigned than at the last row, and posts the row its duals give; any
// non-negative multipliers give a row implied by the rows, so the new row is
// valid everywhere, it is only tuned to this subtree.
class SurrogateRefresh : public Propagator {
  ViewArray<Int::BoolView> x;
  Int::IntView profit;  // handed to the rows it posts, not subscribed
  std::shared_ptr<const Mkp> problem;
  int nextAt, step, left;
  std::vector<unsigned char> basis;  // the LP's optimal basis at the last row on this path

 public:
  SurrogateRefresh(Home home, ViewArray<Int::BoolView>& x0, Int::IntView profit0,
                   std::shared_ptr<const Mkp> problem0, int nextAt0, int step0, int left0)
      : Propagator(home), x(x0), profit(profit0), problem(std::move(problem0)), nextAt(nextAt0),
        step(step0), left(left0) {
    x.subscribe(home, *this, Int::PC_BOOL_VAL);
    home.notice(*this, AP_DISPOSE);
  }
  SurrogateRefresh(Space& home, SurrogateRefresh& o)
      : Propagator(home, o), problem(o.problem), nextAt(o.nextAt), step(o.step), left(o.left),
        basis(o.basis) {
    x.update(home, o.x);
    profit.update(home, o.profit);
  }
  Propagator* copy(Space& home) override { return new (home) SurrogateRefresh(home, *this); }
  // An LP solve costs more than all the rows' propagators together: the most
  // expensive class makes it run once they are at their fixpoint, on the box
  // they have narrowed and only on nodes they have not failed.
  PropCost cost(const Space&, const ModEventDelta&) const override {
    return PropCost::crazy(PropCost::HI, x.size());
  }
  void reschedule(Space& home) override { x.reschedule(home, *this, Int::PC_BOOL_VAL); }
  size_t dispose(Space& home) override {
    x.cancel(home, *this, Int::PC_BOOL_VAL);
    home.ignore(*this, AP_DISPOSE);
    problem.~shared_ptr<const Mkp>();
    basis.~vector<unsigned char>();
    (void)Propagator::dispose(home);
    return sizeof(*this);
  }
  ExecStatus propagate(Space& home, const ModEventDelta&) override {
    const int n = x.size();
    int assigned = 0;
    for (int j = 0; j < n; ++j) assigned += x[j].assigned();
    if (assigned < nextAt) return ES_FIX;
    if (assigned == n) return home.ES_SUBSUMED(*this);
    Box box;
    box.lo.resize(static_cast<std::size_t>(n));
    box.hi.resize(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j) {
      box.lo[j] = x[j].min();
      box.hi[j] = x[j].max();
    }
    const std::vector<long long>& p = problem->p;
    const SurrogateRow s = surrogateRowWarm(*problem, box, basis);
    if (s.infeasible) return ES_FAILED;
    // A row whose bound on this node does not go below profit.max, which the
    // rows posted so far have brought to their bounds, would only add work.
    __int128 num = 0, den = 1;
    const bool tighter =
        !s.trivial && (!dantzigBound(p, s.weight, s.capacity, box, num, den) ||
                       num < static_cast<__int128>(profit.max()) * den);
    if (tighter) {
      BoolVarArgs xa(n);
      for (int j = 0; j < n; ++j) xa[j] = BoolVar(x[j]);
      // home(*this): the row joins this propagator's group, as if the
      // caller had posted it there.
      knapsackRelaxation(home(*this), s.weight, p, xa, s.capacity, IntVar(profit));
      if (home.failed()) return ES_FAILED;
    }
    if (--left == 0) return home.ES_SUBSUMED(*this);
    nextAt = assigned + step;
    return ES_FIX;
  }
};

}  // namespace

void postSurrogateRefresh(Home home, const BoolVarArgs& x, IntVar profit,
                          std::shared_ptr<const Mkp> problem, int step, int count) {
  int assigned = 0;
  for (int j = 0; j < x.size(); ++j) assigned += x[j].assigned();
  ViewArray<Int::BoolView> xv(home, x);
  (void)new (home) SurrogateRefresh(home, xv, Int::IntView(profit), std::move(problem),
                                    assigned + step, step, count);
}

}  // namespace twinsieve
