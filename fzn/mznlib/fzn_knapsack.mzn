% fzn_knapsack.mzn - twinsieve's knapsack as a native FlatZinc constraint.
% When every item has bounds the global goes to the native twinsieve_knapsack
% (load W = sum w*x, profit P = sum p*x, x >= 0, with the propagator's
% pruning; counts beyond 0..1 are expanded into 0/1 items there; beyond its
% limits, the expansion's or sums past Gecode's int, it posts these sums as
% Gecode's linear instead); otherwise to the standard decomposition, unchanged.

predicate twinsieve_knapsack(array[int] of int: w, array[int] of int: p,
                             array[int] of var int: x, var int: W, var int: P);

predicate fzn_knapsack(array[int] of int: w, array[int] of int: p,
                       array[int] of var int: x, var int: W, var int: P) =
    if forall (i in index_set(x)) (has_bounds(x[i])) then
        twinsieve_knapsack(w, p, x, W, P)
    else
        forall (i in index_set(x)) (x[i] >= 0) /\
        W >= 0 /\ P >= 0 /\
        P = sum(i in index_set(p)) (x[i]*p[i]) /\
        W = sum(i in index_set(w)) (x[i]*w[i])
    endif;
