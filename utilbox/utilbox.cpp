// utilbox.cpp - the free utilities declared in utilbox.h.
#include "utilbox/utilbox.h"

#include <cmath>
#include <cstdlib>
#include <iostream>

void error(const char* sourceFile, int sourceLine, const char* message, long exitStatus) {
  if (sourceFile != nullptr && sourceLine != 0)
    std::cerr << sourceFile << ' ' << sourceLine << '\n';
  std::cerr << message << std::endl;
  // exit() takes an int; statuses above 255 reach a POSIX parent modulo 256.
  std::exit(static_cast<int>(exitStatus));
}

// The tick rate is fixed at 100 per second by contract, whatever the system's.
double convert(struct tms record) { return static_cast<double>(record.tms_utime) / 100.0; }

double now() {
  struct tms record;
  times(&record);
  return convert(record);
}

bool moreInt(double a, double b) {
  double da = std::fabs(a - std::round(a));
  double db = std::fabs(b - std::round(b));
  return db > da;
}

bool integer(double x) { return std::fabs(x - std::round(x)) < 1e-8; }

bool acceptProb(double p) {
  static int inter = 1000000;
  int k = static_cast<int>(std::round(inter * p));
  return (std::rand() % inter) < k;
}

long triangularIndex(long i, long j, long n) {
  long lo = i < j ? i : j;
  long hi = i < j ? j : i;
  return lo * (n - 1) - lo * (lo - 1) / 2 + hi;
}
