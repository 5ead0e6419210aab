/*
 * Takes the full-disk code from errno; the header's extern gives the const external linkage.
 */
#include "support/faults.h"

#include <cerrno>

namespace TestSupport {

const int kDiskFull = ENOSPC;

}  // namespace TestSupport
