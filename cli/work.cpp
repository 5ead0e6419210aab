/*
 * Turns a command's options into job options and prints the progress percentages on stderr.
 */
#include "cli/work.h"

#include <cstdio>

TCommandWork::TCommandWork(const TCommandOptions& options)
{
    JobOptions.Jobs = options.jobs;
    if (!options.progress)
        return;
    // The callback keeps `this` and JobOptions points at a member, so the object must stay where
    // it is.
    Progress.OnPercent = [this](int percent) { Print(percent); };
    JobOptions.Progress = &Progress;
}

void TCommandWork::Succeeded()
{
    if (JobOptions.Progress && Printed < 100)
        Print(100);
}

void TCommandWork::Print(int percent)
{
    std::fprintf(stderr, "%d%%\n", percent);
    Printed = percent;
}
