// Running a handler so that no error leaves it.
#pragma once

#include "app/core/error_text.h"
#include "platform/platform.h"

#include <exception>
#include <memory>
#include <new>
#include <string>
#include <utility>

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

// Makes a T from `arguments` as RunGuarded runs a handler: an error raised
// while it is being made goes to `showError` and gives no object.
template <typename T, typename TShowError, typename... TArguments>
std::unique_ptr<T> MakeGuarded(TShowError&& showError, TArguments&&... arguments)
{
    std::unique_ptr<T> made;
    RunGuarded([&] { made = std::make_unique<T>(std::forward<TArguments>(arguments)...); }, showError);
    return made;
}
