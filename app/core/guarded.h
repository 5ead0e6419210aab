// Running a handler so that no error leaves it.
#pragma once

#include "app/core/error_text.h"
#include "platform/platform.h"

#include <exception>
#include <new>
#include <string>

// Runs `handler`. An error it raises (Platform::EPlatformError, std::bad_alloc
// as "Out of memory", any other std::exception) goes to `showError` as the
// text of the general error box (WithFullStop), and the program goes on in
// the state the handler left. True when the handler raised nothing.
template <typename THandler, typename TShowError> bool RunGuarded(THandler&& handler, TShowError&& showError)
{
    try {
        handler();
        return true;
    } catch (const Platform::EPlatformError& error) {
        showError(WithFullStop(error.what()));
    } catch (const std::bad_alloc&) {
        showError(WithFullStop("Out of memory"));
    } catch (const std::exception& error) {
        showError(WithFullStop(error.what()));
    }
    return false;
}
