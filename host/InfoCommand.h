#pragma once

#include <ostream>
#include <string>

namespace vorlak::host {

// `vorlak-host info BUNDLE`: prints the factory, its classes and every parameter of the
// effect class with its default display text, after creating and initialising two instances.
// Returns the process exit code.
int RunInfo(const std::string& bundle, std::ostream& out, std::ostream& err);

}  // namespace vorlak::host
