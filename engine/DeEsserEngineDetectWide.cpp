// The detector pass of DeEsserEngine for two channels in the wide layout: the side set and the
// listen band beside the main set. Built at -O2 (engine/CMakeLists.txt): its code for one chunk
// then takes half the instruction cache it takes at -O3, and small host blocks, whose own work runs
// between every two chunks, no longer push it out of the cache at every call. It runs as fast.

#include "engine/StereoDetection.h"

namespace temolan
{
template struct StereoDetectionPaths<temolan::stereo_detection::WideLayout>;
} // namespace temolan
