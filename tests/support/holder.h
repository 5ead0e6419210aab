// Another process that holds a file open, for the "held open elsewhere" cases.
#pragma once

#include <string>

namespace TestSupport {

// A child process that keeps the file open for reading while this lives.
// The constructor returns once the child has opened it (and fails the test
// when it could not).
class THolder {
public:
    explicit THolder(const std::string& path);
    ~THolder();
    THolder(const THolder&) = delete;
    THolder& operator=(const THolder&) = delete;

private:
    int pid_ = -1;
    int quit_ = -1;
};

}  // namespace TestSupport
