// mkdzn.cpp - writes knapsack instances as MiniZinc data files (bench/gen/dzn.h)
// for the MiniZinc models of tests/fzn and bench/run_minizinc:
//
//   mkdzn orlib FILE DIR                 every problem of an OR-Library mknap file,
//                                        DIR/<stem>-<k>.dzn (k from 1)
//   mkdzn chubeasley N M TIGHTNESS SEED  one Chu-Beasley style instance
//   mkdzn kpgen CLASS N SEED [R h H]     one single knapsack of a kpgen class
//                                        (R = 1000 and capacity h/(H+1) of the
//                                        weight sum, by default half of it)
//
// The last two write to the standard output.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "bench/gen/dzn.h"

namespace {

int usage() {
  std::cerr << "usage: mkdzn orlib FILE DIR\n"
               "       mkdzn chubeasley N M TIGHTNESS SEED\n"
               "       mkdzn kpgen CLASS N SEED [R h H]\n";
  return 2;
}

bool number(const char* text, long long& out) {
  char* end = nullptr;
  errno = 0;
  out = std::strtoll(text, &end, 10);
  return errno == 0 && end != text && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string mode = argv[1];
  if (mode == "orlib" && argc == 4) {
    std::ifstream in(argv[2]);
    if (!in) {
      std::cerr << "mkdzn: cannot open " << argv[2] << "\n";
      return 1;
    }
    std::vector<mknap::Problem> problems;
    std::string error;
    if (!mknap::readOrLibrary(in, problems, error)) {
      std::cerr << "mkdzn: " << argv[2] << ": " << error << "\n";
      return 1;
    }
    std::string stem = argv[2];
    stem = stem.substr(stem.find_last_of('/') + 1);
    stem = stem.substr(0, stem.find('.'));
    for (std::size_t k = 0; k < problems.size(); ++k) {
      const std::string path = std::string(argv[3]) + "/" + stem + "-" + std::to_string(k + 1) + ".dzn";
      std::ofstream out(path);
      mknap::writeDzn(out, problems[k]);
      if (!out) {
        std::cerr << "mkdzn: cannot write " << path << "\n";
        return 1;
      }
    }
    return 0;
  }
  if (mode == "chubeasley" && argc == 6) {
    long long n = 0, m = 0, seed = 0;
    char* end = nullptr;
    const double t = std::strtod(argv[4], &end);
    if (!number(argv[2], n) || !number(argv[3], m) || !number(argv[5], seed) || *end != '\0' ||
        n < 1 || m < 1 || !(t > 0 && t < 1))
      return usage();
    mknap::writeDzn(std::cout, mknap::chuBeasley(n, m, t, static_cast<std::uint64_t>(seed)));
    return 0;
  }
  if (mode == "kpgen" && (argc == 5 || argc == 8)) {
    kpgen::Recipe recipe;
    long long seed = 0;
    if (!kpgen::parseClassName(argv[2], recipe.kind) || !number(argv[3], recipe.n) ||
        !number(argv[4], seed) || recipe.n < 1 || recipe.kind == kpgen::InstanceClass::Knapsolve)
      return usage();
    if (argc == 8 && (!number(argv[5], recipe.range) || !number(argv[6], recipe.h) ||
                      !number(argv[7], recipe.series)))
      return usage();
    recipe.seed = static_cast<std::uint64_t>(seed);
    if (kpgen::recipeProblem(recipe)[0] != '\0') return usage();
    mknap::writeDzn(std::cout, mknap::fromInstance(kpgen::generate(recipe)));
    return 0;
  }
  return usage();
}
