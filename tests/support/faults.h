// Faults made to order through the platform's fault seam.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace TestSupport {

// The system's own code for a full disk: ENOSPC on Linux, ERROR_DISK_FULL
// on Windows. Its text is Platform::ErrorText(Platform::TError{kDiskFull}).
extern const int kDiskFull;

// The system's words for why `path` cannot be opened as a book is (for
// reading and writing, Platform::OpenBook), as messages quote them: on Linux
// "No such file or directory" for a missing file, "Is a directory" for a
// folder; Windows has texts of its own, and tells a missing file from a
// missing folder. "" when it opens.
std::string OpenFailureText(const std::string& path);

// While it lives, sees every write, flush and rename that goes through the
// platform layer, numbered from 0 in the order they come. The one numbered
// `failAt` fails with `error`; a write that fails lets the first half of its
// bytes through, as a full disk would. `onPoint`, when set, runs at every
// point before that, so a test can change the world mid-way. One at a time;
// points that come from several threads at once are taken one by one.
class TFaultScope {
public:
    explicit TFaultScope(int failAt = -1, int error = kDiskFull,
                         std::function<void(Platform::TFaultPoint)> onPoint = nullptr);
    ~TFaultScope();
    TFaultScope(const TFaultScope&) = delete;
    TFaultScope& operator=(const TFaultScope&) = delete;

    // The points seen so far, in order.
    const std::vector<Platform::TFaultPoint>& Points() const { return FaultPoints; }

private:
    static Platform::TError Hook(Platform::TFaultPoint point, std::size_t& count);

    int FailAt;
    int Error;
    std::function<void(Platform::TFaultPoint)> OnPoint;
    std::vector<Platform::TFaultPoint> FaultPoints;
    std::mutex Lock;
};

}  // namespace TestSupport
