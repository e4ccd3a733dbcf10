// vorlak-host: a small command-line VST 3 host for the plug-in's own builds.

#include <cstring>
#include <iostream>
#include <string>

#include "host/InfoCommand.h"

namespace {

void Usage(std::ostream& out) {
  out << "usage: vorlak-host info BUNDLE\n"
         "  info   load the module, print its factory, classes and parameters\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
    Usage(std::cout);
    return 0;
  }
  if (argc == 3 && std::string(argv[1]) == "info") return vorlak::host::RunInfo(argv[2], std::cout, std::cerr);
  Usage(std::cerr);
  return 2;
}
