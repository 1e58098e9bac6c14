// knapsack_fzn.h - the knapsack side of fzn-twinsieve: the native FlatZinc
// constraint twinsieve_knapsack, the recording of linear rows while Gecode's
// parser posts them, and the structure finder that posts the propagator on the
// rows it finds in a plain model. Host-module code: Gecode's types and
// conventions.
#ifndef TWINSIEVE_FZN_KNAPSACK_FZN_H
#define TWINSIEVE_FZN_KNAPSACK_FZN_H

#include <gecode/flatzinc.hh>

#include <functional>
#include <ostream>

namespace twinsieve {
namespace fzn {

// Adds twinsieve_knapsack to Gecode's FlatZinc registry and wraps the posters
// of the linear constraints the finder looks at, so that they are recorded as
// they are posted. Call once, before parsing.
void installPosters();
// Whether the recorded rows wait for findAndPost (default), which posts them
// after the finder (all but those it replaces), or are posted as parsed.
void deferRowPosting(bool defer);
// How the finder's multidimensional knapsack searches when the finder steers
// the search: nodeLpStep for MultiknapsackOptions::nodeLpStep, cardinality
// 1 (on) or 0 (off); a negative value leaves the choice to the finder, which
// decides by the number of rows in the LP.
void chooseMultiknapsack(int nodeLpStep, int cardinality);
// The pre-proof searches (MultiknapsackOptions::halt) end once halt returns
// true: the time limit's share for them is spent, or a signal came.
void budgetPreProof(std::function<bool()> halt);

// What was posted, for the statistics.
struct KnapsackCounts {
  long long global = 0;       // twinsieve_knapsack constraints (the knapsack global)
  long long foundRows = 0;    // <= rows the finder gave to the propagator
  long long foundSingle = 0;  // single-row propagators the finder posted
  long long foundMulti = 0;   // multidimensional propagators the finder posted
  long long replacedRows = 0;    // model rows the knapsack propagator stands for
  long long thresholdRows = 0;   // rows "profit >= t" (or "= t") the finder used as a profit
  long long sideRows = 0;        // rows and clauses beside the knapsack rows in the surrogate's LP
  long long expandedItems = 0;   // integer items of knapsack globals expanded into 0/1 items
  long long expandedBits = 0;    // the 0/1 items they became
  long long globalDecomposed = 0;  // knapsack globals left to the linear decomposition
  long long rowsBeyondLimits = 0;  // rows the finder left out: beyond Gecode's integer limits
  const char* finderNote = "";  // why the finder posted nothing, when it did not
  const char* globalNote = "";  // why a knapsack global was decomposed, when one was
  const char* branching = "";   // whose items the item branching runs on: "finder", "global"
  bool rootTried = false;       // a root heuristic ran
  const char* root = "";        // whose knapsack gave the root solution: "finder", "global", "threshold"
  long long rootProfit = 0;     // its profit, as the propagator counts it
  long long rootCore = 0;       // items in its exact core program
  double rootSeconds = 0;       // the heuristic's time
  long long countRowLambda = 0; // the implied count row's multiplier, 0: not posted
  long long mkpNodeLp = 0;      // the multiknapsack's nodeLpStep, 0: no node LP
  long long mkpCardinality = 0; // 1: the multiknapsack branches on the item count first
  long long mkpFirstSolution = 0;  // 1: the multiknapsack found a first solution
  long long mkpLnsRounds = 0, mkpLnsFree = 0, mkpLnsNodes = 0;  // its local search's budget
  long long mkpLnsExplored = 0;  // the nodes its local search explored
  long long mkpFirstProfit = 0;  // its profit, as the propagator counts it
};

// Looks at the recorded rows of the parsed model and posts the propagator for
// the <= rows over the objective's 0/1 variables, with the objective as profit,
// and for the <= rows over the 0/1 variables of each threshold row
// (sum q*x >= t or = t), with q*x as profit and t as its least value; rows and
// clauses over the same variables join the LP of a multidimensional one.
// Posts implied constraints only. With branching, also a brancher on the
// knapsack's items (the finder's, else those of a global whose profit is the
// objective), ahead of Gecode's default ones: highest profit per weight
// first, taken first. With root, in an optimisation model whose objective is
// a single knapsack's profit (the finder's one row, or a global's), first of
// all the root-solution brancher with the knapsack heuristic's assignment;
// in a satisfaction model, with a point of the first threshold knapsack that
// reaches its threshold, when one is found.
// With replace, a single row and the objective's definition (both deferred)
// are posted as the knapsack propagator alone, in place of Gecode's linear.
// Posts every other deferred row. Returns what was posted in total.
KnapsackCounts findAndPost(Gecode::FlatZinc::FlatZincSpace& fg, bool enabled, bool branching,
                           bool root = true, bool replace = true);

// The counts in MiniZinc's statistics format (one %%%mzn-stat block): only
// what was posted, a count that is 0 left out.
void printCounts(std::ostream& out, const KnapsackCounts& counts, bool finderEnabled);

}  // namespace fzn
}  // namespace twinsieve

#endif
