// multiknapsack.h - the multidimensional 0/1 knapsack as a Gecode
// constraint: its post functions, their options and statistics, and the item
// order they branch in. Built with CLP; included by <twinsieve/gecode.h>
// where gecode_config.h says the build has it.
#ifndef TWINSIEVE_GECODE_MKP_MULTIKNAPSACK_H
#define TWINSIEVE_GECODE_MKP_MULTIKNAPSACK_H

#include <functional>
#include <vector>

#include <gecode/int.hh>

namespace twinsieve {

// What multiknapsack's searches before the proof found and spent
// (MultiknapsackOptions::firstSolution): whether the greedy found a point,
// its profit before the local search (greedy: the best of the greedy starts,
// one count each, after the item moves) and after every search (first), and
// the nodes of each search, which come on top of the main search's.
struct MultiknapsackStatistics {
  bool found = false;
  long long greedy = 0;
  long long first = 0;
  long long lnsNodes = 0;    // the large-neighbourhood search
  long long ldsNodes = 0;    // the limited discrepancy search
  long long coreNodes = 0;   // the core search
  // Every node searched before the proof.
  long long searchNodes() const { return lnsNodes + ldsNodes + coreNodes; }
};

// What multiknapsack posts besides the rows and the profit equation, by
// concern. The defaults are those of fzn-twinsieve's structure finder for a
// maximised multidimensional knapsack, but for what follows from the model
// (the first solution needs the profit to be the objective, see below).
// multiknapsack checks the options when posting: a negative value throws
// Int::OutOfLimits, a combination whose parts contradict each other
// MultiknapsackOptionsInconsistent.
struct MultiknapsackOptions {
  // The constraints of the problem itself.
  struct Model {
    // Post profit = sum p*x and the rows with linear; a caller whose model
    // holds them already (the FlatZinc structure finder) turns this off.
    bool sums = true;
    bool rowPropagators = true;  // one relaxation propagator per row that can bind
    bool surrogate = true;       // the rows added up with the LP's duals, and its propagator
  } model;
  // The LP solved again in the search: each time `step` more variables are
  // assigned along a path, on the node's box, one propagator holding the
  // surrogate row of the tightest so far. It fails a node whose exact bound
  // on that row falls below profit.min, bounds profit.max, and fixes the
  // items whose reduced cost exceeds the margin (linear time per
  // propagation). Posted with the surrogate.
  struct NodeLp {
    int step = 1;  // 0: no node LP
    // Problems of more rows leave the node LP out (0: no limit): each LP
    // solve grows with the rows, and the refresh below takes its place.
    int maxRows = 32;
    // Where the held row neither fails a node nor fixes an item, the node is
    // checked in integers: the sets of free items moved off the side of
    // their reduced cost whose costs fit within the bound's margin are tried
    // cheapest first, at most exactBudget of them (0: no check), and the
    // node fails when none gives a 0/1 point of the rows (and sum x = k,
    // with the cardinality) at profit >= profit.min. A check out of budget
    // decides nothing. Only on nodes whose free items times rows checked
    // come to at most exactSize (0: every node).
    long long exactBudget = 4000;
    long long exactSize = 150;
    // Keep model.rowPropagators beside the node LP. Off, they are left out
    // wherever the node LP is posted: its row bounds the profit as tightly
    // as the LP of all rows (up to the rounding of its multipliers), and the
    // rows' own fixings save fewer nodes than their propagation costs.
    bool rowPropagators = false;
    // The step in force on a problem of that many rows.
    int stepFor(long long rows) const { return maxRows == 0 || rows <= maxRows ? step : 0; }
  } nodeLp;
  // Where no node LP is posted: the LP solved again on a node's box each
  // time `step` more variables are assigned, at most `count` times along a
  // path, each row it gives posted as one more relaxation propagator. Both 0
  // or both positive.
  struct Refresh {
    int step = 20;
    int count = 3;
  } refresh;
  // K = sum x, posted and branched on first: over the counts a solution
  // better than the best known one can hold (exact bounds from two LPs), the
  // count of the best LP bound first; each count whose exact bound cannot
  // beat the profit's lower bound is removed as that bound rises. Once K is
  // fixed to k, the surrogate row of the LP with sum x = k is posted for the
  // subtree (and the node LP, the refresh, with sum x = k). Posts a brancher,
  // which branches before those posted after this call.
  struct Cardinality {
    bool enabled = false;
    // Problems of at least this many rows get it, and its item branching,
    // whatever `enabled` and `itemBranching` say (0: only as they say). On
    // ten rows the LP with sum x = k below K = k saves more nodes than the
    // counts' subtrees repeat; on five it costs more than it saves.
    int fromRows = 10;
    bool byRows(long long rows) const { return fromRows > 0 && rows >= fromRows; }
    bool enabledFor(long long rows) const { return enabled || byRows(rows); }
    bool itemBranchingFor(long long rows) const { return itemBranching || byRows(rows); }
    // Branch on the items too, after K, by decreasing reduced cost of the LP
    // with sum x = k once K = k (multiknapsackOrder before), the profitable
    // value first. Branchers posted later find every item assigned. Needs
    // the count branching (enabled, or fromRows on the problem's rows).
    bool itemBranching = false;
  } cardinality;
  // Before the search: a near-optimal solution (greedy by multiknapsackOrder
  // and from the most promising counts of items, then the searches below),
  // and a brancher whose first alternative is that solution and whose second
  // asks profit > its value, so that a branch-and-bound search reports it
  // first and prunes against it from the start. Only for a search that
  // maximises profit: the second alternative leaves out every other solution
  // that is not better. Posted before the cardinality's brancher. Its
  // searches together explore at most 4 * lns.nodes + (lns.rounds - 1) *
  // lns.nodes + lds.nodes nodes and the core search's.
  struct FirstSolution {
    bool enabled = false;
    // Large-neighbourhood search: `rounds` rounds, the first over the whole
    // problem (4 * nodes nodes), each other with `free` items free and at
    // most `nodes` nodes. nodes > 0 when rounds > 0.
    // First, core search: for the root LP and the LPs of the most
    // promising counts (`lps` in all, 0: none), the free items the LP is
    // surest of kept at its side and the `size` others searched by branch
    // and bound for a better point within `nodes` nodes (a core searched to
    // its end is searched again, half as large again); then, `flips` times,
    // the `flipCore` least sure items searched with one more item flipped
    // off the LP's side, the next one in the LP's certainty each time,
    // within `flipNodes` nodes; at most lps * (flips + the number of core
    // sizes) searches. Only where the search has the node LP, on problems of
    // 10 rows or more and at most 1000 items.
    struct Core {
      int lps = 1;
      int size = 45;
      int nodes = 5000;
      int flipCore = 30;
      int flips = 40;
      int flipNodes = 500;
    } core;
    struct Lns {
      int rounds = 5;
      int free = 30;
      int nodes = 500;
    } lns;
    // Then limited discrepancy search of the whole problem, for d = 0, 1,
    // ..., discrepancies, with the count branching and below each count the
    // items in multiknapsackOrder, 1 first, at most d second alternatives
    // along a path, `nodes` nodes in all (0: none). It reaches points that
    // differ from the greedy dive in a few early items. Only on problems of
    // 200 to 1000 items: below, the proof is quick and the search would add
    // to it; above, its nodes grow dear.
    struct Lds {
      int discrepancies = 3;
      int nodes = 400000;
    } lds;
  } firstSolution;
  // The items branched on by multiknapsack itself, after the branchers of
  // the first solution and the cardinality (whose own item branching, when
  // on, leaves nothing to this one). None: the caller branches, e.g. in
  // multiknapsackOrder; branchers posted after this one find every item
  // assigned. Auto: NodePseudoCost on problems of 10 rows or more where the
  // node LP is posted: below each count with the cardinality (in place of
  // the count's own item order, unless cardinality.itemBranching asks for
  // it), and at the root without it on problems of at most 200 items, where
  // the first solution is mostly the optimum; else None. Efficiency:
  // multiknapsackOrder, 1 first. Certain and Uncertain: by the absolute
  // reduced cost on the root LP's surrogate row, the items it is surest of
  // first or last, each to its LP side first. NodeUncertain and
  // NodeCertain: at every node the free item of the smallest or largest
  // absolute reduced cost on the node LP's row (on the node's box; ties by
  // efficiency), its LP side first. NodePseudoCost: of the free items basic
  // in the node LP, the one whose bound drops most on both sides so far
  // (the product of its mean drops), first to the side whose bound fell
  // less (the LP's side while a side is unseen). The node orders branch by
  // efficiency where no node LP is posted, it has no row yet or no free
  // item is basic.
  struct Branching {
    enum class Order {
      None, Auto, Efficiency, Certain, Uncertain, NodeUncertain, NodeCertain, NodePseudoCost
    };
    Order order = Order::Auto;
  } branching;
  // When not null, filled in by the first solution's searches at posting.
  MultiknapsackStatistics* statistics = nullptr;
  // Asked at every node of the first solution's searches: true ends them
  // with the best point so far, e.g. when a time budget is spent. Empty:
  // they run to their budgets.
  std::function<bool()> halt;
};

// Thrown by multiknapsack for options whose parts contradict each other;
// what() names the fields.
class MultiknapsackOptionsInconsistent : public Gecode::Exception {
 public:
  explicit MultiknapsackOptionsInconsistent(const char* fields);
};

// w holds m = b.size() rows of n = x.size() weights, row after row:
// sum_j w[i*n + j] * x[j] <= b[i] for every row i; profit = sum_j p[j] * x[j].
// Throws Int::ArgumentSizeMismatch when p.size() != n or w.size() != m * n,
// Int::OutOfLimits for a value outside Gecode's integer limits and for a
// negative count, step, budget or size in the options. Fails the space when
// the rows are proven infeasible at posting. Throws
// MultiknapsackOptionsInconsistent for options that contradict each other.
void multiknapsack(Gecode::Home home, const Gecode::IntArgs& w, const Gecode::IntArgs& p,
                   const Gecode::IntArgs& b, const Gecode::BoolVarArgs& x,
                   Gecode::IntVar profit, Gecode::IntPropLevel ipl = Gecode::IPL_DEF);
void multiknapsack(Gecode::Home home, const Gecode::IntArgs& w, const Gecode::IntArgs& p,
                   const Gecode::IntArgs& b, const Gecode::BoolVarArgs& x,
                   Gecode::IntVar profit, const MultiknapsackOptions& options,
                   Gecode::IntPropLevel ipl = Gecode::IPL_DEF);

// The items (indices into x) in the order in which they are worth taking:
// positive profits first, by decreasing profit per unit of the weight of the
// surrogate row of the LP relaxation, then the others by decreasing profit.
// A branching order that meets good solutions early; the same on every
// machine. Throws Int::ArgumentSizeMismatch when w.size() != p.size() * b.size(),
// Int::OutOfLimits for a value outside Gecode's integer limits (as multiknapsack).
std::vector<int> multiknapsackOrder(const Gecode::IntArgs& w, const Gecode::IntArgs& p,
                                    const Gecode::IntArgs& b);

}  // namespace twinsieve

#endif  // TWINSIEVE_GECODE_MKP_MULTIKNAPSACK_H
