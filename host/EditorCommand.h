#pragma once

#include <ostream>

namespace vorlak::host {

// vorlak-host editor MODULE [options]: runs an instance with its editor open, the page in Chromium.
int RunEditor(int argc, char** argv, std::ostream& out, std::ostream& err);

}  // namespace vorlak::host
