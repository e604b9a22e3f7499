#pragma once

#include "engine/TptFilter.h"

namespace temolan
{
/** The two edges of the sibilance band after the rate limit and the minimum width. */
struct BandEdges
{
    double lower = 3000.0;
    double upper = 11000.0;
};

/** The band is at least a quarter of its lower edge wide, and neither edge passes 0.45 of the rate. */
BandEdges computeBandEdges (double frequency, double bandTop, double rate) noexcept;

// The sibilance band as one filter: two high-passes at the lower edge, then a low-pass at the
// upper edge. The detector, the listen band and the measured reduction all hear the same band.
class BandFilter
{
public:
    void design (const BandEdges& edges, double rate) noexcept
    {
        highPass1.design (edges.lower, rate);
        highPass2.design (edges.lower, rate);
        lowPass.design (edges.upper, rate);
    }

    inline double processSample (double x) noexcept
    {
        return lowPass.processLowPass (highPass2.processHighPass (highPass1.processHighPass (x)));
    }

    void clear() noexcept
    {
        highPass1.clear();
        highPass2.clear();
        lowPass.clear();
    }

    void flushDenormals() noexcept
    {
        highPass1.flushDenormals();
        highPass2.flushDenormals();
        lowPass.flushDenormals();
    }

    bool isClear() const noexcept { return highPass1.isClear() && highPass2.isClear() && lowPass.isClear(); }

    const TptFilter& getLowPass() const noexcept { return lowPass; }
    const TptFilter& getHighPass() const noexcept { return highPass1; }

    // The three stages, for loops that step them alongside other filters.
    TptFilter& firstHighPass() noexcept { return highPass1; }
    TptFilter& secondHighPass() noexcept { return highPass2; }
    TptFilter& lowPassStage() noexcept { return lowPass; }

private:
    TptFilter highPass1 { true };
    TptFilter highPass2 { true };
    TptFilter lowPass { false };
};
} // namespace temolan
