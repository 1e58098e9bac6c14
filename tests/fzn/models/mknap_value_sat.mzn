% mknap_value_sat.mzn - mknap_sums.mzn as a satisfaction problem with the
% profit a named variable whose domain holds the threshold (MiniZinc keeps
% it as "value = sum", the bound in value's domain).
include "mknap_data.mzn";
int: target;
array[1..n] of var 0..1: x;
var target..sum(p): value;
constraint forall(i in 1..m)(sum(j in 1..n)(w[i, j] * x[j]) <= b[i]);
constraint value = sum(j in 1..n)(p[j] * x[j]);
solve satisfy;
output ["profit = \(value);\nx = \(x);\n"];
