// parallel_fzn.h - fzn-twinsieve's -p N: the FlatZinc model's search run by
// twinsieve's parallel engine (gecode/parallel.cpp) instead of Gecode's
// parallel engines, with fzn-gecode's output. Host-module code: Gecode's
// types and conventions.
#ifndef TWINSIEVE_FZN_PARALLEL_FZN_H
#define TWINSIEVE_FZN_PARALLEL_FZN_H

#include <gecode/flatzinc.hh>

#include "gecode/gecode.h"  // ParallelEnd

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace twinsieve {
namespace fzn {

// The threads -p asks for (Gecode's reading: 0 all cores, negative all but
// that many, a fraction a share of them).
unsigned int parallelThreads(const Gecode::FlatZinc::FlatZincOptions& opt);

// How a search ended, for the statistics (twinsieveSearch).
const char* endName(ParallelEnd end);
// The model's variables, which FlatZincSpace counts but keeps to itself.
long long variableCount(const Gecode::FlatZinc::FlatZincSpace& s);

// The solutions of a search as they are reported: each printed at once
// (printAll), or the last kept for the end.
class SolutionOutput {
 public:
  SolutionOutput(std::ostream& out, const Gecode::FlatZinc::Printer& p, bool printAll)
      : out_(out), printer_(p), printAll_(printAll) {}
  void operator()(const Gecode::Space& s);
  // The kept solution (once), as at an end that is no search's end.
  void printKept();
  // The kept solution, then "==========" after a complete search (or
  // "=====UNSATISFIABLE=====" without solutions), "=====UNKNOWN=====" when
  // an incomplete one found none.
  void close(bool complete);

 private:
  std::ostream& out_;
  const Gecode::FlatZinc::Printer& printer_;
  bool printAll_;
  bool any_ = false;
  std::string kept_;
};

// A search's statistics in fzn-gecode's block, with twinsieve's own lines
// (name, value) before twinsieveSearch.
struct SearchStatistics {
  double initTime = 0, solveTime = 0;  // milliseconds
  unsigned long long solutions = 0, propagators = 0;
  Gecode::Search::Statistics search;
  ParallelEnd end = ParallelEnd::Complete;
  std::vector<std::pair<const char*, unsigned long long>> twinsieve;
};
void printStatistics(std::ostream& out, const Gecode::FlatZinc::FlatZincSpace& fg,
                     const SearchStatistics& s);

// What the search has left when it starts: -t counts from the start of the
// process, and a signal may have come.
struct SearchBudget {
  unsigned long long timeLimitMs = 0;  // 0: none
  std::function<bool()> stop;          // true: stop and print the best so far
  // The budget was spent before the search: one thread looks for the first
  // solution only (the first solution a branch and bound would report),
  // within timeLimitMs, so that the best point known is still printed.
  bool firstOnly = false;
};

// Solves fg (branchers created, arrays shrunk) with the parallel engine and
// prints solutions, the end of search and, with -s, the statistics as
// FlatZincSpace::run does; the limits of opt but the time, which budget
// gives. Returns the exit status; refuses (with a message on err and a
// non-zero status) what it does not run: restarts, a float objective
// (but for firstOnly).
int runParallel(Gecode::FlatZinc::FlatZincSpace& fg, std::ostream& out, std::ostream& err,
                const Gecode::FlatZinc::Printer& p, const Gecode::FlatZinc::FlatZincOptions& opt,
                Gecode::Support::Timer& total, const SearchBudget& budget);

}  // namespace fzn
}  // namespace twinsieve

#endif
