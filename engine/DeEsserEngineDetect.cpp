// The detector pass of DeEsserEngine for two channels in the narrow layout, and the choice of layout.

#include "engine/StereoDetection.h"

namespace temolan
{
using temolan::stereo_detection::NarrowLayout;
using temolan::stereo_detection::WideLayout;

// The wide layout is built in its own file (DeEsserEngineDetectWide.cpp).
extern template struct StereoDetectionPaths<WideLayout>;
template struct StereoDetectionPaths<NarrowLayout>;

void DeEsserEngine::detectStereo (int n, const int* steps, int numSteps, int held) noexcept
{
    if (reduction.isRunning (sideSet) || bands.isListenRunning())
        StereoDetectionPaths<WideLayout>::run (*this, n, steps, numSteps, held);
    else
        StereoDetectionPaths<NarrowLayout>::run (*this, n, steps, numSteps, held);
}
} // namespace temolan
