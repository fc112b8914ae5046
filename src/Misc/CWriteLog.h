#pragma once
// A daily text log: one file "yyyyMMdd.log" per local day in a directory chosen once, one
// line per entry: the local time "hh:mm:ss" (12-hour clock, no AM/PM mark), a space, the
// text, CR LF. Each entry is written off the main thread as a single append of the whole
// line, so entries from several threads never break into each other's lines.

#include <memory>
#include <string>

class CWriteLog {
public:
    // Keeps the directory and prunes it: when it holds more than kPruneAbove entries, the
    // oldest day files (by name, which is the date) go until kPruneTo remain. Today's file
    // is never removed.
    explicit CWriteLog(std::string path);

    static constexpr size_t kPruneAbove = 13;
    static constexpr size_t kPruneTo = 7;

    // Appends the entry to today's file (made when missing). When the directory does not
    // exist, nothing is written.
    void writeLog(const std::string& text) const;

    const std::string& logPath() const { return _logPath; }

    // The class-level forms: the shared log is made once by initWriteLogPath; writing without
    // it does nothing.
    static void initWriteLogPath(const std::string& path);
    static void releaseWriteLog();
    static void sharedWriteLog(const std::string& text);

private:
    void prune() const;

    std::string _logPath;
};
