// A stereo VST3 plug-in that does nothing: what a host's per-call cost and JUCE's VST3 wrapper
// cost on their own, the floor that bench/Vst3HostBench.cpp takes off TEMOLAN's figures.

#include "support/SilentProcessor.h"

namespace
{
class EmptyProcessor final : public temolan::test::SilentProcessor
{
public:
    EmptyProcessor()
        : SilentProcessor (BusesProperties()
                               .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
    }

    const juce::String getName() const override { return "Empty"; }
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new EmptyProcessor();
}
