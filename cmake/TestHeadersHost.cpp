// The program that compiles the precompiled headers of the test programs (cmake/TestHeaders.cmake)
// and of the fuzz targets (fuzz/CMakeLists.txt).
int main() { return 0; }
