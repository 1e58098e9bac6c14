// kpgen.cpp - command line front of the instance generator: draws one instance
// of a class and writes it in the plain text format, or reads a file in that
// format back and prints what it holds.
//
//   kpgen CLASS [-n N] [-R R] [-h H_INDEX] [-H SERIES] [-s SEED] [-o FILE]
//   kpgen --check FILE
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/gen/generator.h"

namespace {

// The caller picks the stream: standard output when help was asked for, standard error after a
// mistake. The names come from the same two tables that parseClassName searches, so a new entry
// there is listed here too.
void usage(std::FILE* out) {
  std::fprintf(out,
               "usage: kpgen CLASS [-n N] [-R R] [-h H_INDEX] [-H SERIES] [-s SEED] [-o FILE]\n"
               "       kpgen --check FILE\n"
               "CLASS is one of:");
  for (const kpgen::ClassName& entry : kpgen::classNames) std::fprintf(out, " %s", entry.name);
  for (const kpgen::ClassName& entry : kpgen::familyNames) std::fprintf(out, " %s", entry.name);
  std::fprintf(out,
               "\nDefaults: n 100, R 1000, instance 1 of a series of 1 (capacity half the\n"
               "weight sum), seed 1, standard output. The knapsolve class draws its own n and\n"
               "capacity and ignores -n, -R, -h and -H.\n");
}

// Accepts the text only if strtoll consumes all of it: "12x" stops at the x and fails. On failure
// out keeps its old value.
bool parseNumber(const char* text, long long& out) {
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so a stale error would reject
  // a good number.
  errno = 0;
  const long long value = std::strtoll(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0') return false;
  out = value;
  return true;
}

int check(const char* path) {
  std::FILE* in = std::fopen(path, "r");
  if (!in) {
    std::fprintf(stderr, "kpgen: cannot open %s\n", path);
    return 1;
  }
  kpgen::Instance inst;
  const bool ok = kpgen::readInstance(in, inst);
  std::fclose(in);
  if (!ok) {
    std::fprintf(stderr, "kpgen: %s is not an instance file\n", path);
    return 1;
  }
  long long weightSum = 0, profitSum = 0;
  for (long long i = 0; i < inst.size(); ++i) {
    weightSum += inst.weights[i];
    profitSum += inst.profits[i];
  }
  std::printf("n %lld capacity %lld weight sum %lld profit sum %lld\n", inst.size(),
              inst.capacity, weightSum, profitSum);
  return 0;
}

}  // namespace

// Exit status 2 means a bad command line, 1 a file that could not be read or written.
int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0) {
    usage(argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  if (std::strcmp(argv[1], "--check") == 0) {
    if (argc != 3) {
      usage(stderr);
      return 2;
    }
    return check(argv[2]);
  }

  kpgen::Recipe recipe;
  recipe.n = 100;
  if (!kpgen::parseClassName(argv[1], recipe.kind)) {
    std::fprintf(stderr, "kpgen: unknown class %s\n", argv[1]);
    usage(stderr);
    return 2;
  }
  const char* outPath = nullptr;
  // Options come in flag and value pairs, hence the step of two. A repeated flag overwrites the
  // earlier value.
  for (int a = 2; a < argc; a += 2) {
    if (a + 1 >= argc) {
      std::fprintf(stderr, "kpgen: %s needs a value\n", argv[a]);
      return 2;
    }
    const char* flag = argv[a];
    const char* value = argv[a + 1];
    // Handled before the number parsing below, because its value is a path.
    if (std::strcmp(flag, "-o") == 0) {
      outPath = value;
      continue;
    }
    long long number = 0;
    if (!parseNumber(value, number)) {
      std::fprintf(stderr, "kpgen: %s needs an integer, got %s\n", flag, value);
      return 2;
    }
    // A negative seed wraps to unsigned, so -1 becomes 2^64 - 1.
    if (std::strcmp(flag, "-n") == 0) recipe.n = number;
    else if (std::strcmp(flag, "-R") == 0) recipe.range = number;
    else if (std::strcmp(flag, "-h") == 0) recipe.h = number;
    else if (std::strcmp(flag, "-H") == 0) recipe.series = number;
    else if (std::strcmp(flag, "-s") == 0) recipe.seed = static_cast<std::uint64_t>(number);
    else {
      std::fprintf(stderr, "kpgen: unknown option %s\n", flag);
      usage(stderr);
      return 2;
    }
  }
  // Checked once all options are in, since h is limited by H: "-h 3 -H 5" passes in either order.
  const char* problem = kpgen::recipeProblem(recipe);
  if (*problem) {
    std::fprintf(stderr, "kpgen: %s\n", problem);
    return 2;
  }

  const kpgen::Instance inst = kpgen::generate(recipe);
  // Mode "w" empties an existing file, so it is opened only after the recipe has passed and the
  // instance is drawn.
  std::FILE* out = outPath ? std::fopen(outPath, "w") : stdout;
  if (!out) {
    std::fprintf(stderr, "kpgen: cannot write %s\n", outPath);
    return 1;
  }
  bool ok = kpgen::writeInstance(out, inst);
  // The file is closed even after a failed write, and a failed close also counts as a failure.
  if (outPath && std::fclose(out) != 0) ok = false;
  if (!ok) {
    std::fprintf(stderr, "kpgen: write failed\n");
    return 1;
  }
  return 0;
}
