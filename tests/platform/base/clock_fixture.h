#pragma once
// Test helpers: the manual program clock and a process time zone, both put
// back when the test ends.
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/base/clock.h"
#include "platform/base/tick.h"

namespace kestrova::test {

// Seconds since 1970 of a UTC date and time.
inline int64_t unix_utc(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0) {
    return days_from_civil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s;
}

class ManualClock {
public:
    explicit ManualClock(int64_t unix_seconds) { clock::use_manual(unix_seconds * 1000000); }
    ~ManualClock() { clock::use_real(); }
};

class TimeZone {
public:
    explicit TimeZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) {
            had_ = true;
            old_ = old;
        }
        setenv("TZ", tz, 1);
        tzset();
    }
    ~TimeZone() {
        if (had_) setenv("TZ", old_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    bool had_ = false;
    std::string old_;
};

// Central Europe: UTC+1, summer UTC+2 from the last Sunday of March.
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

}  // namespace kestrova::test
