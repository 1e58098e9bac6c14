// fzn_twinsieve.cpp - fzn-twinsieve, Gecode's FlatZinc interpreter with
// twinsieve's knapsack: the native constraint twinsieve_knapsack (the
// mznlib's knapsack global) and the propagator posted on knapsack rows found
// in plain models. Same flags and output as Gecode's fzn-gecode, plus
// -knapsack-finder, -knapsack-branching, -knapsack-root,
// -knapsack-replace-rows, -knapsack-node-lp and -knapsack-cardinality, and a
// commit distance (-c-d) from the model's size unless given. -t counts from
// the start of the process, the finder's pre-proof searches included, and
// SIGTERM ends the search as SIGINT does (the best solution printed), with
// or without -p. With -mpi (under mpirun), every rank searches
// (fzn/mpi_fzn.cpp) and rank 0 prints.
#include "fzn/parallel_fzn.h"
#include "fzn/posting.h"
#include "fzn/recording.h"
#include "fzn/report.h"
#ifdef TWINSIEVE_HAVE_MPI
#include "fzn/mpi_fzn.h"
#endif

#include <gecode/flatzinc.hh>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <memory>
#include <new>
#include <string>

using namespace Gecode;

// LeakSanitizer (asan preset): Gecode's FlatZinc interpreter leaves the
// branchers' and the search engine's small objects and some of its parser's
// nodes to the process exit. Those stacks end inside Gecode's libraries,
// which are built without frame pointers; nothing else of ours is suppressed.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:Gecode::branch\n"
         "leak:Gecode::FlatZinc::FlatZincSpace::runMeta\n"
         "leak:Gecode::FlatZinc::FlatZincSpace::runEngine\n"
         "leak:libgecodeflatzinc.so\n";
}

namespace {

// Whether the solve item names a search (int_search, seq_search, ...): then
// the model's own search order stands.
bool hasSearch(FlatZinc::AST::Array* annotations) {
  if (!annotations) return false;
  for (FlatZinc::AST::Node* a : annotations->a) {
    if (a->isCall("seq_search") || a->isCall("int_search") || a->isCall("bool_search") ||
        a->isCall("set_search") || a->isCall("float_search") || a->isCall("int_default_search") ||
        a->isCall("bool_default_search") || a->isCall("warm_start_array") || a->isCall("warm_start"))
      return true;
    if (a->isArray()) return true;  // a list of searches
  }
  return false;
}

// Gecode's FlatZinc options, with the commit distance and the search's time
// limit settable after parsing.
class Options : public FlatZinc::FlatZincOptions {
 public:
  explicit Options(const char* name) : FlatZinc::FlatZincOptions(name) {}
  void commitDistance(unsigned int d) { _c_d.value(d); }
  void searchTime(unsigned int ms) { _time.value(ms); }
};

// Set by SIGINT or SIGTERM (MiniZinc ends a solver with either): the
// pre-proof searches and the search stop, and the best solution known is
// printed, as Gecode's runner does on SIGINT.
// Read by the search's threads too: a lock-free atomic, which a handler may set.
std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler sets it");

extern "C" void onSignal(int sig) {
  interrupted.store(true);
  std::signal(sig, SIG_DFL);  // a second one ends the process, as under Gecode's handler
  // Gecode's sequential search catches SIGINT with its own handler while it
  // runs: SIGTERM reaches it as a SIGINT.
  if (sig == SIGTERM) {
    struct sigaction now;
    if (sigaction(SIGINT, nullptr, &now) == 0 && now.sa_handler != SIG_DFL &&
        now.sa_handler != SIG_IGN && now.sa_handler != onSignal)
      raise(SIGINT);
  }
}

// Gecode's runner catches SIGINT even when it was inherited ignored; so do we.
void catchSignals() {
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
}

// A value our own flags do not take: the flag, what it expects and a
// non-zero exit with MiniZinc's error closing. Gecode's option parser
// would read a bad Boolean value as the file name (and then a later flag as
// unknown), and an integer through atoi.
bool badFlagValue(int argc, char** argv) {
  static const char* const booleans[] = {"knapsack-finder", "knapsack-branching", "knapsack-root",
                                         "knapsack-replace-rows"};
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (a[0] != '-') continue;
    a += a[1] == '-' ? 2 : 1;
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    std::string why;
    for (const char* b : booleans)
      if (std::strcmp(a, b) == 0 && value && i + 2 < argc && value[0] != '-' &&
          std::strcmp(value, "true") != 0 && std::strcmp(value, "false") != 0 &&
          std::strcmp(value, "1") != 0 && std::strcmp(value, "0") != 0)
        why = "true or false";
    if (std::strcmp(a, "knapsack-node-lp") == 0) {
      char* end = nullptr;
      errno = 0;
      const long v = value ? std::strtol(value, &end, 10) : 0;
      if (!value || end == value || *end != '\0' || errno != 0 || v < -1 || v > INT_MAX)
        why = "an integer: -1 (the finder's choice), 0 (a few depths) or a step of at least 1";
    }
    if (std::strcmp(a, "knapsack-cardinality") == 0 &&
        (!value || (std::strcmp(value, "auto") != 0 && std::strcmp(value, "true") != 0 &&
                    std::strcmp(value, "false") != 0)))
      why = "auto, true or false";
    if (why.empty()) continue;
    std::cout << "=====ERROR=====" << std::endl;
    std::cerr << "Error: " << argv[i] << " expects " << why << ", not "
              << (value ? std::string("\"") + value + "\"" : std::string("nothing")) << std::endl;
    return true;
  }
  return false;
}

// The least a search under -t gets, and the grace of one that has nothing
// left to find the first solution in.
constexpr double kLeastSearchMs = 50;
constexpr unsigned long long kGraceMs = 500;

bool given(int argc, char** argv, const char* flag) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (a[0] == '-' && a[1] == '-') ++a;
    if (std::strcmp(a, flag) == 0) return true;
  }
  return false;
}

// A clone copies every variable, and a dive keeps one clone per commit
// distance of its depth: with a distance near twice the square root of the
// variable count (the depth of a dive over them is at most that count), a
// deep dive keeps O(n sqrt(n)) rather than O(n^2 / 8) and recomputes at most
// that distance per node. Small models keep Gecode's distance.
unsigned int commitDistanceFor(const FlatZinc::FlatZincSpace& fg, unsigned int gecodeDefault) {
  const long long vars = static_cast<long long>(fg.iv.size()) + fg.bv.size();
  long long root = 0;
  while ((root + 1) * (root + 1) <= vars) ++root;
  return static_cast<unsigned int>(std::max<long long>(gecodeDefault, 2 * root));
}

// -mpi in -help's list: the flag itself is taken out of argv before the
// options are parsed (MPI_Init must see the command line first).
class MpiFlag : public Driver::BaseOption {
 public:
  MpiFlag()
      : BaseOption("mpi",
                   "search across the processes mpirun starts (mpirun -n N fzn-twinsieve -mpi "
                   "model.fzn); rank 0 prints; -t, -n, -node and -fail hold for the whole run") {}
  int parse(int, char*[]) override { return 0; }
  void help() override {
#ifdef TWINSIEVE_HAVE_MPI
    std::cerr << '\t' << iopt << " (under mpirun) default: off" << std::endl;
#else
    std::cerr << '\t' << iopt << " (not in this build: no MPI)" << std::endl;
#endif
    std::cerr << "\t\t" << exp << std::endl;
  }
};

// Whether flag (or its -- form) is in argv; taken out of it.
bool take(int& argc, char** argv, const char* flag) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (a[0] == '-' && a[1] == '-') ++a;
    if (std::strcmp(a, flag) != 0) continue;
    for (int j = i; j + 1 <= argc; ++j) argv[j] = argv[j + 1];
    --argc;
    return true;
  }
  return false;
}

int run(int argc, char** argv) {
  Support::Timer total;
  total.start();
  const bool mpi = take(argc, argv, "-mpi");
#ifdef TWINSIEVE_HAVE_MPI
  twinsieve::fzn::MpiSession session(mpi, argc, argv);
  const int mpiRank = session.rank();  // only rank 0 writes the -o file
#else
  const int mpiRank = 0;
  if (mpi) {
    std::cout << "=====ERROR=====" << std::endl;
    std::cerr << "Error: -mpi: this fzn-twinsieve was built without MPI (apt-get install "
                 "libopenmpi-dev openmpi-bin, then build it again)"
              << std::endl;
    return EXIT_FAILURE;
  }
#endif
  Options opt("twinsieve/FlatZinc");
  const bool commitDistanceGiven = given(argc, argv, "-c-d");
  Driver::BoolOption finder("knapsack-finder",
                            "post the knapsack propagator on <= rows over the 0/1 variables "
                            "of the objective or of a threshold row (true, default) or not (false)",
                            true);
  Driver::BoolOption itemBranching(
      "knapsack-branching",
      "without a search annotation (or with -f), branch on the knapsack's items first, "
      "highest profit per weight first (true, default) or leave the search to Gecode (false)",
      true);
  Driver::BoolOption rootSolution(
      "knapsack-root",
      "in an optimisation model whose objective is one knapsack's profit, try the knapsack "
      "heuristic's solution first and search only for better ones once it holds (true, "
      "default) or not (false)",
      true);
  opt.add(finder);
  opt.add(itemBranching);
  Driver::BoolOption replaceRows(
      "knapsack-replace-rows",
      "post the finder's single row and the objective's definition as the knapsack "
      "propagator alone (true, default) or as Gecode's linear too (false)",
      true);
  Driver::IntOption nodeLp(
      "knapsack-node-lp",
      "in a model with several knapsack rows: solve the LP again at the nodes each time "
      "that many more items are assigned (0: at a few depths only; -1, default: the finder "
      "chooses by the number of rows)",
      -1);
  Driver::StringOption cardinality(
      "knapsack-cardinality",
      "in an optimisation model with several knapsack rows: branch on the number of items "
      "taken first, each count with its own LP (true) or not (false; auto, default: "
      "the finder's choice: on with ten rows or more)",
      -1);
  cardinality.add(-1, "auto");
  cardinality.add(1, "true");
  cardinality.add(0, "false");
  opt.add(rootSolution);
  opt.add(replaceRows);
  opt.add(nodeLp);
  opt.add(cardinality);
  MpiFlag mpiFlag;
  opt.add(mpiFlag);
  if (badFlagValue(argc, argv)) return EXIT_FAILURE;
  opt.parse(argc, argv);
  for (int i = 1; i < argc; ++i)
    if (argv[i][0] == '-' && argv[i][1] != '\0') {
      std::cout << "=====ERROR=====" << std::endl;
      std::cerr << "Error: unknown option " << argv[i] << " (" << argv[0]
                << " -help lists the options)" << std::endl;
      return EXIT_FAILURE;
    }
  if (argc != 2) {
    std::cerr << "Usage: " << argv[0] << " [options] <file>" << std::endl
              << "       " << argv[0] << " -help for more information" << std::endl;
    return EXIT_FAILURE;
  }
  const char* filename = argv[1];
  opt.name(filename);
  if (opt.interrupt()) catchSignals();
  // -t counts from the start of the process: parsing, the finder and its
  // pre-proof searches spend from it. Those searches stop a reserve short of
  // the limit, which the search's first dive (to their solution) needs.
  const double limit = opt.time();
  const double reserve = std::min(1000.0, limit / 10);
  twinsieve::fzn::FinderOptions finderOptions;
  finderOptions.enabled = finder.value();
  finderOptions.root = rootSolution.value();
  finderOptions.replace = replaceRows.value();
  finderOptions.deferRows = replaceRows.value();
  finderOptions.nodeLp = nodeLp.value();
  finderOptions.cardinality = cardinality.value();
  // Over MPI every rank must build the same model: no time cuts them short.
  finderOptions.preProofHalt = [&total, limit, reserve, mpi] {
    return interrupted.load() || (!mpi && limit != 0 && total.stop() >= limit - reserve);
  };

  FlatZinc::Printer printer;
  Rnd rnd(static_cast<unsigned int>(opt.seed()));
  // The parser fills this space, or leaves it to us when it fails.
  std::unique_ptr<twinsieve::fzn::RecordingSpace> fg(
      new twinsieve::fzn::RecordingSpace(rnd, finderOptions.deferRows));
  FlatZinc::FlatZincSpace* parsed = nullptr;
  if (std::strcmp(filename, "-") == 0) {
    parsed = FlatZinc::parse(std::cin, printer, std::cerr, fg.get(), rnd);
  } else {
    std::ifstream probe(filename);
    if (!probe.good()) {
      std::cerr << "Error: cannot open " << filename << std::endl;
      return EXIT_FAILURE;
    }
    probe.close();
    parsed = FlatZinc::parse(filename, printer, std::cerr, fg.get(), rnd);
  }
  if (!parsed) return EXIT_FAILURE;  // the parser has said why

  finderOptions.branching =
      itemBranching.value() && (opt.free() || !hasSearch(fg->solveAnnotations()));
  const twinsieve::fzn::KnapsackCounts counts = twinsieve::fzn::findAndPost(*fg, finderOptions);
  if (!commitDistanceGiven) opt.commitDistance(commitDistanceFor(*fg, opt.c_d()));
  fg->createBranchers(printer, fg->solveAnnotations(), opt, false, std::cerr);
  fg->shrinkArrays(printer);

  std::ofstream file;
  if (opt.output() && mpiRank == 0) {
    file.open(opt.output());
    if (!file.good()) {
      std::cerr << "Error: cannot open " << opt.output() << " for output" << std::endl;
      return EXIT_FAILURE;
    }
  }
  std::ostream& out = opt.output() ? static_cast<std::ostream&>(file) : std::cout;
  if (opt.mode() == SM_STAT) twinsieve::fzn::printCounts(out, counts, finder.value());
  twinsieve::fzn::SearchBudget budget;
  budget.stop = [] { return interrupted.load(std::memory_order_relaxed); };
  if (limit != 0) budget.timeLimitMs = static_cast<unsigned long long>(std::max(1.0, limit - total.stop()));
#ifdef TWINSIEVE_HAVE_MPI
  if (mpi) return twinsieve::fzn::runMpi(*fg, out, std::cerr, printer, opt, total, budget);
#endif
  // Nothing left for the search (or a signal came before it): the first
  // solution only, which is often the pre-proof searches' point, within a
  // short grace.
  int status = 0;
  if (interrupted.load() || (limit != 0 && total.stop() >= limit - kLeastSearchMs)) {
    budget.firstOnly = true;
    budget.timeLimitMs = kGraceMs;
    status = twinsieve::fzn::runParallel(*fg, out, std::cerr, printer, opt, total, budget);
  } else if (twinsieve::fzn::parallelThreads(opt) > 1) {
    // Gecode's own parallel engines can end early with part of the tree unexplored.
    status = twinsieve::fzn::runParallel(*fg, out, std::cerr, printer, opt, total, budget);
  } else {
    opt.searchTime(static_cast<unsigned int>(budget.timeLimitMs));
    fg->run(out, printer, opt, total);
  }
  // The exact tier's counts are the search's: they follow its statistics.
  if (opt.mode() == SM_STAT) twinsieve::fzn::printExactTier(out);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // Gecode reports bad input (and models beyond its integer limits) by
  // exceptions; each gets its message and a non-zero exit.
  // Running out of memory ends the same way, after the solutions printed so
  // far (they are flushed as printed), and names memory for the user.
  try {
    return run(argc, argv);
  } catch (MemoryExhausted& e) {
    std::cout.flush();
    std::cerr << "Error: out of memory (" << e.what()
              << "); try a larger commit distance (-c-d) or less memory use elsewhere"
              << std::endl;
  } catch (std::bad_alloc&) {
    std::cout.flush();
    std::cerr << "Error: out of memory" << std::endl;
  } catch (FlatZinc::Error& e) {
    std::cerr << "Error: " << e.toString() << std::endl;
  } catch (Exception& e) {
    std::cerr << "Error: " << e.what() << std::endl;
  } catch (std::exception& e) {
    std::cerr << "Error: " << e.what() << std::endl;
  }
  return EXIT_FAILURE;
}
