#include "ui/editor/ProductVersion.h"

namespace temolan
{
// The plug-in's identity definitions reach the editor's own sources only (deliverables/), so the
// one string lives here rather than in a header that tests compile as well.
juce::String productVersion()
{
    return JucePlugin_VersionString;
}
} // namespace temolan
