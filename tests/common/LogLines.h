#pragma once
// Lines of a log's text, for tests that read a log.
#include <string>

namespace VornaTest {

// The line after the first that ends with `line` (given with its "\n"),
// with its own "\n"; "" when there is none. A log line begins with its
// stamp (time, line number, level), so a test compares the line's end.
inline std::string LineAfter(const std::string& log, const std::string& line) {
    const size_t at = log.find(line);
    if (at == std::string::npos) return {};
    const size_t start = at + line.size();
    const size_t end = log.find('\n', start);
    return end == std::string::npos ? std::string() : log.substr(start, end + 1 - start);
}

} // namespace VornaTest
