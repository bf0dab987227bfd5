#pragma once
// INI ("profile") files, read and written as the Windows profile functions do:
// section and key names match case-insensitively; blanks around names and
// values are trimmed; one pair of surrounding quotes is stripped from values;
// lines starting with ';' are comments; the first occurrence of a key wins;
// "\r\n", "\n" and a lone "\r" each end a line; a missing file, section or
// key gives the default. A relative file name resolves against the current
// folder. The text is taken in code page 1251 from whichever form an editor
// saved it in: a file that starts with a byte-order mark is read in its
// encoding (EF BB BF UTF-8, FF FE or FE FF UTF-16; '?' for a character the
// code page lacks), and the mark, or a run of the same mark, is never part of
// the first line; a file without one is code page 1251. Marks of more than
// one kind (UTF-8, UTF-16 LE, UTF-16 BE) in any order and number are all
// marks: the text after them is read as UTF-8, or as UTF-16 in the byte
// order of the UTF-16 mark nearest it when NUL bytes stand inside it (as
// they do in UTF-16 text and never in UTF-8). NUL bytes after the last byte
// that is not NUL (in UTF-16, zero bytes after the last code unit that is
// not zero), as a crash can leave them, are no part of the text; a file
// holding a NUL byte (or a NUL character in UTF-16) before that, inside its
// text, is no text file and reads as missing, as does a file larger than 4
// MiB. Each file is parsed once and the copy used while the file on disk
// stays as it was (same file, size and times) and its times lie more than
// two seconds before the read (file systems keep times as coarse as that);
// any change, by this process or another, is read at the next call.
#include "platform/os/WinTypes.h"

#include <string>
#include <string_view>

// Copies the value (or the default; "" for a null default) into `out`, cut to
// size - 1 characters, and returns the number of characters copied. A null
// key lists the section's keys, a null section lists the sections, each name
// terminated by '\0' and the list by a second '\0'.
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR out, DWORD size,
                               LPCSTR fileName);

// The value as an integer: leading blanks, an optional sign, decimal digits
// (or "0x" hexadecimal); trailing text is ignored; no digits give 0; a missing
// or empty value gives the default. Negative values stay negative.
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);

// Sets key = value in the section, creating the file, section or key as
// needed and keeping every other line, comment and the order. A null value
// removes the key, a null key removes the section. The file is replaced
// atomically; FALSE when it cannot be written or would grow past the 4 MiB
// the readers take, or when it exists but reads as missing (the old file
// stays intact). The file keeps its form: its byte-order marks and encoding,
// and its line ends (every line end "\r\n" in a file that holds one; the
// lines a write adds end as the file's first line does); a NUL tail is left
// off. A file with a mark whose text does not come whole into the code page
// (a character the code page lacks, bytes that are no text of its encoding,
// an end inside a character) is not written (FALSE), so that no character of
// it is lost; nor is one that starts with marks of more than one kind,
// whose form is not known.
// Platform::LastProfileWriteRefusal says why a write returned FALSE.
// Writers of one file, in this process or others, take turns through a lock
// file beside it (the file's name with ".lock", made by the first write and
// kept), so that no write is lost to another; a writer that waits 5 s on
// another that writes nothing (or 30 s on others that keep writing) gives
// up with FALSE. Readers never wait on it.
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);

namespace Platform {
// Why the calling thread's last WritePrivateProfileStringA returned FALSE, in
// words for the user that follow "could not be written to <file>: ": "it is
// not a text file", "it is larger than the 4 MiB a settings file may have",
// "it would grow past the 4 MiB a settings file may have", "it holds a
// character that code page 1251 lacks", "it is not valid UTF-8", "it is not
// valid UTF-16" (an unpaired surrogate), "it ends inside a character" (the
// file's last bytes begin a character it cuts off, or an odd number of bytes
// in UTF-16), "it starts with a UTF-8 byte-order mark followed by a UTF-16
// one" (the marks named as they stand, as the reporter below names them),
// "it cannot be read", "another program kept writing it", or the
// system's reason for a failed write ("No space left on device"). "" after a
// write that returned TRUE. Of several faults of the text, the worst is
// named: bytes that are no text before an end inside a character, and that
// before a character the code page lacks.
std::string LastProfileWriteRefusal();
// Makes the profile functions see file times as a file system that keeps
// them in steps of `stepNs` would (0, the default: as the file system gives
// them), and drops every parsed copy. For tests of file systems with coarse
// times.
void SetProfileFileTimeStep(long long stepNs);
// Makes the profile functions take the time of each read from `clock`
// (nanoseconds since the epoch; null, the default: the system's real-time
// clock), and drops every parsed copy. For tests of when a copy is trusted.
void SetProfileClock(long long (*clock)());
// Receives the file's path (as the file system takes it), its size and the
// largest size read, for every settings file that reads as missing because
// it is larger, once per read of the file: when a reader or a writer reads
// it, not at each key a reader takes from the copy kept of it (the copy of
// an unchanged file is kept as a parsed one is). Each program points it at
// its log; while it is null (the default) the report goes to the error
// stream and is held for the log (HeldReports.h). Called on the reading
// thread, outside the profile functions' lock.
using OversizedSettingsReporter = void (*)(const char* path, unsigned long long size, unsigned long long limit);
void SetOversizedSettingsReporter(OversizedSettingsReporter reporter);
// The same for a settings file that reads as missing because it is not a
// text file (it holds a NUL byte).
using NotTextSettingsReporter = void (*)(const char* path);
void SetNotTextSettingsReporter(NotTextSettingsReporter reporter);
// The same for a settings file that starts with byte-order marks of more
// than one kind: it is read and never written. `marks` names them as they
// stand, each run of one mark as one: "a UTF-8 byte-order mark followed by a
// UTF-16 one", "a UTF-16 byte-order mark followed by a UTF-8 one and a
// UTF-16 one", with the byte order ("a UTF-16 LE byte-order mark followed by
// a UTF-16 BE one") where marks of both orders stand among them, and past
// three runs the rest counted (", a UTF-8 one and 2 more"); `encoding`,
// "UTF-8", "UTF-16 LE" or "UTF-16 BE", the encoding its text was read in.
using MixedMarksSettingsReporter = void (*)(const char* path, const char* marks, const char* encoding);
void SetMixedMarksSettingsReporter(MixedMarksSettingsReporter reporter);
// The words of each report, without a line end, as the programs' logs and
// the error stream give them; `path` as the caller shows it.
std::string OversizedSettingsLine(std::string_view path, unsigned long long size, unsigned long long limit);
std::string NotTextSettingsLine(std::string_view path);
std::string MixedMarksSettingsLine(std::string_view path, std::string_view marks, std::string_view encoding);
} // namespace Platform
