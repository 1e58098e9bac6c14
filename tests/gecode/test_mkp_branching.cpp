// test_mkp_branching.cpp - multiknapsack's own item branching
// (MultiknapsackOptions::branching): the node orders do read the node LP, a
// choice survives its archive, and every order proves the same optima on
// Chu-Beasley problems too large to enumerate. The differentials against
// enumeration and CBC for each order live in test_multiknapsack.cpp.
#include <gtest/gtest.h>

#include <gecode/int.hh>
#include <gecode/minimodel.hh>
#include <gecode/search.hh>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/gen/mknap.h"
#include "gecode/gecode.h"
#include "gecode/mkp/multiknapsack_experiments.h"

namespace {

using namespace Gecode;
using twinsieve::MultiknapsackExperiments;
using twinsieve::MultiknapsackOptions;
using Order = MultiknapsackOptions::Branching::Order;

IntArgs args(const std::vector<long long>& v) { return IntArgs(v.begin(), v.end()); }

class Model : public IntMaximizeSpace {
 public:
  BoolVarArray x;
  IntVar profit;
  // minRows: MultiknapsackExperiments::nodeOrderMinRows; counts: the count
  // branching, whose LPs below K = k the node orders read then. The
  // caller's branching comes after multiknapsack's, for the items it leaves.
  Model(const mknap::Problem& pr, Order order, long long minRows = 0, bool counts = false)
      : x(*this, static_cast<int>(pr.n), 0, 1) {
    long long total = 0;
    for (long long q : pr.profit) total += std::max(0LL, q);
    profit = IntVar(*this, 0, static_cast<int>(total));
    MultiknapsackOptions options;
    options.branching.order = order;
    options.cardinality.fromRows = 0;  // the counts as asked, whatever the rows
    options.cardinality.enabled = counts;
    MultiknapsackExperiments experiments;
    experiments.nodeOrderMinRows = minRows;
    twinsieve::multiknapsack(*this, args(pr.weight), args(pr.profit), args(pr.capacity), x, profit,
                             options, experiments);
    branch(*this, x, BOOL_VAR_NONE(), BOOL_VAL_MAX());
  }
  Model(Model& o) : IntMaximizeSpace(o) {
    x.update(*this, o.x);
    profit.update(*this, o.profit);
  }
  Space* copy() override { return new Model(*this); }
  IntVar cost() const override { return profit; }
};

struct Proof {
  long long best = -1;
  unsigned long nodes = 0;
};

Proof prove(const mknap::Problem& pr, Order order, long long minRows = 0, bool counts = false) {
  Model* root = new Model(pr, order, minRows, counts);
  BAB<Model> bab(root);
  delete root;
  Proof out;
  while (Model* s = bab.next()) {
    out.best = s->profit.val();
    delete s;
  }
  out.nodes = bab.statistics().node;
  return out;
}

// Every order proves the same optimum. Where the node LP held no row, a
// node order would branch as the efficiency order does, node for node: the
// trees differ on these problems only because the brancher reads the row.
// Auto is the pseudo-costs' search on ten rows and the caller's below.
TEST(MkpBranching, NodeOrdersReadTheNodeLpAndKeepTheOptimum) {
  struct Case {
    long long n, m;
    double t;
    std::uint64_t seed;
  };
  const Case cases[] = {{30, 5, 0.25, 1}, {30, 5, 0.5, 2}, {40, 10, 0.5, 3}, {40, 10, 0.75, 4}};
  int differing = 0;
  for (const Case& c : cases) {
    const mknap::Problem pr = mknap::chuBeasley(c.n, c.m, c.t, c.seed);
    SCOPED_TRACE("chuBeasley " + std::to_string(c.n) + " " + std::to_string(c.m) + " " +
                 std::to_string(c.t) + " seed " + std::to_string(c.seed));
    const Proof efficiency = prove(pr, Order::Efficiency);
    ASSERT_GT(efficiency.best, 0);
    for (Order order : {Order::Certain, Order::Uncertain, Order::NodeUncertain, Order::NodeCertain,
                        Order::NodePseudoCost}) {
      const Proof p = prove(pr, order);
      EXPECT_EQ(p.best, efficiency.best) << static_cast<int>(order);
      if (order < Order::NodeUncertain) continue;
      differing += p.nodes != efficiency.nodes;
      if (order != Order::NodePseudoCost) continue;
      const Proof automatic = prove(pr, Order::Auto, MultiknapsackExperiments().nodeOrderMinRows);
      EXPECT_EQ(automatic.best, efficiency.best);
      EXPECT_EQ(automatic.nodes, c.m >= 10 ? p.nodes : prove(pr, Order::None).nodes);
    }
  }
  EXPECT_EQ(differing, 12);
}

// With the count branching the node orders read each count's LP below
// K = k: the trees differ from the efficiency order's, the optima do not;
// Auto on ten rows is the pseudo-costs' search there too.
TEST(MkpBranching, NodeOrdersReadTheCountsLps) {
  const mknap::Problem problems[] = {mknap::chuBeasley(30, 5, 0.25, 5), mknap::chuBeasley(40, 10, 0.5, 6)};
  int differing = 0;
  for (const mknap::Problem& pr : problems) {
    SCOPED_TRACE("chuBeasley " + std::to_string(pr.n) + "x" + std::to_string(pr.m));
    const Proof efficiency = prove(pr, Order::Efficiency, 0, true);
    ASSERT_GT(efficiency.best, 0);
    for (Order order : {Order::NodeUncertain, Order::NodeCertain, Order::NodePseudoCost}) {
      const Proof p = prove(pr, order, 0, true);
      EXPECT_EQ(p.best, efficiency.best) << static_cast<int>(order);
      differing += p.nodes != efficiency.nodes;
      if (order != Order::NodePseudoCost || pr.m < 10) continue;
      const Proof automatic = prove(pr, Order::Auto, MultiknapsackExperiments().nodeOrderMinRows, true);
      EXPECT_EQ(automatic.best, efficiency.best);
      EXPECT_EQ(automatic.nodes, p.nodes);
    }
  }
  EXPECT_EQ(differing, 6);
}

// A node order's choice archived and rebuilt (by a search in another
// process, say) branches on the same item to the same value.
TEST(MkpBranching, NodeChoiceSurvivesItsArchive) {
  const mknap::Problem pr = mknap::chuBeasley(30, 5, 0.5, 7);
  for (Order order : {Order::NodeUncertain, Order::NodeCertain, Order::NodePseudoCost}) {
    Model m(pr, order);
    ASSERT_EQ(m.status(), SS_BRANCH);
    const Choice* c = m.choice();
    for (unsigned int alt = 0; alt < 2; ++alt) {
      Archive a;  // read as it is rebuilt
      c->archive(a);
      Model* direct = static_cast<Model*>(m.clone());
      Model* rebuiltIn = static_cast<Model*>(m.clone());
      const Choice* rebuilt = rebuiltIn->choice(a);
      ASSERT_EQ(rebuilt->alternatives(), 2u);
      direct->commit(*c, alt);
      rebuiltIn->commit(*rebuilt, alt);
      int narrowed = 0;
      for (int j = 0; j < m.x.size(); ++j) {
        EXPECT_EQ(direct->x[j].min(), rebuiltIn->x[j].min()) << j;
        EXPECT_EQ(direct->x[j].max(), rebuiltIn->x[j].max()) << j;
        narrowed += direct->x[j].size() < m.x[j].size();
      }
      EXPECT_EQ(narrowed, 1) << "the alternative assigns one item";
      delete rebuilt;
      delete rebuiltIn;
      delete direct;
    }
    delete c;
  }
}

}  // namespace
