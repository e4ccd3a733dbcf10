// Writes out the editor page exactly as the plug-in decodes it from its stored text, so that the
// browser tests look at the same bytes a web view would be given.
//
//   vorlak_page_dump current|aax <file>
//   vorlak_page_dump --all <folder>      (writes page-current.html and page-aax.html)

#include "editor/EditorPage.h"
#include "editor/page/PageData.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

bool WriteRevision(vorlak::EditorPageRevision revision, const std::string& path) {
  // Decode through the same buffer form the loader uses: decoded length plus a zero byte.
  const vorlak::StoredEditorPage stored = vorlak::page_data::OfRevision(revision);
  std::vector<char> buffer(stored.decodedLength + 1, '\x55');
  const std::size_t written = vorlak::DecodeEditorPage(stored, buffer.data(), buffer.size());
  if (written != stored.decodedLength || buffer[written] != '\0' || std::memchr(buffer.data(), 0, written) != nullptr) {
    std::fprintf(stderr, "page_dump: decoded %zu of %zu bytes, or the text holds a zero byte\n", written,
                 stored.decodedLength);
    return false;
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "page_dump: cannot write %s\n", path.c_str());
    return false;
  }
  const bool ok = std::fwrite(buffer.data(), 1, written, file) == written;
  return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s current|aax <file> | --all <folder>\n", argv[0]);
    return 2;
  }
  const std::string what = argv[1];
  const std::string target = argv[2];
  if (what == "--all") {
    std::error_code error;
    std::filesystem::create_directories(target, error);
    if (error) {
      std::fprintf(stderr, "page_dump: cannot create %s: %s\n", target.c_str(), error.message().c_str());
      return 1;
    }
    const bool ok = WriteRevision(vorlak::EditorPageRevision::Current, target + "/page-current.html") &&
                    WriteRevision(vorlak::EditorPageRevision::Aax, target + "/page-aax.html");
    return ok ? 0 : 1;
  }
  if (what == "current") return WriteRevision(vorlak::EditorPageRevision::Current, target) ? 0 : 1;
  if (what == "aax") return WriteRevision(vorlak::EditorPageRevision::Aax, target) ? 0 : 1;
  std::fprintf(stderr, "page_dump: unknown revision %s\n", what.c_str());
  return 2;
}
