// Returns the constant 0 and reads or changes no state.
int veskarCoreAnchor() { return 0; }
