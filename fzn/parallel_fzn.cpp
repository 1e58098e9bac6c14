// parallel_fzn.cpp - fzn-twinsieve's -p N over twinsieve's parallel engine:
// the limits of Gecode's FlatZinc options, solutions printed as they are
// reported, the end of search and the statistics in fzn-gecode's format.
#include "fzn/parallel_fzn.h"

#include "gecode/gecode.h"

#include <cstdlib>
#include <sstream>

using namespace Gecode;

namespace twinsieve {
namespace fzn {
namespace {

// The model's variable counts, which FlatZincSpace keeps to itself; its
// statistics report their sum.
struct VariableCounts : FlatZinc::FlatZincSpace {
  // The member pointers are named through the derived class because the counters are protected;
  // each has type pointer to member of FlatZincSpace, so it applies to the plain space passed in
  // and no VariableCounts object is ever made.
  static long long of(const FlatZinc::FlatZincSpace& s) {
    // The first count is widened before the additions, so the whole sum is computed in long long.
    return static_cast<long long>(s.*(&VariableCounts::intVarCount)) +
           s.*(&VariableCounts::boolVarCount) + s.*(&VariableCounts::setVarCount) +
           s.*(&VariableCounts::floatVarCount);
  }
};

}  // namespace

const char* endName(ParallelEnd end) {
  switch (end) {
    case ParallelEnd::Complete: return "complete";
    case ParallelEnd::TimeLimit: return "time limit";
    case ParallelEnd::SolutionLimit: return "solution limit";
    case ParallelEnd::NodeLimit: return "node limit";
    case ParallelEnd::FailLimit: return "failure limit";
    case ParallelEnd::Stopped: return "interrupted";
  }
  // Reached only for a value outside the enumerators, since every case above returns.
  return "";
}

long long variableCount(const FlatZinc::FlatZincSpace& s) { return VariableCounts::of(s); }

// The solution is rendered to a string first, so both modes share the text and its separator. When
// not printing all, each call overwrites the kept text, leaving the last reported solution for
// close. any_ is set in both modes, as close needs it to pick the end line.
void SolutionOutput::operator()(const Space& s) {
  std::ostringstream text;
  static_cast<const FlatZinc::FlatZincSpace&>(s).print(text, printer_);
  text << "----------\n";
  any_ = true;
  if (printAll_) out_ << text.str() << std::flush;
  else kept_ = text.str();
}

// Clearing makes a second call print nothing, so close may follow an earlier call. With printAll_
// the kept text is always empty and this only flushes.
void SolutionOutput::printKept() {
  out_ << kept_ << std::flush;
  kept_.clear();
}

// The kept solution must precede the end line. An incomplete search that found a solution gets no
// end line at all.
void SolutionOutput::close(bool complete) {
  printKept();
  if (complete) out_ << (any_ ? "==========" : "=====UNSATISFIABLE=====") << std::endl;
  else if (!any_) out_ << "=====UNKNOWN=====" << std::endl;
}

void printStatistics(std::ostream& out, const FlatZinc::FlatZincSpace& fg,
                     const SearchStatistics& s) {
  const Search::Statistics& st = s.search;
  // Times arrive in milliseconds as doubles, so 1500 prints as 1.5 seconds.
  out << std::endl
      << "%%%mzn-stat: initTime=" << s.initTime / 1000 << std::endl
      << "%%%mzn-stat: solveTime=" << s.solveTime / 1000 << std::endl
      << "%%%mzn-stat: solutions=" << s.solutions << std::endl
      << "%%%mzn-stat: variables=" << variableCount(fg) << std::endl
      << "%%%mzn-stat: propagators=" << s.propagators << std::endl
      << "%%%mzn-stat: propagations=" << st.propagate << std::endl
      << "%%%mzn-stat: nodes=" << st.node << std::endl
      << "%%%mzn-stat: failures=" << st.fail << std::endl
      << "%%%mzn-stat: restarts=" << st.restart << std::endl
      << "%%%mzn-stat: peakDepth=" << st.depth << std::endl;
  // The prefix is added here: the pair Threads, 4 prints as twinsieveThreads=4.
  for (const auto& line : s.twinsieve)
    out << "%%%mzn-stat: twinsieve" << line.first << "=" << line.second << std::endl;
  out << "%%%mzn-stat: twinsieveSearch=\"" << endName(s.end) << "\"" << std::endl
      << "%%%mzn-stat-end" << std::endl;
}

// Only the thread count is copied into fresh search options; Gecode's expand turns it into an
// actual number of threads, and the cast drops any fraction.
unsigned int parallelThreads(const FlatZinc::FlatZincOptions& opt) {
  Search::Options o;
  o.threads = opt.threads();
  return static_cast<unsigned int>(o.expand().threads);
}

int runParallel(FlatZinc::FlatZincSpace& fg, std::ostream& out, std::ostream& err,
                const FlatZinc::Printer& p, const FlatZinc::FlatZincOptions& opt,
                Support::Timer& total, const SearchBudget& budget) {
  // A firstOnly run passes both refusals, as it uses one depth-first search for one solution, with
  // no restarts and no objective.
  if (opt.restart() != RM_NONE && !budget.firstOnly) {
    err << "Error: restarts (-restart) are not available with -p N for N > 1; "
           "use -p 1 for restarts, or no restarts with -p"
        << std::endl;
    return EXIT_FAILURE;
  }
  const FlatZinc::FlatZincSpace::Meth method = fg.method();
  if (method != FlatZinc::FlatZincSpace::SAT && !fg.optVarIsInt() && !budget.firstOnly) {
    err << "Error: -p N for N > 1 needs an integer objective; use -p 1 for a float objective"
        << std::endl;
    return EXIT_FAILURE;
  }
  const double initTime = total.stop();
  Support::Timer solveTimer;
  // Started before status(), so the initial propagation counts as solve time, not as
  // initialisation.
  solveTimer.start();
  unsigned long long propagators = 0;
  // Counted after propagation has reached its fixpoint; a model that fails at the root reports 0.
  if (fg.status() != SS_FAILED) propagators = PropagatorGroup::all.size(fg);

  ParallelOptions po;
  po.threads = budget.firstOnly ? 1 : parallelThreads(opt);
  po.c_d = opt.c_d();
  po.a_d = opt.a_d();
  po.timeLimitMs = budget.timeLimitMs;
  po.nodeLimit = opt.node();
  po.failLimit = opt.fail();
  if (!budget.firstOnly) po.stop = budget.stop;  // firstOnly: the stop has come
  int solutions = opt.solutions();
  // An unset limit (-1) becomes 1 for satisfaction and 0 for optimisation.
  if (solutions == -1) solutions = method == FlatZinc::FlatZincSpace::SAT ? 1 : 0;
  po.solutionLimit = budget.firstOnly ? 1 : static_cast<unsigned long long>(solutions);
  // Tests the option's limit, not po.solutionLimit, so the 1 forced by firstOnly does not by
  // itself switch an optimisation model to immediate printing.
  const bool printAll = method == FlatZinc::FlatZincSpace::SAT || opt.allSolutions() || solutions != 0;

  SolutionOutput output(out, p, printAll);
  // Holds output by reference, so output has to outlive the search call below.
  const auto onSolution = [&output](const Space& s) { output(s); };
  ParallelResult r;
  // A branch and bound reports first the first solution of the depth-first search.
  if (method == FlatZinc::FlatZincSpace::SAT || budget.firstOnly) {
    r = parallelDFS(fg, onSolution, po);
  } else {
    // The index is captured rather than the variable: each space has its own iv array, so the
    // objective must be looked up in the space handed to the function.
    const int optVar = fg.optVar();
    r = parallelBAB(
        fg, [optVar](Space& s) { return static_cast<FlatZinc::FlatZincSpace&>(s).iv[optVar]; },
        method == FlatZinc::FlatZincSpace::MAX, onSolution, po);
  }
  if (r.threads < po.threads)
    err << "Warning: " << r.threads << " of " << po.threads
        << " search threads could start (the system has no more threads or memory for them)"
        << std::endl;
  // Closed before the statistics, so the last solution and the end line come ahead of that block.
  output.close(r.complete());
  if (opt.mode() == SM_STAT)
    printStatistics(out, fg,
                    SearchStatistics{initTime, solveTimer.stop(), r.solutions, propagators,
                                     r.statistics, r.end, {{"Threads", r.threads}}});
  // Reaching a limit also returns success; the end line, and twinsieveSearch with statistics on,
  // tell how the search ended.
  return EXIT_SUCCESS;
}

}  // namespace fzn
}  // namespace twinsieve
