// root_solution.cpp - a first solution before the search branches: the
// brancher that offers a given 0/1 assignment of some items as the first
// alternative and "a strictly better objective" (in a satisfaction model:
// "any other assignment of those items") as the second, and its post
// functions. The knapsack heuristic that feeds it for a knapsack lives in
// knapsack/heuristic.cpp.
//
// Why the brancher checks before it offers: the second alternative throws
// away every solution whose objective is no better than the assignment's, so
// it is complete only when the first alternative holds a solution of the
// whole model with that objective value. The brancher makes sure of that in a
// clone of the space, with every other brancher and propagator of the model
// present, before it commits the search to it.
#include "gecode/root_solution.h"

#include <cstddef>
#include <memory>
#include <ostream>
#include <type_traits>
#include <utility>

#include "gecode/knapsack/view_of.h"

namespace twinsieve {
namespace {

using namespace Gecode;

// The one choice: two alternatives when the assignment was proven a solution
// (bound: its objective value; unused in a satisfaction model), else one that
// changes nothing.
class RootChoice : public Choice {
 public:
  int bound;
  RootChoice(const Brancher& b, unsigned int alternatives, int bound0)
      : Choice(b, alternatives), bound(bound0) {}
  // The alternatives go first: a choice rebuilt from the archive (another
  // process, or a search that recomputes from archives) reads them back.
  void archive(Archive& e) const override {
    Choice::archive(e);
    e << alternatives() << static_cast<unsigned int>(bound);
  }
};

template <class View>
class RootBrancher : public Brancher {
 protected:
  ViewArray<View> x;
  Int::IntView objective;  // no variable in a satisfaction model
  // Shared by every copy, immutable; the space holds the copies, so dispose
  // releases the reference.
  std::shared_ptr<const std::vector<int>> values;
  bool maximize;
  // A satisfaction model: alternative 1 excludes the assignment and nothing
  // else, so the two alternatives split the space exactly.
  bool satisfy;
  bool done;
  // Set while this brancher clones its space: the copy made in that clone
  // writes its address here, so that the check can reach its views.
  RootBrancher** probe;

  RootBrancher(Home home, ViewArray<View>& x0, Int::IntView objective0,
               std::shared_ptr<const std::vector<int>>&& values0, bool maximize0, bool satisfy0)
      : Brancher(home), x(x0), objective(objective0), values(std::move(values0)),
        maximize(maximize0), satisfy(satisfy0), done(false), probe(nullptr) {
    home.notice(*this, AP_DISPOSE);
  }
  RootBrancher(Space& home, RootBrancher& other)
      : Brancher(home, other), values(other.values), maximize(other.maximize),
        satisfy(other.satisfy), done(other.done), probe(nullptr) {
    x.update(home, other.x);
    if (!satisfy) objective.update(home, other.objective);
    if (other.probe) *other.probe = this;
  }

  // The objective value of the assignment when, assigned in a clone, it
  // leaves a solved space; false otherwise.
  bool check(Space& home, int& bound) {
    RootBrancher* copy = nullptr;
    probe = &copy;
    std::unique_ptr<Space> clone;
    try {
      clone.reset(home.clone());
    } catch (...) {
      probe = nullptr;
      throw;
    }
    probe = nullptr;
    if (!copy) return false;
    copy->done = true;
    const std::vector<int>& v = *values;
    for (int i = 0; i < copy->x.size(); ++i)
      if (me_failed(copy->x[i].eq(*clone, v[static_cast<std::size_t>(i)]))) return false;
    if (clone->status() != SS_SOLVED) return false;
    if (satisfy) return true;
    if (!copy->objective.assigned()) return false;
    bound = copy->objective.val();
    return true;
  }

  // Every assignment of x but values: at least one item differs.
  void exclude(Space& home) {
    const std::vector<int>& v = *values;
    if constexpr (std::is_same<View, Int::BoolView>::value) {
      BoolVarArgs zeros, ones;
      for (int i = 0; i < x.size(); ++i)
        (v[static_cast<std::size_t>(i)] ? ones : zeros) << BoolVar(x[i]);
      clause(home, BOT_OR, zeros, ones, 1);
    } else {
      IntArgs a(x.size());
      IntVarArgs y(x.size());
      int taken = 0;
      for (int i = 0; i < x.size(); ++i) {
        a[i] = v[static_cast<std::size_t>(i)] ? 1 : -1;
        taken += v[static_cast<std::size_t>(i)];
        y[i] = IntVar(x[i]);
      }
      linear(home, a, y, IRT_LQ, taken - 1);
    }
  }

 public:
  static void post(Home home, ViewArray<View>& x, Int::IntView objective,
                   std::shared_ptr<const std::vector<int>>&& values, bool maximize, bool satisfy) {
    (void)new (home) RootBrancher(home, x, objective, std::move(values), maximize, satisfy);
  }

  Actor* copy(Space& home) override { return new (home) RootBrancher(home, *this); }

  size_t dispose(Space& home) override {
    home.ignore(*this, AP_DISPOSE);
    values.~shared_ptr();
    (void)Brancher::dispose(home);
    return sizeof(*this);
  }

  bool status(const Space&) const override { return !done; }

  const Choice* choice(Space& home) override {
    int bound = 0;
    if (check(home, bound)) return new RootChoice(*this, 2, bound);
    return new RootChoice(*this, 1, 0);
  }

  const Choice* choice(const Space&, Archive& e) override {
    unsigned int alternatives = 0, bound = 0;
    e >> alternatives >> bound;
    return new RootChoice(*this, alternatives, static_cast<int>(bound));
  }

  ExecStatus commit(Space& home, const Choice& c0, unsigned int a) override {
    const RootChoice& c = static_cast<const RootChoice&>(c0);
    done = true;
    if (c.alternatives() == 1) return ES_OK;
    if (a == 0) {
      const std::vector<int>& v = *values;
      for (int i = 0; i < x.size(); ++i)
        GECODE_ME_CHECK(x[i].eq(home, v[static_cast<std::size_t>(i)]));
      return ES_OK;
    }
    if (satisfy) {
      exclude(home);
      return home.failed() ? ES_FAILED : ES_OK;
    }
    if (maximize) {
      if (c.bound == Int::Limits::max) return ES_FAILED;
      GECODE_ME_CHECK(objective.gq(home, c.bound + 1));
    } else {
      if (c.bound == Int::Limits::min) return ES_FAILED;
      GECODE_ME_CHECK(objective.lq(home, c.bound - 1));
    }
    return ES_OK;
  }

  void print(const Space&, const Choice& c0, unsigned int a, std::ostream& o) const override {
    const RootChoice& c = static_cast<const RootChoice&>(c0);
    if (c.alternatives() == 1) o << "no root solution";
    else if (a == 0) o << "root solution";
    else if (satisfy) o << "not the root solution";
    else o << "objective " << (maximize ? "> " : "< ") << c.bound;
  }
};

using detail::ViewOf;

// objective is null for a satisfaction model (satisfy).
template <class Var, class VarArgs>
void postRoot(Home home, const VarArgs& x, const std::vector<int>& values, const IntVar* objective,
              bool maximize) {
  const char* where = "twinsieve::rootSolution";
  if (static_cast<long long>(values.size()) != x.size()) throw Int::ArgumentSizeMismatch(where);
  for (int v : values)
    if (v != 0 && v != 1) throw Int::NotZeroOne(where);
  GECODE_POST;
  using View = typename ViewOf<Var>::type;
  ViewArray<View> xv(home, x.size());
  for (int i = 0; i < x.size(); ++i) xv[i] = View(x[i]);
  RootBrancher<View>::post(home, xv, objective ? Int::IntView(*objective) : Int::IntView(),
                           std::make_shared<const std::vector<int>>(values), maximize, !objective);
}

}  // namespace

void rootSolution(Home home, const BoolVarArgs& x, const std::vector<int>& values,
                  IntVar objective, bool maximize) {
  postRoot<BoolVar>(home, x, values, &objective, maximize);
}

void rootSolution(Home home, const BoolVarArgs& x, const std::vector<int>& values) {
  postRoot<BoolVar>(home, x, values, nullptr, false);
}

void rootSolution(Home home, const IntVarArgs& x, const std::vector<int>& values,
                  IntVar objective, bool maximize) {
  for (int i = 0; i < x.size(); ++i)
    if (x[i].min() < 0 || x[i].max() > 1) throw Int::NotZeroOne("twinsieve::rootSolution");
  postRoot<IntVar>(home, x, values, &objective, maximize);
}

void rootSolution(Home home, const IntVarArgs& x, const std::vector<int>& values) {
  for (int i = 0; i < x.size(); ++i)
    if (x[i].min() < 0 || x[i].max() > 1) throw Int::NotZeroOne("twinsieve::rootSolution");
  postRoot<IntVar>(home, x, values, nullptr, false);
}

}  // namespace twinsieve
