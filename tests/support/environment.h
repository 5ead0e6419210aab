// Environment variables set for one scope.
#pragma once

#include <cstdlib>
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

}  // namespace TestSupport
