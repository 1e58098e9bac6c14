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

// What multiknapsack's first solution found (MultiknapsackOptions::firstSolution):
// whether the greedy found a point, its profit before the local search
// (greedy: the best of the greedy starts, one count each, after the item
// moves) and after it (first), and the nodes of the local search's searches
// (with those of the count and discrepancy searches), which come on top of
// the main search's.
struct MultiknapsackStatistics {
  bool found = false;
  long long greedy = 0;
  long long first = 0;
  long long lnsNodes = 0;
};

// What multiknapsack posts besides the rows and the profit equation; the
// defaults are the full model, the others exist to measure the parts.
struct MultiknapsackOptions {
  // Post profit = sum p*x and the rows with linear; a caller whose model holds
  // them already (the FlatZinc structure finder) turns this off.
  bool sums = true;
  bool rowPropagators = true;  // one relaxation propagator per row that can bind
  bool surrogate = true;       // the rows added up with the LP's duals, and its propagator
  // With refreshStep > 0: each time refreshStep more variables are assigned,
  // the LP is solved again on the node's box and its surrogate row posted too,
  // at most refreshCount times along a path of the search.
  int refreshStep = 0;
  int refreshCount = 0;
  // With nodeLpStep > 0: the LP is solved again on a node's box each time
  // nodeLpStep more variables are assigned along a path, without a limit,
  // and one propagator holds the surrogate row of the tightest so far: it
  // fails a node whose exact bound on that row falls below profit.min,
  // bounds profit.max, and fixes the items whose reduced cost exceeds the
  // margin (linear time per propagation). Posted with the surrogate, as the
  // refresh is; with cardinality, the LP with sum x = k once K = k.
  int nodeLpStep = 0;
  // With nodeLpStep > 0 and nodeExactBudget > 0: where the held row neither
  // fails a node nor fixes an item after the node's LP, the node is checked
  // in integers: the sets of free items moved off the side of their reduced
  // cost whose costs fit within the bound's margin are tried cheapest first,
  // at most nodeExactBudget of them, and the node fails when none gives a 0/1
  // point of the rows (and sum x = k, with cardinality) at profit >=
  // profit.min. A check that runs out of budget decides nothing, and the next
  // on the path waits for two more assigned items.
  long long nodeExactBudget = 1000;
  // The check runs only on nodes where the free items times the rows it
  // tests come to at most nodeExactSize (0: on every node). Above that the
  // sets within the margin are too many for the budget: on a Chu-Beasley
  // 100x10 problem nine in ten checks with more than 15 free items ran out
  // of it, and a step costs twice what it costs with 5 rows, where checks
  // of up to 30 free items still pay (a limit of 15 made 250x5 1.2x slower).
  long long nodeExactSize = 150;
  // Post K = sum x and branch on it first: over the counts a solution better
  // than the best known one can hold (exact bounds from two LPs), the count of
  // the best LP bound first; each count whose exact bound cannot beat the
  // profit's lower bound is removed as that bound rises. Once K is fixed to
  // k, the surrogate row of the LP with sum x = k is posted for the subtree.
  // Posts a brancher, which branches before those posted after this call.
  bool cardinality = false;
  // Before the search: a near-optimal solution (greedy by multiknapsackOrder
  // and from the most promising counts of items, then local search), and a brancher whose first alternative is that
  // solution and whose second asks profit > its value, so that a
  // branch-and-bound search reports it first and prunes against it from the
  // start. Only for a search that maximises profit: the second alternative
  // leaves out every other solution that is not better. Posted before the
  // cardinality brancher.
  bool firstSolution = false;
  // The first solution's local search: lnsRounds rounds of large-neighbourhood
  // search, the first over the whole problem (4 lnsNodes nodes), each other
  // with lnsFree items free and at most lnsNodes nodes. A larger budget finds
  // the optimum before the proof more often, which shrinks the proof's tree.
  int lnsRounds = 5;
  int lnsFree = 30;
  int lnsNodes = 500;
  // With cardinality and the first solution: after the local search, the
  // countSearches most promising counts k each searched alone (sum x = k,
  // the LP with that sum at the nodes as nodeLpStep says, items by that
  // LP's certainty), in turn with doubling node limits, countNodes nodes in
  // all. Each better point becomes the first solution; a count whose search
  // ends is removed from the main search (proven, exactly, to hold no better
  // point). 0 turns it off.
  int countSearches = 0;
  int countNodes = 0;
  // With the first solution, after the local search: limited discrepancy
  // search of the whole problem, for d = 0, 1, ..., ldsDiscrepancies, with
  // the count branching and below each count the items in
  // multiknapsackOrder, 1 first, at most d second alternatives along a path
  // (without the node LP), ldsNodes nodes in all. It reaches points that
  // differ from the greedy dive in a few early items, which a depth-first
  // search in that order meets last. ldsNodes = 0 turns it off. It runs
  // only on problems of ldsMinItems to ldsMaxItems items: below, the proof
  // is quick and the search would add to it; above, its nodes grow dear and
  // it would hold back the first solution.
  int ldsDiscrepancies = 3;
  int ldsNodes = 400000;
  int ldsMinItems = 200;
  int ldsMaxItems = 1000;
  // With cardinality: branch on the items too, after K, by decreasing
  // reduced cost of the LP with sum x = k once K = k (multiknapsackOrder
  // before), the profitable value first. Branchers posted later find every
  // item assigned.
  bool itemBranching = false;
  // When not null, filled in by the first solution's search at posting.
  MultiknapsackStatistics* statistics = nullptr;
  // Asked at every node of the first solution's searches (local search,
  // discrepancy and count searches): true ends them with the best point so
  // far, e.g. when a time budget is spent. Empty: they run to their budgets.
  std::function<bool()> halt;
};

// w holds m = b.size() rows of n = x.size() weights, row after row:
// sum_j w[i*n + j] * x[j] <= b[i] for every row i; profit = sum_j p[j] * x[j].
// Throws Int::ArgumentSizeMismatch when p.size() != n or w.size() != m * n,
// Int::OutOfLimits for a value outside Gecode's integer limits and for a
// negative count, step, budget or size in the options. Fails the space when
// the rows are proven infeasible at posting.
void multiknapsack(Gecode::Home home, const Gecode::IntArgs& p, const Gecode::IntArgs& w,
                   const Gecode::IntArgs& b, const Gecode::BoolVarArgs& x,
                   Gecode::IntVar profit, Gecode::IntPropLevel ipl = Gecode::IPL_DEF);
void multiknapsack(Gecode::Home home, const Gecode::IntArgs& p, const Gecode::IntArgs& w,
                   const Gecode::IntArgs& b, const Gecode::BoolVarArgs& x,
                   Gecode::IntVar profit, const MultiknapsackOptions& options,
                   Gecode::IntPropLevel ipl = Gecode::IPL_DEF);

// The items (indices into x) in the order in which they are worth taking:
// positive profits first, by decreasing profit per unit of the weight of the
// surrogate row of the LP relaxation, then the others by decreasing profit.
// A branching order that meets good solutions early; the same on every
// machine. Throws Int::ArgumentSizeMismatch when w.size() != p.size() * b.size(),
// Int::OutOfLimits for a value outside Gecode's integer limits (as multiknapsack).
std::vector<int> multiknapsackOrder(const Gecode::IntArgs& p, const Gecode::IntArgs& w,
                                    const Gecode::IntArgs& b);

}  // namespace twinsieve

#endif  // TWINSIEVE_GECODE_MKP_MULTIKNAPSACK_H
