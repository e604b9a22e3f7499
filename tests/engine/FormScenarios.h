#pragma once

#include "EngineTestHelpers.h"

#include <cstdint>
#include <cstdio>
#include <vector>

// Runs through the engine whose every sample and read-out can be set beside the same run on an
// engine built with the plain path alone (EngineReferenceRender): a fused path
// may differ from it by rounding only.
namespace temolan::test
{
enum class FormSignal
{
    voice,     // a voice with sibilant bursts; the right channel carries some noise too
    noise,
    sweep,
    impulses,
    nonFinite, // the voice with a stretch of NaN and infinities in the middle
};

enum class FormBlocks { of512, of37, uneven };

struct FormScenario
{
    const char* name;
    EngineChoices choices;
    int numChannels;
    double lookaheadMs;
    double sampleRate;
    float threshold;
    FormSignal signal;
    FormBlocks blocks;
    bool movingBand; // threshold, frequency and band top move between host blocks
};

extern const FormScenario formScenarios[];
extern const int numFormScenarios;

/** The dB read-outs kept after every host block, in this order. */
inline constexpr const char* formReadOutNames[] = { "gain reduction", "detector level", "measured reduction",
                                                    "effective range" };
inline constexpr int numFormReadOuts = 4;

struct FormRun
{
    uint64_t inputDigest = 0; // both programs must have fed the engine the same samples
    std::vector<std::vector<float>> output;
    std::vector<double> readOuts; // numFormReadOuts per host block
};

FormRun runFormScenario (const FormScenario& scenario);

/** A count, then each run: the input digest, the channels (each a length and its samples) and
    the read-outs (a length and the values), in native byte order. */
void writeFormRuns (std::FILE* out, const std::vector<FormRun>& runs);
bool readFormRuns (std::FILE* in, std::vector<FormRun>& runs);
} // namespace temolan::test
