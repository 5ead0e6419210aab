/*
 * Compares the last byte unsigned, so text ending in a non-ASCII letter also gets its stop.
 */
#include "app/core/error_text.h"

std::string WithFullStop(const std::string& text)
{
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
        return text + ".";
    return text;
}
