#pragma once
// Paths and files. Paths from INI and XML files may use '\' or '/'; they are
// converted at the open call, and when the exact name is missing the name is
// looked up case-insensitively, folder by folder.
#include "platform/os/WinTypes.h"
#include <cstdio>
#include <string>
#include <string_view>

namespace Platform {

// '\' becomes '/'; nothing else changes.
std::string ToSlashes(std::string_view path);
// The same path with each run of '/' made one: a folder joined to a name that
// starts with its own separator ("folder/" + "\\engine.ini") names the file
// the system opens, so one file is named, and kept, under one path.
std::string SingleSlashes(std::string_view path);

// The path to use with the file system: separators converted, and every
// component that does not exist with its exact case replaced by the one entry
// of its folder that matches case-insensitively. Components that match nothing
// are kept as given (so a file about to be created keeps its name). A path
// longer than kMaxPathBytes gives an empty result, which every open, test and
// creation below fails on, so the caller logs its own failure line.
std::string NativePath(std::string_view path);
// The longest path NativePath takes (the system's own limit). Paths built
// from the program folder or a per-user folder are kept whole up to this
// length, however deep the folder lies; a longer one is never cut to fit
// but refused here.
constexpr size_t kMaxPathBytes = 4096;

// fopen on NativePath(path). Text modes are binary on Linux; use ReadTextFile
// to get text with '\r' dropped.
// A mode that only reads ("r", "rb", "rt") opens regular files only, links
// followed: a FIFO, device or folder in place of a data file is refused at
// once (null, errno EINVAL, and one note to the refusal reporter below),
// without waiting for a writer or reading a device. Every reader of data
// files opens them here, directly or through ReadFile.
FILE* OpenFile(std::string_view path, const char* mode);

// Receives the path as given to OpenFile and what it names ("a FIFO", "a
// character device", "a block device", "a socket", "a folder") for every
// file refused because it is no regular file. Each program points it at its
// log; while it is null (the default) the report goes to the error stream
// and is held for the log (HeldReports.h). Called on the thread that opened.
using RefusedFileReporter = void (*)(const char* path, const char* what);
void SetRefusedFileReporter(RefusedFileReporter reporter);
// The words of that report, without a line end, as the programs' logs and
// the error stream give them; `path` as the caller shows it.
std::string RefusedFileLine(std::string_view path, std::string_view what);

bool FileExists(std::string_view path);
bool DirectoryExists(std::string_view path);
// Makes the folder and every missing folder above it, each new one readable
// by its owner only (0700), as per-user data folders are. True when the path
// is a folder afterwards, also when it already was one.
bool CreateFolderTree(std::string_view path);

// Reads a whole file. Fails (false) when it cannot be opened or is larger
// than maxBytes, so a hostile file never sizes an allocation.
bool ReadFile(std::string_view path, std::string& out, size_t maxBytes = 64u << 20);
// As ReadFile, with every '\r' dropped.
bool ReadTextFile(std::string_view path, std::string& out, size_t maxBytes = 64u << 20);

// Where a WriteFileAtomic failed and the system's error number there (0 when
// the path could not be named at all): the temporary file was not made
// (Open), its bytes were not all written or flushed to the disk (Write: a full
// disk, a file-size limit), or it was not renamed over the target (Rename).
struct WriteFailure {
    enum class Step { None, Open, Write, Rename };
    Step step = Step::None;
    int error = 0;
};
// Writes a whole file through a temporary file in the same folder that is
// flushed and renamed over the target, so a failed write leaves the previous
// file intact. Returns false on any failure, and says where and why in
// `failure` when given.
bool WriteFileAtomic(std::string_view path, std::string_view data, WriteFailure* failure = nullptr);
// The reason of a failure as the system words it ("No space left on device");
// "the path cannot be named" for a failure without an error number.
std::string WriteFailureReason(const WriteFailure& failure);
// The same reason as the middle of a sentence shown to the player ("no space
// left on device"); empty for a failure without an error number, where the
// system gave no reason.
std::string WriteFailureReasonInSentence(const WriteFailure& failure);
// For tests: while `error` is not 0, every WriteFileAtomic makes its
// temporary file and then fails its write step with that error number, as a
// full disk (ENOSPC) fails it: the temporary file is removed and the target
// stays as it was. 0 lets writes through again.
void FailFileWritesForTests(int error);
// Removes the temporary files of the WriteFileAtomic calls still under way,
// for a process about to end (a stop signal's cleanup): a write cut short
// then leaves neither its temporary file nor its target. From then on every
// WriteFileAtomic waits, before it makes a file or renames one, for the
// process to end, so no write makes a file after this. Call it from a thread
// that is not writing, and only on the way out.
void RemoveUnfinishedWrites();

// The folder of the running executable, with a trailing '/'; "./" when its
// path cannot be read.
std::string ProgramFolder();
// The per-user "common documents" folder: $XDG_DATA_HOME, else ~/.local/share,
// with a trailing '/'. Empty when neither can be determined.
std::string CommonDocumentsFolder();
// The variable CommonDocumentsFolder comes from: "XDG_DATA_HOME" or "HOME";
// null when neither is set.
const char* CommonDocumentsVariable();

// A folder a program builds its paths from, too long for any of them: the
// program's own folder (the system cannot name the executable within
// kMaxPathBytes), always checked, or the per-user data folder (longer than
// kMaxPathBytes), checked only when `userDataFolderUsed` (by the programs
// that use that folder in this run). Every program checks this at its
// start, before it opens a window, and ends when one is too long.
enum class FolderTooLong { None, ProgramFolder, UserDataFolder };
FolderTooLong CheckFolderLengths(bool userDataFolderUsed = true);
// The line that says so, without its line end: "<program> : the program
// folder cannot be named within 4096 bytes" or "<program> : the user-data
// folder (from HOME) is longer than 4096 bytes", the variable the folder
// comes from in the brackets (HOME or XDG_DATA_HOME) and the program named
// as it was started. Empty for None.
std::string FolderTooLongLine(FolderTooLong which);

// Appends '/' when the path is not empty and ends in neither '/' nor '\'.
std::string WithTrailingSeparator(std::string path);

} // namespace Platform

// Win32-style calls. Errors are reported through GetLastError.
DWORD GetLastError();
void SetLastError(DWORD error);
// The executable's full path; returns its length. A path that does not fit
// `size` (terminator included) is cut to size - 1 characters and terminated,
// and the result is `size`, with ERROR_INSUFFICIENT_BUFFER: callers take a
// result equal to their buffer's size as no name. 0 when the path cannot be
// read (ERROR_FILENAME_EXCED_RANGE when the system cannot name it within
// kMaxPathBytes) or `size` is 0.
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);
// Creates one folder level. ERROR_ALREADY_EXISTS when it exists,
// ERROR_PATH_NOT_FOUND when its parent is missing.
BOOL CreateDirectoryA(LPCSTR path, void* securityAttributes);
