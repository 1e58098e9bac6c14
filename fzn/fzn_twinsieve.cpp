// fzn_twinsieve.cpp - fzn-twinsieve, Gecode's FlatZinc interpreter with
// twinsieve's knapsack: the native constraint twinsieve_knapsack (the
// mznlib's knapsack global) and the propagator posted on knapsack rows found
// in plain models. Same flags and output as Gecode's fzn-gecode, plus
// -knapsack-finder and -knapsack-branching.
#include "fzn/knapsack_fzn.h"

#include <gecode/flatzinc.hh>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <memory>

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

int run(int argc, char** argv) {
  Support::Timer total;
  total.start();
  FlatZinc::FlatZincOptions opt("twinsieve/FlatZinc");
  Driver::BoolOption finder("knapsack-finder",
                            "post the knapsack propagator on <= rows over the 0/1 variables "
                            "of the objective or of a threshold row (true, default) or not (false)",
                            true);
  Driver::BoolOption itemBranching(
      "knapsack-branching",
      "without a search annotation (or with -f), branch on the knapsack's items first, "
      "highest profit per weight first (true, default) or leave the search to Gecode (false)",
      true);
  opt.add(finder);
  opt.add(itemBranching);
  opt.parse(argc, argv);
  for (int i = 1; i < argc; ++i)
    if (argv[i][0] == '-' && argv[i][1] != '\0') {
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
  twinsieve::fzn::installPosters();

  FlatZinc::Printer printer;
  Rnd rnd(static_cast<unsigned int>(opt.seed()));
  std::unique_ptr<FlatZinc::FlatZincSpace> fg;
  if (std::strcmp(filename, "-") == 0) {
    fg.reset(FlatZinc::parse(std::cin, printer, std::cerr, nullptr, rnd));
  } else {
    std::ifstream probe(filename);
    if (!probe.good()) {
      std::cerr << "Error: cannot open " << filename << std::endl;
      return EXIT_FAILURE;
    }
    probe.close();
    fg.reset(FlatZinc::parse(filename, printer, std::cerr, nullptr, rnd));
  }
  if (!fg) return EXIT_FAILURE;  // the parser has said why

  const twinsieve::fzn::KnapsackCounts counts = twinsieve::fzn::findAndPost(
      *fg, finder.value(), itemBranching.value() && (opt.free() || !hasSearch(fg->solveAnnotations())));
  fg->createBranchers(printer, fg->solveAnnotations(), opt, false, std::cerr);
  fg->shrinkArrays(printer);

  std::ofstream file;
  if (opt.output()) {
    file.open(opt.output());
    if (!file.good()) {
      std::cerr << "Error: cannot open " << opt.output() << " for output" << std::endl;
      return EXIT_FAILURE;
    }
  }
  std::ostream& out = opt.output() ? static_cast<std::ostream&>(file) : std::cout;
  if (opt.mode() == SM_STAT) twinsieve::fzn::printCounts(out, counts, finder.value());
  fg->run(out, printer, opt, total);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Gecode reports bad input (and models beyond its integer limits) by
  // exceptions; each gets its message and a non-zero exit.
  try {
    return run(argc, argv);
  } catch (FlatZinc::Error& e) {
    std::cerr << "Error: " << e.toString() << std::endl;
  } catch (Exception& e) {
    std::cerr << "Error: " << e.what() << std::endl;
  } catch (std::exception& e) {
    std::cerr << "Error: " << e.what() << std::endl;
  }
  return EXIT_FAILURE;
}
