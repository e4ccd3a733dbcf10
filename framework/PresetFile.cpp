// User preset files: the program-file layout around the state chunk, written whole or not at all,
// and read in either of its two forms.
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>

#include "framework/Files.h"
#include "framework/IPluginBase.h"
#include "framework/Printf.h"

namespace iplug {

namespace {

constexpr int32_t kHeaderBytes = 56;
constexpr size_t kProgramNameBytes = 28;

void AppendBigEndian(StateBuffer& out, uint32_t v) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                            static_cast<uint8_t>(v)};
  out.AppendBytes(bytes, 4);
}

uint32_t BigEndianAt(const StateBuffer& in, int32_t pos) {
  const uint8_t* p = in.Data() + pos;
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         static_cast<uint32_t>(p[3]);
}

bool MagicAt(const StateBuffer& in, int32_t pos, const char (&magic)[5]) {
  return in.Size() >= pos + 4 && std::memcmp(in.Data() + pos, magic, 4) == 0;
}

// The version word as the file writes it: 10000 x major + 100 x minor + patch.
int32_t DecimalVersion(int32_t version) {
  return ((version >> 16) & 0xFFFF) * 10000 + ((version >> 8) & 0xFF) * 100 + (version & 0xFF);
}

// Reads the whole file at `path` into `out`; false for a file that cannot be opened or measured, or
// that is larger than any preset, and for anything that is not a regular file.
bool ReadWholeFile(const char* path, StateBuffer& out) {
  std::FILE* file = OpenRegularFile(path);
  if (!file) return false;
  long length = -1;
  if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
  const bool fits = length >= 0 && length <= IPluginBase::kMaxPresetFileBytes && std::fseek(file, 0, SEEK_SET) == 0;
  if (!fits || !out.Resize(static_cast<int32_t>(length))) {
    std::fclose(file);
    return false;
  }
  if (length > 0) std::memset(out.Data(), 0, static_cast<size_t>(length));
  // A file that shrank since it was measured is taken as far as it goes.
  const size_t got = length > 0 ? std::fread(out.Data(), 1, static_cast<size_t>(length), file) : 0;
  std::fclose(file);
  out.Resize(static_cast<int32_t>(got));
  return true;
}

}  // namespace

void IPluginBase::ReportPresetFileError(int errorNumber) const { PrintToStdout("Error %d \n", errorNumber); }

bool IPluginBase::SavePresetFile(const char* path) {
  if (!path || !*path) return false;

  // The chunk: its marker, a version word, then the plug-in's state.
  StateBuffer chunk(4096);
  chunk.AppendBytes("tffp", 4);
  chunk.Append(static_cast<int32_t>(0x10000));
  // A state that could not be written whole makes no file: a file without it could never load.
  // Only memory running out stops it.
  if (!WriteState(chunk) || chunk.Size() <= 8) {
    ReportPresetFileError(ENOMEM);
    return false;
  }

  const int32_t chunkSize = chunk.Size();
  StateBuffer image(4096);
  image.AppendBytes("CcnK", 4);
  AppendBigEndian(image, static_cast<uint32_t>(chunkSize + 60));
  image.AppendBytes("FPCh", 4);
  AppendBigEndian(image, 1);
  AppendBigEndian(image, config.uniqueId);
  AppendBigEndian(image, static_cast<uint32_t>(DecimalVersion(config.version)));
  AppendBigEndian(image, static_cast<uint32_t>(NParams()));
  // The current slot's name, at most 27 bytes: the field always ends with a zero byte.
  char programName[kProgramNameBytes] = {};
  if (const PresetSlot* slot = GetPresetSlot(currentPresetIndex))
    std::memcpy(programName, slot->name, strnlen(slot->name, kProgramNameBytes - 1));
  image.AppendBytes(programName, kProgramNameBytes);
  AppendBigEndian(image, static_cast<uint32_t>(chunkSize));
  image.AppendBytes(chunk.Data(), chunkSize);
  if (image.Size() != 60 + chunkSize) {
    ReportPresetFileError(ENOMEM);
    return false;
  }

  // Every save that fails says so, whichever step failed: the user sees no file either way.
  int error = 0;
  if (WriteFileReplacing(path, image.Data(), static_cast<size_t>(image.Size()), &error) == FileWrite::Written)
    return true;
  ReportPresetFileError(error);
  return false;
}

bool IPluginBase::LoadPresetFile(const char* path) {
  if (!path || !*path) return false;
  StateBuffer file(4096);
  if (!ReadWholeFile(path, file)) return false;
  if (file.Size() < kHeaderBytes) return false;

  if (!MagicAt(file, 0, "CcnK") || BigEndianAt(file, 12) != 1 || BigEndianAt(file, 16) != config.uniqueId) return false;
  // The program name: up to the first zero byte of its field, all 28 bytes when there is none.
  const char* nameField = reinterpret_cast<const char*>(file.Data()) + 28;
  const std::string programName(nameField, strnlen(nameField, kProgramNameBytes));

  if (MagicAt(file, 8, "FPCh") && config.keepsStateChunks) {
    int32_t start = -1;
    if (file.Size() >= 64 && MagicAt(file, 60, "tffp"))
      start = file.Size() >= 68 ? 68 : -1;
    else if (file.Size() >= 60)
      start = 60;
    // Read whole or not at all: a damaged chunk changes nothing, and the load is refused.
    if (ReadState(file, start) < 0) return false;
  } else if (MagicAt(file, 8, "FxCk")) {
    // One big-endian float per parameter, normalised. A parameter whose float lies beyond the end
    // of the file, or is not a number, keeps its value.
    for (int i = 0; i < NParams(); ++i) {
      const int32_t at = kHeaderBytes + 4 * i;
      if (at > file.Size() - 4) break;
      const uint32_t bits = BigEndianAt(file, at);
      float normalised;
      std::memcpy(&normalised, &bits, 4);
      if (std::isnan(normalised)) continue;
      GetParam(i)->SetFromNormalised(static_cast<double>(normalised));
    }
  } else {
    return false;
  }

  // The current slot takes the state the plug-in now has (and the file's name when it has one);
  // recalling it applies every value and sends them all to the page.
  StoreStateInCurrentPreset(programName.c_str());
  RecallPreset(currentPresetIndex);
  PresetFileLoaded();
  return true;
}

}  // namespace iplug
