#include "deliverables/clap/TemolanClapGui.h"

#include "deliverables/clap/TemolanClapMessageLoop.h"
#include "deliverables/clap/TemolanClapShared.h"
#include "ui/toolkit/CanvasBackground.h"

#include <cmath>
#include <cstring>
#include <numeric>

namespace temolan::clap
{
namespace
{
// Often enough that mouse drags feel direct; the editor's own 33 ms refresh rides on it.
constexpr uint32_t messageTimerPeriodMs = 10;

Gui* gui (const clap_plugin_t* plugin)
{
    return plugin != nullptr ? self (plugin).getGui() : nullptr;
}

template <typename Call, typename Result>
Result withGui (const clap_plugin_t* plugin, Result otherwise, Call&& call)
{
    if (auto* g = gui (plugin))
    {
        // A hidden window's messages run on our own thread: the host's thread takes them back
        // for the call, so that only one thread is in JUCE.
        const auto messagesForCall = g->takeMessagesWhileHidden();
        return call (*g);
    }
    return otherwise;
}

const clap_plugin_gui_t guiExtension {
    [] (const clap_plugin_t* p, const char* api, bool floating)
    { return withGui (p, false, [&] (Gui& g) { return g.isApiSupported (api, floating); }); },
    [] (const clap_plugin_t* p, const char** api, bool* floating)
    { return withGui (p, false, [&] (Gui& g) { return g.getPreferredApi (api, floating); }); },
    [] (const clap_plugin_t* p, const char* api, bool floating)
    { return withGui (p, false, [&] (Gui& g) { return g.create (api, floating); }); },
    [] (const clap_plugin_t* p) { withGui (p, 0, [] (Gui& g) { g.destroy(); return 0; }); },
    [] (const clap_plugin_t* p, double scale) { return withGui (p, false, [&] (Gui& g) { return g.setScale (scale); }); },
    [] (const clap_plugin_t* p, uint32_t* width, uint32_t* height)
    { return withGui (p, false, [&] (Gui& g) { return g.getSize (width, height); }); },
    [] (const clap_plugin_t* p) { return withGui (p, false, [] (Gui& g) { return g.canResize(); }); },
    [] (const clap_plugin_t* p, clap_gui_resize_hints_t* hints)
    { return withGui (p, false, [&] (Gui& g) { return g.getResizeHints (hints); }); },
    [] (const clap_plugin_t* p, uint32_t* width, uint32_t* height)
    { return withGui (p, false, [&] (Gui& g) { return g.adjustSize (width, height); }); },
    [] (const clap_plugin_t* p, uint32_t width, uint32_t height)
    { return withGui (p, false, [&] (Gui& g) { return g.setSize (width, height); }); },
    [] (const clap_plugin_t* p, const clap_window_t* window)
    { return withGui (p, false, [&] (Gui& g) { return g.setParent (window); }); },
    [] (const clap_plugin_t*, const clap_window_t*) { return false; }, // no floating windows
    [] (const clap_plugin_t*, const char*) {},                        // only floating windows have titles
    [] (const clap_plugin_t* p) { return withGui (p, false, [] (Gui& g) { return g.show(); }); },
    [] (const clap_plugin_t* p) { return withGui (p, false, [] (Gui& g) { return g.hide(); }); }
};

const clap_plugin_timer_support_t timerExtension {
    [] (const clap_plugin_t* p, clap_id timerId) { withGui (p, 0, [&] (Gui& g) { g.onTimer (timerId); return 0; }); }
};
} // namespace

Gui::Gui (const clap_host_t* hostIn, juce::AudioProcessor& processorIn, std::function<void()> mainThreadTickIn)
    : host (hostIn), processor (processorIn), mainThreadTick (std::move (mainThreadTickIn))
{
    hostGui = hostExtension<clap_host_gui_t> (host, CLAP_EXT_GUI);
    hostTimers = hostExtension<clap_host_timer_support_t> (host, CLAP_EXT_TIMER_SUPPORT);
    if (hostTimers != nullptr && (hostTimers->register_timer == nullptr || hostTimers->unregister_timer == nullptr))
        hostTimers = nullptr;
}

Gui::~Gui()
{
    destroy();
}

const void* Gui::getExtension (const char* id) noexcept
{
    if (std::strcmp (id, CLAP_EXT_GUI) == 0)
        return &guiExtension;
    if (std::strcmp (id, CLAP_EXT_TIMER_SUPPORT) == 0)
        return &timerExtension;
    return nullptr;
}

bool Gui::isApiSupported (const char* api, bool isFloating) const
{
    // Hosts ask this when they scan, often with a host that offers no extensions at all, and
    // remember the answer: it says what the plug-in can show, not what this host can drive.
    return api != nullptr && std::strcmp (api, CLAP_WINDOW_API_X11) == 0 && ! isFloating
        && processor.hasEditor();
}

bool Gui::getPreferredApi (const char** api, bool* isFloating) const
{
    if (api == nullptr || isFloating == nullptr || ! isApiSupported (CLAP_WINDOW_API_X11, false))
        return false;
    *api = CLAP_WINDOW_API_X11;
    *isFloating = false;
    return true;
}

bool Gui::create (const char* api, bool isFloating)
{
    if (editor != nullptr || ! isApiSupported (api, isFloating))
        return false;

    // JUCE's messages run from the host's timers while the window exists: without them the
    // window would never draw or answer, so a host without timers gets none.
    if (hostTimers == nullptr)
        return false;

    messages = std::make_unique<HostDrivenMessages>();

    if (! startHostTimer())
    {
        messages.reset();
        return false;
    }

    editor.reset (processor.createEditorIfNeeded());
    if (editor == nullptr)
    {
        destroy();
        return false;
    }

    editor->setOpaque (true);
    editor->addComponentListener (this);
    return true;
}

void Gui::destroy()
{
    // A hidden window (the plug-in destroyed without its window) goes on the host's thread.
    const auto messagesForDestroy = takeMessagesWhileHidden();

    if (editor != nullptr)
    {
        editor->removeComponentListener (this);
        editor->setVisible (false);
        editor->removeFromDesktop();
        editor.reset();
    }

    stopHostTimer();

    // Hands JUCE's messages back to our own thread once no window of ours is left.
    messages.reset();
}

bool Gui::startHostTimer()
{
    if (timerId != CLAP_INVALID_ID)
        return true;
    if (hostTimers->register_timer (host, messageTimerPeriodMs, &timerId) && timerId != CLAP_INVALID_ID)
        return true;
    timerId = CLAP_INVALID_ID;
    return false;
}

void Gui::stopHostTimer()
{
    if (timerId == CLAP_INVALID_ID)
        return;
    hostTimers->unregister_timer (host, timerId);
    timerId = CLAP_INVALID_ID;
}

std::unique_ptr<HostDrivenMessages> Gui::takeMessagesWhileHidden()
{
    if (editor == nullptr || messages != nullptr)
        return nullptr;
    return std::make_unique<HostDrivenMessages>();
}

bool Gui::setScale (double)
{
    // JUCE reads the X11 display's own scale; applying the host's on top would scale twice.
    return false;
}

double Gui::hostPixelsPerEditorPixel() const
{
    if (editor != nullptr)
        if (auto* peer = editor->getPeer())
            return peer->getPlatformScaleFactor();

    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return juce::jmax (1.0, display->scale);
    return 1.0;
}

bool Gui::getSize (uint32_t* width, uint32_t* height) const
{
    if (editor == nullptr || width == nullptr || height == nullptr)
        return false;
    const auto scale = hostPixelsPerEditorPixel();
    *width = (uint32_t) juce::roundToInt (editor->getWidth() * scale);
    *height = (uint32_t) juce::roundToInt (editor->getHeight() * scale);
    return true;
}

bool Gui::canResize() const
{
    // Hosts ask before the window exists to decide whether to let the user size it; every
    // window of ours is resizable.
    return processor.hasEditor();
}

bool Gui::getResizeHints (clap_gui_resize_hints_t* hints) const
{
    if (hints == nullptr)
        return false;
    const auto divisor = std::gcd (canvasWidth, canvasHeight);
    hints->can_resize_horizontally = true;
    hints->can_resize_vertically = true;
    hints->preserve_aspect_ratio = true;
    hints->aspect_ratio_width = (uint32_t) (canvasWidth / divisor);
    hints->aspect_ratio_height = (uint32_t) (canvasHeight / divisor);
    return true;
}

bool Gui::adjustSize (uint32_t* width, uint32_t* height) const
{
    if (editor == nullptr || width == nullptr || height == nullptr)
        return false;

    auto* rules = editor->getConstrainer();
    if (rules == nullptr)
        return false;

    const auto ratio = rules->getFixedAspectRatio() > 0.0 ? rules->getFixedAspectRatio()
                                                          : (double) canvasWidth / canvasHeight;
    const auto scale = hostPixelsPerEditorPixel();

    // The largest window of the editor's shape inside what the host offers, held within the
    // editor's limits.
    auto w = juce::jmin (*width / scale, *height / scale * ratio);
    const auto smallest = juce::jmax ((double) rules->getMinimumWidth(), rules->getMinimumHeight() * ratio);
    const auto largest = juce::jmin ((double) rules->getMaximumWidth(), rules->getMaximumHeight() * ratio);
    w = juce::jlimit (smallest, largest, w);

    const auto editorWidth = juce::roundToInt (w);
    const auto editorHeight = juce::roundToInt (editorWidth / ratio);
    *width = (uint32_t) juce::roundToInt (editorWidth * scale);
    *height = (uint32_t) juce::roundToInt (editorHeight * scale);
    return true;
}

bool Gui::fitsEditor (uint32_t width, uint32_t height) const
{
    auto w = width, h = height;
    if (! adjustSize (&w, &h))
        return false;
    if (w == width && h == height)
        return true;

    // The editor's own corner rounds one side from the other, which can land a pixel away
    // from what adjustSize rounds to: both are of the editor's shape.
    const auto* rules = editor->getConstrainer();
    const auto ratio = rules->getFixedAspectRatio() > 0.0 ? rules->getFixedAspectRatio()
                                                          : (double) canvasWidth / canvasHeight;
    const auto scale = hostPixelsPerEditorPixel();
    const auto editorWidth = juce::roundToInt (width / scale), editorHeight = juce::roundToInt (height / scale);
    const bool ofShape = editorHeight == juce::roundToInt (editorWidth / ratio)
                      || editorWidth == juce::roundToInt (editorHeight * ratio);
    return ofShape && std::abs ((int) w - (int) width) <= 1 && std::abs ((int) h - (int) height) <= 1;
}

bool Gui::setSize (uint32_t width, uint32_t height)
{
    if (! fitsEditor (width, height))
        return false;

    const auto scale = hostPixelsPerEditorPixel();
    const juce::ScopedValueSetter<bool> fromHost (resizingForHost, true);
    editor->setSize (juce::roundToInt (width / scale), juce::roundToInt (height / scale));
    return true;
}

bool Gui::setParent (const clap_window_t* window)
{
    if (editor == nullptr || window == nullptr || window->api == nullptr
        || std::strcmp (window->api, CLAP_WINDOW_API_X11) != 0 || window->x11 == 0)
        return false;

    // A child window of the host's, the way JUCE's VST3 client embeds on Linux.
    editor->addToDesktop (0, reinterpret_cast<void*> ((uintptr_t) window->x11));
    return editor->getPeer() != nullptr;
}

bool Gui::show()
{
    if (editor == nullptr)
        return false;

    if (messages == nullptr)
    {
        messages = std::make_unique<HostDrivenMessages>();
        if (! startHostTimer())
        {
            messages.reset();
            return false;
        }
    }

    // The editor's tick starts again with it, at once.
    editor->setVisible (true);
    return true;
}

bool Gui::hide()
{
    if (editor == nullptr)
        return false;
    editor->setVisible (false);

    // Nothing shown needs the host's thread a hundred times a second: JUCE's messages go
    // back to our own thread, which sleeps until there are any (the editor's last tick finds
    // it hidden and stops; so does the parameter tree's timer). Main-thread calls while hidden
    // take them back for the call (takeMessagesWhileHidden); showing again takes them for good.
    stopHostTimer();
    messages.reset();
    return true;
}

void Gui::onTimer (clap_id id)
{
    if (messages == nullptr || id != timerId)
        return;

    if (mainThreadTick)
        mainThreadTick();
    messages->dispatchPending();
}

void Gui::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    if (! wasResized || resizingForHost || &component != editor.get())
        return;

    uint32_t width = 0, height = 0;
    if (! getSize (&width, &height))
        return;

    // A host that sizes our X window itself (Carla does when its own window is resized) makes
    // the peer hand the editor whatever shape the host's window has. The editor never takes
    // it: it goes back to the nearest size of its own shape, and the host is asked for that.
    if (! fitsEditor (width, height))
    {
        auto fittedWidth = width, fittedHeight = height;
        if (! adjustSize (&fittedWidth, &fittedHeight))
            return;
        const auto scale = hostPixelsPerEditorPixel();
        editor->setSize (juce::roundToInt (fittedWidth / scale), juce::roundToInt (fittedHeight / scale));
        return; // the editor's resize to the fitted size comes back here and asks the host
    }

    // The editor's own corner or its size menu: the host's window has to follow.
    if (hostGui != nullptr && hostGui->request_resize != nullptr)
        hostGui->request_resize (host, width, height);
}
} // namespace temolan::clap
