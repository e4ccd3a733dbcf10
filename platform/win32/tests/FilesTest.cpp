// The wide-character file calls on this machine's file system: separators, refused names, folder
// status and creation, listing, replacing and deleting.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/win32/Files.h"
#include "platform/win32/Strings.h"

using namespace win32;
namespace fs = std::filesystem;

namespace {

// Asks for the length first. With -1 the count includes the terminator, which is written and then
// popped, so the result holds only the text.
std::u16string Wide(const std::string& utf8) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
  std::u16string out(static_cast<size_t>(n), u'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, out.data(), n);
  out.pop_back();
  return out;
}

std::string Narrow(const WCHAR* wide) {
  // Sized at four bytes per unit for MAX_PATH units; with -1 the terminator is copied too, so
  // `out` reads as a C string.
  char out[4 * MAX_PATH];
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, out, sizeof out, nullptr, nullptr);
  return out;
}

class Win32Files : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the Xs in place, giving each test its own empty folder, which TearDown
    // removes with all it holds.
    char pattern[] = "/tmp/vorlak-win32-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
  }
  void TearDown() override { fs::remove_all(root); }

  // The root in Windows form: backslashes.
  std::u16string WinPath(const std::string& relative) {
    // Only the join is a backslash; `relative` may carry more of them, as "missing\\a.txt" does.
    std::string path = root + "\\" + relative;
    return Wide(path);
  }

  std::string root;
};

TEST_F(Win32Files, OpenByWidePathWithEitherSeparator) {
  // The file is written through a backslash path and read back through a forward-slash one, so
  // both forms must reach the same file.
  std::FILE* f = _wfopen(WinPath("a.txt").c_str(), u"wb");
  ASSERT_NE(f, nullptr);
  std::fputs("hello", f);
  std::fclose(f);
  f = _wfopen(Wide(root + "/a.txt").c_str(), u"rb");
  ASSERT_NE(f, nullptr);
  char text[8] = {};
  EXPECT_EQ(std::fread(text, 1, sizeof text, f), 5u);
  std::fclose(f);
  EXPECT_STREQ(text, "hello");

  errno = 0;
  // The folder "missing" does not exist, so creating a file inside it fails with ENOENT.
  EXPECT_EQ(_wfopen(WinPath("missing\\a.txt").c_str(), u"wb"), nullptr);
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(Win32Files, ExclusiveCreationRefusesAnExistingFile) {
  // The x in the mode makes creation exclusive: the second open finds the file and fails with
  // EEXIST.
  std::FILE* f = _wfopen(WinPath("x.tmp").c_str(), u"wbx");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  errno = 0;
  EXPECT_EQ(_wfopen(WinPath("x.tmp").c_str(), u"wbx"), nullptr);
  EXPECT_EQ(errno, EEXIST);
}

TEST_F(Win32Files, NamesWindowsRefusesAreRefused) {
  // Each name holds a character a Windows name may not: a colon, one of < > " | ? *, or a control
  // character. The runtime call refuses each one with EINVAL, the attribute query with
  // ERROR_INVALID_NAME, and folder creation as well.
  for (const char* name : {"a:b.fxp", "a<b", "a>b", "a\"b", "a|b", "a?b", "a*b", "tab\there", "nl\nhere", "\x01"}) {
    errno = 0;
    EXPECT_EQ(_wfopen(WinPath(name).c_str(), u"wb"), nullptr) << name;
    EXPECT_EQ(errno, EINVAL) << name;
    EXPECT_EQ(GetFileAttributesW(WinPath(name).c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
    EXPECT_FALSE(CreateDirectoryW(WinPath(name).c_str(), nullptr));
  }
  // Checks that none of the refused calls left a file or folder behind.
  EXPECT_TRUE(fs::is_empty(root)) << "nothing was made";
  EXPECT_EQ(_wfopen(u"", u"wb"), nullptr);
  EXPECT_EQ(_wfopen(nullptr, u"wb"), nullptr);
}

// A name of more than 255 UTF-16 units is none Windows holds: the runtime says ENOENT, the system
// ERROR_FILENAME_EXCED_RANGE.
TEST_F(Win32Files, NamesLongerThanWindowsHoldsAreRefused) {
  // 256 units is one past the longest accepted name, which is checked below with 255.
  const std::string tooLong(256, 'n');
  errno = 0;
  EXPECT_EQ(_wfopen(WinPath(tooLong).c_str(), u"wb"), nullptr);
  EXPECT_EQ(errno, ENOENT);
  std::fclose(_wfopen(WinPath("short").c_str(), u"wb"));
  // Renaming to the long name fails with the system's error code, not the runtime's.
  EXPECT_FALSE(MoveFileExW(WinPath("short").c_str(), WinPath(tooLong).c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
  EXPECT_EQ(GetFileAttributesW(WinPath(tooLong).c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
  std::FILE* longest = _wfopen(WinPath(std::string(255, 'n')).c_str(), u"wb");
  EXPECT_NE(longest, nullptr);
  // Closed only when opened, so a failed open fails the test without passing null to fclose.
  if (longest) std::fclose(longest);
}

TEST_F(Win32Files, FolderStatusAndCreation) {
  EXPECT_EQ(GetFileAttributesW(WinPath("VorlakK52").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  ASSERT_TRUE(CreateDirectoryW(WinPath("VorlakK52").c_str(), nullptr));
  EXPECT_EQ(GetFileAttributesW(WinPath("VorlakK52").c_str()), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_FALSE(CreateDirectoryW(WinPath("VorlakK52").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(CreateDirectoryW(WinPath("no\\such").c_str(), nullptr)) << "one level only";
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

  std::FILE* f = _wfopen(WinPath("plain").c_str(), u"wb");
  std::fclose(f);
  // A plain file reports exactly FILE_ATTRIBUTE_NORMAL, with no other bits.
  EXPECT_EQ(GetFileAttributesW(WinPath("plain").c_str()), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(Win32Files, ListingGivesEveryEntryInUtf16) {
  // Made with the narrow fopen under the real path, so these names skip the checks the wide calls
  // make.
  for (const char* name : {"b.fxp", "a.fxp", "\xC3\x85ngstr\xC3\xB6m.fxp"})
    std::fclose(std::fopen((root + "/" + name).c_str(), "wb"));
  fs::create_directory(root + "/Old.fxp");
  // A name that is not UTF-8 on this machine's file system comes out with the replacement character.
  std::fclose(std::fopen((root + "/bad\xE9.fxp").c_str(), "wb"));
  // Names no Windows folder could hold are passed over.
  for (const char* name : {"a:b.fxp", "bell\a.fxp", "what?.fxp"})
    std::fclose(std::fopen((root + "/" + name).c_str(), "wb"));

  WIN32_FIND_DATAW data{};
  // The pattern "*" lists the whole folder, "." and ".." included.
  HANDLE find = FindFirstFileW(WinPath("*").c_str(), &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  std::vector<std::string> names;
  do {
    names.push_back(Narrow(data.cFileName));
  } while (FindNextFileW(find, &data));
  // FindNextFileW ends the loop by returning false with ERROR_NO_MORE_FILES set.
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  EXPECT_TRUE(FindClose(find));

  // Listing order is not fixed, so the names are sorted. std::string compares bytes as unsigned,
  // which puts "Old.fxp" before the lowercase names and the name starting with byte C3 last.
  std::sort(names.begin(), names.end());
  const std::vector<std::string> expected = {
      ".", "..", "Old.fxp", "a.fxp", "b.fxp", "bad\xEF\xBF\xBD.fxp", "\xC3\x85ngstr\xC3\xB6m.fxp"};
  EXPECT_EQ(names, expected);

  // A missing folder before the star gives ERROR_PATH_NOT_FOUND.
  EXPECT_EQ(FindFirstFileW(WinPath("missing\\*").c_str(), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(FindFirstFileW(WinPath("*.fxp").c_str(), &data), INVALID_HANDLE_VALUE) << "only a whole folder";
}

// This machine's special files, which no Windows folder holds, are listed as devices; links as what
// they lead to.
TEST_F(Win32Files, ListingMarksFoldersAndSpecialFiles) {
  std::fclose(std::fopen((root + "/file").c_str(), "wb"));
  fs::create_directory(root + "/folder");
  // A FIFO is one of the special files; the three links point at a file, a folder and the FIFO.
  ASSERT_EQ(mkfifo((root + "/fifo").c_str(), 0644), 0);
  fs::create_symlink(root + "/file", root + "/to-file");
  fs::create_symlink(root + "/folder", root + "/to-folder");
  fs::create_symlink(root + "/fifo", root + "/to-fifo");

  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW(WinPath("*").c_str(), &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  std::map<std::string, DWORD> attributes;
  do {
    // Keyed by name, so the comparison ignores listing order.
    attributes[Narrow(data.cFileName)] = data.dwFileAttributes;
  } while (FindNextFileW(find, &data));
  FindClose(find);
  const std::map<std::string, DWORD> expected = {
      {".", FILE_ATTRIBUTE_DIRECTORY},         {"..", FILE_ATTRIBUTE_DIRECTORY},   {"file", FILE_ATTRIBUTE_NORMAL},
      {"folder", FILE_ATTRIBUTE_DIRECTORY},    {"fifo", FILE_ATTRIBUTE_DEVICE},    {"to-file", FILE_ATTRIBUTE_NORMAL},
      {"to-folder", FILE_ATTRIBUTE_DIRECTORY}, {"to-fifo", FILE_ATTRIBUTE_DEVICE},
  };
  EXPECT_EQ(attributes, expected);
}

// Opening for reading as a handle: a file of the disk, a pipe (at once, with no writer at its other
// end) or a device, each told by its type; a folder refused.
TEST_F(Win32Files, HandlesOpenWithoutWaitingAndTellTheirType) {
  std::FILE* f = std::fopen((root + "/file").c_str(), "wb");
  std::fputs("bytes", f);
  std::fclose(f);
  ASSERT_EQ(mkfifo((root + "/fifo").c_str(), 0644), 0);
  fs::create_directory(root + "/folder");
  // Opens an existing entry for reading with every share flag, so the path is the only thing that
  // varies.
  const auto open = [&](const std::u16string& path) {
    return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  };

  HANDLE file = open(WinPath("file"));
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // A valid handle is neither INVALID_HANDLE_VALUE nor null.
  EXPECT_NE(file, nullptr);
  EXPECT_EQ(GetFileType(file), FILE_TYPE_DISK);
  HANDLE fifo = open(WinPath("fifo"));
  ASSERT_NE(fifo, INVALID_HANDLE_VALUE) << "no writer needed to open";
  EXPECT_EQ(GetFileType(fifo), FILE_TYPE_PIPE);
  EXPECT_TRUE(CloseHandle(fifo));
  // Passed without WinPath, as an absolute forward-slash path of this machine.
  HANDLE device = open(u"/dev/null");
  ASSERT_NE(device, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFileType(device), FILE_TYPE_CHAR);
  EXPECT_TRUE(CloseHandle(device));

  // A folder cannot be opened as a file handle and reports ERROR_ACCESS_DENIED rather than
  // ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(open(WinPath("folder")), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(open(WinPath("missing")), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(open(WinPath("a:b")), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
  EXPECT_EQ(GetFileType(INVALID_HANDLE_VALUE), FILE_TYPE_UNKNOWN);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  // The C runtime takes the handle over: reading through it, then closing it, closes the handle.
  const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(file), _O_RDONLY | _O_BINARY);
  ASSERT_GE(fd, 0);
  // The descriptor maps back to the same handle value, and the stream built on it maps back to the
  // same descriptor.
  EXPECT_EQ(_get_osfhandle(fd), reinterpret_cast<std::intptr_t>(file));
  std::FILE* stream = _fdopen(fd, "rb");
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(_fileno(stream), fd);
  char text[8] = {};
  EXPECT_EQ(std::fread(text, 1, sizeof text, stream), 5u);
  EXPECT_STREQ(text, "bytes");
  std::fclose(stream);
  // fclose already closed the handle through the descriptor, so a second close fails.
  EXPECT_FALSE(CloseHandle(file)) << "closed with its stream";
}

TEST_F(Win32Files, FlushingAFileToTheDisk) {
  std::FILE* f = _wfopen(WinPath("flushed").c_str(), u"wb");
  ASSERT_NE(f, nullptr);
  std::fputs("data", f);
  // fflush first moves the stdio buffer into the file, so FlushFileBuffers has the bytes to push
  // to the disk.
  ASSERT_EQ(std::fflush(f), 0);
  // The stream's descriptor leads back to the handle that FlushFileBuffers takes.
  const std::intptr_t handle = _get_osfhandle(_fileno(f));
  ASSERT_NE(handle, reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE));
  EXPECT_TRUE(FlushFileBuffers(reinterpret_cast<HANDLE>(handle)));
  std::fclose(f);
  EXPECT_FALSE(FlushFileBuffers(INVALID_HANDLE_VALUE));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  errno = 0;
  // -1 is no descriptor: the result is INVALID_HANDLE_VALUE as an integer, with errno set to
  // EBADF.
  EXPECT_EQ(_get_osfhandle(-1), reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE));
  EXPECT_EQ(errno, EBADF);
}

TEST_F(Win32Files, MoveReplacesOnlyWhenAsked) {
  // Each file holds its own name as text, so the content of the surviving file tells which one it
  // was.
  for (const char* name : {"new", "old"}) {
    std::FILE* f = std::fopen((root + "/" + name).c_str(), "wb");
    std::fputs(name, f);
    std::fclose(f);
  }
  // Without MOVEFILE_REPLACE_EXISTING an existing target blocks the move and both files stay.
  EXPECT_FALSE(MoveFileExW(WinPath("new").c_str(), WinPath("old").c_str(), 0));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  ASSERT_TRUE(MoveFileExW(WinPath("new").c_str(), WinPath("old").c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_FALSE(fs::exists(root + "/new"));
  std::FILE* f = std::fopen((root + "/old").c_str(), "rb");
  char text[8] = {};
  std::fread(text, 1, sizeof text, f);
  std::fclose(f);
  EXPECT_STREQ(text, "new");

  EXPECT_TRUE(DeleteFileW(WinPath("old").c_str()));
  // A second delete finds nothing and reports ERROR_FILE_NOT_FOUND.
  EXPECT_FALSE(DeleteFileW(WinPath("old").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  fs::create_directory(root + "/dir");
  EXPECT_FALSE(DeleteFileW(WinPath("dir").c_str())) << "folders are not files";
}

}  // namespace
