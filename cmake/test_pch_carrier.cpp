// Carries the precompiled GoogleTest header that the test executables reuse;
// never run.
int main() { return 0; }
