// policy.h - what the finder posts and how the search goes: its options,
// the route of each knapsack it found (one row's propagator, replaced rows,
// the multidimensional propagator), the root heuristics, the item branching's
// order and the multiknapsack's settings. Host-module code: Gecode's types and
// conventions.
#ifndef TWINSIEVE_FZN_POLICY_H
#define TWINSIEVE_FZN_POLICY_H

#include "fzn/finder.h"
#include "fzn/recording.h"
#include "gecode/gecode.h"

#include <gecode/flatzinc.hh>

#include <functional>
#include <utility>
#include <vector>

namespace twinsieve {
namespace fzn {

// Everything a run sets about the finder, each field meaningful alone.
struct FinderOptions {
  // Look for knapsacks in the rows of a plain model (-knapsack-finder).
  bool enabled = true;
  // Branch on the knapsack's items ahead of Gecode's default branchers:
  // highest profit per weight first, taken first (-knapsack-branching, and
  // only where the model names no search of its own, or with -f).
  bool branching = true;
  // Offer a root heuristic's solution first (-knapsack-root): in an
  // optimisation model whose objective is one knapsack's profit, the
  // knapsack heuristic's; in a satisfaction model, a point of a threshold
  // knapsack that reaches its threshold.
  bool root = true;
  // Post the rows the propagators stand for as those propagators alone, not
  // as Gecode's linear too, where they wait deferred (-knapsack-replace-rows).
  bool replace = true;
  // The recorded rows wait for findAndPost (RecordingSpace's deferRows).
  bool deferRows = true;
  // The multiknapsack's node LP step (MultiknapsackOptions::nodeLp.step) when
  // the finder steers the search; negative: chosen by the rows in the LP
  // (-knapsack-node-lp).
  int nodeLp = -1;
  // The multiknapsack's count branching under an objective when the finder
  // steers the search: 1 on, 0 off, negative: the finder's choice, off
  // (-knapsack-cardinality).
  int cardinality = -1;
  // The pre-proof searches (MultiknapsackOptions::halt) end once it returns
  // true: the time limit's share for them is spent, or a signal came. Empty:
  // never.
  std::function<bool()> preProofHalt;
};

// How one found knapsack is posted.
struct KnapsackRoute {
  int sides = 0;         // side rows in the LP beside the capacity rows
  bool multi = false;    // the multidimensional propagator over capacity and side rows
  // The objective's one plain <= row and its definition may become the
  // knapsack propagator alone (where both wait deferred).
  bool replaceSingle = false;
  // The capacity rows and the objective's definition may become the
  // multiknapsack's own sums (where all wait deferred).
  bool takeRows = false;
  bool knapsackRoot = false;   // the knapsack heuristic's root solution and the count row
  bool thresholdRoot = false;  // a threshold's point as a satisfaction model's root solution
};
// The route of k, a knapsack found in rows (the recorded model's).
KnapsackRoute routeOf(const FinderOptions& options, const std::vector<Row>& rows,
                      const FoundKnapsack& k);

// A root solution: the values of the knapsack's items, when one was found.
struct RootChoice {
  bool tried = false;  // a root heuristic ran
  bool found = false;
  std::vector<int> values;
  long long profit = 0;  // its profit, as the propagator counts it
  long long core = 0;    // items in the heuristic's exact core program
  double seconds = 0;    // the heuristic's time
};

// The knapsack heuristic's assignment of a knapsack whose profit (oriented to
// maximisation) is the objective: rows w <= capacity and the pairs of items
// that exclude each other. Not tried without an integer objective or with
// options.root off.
RootChoice knapsackRoot(const FinderOptions& options, Gecode::FlatZinc::FlatZincSpace& fg,
                        const std::vector<long long>& w, const std::vector<long long>& p,
                        long long capacity, const std::vector<std::pair<int, int>>& conflicts = {});

// The order of the item branching (positions in x, first first) and the
// value each item takes first.
struct ItemOrder {
  std::vector<int> order;
  std::vector<int> first;  // per item, as x
};
ItemOrder itemOrder(const Gecode::BoolVarArgs& x, const std::vector<long long>& p,
                    const std::vector<std::vector<long long>>& w,
                    const std::vector<long long>& capacity);

#ifdef TWINSIEVE_HAVE_MULTIKNAPSACK
// A satisfaction model's root solution for a threshold knapsack: a point of
// the rows (capacity and side rows, dense, each within Gecode's int) whose
// profit p.x lies in least..most. Not tried with options.root off, in an
// optimisation model or once another root solution is posted.
RootChoice thresholdRoot(const FinderOptions& options, Gecode::FlatZinc::FlatZincSpace& fg,
                         const Gecode::BoolVarArgs& x, const std::vector<long long>& p,
                         const std::vector<std::vector<long long>>& rows,
                         const std::vector<long long>& rhs, long long least, long long most,
                         bool rootPosted);

// The multiknapsack's options for a knapsack of capacityRows rows and
// rowsInLp rows in the LP (side rows included): sums, where the model's rows
// are taken; the statistics of the first solution's search go to statistics.
MultiknapsackOptions multiknapsackOptions(const FinderOptions& options, int capacityRows,
                                          int rowsInLp, bool objective, bool sums,
                                          MultiknapsackStatistics* statistics);
#endif

}  // namespace fzn
}  // namespace twinsieve

#endif
