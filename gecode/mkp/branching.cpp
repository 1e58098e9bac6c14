// branching.cpp - multiknapsack's own item branching: the static orders on
// the shared ordered brancher, and a brancher that asks the node LP's held
// row for the reduced costs on the node's box at every choice.
#include "gecode/mkp/branching.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "gecode/branch/ordered.h"
#include "gecode/mkp/item_order.h"
#include "gecode/mkp/surrogate.h"

namespace twinsieve {

using namespace Gecode;

namespace {

// What the branchings by pseudo-cost have seen, shared by every space of
// one search (and its threads): per item and side (0: x = 0, 1: x = 1), the
// drops of the node LP's bound from a node to its child on that side.
class PseudoCosts {
  std::mutex lock;
  std::vector<double> sum[2];
  std::vector<long long> seen[2];
  double total[2] = {0, 0};
  long long all[2] = {0, 0};

 public:
  explicit PseudoCosts(long long n) {
    for (int s = 0; s < 2; ++s) {
      sum[s].assign(static_cast<std::size_t>(n), 0.0);
      seen[s].assign(static_cast<std::size_t>(n), 0);
    }
  }
  void record(int item, int side, double drop) {
    std::lock_guard<std::mutex> hold(lock);
    sum[side][static_cast<std::size_t>(item)] += drop;
    ++seen[side][static_cast<std::size_t>(item)];
    total[side] += drop;
    ++all[side];
  }
  // The side of the item whose bound dropped less so far, -1 while either
  // side is unseen or they are even.
  int gentler(int item) {
    std::lock_guard<std::mutex> hold(lock);
    const std::size_t j = static_cast<std::size_t>(item);
    if (seen[0][j] == 0 || seen[1][j] == 0) return -1;
    const double down = sum[0][j] / static_cast<double>(seen[0][j]);
    const double up = sum[1][j] / static_cast<double>(seen[1][j]);
    return down == up ? -1 : up < down ? 1 : 0;
  }
  // The product of the two sides' mean drops, each side never seen taken
  // at the mean over all items (1 before anything is seen).
  double score(int item) {
    std::lock_guard<std::mutex> hold(lock);
    double product = 1;
    for (int s = 0; s < 2; ++s) {
      const long long k = seen[s][static_cast<std::size_t>(item)];
      const double mean = k > 0 ? sum[s][static_cast<std::size_t>(item)] / static_cast<double>(k)
                          : all[s] > 0 ? total[s] / static_cast<double>(all[s])
                                       : 1.0;
      product *= std::max(mean, 1e-6);
    }
    return product;
  }
};

// At every node, by the row the node LP holds, on the node's box: the free
// item whose reduced cost there is smallest or largest in absolute value,
// or (with pseudo-costs) among the free items basic in the row's LP the one
// of the largest pseudo-cost score; to its LP side first (by pseudo-cost,
// once both sides were seen, to the one whose bound fell less). The reduced costs
// are those of the row's Lagrangian at its critical ratio on the box, in
// integers (scaled by the ratio's denominator), though here they only
// choose. Ties go to the item first in the efficiency order, which also
// decides alone while the row is missing or no item is basic.
class NodeBrancher : public Brancher {
 public:
  enum class Rule { Smallest, Largest, PseudoCost };

 private:
  ViewArray<Int::BoolView> x;
  std::shared_ptr<const Mkp> problem;
  std::shared_ptr<const std::vector<int>> order;  // by efficiency
  std::shared_ptr<PseudoCosts> costs;             // with Rule::PseudoCost
  NodeLpLink link;
  Rule rule;
  // order[0..start) are assigned on this path: assignments only grow.
  mutable int start = 0;
  // The alternative committed last in this space, whose bound drop the
  // next choice records (item -1: none).
  int lastItem = -1, lastValue = 0;
  double lastBound = 0;

  class ItemChoice : public Choice {
   public:
    int item, value;
    // The node LP's bound where it was made, for the pseudo-costs; not
    // archived, so a rebuilt choice measures no drop.
    bool measured;
    double bound;
    ItemChoice(const Brancher& b, int item0, int value0, bool measured0, double bound0)
        : Choice(b, 2), item(item0), value(value0), measured(measured0), bound(bound0) {}
    void archive(Archive& e) const override {
      Choice::archive(e);
      e << item << value;
    }
  };

 public:
  NodeBrancher(Home home, ViewArray<Int::BoolView>& x0, std::shared_ptr<const Mkp> problem0,
               std::shared_ptr<const std::vector<int>> order0, const NodeLpLink& link0, Rule rule0)
      : Brancher(home), x(x0), problem(std::move(problem0)), order(std::move(order0)), link(link0),
        rule(rule0) {
    if (rule == Rule::PseudoCost) costs = std::make_shared<PseudoCosts>(problem->n);
    home.notice(*this, AP_DISPOSE);
  }
  NodeBrancher(Space& home, NodeBrancher& o)
      : Brancher(home, o), problem(o.problem), order(o.order), costs(o.costs), rule(o.rule),
        start(o.start), lastItem(o.lastItem), lastValue(o.lastValue), lastBound(o.lastBound) {
    x.update(home, o.x);
    link.update(home, o.link);
  }
  Actor* copy(Space& home) override { return new (home) NodeBrancher(home, *this); }
  size_t dispose(Space& home) override {
    home.ignore(*this, AP_DISPOSE);
    problem.~shared_ptr<const Mkp>();
    order.~shared_ptr<const std::vector<int>>();
    costs.~shared_ptr<PseudoCosts>();
    (void)Brancher::dispose(home);
    return sizeof(*this);
  }
  bool status(const Space&) const override {
    const std::vector<int>& o = *order;
    while (start < static_cast<int>(o.size()) && x[o[static_cast<std::size_t>(start)]].assigned()) ++start;
    return start < static_cast<int>(o.size());
  }
  const Choice* choice(Space&) override {
    const std::vector<int>& o = *order;
    const HeldRow* row = link.row();
    if (row == nullptr) return new ItemChoice(*this, o[static_cast<std::size_t>(start)], 1, false, 0);
    const long long* p = problem->p.data();
    const std::vector<long long>& a = row->a;
    // The room the row leaves the free items, those of negative weight
    // taken (complemented), and its critical ratio rn / rd on this box.
    __int128 base = 0, room = row->c;
    for (int j = 0; j < x.size(); ++j)
      if (x[j].assigned() ? x[j].val() == 1 : a[j] < 0) base += p[j], room -= a[j];
    long long rn = 0, rd = 1;
    criticalRatio(*row, p, x, room, rn, rd);
    const auto reduced = [&](int j) {
      const bool flip = a[j] < 0;
      return static_cast<__int128>(flip ? -p[j] : p[j]) * rd - static_cast<__int128>(rn) * (flip ? -a[j] : a[j]);
    };
    double bound = 0;
    if (costs) {
      __int128 scaled = base * rd + rn * room;
      for (std::size_t r = static_cast<std::size_t>(start); r < o.size(); ++r)
        if (!x[o[r]].assigned()) scaled += std::max<__int128>(0, reduced(o[r]));
      bound = static_cast<double>(scaled) / static_cast<double>(rd);
      if (lastItem >= 0) costs->record(lastItem, lastValue, std::max(0.0, lastBound - bound));
      lastItem = -1;
    }
    int best = -1;
    __int128 bestCost = 0;
    double bestScore = -1;
    for (std::size_t r = static_cast<std::size_t>(start); r < o.size(); ++r) {
      const int j = o[r];
      if (x[j].assigned()) continue;
      if (rule == Rule::PseudoCost) {
        const std::vector<unsigned char>& basis = row->basis;
        if (static_cast<std::size_t>(j) >= basis.size() || (basis[static_cast<std::size_t>(j)] & 7) != 1) continue;
        const double score = costs->score(j);
        if (score > bestScore) best = j, bestScore = score;
        continue;
      }
      const __int128 d = reduced(j), cost = d < 0 ? -d : d;
      if (best < 0 || (rule == Rule::Smallest ? cost < bestCost : cost > bestCost)) best = j, bestCost = cost;
    }
    if (best < 0) best = o[static_cast<std::size_t>(start)];
    // By pseudo-cost, the side whose bound fell less first: the child that
    // keeps more of the bound. Else the LP's side of y = x (or 1 - x where
    // the weight is negative), the critical item to the profitable side.
    const int side = costs ? costs->gentler(best) : -1;
    if (side >= 0) return new ItemChoice(*this, best, side, true, bound);
    const int y = reduced(best) >= 0 ? 1 : 0;
    return new ItemChoice(*this, best, a[best] < 0 ? 1 - y : y, costs != nullptr, bound);
  }
  const Choice* choice(const Space&, Archive& e) override {
    int item, value;
    e >> item >> value;
    return new ItemChoice(*this, item, value, false, 0);
  }
  ExecStatus commit(Space& home, const Choice& c0, unsigned int alt) override {
    const ItemChoice& c = static_cast<const ItemChoice&>(c0);
    const int value = alt == 0 ? c.value : 1 - c.value;
    if (c.measured) lastItem = c.item, lastValue = value, lastBound = c.bound;
    return me_failed(x[c.item].eq(home, value)) ? ES_FAILED : ES_OK;
  }
  void print(const Space&, const Choice& c0, unsigned int alt, std::ostream& out) const override {
    const ItemChoice& c = static_cast<const ItemChoice&>(c0);
    out << "x[" << c.item << "] = " << (alt == 0 ? c.value : 1 - c.value);
  }
};

}  // namespace

void postItemBranching(Home home, const BoolVarArgs& x, std::shared_ptr<const Mkp> problem,
                       MultiknapsackOptions::Branching::Order order, const NodeLpLink& link) {
  using Order = MultiknapsackOptions::Branching::Order;
  if (order == Order::None || home.failed()) return;
  const Box box = Box::of(x);
  if (order == Order::Certain || order == Order::Uncertain) {
    std::vector<int> first;
    std::vector<int> items = certaintyOrder(problem->n, problem->p.data(), surrogateRow(*problem, box), first);
    if (order == Order::Uncertain) std::reverse(items.begin(), items.end());
    detail::branchInOrder(home, x, items, first);
    return;
  }
  std::vector<int> efficiency = surrogateOrder(*problem, box);
  if (order == Order::Efficiency) {
    detail::branchInOrder(home, x, efficiency);
    return;
  }
  ViewArray<Int::BoolView> xv(home, x);
  using Rule = NodeBrancher::Rule;
  const Rule rule = order == Order::NodeUncertain ? Rule::Smallest
                    : order == Order::NodeCertain ? Rule::Largest
                                                  : Rule::PseudoCost;
  (void)new (home) NodeBrancher(home, xv, std::move(problem),
                                std::make_shared<const std::vector<int>>(std::move(efficiency)), link, rule);
}

}  // namespace twinsieve
