// mpi_fzn.h - fzn-twinsieve's -mpi: the FlatZinc model searched by every
// rank mpirun starts (twinsieve's search across MPI ranks, mpi/), with
// fzn-gecode's output from rank 0 alone. Built when the MPI module is.
// Host-module code: Gecode's types and conventions.
#ifndef TWINSIEVE_FZN_MPI_FZN_H
#define TWINSIEVE_FZN_MPI_FZN_H

#include "fzn/parallel_fzn.h"

#include <gecode/flatzinc.hh>

#include <ostream>
#include <streambuf>

namespace twinsieve {
namespace fzn {

// MPI for the life of the process when on: initialised at construction,
// finalised at destruction; the standard output of every rank but rank 0
// goes nowhere, so that one rank prints.
class MpiSession {
 public:
  MpiSession(bool on, int& argc, char**& argv);
  ~MpiSession();
  MpiSession(const MpiSession&) = delete;
  MpiSession& operator=(const MpiSession&) = delete;
  bool on() const { return on_; }
  int rank() const { return rank_; }

 private:
  struct Nowhere : std::streambuf {
    int overflow(int c) override { return traits_type::not_eof(c); }
  };
  bool on_;
  int rank_ = 0;
  Nowhere nowhere_;
  std::streambuf* cout_ = nullptr;
};

// As runParallel, over every rank: solutions printed as rank 0 receives
// them (with -a, -n or in a satisfaction model; else the last at the end),
// "==========" only after a complete search. A run that ends early from
// outside (a signal: mpirun sends one when a rank dies) or on an MPI error
// prints the best solution known and an error, and returns non-zero.
int runMpi(Gecode::FlatZinc::FlatZincSpace& fg, std::ostream& out, std::ostream& err,
           const Gecode::FlatZinc::Printer& p, const Gecode::FlatZinc::FlatZincOptions& opt,
           Gecode::Support::Timer& total, const SearchBudget& budget);

}  // namespace fzn
}  // namespace twinsieve

#endif
