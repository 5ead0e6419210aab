/*
 * Defines the disk-full error as Windows' own system error code.
 */
#include "support/faults.h"

#include <windows.h>

namespace TestSupport {

const int kDiskFull = ERROR_DISK_FULL;

}  // namespace TestSupport
