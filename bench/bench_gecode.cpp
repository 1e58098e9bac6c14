// bench_gecode.cpp - the Gecode knapsack constraint in a real search: the same
// Gecode branch and bound (one thread, same branching) on three models of each
// instance, Gecode's linear model (two linear constraints), our constraint
// (twinsieve::knapsack, which also propagates both sums), and the linear model
// plus a Dantzig propagator written here from textbook principles (exact
// integer tests, every item scanned at every call: the free items in
// efficiency order, prefix sums, one binary search per item). Reports nodes,
// time and time per node with the ratios measured side by side, CBC's time on
// the same instances when CBC was found, and the cost of a clone (time and
// heap bytes) of our model against the linear model.
//
//   bench_gecode [--smoke] [--limit SECONDS] [--instances K] [--sizes a,b,..]
//                [--classes name,..] [--clone-n N] [--no-dantzig] [--no-linear] [--no-cbc]
//
// Exits 1 when two solved models disagree on an optimum.
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gecode/int.hh>
#include <gecode/minimodel.hh>
#include <gecode/search.hh>

#include "bench/gen/generator.h"
#include "gecode/gecode.h"
#include "gecode/item_order.h"
#ifdef TWINSIEVE_HAVE_CBC
#include "bench/mip/cbc_model.h"
#endif

namespace {

using namespace Gecode;
using Clock = std::chrono::steady_clock;

// Wall-clock time from a steady clock, so a change of the system time during a solve cannot
// distort a result.
double secondsSince(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// --- the textbook Dantzig propagator ------------------------------------------------
// Positive data only (the literature classes). Items are kept in decreasing
// efficiency; every call collects the free ones with prefix sums, fails when
// the relaxation bound is below the threshold, bounds the profit by its floor
// and tests every free item exactly against the bound of the other value.
class Dantzig : public Propagator {
 protected:
  // Position k here, w[k] and p[k] must describe the same item; the prefix sums and the critical
  // position below are meaningless if the orders drift apart.
  ViewArray<Int::BoolView> x;  // in efficiency order
  Int::IntView profit;
  // Raw pointers into the vectors of a Prepared. The clones share them, so that Prepared must
  // outlive every space of the search.
  const long long* w;  // in the same order, owned by the benchmark
  const long long* p;
  long long capacity;

  // Wakes when an item is fixed or a bound of profit moves. dispose() has to cancel exactly these
  // subscriptions, with the same propagation conditions.
  Dantzig(Home home, ViewArray<Int::BoolView>& x0, Int::IntView profit0, const long long* w0,
          const long long* p0, long long c)
      : Propagator(home), x(x0), profit(profit0), w(w0), p(p0), capacity(c) {
    x.subscribe(home, *this, Int::PC_BOOL_VAL);
    profit.subscribe(home, *this, Int::PC_INT_BND);
  }
  // Cloning constructor: the views are updated into the new space, while the weight and profit
  // arrays are shared by pointer, so a clone pays per item for the views alone.
  Dantzig(Space& home, Dantzig& o) : Propagator(home, o), w(o.w), p(o.p), capacity(o.capacity) {
    x.update(home, o.x);
    profit.update(home, o.profit);
  }

 public:
  // Allocates the propagator in the space's own memory, hence no matching delete; the space ends
  // it through dispose().
  static void post(Home home, ViewArray<Int::BoolView>& x, Int::IntView profit,
                   const long long* w, const long long* p, long long c) {
    (void)new (home) Dantzig(home, x, profit, w, p, c);
  }
  Actor* copy(Space& home) override { return new (home) Dantzig(home, *this); }
  size_t dispose(Space& home) override {
    x.cancel(home, *this, Int::PC_BOOL_VAL);
    profit.cancel(home, *this, Int::PC_INT_BND);
    (void)Propagator::dispose(home);
    return sizeof(*this);
  }
  // The scheduling estimate is linear in the posted items. The binary searches in propagate() add
  // a logarithmic factor that is not declared here.
  PropCost cost(const Space&, const ModEventDelta&) const override {
    return PropCost::linear(PropCost::HI, x.size());
  }
  void reschedule(Space& home) override {
    x.reschedule(home, *this, Int::PC_BOOL_VAL);
    profit.reschedule(home, *this, Int::PC_INT_BND);
  }

  // One pass: fold the fixed items into cap and fixedProfit, build prefix sums over the free ones,
  // bound the profit, then test the free items. Nothing is kept between calls, so there is no
  // state to restore on backtracking.
  ExecStatus propagate(Space& home, const ModEventDelta&) override {
    const int n = x.size();
    std::vector<int> at;                 // free positions
    // W[k] and P[k] are the weight and profit of the first k free items. Both hold m + 1 entries
    // starting with 0, so k = 0 needs no special case.
    std::vector<long long> W(1, 0), P(1, 0);  // prefix sums over them
    long long cap = capacity, fixedProfit = 0;
    for (int i = 0; i < n; ++i) {
      if (x[i].assigned()) {
        // An item fixed to 1 uses up capacity and adds to fixedProfit; one fixed to 0 simply drops
        // out of the sums.
        if (x[i].one()) cap -= w[i], fixedProfit += p[i];
        continue;
      }
      at.push_back(i);
      W.push_back(W.back() + w[i]);
      P.push_back(P.back() + p[i]);
    }
    // Besides catching an overweight selection, this guarantees cap >= 0, which the binary search
    // in lpWithout relies on: zero items must fit.
    if (cap < 0) return ES_FAILED;
    // Profit the free items still have to bring. It can be zero or negative once the fixed items
    // alone reach profit's lower bound.
    const long long need = static_cast<long long>(profit.min()) - fixedProfit;
    const int m = static_cast<int>(at.size());
    // With nothing free, the best profit is exactly fixedProfit. After capping profit there, no
    // later event can give this propagator more to do, so it retires as subsumed.
    if (m == 0) {
      if (need > 0) return ES_FAILED;
      GECODE_ME_CHECK(profit.lq(home, fixedProfit));
      return home.ES_SUBSUMED(*this);
    }
    // lpWithout(skip, c): prefix k and the relaxation's profit parts over the
    // free items without position skip (-1: none) at capacity c; the bound is
    // Pk + rest * p[frac] / w[frac] (frac = -1 when everything fits).
    struct Lp {
      // whole is the profit of the items taken completely, rest the capacity left after them, and
      // frac the position among the free items that gets the remainder.
      long long whole, rest;
      int frac;
    };
    // Example with weights 2, 3, 4, profits 6, 6, 4 and c = 6: W = 0, 2, 5, 9, so without a skip k
    // = 2, whole = 12, rest = 1 and the bound is 12 + 1 * 4 / 4 = 13. Skipping position 0 gives
    // adjusted weights 0, 0, 3, 7, again k = 2, but whole = 6, rest = 3 and the bound is 9.
    auto lpWithout = [&](int skip, long long c) {
      const long long ws = skip >= 0 ? w[at[skip]] : 0, ps = skip >= 0 ? p[at[skip]] : 0;
      // Weight of the first k free items with the skipped one taken out. It never decreases in k,
      // as the weights are positive, so binary search applies. It is equal at skip and skip + 1,
      // so the largest fitting k is never skip itself and frac cannot name the skipped item.
      auto wAdj = [&](int k) { return W[k] - (skip >= 0 && k > skip ? ws : 0); };
      int lo = 0, hi = m;  // largest k with wAdj(k) <= c
      while (lo < hi) {
        // Rounds up, because lo = mid would loop forever on hi = lo + 1 if mid rounded down to lo.
        const int mid = (lo + hi + 1) / 2;
        if (wAdj(mid) <= c) lo = mid; else hi = mid - 1;
      }
      const int k = lo;
      Lp r{P[k] - (skip >= 0 && k > skip ? ps : 0), c - wAdj(k), k < m ? k : -1};
      return r;
    };
    // bound >= t, exactly
    auto reaches = [&](const Lp& r, long long t) {
      // When everything fits there is no fractional part, and frac = -1 must not be used as an
      // index.
      if (r.frac < 0) return r.whole >= t;
      const long long wf = w[at[r.frac]], pf = p[at[r.frac]];
      // The test whole + rest * pf / wf >= t multiplied by wf, which keeps its direction because
      // weights are positive. The 128-bit products avoid both rounding and overflow.
      return static_cast<__int128>(r.whole - t) * wf + static_cast<__int128>(r.rest) * pf >= 0;
    };
    const Lp root = lpWithout(-1, cap);
    if (!reaches(root, need)) return ES_FAILED;
    // Profits are integers, so the fractional part may be rounded down: rest 2 on an item of
    // profit 5 and weight 3 adds 10 / 3, that is 3. The operands are not negative, so integer
    // division is the floor.
    long long floorBound = root.whole;
    if (root.frac >= 0)
      floorBound += static_cast<long long>(static_cast<__int128>(root.rest) * p[at[root.frac]] /
                                           w[at[root.frac]]);
    // The comparison also keeps the new bound below profit.max(), so it stays in the range of an
    // integer variable. It cannot fall below profit.min() either, since the root bound has just
    // reached need.
    if (floorBound + fixedProfit < profit.max())
      GECODE_ME_CHECK(profit.lq(home, floorBound + fixedProfit));
    // Free items before this position are completely in the relaxation. If everything fits it
    // equals m, and the loop below tests no item for the value 1.
    const int critical = root.frac < 0 ? m : root.frac;
    bool changed = false;
    // cap, need and the prefix sums stay as they were at the start, even after items are fixed in
    // this loop. The tests remain valid, merely weaker than they could be with the new values.
    for (int j = 0; j < m; ++j) {
      const int i = at[j];
      if (j < critical) {  // in the relaxation: can it be 0?
        // In the example above with need = 10, leaving out position 0 gives the bound 9, so that
        // item must be 1. Its value 1 needs no test: the root relaxation already takes it and
        // reaches need.
        if (!reaches(lpWithout(j, cap), need)) {
          GECODE_ME_CHECK(x[i].one(home));
          changed = true;
        }
      } else {  // out (or fractional): can it be 1?
        // The weight test comes first because lpWithout needs a capacity of at least 0. Taking the
        // item uses w[i] and earns p[i]: in the example with need = 11, position 2 leaves capacity
        // 2 and bound 6 against 11 - 4 = 7, so it becomes 0.
        if (w[i] > cap || !reaches(lpWithout(j, cap - w[i]), need - p[i])) {
          GECODE_ME_CHECK(x[i].zero(home));
          changed = true;
        }
      }
    }
    // Newly fixed items change cap, need and the prefix sums, so another run may prune more.
    // Lowering profit's maximum alone changes no input of the tests, so that counts as a fixpoint.
    return changed ? ES_NOFIX : ES_FIX;
  }
};

// --- the models ----------------------------------------------------------------------
enum class Kind { Linear, Ours, LinearDantzig };
// Affects the branching order alone; the Dantzig propagator gets its items by efficiency in both
// cases.
enum class Order { Efficiency, Input };

// Everything a model needs from one instance, computed once, outside the timed part, and shared by
// the runs on it.
struct Prepared {
  kpgen::Instance inst;
  // Entry k is the original number of the item at rank k, and wSorted[k] and pSorted[k] belong to
  // that item.
  std::vector<int> byEfficiency;  // item numbers
  std::vector<long long> wSorted, pSorted;
};

Prepared prepare(const kpgen::Instance& inst) {
  Prepared pr;
  pr.inst = inst;
  pr.byEfficiency = twinsieve::efficiencyOrder(inst.size(), inst.profits.data(), inst.weights.data());
  for (int i : pr.byEfficiency) {
    pr.wSorted.push_back(inst.weights[i]);
    pr.pSorted.push_back(inst.profits[i]);
  }
  return pr;
}

// BAB reads cost() and requires each further solution to have a larger profit.
class Model : public IntMaximizeSpace {
 public:
  // The capacity constraint sits in the domain of load: its maximum is the capacity, so making
  // load equal to the weight sum is enough to enforce it.
  Model(const Prepared& pr, Kind kind, Order order)
      : x(*this, static_cast<int>(pr.inst.size()), 0, 1),
        load(*this, 0, static_cast<int>(std::min<long long>(pr.inst.capacity, Int::Limits::max))),
        profit(*this, 0, Int::Limits::max) {
    const kpgen::Instance& inst = pr.inst;
    const int n = static_cast<int>(inst.size());
    IntArgs w(n), p(n);
    for (int i = 0; i < n; ++i) {
      w[i] = static_cast<int>(inst.weights[i]);
      p[i] = static_cast<int>(inst.profits[i]);
    }
    if (kind == Kind::Ours) {
      twinsieve::knapsack(*this, w, p, x, load, profit);
    } else {
      // Equalities, so that load and profit are fixed once all items are, and cost() has a value
      // at a solution.
      linear(*this, w, x, IRT_EQ, load);
      linear(*this, p, x, IRT_EQ, profit);
    }
    if (kind == Kind::LinearDantzig) {
      // The propagator is added to the two linear constraints, not put in their place: it only
      // bounds profit from above and relies on them for the rest of the equality.
      ViewArray<Int::BoolView> v(*this, n);
      for (int k = 0; k < n; ++k) v[k] = Int::BoolView(x[pr.byEfficiency[k]]);
      Dantzig::post(*this, v, Int::IntView(profit), pr.wSorted.data(), pr.pSorted.data(),
                    inst.capacity);
    }
    // BOOL_VAR_NONE takes the first unassigned variable in array order, so the order of this array
    // is the branching order. It does not depend on kind, which makes the node counts of the
    // models comparable.
    BoolVarArgs literals;
    for (int k = 0; k < n; ++k) literals << x[order == Order::Efficiency ? pr.byEfficiency[k] : k];
    branch(*this, literals, BOOL_VAR_NONE(), BOOL_VAL_MAX());
  }
  // Each variable member must be updated here; one left out would still refer to the space being
  // copied.
  Model(Model& o) : IntMaximizeSpace(o) {
    x.update(*this, o.x);
    load.update(*this, o.load);
    profit.update(*this, o.profit);
  }
  Space* copy() override { return new Model(*this); }
  IntVar cost() const override { return profit; }
  BoolVarArray x;
  IntVar load, profit;
};

// With solved false the search hit its time limit: best is the best profit found so far, or -1 if
// none, and nodes counts up to the stop.
struct Outcome {
  bool solved = false;
  long long best = -1;
  long long nodes = 0;
  double seconds = 0;
};

// The time covers building the model and tearing down the engine as well as the search, so on tiny
// trees the time per node is mostly setup.
Outcome run(const Prepared& pr, Kind kind, Order order, double limit) {
  Outcome out;
  const Clock::time_point start = Clock::now();
  Model* root = new Model(pr, kind, order);
  Search::Options o;
  o.threads = 1;
  // TimeStop counts in milliseconds: a limit of 0.5 s becomes 500.
  Search::TimeStop stop(static_cast<unsigned long int>(limit * 1000));
  o.stop = &stop;
  {
    BAB<Model> engine(root, o);
    // The engine works on its own clone, so the root can go at once.
    delete root;
    // Solutions come with strictly rising profit, so the last one is the best. The caller owns
    // each returned space and has to delete it.
    while (Model* s = engine.next()) {
      out.best = s->profit.val();
      delete s;
    }
    // next() also returns null when the time is up; stopped() tells that apart from a finished
    // search, which proves the optimum.
    out.solved = !engine.stopped();
    out.nodes = static_cast<long long>(engine.statistics().node);
  }
  out.seconds = secondsSince(start);
  return out;
}

// --- the clone cost ------------------------------------------------------------------
size_t heapBytes() {
  // hblkhd adds the blocks malloc maps directly, which large requests may get; uordblks alone
  // would miss them.
  const struct mallinfo2 mi = mallinfo2();
  return mi.uordblks + mi.hblkhd;
}

struct CloneCost {
  double micros = 0;
  double bytes = 0;
};

// A root after propagation and one branch (so that the clone is not of a
// fresh space), cloned repeatedly; each clone is kept until the end of its
// batch so that the heap difference counts it.
CloneCost cloneCost(const Prepared& pr, Kind kind, int clones) {
  // Gecode allows clone() only on a stable space that has not failed, so status() must run
  // propagation first.
  Model* root = new Model(pr, kind, Order::Efficiency);
  (void)root->status();
  std::vector<Space*> kept;
  // Reserved before the first heap reading, so that growth of this vector enters neither the time
  // nor the bytes.
  kept.reserve(static_cast<std::size_t>(clones));
  const size_t before = heapBytes();
  const Clock::time_point start = Clock::now();
  for (int k = 0; k < clones; ++k) kept.push_back(root->clone());
  const double secs = secondsSince(start);
  const size_t after = heapBytes();
  for (Space* s : kept) delete s;
  delete root;
  CloneCost c;
  c.micros = secs * 1e6 / clones;
  c.bytes = static_cast<double>(after - before) / clones;
  return c;
}

std::string fmt(const char* f, double v) {
  char b[64];
  std::snprintf(b, sizeof b, f, v);
  return b;
}

// Reads "50,100" as 50 and 100. A trailing comma adds nothing, but an empty piece in the middle
// yields 0, and so does text that is not a number.
std::vector<long long> parseList(const char* s) {
  std::vector<long long> v;
  for (const char* q = s; *q;) {
    v.push_back(std::atoll(q));
    while (*q && *q != ',') ++q;
    if (*q == ',') ++q;
  }
  return v;
}

// Takes the lower middle element and does not average: of four values, the second smallest. That
// lets it work on pairs too. An empty input gives T().
template <class T>
T median(std::vector<T> v) {
  if (v.empty()) return T();
  std::sort(v.begin(), v.end());
  return v[(v.size() - 1) / 2];
}

}  // namespace

// Gecode 6.2 never frees the state of a Gecode::Rnd.
extern "C" const char* __lsan_default_suppressions() { return "leak:Gecode::Rnd::Rnd\n"; }

int main(int argc, char** argv) {
  bool smoke = false, withDantzig = true, withLinear = true, withCbc = true;
  double limit = 10.0;
  long long perGroup = 10;
  long long cloneN = 100000;
  std::vector<long long> sizes = {50, 100, 200, 1000, 10000, 100000};
  std::vector<kpgen::InstanceClass> classes = {
      kpgen::InstanceClass::Uncorrelated, kpgen::InstanceClass::WeaklyCorrelated,
      kpgen::InstanceClass::StronglyCorrelated, kpgen::InstanceClass::SubsetSum};
  // These remember explicit options, so that the smoke defaults do not replace them wherever
  // --smoke stands on the command line.
  bool limitGiven = false, countGiven = false, sizesGiven = false;
  if (const char* env = std::getenv("BENCH_SMOKE")) smoke = *env && std::strcmp(env, "0") != 0;
  for (int a = 1; a < argc; ++a) {
    const std::string arg = argv[a];
    if (arg == "--smoke") smoke = true;
    else if (arg == "--limit" && a + 1 < argc) limit = std::atof(argv[++a]), limitGiven = true;
    else if (arg == "--instances" && a + 1 < argc) perGroup = std::atoll(argv[++a]), countGiven = true;
    else if (arg == "--sizes" && a + 1 < argc) sizes = parseList(argv[++a]), sizesGiven = true;
    else if (arg == "--clone-n" && a + 1 < argc) cloneN = std::atoll(argv[++a]);
    else if (arg == "--no-dantzig") withDantzig = false;
    else if (arg == "--no-linear") withLinear = false;
    else if (arg == "--no-cbc") withCbc = false;
    else if (arg == "--classes" && a + 1 < argc) {
      classes.clear();
      std::string list = argv[++a];
      // Running up to s == list.size() means a piece after a trailing comma is also looked up. For
      // a list "a,b", s takes the values 0 and 2 and then 4, which ends the loop.
      for (std::size_t s = 0; s <= list.size();) {
        std::size_t e = list.find(',', s);
        if (e == std::string::npos) e = list.size();
        kpgen::InstanceClass c;
        if (!kpgen::parseClassName(list.substr(s, e - s).c_str(), c)) {
          std::fprintf(stderr, "bench_gecode: unknown class %s\n", list.substr(s, e - s).c_str());
          return 2;
        }
        classes.push_back(c);
        s = e + 1;
      }
    } else {
      std::fprintf(stderr,
                   "usage: bench_gecode [--smoke] [--limit S] [--instances K] [--sizes a,b] "
                   "[--classes c,d] [--clone-n N] [--no-dantzig] [--no-linear] [--no-cbc]\n");
      return 2;
    }
  }
  if (smoke) {
    if (!limitGiven) limit = 0.5;
    if (!countGiven) perGroup = 1;
    if (!sizesGiven) sizes = {50, 1000};
    // Unlike the settings above, this cap also applies to a value given with --clone-n.
    cloneN = std::min(cloneN, 10000LL);
  }

  std::printf("\n### Gecode: linear model, ours, linear + textbook Dantzig (branch and bound, "
              "one thread, %g s limit per solve)\n\n", limit);
  std::printf("Branching: decreasing efficiency, value 1 first (eff) or input order (input). "
              "Medians over the instances; \"> k\" marks a median on an unsolved solve "
              "(nodes when stopped). Ratios are medians of per-instance ratios.\n\n");
  std::printf("| class | n | branching | solved linear | solved ours | solved Dantzig | nodes linear "
              "| nodes ours | nodes Dantzig | ms ours | ms Dantzig | µs/node ours | µs/node Dantzig "
              "| Dantzig / ours µs/node | linear / ours nodes |%s\n",
#ifdef TWINSIEVE_HAVE_CBC
              " solved CBC | ms CBC |"
#else
              ""
#endif
  );
  std::printf("|---|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|%s\n",
#ifdef TWINSIEVE_HAVE_CBC
              "---:|---:|"
#else
              ""
#endif
  );
  int mismatches = 0;
  for (kpgen::InstanceClass kind : classes) {
    for (long long n : sizes) {
      // Large sizes get fewer instances: at most 3 above 1000 items and 1 from 100000 on, and
      // never more than perGroup.
      const long long count = n <= 1000 ? perGroup : std::min<long long>(perGroup, n >= 100000 ? 1 : 3);
      std::vector<Prepared> group;
      for (long long h = 1; h <= count; ++h) {
        kpgen::Recipe r;
        r.kind = kind;
        r.n = n;
        r.range = 1000;
        r.h = h;
        r.series = count;
        // Reproducible and distinct within a class while h stays below 1000: n = 50 and h = 2 give
        // 50002.
        r.seed = 1000 * static_cast<std::uint64_t>(n) + static_cast<std::uint64_t>(h);
        group.push_back(prepare(kpgen::generate(r)));
      }
      for (Order order : {Order::Efficiency, Order::Input}) {
        std::vector<Outcome> lin, ours, dan;
#ifdef TWINSIEVE_HAVE_CBC
        std::vector<cbcmip::Result> cbc;
#endif
        // The solvers run back to back on each instance, so index i means the same instance in
        // each filled vector. The ratios below depend on that.
        for (const Prepared& pr : group) {
          ours.push_back(run(pr, Kind::Ours, order, limit));
          if (withLinear) lin.push_back(run(pr, Kind::Linear, order, limit));
          if (withDantzig && n <= 100000) dan.push_back(run(pr, Kind::LinearDantzig, order, limit));
#ifdef TWINSIEVE_HAVE_CBC
          // Our branching order means nothing to CBC, so it runs in the efficiency pass only and
          // its cells stay blank in the input rows.
          if (order == Order::Efficiency && withCbc) {
            cbcmip::Options co;
            co.timeLimit = limit;
            cbc.push_back(cbcmip::solve(pr.inst, co));
          }
#endif
          // Optima are compared only if both searches finished; a stopped one has merely the best
          // profit so far. It reads ours.back(), so our run must be stored first.
          auto check = [&](const Outcome& o) {
            if (o.solved && ours.back().solved && o.best != ours.back().best) {
              std::fprintf(stderr, "bench_gecode: optima differ (%lld vs ours %lld), n %lld\n",
                           o.best, ours.back().best, n);
              ++mismatches;
            }
          };
          if (!lin.empty()) check(lin.back());
          if (!dan.empty()) check(dan.back());
        }
        auto solvedText = [](const std::vector<Outcome>& v) {
          if (v.empty()) return std::string("–");
          long long s = 0;
          for (const Outcome& o : v) s += o.solved;
          return std::to_string(s) + "/" + std::to_string(v.size());
        };
        auto medNodes = [](const std::vector<Outcome>& v) {
          if (v.empty()) return std::string("–");
          // The leading 0 or 1 sorts unsolved runs after all solved ones, however few nodes they
          // had. For 500 solved and 90 and 200 unsolved, the median is the 90, printed as "> 90".
          std::vector<std::pair<int, long long>> m;
          for (const Outcome& o : v) m.push_back({o.solved ? 0 : 1, o.nodes});
          const auto x = median(m);
          return (x.first ? "> " : "") + std::to_string(x.second);
        };
        // Stopped runs enter with the time they used, about the limit, and carry no mark here.
        auto medMs = [](const std::vector<Outcome>& v) {
          if (v.empty()) return std::string("–");
          std::vector<double> m;
          for (const Outcome& o : v) m.push_back(o.seconds * 1000);
          return fmt("%.1f", median(m));
        };
        auto perNode = [](const std::vector<Outcome>& v) {
          if (v.empty()) return std::string("–");
          std::vector<double> m;
          // max(1, nodes) guards against division by zero for a run stopped before its first node.
          for (const Outcome& o : v) m.push_back(o.seconds * 1e6 / std::max(1LL, o.nodes));
          return fmt("%.2f", median(m));
        };
        // per-instance ratios; nodes of the linear model count at its limit
        std::vector<double> rt, rn;
        for (std::size_t i = 0; i < ours.size(); ++i) {
          const double po = ours[i].seconds / std::max(1LL, ours[i].nodes);
          if (i < dan.size()) rt.push_back(dan[i].seconds / std::max(1LL, dan[i].nodes) / po);
          // Skipped where our run was stopped, since its node count would then make the ratio
          // meaningless.
          if (i < lin.size() && ours[i].solved)
            rn.push_back(static_cast<double>(lin[i].nodes) / std::max(1LL, ours[i].nodes));
        }
        std::string rnText = rn.empty() ? "–" : fmt(median(rn) >= 10 ? "%.0f" : "%.2f", median(rn));
        if (!rn.empty()) {
          bool anyUnsolved = false;
          // A stopped linear run would have needed at least the nodes counted, so its ratio is a
          // lower bound and the cell gets the sign for that.
          for (const Outcome& o : lin) anyUnsolved |= !o.solved;
          if (anyUnsolved) rnText = "≥ " + rnText;
        }
        std::printf("| %s | %lld | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |",
                    kpgen::className(kind), n, order == Order::Efficiency ? "eff" : "input",
                    solvedText(lin).c_str(), solvedText(ours).c_str(), solvedText(dan).c_str(),
                    medNodes(lin).c_str(), medNodes(ours).c_str(), medNodes(dan).c_str(),
                    medMs(ours).c_str(), medMs(dan).c_str(), perNode(ours).c_str(),
                    perNode(dan).c_str(), rt.empty() ? "–" : fmt("%.2f", median(rt)).c_str(),
                    rnText.c_str());
#ifdef TWINSIEVE_HAVE_CBC
        if (order == Order::Efficiency && !cbc.empty()) {
          long long s = 0;
          std::vector<double> ms;
          for (const auto& r : cbc) s += r.proven, ms.push_back(r.seconds * 1000);
          std::printf(" %lld/%zu | %s |", s, cbc.size(), fmt("%.1f", median(ms)).c_str());
        } else {
          std::printf(" | |");
        }
#endif
        std::printf("\n");
        // Rows can take minutes each; flushing shows them as they finish, even through a pipe.
        std::fflush(stdout);
      }
    }
  }

  // Clone cost at cloneN items, uncorrelated.
  {
    kpgen::Recipe r;
    r.kind = kpgen::InstanceClass::Uncorrelated;
    r.n = cloneN;
    r.h = 1;
    r.series = 1;
    r.seed = 7;
    const Prepared pr = prepare(kpgen::generate(r));
    // All clones of a batch are alive together, so large models get fewer of them to limit memory.
    const int clones = cloneN >= 100000 ? 50 : 200;
    const CloneCost lin = cloneCost(pr, Kind::Linear, clones);
    const CloneCost ours = cloneCost(pr, Kind::Ours, clones);
    std::printf("\n### Gecode: cost of one clone at n = %lld (uncorrelated, after root propagation)\n\n",
                cloneN);
    std::printf("| model | µs per clone | heap bytes per clone | bytes per item |\n|---|---:|---:|---:|\n");
    std::printf("| linear (two linear constraints) | %.1f | %.0f | %.1f |\n", lin.micros, lin.bytes,
                lin.bytes / static_cast<double>(cloneN));
    std::printf("| ours (twinsieve::knapsack) | %.1f | %.0f | %.1f |\n", ours.micros, ours.bytes,
                ours.bytes / static_cast<double>(cloneN));
    std::printf("| ours / linear | %.2f | %.2f | |\n", ours.micros / lin.micros,
                ours.bytes / lin.bytes);
  }
  return mismatches ? 1 : 0;
}
