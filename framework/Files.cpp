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

FileWrite WriteFileReplacing(const char* path, const void* data, size_t size, int* error) {
  const auto failed = [error](FileWrite result, int number) {
    // A step that failed without a number of its own still reports a failure of the disk.
    if (error) *error = number != 0 ? number : EIO;
    return result;
  };
  if (error) *error = 0;
  if (!path || !*path) return failed(FileWrite::OpenFailed, ENOENT);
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
  if (!file) return failed(FileWrite::OpenFailed, errno);

  // Each step in turn; the first failure's number is the one reported.
  errno = 0;
  bool good = size == 0 || std::fwrite(data, 1, size, file) == size;
  good = good && std::fflush(file) == 0 && std::ferror(file) == 0;
  // On the disk before it takes the name: otherwise a power cut can leave the name on an empty file.
  good = good && SyncFile(file);
  int number = good ? 0 : errno;
  errno = 0;
  if (std::fclose(file) != 0 && good) {
    good = false;
    number = errno;
  }
  if (good) {
    errno = 0;
    if (ReplaceFile(temporary.c_str(), path)) return FileWrite::Written;
    number = errno;
  }
  RemoveFile(temporary.c_str());
  return failed(FileWrite::WriteFailed, number);
}

}  // namespace iplug
