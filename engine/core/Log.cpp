/*
 * Sends each log line to up to three places: stderr, an open file and a sink callback. write()
 * holds the mutex while it prints, so lines from several threads don't interleave, and calls the
 * sink last.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <mutex>

namespace engine::log {
namespace {
std::mutex mutex_;
std::FILE* file_ = nullptr;
LogLevel stderrLevel_ = LogLevel::Warning;
std::function<void(LogLevel, std::string_view)> sink_;

const char* prefix(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return "debug: ";
        case LogLevel::Info:
            return "";
        case LogLevel::Warning:
            return "warning: ";
        case LogLevel::Error:
            return "error: ";
    }
    return "";
}
}  // namespace

void openFile(const std::filesystem::path& dir, const std::string& name) {
    std::lock_guard lock(mutex_);
    if (file_) std::fclose(file_);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // A folder error is ignored here: if the file can't be opened, file_ is null and write() skips
    // it.
    file_ = std::fopen((dir / (name + ".log")).c_str(), "a");
}

void closeFile() {
    std::lock_guard lock(mutex_);
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

void setStderrLevel(LogLevel level) {
    stderrLevel_ = level;
}
LogLevel stderrLevel() {
    return stderrLevel_;
}

void setSink(std::function<void(LogLevel, std::string_view)> sink) {
    std::lock_guard lock(mutex_);
    sink_ = std::move(sink);
}

void write(LogLevel level, std::string_view text) {
    std::function<void(LogLevel, std::string_view)> sink;
    {
        std::lock_guard lock(mutex_);
        if (level >= stderrLevel_)
            std::fprintf(stderr, "%s%.*s\n", prefix(level), int(text.size()), text.data());
        if (file_) {
            std::fprintf(file_, "%s%.*s\n", prefix(level), int(text.size()), text.data());
            // Flushed per line, so a later crash doesn't lose lines still in the stdio buffer.
            std::fflush(file_);
        }
        // Copied so it can run after the unlock; a sink that logs or calls setSink() would
        // otherwise deadlock on mutex_.
        sink = sink_;
    }
    if (sink) sink(level, text);
}

}  // namespace engine::log
