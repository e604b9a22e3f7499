#include "engine/BandFilter.h"

#include <algorithm>

BandEdges computeBandEdges (double frequency, double bandTop, double rate) noexcept
{
    const double limit = 0.45 * rate;
    BandEdges edges;
    edges.lower = std::min (frequency, limit);
    edges.upper = std::min (bandTop, limit);
    if (1.25 * frequency > edges.upper)
        edges.upper = std::min (1.25 * frequency, limit);
    return edges;
}
