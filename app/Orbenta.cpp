// The main program.
#include "app/OrbentaProgram.h"

int main(int argc, char** argv) { return orbenta::RunOrbentaProgram(argc, argv); }
