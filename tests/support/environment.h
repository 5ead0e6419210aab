// Environment variables set for one scope.
#pragma once

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

namespace TestSupport {

// Sets (or, for nullptr, removes) an environment variable for one scope,
// restoring it after.
class TEnvironment {
public:
    TEnvironment(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old, hadOld_ = true;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~TEnvironment() { hadOld_ ? setenv(name_, old_.c_str(), 1) : unsetenv(name_); }
    TEnvironment(const TEnvironment&) = delete;
    TEnvironment& operator=(const TEnvironment&) = delete;

private:
    const char* name_;
    std::string old_;
    bool hadOld_ = false;
};

// Sets the time zone (TZ) for one scope, so that local times are known;
// the zone in force before comes back after.
class TTimeZone {
public:
    explicit TTimeZone(const char* zone) : zone_(std::make_unique<TEnvironment>("TZ", zone)) { tzset(); }
    ~TTimeZone()
    {
        zone_.reset();
        tzset();
    }
    TTimeZone(const TTimeZone&) = delete;
    TTimeZone& operator=(const TTimeZone&) = delete;

private:
    std::unique_ptr<TEnvironment> zone_;
};

// Central European time as a POSIX rule, which needs no zone database: one
// hour ahead of UTC in winter, two in summer (from the last Sunday of March
// at 02:00 to the last Sunday of October at 03:00).
inline constexpr char kCentralEurope[] = "CET-1CEST,M3.5.0,M10.5.0/3";

}  // namespace TestSupport
