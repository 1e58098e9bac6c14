// report.h - what the finder and the knapsack globals posted, and its lines
// in MiniZinc's statistics. Host-module code: Gecode's types and conventions.
#ifndef TWINSIEVE_FZN_REPORT_H
#define TWINSIEVE_FZN_REPORT_H

#include <ostream>

namespace twinsieve {
namespace fzn {

// What was posted, for the statistics only: nothing reads it to decide.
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
  long long mkpNodeLp = 0;      // the multiknapsack's node LP step, 0: no node LP
  long long mkpCardinality = 0; // 1: the multiknapsack branches on the item count first
  long long mkpFirstSolution = 0;  // 1: the multiknapsack found a first solution
  long long mkpLnsRounds = 0, mkpLnsFree = 0, mkpLnsNodes = 0;  // its local search's budget
  long long mkpLnsExplored = 0;  // the nodes its local search explored
  long long mkpFirstProfit = 0;  // its profit, as the propagator counts it
};

// The counts in MiniZinc's statistics format (one %%%mzn-stat block): only
// what was posted, a count that is 0 left out.
void printCounts(std::ostream& out, const KnapsackCounts& counts, bool finderEnabled);

// The knapsack propagators' exact tier over the whole run (all threads), in
// a statistics block of its own after the search's: nothing when it never
// ran, a count that is 0 left out.
void printExactTier(std::ostream& out);

}  // namespace fzn
}  // namespace twinsieve

#endif
