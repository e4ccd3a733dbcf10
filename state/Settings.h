#pragma once

// The user's settings folder: where it lies (the platform profile says), "preferences.json" with
// the editor's UI mode, the user preset files and the rule for their names. Paths and names are
// UTF-8 throughout. Nothing here is reported to the user: a folder that cannot be made or read
// shows only as defaults, an empty preset list or files that are not written.

#include <string>
#include <string_view>
#include <vector>

namespace vorlak {

// The settings folder of the plug-in; empty when the platform knows no folder for the user.
std::string SettingsFolder(const char* pluginName);

// Makes the folder when nothing is at its path (one level: its parent is the platform's own
// folder). A plain file in its place counts as the folder.
void EnsureFolderExists(const std::string& folder);

// --- Preferences ----------------------------------------------------------------------------------

// "preferences.json" larger than this is not read: the real one holds ten bytes or so.
inline constexpr size_t kMaxPreferencesBytes = 64 * 1024;

// The UI mode a preferences text holds: the member "dark" of one strict JSON object, a number taken
// as an int (a fraction dropped), true 1 and false 0. Anything else, and a number no int can hold,
// gives 0.
int ReadPreferencesText(std::string_view text);
// The compact text that keeps `uiMode`: {"dark":2}.
std::string PreferencesText(int uiMode);

// Makes sure the folder exists, then reads the UI mode from its "preferences.json" (0 when the
// file is missing, unreadable or not as written).
int LoadPreferences(const char* pluginName);
// Rewrites "preferences.json" with `uiMode` alone. The folder is not made: without it nothing is
// written. A write that fails leaves the old file as it was. True when the file was written.
bool WritePreferences(const char* pluginName, int uiMode);

// --- User presets ---------------------------------------------------------------------------------

// Whether `name` may name a user preset file: it must stay one file name inside the settings folder
// (no "/" or "\") and name that file and nothing else (on Windows no ":" and no device name). Every
// other name goes to the file system as it is, which takes it or makes the open fail. The empty name
// is a name: its file is ".fxp".
bool PresetNameAccepted(std::string_view name);

// The path of the user preset file `name`; empty when the name is refused or there is no folder.
std::string UserPresetPath(const char* pluginName, std::string_view name);

// Makes sure the folder exists, then lists its user presets: every entry whose name ends in ".fxp"
// (lower case), without that ending, in the order the file system lists them. Whatever the entry is
// (sub-folders, FIFOs, sockets, devices and links come through like files), and whatever the name:
// one PresetNameAccepted refuses is listed too, though a load by that name is refused.
std::vector<std::string> ListUserPresets(const char* pluginName);

}  // namespace vorlak
