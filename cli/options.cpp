/*
 * Splits a command's words into arguments and options in one pass from left to right, stopping at
 * the first fault. ReadCommandLine handles the plain switches itself and leaves the job count
 * forms to ReadJobsOption, which may consume a second word by advancing the shared index. A
 * non-empty `why` is what signals failure between them.
 */
#include "cli/options.h"

#include <cstddef>
#include <limits>

namespace {

constexpr char kJobsShort[] = "-j";
constexpr char kJobsLong[] = "--jobs";
constexpr char kJobsLongWithValue[] = "--jobs=";

bool BeginsWith(const std::string& word, const std::string& head)
{
    // A word shorter than `head` compares unequal, so no length test is needed.
    return word.compare(0, head.size(), head) == 0;
}

// A job count: decimal digits alone, at least 1, within `unsigned`.
bool ReadJobCount(const std::string& text, unsigned& jobs)
{
    // Digits alone pass, so "+4", "-1" and " 4" are refused, as is an empty value.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    unsigned long long value = 0;
    for (const char digit : text) {
        value = value * 10 + static_cast<unsigned>(digit - '0');
        // Tested after each digit, so the product never outgrows the wider type. With a 32-bit
        // unsigned, 429496729 followed by 6 gives 4294967296, one above the maximum, and is
        // refused.
        if (value > std::numeric_limits<unsigned>::max())
            return false;
    }
    if (value == 0)
        return false;
    // Set only on success; a refused text leaves `jobs` as it was.
    jobs = static_cast<unsigned>(value);
    return true;
}

// Reads the job count option that begins at words[at], moving `at` past its
// value when that is the next word. False when words[at] is no job count
// option; otherwise true, with `why` set when it is not well formed.
bool ReadJobsOption(const std::vector<std::string>& words, std::size_t& at, unsigned& jobs, std::string& why)
{
    const std::string& word = words[at];
    std::string option = word;
    std::string value;
    if (word == kJobsShort || word == kJobsLong) {
        if (at + 1 == words.size()) {
            why = option + " takes a whole number of at least 1";
            return true;
        }
        // The next word is taken whatever it looks like: "-j --strict" complains about the value
        // "--strict".
        value = words[++at];
    } else if (BeginsWith(word, kJobsLongWithValue)) {
        option = kJobsLong;
        // sizeof counts the closing zero, hence the 1 taken off: "--jobs=4" gives "4", and
        // "--jobs=" gives an empty value that ReadJobCount refuses.
        value = word.substr(sizeof kJobsLongWithValue - 1);
    } else if (BeginsWith(word, kJobsShort)) {
        option = kJobsShort;
        value = word.substr(sizeof kJobsShort - 1);
    } else {
        return false;
    }
    if (!ReadJobCount(value, jobs))
        why = option + " takes a whole number of at least 1, not \"" + value + "\"";
    return true;
}

}  // namespace

bool ReadCommandLine(const std::vector<std::string>& words, TCommandLine& line, std::string& why)
{
    why.clear();
    bool optionsEnded = false;
    for (std::size_t at = 0; at < words.size(); ++at) {
        const std::string& word = words[at];
        // The length test makes "-" and an empty word arguments, and keeps word[0] from being read
        // on an empty one.
        if (optionsEnded || word.size() < 2 || word[0] != '-')
            line.arguments.push_back(word);
        else if (word == "--")
            optionsEnded = true;
        else if (word == "--progress")
            line.options.progress = true;
        else if (word == "--strict")
            line.options.strict = true;
        else if (word == "--discard")
            line.options.discard = true;
        else if (!ReadJobsOption(words, at, line.options.jobs, why))
            why = "unknown option \"" + word + "\"";
        // ReadJobsOption returns true even for a malformed count, so `why` decides. On failure
        // `line` keeps what was read so far.
        if (!why.empty())
            return false;
    }
    return true;
}
