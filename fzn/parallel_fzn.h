// parallel_fzn.h - fzn-twinsieve's -p N: the FlatZinc model's search run by
// twinsieve's parallel engine (gecode/parallel.cpp) instead of Gecode's
// parallel engines, with fzn-gecode's output. Host-module code: Gecode's
// types and conventions.
#ifndef TWINSIEVE_FZN_PARALLEL_FZN_H
#define TWINSIEVE_FZN_PARALLEL_FZN_H

#include <gecode/flatzinc.hh>

#include <ostream>

namespace twinsieve {
namespace fzn {

// The threads -p asks for (Gecode's reading: 0 all cores, negative all but
// that many, a fraction a share of them).
unsigned int parallelThreads(const Gecode::FlatZinc::FlatZincOptions& opt);

// Solves fg (branchers created, arrays shrunk) with the parallel engine and
// prints solutions, the end of search and, with -s, the statistics as
// FlatZincSpace::run does. Returns the exit status; refuses (with a message
// on err and a non-zero status) what it does not run: restarts, a float
// objective.
int runParallel(Gecode::FlatZinc::FlatZincSpace& fg, std::ostream& out, std::ostream& err,
                const Gecode::FlatZinc::Printer& p, const Gecode::FlatZinc::FlatZincOptions& opt,
                Gecode::Support::Timer& total);

}  // namespace fzn
}  // namespace twinsieve

#endif
