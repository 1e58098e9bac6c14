// bench_search.cpp - the whole search against a CP solver's linear model:
// each instance is solved to optimality by our depth-first branch and bound
// (Solver, with the Twinsieve propagator at every node) and by Gecode (0/1
// variables, one linear weight constraint, the profit as objective, branch and
// bound), once with our branching rule (a random free variable, value 0
// first) and once with Gecode's best plain rule (variables by decreasing
// efficiency, the relaxation's preferred value first). Optima must agree with
// each other and with a dynamic-programming oracle; nodes and times are
// compared as medians and as medians of per-instance ratios, under a time
// limit per solve.
//
// Our solver has no stop of its own, so each of its solves runs in a child
// process that reports its node count when the time limit's alarm rings.
// Without Gecode at build time only our solver runs.
//
//   bench_search [--smoke] [--limit SECONDS] [--instances K]
//
// Prints markdown tables on the standard output; exits 1 when optima differ.
#include <poll.h>
#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/gen/generator.h"
#include "solver/solver.h"

#ifdef TWINSIEVE_HAVE_GECODE
#include <gecode/int.hh>
#include <gecode/minimodel.hh>
#include <gecode/search.hh>

// Gecode 6.2 never frees the 24-byte state of a Gecode::Rnd, even in a
// minimal program; the sanitizer builds are told so instead of failing on it.
extern "C" const char* __lsan_default_suppressions() { return "leak:Gecode::Rnd::Rnd\n"; }
#endif

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Outcome {
  bool solved = false;     // finished within the limit
  long long optimum = -1;  // best profit found (the optimum when solved)
  long long nodes = 0;     // at the end, or when stopped
  double seconds = 0;
};

// --- oracle ------------------------------------------------------------------
// Dynamic programming over the capacity after complementing the items of
// negative weight (y = 1 - x), so that every weight is >= 0; items of
// non-positive normalised profit are never worth taking.
long long dynamicOptimum(const kpgen::Instance& inst) {
  long long cap = inst.capacity, base = 0;
  for (long long i = 0; i < inst.size(); ++i)
    if (inst.weights[i] < 0) cap -= inst.weights[i], base += inst.profits[i];
  if (cap < 0) return -1;  // no feasible choice (not drawn by these classes)
  std::vector<long long> best(cap + 1, 0);
  for (long long i = 0; i < inst.size(); ++i) {
    const bool flip = inst.weights[i] < 0;
    const long long w = flip ? -inst.weights[i] : inst.weights[i];
    const long long p = flip ? -inst.profits[i] : inst.profits[i];
    if (p <= 0) continue;
    for (long long c = cap; c >= w; --c) best[c] = std::max(best[c], best[c - w] + p);
  }
  return base + best[cap];
}

// --- ours, in a child process -------------------------------------------------
struct ChildReport {
  int finished;  // 1: search returned, 0: stopped by the alarm
  long long optimum;
  long long nodes;
  double seconds;
};

Solver* volatile runningSolver = nullptr;
int reportFd = -1;
double reportLimit = 0;

void onAlarm(int) {
  ChildReport r{0, -1, 0, reportLimit};
  Solver* s = runningSolver;
  if (s) r.nodes = s->nodesExplored, r.optimum = s->bestProfit;
  ssize_t ignored = write(reportFd, &r, sizeof r);
  (void)ignored;
  _exit(0);
}

Outcome solveOurs(const kpgen::Instance& inst, unsigned int seed, double limit) {
  Outcome out;
  int fds[2];
  if (pipe(fds) != 0) {
    std::perror("pipe");
    std::exit(2);
  }
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid < 0) {
    std::perror("fork");
    std::exit(2);
  }
  if (pid == 0) {
    close(fds[0]);
    reportFd = fds[1];
    reportLimit = limit;
    signal(SIGALRM, onAlarm);
    itimerval timer{};
    timer.it_value.tv_sec = static_cast<time_t>(limit);
    timer.it_value.tv_usec = static_cast<suseconds_t>((limit - std::floor(limit)) * 1e6);
    const Clock::time_point start = Clock::now();
    setitimer(ITIMER_REAL, &timer, nullptr);
    Solver* solver = new Solver(inst.size(), inst.weights.data(), inst.profits.data(),
                                inst.capacity, seed);
    runningSolver = solver;
    solver->search();
    ChildReport r{1, solver->bestProfit, solver->nodesExplored, secondsSince(start)};
    itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    ssize_t ignored = write(fds[1], &r, sizeof r);
    (void)ignored;
    _exit(0);
  }
  close(fds[1]);
  ChildReport r{0, -1, 0, limit};
  pollfd waitFor{fds[0], POLLIN, 0};
  // The child stops itself at the limit; the margin only guards against a
  // child that cannot.
  const int ready = poll(&waitFor, 1, static_cast<int>((limit + 10.0) * 1000));
  bool got = false;
  if (ready > 0) got = read(fds[0], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
  if (!got) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  close(fds[0]);
  if (!got) {
    std::fprintf(stderr, "bench_search: our solver's child ended without a report (status %d)\n",
                 status);
    r = ChildReport{0, -1, 0, limit};
  }
  out.solved = r.finished == 1;
  out.optimum = r.optimum;
  out.nodes = r.nodes;
  out.seconds = r.seconds;
  return out;
}

// --- Gecode -------------------------------------------------------------------
enum class Rule { Random, Efficiency };

#ifdef TWINSIEVE_HAVE_GECODE
// Gecode's models are spaces derived from its Space classes; this adapter is
// the one place in the project where a base class is unavoidable.
class KnapsackModel : public Gecode::IntMaximizeSpace {
 public:
  KnapsackModel(const kpgen::Instance& inst, Rule rule, unsigned int seed)
      : x(*this, static_cast<int>(inst.size()), 0, 1),
        profit(*this, Gecode::Int::Limits::min, Gecode::Int::Limits::max) {
    const int n = static_cast<int>(inst.size());
    Gecode::IntArgs w(n), p(n);
    for (int i = 0; i < n; ++i) {
      w[i] = static_cast<int>(inst.weights[i]);
      p[i] = static_cast<int>(inst.profits[i]);
    }
    Gecode::linear(*this, w, x, Gecode::IRT_LQ, static_cast<int>(inst.capacity));
    Gecode::linear(*this, p, x, Gecode::IRT_EQ, profit);
    if (rule == Rule::Random) {
      Gecode::branch(*this, x, Gecode::BOOL_VAR_RND(Gecode::Rnd(seed)), Gecode::BOOL_VAL_MIN());
      return;
    }
    // Decreasing efficiency of the normalised items (y = 1 - x for negative
    // weights), each tried first at the value the relaxation prefers: y = 1
    // for the items of positive normalised profit, y = 0 for the others,
    // which come last. A literal that is to be tried at x = 0 first is
    // branched on as its negation, value 1 first.
    struct Key {
      int item;
      long long w, p;  // normalised
    };
    std::vector<Key> keys;
    for (int i = 0; i < n; ++i) {
      const bool flip = inst.weights[i] < 0;
      keys.push_back({i, flip ? -inst.weights[i] : inst.weights[i],
                      flip ? -inst.profits[i] : inst.profits[i]});
    }
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
      const bool pa = a.p > 0, pb = b.p > 0;
      if (pa != pb) return pa;
      if (!pa) return false;
      return a.p * b.w > b.p * a.w;  // a.p/a.w > b.p/b.w, weights >= 0
    });
    Gecode::BoolVarArgs literals;
    for (const Key& k : keys) {
      const bool flip = inst.weights[k.item] < 0;
      const bool preferOne = k.p > 0;
      // x first at 1 when preferOne and not flipped, or not preferOne and flipped.
      if (preferOne != flip) {
        literals << x[k.item];
      } else {
        Gecode::BoolVar negated(*this, 0, 1);
        Gecode::rel(*this, negated, Gecode::IRT_NQ, x[k.item]);
        literals << negated;
      }
    }
    Gecode::branch(*this, literals, Gecode::BOOL_VAR_NONE(), Gecode::BOOL_VAL_MAX());
  }

  KnapsackModel(KnapsackModel& other) : Gecode::IntMaximizeSpace(other) {
    x.update(*this, other.x);
    profit.update(*this, other.profit);
  }

  Gecode::Space* copy() override { return new KnapsackModel(*this); }
  Gecode::IntVar cost() const override { return profit; }
  long long value() const { return profit.val(); }

 private:
  Gecode::BoolVarArray x;
  Gecode::IntVar profit;
};

Outcome solveGecode(const kpgen::Instance& inst, Rule rule, unsigned int seed, double limit) {
  Outcome out;
  const Clock::time_point start = Clock::now();
  KnapsackModel* root = new KnapsackModel(inst, rule, seed);
  Gecode::Search::Options options;
  options.threads = 1;
  Gecode::Search::TimeStop* stop =
      new Gecode::Search::TimeStop(static_cast<unsigned long int>(limit * 1000));
  options.stop = stop;
  {
    Gecode::BAB<KnapsackModel> engine(root, options);
    delete root;
    while (KnapsackModel* s = engine.next()) {
      out.optimum = s->value();
      delete s;
    }
    out.solved = !engine.stopped();
    out.nodes = static_cast<long long>(engine.statistics().node);
  }
  out.seconds = secondsSince(start);
  delete stop;
  return out;
}
#endif

// --- the groups of instances and their tables ------------------------------------
struct Group {
  kpgen::InstanceClass kind;
  long long n;  // 0 for the knapsolve class (it draws its own)
  std::vector<kpgen::Instance> instances;
  std::vector<Outcome> ours, gecodeRandom, gecodeEfficiency;
  std::vector<long long> oracle;
};

// Median (the lower middle for an even count) of values where unsolved
// entries count as larger than every solved one; "> limit" marks a median
// that falls on an unsolved entry.
std::string median(const std::vector<Outcome>& outcomes, bool timeNotNodes) {
  std::vector<std::pair<int, double>> v;  // (unsolved, value)
  for (const Outcome& o : outcomes)
    v.push_back({o.solved ? 0 : 1, timeNotNodes ? o.seconds * 1000 : static_cast<double>(o.nodes)});
  if (v.empty()) return "–";
  std::sort(v.begin(), v.end());
  const auto& m = v[(v.size() - 1) / 2];
  char buffer[64];
  if (m.first) return timeNotNodes ? "> limit" : "> " + std::to_string(static_cast<long long>(m.second));
  std::snprintf(buffer, sizeof buffer, timeNotNodes ? "%.2f" : "%.0f", m.second);
  return buffer;
}

std::string solvedCount(const std::vector<Outcome>& outcomes) {
  long long solved = 0;
  for (const Outcome& o : outcomes) solved += o.solved;
  return std::to_string(solved) + "/" + std::to_string(outcomes.size());
}

// Median over the instances both solved of other/ours, with their count.
std::string ratio(const std::vector<Outcome>& other, const std::vector<Outcome>& ours,
                  bool timeNotNodes) {
  std::vector<double> r;
  for (std::size_t i = 0; i < other.size() && i < ours.size(); ++i) {
    if (!other[i].solved || !ours[i].solved) continue;
    const double a = timeNotNodes ? other[i].seconds : static_cast<double>(other[i].nodes);
    const double b = timeNotNodes ? ours[i].seconds : static_cast<double>(ours[i].nodes);
    if (b > 0) r.push_back(a / b);
  }
  if (r.empty()) return "–";
  std::sort(r.begin(), r.end());
  const double m = r[(r.size() - 1) / 2];  // the lower middle, as for the medians
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, m >= 10 ? "%.0f (%zu)" : "%.2f (%zu)", m, r.size());
  return buffer;
}

std::string groupName(const Group& g) {
  return g.n ? std::string(kpgen::className(g.kind)) + " | " + std::to_string(g.n)
             : std::string(kpgen::className(g.kind)) + " | 20–39";
}

}  // namespace

int main(int argc, char** argv) {
  bool smoke = false;
  if (const char* env = std::getenv("BENCH_SMOKE")) smoke = *env && std::strcmp(env, "0") != 0;
  double limit = 2.0;
  long long perGroup = 10;
  long long knapsolveCount = 100;
  bool limitGiven = false, countGiven = false;
  for (int a = 1; a < argc; ++a) {
    if (std::strcmp(argv[a], "--smoke") == 0) {
      smoke = true;
    } else if (std::strcmp(argv[a], "--limit") == 0 && a + 1 < argc) {
      limit = std::atof(argv[++a]);
      limitGiven = true;
    } else if (std::strcmp(argv[a], "--instances") == 0 && a + 1 < argc) {
      perGroup = std::atoll(argv[++a]);
      countGiven = true;
    } else {
      std::fprintf(stderr, "usage: bench_search [--smoke] [--limit SECONDS] [--instances K]\n");
      return 2;
    }
  }
  if (smoke) {
    if (!limitGiven) limit = 0.5;
    if (!countGiven) perGroup = 2;
    knapsolveCount = 10;
  }
  if (limit <= 0 || perGroup < 1) {
    std::fprintf(stderr, "bench_search: need a positive limit and instance count\n");
    return 2;
  }

#ifdef TWINSIEVE_HAVE_GECODE
  const bool withGecode = true;
#else
  const bool withGecode = false;
  std::printf(
      "Gecode was not found when this program was built (Debian package libgecode-dev): the "
      "comparison is skipped and only our solver runs.\n");
#endif

  // The instances: knapsolve's distribution, then the two literature classes
  // at each size as a series of perGroup capacities.
  std::vector<Group> groups;
  {
    Group g{kpgen::InstanceClass::Knapsolve, 0, {}, {}, {}, {}, {}};
    for (long long k = 0; k < knapsolveCount; ++k) {
      kpgen::Recipe r;
      r.kind = kpgen::InstanceClass::Knapsolve;
      r.seed = 1 + static_cast<std::uint64_t>(k);
      g.instances.push_back(kpgen::generate(r));
    }
    groups.push_back(std::move(g));
  }
  const kpgen::InstanceClass kinds[] = {kpgen::InstanceClass::Uncorrelated,
                                        kpgen::InstanceClass::StronglyCorrelated};
  std::vector<long long> sizes = {30, 50, 100};
  if (smoke) sizes = {30};
  for (kpgen::InstanceClass kind : kinds) {
    for (long long n : sizes) {
      Group g{kind, n, {}, {}, {}, {}, {}};
      for (long long h = 1; h <= perGroup; ++h) {
        kpgen::Recipe r;
        r.kind = kind;
        r.n = n;
        r.range = 1000;
        r.h = h;
        r.series = perGroup;
        r.seed = 1000 * static_cast<std::uint64_t>(n) + static_cast<std::uint64_t>(h);
        g.instances.push_back(kpgen::generate(r));
      }
      groups.push_back(std::move(g));
    }
  }

  long long mismatches = 0;
  const Clock::time_point start = Clock::now();
  for (Group& g : groups) {
    for (std::size_t k = 0; k < g.instances.size(); ++k) {
      const kpgen::Instance& inst = g.instances[k];
      const unsigned int seed = 12345u + static_cast<unsigned int>(k);
      g.oracle.push_back(dynamicOptimum(inst));
      g.ours.push_back(solveOurs(inst, seed, limit));
#ifdef TWINSIEVE_HAVE_GECODE
      g.gecodeRandom.push_back(solveGecode(inst, Rule::Random, seed, limit));
      g.gecodeEfficiency.push_back(solveGecode(inst, Rule::Efficiency, seed, limit));
#endif
      const Outcome* all[] = {&g.ours.back(), withGecode ? &g.gecodeRandom.back() : nullptr,
                              withGecode ? &g.gecodeEfficiency.back() : nullptr};
      const char* names[] = {"ours", "Gecode, random rule", "Gecode, efficiency rule"};
      for (int s = 0; s < 3; ++s) {
        if (!all[s] || !all[s]->solved || all[s]->optimum == g.oracle.back()) continue;
        ++mismatches;
        std::fprintf(stderr,
                     "bench_search: OPTIMUM MISMATCH on %s instance %zu: %s found %lld, dynamic "
                     "programming %lld\n",
                     kpgen::className(g.kind), k, names[s], all[s]->optimum, g.oracle.back());
      }
    }
    std::fprintf(stderr, "bench_search: %s (n %s) done after %.1f s\n", kpgen::className(g.kind),
                 g.n ? std::to_string(g.n).c_str() : "20-39", secondsSince(start));
  }

  std::printf("\n### Search to optimality%s: medians (time limit %.1f s per solve)\n\n",
              smoke ? " (smoke run)" : "", limit);
  if (withGecode) {
    std::printf(
        "| class | n | instances | ours solved | ours nodes | ours ms | Gecode random solved | "
        "nodes | ms | Gecode efficiency solved | nodes | ms |\n"
        "|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    for (const Group& g : groups)
      std::printf("| %s | %zu | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n",
                  groupName(g).c_str(), g.instances.size(), solvedCount(g.ours).c_str(),
                  median(g.ours, false).c_str(), median(g.ours, true).c_str(),
                  solvedCount(g.gecodeRandom).c_str(), median(g.gecodeRandom, false).c_str(),
                  median(g.gecodeRandom, true).c_str(), solvedCount(g.gecodeEfficiency).c_str(),
                  median(g.gecodeEfficiency, false).c_str(),
                  median(g.gecodeEfficiency, true).c_str());
    std::printf(
        "\n### Search to optimality%s: Gecode / ours, median of per-instance ratios (instances "
        "both solved)\n\n"
        "| class | n | nodes, random rule | time, random rule | nodes, efficiency rule | time, "
        "efficiency rule |\n"
        "|---|---|---:|---:|---:|---:|\n",
        smoke ? " (smoke run)" : "");
    for (const Group& g : groups)
      std::printf("| %s | %s | %s | %s | %s |\n", groupName(g).c_str(),
                  ratio(g.gecodeRandom, g.ours, false).c_str(),
                  ratio(g.gecodeRandom, g.ours, true).c_str(),
                  ratio(g.gecodeEfficiency, g.ours, false).c_str(),
                  ratio(g.gecodeEfficiency, g.ours, true).c_str());
  } else {
    std::printf("| class | n | instances | ours solved | ours nodes | ours ms |\n"
                "|---|---|---:|---:|---:|---:|\n");
    for (const Group& g : groups)
      std::printf("| %s | %zu | %s | %s | %s |\n", groupName(g).c_str(), g.instances.size(),
                  solvedCount(g.ours).c_str(), median(g.ours, false).c_str(),
                  median(g.ours, true).c_str());
  }
  std::printf(
      "\nOurs: Solver's depth-first branch and bound (random free item, value 0 first, the "
      "Twinsieve filter at every node), nodes = its search calls. %s\"solved\" counts the solves that finished within the limit; a median that falls on an "
      "unsolved solve is shown as \"> limit\" (time) or as \"> nodes reached\". Every optimum "
      "found was checked against dynamic programming%s.\n",
      withGecode ? "Gecode: BoolVarArray, linear weight constraint, profit as IntVar objective, "
                   "BAB, one thread, nodes = its search statistics' nodes; random rule = "
                   "BOOL_VAR_RND with BOOL_VAL_MIN, efficiency rule = decreasing efficiency, the "
                   "relaxation's value first (value 1 for positive items). "
                 : "",
      mismatches ? "; SOME DISAGREED (see the error stream)" : " and agreed");
  if (mismatches) {
    std::fprintf(stderr, "bench_search: %lld optimum mismatches\n", mismatches);
    return 1;
  }
  return 0;
}
