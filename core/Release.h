#pragma once

// What differs between the releases of the deliverables: one translation unit per format
// (core/vst3, core/aax), like the version itself.

namespace vorlak {

// The product's copyright line, shown by the page's About dialog.
inline constexpr const char* kCopyright = "Copyright (c) 2024 Vorlak. All rights reserved.";

// The release's build date: month abbreviation, day, year.
const char* BuildDate();

// Whether a preset file that cannot be made is reported on standard output.
bool ReportsFileErrors();

}  // namespace vorlak
