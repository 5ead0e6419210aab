/*
 * Answers the Wine question on POSIX systems with a constant.
 */
#include "support/wine.h"

namespace TestSupport {

bool RunningUnderWine()
{
    return false;
}

}  // namespace TestSupport
