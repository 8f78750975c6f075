// Returns the constant 1 and touches no state.
int nbfPlaceholder() { return 1; }
