// utilbox_only.cpp - a program that uses the utilbox module and is linked with
// utilbox.o alone, to show that the object module stands by itself. Exits 0
// when every function answers as documented.
#include <sys/times.h>

#include <cstdio>
#include <cstdlib>

#include "utilbox/utilbox.h"

int main(int argc, char** argv) {
  int failures = 0;
  auto check = [&failures](bool ok, const char* what) {
    if (!ok) {
      std::fprintf(stderr, "utilbox_only: %s failed\n", what);
      ++failures;
    }
  };
  check(integer(3.000000005) && !integer(3.00000002), "integer");
  check(moreInt(3.1, 2.5) && !moreInt(2.5, 2.5), "moreInt");
  std::srand(7);
  check(acceptProb(1.0) && !acceptProb(0.0), "acceptProb");
  check(triangularIndex(1, 2, 3) == 4 && triangularIndex(2, 1, 3) == 4, "triangularIndex");
  struct tms record = {};
  record.tms_utime = 250;
  check(convert(record) == 2.5, "convert");
  check(now() >= 0.0, "now");
  // with an argument the program ends through the fatal exit
  if (argc > 1) error(argv[1], 1, "utilbox_only: error reached", 999);
  return failures == 0 ? 0 : 1;
}
