// The executable: the whole system on the real terminal.
#include "system.h"

int main(int argc, char** argv) { return mox::run_system(argc, argv); }
