#pragma once

// The fourteen host parameters in host order: the one place that gives their ids, names, ranges,
// steps, skews, defaults and choices. The processor builds its parameter layout from it, the
// engine repairs its settings to the same limits, presets and state find the ids here, and the
// editor takes its controls' ids, captions, kinds and choices from it.
//
// A new parameter takes a row here (and, for a choice, its names in ParameterChoices.h), its
// field in DeEsserEngine::Parameters with its repair and the processor's copy into it, a column
// in the factory preset table (when presets hold it), and, when the editor shows it, a row in
// the editor's control list with its place on a card and its tooltip in resources/es.txt and
// resources/ru.txt.

namespace temolan
{
enum ParameterIndex
{
    pThreshold, pFrequency, pBandTop, pRange, pMode, pListen, pRatio,
    pAttack, pRelease, pHold, pStereo, pPhase, pOutput, pBypass,
    numParameters
};

enum class ParameterKind { real, choice, toggle };

// How a real parameter's range is skewed: evenly, around a given centre value, or around the
// geometric mean of its ends (even steps in log frequency).
enum class Skew { linear, centre, geometricCentre };

struct ParameterSpec
{
    const char* id;
    const char* name;
    ParameterKind kind;
    const char* unit;
    float minimum, maximum, step;
    Skew skew;
    float centre;
    float defaultValue;
    int decimals;             // of the value text; 0 shows an integer
    bool kiloText;            // reads "3.5k" as 3500
    const char* choices[3];
    int numChoices;

    constexpr int highestChoice() const noexcept { return numChoices - 1; }
};

inline constexpr ParameterSpec parameterTable[numParameters] = {
    { "threshold", "Threshold", ParameterKind::real,   "dB",  -30.0f,     0.0f, 0.1f,  Skew::linear,          0.0f, -12.0f,    1, false, {}, 0 },
    { "frequency", "Frequency", ParameterKind::real,   "Hz",  2000.0f, 12000.0f, 1.0f,  Skew::geometricCentre, 0.0f, 3000.0f,   0, true,  {}, 0 },
    { "bandTop",   "Band Top",  ParameterKind::real,   "Hz",  6000.0f, 20000.0f, 1.0f,  Skew::geometricCentre, 0.0f, 11000.0f,  0, true,  {}, 0 },
    { "range",     "Range",     ParameterKind::real,   "dB",  0.0f,      12.0f,  0.1f,  Skew::linear,          0.0f, 6.0f,      1, false, {}, 0 },
    { "mode",      "Mode",      ParameterKind::choice, "",    0.0f,       1.0f,  1.0f,  Skew::linear,          0.0f, 0.0f,      0, false, { "Split", "Wide" }, 2 },
    { "listen",    "Listen",    ParameterKind::choice, "",    0.0f,       2.0f,  1.0f,  Skew::linear,          0.0f, 0.0f,      0, false, { "Off", "Band", "Removed" }, 3 },
    { "ratio",     "Ratio",     ParameterKind::real,   ":1",  1.5f,      20.0f,  0.1f,  Skew::centre,          4.0f, 4.0f,      1, false, {}, 0 },
    { "attack",    "Attack",    ParameterKind::real,   "ms",  0.05f,      5.0f,  0.01f, Skew::centre,          0.5f, 0.5f,      2, false, {}, 0 },
    { "release",   "Release",   ParameterKind::real,   "ms",  20.0f,    200.0f,  1.0f,  Skew::centre,          60.0f, 50.0f,    0, false, {}, 0 },
    { "hold",      "Hold",      ParameterKind::real,   "ms",  0.0f,      50.0f,  0.5f,  Skew::centre,          10.0f, 0.0f,     1, false, {}, 0 },
    { "stereo",    "Stereo",    ParameterKind::choice, "",    0.0f,       2.0f,  1.0f,  Skew::linear,          0.0f, 0.0f,      0, false, { "Linked", "Mid", "Side" }, 3 },
    { "phase",     "Phase",     ParameterKind::choice, "",    0.0f,       2.0f,  1.0f,  Skew::linear,          0.0f, 0.0f,      0, false, { "Auto", "Fast", "Linear" }, 3 },
    { "output",    "Output",    ParameterKind::real,   "dB",  -12.0f,    12.0f,  0.1f,  Skew::linear,          0.0f, 0.0f,      1, false, {}, 0 },
    { "bypass",    "Bypass",    ParameterKind::toggle, "",    0.0f,       1.0f,  1.0f,  Skew::linear,          0.0f, 0.0f,      0, false, {}, 0 },
};
} // namespace temolan
