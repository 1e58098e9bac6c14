// bench_cbc_dzn.cpp - CBC on a data file of the MiniZinc benchmark models
// (bench/run_minizinc_shapes), as the MIP reference of that table:
//
//   bench_cbc_dzn FILE.dzn [LIMIT]
//
// reads n, m, p, w, b (bench/gen/dzn.h) and, when present, the conflicting
// pairs (k, pa, pb; with the model's clause pick[1] \/ pick[2] \/ not pick[3]
// and row 1 only) or the count bound u (row 1 only, each count 0..u as 0/1
// columns of coefficients 1, 2, 4, ..., the rest), and prints
// "proven|limit SECONDS VALUE".
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/mip/cbc_model.h"

namespace {

// Every "name = value;" of the file, the value's integers in order (2-d
// arrays row after row); comments skipped.
std::map<std::string, std::vector<long long>> readDzn(const std::string& path) {
  std::ifstream in(path);
  std::stringstream all;
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t c = line.find('%');
    all << (c == std::string::npos ? line : line.substr(0, c)) << "\n";
  }
  std::map<std::string, std::vector<long long>> out;
  std::string text = all.str(), item;
  std::istringstream items(text);
  while (std::getline(items, item, ';')) {
    const std::size_t eq = item.find('=');
    if (eq == std::string::npos) continue;
    std::string name;
    for (char ch : item.substr(0, eq))
      if (!std::isspace(static_cast<unsigned char>(ch))) name += ch;
    std::vector<long long>& v = out[name];
    const std::string value = item.substr(eq + 1);
    for (std::size_t i = 0; i < value.size();) {
      if (std::isdigit(static_cast<unsigned char>(value[i])) || value[i] == '-') {
        std::size_t used = 0;
        v.push_back(std::stoll(value.substr(i), &used));
        i += used;
      } else {
        ++i;
      }
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_cbc_dzn FILE.dzn [LIMIT]\n");
    return 2;
  }
  auto d = readDzn(argv[1]);
  const long long n = d["n"].at(0), m = d["m"].at(0);
  cbcmip::BinaryProblem b;
  cbcmip::Options opt;
  opt.timeLimit = argc > 2 ? std::atof(argv[2]) : 60.0;
  if (d.count("u")) {
    const long long u = d["u"].at(0);
    std::vector<long long> c;
    long long sum = 0;
    for (long long v = 1; sum + v <= u; v *= 2) c.push_back(v), sum += v;
    if (sum < u) c.push_back(u - sum);
    b.weight.assign(1, {});
    for (long long j = 0; j < n; ++j)
      for (long long cj : c) {
        b.profit.push_back(d["p"][j] * cj);
        b.weight[0].push_back(d["w"][j] * cj);
      }
    b.n = static_cast<long long>(b.profit.size());
    b.capacity.push_back(d["b"][0]);
  } else {
    b.n = n;
    b.profit = d["p"];
    const long long rows = d.count("k") ? 1 : m;
    for (long long i = 0; i < rows; ++i) {
      b.weight.emplace_back(d["w"].begin() + i * n, d["w"].begin() + (i + 1) * n);
      b.capacity.push_back(d["b"][i]);
    }
    if (d.count("k")) {
      for (long long c = 0; c < d["k"].at(0); ++c) {
        std::vector<long long> row(n, 0);
        row[d["pa"][c] - 1] += 1;
        row[d["pb"][c] - 1] += 1;
        b.weight.push_back(row);
        b.capacity.push_back(1);
      }
      std::vector<long long> clause(n, 0);
      clause[0] -= 1;
      clause[1] -= 1;
      clause[2] += 1;
      b.weight.push_back(clause);
      b.capacity.push_back(0);
    }
  }
  const cbcmip::Result r = cbcmip::solve(b, opt);
  std::printf("%s %.3f %lld\n", r.proven ? "proven" : "limit", r.seconds, r.value);
  return r.feasible || r.proven ? 0 : 1;
}
