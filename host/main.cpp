// vorlak-host: a small command-line VST 3 host for the plug-in's own builds; its editor command opens
// the AAX module too, as an AAX host.

#include <cstring>
#include <iostream>
#include <string>

#include "host/EditorCommand.h"
#include "host/InfoCommand.h"
#include "host/RenderCommand.h"
#include "host/StateCommand.h"

namespace {

// Lists every command with its arguments. It goes to stdout when help is asked for, and to stderr
// after input it does not understand.
void Usage(std::ostream& out) {
  out << "usage: vorlak-host info BUNDLE\n"
         "       vorlak-host render IN OUT [--preset NAME] [--set NAME=VALUE ...] [--block N] [--host NAME] [--bundle "
         "PATH]\n"
         "       vorlak-host state save FILE [--load FILE] [--preset NAME] [--set NAME=VALUE ...] [--host NAME] "
         "[--bundle PATH]\n"
         "       vorlak-host state show FILE [--host NAME] [--bundle PATH]\n"
         "       vorlak-host editor MODULE [--audio FILE] [--preset NAME] [--screenshot FILE] [--theme light|dark]\n"
         "                   [--track NAME] [--headless] [--devtools] [--control] [--host NAME] [--timeout SECONDS]\n"
         "                   [--browser-log FILE]\n"
         "  info   load the module, print its conventions, factory, classes and parameters\n"
         "  render run an audio file through the plug-in block by block and print its levels\n"
         "  state  save the plug-in's state as a host would, or show the values a state file restores\n"
         "  editor run the plug-in on a real-time audio thread (the file looping, or silence) with its editor\n"
         "         open, the page in Chromium (a window when DISPLAY is set, else headless); --screenshot\n"
         "         saves what the page shows once it has opened, then exits\n"
         "MODULE is also the AAX module (VorlakK52_aax.so): the editor command then acts as an AAX host.\n"
         "BUNDLE and PATH name a VST 3 bundle folder or a module's shared object, of either platform profile:\n"
         "the host speaks to each module in its own conventions (COM for the Windows profile).\n";
}

}  // namespace

// Picks the command from argv[1]. A help flag wins and exits with 0. Each command's own status
// becomes the exit code, and anything unknown prints usage and exits with 2.
int main(int argc, char** argv) {
  if (argc >= 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
    Usage(std::cout);
    return 0;
  }
  // info takes exactly one argument, so `info BUNDLE extra` falls through to usage and exit code
  // 2.
  if (argc == 3 && std::string(argv[1]) == "info") return vorlak::host::RunInfo(argv[2], std::cout, std::cerr);
  // render, state and editor get the whole argv and read their own options from it.
  if (argc >= 2 && std::string(argv[1]) == "render") return vorlak::host::RunRender(argc, argv, std::cout, std::cerr);
  if (argc >= 2 && std::string(argv[1]) == "state") return vorlak::host::RunState(argc, argv, std::cout, std::cerr);
  if (argc >= 2 && std::string(argv[1]) == "editor") return vorlak::host::RunEditor(argc, argv, std::cout, std::cerr);
  Usage(std::cerr);
  return 2;
}
