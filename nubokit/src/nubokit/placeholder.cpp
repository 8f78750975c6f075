// Defines a function that takes no input and returns 1.
int nubokitPlaceholder() { return 1; }
