#include "lib/run.hpp"

int main(int argc, char** argv) { return tarvela::run(argc, argv); }
