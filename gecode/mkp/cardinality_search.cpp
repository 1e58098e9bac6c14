// cardinality_search.cpp - the cardinality variable K = sum x of a
// multidimensional knapsack in the search: its propagator (pruning counts by
// their exact bounds, the per-count surrogate row once K is fixed) and its
// brancher (most promising count first).
#include "gecode/mkp/cardinality_search.h"

#include <climits>
#include <memory>
#include <vector>

#include "gecode/gecode.h"
#include "gecode/mkp/item_order.h"
#include "gecode/mkp/node_lp.h"
#include "gecode/mkp/refresh.h"

namespace twinsieve {

using namespace Gecode;

namespace {

// Filled once in postCardinality and read through a pointer to const afterwards, so copying a
// space shares this data instead of duplicating the plan.
struct Shared {
  CardinalityPlan plan;
  CountSubtree subtree;
  std::shared_ptr<const Mkp> problem;
};

// Works only while K is open: it filters K and profit against each other, and once K is fixed it
// posts the propagators for that count and retires.
class CardinalityPropagator : public Propagator {
  ViewArray<Int::BoolView> x;  // handed to the row it posts, not subscribed
  Int::IntView k, profit;
  std::shared_ptr<const Shared> shared;
  NodeLpLink link;

 public:
  CardinalityPropagator(Home home, ViewArray<Int::BoolView>& x0, Int::IntView k0,
                        Int::IntView profit0, std::shared_ptr<const Shared> s, const NodeLpLink& link0)
      : Propagator(home), x(x0), k(k0), profit(profit0), shared(std::move(s)), link(link0) {
    k.subscribe(home, *this, Int::PC_INT_DOM);
    profit.subscribe(home, *this, Int::PC_INT_BND);
    // The shared_ptr member owns heap memory, and deleting a space does not by itself dispose its
    // actors. This notice makes the space call dispose, which releases the reference and must
    // withdraw the notice again.
    home.notice(*this, AP_DISPOSE);
  }
  CardinalityPropagator(Space& home, CardinalityPropagator& o)
      : Propagator(home, o), shared(o.shared) {
    x.update(home, o.x);
    k.update(home, o.k);
    profit.update(home, o.profit);
    link.update(home, o.link);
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
  // One pass over K's values does both prunings. With profit.min = 50 and K in {3, 4, 5} bounded
  // by 48, 60 and 55, count 3 is dropped and profit is cut to at most 60; if K later becomes 5,
  // the next run cuts profit to 55.
  ExecStatus propagate(Space& home, const ModEventDelta&) override {
    const std::vector<long long>& bound = shared->plan.bound;
    const long long floor = profit.min();
    Region region;
    // Room for K's whole domain, since every value may be dropped.
    int* drop = region.alloc<int>(static_cast<int>(k.size()));
    int dropped = 0;
    long long best = LLONG_MIN;
    // The values are only collected here, because K must not change while it is iterated. They
    // come in increasing order without repeats, as the removal below needs.
    for (Int::ViewValues<Int::IntView> v(k); v(); ++v) {
      const long long b = bound[static_cast<std::size_t>(v.val())];
      if (b < floor) drop[dropped++] = v.val();
      else best = std::max(best, b);
    }
    // Still LLONG_MIN only if every count was dropped: floor is an int, so a count with bound
    // LLONG_MIN always falls below it.
    if (best == LLONG_MIN) return ES_FAILED;
    if (dropped > 0) {
      Iter::Values::Array it(drop, dropped);
      // The false says that the iterator does not read K's own domain, which holds as drop is a
      // separate array.
      GECODE_ME_CHECK(k.minus_v(home, it, false));
    }
    // Since best >= floor, this leaves profit.min as it was. A second run would drop the same
    // counts, so ES_FIX is correct below.
    GECODE_ME_CHECK(profit.lq(home, best));
    if (!k.assigned()) return ES_FIX;
    const SurrogateRow& row = shared->plan.rows[static_cast<std::size_t>(k.val())];
    if (row.infeasible) return ES_FAILED;
    const CountSubtree& lps = shared->subtree;
    if (!row.trivial && (lps.nodeLpStep == 0 || lps.countRowWithNodeLp)) {
      // Assigned items are passed too, so that position j still matches row.weight[j] and p[j].
      BoolVarArgs xa(x.size());
      for (int j = 0; j < x.size(); ++j) xa[j] = BoolVar(x[j]);
      // home(*this): what this propagator posts joins its group.
      knapsackRelaxation(home(*this), row.weight, shared->problem->p, xa, row.capacity, IntVar(profit));
      if (home.failed()) return ES_FAILED;
    }
    if (lps.refreshStep > 0 || lps.nodeLpStep > 0) {
      // One copy of the problem with the row sum x = k added, shared by the refresh and the node
      // LP.
      const auto counted = std::make_shared<const Mkp>(shared->problem->withCount(k.val()));
      BoolVarArgs xa(x.size());
      for (int j = 0; j < x.size(); ++j) xa[j] = BoolVar(x[j]);
      if (lps.refreshStep > 0)
        postSurrogateRefresh(home(*this), xa, IntVar(profit), counted, lps.refreshStep,
                             lps.refreshCount);
      // The refresh may already have failed the space, in which case nothing more is posted.
      if (lps.nodeLpStep > 0 && !home.failed())
        postNodeLp(home(*this), xa, IntVar(profit), counted, lps.nodeLpStep, lps.exactBudget,
                   lps.exactSize, link);
      if (home.failed()) return ES_FAILED;
    }
    // Nothing is lost by retiring: profit <= bound[k] is already in profit's domain, so a later
    // rise of profit.min above it fails without this propagator. The call disposes the propagator,
    // so no member may be used after it.
    return home.ES_SUBSUMED(*this);
  }
};

// Items in the order of their efficiency on the row of the count K is
// fixed to (the root row's order while K is free), the profitable value
// first. The order only steers the search.
class ItemBrancher : public Brancher {
  ViewArray<Int::BoolView> x;
  Int::IntView k;
  // For n items there are n + 3 lists: [c] for each count c = 0..n, [n + 1] with the value to try
  // first per item, and [n + 2] with the root order. With n = 5, order() reads [0] to [5] or [7],
  // and choice() reads [6].
  std::shared_ptr<const std::vector<std::vector<int>>> orders;  // per count, then the root's

  class ItemChoice : public Choice {
   public:
    // Stored rather than looked up again at commit, since a choice can be committed on another
    // copy of the space during recomputation.
    int item, value;
    ItemChoice(const Brancher& b, int item0, int value0) : Choice(b, 2), item(item0), value(value0) {}
    void archive(Archive& e) const override {
      Choice::archive(e);
      e << item << value;
    }
  };

  const std::vector<int>& order() const {
    return k.assigned() ? (*orders)[static_cast<std::size_t>(k.val())] : orders->back();
  }

 public:
  ItemBrancher(Home home, ViewArray<Int::BoolView>& x0, Int::IntView k0,
               std::shared_ptr<const std::vector<std::vector<int>>> o)
      : Brancher(home), x(x0), k(k0), orders(std::move(o)) {
    home.notice(*this, AP_DISPOSE);
  }
  ItemBrancher(Space& home, ItemBrancher& o) : Brancher(home, o), orders(o.orders) {
    x.update(home, o.x);
    k.update(home, o.k);
  }
  Actor* copy(Space& home) override { return new (home) ItemBrancher(home, *this); }
  size_t dispose(Space& home) override {
    home.ignore(*this, AP_DISPOSE);
    orders.~shared_ptr<const std::vector<std::vector<int>>>();
    (void)Brancher::dispose(home);
    return sizeof(*this);
  }
  // True exactly when an item is unassigned, which is what choice() relies on to find one before
  // it runs off its list.
  bool status(const Space&) const override {
    for (int j = 0; j < x.size(); ++j)
      if (!x[j].assigned()) return true;
    return false;
  }
  // Takes the first unassigned item of the current list. With the list {2, 0, 1}, x[2] assigned
  // and p[0] = 7, the choice is item 0 with value 1.
  const Choice* choice(Space&) override {
    const std::vector<int>& o = order();
    const std::vector<int>& first = (*orders)[orders->size() - 2];  // 1 for a positive profit
    for (int j : o)
      if (!x[j].assigned()) return new ItemChoice(*this, j, first[static_cast<std::size_t>(j)]);
    GECODE_NEVER;
    return nullptr;
  }
  // Reads the fields in the order in which ItemChoice::archive writes them.
  const Choice* choice(const Space&, Archive& e) override {
    int item, value;
    e >> item >> value;
    return new ItemChoice(*this, item, value);
  }
  // Alternative 0 takes the stored value and alternative 1 its complement, so the two cover both
  // values of the item and the order cannot lose a solution.
  ExecStatus commit(Space& home, const Choice& c, unsigned int a) override {
    const ItemChoice& ic = static_cast<const ItemChoice&>(c);
    const int v = a == 0 ? ic.value : 1 - ic.value;
    return me_failed(x[ic.item].eq(home, v)) ? ES_FAILED : ES_OK;
  }
  void print(const Space&, const Choice& c, unsigned int a, std::ostream& out) const override {
    const ItemChoice& ic = static_cast<const ItemChoice&>(c);
    out << "x[" << ic.item << "] = " << (a == 0 ? ic.value : 1 - ic.value);
  }
};

}  // namespace

void postCardinality(Home home, const BoolVarArgs& x, IntVar profit,
                     std::shared_ptr<const Mkp> problem, CardinalityPlan plan,
                     const CountSubtree& subtree, const std::vector<int>* rootOrder,
                     const NodeLpLink& link) {
  const int n = x.size();
  // The domain 0..n matches the n + 1 entries of plan.bound and plan.rows, so any value of K is a
  // valid index into them.
  IntVar k(home, 0, n);
  linear(home, x, IRT_EQ, k);
  if (home.failed()) return;
  auto shared = std::make_shared<Shared>();
  shared->plan = std::move(plan);
  shared->problem = std::move(problem);
  shared->subtree = subtree;
  // Read through shared, because the parameter `problem` has been moved from.
  const std::vector<long long>& p = shared->problem->p;
  ViewArray<Int::BoolView> xv(home, x);
  (void)new (home) CardinalityPropagator(home, xv, Int::IntView(k), Int::IntView(profit), shared, link);
  if (home.failed()) return;
  std::shared_ptr<const Shared> order = shared;
  // Picks the first count of plan.order still in K's domain: with the order {4, 3, 5} and K in {3,
  // 5} it is 3. The branching is K = c, then K != c. The smallest value serves when no listed
  // count is left. The captured pointer keeps the plan alive as long as the brancher.
  branch(home, k, INT_VAL([order](const Space&, IntVar v, int) {
           for (int c : order->plan.order)
             if (v.in(c)) return c;
           return v.min();
         }));
  // Without a root order the items get no brancher here.
  if (!rootOrder || home.failed()) return;
  // Per count its row's order (the root's where the count has none), then
  // the values to try first, then the root's order.
  auto orders = std::make_shared<std::vector<std::vector<int>>>();
  // The lists are pushed in the order of c, so that a list's position is its count.
  for (int c = 0; c <= n; ++c) {
    const SurrogateRow& row = order->plan.rows[static_cast<std::size_t>(c)];
    orders->push_back(row.trivial ? *rootOrder : reducedCostOrder(n, p.data(), row));
  }
  orders->emplace_back(static_cast<std::size_t>(n));
  // An item with zero or negative profit is tried at 0 first.
  for (int j = 0; j < n; ++j) orders->back()[static_cast<std::size_t>(j)] = p[static_cast<std::size_t>(j)] > 0 ? 1 : 0;
  // Has to stay last, directly after the first values: the brancher finds these two lists by
  // counting from the end.
  orders->push_back(*rootOrder);
  (void)new (home) ItemBrancher(home, xv, Int::IntView(k), orders);
}

}  // namespace twinsieve
