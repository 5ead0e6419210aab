#include "run.h"

namespace CliTest {

std::string Qepub() { return QUORL_BINARY_DIR "/qepub"; }

}  // namespace CliTest
