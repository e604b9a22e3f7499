// The host's state bytes, through the processor as a host hands them over.

#include "FuzzHome.h"

#include "processor/TemolanAudioProcessor.h"
#include "platform/UntrustedXml.h"

#include <cstring>

using namespace temolan;

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    temolan::fuzz::startFuzzHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static auto& processor = *new TemolanAudioProcessor (false); // lives as long as the process

    // Bytes without the framing are framed here, so that mutations explore the XML itself.
    juce::MemoryBlock block;
    if (size >= 4 && std::memcmp (data, "VC2!", 4) == 0)
    {
        block.append (data, size);
    }
    else
    {
        juce::MemoryOutputStream out (block, false);
        out.writeInt (0x21324356);
        out.writeInt ((int) size);
        out.write (data, size);
        out.writeByte (0);
    }

    processor.setStateInformation (block.getData(), (int) block.getSize());

    // Whatever was restored, the processor's own state reads back to itself.
    juce::MemoryBlock first, second;
    processor.getStateInformation (first);
    processor.setStateInformation (first.getData(), (int) first.getSize());
    processor.getStateInformation (second);
    temolan::fuzz::require (first == second);
    temolan::fuzz::require (temolan::untrustedxml::parseBinaryState (first.getData(), first.getSize()) != nullptr);
    return 0;
}
