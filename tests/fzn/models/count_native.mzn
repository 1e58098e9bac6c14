% count_native.mzn - the count global in the three forms Gecode posts
% natively (count, count_reif, count_imp): they must reach fzn-twinsieve as
% Gecode's own constraints, not as a decomposition.
array[1..4] of var 0..3: x;
var 0..4: k;
var bool: b;
constraint count(x, 2, k);
constraint b -> count(x, 1, 2);
constraint b <-> count(x, 3, k);
solve satisfy;
