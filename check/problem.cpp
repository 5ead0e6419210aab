/*
 * Turns problems into report text, orders them and counts them by level. Each function works only
 * on what it is given, so sorting is left to the caller: neither ProblemLine nor ProblemCounts
 * needs it.
 */
#include "check/problem.h"

#include <algorithm>
#include <tuple>

std::string ProblemLine(const TProblem& problem)
{
    // Without a file, any line and column are dropped too.
    if (problem.File.empty())
        return problem.Text;
    std::string line = problem.File;
    if (problem.Line > 0)
        line += ", line " + std::to_string(problem.Line);
    if (problem.Column > 0)
        line += ", column " + std::to_string(problem.Column);
    return line + ": " + problem.Text;
}

void SortProblems(TProblems& problems)
{
    // The order rests on Error being declared before Warning in TProblemLevel, on the empty file
    // name comparing lowest, and on 0 putting problems without a line before those with one.
    std::stable_sort(problems.begin(), problems.end(), [](const TProblem& a, const TProblem& b) {
        return std::tie(a.Level, a.File, a.Line, a.Column) < std::tie(b.Level, b.File, b.Line, b.Column);
    });
}

std::size_t ErrorCount(const TProblems& problems)
{
    return static_cast<std::size_t>(std::count_if(problems.begin(), problems.end(), [](const TProblem& problem) {
        return problem.Level == TProblemLevel::Error;
    }));
}

namespace {

std::string Counted(std::size_t count, const char* word)
{
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

}  // namespace

std::string ProblemCounts(const TProblems& problems)
{
    const std::size_t errors = ErrorCount(problems);
    // With just two levels, whatever is not an error is a warning.
    return Counted(errors, "error") + ", " + Counted(problems.size() - errors, "warning");
}
