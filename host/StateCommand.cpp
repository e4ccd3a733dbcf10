/*
 * Saves a plug-in's state to a file or shows a saved one, both through a Session on the bundle.
 * Show hands the file to the component and then the controller, and prints every parameter. Save
 * optionally loads a state, applies a preset and settings, and writes what the component's
 * getState produces. A MemoryStream stands between the plug-in and the bytes, lent for one call
 * and speaking the module's conventions. The command returns 2 for bad usage, 1 for a failed step
 * and 0 for success.
 */
#include "host/StateCommand.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "host/Session.h"
#include "platform/vst3/Strings.h"

namespace vorlak::host {

using namespace Steinberg;

namespace {

constexpr const char* kUsage =
    "usage: vorlak-host state save FILE [--load FILE] [--preset NAME] [--set NAME=VALUE ...] [--host NAME]"
    " [--bundle PATH]\n"
    "       vorlak-host state show FILE [--host NAME] [--bundle PATH]\n";

// The host's side of a state: bytes in memory that the plug-in reads from or writes to, speaking the
// conventions of the plug-in's module.
class MemoryStream final : public IBStream {
 public:
  explicit MemoryStream(const Conventions& conventions) : speaks(&conventions) {}
  MemoryStream(const Conventions& conventions, std::vector<char> content)
      : speaks(&conventions), bytes(std::move(content)) {}

  // No interface is offered, not even FUnknown: every query clears *obj and returns the module's
  // no-interface code.
  tresult queryInterface(const TUID, void** obj) override {
    if (!obj) return kInvalidArgument.In(*speaks);
    *obj = nullptr;
    return kNoInterface.In(*speaks);
  }
  // Lives on the stack of the command: the plug-in only borrows it.
  uint32 addRef() override { return 1; }
  uint32 release() override { return 1; }

  tresult read(void* buffer, int32 numBytes, int32* numBytesRead) override {
    // Bytes left after pos; after a seek past the end this is negative, and the read then copies
    // nothing.
    int64 n = static_cast<int64>(bytes.size()) - pos;
    if (n < 0 || numBytes < 0) n = 0;
    // Example: with ten bytes and pos at 8, a read of 4 copies 2, leaves pos at 10 and returns ok;
    // the next read copies none and returns kResultFalse.
    if (n > numBytes) n = numBytes;
    if (n > 0) std::copy_n(bytes.data() + pos, n, static_cast<char*>(buffer));
    pos += n;
    if (numBytesRead) *numBytesRead = static_cast<int32>(n);
    // Reading at the end delivers nothing and says so: the plug-in must not take stale bytes.
    return n > 0 || numBytes == 0 ? kResultOk : kResultFalse;
  }
  tresult write(void* buffer, int32 numBytes, int32* numBytesWritten) override {
    if (numBytes < 0 || (numBytes > 0 && !buffer)) return kInvalidArgument.In(*speaks);
    // Writing past the end grows the buffer, and resize fills any gap left by an earlier seek
    // beyond the end with zero bytes.
    if (static_cast<size_t>(pos) + static_cast<size_t>(numBytes) > bytes.size())
      bytes.resize(static_cast<size_t>(pos) + static_cast<size_t>(numBytes));
    std::copy_n(static_cast<const char*>(buffer), numBytes, bytes.data() + pos);
    pos += numBytes;
    if (numBytesWritten) *numBytesWritten = numBytes;
    return kResultOk;
  }
  tresult seek(int64 target, int32 mode, int64* result) override {
    int64 to = target;
    // Cur and End offsets are relative: with 10 bytes, End with -3 gives 7. A position past the
    // end is allowed; only a negative one is refused.
    if (mode == kIBSeekCur)
      to += pos;
    else if (mode == kIBSeekEnd)
      to += static_cast<int64>(bytes.size());
    else if (mode != kIBSeekSet)
      return kInvalidArgument.In(*speaks);
    if (to < 0) return kInvalidArgument.In(*speaks);
    pos = to;
    if (result) *result = pos;
    return kResultOk;
  }
  tresult tell(int64* out) override {
    if (!out) return kInvalidArgument.In(*speaks);
    *out = pos;
    return kResultOk;
  }

  const std::vector<char>& Bytes() const { return bytes; }

 private:
  const Conventions* speaks;
  std::vector<char> bytes;
  int64 pos = 0;
};

bool ReadFile(const std::string& path, std::vector<char>& content, std::ostream& err) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    err << path << ": cannot be opened\n";
    return false;
  }
  try {
    content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure& e) {  // a folder opens but fails its first read
    err << path << ": cannot be read (" << e.code().message() << ")\n";
    return false;
  }
  return true;
}

bool WriteFile(const std::string& path, const std::vector<char>& content, std::ostream& err) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  // Closing before the check lets a failure during the final flush also show in the stream state.
  out.close();
  if (!out) {
    err << path << ": cannot be written\n";
    return false;
  }
  return true;
}

// Hands a state file to the component, then to the controller, as a host restores a project.
bool LoadState(Instance& plugin, const std::string& path, std::ostream& err) {
  std::vector<char> content;
  if (!ReadFile(path, content, err)) return false;
  // Each side gets its own stream starting at byte 0, so the controller reads the same bytes the
  // component read; the first stream gets a copy and the second takes the buffer.
  MemoryStream forComponent(plugin.Conventions(), content);
  const tresult restored = plugin.Component()->setState(&forComponent);
  MemoryStream forController(plugin.Conventions(), std::move(content));
  // Both calls run before either result is checked, and the message reports both codes.
  const tresult synced = plugin.Controller()->setComponentState(&forController);
  if (restored != kResultOk || synced != kResultOk) {
    err << path << ": the plug-in did not take the state (setState " << restored << ", setComponentState " << synced
        << ")\n";
    return false;
  }
  return true;
}

void PrintValues(Vst::IEditController& controller, std::ostream& out) {
  char line[256];
  for (int32 i = 0; i < controller.getParameterCount(); ++i) {
    Vst::ParameterInfo info{};
    if (controller.getParameterInfo(i, &info) != kResultOk) continue;
    // Each row shows the id, the title, the plug-in's display text with units and the plain value;
    // a display text that cannot be had shows as "?".
    const double normalised = controller.getParamNormalized(info.id);
    String128 text{};
    std::string shown = "?";
    if (controller.getParamStringByValue(info.id, normalised, text) == kResultOk) shown = Text::Utf16ToUtf8(text, 128);
    const std::string units = Text::Utf16ToUtf8(info.units, 128);
    // Longer titles or texts widen their column, and snprintf cuts the row at 255 characters.
    std::snprintf(line, sizeof line, "  %5u  %-18s  %-10s  plain %.17g\n", info.id,
                  Text::Utf16ToUtf8(info.title, 128).c_str(), (shown + (units.empty() ? "" : " " + units)).c_str(),
                  controller.normalizedParamToPlain(info.id, normalised));
    out << line;
  }
}

}  // namespace

int RunState(int argc, char** argv, std::ostream& out, std::ostream& err) {
  // argv: state save|show FILE [options]
  if (argc < 4 || (std::string(argv[2]) != "save" && std::string(argv[2]) != "show")) {
    err << kUsage;
    return 2;
  }
  const bool save = std::string(argv[2]) == "save";
  const std::string file = argv[3];
  std::string bundle = DefaultBundlePath(), hostName = "vorlak-host", preset, load;
  std::vector<std::string> sets;
  for (int i = 4; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    // --set, --preset and --load are accepted only with save; show refuses them as unknown.
    if (save && arg == "--set" && hasValue) {
      sets.emplace_back(argv[++i]);
    } else if (save && arg == "--preset" && hasValue) {
      preset = argv[++i];
    } else if (save && arg == "--load" && hasValue) {
      load = argv[++i];
    } else if (arg == "--host" && hasValue) {
      hostName = argv[++i];
    } else if (arg == "--bundle" && hasValue) {
      bundle = argv[++i];
    } else {
      err << "unknown or incomplete option: " << arg << "\n" << kUsage;
      return 2;
    }
  }

  Session session(bundle, hostName);
  if (!session.Ok()) {
    err << bundle << ": " << session.Error() << "\n";
    return 1;
  }
  Instance& plugin = session.Plugin();

  // Show prints nothing to out unless the state loads.
  if (!save) {
    if (!LoadState(plugin, file, err)) return 1;
    out << "State " << file << "\n";
    PrintValues(*plugin.Controller(), out);
    return 0;
  }

  // Settings apply in the order a user would make them: a loaded state, a preset, single values.
  std::string why;
  // The loaded state comes first, so the preset and single values can change it.
  if (!load.empty() && !LoadState(plugin, load, err)) return 1;
  if (!session.Apply(preset, sets, why)) {
    err << why << "\n";
    return 1;
  }
  // A fresh stream starts empty at position 0, so Bytes() holds what getState wrote.
  MemoryStream stream(plugin.Conventions());
  const tresult result = plugin.Component()->getState(&stream);
  if (result != kResultOk) {
    err << "the plug-in wrote no state (getState " << result << ")\n";
    return 1;
  }
  if (!WriteFile(file, stream.Bytes(), err)) return 1;
  out << "Saved " << stream.Bytes().size() << " bytes of state to " << file << "\n";
  return 0;
}

}  // namespace vorlak::host
