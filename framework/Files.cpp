#include "framework/Files.h"

#include <cerrno>
#include <cstdint>
#include <random>

namespace iplug {

namespace {

// A name for the new file beside `path`: short and independent of the final name, so that a final
// name near the platform's length limit still gets its new file; hidden where a leading dot hides;
// ending in neither ".fxp" nor ".json", so that no folder listing takes it for a preset.
std::string TemporaryPathBeside(std::string_view path, uint64_t tag) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name = ".vk52-";
  for (int shift = 60; shift >= 0; shift -= 4) name.push_back(kHex[(tag >> shift) & 0xF]);
  name += ".tmp";
  for (size_t i = path.size(); i > 0; --i)
    if (IsPathSeparator(path[i - 1])) return std::string(path.substr(0, i)) + name;
  return name;
}

uint64_t RandomTag() {
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  return generator();
}

}  // namespace

FileWrite WriteFileReplacing(const char* path, const void* data, size_t size, int* openError) {
  if (openError) *openError = 0;
  if (!path || !*path) {
    if (openError) *openError = ENOENT;
    return FileWrite::OpenFailed;
  }
  // A fresh name, made exclusively: another writer (another instance, another process) never
  // shares the new file.
  std::string temporary;
  std::FILE* file = nullptr;
  for (int attempt = 0; attempt < 8 && !file; ++attempt) {
    temporary = TemporaryPathBeside(path, RandomTag());
    errno = 0;
    file = OpenFileUtf8(temporary.c_str(), "wbx");
    if (!file && errno != EEXIST) break;
  }
  if (!file) {
    if (openError) *openError = errno;
    return FileWrite::OpenFailed;
  }
  bool good = size == 0 || std::fwrite(data, 1, size, file) == size;
  good = std::fflush(file) == 0 && good;
  good = std::ferror(file) == 0 && good;
  good = std::fclose(file) == 0 && good;
  if (!good || !ReplaceFile(temporary.c_str(), path)) {
    RemoveFile(temporary.c_str());
    return FileWrite::WriteFailed;
  }
  return FileWrite::Written;
}

}  // namespace iplug
