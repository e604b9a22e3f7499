#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <clap/ext/gui.h>
#include <clap/ext/timer-support.h>

#include <functional>
#include <memory>

namespace temolan::clap
{
class HostDrivenMessages;

/*  The plug-in's window for CLAP hosts: the same editor as the VST3's, embedded as a child of
    the host's X11 window. JUCE's messages run on the host's main thread from a host timer while
    the window exists, so a host without timer support cannot create one (it is still told
    that the plug-in has a window). Every size the window takes or asks the host for is of the
    editor's shape and within its limits. Each timer tick first runs the plug-in's main-thread
    work (mainThreadTick), so the window follows the host's values even in a host that never
    answers request_callback. A hidden window costs the host nothing: no timer, and JUCE's
    messages back on our own thread until it shows again. Main thread only. */
class Gui final : private juce::ComponentListener
{
public:
    Gui (const clap_host_t* host, juce::AudioProcessor& processor, std::function<void()> mainThreadTick);
    ~Gui() override;

    // The clap.gui and clap.timer-support tables, or nullptr for any other id.
    static const void* getExtension (const char* id) noexcept;

    bool isApiSupported (const char* api, bool isFloating) const;
    bool getPreferredApi (const char** api, bool* isFloating) const;
    bool create (const char* api, bool isFloating);
    void destroy();
    bool setScale (double scale);
    bool getSize (uint32_t* width, uint32_t* height) const;
    bool canResize() const;
    bool getResizeHints (clap_gui_resize_hints_t* hints) const;
    bool adjustSize (uint32_t* width, uint32_t* height) const;
    bool setSize (uint32_t width, uint32_t height);
    bool setParent (const clap_window_t* window);
    bool show();
    bool hide();
    void onTimer (clap_id timerId);

    juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }

    /** While the host keeps the window hidden, JUCE's messages run on our own thread; this makes
        the caller's (the host's main) thread JUCE's message thread again until the result goes.
        Nothing when the window is shown or gone. */
    std::unique_ptr<HostDrivenMessages> takeMessagesWhileHidden();

    /** Whether the host's timer drives JUCE's messages now (a window shown, or not yet shown
        since it was made); tests look. */
    bool isHostTimerRunning() const noexcept { return timerId != CLAP_INVALID_ID; }

private:
    // Host pixels per editor pixel: the X11 peer's scale, or the main display's before it exists.
    double hostPixelsPerEditorPixel() const;
    // Whether a size in host pixels is one the editor takes as it is; needs the editor.
    bool fitsEditor (uint32_t width, uint32_t height) const;
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    bool startHostTimer();
    void stopHostTimer();

    const clap_host_t* host;
    juce::AudioProcessor& processor;
    std::function<void()> mainThreadTick;
    const clap_host_gui_t* hostGui = nullptr;
    const clap_host_timer_support_t* hostTimers = nullptr;

    std::unique_ptr<HostDrivenMessages> messages;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    clap_id timerId = CLAP_INVALID_ID;
    bool resizingForHost = false;

    JUCE_DECLARE_NON_COPYABLE (Gui)
};
} // namespace temolan::clap
