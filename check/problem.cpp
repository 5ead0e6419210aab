#include "check/problem.h"

std::string ProblemLine(const TProblem& problem)
{
    if (problem.File.empty())
        return problem.Text;
    std::string line = problem.File;
    if (problem.Line > 0)
        line += ", line " + std::to_string(problem.Line);
    if (problem.Column > 0)
        line += ", column " + std::to_string(problem.Column);
    return line + ": " + problem.Text;
}
