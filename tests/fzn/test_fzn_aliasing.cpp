// test_fzn_aliasing.cpp - knapsacks whose load or profit is also one of
// their items (or whose items repeat), and the 0/1 knapsack global whose sums
// pass Gecode's int, run as processes: a table of inputs through minizinc and
// fzn-twinsieve, with and without -p, against Gecode's answers; and random
// small FlatZinc models (the global, plain rows with an objective, threshold
// rows) whose solution sets with -a must be Gecode's (fzn-gecode). And what
// -s prints: the statistics of what was posted only.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Outcome {
  int status = -1;
  std::string out;
  std::set<std::string> solutions;  // each solution's lines, sorted
  std::string last;                 // the last solution, as printed
  bool complete = false;            // "==========" or "=====UNSATISFIABLE====="
};

std::string workPath(const std::string& name) {
  return std::string(FZN_WORK_DIR) + "/" + std::to_string(getpid()) + "_aliasing_" + name;
}

Outcome run(const std::string& command) {
  Outcome r;
  std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return r;
  char buf[4096];
  std::size_t got = 0;
  while ((got = std::fread(buf, 1, sizeof buf, pipe)) > 0) r.out.append(buf, got);
  const int raw = pclose(pipe);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128;
  std::istringstream lines(r.out);
  std::string line;
  std::vector<std::string> solution;
  while (std::getline(lines, line)) {
    if (line == "----------") {
      std::sort(solution.begin(), solution.end());
      std::string s;
      for (const std::string& l : solution) s += l + "\n";
      r.solutions.insert(s);
      r.last = s;
      solution.clear();
    } else if (line == "==========" || line == "=====UNSATISFIABLE=====") {
      r.complete = true;
    } else if (line.find(" = ") != std::string::npos) {
      solution.push_back(line);
    }
  }
  return r;
}

std::string write(const std::string& name, const std::string& text) {
  const std::string path = workPath(name);
  std::ofstream(path) << text;
  return path;
}

std::string join(const std::set<std::string>& s) {
  std::string out;
  for (const std::string& x : s) out += x + "--\n";
  return out;
}

// --- the inputs, on every route --------------------------------------------------------

struct Input {
  const char* name;
  const char* model;     // MiniZinc
  const char* expected;  // every solution with -a, "--" after each (Gecode's)
};

const char* const twinsieveKnapsack =
    "predicate twinsieve_knapsack(array[int] of int: w, array[int] of int: p,"
    " array[int] of var int: x, var int: W, var int: P);\n";

const Input inputs[] = {
    {"profit_is_an_item",
     "include \"knapsack.mzn\"; var 0..1: a; var 0..1: b; var 0..1: P; var 0..3: W;\n"
     "constraint knapsack([1,1,1],[1,1,1],[a,b,P],W,P); solve satisfy;\n",
     "P = 0;\nW = 0;\na = 0;\nb = 0;\n--\nP = 1;\nW = 1;\na = 0;\nb = 0;\n--\n"},
    {"profit_item_of_negative_profit",
     "var 0..1: a; var 0..1: b; var 0..1: P; var 0..3: W;\n"
     "constraint twinsieve_knapsack([1,1,1],[1,1,-1],[a,b,P],W,P); solve satisfy;\n",
     "P = 0;\nW = 0;\na = 0;\nb = 0;\n--\nP = 1;\nW = 3;\na = 1;\nb = 1;\n--\n"},
    {"load_is_a_count_and_items_repeat",
     "var 0..1: a; var 0..3: W; var 0..4: P;\n"
     "constraint twinsieve_knapsack([1,1,1],[2,1,1],[a,a,W],W,P); solve satisfy;\n",
     "P = 0;\nW = 0;\na = 0;\n--\nP = 1;\nW = 1;\na = 0;\n--\n"
     "P = 2;\nW = 2;\na = 0;\n--\nP = 3;\nW = 3;\na = 0;\n--\n"},
    {"sums_past_int_over_01",
     "include \"knapsack.mzn\"; array[1..3] of var bool: b;\n"
     "array[1..3] of var 0..1: x = [bool2int(b[i]) | i in 1..3]; var int: W; var int: P;\n"
     "constraint knapsack([2000000000,2000000000,1000000000],[3,2,1],x,W,P);\n"
     "constraint W <= 2100000000; solve maximize P;\n",
     "P = 3;\nW = 2000000000;\nb = [true, false, false];\n--\n"},
    // y is defined through P: P is no function of searched items alone.
    {"item_defined_through_the_profit",
     "include \"knapsack.mzn\"; var 0..1: a; var 0..1: P; var 0..2: W; var 0..1: y = 1 - P;\n"
     "constraint knapsack([1,1],[1,1],[a,y],W,P); solve satisfy;\n",
     "P = 1;\nW = 1;\na = 1;\n--\n"},
    {"bool_item_defined_through_the_profit",
     "include \"knapsack.mzn\"; var bool: a; var 0..2: P; var 0..2: W; var bool: c = (P == 0);\n"
     "constraint knapsack([1,1],[1,1],[bool2int(a),bool2int(c)],W,P); solve satisfy;\n",
     "P = 1;\nW = 1;\na = true;\n--\n"},
};

class Inputs : public ::testing::TestWithParam<Input> {};

// Every route prints Gecode's solutions, each assigned: through minizinc and
// on the FlatZinc it writes, sequential and with four threads.
TEST_P(Inputs, EveryRouteGivesGecodesAnswer) {
  const Input& c = GetParam();
  const std::string model =
      write(std::string(c.name) + ".mzn",
            (std::string(c.model).find("twinsieve_knapsack") != std::string::npos ? twinsieveKnapsack
                                                                                     : "") +
                std::string(c.model));
  setenv("MZN_SOLVER_PATH", FZN_SOLVER_DIR, 1);
  const std::string fzn = workPath(std::string(c.name) + ".fzn");
  const std::string ozn = workPath(std::string(c.name) + ".ozn");
  const std::string raw = workPath(std::string(c.name) + ".out");
  const std::string mzn = std::string(MINIZINC_EXECUTABLE) + " --solver twinsieve ";
  ASSERT_EQ(run(mzn + "-c --fzn " + fzn + " --ozn " + ozn + " " + model).status, 0);
  // An optimisation model prints its best solution only: the expected one.
  const bool optimise = std::string(c.model).find("maximize") != std::string::npos;
  const std::string all = optimise ? "" : " -a";
  std::set<std::string> expected;
  std::istringstream in(c.expected);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (line != "--") {
      lines.push_back(line);
      continue;
    }
    std::sort(lines.begin(), lines.end());
    std::string solution;
    for (const std::string& l : lines) solution += l + "\n";
    expected.insert(solution);
    lines.clear();
  }
  for (const char* p : {"", " -p 4"}) {
    // fzn-twinsieve's output goes through minizinc's output stage, as in
    // the first route; its exit status is the command's.
    for (const std::string& command :
         {mzn + all + p + " " + model, std::string(FZN_TWINSIEVE) + all + p + " " + fzn + " >" + raw +
                                           "; s=$?; " + MINIZINC_EXECUTABLE + " --ozn-file " + ozn +
                                           " <" + raw + "; exit $s"}) {
      SCOPED_TRACE(command);
      const Outcome r = run(command);
      EXPECT_EQ(r.status, 0) << r.out;
      EXPECT_TRUE(r.complete) << r.out;
      const std::set<std::string> got = optimise ? std::set<std::string>{r.last} : r.solutions;
      EXPECT_EQ(join(got), join(expected)) << r.out;
    }
  }
  for (const std::string& f : {model, fzn, ozn, raw}) std::remove(f.c_str());
}

INSTANTIATE_TEST_SUITE_P(Aliasing, Inputs, ::testing::ValuesIn(inputs),
                         [](const ::testing::TestParamInfo<Input>& info) {
                           return std::string(info.param.name);
                         });

// --- the statistics -------------------------------------------------------------------

struct StatsCase {
  const char* name;
  const char* model;  // MiniZinc, with the data
  const char* names;  // the twinsieve statistics -s prints, in order, space-separated
  bool exactTier;     // a knapsack propagator ran, so its exact tier's block follows the search
};

const char* const sums =
    "int: n = 6; array[1..n] of var 0..1: x;\n"
    "constraint sum(j in 1..n)([4, 3, 8, 2, 5, 7][j] * x[j]) <= 14;\n";
const char* const secondRow = "constraint sum(j in 1..n)([5, 2, 6, 4, 3, 6][j] * x[j]) <= 13;\n";
const char* const objective = "solve maximize sum(j in 1..n)([10, 7, 12, 5, 9, 8][j] * x[j]);\n";

const StatsCase statsCases[] = {
    {"no_knapsack", "var 0..3: a; var 0..3: b; constraint a + b = 3; solve satisfy;\n",
     "twinsieveFinder twinsieveFinderNote", false},
    {"global",
     "include \"knapsack.mzn\"; array[1..6] of var 0..1: x; var 0..14: W; var int: P;\n"
     "constraint knapsack([4, 3, 8, 2, 5, 7], [10, 7, 12, 5, 9, 8], x, W, P); solve maximize P;\n",
     "twinsieveFinder twinsieveFinderNote twinsieveKnapsackGlobal twinsieveBranching twinsieveRoot "
     "twinsieveRootProfit twinsieveRootCoreItems twinsieveRootHeuristicTime", true},
    {"global_decomposed", inputs[3].model,
     "twinsieveFinder twinsieveFinderNote twinsieveKnapsackGlobalDecomposed twinsieveGlobalNote",
     false},
    {"one_row", "", "twinsieveFinder twinsieveKnapsackFoundRows twinsieveKnapsackFoundSingle "
                    "twinsieveKnapsackReplacedRows twinsieveBranching twinsieveRoot twinsieveRootProfit "
                    "twinsieveRootCoreItems twinsieveRootHeuristicTime", true},
    // The local search takes no node on six items that the rows' exact dynamic
    // program closes at once, so its node count (0) is left out.
    {"two_rows", "", "twinsieveFinder twinsieveKnapsackFoundRows twinsieveKnapsackFoundMulti "
                     "twinsieveKnapsackReplacedRows twinsieveBranching twinsieveKnapsackNodeLp "
                     "twinsieveKnapsackCardinality twinsieveKnapsackFirstSolution "
                     "twinsieveKnapsackFirstProfit twinsieveKnapsackLns", true},
};

class Statistics : public ::testing::TestWithParam<StatsCase> {};

TEST_P(Statistics, OnlyWhatWasPosted) {
  const StatsCase& c = GetParam();
  const std::string name = c.name;
  const std::string text = name == "one_row"    ? std::string(sums) + objective
                           : name == "two_rows" ? std::string(sums) + secondRow + objective
                                                : std::string(c.model);
  const std::string model = write(name + ".mzn", text);
  setenv("MZN_SOLVER_PATH", FZN_SOLVER_DIR, 1);
  const Outcome r = run(std::string(MINIZINC_EXECUTABLE) + " --solver twinsieve -s " + model);
  ASSERT_EQ(r.status, 0) << r.out;
  std::istringstream lines(r.out);
  std::string names;
  bool exactTier = false;
  for (std::string line; std::getline(lines, line);) {
    const std::string tag = "%%%mzn-stat: twinsieve";
    if (line.rfind(tag, 0) != 0 || line.rfind("%%%mzn-stat: twinsieveS", 0) == 0 ||
        line.rfind("%%%mzn-stat: twinsieveT", 0) == 0)
      continue;  // the search's own lines (twinsieveSearch, twinsieveThreads) belong to -p
    const std::string key = line.substr(13, line.find('=') - 13);
    if (key.rfind("twinsieveKnapsackDp", 0) == 0) {
      exactTier = exactTier || key == "twinsieveKnapsackDpRuns";
      EXPECT_NE(line.substr(line.size() - 2), "=0") << line;
      continue;  // how much it did depends on the search; that it ran does not
    }
    names += (names.empty() ? "" : " ") + key;
    // Counts of 0 are left out; the multiknapsack's settings are printed as set.
    if (key != "twinsieveKnapsackNodeLp" && key != "twinsieveKnapsackCardinality" &&
        key != "twinsieveKnapsackFirstSolution") {
      EXPECT_NE(line.substr(line.size() - 2), "=0") << line;
    }
  }
#ifndef TWINSIEVE_HAVE_MULTIKNAPSACK
  if (name == "two_rows") GTEST_SKIP() << "built without CLP";
#endif
  EXPECT_EQ(names, c.names) << r.out;
  EXPECT_EQ(exactTier, c.exactTier) << r.out;
  std::remove(model.c_str());
}

INSTANTIATE_TEST_SUITE_P(Aliasing, Statistics, ::testing::ValuesIn(statsCases),
                         [](const ::testing::TestParamInfo<StatsCase>& info) {
                           return std::string(info.param.name);
                         });

// --- random models against fzn-gecode ----------------------------------------------------

// One random model as FlatZinc: ours, and Gecode's without the objective
// (every feasible point), where twinsieve_knapsack, which Gecode has not,
// is its two linear equalities.
struct Drawn {
  std::string ours, feasible;
  bool optimise = false, maximise = false;
};

Drawn draw(std::mt19937_64& rng) {
  auto uni = [&](long long lo, long long hi) {
    return std::uniform_int_distribution<long long>(lo, hi)(rng);
  };
  auto list = [](const std::vector<long long>& v) {
    std::string s;
    for (std::size_t i = 0; i < v.size(); ++i) s += (i ? "," : "") + std::to_string(v[i]);
    return "[" + s + "]";
  };
  auto names = [](const std::vector<std::string>& v) {
    std::string s;
    for (std::size_t i = 0; i < v.size(); ++i) s += (i ? "," : "") + v[i];
    return "[" + s + "]";
  };
  // 0: the global; 1: rows with an objective; 2: threshold rows, satisfied.
  const int kind = static_cast<int>(uni(0, 2));
  const int k = static_cast<int>(uni(2, 4));
  const bool counts = kind == 0 && uni(0, 3) == 0;  // some items 0..2: the expanded global
  std::ostringstream decl;
  decl << "predicate twinsieve_knapsack(array [int] of int: w,array [int] of int: p,"
          "array [int] of var int: x,var int: W,var int: P);\n";
  std::vector<std::string> vars;
  for (int j = 1; j <= k; ++j) {
    vars.push_back("x" + std::to_string(j));
    decl << "var 0.." << (counts && uni(0, 1) ? 2 : 1) << ": x" << j << " :: output_var;\n";
  }
  // W and P: 0/1 (so that rows take them as items) or wider.
  const long long wLo = uni(-1, 0), wHi = uni(1, kind == 0 ? 3 : 1);
  const long long pLo = kind == 0 ? uni(-1, 0) : uni(-4, 0), pHi = kind == 0 ? uni(1, 3) : uni(1, 4);
  decl << "var " << wLo << ".." << wHi << ": W :: output_var;\n";
  decl << "var " << pLo << ".." << pHi << ": P :: output_var;\n";
  const int n = static_cast<int>(uni(2, 5));
  std::vector<std::string> items;
  std::vector<long long> w, p;
  for (int i = 0; i < n; ++i) {
    const long long r = uni(0, 7);
    items.push_back(r == 0 ? "W" : r == 1 ? "P" : vars[static_cast<std::size_t>(uni(0, k - 1))]);
    w.push_back(uni(-2, 3));
    p.push_back(uni(-2, 3));
  }
  std::ostringstream cons;  // shared by both
  std::string ours, gecode;
  Drawn d;
  auto withSum = [&](const std::vector<long long>& a, const std::string& sum) {
    std::vector<long long> c = a;
    std::vector<std::string> x = items;
    c.push_back(-1);
    x.push_back(sum);
    return "constraint int_lin_eq(" + list(c) + "," + names(x) + ",0);\n";
  };
  std::string solve = "solve satisfy;\n";
  if (kind == 0) {
    ours = "constraint twinsieve_knapsack(" + list(w) + "," + list(p) + "," + names(items) + ",W,P);\n";
    gecode = withSum(w, "W") + withSum(p, "P");
    for (const std::string& x : items) gecode += "constraint int_le(0," + x + ");\n";
    const long long s = uni(0, 2);
    if (s > 0) solve = s == 1 ? "solve maximize P;\n" : "solve minimize P;\n";
  } else {
    long long most = 0;
    for (long long v : w) most += v > 0 ? v : 0;
    const long long capacity = uni(0, most);
    // The load by a capacity row, or as a named sum W = w.x within a bound.
    if (uni(0, 1) == 0) {
      cons << "constraint int_lin_le(" << list(w) << "," << names(items) << "," << capacity << ");\n";
    } else {
      cons << withSum(w, "W") << "constraint int_le(W," << capacity << ");\n";
    }
    cons << withSum(p, "P");
    if (kind == 1) {
      solve = uni(0, 1) ? "solve maximize P;\n" : "solve minimize P;\n";
    } else {
      std::vector<long long> q;
      long long top = 0;
      for (int i = 0; i < n; ++i) q.push_back(-uni(0, 3)), top -= q.back();
      cons << "constraint int_lin_le(" << list(q) << "," << names(items) << "," << -uni(1, std::max(1LL, top)) << ");\n";
    }
    ours = gecode = cons.str();
  }
  d.optimise = solve != "solve satisfy;\n";
  d.maximise = solve == "solve maximize P;\n";
  d.ours = decl.str() + ours + solve;
  d.feasible = decl.str() + gecode + "solve satisfy;\n";
  return d;
}

// The profit of a solution, its line "P = v;".
long long profitOf(const std::string& solution) {
  const std::size_t at = solution.find("P = ");
  return at == std::string::npos ? 0 : std::atoll(solution.c_str() + at + 4);
}

// Each solution ours prints is one of Gecode's and, for an optimisation
// model, the last has the best profit among Gecode's; a satisfaction model's
// solution set is Gecode's. Every fourth model also with -p 4. Under the
// address sanitizer (each run of ours some 20 times slower) a quarter of
// the models.
TEST(AliasingDifferential, SolutionSetsAreGecodes) {
#if defined(__SANITIZE_ADDRESS__)
  const int models = 75;
#else
  const int models = 300;
#endif
  const std::string ours = workPath("ours.fzn"), feasible = workPath("feasible.fzn");
  for (int seed = 1; seed <= models; ++seed) {
    std::mt19937_64 rng(static_cast<unsigned long long>(seed));
    const Drawn d = draw(rng);
    write("ours.fzn", d.ours);
    write("feasible.fzn", d.feasible);
    const Outcome all = run(std::string(FZN_GECODE) + " -a " + feasible);
    ASSERT_EQ(all.status, 0) << all.out;
    for (const char* p : {"", " -p 4"}) {
      if (p[0] != '\0' && seed % 4 != 0) continue;
      const Outcome r = run(std::string(FZN_TWINSIEVE) + " -a" + p + " " + ours);
      SCOPED_TRACE("seed " + std::to_string(seed) + p + "\n" + d.ours);
      ASSERT_EQ(r.status, 0) << r.out;
      ASSERT_TRUE(r.complete) << r.out;
      if (!d.optimise) {
        ASSERT_EQ(join(r.solutions), join(all.solutions)) << r.out;
        continue;
      }
      for (const std::string& s : r.solutions) ASSERT_TRUE(all.solutions.count(s)) << s << r.out;
      ASSERT_EQ(r.solutions.empty(), all.solutions.empty()) << r.out;
      if (all.solutions.empty()) continue;
      long long best = profitOf(*all.solutions.begin());
      for (const std::string& s : all.solutions)
        best = d.maximise ? std::max(best, profitOf(s)) : std::min(best, profitOf(s));
      ASSERT_EQ(profitOf(r.last), best) << r.out;
    }
  }
  for (const std::string& f : {ours, feasible}) std::remove(f.c_str());
}

}  // namespace
