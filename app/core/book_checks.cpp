/*
 * Frames one shared list of findings with two different texts, a question and a notice. Findings
 * below the error level are left out, and neither function tests whether errors exist: with none,
 * the first and last lines stand alone.
 */
#include "app/core/book_checks.h"

#include "platform/platform.h"

namespace {

constexpr std::size_t kListedProblems = 10;

// The errors of `problems`, one a line, each line ended: at most
// kListedProblems, then "and N more" for the rest.
std::string ErrorLines(const TProblems& problems)
{
    std::string lines;
    std::size_t listed = 0;
    std::size_t more = 0;
    for (const TProblem& problem : problems) {
        if (problem.Level != TProblemLevel::Error)
            continue;
        // Past the cap the loop only counts, so 13 errors give ten lines and then "and 3 more".
        if (listed == kListedProblems) {
            ++more;
            continue;
        }
        lines += ProblemLine(problem) + "\n";
        ++listed;
    }
    if (more > 0)
        lines += "and " + std::to_string(more) + " more\n";
    return lines;
}

}  // namespace

std::string SaveProblemsQuestion(const TProblems& problems)
{
    return "The book has problems that EPUB readers may reject:\n" + ErrorLines(problems) + "Save anyway?";
}

std::string BadPackingMessage(const std::string& path, const TProblems& problems)
{
    return "The book \"" + Platform::NamePartOf(path) + "\" is packed in a way that EPUB readers may reject:\n" +
           ErrorLines(problems) + "Saving it repacks it correctly.";
}
