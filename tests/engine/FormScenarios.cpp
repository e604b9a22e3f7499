/*
 * Builds each form scenario's input, runs a fresh engine over it in the scenario's block pattern,
 * and records the processed output together with four read-outs after every host block. The runs
 * then go through a binary format that writeFormRuns and readFormRuns must keep as mirror images:
 * a run count, then for each run the input digest, a channel count, each channel as a sample count
 * and its floats, and a read-out count and its doubles. Counts are 32-bit and every value is
 * written in the host's byte order and size, so the writer and reader must share both.
 */
#include "FormScenarios.h"

#include "EngineTestHelpers.h"
#include "support/Digest.h"
#include "support/Signals.h"

#include <cmath>
#include <limits>

namespace temolan::test
{
namespace
{
using S = FormSignal;
using B = FormBlocks;
} // namespace

// The settings the speed of the engine is measured with, then the ones only the engine's own
// digest reaches, each on a signal, block pattern and rate of its own.
const FormScenario formScenarios[] = {
    // name                                    mode  phase  stereo  listen  abs  link     ch  lookahead  rate     threshold  signal        blocks     moving
    { "DefaultSplitAutoLinked_Voice_512",    { 0,    0,     0,      0,      0,   1.0f  }, 2,  1.5,       48000.0, -12.0f,    S::voice,     B::of512,  false },
    { "DefaultSplitAutoLinked_Voice_37",     { 0,    0,     0,      0,      0,   1.0f  }, 2,  1.5,       48000.0, -12.0f,    S::voice,     B::of37,   false },
    { "DefaultSplitAutoLinked_Voice_Uneven", { 0,    0,     0,      0,      0,   1.0f  }, 2,  1.5,       48000.0, -12.0f,    S::voice,     B::uneven, false },
    { "SplitLinear_Voice_512",               { 0,    2,     0,      0,      0,   1.0f  }, 2,  1.5,       48000.0, -12.0f,    S::voice,     B::of512,  false },
    { "SplitLinear_Sweep_Uneven",            { 0,    2,     0,      0,      0,   1.0f  }, 2,  1.5,       48000.0, -12.0f,    S::sweep,     B::uneven, false },
    { "Fast_Voice_37",                       { 0,    1,     0,      0,      0,   1.0f  }, 2,  1.5,       48000.0, -12.0f,    S::voice,     B::of37,   false },
    { "Fast_Impulses_Uneven",                { 0,    1,     0,      0,      0,   1.0f  }, 2,  1.5,       48000.0, -12.0f,    S::impulses,  B::uneven, false },
    { "Wide_Voice_Uneven",                   { 1,    0,     0,      0,      0,   1.0f  }, 2,  1.5,       48000.0, -12.0f,    S::voice,     B::uneven, false },
    { "Wide_Sweep_37",                       { 1,    0,     0,      0,      0,   1.0f  }, 2,  1.5,       48000.0, -12.0f,    S::sweep,     B::of37,   false },
    { "Mid_Voice_512",                       { 0,    0,     1,      0,      0,   1.0f  }, 2,  1.5,       48000.0, -12.0f,    S::voice,     B::of512,  false },
    { "Side_Voice_37",                       { 0,    0,     2,      0,      0,   1.0f  }, 2,  1.5,       48000.0, -12.0f,    S::voice,     B::of37,   false },
    { "ListenBand_Voice_Uneven",             { 0,    0,     0,      1,      0,   1.0f  }, 2,  1.5,       48000.0, -12.0f,    S::voice,     B::uneven, false },
    { "DefaultSplitAutoLinked_Noise_512",    { 0,    0,     0,      0,      0,   1.0f  }, 2,  1.5,       48000.0, -12.0f,    S::noise,     B::of512,  false },
    { "DefaultSplitAutoLinked_NonFinite_37", { 0,    0,     0,      0,      0,   1.0f  }, 2,  1.5,       48000.0, -12.0f,    S::nonFinite, B::of37,   false },
    { "Wide_NonFinite_512",                  { 1,    0,     0,      0,      0,   1.0f  }, 2,  1.5,       48000.0, -12.0f,    S::nonFinite, B::of512,  false },
    { "DefaultSplitAutoLinked_44k1_Uneven",  { 0,    0,     0,      0,      0,   1.0f  }, 2,  1.5,       44100.0, -12.0f,    S::voice,     B::uneven, false },
    { "DefaultSplitAutoLinked_96k_512",      { 0,    0,     0,      0,      0,   1.0f  }, 2,  1.5,       96000.0, -12.0f,    S::voice,     B::of512,  false },
    { "MovingBand_SplitAuto_37",             { 0,    0,     0,      0,      0,   1.0f  }, 2,  1.5,       48000.0, -12.0f,    S::voice,     B::of37,   true },
    { "MovingBand_Fast_Uneven",              { 0,    1,     0,      0,      0,   1.0f  }, 2,  1.5,       48000.0, -12.0f,    S::voice,     B::uneven, true },
    { "MovingBand_Wide_512",                 { 1,    0,     0,      0,      0,   1.0f  }, 2,  1.5,       48000.0, -12.0f,    S::voice,     B::of512,  true },
    { "PartlyLinked_SplitAuto_512",          { 0,    0,     0,      0,      0,   0.5f  }, 2,  1.5,       48000.0, -24.0f,    S::voice,     B::of512,  false },
    { "PerChannel_Fast_37",                  { 0,    1,     0,      0,      0,   0.0f  }, 2,  1.5,       48000.0, -24.0f,    S::voice,     B::of37,   false },
    { "PartlyLinked_Wide_ListenRemoved",     { 1,    0,     0,      2,      0,   0.25f }, 2,  1.5,       48000.0, -24.0f,    S::voice,     B::uneven, false },
    { "Side_Absolute_ListenBand_Noise",      { 0,    0,     2,      1,      1,   0.5f  }, 2,  1.5,       48000.0, -24.0f,    S::noise,     B::of512,  false },
    { "Mid_Absolute_Linear_37",              { 0,    2,     1,      0,      1,   1.0f  }, 2,  1.5,       48000.0, -24.0f,    S::voice,     B::of37,   false },
    { "NoLookahead_Voice_Uneven",            { 0,    0,     0,      0,      0,   1.0f  }, 2,  0.0,       48000.0, -24.0f,    S::voice,     B::uneven, false },
    { "ListenRemoved_Split_37",              { 0,    0,     0,      2,      0,   1.0f  }, 2,  1.5,       48000.0, -24.0f,    S::voice,     B::of37,   false },
    { "Mono_ListenBand_512",                 { 0,    0,     0,      1,      0,   1.0f  }, 1,  1.5,       48000.0, -24.0f,    S::voice,     B::of512,  false },
    { "Mono_WideSide_Impulses_37",           { 1,    0,     2,      0,      0,   1.0f  }, 1,  1.5,       48000.0, -24.0f,    S::impulses,  B::of37,   false },
};

// The count follows from the table's size, so adding a row is enough to add a scenario to
// FormBoundTest's instances and to the render.
const int numFormScenarios = (int) (sizeof (formScenarios) / sizeof (formScenarios[0]));

namespace
{
// Half a second at the scenario's rate: 24000 samples at 48 kHz, 22050 at 44.1 kHz, 48000 at 96
// kHz; at() turns a fraction of that into an index, e.g. at (0.1) is 2400 at 48 kHz, so the events
// fall at the same moment at every rate.
Channels makeInput (const FormScenario& s)
{
    const double rate = s.sampleRate;
    const int length = (int) (rate / 2.0); // half a second
    auto at = [length] (double fraction) { return (int) (fraction * length); };

    Channels input;
    switch (s.signal)
    {
        case S::voice:
        case S::nonFinite:
        {
            input.push_back (makeVoice (rate, length, 190.0, 0.25f,
                                        { { 6500.0, at (0.1), at (0.2), 0.4f }, { 8200.0, at (0.55), at (0.25), 0.3f } }));
            input.push_back (makeVoice (rate, length, 170.0, 0.2f,
                                        { { 7000.0, at (0.2), at (0.15), 0.35f }, { 9000.0, at (0.6), at (0.2), 0.1f } }));
            // The noise goes onto the right channel only, so the two channels differ even where
            // the voices line up.
            const auto noise = makeNoise (length, 0.05f, 77);
            for (int i = 0; i < length; ++i)
                input[1][(size_t) i] += noise[(size_t) i];
            break;
        }
        case S::noise:
            // Different seeds keep the two noise channels apart.
            input.push_back (makeNoise (length, 0.3f, 11));
            input.push_back (makeNoise (length, 0.2f, 12));
            break;
        case S::sweep:
            input.push_back (makeSweep (40.0, 20000.0, rate, length, 0.5f));
            input.push_back (makeSweep (40.0, 20000.0, rate, length, 0.3f));
            break;
        case S::impulses:
            // Eight impulses per channel on silence; the last ones land at at (0.89) on the left
            // and at (0.85) on the right, both inside the buffer.
            input.assign (2, std::vector<float> ((size_t) length, 0.0f));
            for (int k = 0; k < 8; ++k)
            {
                input[0][(size_t) at (0.05 + k * 0.12)] = (k % 2 == 0) ? 1.0f : -0.5f;
                input[1][(size_t) at (0.08 + k * 0.11)] = 0.7f;
            }
            break;
    }

    if (s.signal == S::nonFinite)
    {
        // A run of bad samples across several host blocks and control periods, more on the left.
        const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity() };
        // At 48 kHz the left run covers samples 10800 to 11499, longer than one 512-sample block;
        // the values cycle NaN, +infinity, -infinity, and the right run is shifted by one in that
        // cycle.
        for (int i = at (0.45); i < at (0.45) + 700; ++i)
            input[0][(size_t) i] = bad[i % 3];
        for (int i = at (0.47); i < at (0.47) + 90; ++i)
            input[1][(size_t) i] = bad[(i + 1) % 3];
    }

    // Mono scenarios build the stereo input and keep only the left channel.
    input.resize ((size_t) s.numChannels);
    return input;
}

int blockSizeAt (FormBlocks blocks, int index)
{
    // The uneven pattern reaches both 1 and 1024, the block size prepareEngine hands to prepare;
    // block 13, for example, takes index 1 and so 31 samples.
    static constexpr int unevenSizes[] = { 1, 31, 32, 33, 300, 7, 1024, 64, 129, 2, 511, 13 };
    switch (blocks)
    {
        case B::of512: return 512;
        case B::of37: return 37;
        case B::uneven: break;
    }
    return unevenSizes[index % (int) (sizeof (unevenSizes) / sizeof (unevenSizes[0]))];
}

// The count is cut to 32 bits and written in the host's byte order.
void writeCount (std::FILE* out, size_t count)
{
    const auto n = (uint32_t) count;
    std::fwrite (&n, sizeof (n), 1, out);
}

bool readCount (std::FILE* in, size_t& count, size_t limit)
{
    uint32_t n = 0;
    // A short read or a count above the limit fails and leaves count as it was.
    if (std::fread (&n, sizeof (n), 1, in) != 1 || n > limit)
        return false;
    count = n;
    return true;
}

template <typename T>
bool readValues (std::FILE* in, std::vector<T>& values)
{
    size_t n = 0;
    // At most 2^26 values, so that a broken stream cannot make resize ask for an unbounded buffer.
    if (! readCount (in, n, 1u << 26))
        return false;
    values.resize (n);
    // With n zero, fread returns 0 and the read still succeeds.
    return std::fread (values.data(), sizeof (T), n, in) == n;
}
} // namespace

FormRun runFormScenario (const FormScenario& s)
{
    auto p = s.choices.parameters (s.threshold);

    // A fresh engine each call, so a run depends only on the scenario and on the build it runs in.
    DeEsserEngine engine;
    prepareEngine (engine, p, s.sampleRate, s.numChannels, s.lookaheadMs);

    FormRun run;
    run.output = makeInput (s);
    // The digest is taken before processing because the output overwrites the input in place.
    Digest digest;
    for (const auto& channel : run.output)
        digest.add (channel.data(), sizeof (float) * channel.size());
    run.inputDigest = digest.value;

    const int total = (int) run.output[0].size();
    for (int offset = 0, block = 0; offset < total; ++block)
    {
        // Every third block, starting with block 0, so the scenario's own threshold is replaced
        // from the first block on; block 9 gives move 3, a threshold of -12, a frequency of 7600
        // and a band top of 7000, and the three settings cycle with periods 4, 5 and 3.
        if (s.movingBand && block % 3 == 0)
        {
            // A band redesign while running, against settings still gliding from the last move.
            const int move = block / 3;
            p.threshold = -30.0f + (float) (move % 4) * 6.0f;
            p.frequency = 2500.0f + (float) (move % 5) * 1700.0f;
            p.bandTop = 7000.0f + (float) (move % 3) * 5000.0f;
            engine.setParameters (p);
        }

        // The last block is cut to whatever remains.
        const int n = std::min (blockSizeAt (s.blocks, block), total - offset);
        // Value-initialised, so the slots past the run's channel count stay null.
        float* pointers[DeEsserEngine::maxChannels] {};
        for (size_t c = 0; c < run.output.size(); ++c)
            pointers[c] = run.output[c].data() + offset;
        engine.process (pointers, (int) run.output.size(), n);
        offset += n;

        // The order here is the order formReadOutNames must list, since FormBoundTest names a
        // read-out by its index modulo numFormReadOuts; gain reduction comes first, and that is
        // what FormBoundTest takes for the deepest reduction.
        run.readOuts.insert (run.readOuts.end(), { (double) engine.getGainReductionDb(), (double) engine.getDetectorLevelDb(),
                                                   (double) engine.getMeasuredReductionDb(), engine.getEffectiveRangeDb() });
    }
    return run;
}

void writeFormRuns (std::FILE* out, const std::vector<FormRun>& runs)
{
    writeCount (out, runs.size());
    for (const auto& run : runs)
    {
        std::fwrite (&run.inputDigest, sizeof (run.inputDigest), 1, out);
        writeCount (out, run.output.size());
        for (const auto& channel : run.output)
        {
            writeCount (out, channel.size());
            std::fwrite (channel.data(), sizeof (float), channel.size(), out);
        }
        writeCount (out, run.readOuts.size());
        std::fwrite (run.readOuts.data(), sizeof (double), run.readOuts.size(), out);
    }
}

bool readFormRuns (std::FILE* in, std::vector<FormRun>& runs)
{
    size_t numRuns = 0;
    // At most 4096 runs and at most DeEsserEngine::maxChannels channels per run are accepted.
    if (! readCount (in, numRuns, 4096))
        return false;
    // Runs are reset first; on a failed read the vector keeps whatever was filled so far.
    runs.assign (numRuns, {});
    for (auto& run : runs)
    {
        size_t numChannels = 0;
        if (std::fread (&run.inputDigest, sizeof (run.inputDigest), 1, in) != 1
            || ! readCount (in, numChannels, DeEsserEngine::maxChannels))
            return false;
        run.output.resize (numChannels);
        for (auto& channel : run.output)
            if (! readValues (in, channel))
                return false;
        if (! readValues (in, run.readOuts))
            return false;
    }
    return true;
}
} // namespace temolan::test
