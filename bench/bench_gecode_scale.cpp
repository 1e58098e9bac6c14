// bench_gecode_scale.cpp - one large single knapsack, solved by one of three
// routes, for bench/run_scale (which runs them side by side with the
// MiniZinc routes and measures memory with /usr/bin/time):
//
//   bench_gecode_scale api CLASS N SEED LIMIT   the C++ API: twinsieve::knapsack,
//                                               knapsackRootSolution, branch and bound
//   bench_gecode_scale cbc CLASS N SEED LIMIT   CBC as its own command solves it
//   bench_gecode_scale dp CLASS N SEED          dynamic programming over the capacity
//
// Each prints one line: "proven|limit SECONDS VALUE NODES" (dp: "proven
// SECONDS VALUE 0"). The instance is kpgen's (range 1000, capacity half the
// weights).
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include <gecode/int.hh>
#include <gecode/minimodel.hh>
#include <gecode/search.hh>

#include "bench/gen/generator.h"
#include "gecode/gecode.h"
#ifdef TWINSIEVE_HAVE_CBC
#include "bench/mip/cbc_model.h"
#endif

namespace {

using namespace Gecode;

class Model : public IntMaximizeSpace {
 public:
  explicit Model(const kpgen::Instance& inst)
      : x(*this, static_cast<int>(inst.size()), 0, 1),
        load(*this, 0, static_cast<int>(inst.capacity)), profit(*this, 0, Int::Limits::max) {
    IntArgs w(x.size()), p(x.size());
    for (int i = 0; i < x.size(); ++i) {
      w[i] = static_cast<int>(inst.weights[static_cast<std::size_t>(i)]);
      p[i] = static_cast<int>(inst.profits[static_cast<std::size_t>(i)]);
    }
    twinsieve::knapsack(*this, w, p, x, load, profit);
    heuristic = twinsieve::knapsackRootSolution(*this, w, p, x, load, profit).seconds;
    branch(*this, x, BOOL_VAR_NONE(), BOOL_VAL_MAX());
  }
  Model(Model& other) : IntMaximizeSpace(other), heuristic(other.heuristic) {
    x.update(*this, other.x);
    load.update(*this, other.load);
    profit.update(*this, other.profit);
  }
  Space* copy() override { return new Model(*this); }
  IntVar cost() const override { return profit; }
  BoolVarArray x;
  IntVar load, profit;
  double heuristic = 0;
};

int usage() {
  std::cerr << "usage: bench_gecode_scale api|cbc CLASS N SEED LIMIT | dp CLASS N SEED\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) return usage();
  const std::string mode = argv[1];
  kpgen::Recipe recipe;
  if (!kpgen::parseClassName(argv[2], recipe.kind)) return usage();
  recipe.n = std::atoll(argv[3]);
  recipe.seed = static_cast<std::uint64_t>(std::atoll(argv[4]));
  const double limit = argc > 5 ? std::atof(argv[5]) : 60.0;
  const kpgen::Instance inst = kpgen::generate(recipe);
  const auto start = std::chrono::steady_clock::now();
  auto seconds = [&]() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };

  if (mode == "api") {
    Model* root = new Model(inst);
    Search::Options o;
    // As fzn-twinsieve does: a commit distance near twice the root of n.
    long long r = 0;
    while ((r + 1) * (r + 1) <= recipe.n) ++r;
    o.c_d = static_cast<unsigned int>(std::max(8LL, 2 * r));
    o.stop = Search::Stop::time(static_cast<unsigned long int>(limit * 1000));
    BAB<Model> engine(root, o);
    delete root;
    long long best = -1;
    while (Model* s = engine.next()) {
      best = s->profit.val();
      delete s;
    }
    std::cout << (engine.stopped() ? "limit " : "proven ") << seconds() << " " << best << " "
              << engine.statistics().node << "\n";
    return 0;
  }
  if (mode == "cbc") {
#ifdef TWINSIEVE_HAVE_CBC
    cbcmip::Options o;
    o.timeLimit = limit;
    const cbcmip::Result r = cbcmip::solve(inst, o);
    std::cout << (r.proven ? "proven " : "limit ") << r.seconds << " "
              << (r.feasible ? r.value : -1) << " " << r.nodes << "\n";
    return 0;
#else
    std::cerr << "bench_gecode_scale: built without CBC\n";
    return 1;
#endif
  }
  if (mode == "dp") {
    const long long c = inst.capacity;
    std::vector<long long> best(static_cast<std::size_t>(std::max(0LL, c) + 1), 0);
    for (std::size_t i = 0; i < inst.weights.size(); ++i)
      for (long long k = c; k >= inst.weights[i]; --k)
        best[static_cast<std::size_t>(k)] =
            std::max(best[static_cast<std::size_t>(k)],
                     best[static_cast<std::size_t>(k - inst.weights[i])] + inst.profits[i]);
    std::cout << "proven " << seconds() << " " << best[static_cast<std::size_t>(c)] << " 0\n";
    return 0;
  }
  return usage();
}
