/*
 * Loads a shared object with dlopen and binds seven AAX entry points by name, and each public call
 * then goes straight through the matching pointer. If the load fails or any entry point is
 * missing, the handle is closed, Loaded() is false, and the error holds only the first failure.
 * Startup and Shutdown keep a count of successful startups, so the destructor can undo the
 * remaining ones before it unloads. ExportedSymbols works on its own: it reads a file into memory
 * as 64-bit ELF, checks each offset against the file size, and lists the defined, visible dynamic
 * symbol names.
 */
#include "host/aax/AaxModule.h"

#include <dlfcn.h>
#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace vorlak::aaxhost {

namespace {

template <typename Proc>
bool Find(void* handle, const char* name, Proc& proc, std::string& error) {
  proc = reinterpret_cast<Proc>(dlsym(handle, name));
  // Only an empty error is written, so after several misses the message names the first entry
  // point that was missing.
  if (proc == nullptr && error.empty()) error = std::string("entry point missing: ") + name;
  return proc != nullptr;
}

}  // namespace

AaxModule::AaxModule(const std::string& path) {
  handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    error = why ? why : "cannot load " + path;
    return;
  }
  bool all = Find(handle, "ACFRegisterPlugin", registerPlugin, error);
  // Find comes before `&& all`, so every lookup still runs after a miss; with the order swapped,
  // short-circuiting would skip the later ones.
  all = Find(handle, "ACFRegisterComponent", registerComponent, error) && all;
  all = Find(handle, "ACFGetClassFactory", getClassFactory, error) && all;
  all = Find(handle, "ACFCanUnloadNow", canUnloadNow, error) && all;
  all = Find(handle, "ACFStartup", startup, error) && all;
  all = Find(handle, "ACFShutdown", shutdown, error) && all;
  all = Find(handle, "ACFGetSDKVersion", getSDKVersion, error) && all;
  // A module missing even one entry point is unloaded completely, and Loaded() then reports false.
  if (!all) {
    dlclose(handle);
    handle = nullptr;
  }
}

AaxModule::~AaxModule() {
  // An unloaded module was never started. For a loaded one, Shutdown runs once for each Startup
  // that succeeded, and only then does dlclose run.
  if (handle == nullptr) return;
  while (startups > 0) Shutdown();
  dlclose(handle);
}

AAX_Result AaxModule::Startup(AAX_IHostServices* services) {
  const AAX_Result result = startup(services);
  // A failed startup is not counted, so the destructor never shuts it down.
  if (result == AAX_SUCCESS) ++startups;
  return result;
}

AAX_Result AaxModule::Shutdown() {
  // The count stops at zero, but the module's shutdown is still called even when nothing was
  // started.
  if (startups > 0) --startups;
  return shutdown();
}

std::vector<std::string> ExportedSymbols(const std::string& path, std::string& error) {
  std::vector<std::string> names;
  std::string bytes;
  try {
    std::ifstream file(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {  // a folder, or a failing disk
    error = "cannot be read: " + path;
    return names;
  }
  // Written as `size <= size() - offset` so the test never adds the two. For example, offset
  // 2^64-1 plus size 2 would wrap around to 1 and wrongly pass.
  auto fits = [&](std::uint64_t offset, std::uint64_t size) {
    return offset <= bytes.size() && size <= bytes.size() - offset;
  };
  Elf64_Ehdr header{};
  if (!fits(0, sizeof header)) {
    error = "not an ELF file: " + path;
    return names;
  }
  std::memcpy(&header, bytes.data(), sizeof header);
  // Checks the magic bytes, the 64-bit class, the section entry size, and that the whole section
  // table lies inside the file. The count times the entry size is computed in 64 bits.
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_shentsize != sizeof(Elf64_Shdr) ||
      !fits(header.e_shoff, std::uint64_t{header.e_shnum} * sizeof(Elf64_Shdr))) {
    error = "not a 64-bit ELF file with sections: " + path;
    return names;
  }
  auto section = [&](std::size_t i) {
    Elf64_Shdr s{};
    std::memcpy(&s, bytes.data() + header.e_shoff + i * sizeof(Elf64_Shdr), sizeof s);
    return s;
  };
  for (std::size_t i = 0; i < header.e_shnum; ++i) {
    const Elf64_Shdr symbols = section(i);
    if (symbols.sh_type != SHT_DYNSYM) continue;
    // sh_link is checked against e_shnum before section() reads the string table's header at that
    // index.
    if (symbols.sh_link >= header.e_shnum || symbols.sh_entsize != sizeof(Elf64_Sym) ||
        !fits(symbols.sh_offset, symbols.sh_size)) {
      error = "damaged dynamic symbol table: " + path;
      // One damaged table throws away even the names already taken from earlier tables.
      return {};
    }
    const Elf64_Shdr strings = section(symbols.sh_link);
    if (!fits(strings.sh_offset, strings.sh_size)) {
      error = "damaged dynamic string table: " + path;
      return {};
    }
    // Any leftover bytes too few for a whole entry are ignored.
    for (std::uint64_t k = 0; k < symbols.sh_size / sizeof(Elf64_Sym); ++k) {
      Elf64_Sym symbol{};
      std::memcpy(&symbol, bytes.data() + symbols.sh_offset + k * sizeof(Elf64_Sym), sizeof symbol);
      const unsigned binding = ELF64_ST_BIND(symbol.st_info);
      const unsigned visibility = ELF64_ST_VISIBILITY(symbol.st_other);
      const bool exported = symbol.st_shndx != SHN_UNDEF &&
                            (binding == STB_GLOBAL || binding == STB_WEAK || binding == STB_GNU_UNIQUE) &&
                            (visibility == STV_DEFAULT || visibility == STV_PROTECTED);
      if (!exported || symbol.st_name >= strings.sh_size) continue;
      const char* name = bytes.data() + strings.sh_offset + symbol.st_name;
      // strnlen stops at the end of the string table, so a name with no terminator is cut off
      // there.
      names.emplace_back(name, strnlen(name, strings.sh_size - symbol.st_name));
    }
  }
  return names;
}

}  // namespace vorlak::aaxhost
