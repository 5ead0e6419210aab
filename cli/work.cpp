#include "cli/work.h"

#include <cstdio>

TCommandWork::TCommandWork(const TCommandOptions& options)
{
    jobs_.Jobs = options.jobs;
    if (!options.progress)
        return;
    progress_.OnPercent = [this](int percent) { Print(percent); };
    jobs_.Progress = &progress_;
}

void TCommandWork::Succeeded()
{
    if (jobs_.Progress && printed_ < 100)
        Print(100);
}

void TCommandWork::Print(int percent)
{
    std::fprintf(stderr, "%d%%\n", percent);
    printed_ = percent;
}
