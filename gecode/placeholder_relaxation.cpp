// placeholder_relaxation.cpp - a plain Dantzig-bound propagator standing in
// for the module's knapsackRelaxation on the mkp branch (no fixing).
#include <gecode/int.hh>

#include <vector>

#include "gecode/gecode.h"
#include "gecode/surrogate.h"

namespace twinsieve {
namespace {

using namespace Gecode;

// Keeps profit at or below the floor of a fractional knapsack bound computed from the current
// bounds of x. Posting subscribes to the items and to profit; each run of propagate rebuilds the
// bound from scratch, so no state carries over between runs. Clones share the coefficient arrays w
// and p.
class Relaxation : public Propagator {
  ViewArray<Int::BoolView> x;
  Int::IntView profit;
  SharedArray<long long> w, p;
  long long capacity;

 public:
  Relaxation(Home home, ViewArray<Int::BoolView>& x0, Int::IntView profit0,
             const SharedArray<long long>& w0, const SharedArray<long long>& p0, long long c)
      : Propagator(home), x(x0), profit(profit0), w(w0), p(p0), capacity(c) {
    x.subscribe(home, *this, Int::PC_BOOL_VAL);
    // A raised lower bound of profit can by itself cause failure, so profit wakes the propagator
    // too.
    profit.subscribe(home, *this, Int::PC_INT_BND);
    home.notice(*this, AP_DISPOSE);  // the shared arrays are released in dispose
  }
  Relaxation(Space& home, Relaxation& o) : Propagator(home, o), w(o.w), p(o.p), capacity(o.capacity) {
    x.update(home, o.x);
    profit.update(home, o.profit);
  }
  Propagator* copy(Space& home) override { return new (home) Relaxation(home, *this); }
  PropCost cost(const Space&, const ModEventDelta&) const override {
    return PropCost::linear(PropCost::LO, x.size());
  }
  void reschedule(Space& home) override {
    x.reschedule(home, *this, Int::PC_BOOL_VAL);
    profit.reschedule(home, *this, Int::PC_INT_BND);
  }
  size_t dispose(Space& home) override {
    x.cancel(home, *this, Int::PC_BOOL_VAL);
    profit.cancel(home, *this, Int::PC_INT_BND);
    home.ignore(*this, AP_DISPOSE);
    // Gecode frees an actor's memory without running its destructor, so each handle gives up its
    // reference here.
    w.~SharedArray<long long>();
    p.~SharedArray<long long>();
    (void)Propagator::dispose(home);
    return sizeof(*this);
  }
  ExecStatus propagate(Space& home, const ModEventDelta&) override {
    const int n = x.size();
    std::vector<long long> lo(n), hi(n);
    for (int j = 0; j < n; ++j) {
      lo[j] = x[j].min();
      hi[j] = x[j].max();
    }
    __int128 num = 0, den = 1;
    if (!dantzigBound(n, &p[0], &w[0], capacity, lo.data(), hi.data(), num, den)) return ES_FAILED;
    __int128 q = num / den;
    // Division truncates toward zero; this makes it a floor: -7/2 gives -3 with remainder -1, then
    // -4.
    if (num % den != 0 && num < 0) --q;
    if (q < profit.min()) return ES_FAILED;
    // Here q lies between profit's bounds, so the cast loses nothing.
    if (q < profit.max()) GECODE_ME_CHECK(profit.lq(home, (long long)q));
    // Only profit changes, and the bound doesn't depend on it, so a rerun would prune nothing
    // more.
    return ES_FIX;
  }
};

}  // namespace

// Needs one weight and one profit per item of x, as propagate passes x.size() as the length of
// both.
void knapsackRelaxation(Home home, const std::vector<long long>& w, const std::vector<long long>& p,
                        const BoolVarArgs& x, long long capacity, IntVar profit) {
  GECODE_POST;
  ViewArray<Int::BoolView> xv(home, x);
  SharedArray<long long> ws(static_cast<int>(w.size())), ps(static_cast<int>(p.size()));
  for (int j = 0; j < ws.size(); ++j) ws[j] = w[j];
  for (int j = 0; j < ps.size(); ++j) ps[j] = p[j];
  (void)new (home) Relaxation(home, xv, Int::IntView(profit), ws, ps, capacity);
}

}  // namespace twinsieve
