// Any bytes as "preferences.json": the reader gives an int for every text and never fails, reads
// the file as it reads the text, and what the writer writes reads back as the mode written.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "FuzzHome.h"
#include "state/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const int mode = vorlak::ReadPreferencesText(text);

  const fuzzsupport::FuzzHome& home = fuzzsupport::Home();
  std::filesystem::create_directories(home.folder);
  {
    std::ofstream file(home.folder / "preferences.json", std::ios::binary | std::ios::trunc);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  const int loaded = vorlak::LoadPreferences("VorlakK52");
  if (loaded != (size <= vorlak::kMaxPreferencesBytes ? mode : 0)) std::abort();

  if (vorlak::ReadPreferencesText(vorlak::PreferencesText(mode)) != mode) std::abort();
  if (!vorlak::WritePreferences("VorlakK52", mode) || vorlak::LoadPreferences("VorlakK52") != mode) std::abort();
  fuzzsupport::CheckNothingOutsideTheFolder();
  return 0;
}
