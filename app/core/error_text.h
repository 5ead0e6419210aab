// How a raised error reads when it is shown: in the general error box of the
// window, and on the standard error of qepub.
#pragma once

#include <string>

// The error's text with a full stop added when its last character comes
// after "." in character order (a letter or a digit, not a quote or a
// bracket); an empty text stays empty.
std::string WithFullStop(const std::string& text);
