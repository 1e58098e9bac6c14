// report.cpp - the %%%mzn-stat blocks of the finder and the knapsack globals,
// and of the knapsack propagators' exact tier after the search.
#include "fzn/report.h"

#include "gecode/knapsack/knapsack.h"  // knapsackDpStatistics

namespace twinsieve {
namespace fzn {

// A block always goes out, since the finder's on/off line is written whatever the counts are.
// Values whose 0 has a meaning of its own bypass count, which would drop them.
void printCounts(std::ostream& out, const KnapsackCounts& counts, bool finderEnabled) {
  // Only what was posted: a count that is 0 and a setting of something not
  // posted are left out, so a missing line reads as 0 (or "none").
  auto count = [&out](const char* name, long long v) {
    if (v != 0) out << "%%%mzn-stat: " << name << "=" << v << "\n";
  };
  auto text = [&out](const char* name, const char* v) {
    // Reads the first character, so v must not be null; the empty defaults of KnapsackCounts print
    // nothing. The value goes between the quotes as it is, without escaping.
    if (v[0] != '\0') out << "%%%mzn-stat: " << name << "=\"" << v << "\"\n";
  };
  text("twinsieveFinder", finderEnabled ? "on" : "off");
  text("twinsieveFinderNote", counts.finderNote);
  count("twinsieveKnapsackRowsBeyondLimits", counts.rowsBeyondLimits);
  count("twinsieveKnapsackFoundRows", counts.foundRows);
  count("twinsieveKnapsackFoundSingle", counts.foundSingle);
  count("twinsieveKnapsackFoundMulti", counts.foundMulti);
  count("twinsieveKnapsackThresholdRows", counts.thresholdRows);
  count("twinsieveKnapsackSideRows", counts.sideRows);
  count("twinsieveKnapsackReplacedRows", counts.replacedRows);
  count("twinsieveKnapsackGlobal", counts.global);
  count("twinsieveKnapsackExpandedItems", counts.expandedItems);
  count("twinsieveKnapsackExpandedBits", counts.expandedBits);
  count("twinsieveKnapsackGlobalDecomposed", counts.globalDecomposed);
  text("twinsieveGlobalNote", counts.globalNote);
  text("twinsieveBranching", counts.branching);
  // A heuristic that ran but left root empty prints "none", while one that never ran prints
  // nothing. The profit is written directly, so a root solution of profit 0 keeps its line.
  if (counts.rootTried) {
    text("twinsieveRoot", counts.root[0] ? counts.root : "none");
    if (counts.root[0]) out << "%%%mzn-stat: twinsieveRootProfit=" << counts.rootProfit << "\n";
    count("twinsieveRootCoreItems", counts.rootCore);
    // Not through count, whose long long would cut 0.25 seconds to 0 and drop the line.
    out << "%%%mzn-stat: twinsieveRootHeuristicTime=" << counts.rootSeconds << "\n";
  }
  count("twinsieveCountRowLambda", counts.countRowLambda);
  // Once a multidimensional propagator is posted, a 0 here is an answer (no node LP, for one), so
  // these three lines appear even then.
  if (counts.foundMulti > 0) {
    out << "%%%mzn-stat: twinsieveKnapsackNodeLp=" << counts.mkpNodeLp << "\n"
        << "%%%mzn-stat: twinsieveKnapsackCardinality=" << counts.mkpCardinality << "\n"
        << "%%%mzn-stat: twinsieveKnapsackFirstSolution=" << counts.mkpFirstSolution << "\n";
    // The budget is one string, rounds:free:nodes, so 20, 50 and 1000 come out as "20:50:1000".
    if (counts.mkpFirstSolution)
      out << "%%%mzn-stat: twinsieveKnapsackFirstProfit=" << counts.mkpFirstProfit << "\n"
          << "%%%mzn-stat: twinsieveKnapsackLns=\"" << counts.mkpLnsRounds << ":"
          << counts.mkpLnsFree << ":" << counts.mkpLnsNodes << "\"\n";
    if (counts.mkpFirstSolution) count("twinsieveKnapsackLnsNodes", counts.mkpLnsExplored);
  }
  out << "%%%mzn-stat-end" << std::endl;
}

void printExactTier(std::ostream& out) {
  const KnapsackDpStatistics s = knapsackDpStatistics();
  // Returns before anything is written, so a run without the exact tier leaves no lone end marker.
  if (s.runs == 0) return;
  auto count = [&out](const char* name, long long v) {
    if (v != 0) out << "%%%mzn-stat: " << name << "=" << v << "\n";
  };
  count("twinsieveKnapsackDpRuns", s.runs);
  count("twinsieveKnapsackDpFailures", s.failures);
  count("twinsieveKnapsackDpBounds", s.bounds);
  count("twinsieveKnapsackDpStopped", s.stopped);
  count("twinsieveKnapsackDpStates", s.states);
  out << "%%%mzn-stat-end" << std::endl;
}

}  // namespace fzn
}  // namespace twinsieve
