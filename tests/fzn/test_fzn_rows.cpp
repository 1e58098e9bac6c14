// test_fzn_rows.cpp - the finder's row replacement inside fzn-twinsieve's
// FlatZinc space: random small FlatZinc models (signed data, Boolean items
// through bool2int, objective definitions with either sign and an offset,
// side constraints, maximised and minimised) parsed with the recording
// posters; every solution of the constraint model, found by depth-first
// search without the objective, must be the same with the rows replaced by
// the knapsack propagator, with them posted as written, and without the
// finder at all (Gecode alone).
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gecode/flatzinc.hh>
#include <gecode/search.hh>

#include "fzn/knapsack_fzn.h"

// Gecode's FlatZinc space leaves its branchers' small objects to the process
// exit (see fzn_twinsieve.cpp).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:Gecode::branch\nleak:libgecodeflatzinc.so\n";
}

namespace {

using namespace Gecode;

// n items x1..xn (0..1), one capacity row, the objective's definition
// c*obj + sum a*x = rhs with c = +-1, and conflicts x_i + x_j <= 1.
std::string drawModel(std::mt19937_64& rng) {
  auto uni = [&](long long lo, long long hi) {
    return std::uniform_int_distribution<long long>(lo, hi)(rng);
  };
  const int n = static_cast<int>(uni(2, 9));
  const bool booleans = uni(0, 1) == 1;
  std::ostringstream o;
  for (int i = 1; i <= n; ++i) {
    if (booleans) o << "var bool: b" << i << ";\n";
    o << "var 0..1: x" << i << ";\n";
  }
  o << "var -2000..2000: obj;\n";
  for (int i = 1; i <= booleans * n; ++i) o << "constraint bool2int(b" << i << ", x" << i << ");\n";
  std::vector<long long> w(n), a(n);
  long long most = 0;
  for (int i = 0; i < n; ++i) {
    w[i] = uni(-10, 30);
    a[i] = uni(-30, 30);
    if (a[i] == 0) a[i] = 1;
    most += w[i] > 0 ? w[i] : 0;
  }
  auto list = [&](const std::vector<long long>& v) {
    std::string s;
    for (std::size_t i = 0; i < v.size(); ++i) s += (i ? "," : "") + std::to_string(v[i]);
    return s;
  };
  auto vars = [&](int from) {
    std::string s;
    for (int i = from; i <= n; ++i) s += (i > from ? ",x" : "x") + std::to_string(i);
    return s;
  };
  o << "constraint int_lin_le([" << list(w) << "],[" << vars(1) << "]," << uni(-5, most) << ");\n";
  const long long c = uni(0, 1) ? 1 : -1;
  o << "constraint int_lin_eq([" << c << "," << list(a) << "],[obj," << vars(1) << "],"
    << uni(-20, 20) << ");\n";
  for (int k = static_cast<int>(uni(0, 3)); k > 0; --k) {
    const long long i = uni(1, n), j = uni(1, n);
    if (i != j) o << "constraint int_lin_le([1,1],[x" << i << ",x" << j << "],1);\n";
  }
  if (uni(0, 2) == 0) o << "constraint int_lin_le([1,-1],[x1,x2],0);\n";
  o << "solve " << (uni(0, 1) ? "maximize" : "minimize") << " obj;\n";
  return o.str();
}

enum class Route { Replaced, AsWritten, GecodeAlone };

// Every solution (all integer and Boolean variables of the model) found by
// depth-first search; the replaced-rows count through replaced.
std::set<std::vector<int>> solutions(const std::string& fzn, Route route, long long& replaced) {
  twinsieve::fzn::installPosters();
  twinsieve::fzn::deferRowPosting(route == Route::Replaced);
  FlatZinc::Printer printer;
  Rnd rnd(1);
  std::istringstream in(fzn);
  std::ostringstream err;
  FlatZinc::FlatZincSpace* fg = FlatZinc::parse(in, printer, err, nullptr, rnd);
  std::set<std::vector<int>> out;
  if (!fg) {
    ADD_FAILURE() << err.str();
    return out;
  }
  const twinsieve::fzn::KnapsackCounts counts = twinsieve::fzn::findAndPost(
      *fg, route != Route::GecodeAlone, false, false, route == Route::Replaced);
  replaced = counts.replacedRows;
  FlatZinc::FlatZincOptions opt("test");
  fg->createBranchers(printer, fg->solveAnnotations(), opt, false, err);
  DFS<FlatZinc::FlatZincSpace> engine(fg);
  delete fg;
  while (FlatZinc::FlatZincSpace* s = engine.next()) {
    std::vector<int> v;
    for (int i = 0; i < s->iv.size(); ++i) v.push_back(s->iv[i].val());
    for (int i = 0; i < s->bv.size(); ++i) v.push_back(s->bv[i].val());
    out.insert(v);
    delete s;
  }
  return out;
}

TEST(RowReplacement, SameSolutionsAsRowsAsWrittenAndGecodeAlone) {
  long long replacedModels = 0;
  for (unsigned seed = 1; seed <= 400; ++seed) {
    std::mt19937_64 rng(seed);
    const std::string fzn = drawModel(rng);
    long long replaced = 0, none = 0;
    const auto ours = solutions(fzn, Route::Replaced, replaced);
    const auto written = solutions(fzn, Route::AsWritten, none);
    const auto gecode = solutions(fzn, Route::GecodeAlone, none);
    ASSERT_EQ(ours, written) << "seed " << seed << "\n" << fzn;
    ASSERT_EQ(ours, gecode) << "seed " << seed << "\n" << fzn;
    replacedModels += replaced == 2;
  }
  // Most models have a binding row, so the replacement must have happened.
  EXPECT_GT(replacedModels, 200);
}

}  // namespace
