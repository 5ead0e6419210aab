// How a command of qepub shares its work out and tells how far it is.
#pragma once

#include "cli/options.h"
#include "zip/jobs.h"

// The job options that a command hands to the packing or the unpacking: the
// job count of its options and, with --progress, a count of the bytes done
// that prints each new whole percent on stderr, on a line of its own ("37%").
class TCommandWork {
public:
    explicit TCommandWork(const TCommandOptions& options);
    TCommandWork(const TCommandWork&) = delete;
    TCommandWork& operator=(const TCommandWork&) = delete;

    // Valid while this object lives.
    const TJobOptions& Jobs() const { return JobOptions; }

    // Once the work has succeeded and its workers have ended: with
    // --progress, prints "100%" when that was not the last line printed (as
    // when there were no bytes to count).
    void Succeeded();

private:
    void Print(int percent);

    TProgress Progress;
    TJobOptions JobOptions;
    int Printed = 0;  // the last percent printed; the progress's own lock orders the prints
};
