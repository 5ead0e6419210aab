// Runs qepub for the command-line tests.
#pragma once

#include <string>

#include "support/process.h"

namespace CliTest {

using TestSupport::RunProgram;
using TestSupport::TRun;

// The qepub of this build.
std::string Qepub();

}  // namespace CliTest
