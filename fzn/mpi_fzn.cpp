// mpi_fzn.cpp - fzn-twinsieve's -mpi over twinsieve's search across MPI
// ranks: the limits of Gecode's FlatZinc options, solutions printed by rank
// 0 as they arrive, the end of search and the statistics in fzn-gecode's
// format, a run ended early or by an MPI error named on the error stream.
#include "fzn/mpi_fzn.h"

#include "mpi/mpi_search.h"

#include <cstdlib>
#include <iostream>

using namespace Gecode;

namespace twinsieve {
namespace fzn {

MpiSession::MpiSession(bool on, int& argc, char**& argv) : on_(on) {
  if (!on_) return;
  MPI_Init(&argc, &argv);
  MPI_Comm_rank(MPI_COMM_WORLD, &rank_);
  if (rank_ != 0) cout_ = std::cout.rdbuf(&nowhere_);
}

MpiSession::~MpiSession() {
  if (!on_) return;
  if (cout_) std::cout.rdbuf(cout_);
  MPI_Finalize();
}

int runMpi(FlatZinc::FlatZincSpace& fg, std::ostream& out, std::ostream& err,
           const FlatZinc::Printer& p, const FlatZinc::FlatZincOptions& opt,
           Support::Timer& total, const SearchBudget& budget) {
  const FlatZinc::FlatZincSpace::Meth method = fg.method();
  int rank = 0;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  // Every rank refuses alike: each has read the same model and flags.
  if (opt.restart() != RM_NONE || (method != FlatZinc::FlatZincSpace::SAT && !fg.optVarIsInt())) {
    if (rank == 0)
      err << "Error: -mpi runs neither restarts (-restart) nor a float objective" << std::endl;
    return EXIT_FAILURE;
  }
  // Threads inside a rank are not searched with: more ranks take their place.
  if (rank == 0 && parallelThreads(opt) > 1)
    err << "Warning: -mpi searches on one thread per rank; -p " << parallelThreads(opt)
        << " is not used (start more ranks: mpirun -n N)" << std::endl;
  const double initTime = total.stop();
  Support::Timer solveTimer;
  solveTimer.start();
  unsigned long long propagators = 0;
  if (fg.status() != SS_FAILED) propagators = PropagatorGroup::all.size(fg);

  MpiOptions mo;
  mo.c_d = opt.c_d();
  mo.a_d = opt.a_d();
  mo.timeLimitMs = budget.timeLimitMs;
  mo.nodeLimit = opt.node();
  mo.failLimit = opt.fail();
  mo.stop = budget.stop;
  int solutions = opt.solutions();
  if (solutions == -1) solutions = method == FlatZinc::FlatZincSpace::SAT ? 1 : 0;
  mo.solutionLimit = static_cast<unsigned long long>(solutions);
  const bool printAll = method == FlatZinc::FlatZincSpace::SAT || opt.allSolutions() || solutions != 0;

  SolutionOutput output(out, p, printAll);
  const auto onSolution = [&output](const Space& s) { output(s); };
  MpiResult r;
  try {
    if (method == FlatZinc::FlatZincSpace::SAT) {
      r = mpiDFS(fg, onSolution, mo);
    } else {
      const int optVar = fg.optVar();
      r = mpiBAB(
          fg, [optVar](Space& s) { return static_cast<FlatZinc::FlatZincSpace&>(s).iv[optVar]; },
          method == FlatZinc::FlatZincSpace::MAX, onSolution, mo);
    }
  } catch (const Exception& e) {
    // MPI's, or Gecode's on some rank: every rank ends (mpi/ sees to that).
    output.printKept();
    err << "Error: " << e.what() << " (rank " << rank << "); the search is not complete"
        << std::endl;
    return EXIT_FAILURE;
  }
  if (rank != 0) return r.end == ParallelEnd::Stopped ? EXIT_FAILURE : EXIT_SUCCESS;
  output.close(r.complete());
  if (opt.mode() == SM_STAT)
    printStatistics(out, fg,
                    SearchStatistics{initTime, solveTimer.stop(), r.solutions, propagators,
                                     r.statistics, r.end,
                                     {{"Ranks", static_cast<unsigned long long>(r.ranks)},
                                      {"Subproblems", r.subproblems}}});
  if (r.end == ParallelEnd::Stopped) {
    out << std::flush;
    err << "Error: the search over MPI was ended early (a signal: interrupted, or mpirun "
           "ending the ranks after one of them died); the search is not complete"
        << std::endl;
    return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}

}  // namespace fzn
}  // namespace twinsieve
