#include "run.h"

#include "platform/platform.h"

namespace CliTest {

// qepub lies in the build folder, one above the test executables; found from
// this executable's folder, so that the path holds under Wine too.
std::string Qepub()
{
    return Platform::ExecutableFolder() + "/../" QUORL_QEPUB_FILE_NAME;
}

}  // namespace CliTest
