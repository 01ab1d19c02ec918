// The program that compiles the test programs' precompiled headers (cmake/TestHeaders.cmake).
int main() { return 0; }
