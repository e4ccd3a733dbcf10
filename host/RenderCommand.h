#pragma once

#include <iosfwd>

namespace vorlak::host {

// vorlak-host render IN OUT [--preset NAME] [--set NAME=VALUE ...] [--block N] [--host NAME] [--bundle PATH]
int RunRender(int argc, char** argv, std::ostream& out, std::ostream& err);

}  // namespace vorlak::host
