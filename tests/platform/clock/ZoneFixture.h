// Sets the TZ environment variable for a test and puts back what was there.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

class ScopedZone {
  public:
    explicit ScopedZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) saved_ = old;
        set(tz);
    }
    ~ScopedZone() {
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
    }
    ScopedZone(const ScopedZone&) = delete;
    ScopedZone& operator=(const ScopedZone&) = delete;
    void set(const char* tz) { setenv("TZ", tz, 1); }

  private:
    std::optional<std::string> saved_;
};

// POSIX zone rules, so the tests need no zone database.
inline constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";
inline constexpr const char* kNewYork = "EST5EDT,M3.2.0,M11.1.0";
inline constexpr const char* kSydney = "AEST-10AEDT,M10.1.0,M4.1.0/3";
inline constexpr const char* kKolkata = "IST-5:30";
