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
    : failAt_(failAt), error_(error), onPoint_(std::move(onPoint))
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
    const std::lock_guard<std::mutex> lock(self.lock_);
    const int number = static_cast<int>(self.points_.size());
    self.points_.push_back(point);
    if (self.onPoint_)
        self.onPoint_(point);
    if (number != self.failAt_)
        return {};
    count /= 2;
    return Platform::TError{self.error_};
}

}  // namespace TestSupport
