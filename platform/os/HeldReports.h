#pragma once
// Reports the platform makes of files (a data file refused for being no
// regular file, a settings file read as missing or with byte-order marks of
// two kinds) go to the reporters each program's log sets when it opens. The
// programs read the settings that say where their log lies before they open
// it, so a report can come while no reporter of its kind is set: it is then
// written to the error stream at once, in the words the log would give it,
// and kept, in order. The log takes the kept reports when it opens
// (ReplayHeldReports), so that they are its first lines after "Begin"; a
// report no log ever takes stays on the error stream only. At most
// kMaxHeldReports are kept; later ones go to the error stream only.
#include <functional>
#include <string>

namespace Platform {

constexpr int kMaxHeldReports = 64;

// Writes `line` and a line end to the error stream, and keeps `replay`,
// which hands the report to the reporter of its kind as set when it runs.
void HoldReport(const std::string& line, std::function<void()> replay);

// Runs every kept report's `replay`, in the order the reports were made, and
// forgets them. A report whose kind still has no reporter is then dropped
// (it is on the error stream already). Called by each program's log once it
// has opened its file and set its reporters; not under a lock of the log.
void ReplayHeldReports();

} // namespace Platform
