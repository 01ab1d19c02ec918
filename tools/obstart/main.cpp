// OBStart: a DOS practice program's hand-over of a patient to the running main program.
#include "tools/obstart/ObStart.h"

int main(int argc, char** argv) { return orbenta::RunObStart(argc, argv); }
