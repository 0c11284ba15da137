/*
 * Appends one time-stamped line per call, first moving aside a log that has reached the rotate
 * size. If the log cannot be opened, the line is dropped.
 */
#include "updater/update_log.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>

namespace haldor {

void AppendLogLine(const std::string& log_path, const std::string& text) {
    struct stat st {};
    // lstat with S_ISREG rotates only a regular file, never a symbolic link.
    if (::lstat(log_path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= kLogRotateBytes)
        std::rename(log_path.c_str(), (log_path + ".1").c_str());
    std::FILE* log = std::fopen(log_path.c_str(), "a");
    if (!log) return;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::fprintf(log, "%d-%02d-%02d %02d:%02d:%02d %s\n", local.tm_year + 1900, local.tm_mon + 1,
                 local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, text.c_str());
    std::fclose(log);
}

}  // namespace haldor
