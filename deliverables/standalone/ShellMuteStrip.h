#pragma once

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace temolan
{
/** Keeps JUCE's shell from showing its own strip above the interface while the input is
    muted ("Audio input is muted to avoid feedback loop [Settings...]"). The strip is in
    English whatever the interface language, and it grows the window by its height, which on
    a laptop screen pushes the source bar off the bottom. The source bar is the microphone
    switch and already says, in the user's language, that the microphone is off.

    The shell's content listens to a value it shares with the holder's mute value from the
    moment it is built. Here the holder moves onto a value of its own that carries the same
    state, and the content's copy is left at "not muted" for good. The mute itself is
    untouched: the holder's audio callback, its saved setting, the shell's settings dialog and
    the source bar all go through the holder's value. A content the shell builds again (its
    "Reset to default state") is handled the same way as soon as it is added.

    Message thread only; make it right after the window, before it shows, and delete it
    before the window. */
class ShellMuteStrip : private juce::ComponentListener
{
public:
    explicit ShellMuteStrip (juce::StandaloneFilterWindow& window);
    ~ShellMuteStrip() override;

private:
    void componentChildrenChanged (juce::Component&) override;
    void detachContent();

    juce::StandaloneFilterWindow& window;
    juce::Component* detachedContent = nullptr;
};
} // namespace temolan
