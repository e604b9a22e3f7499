#include "ui/editor/DialogKeeper.h"

#include "platform/DesktopCalls.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>

namespace temolan
{
namespace
{
// The editor whose window gets the next dialogs. Message thread only.
DialogKeeper* lastUsed = nullptr;
// The dialogs already tied to a window, by any editor: each is tied once, to one window.
std::vector<juce::Component::SafePointer<juce::Component>> claimed;
} // namespace

DialogKeeper::DialogKeeper (juce::Component& editorToServe) : editor (editorToServe)
{
    keepAbove = [] (juce::Component& dialog, juce::Component& owner)
    {
        auto* dialogPeer = dialog.getPeer();
        auto* ownerPeer = owner.getPeer();
        if (dialogPeer == nullptr || ownerPeer == nullptr)
            return;
        bmc::platform::keepWindowAbove (dialogPeer->getNativeHandle(), ownerPeer->getNativeHandle());
        // Raised again now that the window manager knows whose it is.
        dialog.toFront (true);
    };
    if (lastUsed == nullptr)
        lastUsed = this;
}

DialogKeeper::~DialogKeeper()
{
    if (lastUsed == this)
        lastUsed = nullptr;
}

void DialogKeeper::noteUse() noexcept
{
    lastUsed = this;
}

void DialogKeeper::tick()
{
    if (lastUsed != this && lastUsed != nullptr)
        return;
    if (editor.getPeer() == nullptr)
        return;

    claimed.erase (std::remove_if (claimed.begin(), claimed.end(), [] (const auto& d) { return d == nullptr; }), claimed.end());

    auto& desktop = juce::Desktop::getInstance();
    auto* window = editor.getTopLevelComponent();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* c = desktop.getComponent (i);
        // Another editor (a host with two of them open) is nobody's dialog.
        if (c == nullptr || c == window || ! c->isVisible() || c->isParentOf (&editor)
            || dynamic_cast<juce::AudioProcessorEditor*> (c) != nullptr)
            continue;
        auto* peer = c->getPeer();
        if (peer == nullptr || (peer->getStyleFlags() & juce::ComponentPeer::windowIsTemporary) != 0)
            continue;
        if (std::any_of (claimed.begin(), claimed.end(), [c] (const auto& d) { return d.getComponent() == c; }))
            continue;
        claimed.emplace_back (c);
        keepAbove (*c, editor);
    }
}
} // namespace temolan
