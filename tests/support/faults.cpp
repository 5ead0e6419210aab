/*
 * Counts the platform's fault points through a static hook, which finds the living scope in
 * `active`; so the pointer is set before the hook goes in and cleared after it comes out.
 */
#include "support/faults.h"

namespace TestSupport {

std::string OpenFailureText(const std::string& path)
{
    if (Platform::OpenBook(path).IsOpen())
        return "";
    return Platform::ErrorText(Platform::LastError());
}

namespace {

TFaultScope* active = nullptr;

}  // namespace

TFaultScope::TFaultScope(int failAt, int error, std::function<void(Platform::TFaultPoint)> onPoint)
    : FailAt(failAt), Error(error), OnPoint(std::move(onPoint))
{
    active = this;
    Platform::SetFaultHook(&TFaultScope::Hook);
}

TFaultScope::~TFaultScope()
{
    Platform::SetFaultHook(nullptr);
    active = nullptr;
}

Platform::TError TFaultScope::Hook(Platform::TFaultPoint point, std::size_t& count)
{
    TFaultScope& self = *active;
    const std::lock_guard<std::mutex> lock(self.Lock);
    // The count of earlier points is the number, so a failAt of -1 matches none.
    const int number = static_cast<int>(self.FaultPoints.size());
    self.FaultPoints.push_back(point);
    // Runs with Lock held, so onPoint must not reach a fault point itself.
    if (self.OnPoint)
        self.OnPoint(point);
    if (number != self.FailAt)
        return {};
    // Half, rounded down: 7 bytes become 3.
    count /= 2;
    return Platform::TError{self.Error};
}

}  // namespace TestSupport
