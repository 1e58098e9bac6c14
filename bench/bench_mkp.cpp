// bench_mkp.cpp - multidimensional knapsacks solved by Gecode's branch and
// bound under a time limit, four ways: the rows as Gecode linear constraints
// only; plus one twinsieve relaxation propagator per row; plus the surrogate
// row weighed by the LP duals (twinsieve::multiknapsack as it comes); plus the
// surrogate refreshed in the tree (MultiknapsackOptions::refresh); the
// surrogate with the first solution (MultiknapsackOptions::firstSolution.enabled);
// that with the cardinality branching (MultiknapsackOptions::cardinality.enabled); and
// CBC (bench/mip/cbc_model.h) when it was found at build time. Instances: the
// OR-Library's mknap1 (tests/data/mknap1.txt) and generated Chu-Beasley style
// ones (bench/gen/mknap.h). Per solve: best value at the limit, time to it,
// time to the proof of optimality (or "no"), nodes. Also the surrogate row's
// root bound against the LP bound. Every variant branches on the items in the
// same static order (decreasing profit per unit of surrogate weight), 1 first,
// after multiknapsack's own item branching (MultiknapsackOptions::branching,
// --branching; by default pseudo-costs where the node LP is posted on ten
// rows or more).
//
//   bench_mkp [--smoke] [--limit SECONDS] [--mknap1 FILE] [--part K/P]
//             [--only mknap1|generated] [--variants 012345] [--refresh STEP:COUNT] [--no-cbc]
//             [--class N:M:T:COUNT[:SEED]]... [--count-order] [--node-lp STEP] [--no-rows] [--node-rows]
//             [--lns ROUNDS:FREE:NODES] [--core LPS:SIZE:NODES[:FLIPCORE:FLIPS:FLIPNODES[:MINROWS:MAXITEMS]]] [--node-exact BUDGET] [--count K] [--trace]
//             [--lds DISCREPANCIES:NODES[:MIN:MAX]] [--count-row] [--count-surrogate]
//             [--branching ORDER]
//
// --class N:M:T:COUNT[:SEED] replaces the generated set by COUNT problems of N items,
// M rows and tightness T (repeatable), seeds SEED, SEED + 1, ... when given (those of
// mkdzn chubeasley N M T SEED), else N*100000 + M*1000 + T*100 + k; --count-order gives the cardinality
// variant its own item brancher (MultiknapsackOptions::cardinality.itemBranching);
// --node-lp STEP gives the variants from refresh on the node LP every STEP
// assignments (MultiknapsackOptions::nodeLp.step; --refresh 0:0 leaves it
// alone); --no-rows drops the per-row propagators from the surrogate variants,
// --node-rows keeps them beside the node LP (MultiknapsackOptions::nodeLp.rowPropagators);
// --lns ROUNDS:FREE:NODES sets the first solution's local search
// (MultiknapsackOptions::firstSolution.lns), --core LPS:SIZE:NODES[:FLIPCORE:FLIPS:FLIPNODES[:MINROWS:MAXITEMS]]
// its core search (firstSolution.core; MultiknapsackExperiments::coreMinRows, coreMaxItems); --node-exact BUDGET
// the node LP's exact check (MultiknapsackOptions::nodeLp.exactBudget, 0: off), --node-exact
// BUDGET:SIZE its nodeLp.exactSize too (0: every node); --lds
// DISCREPANCIES:NODES[:MIN:MAX] the first solution's limited discrepancy search
// (MultiknapsackOptions::firstSolution.lds, on every size unless the range of items
// MIN..MAX is given: MultiknapsackExperiments::ldsMinItems, ldsMaxItems; --lds 0:0 turns
// it off); --count K posts sum x = K
// in every variant (to study one count's subtree); --branching ORDER has
// multiknapsack branch on the items itself (MultiknapsackOptions::branching:
// none, auto (the default), efficiency, certain, uncertain, node-uncertain,
// node-certain, node-pseudocost) before the static order below, which then finds
// them assigned; --trace prints each solution the
// search reports (value, nodes, seconds) on the standard error; --count-row posts the
// count's row beside the node LP below K = k too (MultiknapsackExperiments::countRowWithNodeLp),
// --count-surrogate the root's surrogate row with the count branching and the node LP
// (surrogateWithCounts). The cardinality variant counts by MultiknapsackOptions::cardinality.enabled
// alone (fromRows = 0), the others never.
// --part K/P solves only the instances k with k % P == K (to spread a run
// over processes; the rows of the parts make up the full table). Prints a
// markdown table on the standard output; exits 1 when two proven optima
// differ or a proven optimum differs from the file's.
#include <gecode/int.hh>
#include <gecode/minimodel.hh>
#include <gecode/search.hh>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "bench/gen/mknap.h"
#include "gecode/branch/ordered.h"
#include "gecode/gecode.h"
#include "gecode/mkp/multiknapsack_experiments.h"
#include "gecode/mkp/surrogate.h"

#ifdef TWINSIEVE_HAVE_CBC_MODEL
#include "bench/mip/cbc_model.h"
#endif

namespace {

using namespace Gecode;
using Clock = std::chrono::steady_clock;

int refreshStep = 10, refreshCount = 3;  // --refresh STEP:COUNT, the last variant's
bool itemBranching = false;              // --count-order: the last variant's items by count
int nodeLpStep = 0;                      // --node-lp STEP: the refresh variants' node LP
long long nodeExact = twinsieve::MultiknapsackOptions().nodeLp.exactBudget;  // --node-exact BUDGET[:SIZE]
long long nodeExactSize = twinsieve::MultiknapsackOptions().nodeLp.exactSize;
bool noRows = false;                     // --no-rows: the surrogate variants without per-row propagators
bool nodeRows = false;                   // --node-rows: the per-row propagators beside the node LP too
twinsieve::MultiknapsackOptions::FirstSolution firstSearch;  // --lns ROUNDS:FREE:NODES, --lds: the first solution's searches
twinsieve::MultiknapsackExperiments experiments;             // --lds ...:MIN:MAX
int onlyCount = -1;                      // --count K: every variant with sum x = K posted
bool traceSolutions = false;             // --trace: each solution's value, nodes and seconds on stderr
twinsieve::MultiknapsackOptions::Branching::Order itemOrder =
    twinsieve::MultiknapsackOptions::Branching::Order::Auto;  // --branching ORDER

enum class Variant { Linear, Rows, Surrogate, Refresh, First, Cardinality };
const int variantCount = 6;
const char* variantName[] = {"linear", "+ per-row", "+ surrogate", "+ refresh", "+ first solution",
                             "+ cardinality"};

struct Outcome {
  long long best = -1;    // best profit found (scaled as in the problem)
  double toBest = 0;      // seconds to it
  bool proven = false;    // the search finished
  long long nodes = 0;
  long long nodesToBest = 0;  // the search's nodes when it found its best
  long long lnsNodes = 0;  // the first solution's local search, before the search
  long long first = -1;    // the first solution's profit
  double posting = 0;      // seconds to post the model, the first solution's searches with it
  double seconds = 0;
};

// Items by decreasing profit per unit of surrogate weight (the LP's pricing
// of the rows), the same order for every variant.
std::vector<int> branchingOrder(const mknap::Problem& pr) {
  return twinsieve::multiknapsackOrder(IntArgs(pr.weight.begin(), pr.weight.end()),
                                       IntArgs(pr.profit.begin(), pr.profit.end()),
                                       IntArgs(pr.capacity.begin(), pr.capacity.end()));
}

class Model : public Space {
 public:
  BoolVarArray x;
  IntVar profit;
  twinsieve::MultiknapsackStatistics first;  // filled at posting
  Model(const mknap::Problem& pr, Variant v, const std::vector<int>& order)
      : x(*this, static_cast<int>(pr.n), 0, 1) {
    long long total = 0;
    for (long long q : pr.profit) total += std::max(0LL, q);
    profit = IntVar(*this, 0, static_cast<int>(total));
    IntArgs p(pr.profit.begin(), pr.profit.end()), w(pr.weight.begin(), pr.weight.end()),
        b(pr.capacity.begin(), pr.capacity.end());
    twinsieve::MultiknapsackOptions options;
    options.model.rowPropagators = v != Variant::Linear && !(noRows && v >= Variant::Surrogate);
    options.model.surrogate = v >= Variant::Surrogate;
    options.firstSolution = firstSearch;
    options.firstSolution.enabled = v >= Variant::First;
    options.cardinality.enabled = v == Variant::Cardinality;
    options.cardinality.fromRows = 0;  // the variants as named, whatever the rows
    options.cardinality.itemBranching = options.cardinality.enabled && itemBranching;
    options.statistics = &first;
    options.branching.order = itemOrder;
    // The LPs at the nodes only from the refresh variant on, both when asked.
    options.nodeLp.step = 0;
    options.nodeLp.maxRows = 0;
    options.refresh = {0, 0};
    twinsieve::MultiknapsackExperiments knobs = experiments;
    if (v >= Variant::Refresh) {
      options.refresh = {refreshStep, refreshCount};
      options.nodeLp.step = nodeLpStep;
      options.nodeLp.exactBudget = nodeExact;
      options.nodeLp.exactSize = nodeExactSize;
      options.nodeLp.rowPropagators = nodeRows;
      knobs.refreshWithNodeLp = true;
    }
    if (onlyCount >= 0) linear(*this, x, IRT_EQ, onlyCount);
    twinsieve::multiknapsack(*this, w, p, b, x, profit, options, knobs);
    twinsieve::detail::branchInOrder(*this, x, order);
  }
  Model(Model& o) : Space(o) {
    x.update(*this, o.x);
    profit.update(*this, o.profit);
  }
  Space* copy() override { return new Model(*this); }
  void constrain(const Space& best) override {
    rel(*this, profit > static_cast<const Model&>(best).profit.val());
  }
};

Outcome solve(const mknap::Problem& pr, Variant v, const std::vector<int>& order, double limit) {
  Outcome out;
  const Clock::time_point start = Clock::now();
  Model* root = new Model(pr, v, order);
  out.lnsNodes = root->first.searchNodes();
  if (root->first.found) out.first = root->first.first;
  out.posting = std::chrono::duration<double>(Clock::now() - start).count();
  Search::Options options;
  options.threads = 1;
  Search::TimeStop* stop = new Search::TimeStop(static_cast<unsigned long>(limit * 1000));
  options.stop = stop;
  BAB<Model> engine(root, options);
  delete root;
  while (Model* s = engine.next()) {
    out.best = s->profit.val();
    out.toBest = std::chrono::duration<double>(Clock::now() - start).count();
    out.nodesToBest = static_cast<long long>(engine.statistics().node);
    if (traceSolutions) {
      // The point by the ranks of the branching order: those left out up to
      // the last rank taken.
      std::string out0;
      int last = 0;
      for (int r = 0; r < static_cast<int>(order.size()); ++r)
        if (s->x[order[static_cast<std::size_t>(r)]].val()) last = r;
      for (int r = 0; r <= last; ++r)
        if (!s->x[order[static_cast<std::size_t>(r)]].val()) out0 += " " + std::to_string(r);
      std::fprintf(stderr, "solution %lld at node %lld, %.2f s; out:%s; last in %d\n", out.best,
                   out.nodesToBest, out.toBest, out0.c_str(), last);
    }
    delete s;
  }
  out.proven = !engine.stopped();
  out.nodes = static_cast<long long>(engine.statistics().node);
  out.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  delete stop;
  return out;
}

struct Class {  // count Chu-Beasley problems of n items, m rows, tightness t
  long long n, m;
  double t;
  int count;
  long long seed;  // the first problem's seed, -1: from n, m, t
};

struct Case {
  std::string name;
  mknap::Problem pr;
  double tightness = 0;  // 0 for the file's problems
};

std::string value(long long v, long long scale) {
  if (v < 0) return "–";
  if (scale == 1) return std::to_string(v);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(v) / static_cast<double>(scale));
  return buf;
}

std::string cell(const Outcome& o, long long scale) {
  char buf[160];
  char proof[32] = "no";
  if (o.proven) std::snprintf(proof, sizeof proof, "%.2f", o.seconds);
  char lns[96] = "";
  if (o.lnsNodes > 0) std::snprintf(lns, sizeof lns, " (+%lld, first %s at %.2f)", o.lnsNodes,
                                   value(o.first, scale).c_str(), o.posting);
  std::snprintf(buf, sizeof buf, "%s | %.2f | %s | %lld%s", value(o.best, scale).c_str(), o.toBest,
                proof, o.nodes, lns);
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  bool smoke = false;
  double limit = 60;
  std::string mknap1 = TWINSIEVE_MKNAP1;
  std::string only;
  long long part = 0, parts = 1;
  // --variants: which of linear (0), per-row (1), surrogate (2), refresh (3),
  // surrogate and first solution (4), and cardinality (5)
  std::string variants = "012345";
  bool withCbc = true;
  std::vector<Class> classes;  // generated: --class, else the default set
  for (int a = 1; a < argc; ++a) {
    const std::string arg = argv[a];
    if (arg == "--smoke") smoke = true;
    else if (arg == "--limit" && a + 1 < argc) limit = std::atof(argv[++a]);
    else if (arg == "--mknap1" && a + 1 < argc) mknap1 = argv[++a];
    else if (arg == "--only" && a + 1 < argc) only = argv[++a];
    else if (arg == "--refresh" && a + 1 < argc) {
      if (std::sscanf(argv[++a], "%d:%d", &refreshStep, &refreshCount) != 2) return 2;
    } else if (arg == "--variants" && a + 1 < argc) variants = argv[++a];
    else if (arg == "--no-cbc") withCbc = false;
    else if (arg == "--count-order") itemBranching = true;
    else if (arg == "--count" && a + 1 < argc) onlyCount = std::atoi(argv[++a]);
    else if (arg == "--trace") traceSolutions = true;
    else if (arg == "--count-row") experiments.countRowWithNodeLp = true;
    else if (arg == "--count-surrogate") experiments.surrogateWithCounts = true;
    else if (arg == "--branching" && a + 1 < argc) {
      using Order = twinsieve::MultiknapsackOptions::Branching::Order;
      const std::string name = argv[++a];
      const char* names[] = {"none", "auto", "efficiency", "certain", "uncertain", "node-uncertain",
                             "node-certain", "node-pseudocost"};
      int k = 0;
      while (k < 8 && name != names[k]) ++k;
      if (k == 8) return 2;
      itemOrder = static_cast<Order>(k);
    }
    else if (arg == "--no-rows") noRows = true;
    else if (arg == "--node-rows") nodeRows = true;
    else if (arg == "--node-lp" && a + 1 < argc) nodeLpStep = std::atoi(argv[++a]);
    else if (arg == "--node-exact" && a + 1 < argc) {
      if (std::sscanf(argv[++a], "%lld:%lld", &nodeExact, &nodeExactSize) < 1) return 2;
    }
    else if (arg == "--core" && a + 1 < argc) {
      twinsieve::MultiknapsackOptions::FirstSolution::Core& c = firstSearch.core;
      const int read = std::sscanf(argv[++a], "%d:%d:%d:%d:%d:%d:%lld:%lld", &c.lps, &c.size, &c.nodes,
                                   &c.flipCore, &c.flips, &c.flipNodes, &experiments.coreMinRows,
                                   &experiments.coreMaxItems);
      if (read != 3 && read != 6 && read != 8) return 2;
    } else if (arg == "--lns" && a + 1 < argc) {
      if (std::sscanf(argv[++a], "%d:%d:%d", &firstSearch.lns.rounds, &firstSearch.lns.free,
                      &firstSearch.lns.nodes) != 3) return 2;
    } else if (arg == "--lds" && a + 1 < argc) {
      // DISCREPANCIES:NODES runs it whatever the size; MIN:MAX items appended keep a range.
      experiments.ldsMinItems = 0;
      experiments.ldsMaxItems = INT_MAX;
      if (std::sscanf(argv[++a], "%d:%d:%lld:%lld", &firstSearch.lds.discrepancies, &firstSearch.lds.nodes,
                      &experiments.ldsMinItems, &experiments.ldsMaxItems) < 2)
        return 2;
    }
    else if (arg == "--class" && a + 1 < argc) {
      Class c{};
      c.seed = -1;
      const int read = std::sscanf(argv[++a], "%lld:%lld:%lf:%d:%lld", &c.n, &c.m, &c.t, &c.count, &c.seed);
      if (read != 4 && read != 5) return 2;
      classes.push_back(c);
    }
    else if (arg == "--part" && a + 1 < argc) {
      if (std::sscanf(argv[++a], "%lld/%lld", &part, &parts) != 2 || parts < 1) return 2;
    } else {
      std::fprintf(stderr, "usage: bench_mkp [--smoke] [--limit SECONDS] [--mknap1 FILE] "
                           "[--part K/P] [--only mknap1|generated] [--variants 012345] "
                           "[--refresh STEP:COUNT] [--no-cbc] [--class N:M:T:COUNT[:SEED]]... [--count-order] "
                           "[--node-lp STEP] [--no-rows] [--node-rows] [--lns ROUNDS:FREE:NODES] [--core LPS:SIZE:NODES[:FLIPCORE:FLIPS:FLIPNODES[:MINROWS:MAXITEMS]]] [--node-exact BUDGET[:SIZE]] [--count K] "
                           "[--trace] [--lds DISCREPANCIES:NODES[:MIN:MAX]] [--count-row] [--count-surrogate]\n"
                           "         [--branching ORDER]\n");
      return 2;
    }
  }
  if (smoke) limit = std::min(limit, 1.0);

  std::vector<Case> cases;
  if (only != "generated") {
    std::ifstream file(mknap1);
    std::vector<mknap::Problem> problems;
    std::string error;
    if (!file || !mknap::readOrLibrary(file, problems, error)) {
      std::fprintf(stderr, "bench_mkp: cannot read %s %s\n", mknap1.c_str(), error.c_str());
      return 2;
    }
    for (size_t q = 0; q < problems.size() && (!smoke || q < 3); ++q)
      cases.push_back({"mknap1 #" + std::to_string(q + 1), problems[q], 0});
  }
  if (only != "mknap1") {
    if (smoke) classes = {{30, 5, 0.5, 1, -1}};
    else if (classes.empty())
      for (long long n : {100LL, 250LL})
        for (long long m : {5LL, 10LL})
          for (double t : {0.25, 0.5, 0.75}) classes.push_back({n, m, t, n == 100 && m == 5 ? 2 : 1, -1});
    for (const Class& c : classes)
      for (int k = 0; k < c.count; ++k) {
        const std::uint64_t seed = static_cast<std::uint64_t>(
            c.seed >= 0 ? c.seed + k : static_cast<long long>(c.n * 100000 + c.m * 1000 + c.t * 100 + k));
        char name[96];
        if (c.seed >= 0) std::snprintf(name, sizeof name, "cb %lld-%lld-%.2f seed %llu", c.n, c.m, c.t,
                                       static_cast<unsigned long long>(seed));
        else std::snprintf(name, sizeof name, "cb %lld-%lld-%.2f #%d", c.n, c.m, c.t, k + 1);
        cases.push_back({name, mknap::chuBeasley(c.n, c.m, c.t, seed), c.t});
      }
  }

  int status = 0;
  Outcome total[variantCount];  // over the problems: proofs' seconds, nodes, and how many proven
  int provenCount[variantCount] = {};
  int solvedCount = 0;
  std::printf("| instance | n | m | LP bound | surrogate bound gap | known | ");
  for (const char* v : variantName) std::printf("%s best | s to best | s to proof | nodes | ", v);
#ifdef TWINSIEVE_HAVE_CBC_MODEL
  std::printf("CBC best | s to proof | nodes |");
#endif
  std::printf("\n|---|---:|---:|---:|---:|---:|");
  for (int k = 0; k < variantCount; ++k) std::printf("---:|---:|---:|---:|");
#ifdef TWINSIEVE_HAVE_CBC_MODEL
  std::printf("---:|---:|---:|");
#endif
  std::printf("\n");
  std::fflush(stdout);

  for (size_t k = 0; k < cases.size(); ++k) {
    if (static_cast<long long>(k) % parts != part) continue;
    const Case& c = cases[k];
    const mknap::Problem& pr = c.pr;
    std::vector<long long> lo(pr.n, 0), hi(pr.n, 1);
    const twinsieve::SurrogateRow s = twinsieve::surrogateRow(twinsieve::Mkp(pr.profit, pr.weight, pr.capacity), twinsieve::Box{lo, hi});
    __int128 num = 0, den = 1;
    double gap = 0;
    if (!s.trivial && twinsieve::dantzigBound(pr.profit, s.weight, s.capacity, twinsieve::Box{lo, hi}, num, den))
      gap = (static_cast<double>(num) / static_cast<double>(den) - s.lpValue) / std::max(1.0, s.lpValue);
    const std::vector<int> order = branchingOrder(pr);
    Outcome o[variantCount];
    for (int v = 0; v < variantCount; ++v)
      if (variants.find(static_cast<char>('0' + v)) != std::string::npos)
        o[v] = solve(pr, static_cast<Variant>(v), order, limit);
    std::printf("| %s | %lld | %lld | %.1f | %.1e | %s | ", c.name.c_str(), pr.n, pr.m,
                s.lpValue / static_cast<double>(pr.profitScale), gap,
                value(pr.optimum, pr.profitScale).c_str());
    for (const Outcome& x : o) std::printf("%s | ", cell(x, pr.profitScale).c_str());
    ++solvedCount;
    for (int v = 0; v < variantCount; ++v) {
      provenCount[v] += o[v].proven;
      total[v].seconds += o[v].seconds;
      total[v].nodes += o[v].nodes;
      total[v].lnsNodes += o[v].lnsNodes;
    }
    long long provenValue = -1;
    for (const Outcome& x : o)
      if (x.proven) {
        if (provenValue >= 0 && x.best != provenValue) status = 1;
        if (pr.optimum >= 0 && x.best != pr.optimum) status = 1;
        provenValue = x.best;
      }
#ifdef TWINSIEVE_HAVE_CBC_MODEL
    if (!withCbc) {
      std::printf("\n");
      continue;
    }
    cbcmip::Options cbcOptions;
    cbcOptions.timeLimit = limit;
    const cbcmip::Result r = cbcmip::solve(pr, cbcOptions);
    char proof[32] = "no";
    if (r.proven) std::snprintf(proof, sizeof proof, "%.2f", r.seconds);
    std::printf("%s | %s | %lld |", value(r.feasible ? r.value : -1, pr.profitScale).c_str(), proof,
                r.nodes);
    if (r.proven && r.feasible && provenValue >= 0 && r.value != provenValue) status = 1;
    if (r.proven && r.feasible && pr.optimum >= 0 && r.value != pr.optimum) status = 1;
#endif
    std::printf("\n");
    std::fflush(stdout);
  }
  // Seconds and nodes added up over the problems (to proof where proven, to
  // the limit elsewhere), the local search's nodes in parentheses.
  std::printf("| total (%d problems) | | | | | | ", solvedCount);
  for (int v = 0; v < variantCount; ++v) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%d proven | | %.2f | %lld", provenCount[v], total[v].seconds,
                  total[v].nodes);
    std::printf("%s%s | ", buf, total[v].lnsNodes > 0 ? (" (+" + std::to_string(total[v].lnsNodes) + ")").c_str() : "");
  }
  std::printf("\n");
  if (status) std::printf("\n**Proven optima disagree.**\n");
  return status;
}
