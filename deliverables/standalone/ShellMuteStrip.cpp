#include "ShellMuteStrip.h"

namespace temolan
{
ShellMuteStrip::ShellMuteStrip (juce::StandaloneFilterWindow& windowToKeep)
    : window (windowToKeep)
{
    detachContent();
    window.addComponentListener (this);
}

ShellMuteStrip::~ShellMuteStrip()
{
    window.removeComponentListener (this);
}

void ShellMuteStrip::componentChildrenChanged (juce::Component&)
{
    detachContent();
}

void ShellMuteStrip::detachContent()
{
    auto* content = window.getContentComponent();
    if (content == nullptr || content == detachedContent || window.pluginHolder == nullptr)
        return;
    detachedContent = content;

    auto& holderMute = window.pluginHolder->getMuteInputValue();
    juce::Value contentsCopy (holderMute);
    holderMute.referTo (juce::Value (holderMute.getValue()));

    // Told at once rather than on the next message: the window is sized without the strip
    // before it first shows, and never changes size for it later.
    contentsCopy = false;
    contentsCopy.getValueSource().sendChangeMessage (true);
}
} // namespace temolan
