#pragma once

#include <iosfwd>

namespace vorlak::host {

// vorlak-host state save FILE [--load FILE] [--preset NAME] [--set NAME=VALUE ...] [--host NAME] [--bundle PATH]
// vorlak-host state show FILE [--host NAME] [--bundle PATH]
int RunState(int argc, char** argv, std::ostream& out, std::ostream& err);

}  // namespace vorlak::host
