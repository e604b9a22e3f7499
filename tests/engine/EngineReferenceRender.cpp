// Renders the form scenarios on an engine built with the plain instruction path alone (separate
// multiplies and adds, the reference arithmetic) and
// writes the runs to stdout (see writeFormRuns). Usage: EngineReferenceRender [scenario index]
// (every scenario when none is given).

#include "FormScenarios.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#if ! defined(TEMOLAN_PLAIN_DSP)
#error "the reference render must be built with the plain path alone"
#endif

int main (int argc, char** argv)
{
    using namespace temolan::test;

    int first = 0, last = numFormScenarios;
    if (argc > 1)
    {
        char* end = nullptr;
        const long index = std::strtol (argv[1], &end, 10);
        if (end == argv[1] || *end != '\0' || index < 0 || index >= numFormScenarios)
        {
            std::fprintf (stderr, "usage: %s [scenario index 0..%d]\n", argv[0], numFormScenarios - 1);
            return 2;
        }
        first = (int) index;
        last = first + 1;
    }

    std::vector<FormRun> runs;
    for (int i = first; i < last; ++i)
        runs.push_back (runFormScenario (formScenarios[i]));
    writeFormRuns (stdout, runs);
    return std::fflush (stdout) == 0 && ! std::ferror (stdout) ? 0 : 1;
}
