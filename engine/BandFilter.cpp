/*
 * Clamps both edges to the rate's limit and widens any band narrower than a quarter of its lower
 * edge. Below the limit, edges of 3000 and 3500 Hz become 3000 and 3750 Hz.
 */
#include "engine/BandFilter.h"

#include "engine/DspMath.h"

#include <algorithm>

namespace temolan
{
BandEdges computeBandEdges (double frequency, double bandTop, double rate) noexcept
{
    const double limit = temolan::dsp::highestCutoffPerRate * rate;
    BandEdges edges;
    edges.lower = std::min (frequency, limit);
    edges.upper = std::min (bandTop, limit);
    if (1.25 * frequency > edges.upper)
        edges.upper = std::min (1.25 * frequency, limit);
    return edges;
}
} // namespace temolan
