// Defines a function that does nothing and takes no arguments.
void supportPlaceholder() {}
