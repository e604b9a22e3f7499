#pragma once

#include "engine/ParameterTable.h"

// The values of the choice parameters by name, in the order of their texts in parameterTable.
// The host parameters, the presets, the engine's settings and the editor all read a choice
// through these names, never through its number.
namespace temolan
{
enum ModeChoice { modeSplit = 0, modeWide = 1 };
enum ListenChoice { listenOff = 0, listenBand = 1, listenRemoved = 2 };
enum StereoChoice { stereoLinked = 0, stereoMid = 1, stereoSide = 2 };
enum PhaseChoice { phaseAuto = 0, phaseFast = 1, phaseLinear = 2 };

namespace detail
{
constexpr bool sameText (const char* a, const char* b) noexcept
{
    for (; *a != 0 || *b != 0; ++a, ++b)
        if (*a != *b)
            return false;
    return true;
}

constexpr bool choiceReads (ParameterIndex index, int value, const char* text) noexcept
{
    return value < parameterTable[index].numChoices && sameText (parameterTable[index].choices[value], text);
}
} // namespace detail

static_assert (parameterTable[pMode].numChoices == modeWide + 1
               && detail::choiceReads (pMode, modeSplit, "Split") && detail::choiceReads (pMode, modeWide, "Wide"));
static_assert (parameterTable[pListen].numChoices == listenRemoved + 1
               && detail::choiceReads (pListen, listenOff, "Off") && detail::choiceReads (pListen, listenBand, "Band")
               && detail::choiceReads (pListen, listenRemoved, "Removed"));
static_assert (parameterTable[pStereo].numChoices == stereoSide + 1
               && detail::choiceReads (pStereo, stereoLinked, "Linked") && detail::choiceReads (pStereo, stereoMid, "Mid")
               && detail::choiceReads (pStereo, stereoSide, "Side"));
static_assert (parameterTable[pPhase].numChoices == phaseLinear + 1
               && detail::choiceReads (pPhase, phaseAuto, "Auto") && detail::choiceReads (pPhase, phaseFast, "Fast")
               && detail::choiceReads (pPhase, phaseLinear, "Linear"));
} // namespace temolan
