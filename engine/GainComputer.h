#pragma once

namespace temolan
{
// The soft-knee compressor curve of the de-esser, evaluated once per 8-sample step.
struct GainComputer
{
    /** Nothing quieter than this in the band is ever reduced. */
    static constexpr double bandGateDb = -70.0;

    /** Knee width in dB. */
    static constexpr double kneeDb = 6.0;

    /** Reduction in dB (0 = none, positive = cut) for a step whose band level is bandDb and whose
        compared level is levelDb, against thresholdDb with ratio, limited to rangeDb. */
    static double computeReductionDb (double levelDb, double bandDb, double thresholdDb, double ratio,
                                      double rangeDb) noexcept
    {
        if (bandDb < bandGateDb)
            return 0.0;

        const double over = levelDb - thresholdDb;
        double out;
        if (2.0 * over < -kneeDb)
            out = levelDb;
        else if (2.0 * over > kneeDb)
            out = thresholdDb + over / ratio;
        else
            out = levelDb + (1.0 / ratio - 1.0) * (over + 3.0) * (over + 3.0) / 12.0;

        const double reduction = levelDb - out;
        if (reduction > 0.0)
            return reduction < rangeDb ? reduction : rangeDb;
        return 0.0;
    }
};
} // namespace temolan
