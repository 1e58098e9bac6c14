// preproof.cpp - the space and the runner of the searches before the proof;
// see preproof.h.
#include "gecode/mkp/preproof.h"

#include <gecode/minimodel.hh>

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

#include "gecode/gecode.h"
#include "gecode/mkp/heuristic.h"
#include "gecode/mkp/item_order.h"
#include "gecode/mkp/rows.h"

namespace twinsieve {

using namespace Gecode;

namespace {

// Items in a given order, 1 first, with at most `left` of the second
// alternatives taken along a path (limited discrepancy search: the
// points that differ from the order's greedy dive in a few choices,
// wherever in the order those are).
class DiscrepancyBrancher : public Brancher {
  ViewArray<Int::BoolView> x;
  std::shared_ptr<const std::vector<int>> order;
  int left;

  class ItemChoice : public Choice {
   public:
    int item;
    ItemChoice(const Brancher& b, unsigned int alternatives, int item0)
        : Choice(b, alternatives), item(item0) {}
    void archive(Archive& e) const override {
      Choice::archive(e);
      e << alternatives() << item;
    }
  };

 public:
  DiscrepancyBrancher(Home home, ViewArray<Int::BoolView>& x0,
                      std::shared_ptr<const std::vector<int>> order0, int left0)
      : Brancher(home), x(x0), order(std::move(order0)), left(left0) {
    home.notice(*this, AP_DISPOSE);
  }
  DiscrepancyBrancher(Space& home, DiscrepancyBrancher& o)
      : Brancher(home, o), order(o.order), left(o.left) {
    x.update(home, o.x);
  }
  Actor* copy(Space& home) override { return new (home) DiscrepancyBrancher(home, *this); }
  size_t dispose(Space& home) override {
    home.ignore(*this, AP_DISPOSE);
    order.~shared_ptr<const std::vector<int>>();
    (void)Brancher::dispose(home);
    return sizeof(*this);
  }
  bool status(const Space&) const override {
    for (int j : *order)
      if (!x[j].assigned()) return true;
    return false;
  }
  const Choice* choice(Space&) override {
    for (int j : *order)
      if (!x[j].assigned()) return new ItemChoice(*this, left > 0 ? 2 : 1, j);
    GECODE_NEVER;
    return nullptr;
  }
  const Choice* choice(const Space&, Archive& e) override {
    unsigned int alternatives;
    int item;
    e >> alternatives >> item;
    return new ItemChoice(*this, alternatives, item);
  }
  ExecStatus commit(Space& home, const Choice& c, unsigned int a) override {
    if (a == 1) --left;
    return me_failed(x[static_cast<const ItemChoice&>(c).item].eq(home, a == 0 ? 1 : 0)) ? ES_FAILED
                                                                                       : ES_OK;
  }
  void print(const Space&, const Choice& c, unsigned int a, std::ostream& out) const override {
    out << "x[" << static_cast<const ItemChoice&>(c).item << "] = " << (a == 0 ? 1 : 0);
  }
};

}  // namespace

PreProofSpace::PreProofSpace(const PreProofSearch& s)
    : x(*this, static_cast<int>(s.problem->n), 0, 1),
      profit(*this, static_cast<int>(s.least), static_cast<int>(s.most)) {
  const Mkp& problem = *s.problem;
  for (int j = 0; j < x.size(); ++j) {
    if (!s.keep.empty() && s.keep[static_cast<std::size_t>(j)])
      rel(*this, x[j], IRT_EQ, s.values[static_cast<std::size_t>(j)]);
    else if (s.box.fixed(j))
      rel(*this, x[j], IRT_EQ, static_cast<int>(s.box.lo[static_cast<std::size_t>(j)]));
  }
  if (s.count >= 0 && !s.countRow) linear(*this, x, IRT_EQ, s.count);
  postRows(*this, problem, x, profit, true, true, IPL_DEF);
  if (failed()) return;
  if (s.plan) {
    postCardinality(*this, x, profit, s.problem, *s.plan, s.subtree, s.countItems);
    if (failed()) return;
  }
  postSurrogate(*this, problem, x, profit, true);
  if (s.count >= 0 && s.countRow) {
    linear(*this, x, IRT_EQ, s.count);
    if (!s.countRow->trivial)
      knapsackRelaxation(*this, s.countRow->weight, problem.p, x, s.countRow->capacity, profit);
  }
  if (s.discrepancies >= 0) {
    if (failed()) return;
    ViewArray<Int::BoolView> xv(*this, BoolVarArgs(x));
    (void)new (*this) DiscrepancyBrancher(*this, xv, std::make_shared<const std::vector<int>>(s.order),
                                          s.discrepancies);
    return;
  }
  BoolVarArgs ordered;
  std::vector<int> value;
  for (int j : s.order) {
    if (!s.keep.empty() && s.keep[static_cast<std::size_t>(j)]) continue;
    ordered << x[j];
    if (!s.first.empty()) value.push_back(s.first[static_cast<std::size_t>(j)]);
  }
  if (s.first.empty()) {
    branch(*this, ordered, BOOL_VAR_NONE(), BOOL_VAL_MAX());
    return;
  }
  branch(*this, ordered, BOOL_VAR_NONE(), BOOL_VAL([value](const Space&, BoolVar, int i) {
           return value[static_cast<std::size_t>(i)];
         }));
}

PreProofSpace::PreProofSpace(PreProofSpace& o) : Space(o) {
  x.update(*this, o.x);
  profit.update(*this, o.profit);
}

Space* PreProofSpace::copy() { return new PreProofSpace(*this); }

void PreProofSpace::constrain(const Space& best) {
  rel(*this, profit > static_cast<const PreProofSpace&>(best).profit.val());
}

PreProofRun::PreProofRun(PreProofSpace& root, bool improving, const std::function<bool()>& halt)
    : stop(0, halt) {
  Search::Options so;
  so.threads = 1;
  so.stop = &stop;
  if (improving) engine.reset(new BAB<PreProofSpace>(&root, so));
  else engine.reset(new DFS<PreProofSpace>(&root, so));
}

CardinalityPlans::CardinalityPlans(std::shared_ptr<const Mkp> problem, const Box& box)
    : problem_(std::move(problem)), box_(box) {}

CardinalityPlans::CardinalityPlans(std::shared_ptr<const Mkp> problem, const Box& box, long long greedy)
    : problem_(std::move(problem)), box_(box), hasGreedy_(true), greedy_(greedy) {}

const CardinalityPlan& CardinalityPlans::at(long long incumbent) {
  auto it = plans_.find(incumbent);
  if (it == plans_.end())
    it = plans_.emplace(incumbent, cardinalityPlan(*problem_, box_, true, incumbent)).first;
  return it->second;
}

const CardinalityPlan& CardinalityPlans::searching(long long least) {
  if (!hasGreedy_) {
    const MkpPoint point = mkpHeuristic(*problem_, box_, surrogateOrder(*problem_, box_));
    greedy_ = point.found ? point.value : LLONG_MIN / 2;
    hasGreedy_ = true;
  }
  return at(std::max(least - 1, greedy_));
}

void readPoint(const PreProofSpace& s, std::vector<int>& x) {
  x.resize(static_cast<std::size_t>(s.x.size()));
  for (int j = 0; j < s.x.size(); ++j) x[static_cast<std::size_t>(j)] = s.x[j].val();
}

}  // namespace twinsieve
