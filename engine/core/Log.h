// Plain log lines at debug, info, warning and error levels, to stderr and to a log file in the data
// folder. The terminal shows warnings and errors unless asked for more; the file keeps every line.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace engine {

enum class LogLevel { Debug, Info, Warning, Error };

namespace log {

// Starts writing to <dir>/<name>.log as well as stderr (appends; the file is opened once).
void openFile(const std::filesystem::path& dir, const std::string& name);
void closeFile();
// Lines below this level are dropped from stderr (the file always gets everything). Default Warning.
void setStderrLevel(LogLevel level);
LogLevel stderrLevel();
// Every line also goes to the sink while one is set; tests use it to catch warnings.
void setSink(std::function<void(LogLevel, std::string_view)> sink);

void write(LogLevel level, std::string_view text);

template <class... A>
void debug(fmt::format_string<A...> f, A&&... a) {
    write(LogLevel::Debug, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void info(fmt::format_string<A...> f, A&&... a) {
    write(LogLevel::Info, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void warn(fmt::format_string<A...> f, A&&... a) {
    write(LogLevel::Warning, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void error(fmt::format_string<A...> f, A&&... a) {
    write(LogLevel::Error, fmt::format(f, std::forward<A>(a)...));
}

}  // namespace log
}  // namespace engine
