# JUCE 7.0.5's Linux window peer, built from copies in the build tree (the changes must each find
# their text exactly once: cmake/TemolanPatchedSource.cmake). The costs of every open window:
# - the peer's vblank timer woke the Timer and message threads at the display's refresh rate
#   (100 Hz without one) for as long as the window existed, with nothing to paint. It now ticks
#   while regions wait to be painted or vblank listeners exist, once more to let go of the paint
#   image after 3 s unused, and starts again with the next repaint request or VBlankAttachment
#   (JUCE's only vblank listener; one added straight to the peer is called from the next
#   repaint on). A repaint request starts them once the message that made it is handled, if
#   regions still wait: a window painted at once within it (performAnyPendingRepaintsNow)
#   starts no ticks and leaves its release tick as it was;
# - a paint waited in Xlib's buffer for the next request that flushed it, and the peer ticked
#   once more after every paint to see its completion. A paint is now sent at once, only its
#   last region's put asks for a completion event, and no tick waits for that event: it reaches
#   the message thread as any X event does;
# - every repainted region was cleared before painting, although an opaque component paints all
#   of its pixels (JUCE's tooltip and alert window call themselves opaque but leave their rounded
#   corners unpainted: while one shows, in its own window or inside another, the regions are
#   cleared as before);
# - an opaque window painted into an image with alpha, so every opaque picture copied into it
#   was blended pixel by pixel (below).
# The module's own source is copied as well, with its includes pointing at the module's files
# and at these copies; it replaces the module's source for every target, so the standalone, the
# plug-ins and every test that links JUCE's GUI get the same peer.
include(TemolanPatchedSource)

function(temolan_use_patched_linux_window_peer)
    temolan_find_interface_source(juce_gui_basics juce_gui_basics.cpp module_source)
    get_filename_component(module_dir "${module_source}" DIRECTORY)
    set(out "${CMAKE_BINARY_DIR}/temolan_gui_basics")

    # The peer.
    set(peer_source "${module_dir}/native/juce_linux_Windowing.cpp")
    temolan_read_juce_source("${peer_source}" text)
    temolan_replace_once(text "JUCE's Linux window peer changed"
        # A repaint request starts the ticks again.
        [=[
        if (repainter != nullptr)
            repainter->repaint (area.getIntersection (bounds.withZeroOrigin()));
    }
]=]
        [=[
        if (repainter != nullptr)
        {
            repainter->repaint (area.getIntersection (bounds.withZeroOrigin()));
            startVBlankTicksUnlessPaintedFirst();
        }
    }

    // Ticks at the display's refresh rate from now until nothing is left to paint and no
    // vblank listener is left (then onVBlank stops them).
    void startVBlankTicks()
    {
        if (vBlankManager.getTimerInterval() != 1000 / vBlankFrequencyHz)
            vBlankManager.startTimerHz (vBlankFrequencyHz);
    }

    // Most repaint requests come from a frame that paints them at once before it returns
    // (performAnyPendingRepaintsNow). Starting the ticks for those and stopping them right
    // after woke JUCE's timer thread twice a frame. The ticks start instead once the message
    // that asked has been handled, if regions still wait then.
    void startVBlankTicksUnlessPaintedFirst()
    {
        if (vBlankStartAsked || vBlankManager.getTimerInterval() == 1000 / vBlankFrequencyHz)
            return;

        vBlankStartAsked = true;
        MessageManager::callAsync ([this]
        {
            // The peer may be gone by now; a new one at the same address only checks its work.
            if (! ComponentPeer::isValidPeer (this))
                return;

            vBlankStartAsked = false;
            if (repainter != nullptr && repainter->hasWorkForNextVBlank())
                startVBlankTicks();
        });
    }
]=]
        # What the next tick has to do for the repaint manager.
        [=[
        void repaint (Rectangle<int> area)
        {
]=]
        [=[
        // A paint still on its way to the X server needs no tick: its completion arrives as an
        // event on the message thread. Ticking for it cost a second tick after every frame.
        bool hasWorkForNextVBlank() const
        {
            return ! regionsNeedingRepaint.isEmpty();
        }

        // When dispatchDeferredRepaints lets go of the unused image; 0 without one.
        int getMillisecondsUntilImageRelease() const
        {
            if (image.isNull())
                return 0;

            const auto remaining = (int32) (lastTimeImageUsed + 3000 - Time::getApproximateMillisecondCounter());
            return jmax (1, remaining + 1);
        }

        // Whether painting the component sets every pixel of the regions itself, so that clearing
        // them first is wasted: an opaque component promises to. JUCE's tooltip and alert window
        // call themselves opaque but leave their rounded corners unpainted, on the desktop or
        // inside a window, so while one of them shows the regions are cleared.
        static bool paintsEveryPixel (const Component& comp)
        {
            return comp.isOpaque() && ! showsOpaqueRoundedCorners (comp);
        }

        static bool showsOpaqueRoundedCorners (const Component& comp)
        {
            if (comp.isOpaque()
                && (dynamic_cast<const TooltipWindow*> (&comp) != nullptr
                    || dynamic_cast<const AlertWindow*> (&comp) != nullptr))
                return true;

            for (auto* child : comp.getChildren())
                if (child->isVisible() && showsOpaqueRoundedCorners (*child))
                    return true;

            return false;
        }

        void repaint (Rectangle<int> area)
        {
]=]
        # The clear, for components that do not paint every pixel themselves.
        [=[
                if (XWindowSystem::getInstance()->canUseARGBImages())
                    for (auto& i : originalRepaintRegion)
]=]
        [=[
                if (XWindowSystem::getInstance()->canUseARGBImages() && ! paintsEveryPixel (peer.getComponent()))
                    for (auto& i : originalRepaintRegion)
]=]
        # The pictures go to the X server as soon as they are painted.
        [=[
static int numAlwaysOnTopPeers = 0;
]=]
        [=[
static int numAlwaysOnTopPeers = 0;

// Whether a shared-memory put of the window image asks the X server for a completion event
// (and counts as a paint pending until it comes).
static bool shmPutAsksForCompletion = true;
]=]
        [=[
                for (auto& i : originalRepaintRegion)
                   XWindowSystem::getInstance()->blitToWindow (peer.windowH, image, i, totalArea);
]=]
        [=[
                // Only the paint's last put asks for a completion event: the X server handles
                // a connection's requests in order, so the paint is done when that one is. An
                // event for each region woke the message thread up to once a region.
                const auto* lastRegion = originalRepaintRegion.end() - 1;
                for (auto& i : originalRepaintRegion)
                {
                    const ScopedValueSetter<bool> completion (shmPutAsksForCompletion, &i == lastRegion);
                    XWindowSystem::getInstance()->blitToWindow (peer.windowH, image, i, totalArea);
                }

                // Left in Xlib's buffer, they reached the screen only with the next request
                // that flushed it, and their completion came back no sooner.
                {
                    XWindowSystemUtilities::ScopedXLock xLock;
                    X11Symbols::getInstance()->xFlush (XWindowSystem::getInstance()->getDisplay());
                }
]=]
        # The ticks stop when nothing needs them.
        [=[
            repainter->dispatchDeferredRepaints();
    }
]=]
        [=[
            repainter->dispatchDeferredRepaints();

        stopVBlankTicksWithoutWork();
    }

    // After a tick the release tick is set for the image's last use; after a paint at once a
    // release tick already waiting is left to come, finds the image used since, and is set
    // again then. Set afresh after every frame, it woke the timer thread once a frame.
    void stopVBlankTicksWithoutWork (bool afterTick = true)
    {
        if (vBlankListeners.isEmpty() && (repainter == nullptr || ! repainter->hasWorkForNextVBlank()))
        {
            const auto untilRelease = repainter != nullptr ? repainter->getMillisecondsUntilImageRelease() : 0;
            const auto waitsForRelease = vBlankManager.isTimerRunning() && vBlankManager.getTimerInterval() != 1000 / vBlankFrequencyHz;

            if (untilRelease <= 0)
                vBlankManager.stopTimer();
            else if (afterTick || ! waitsForRelease)
                vBlankManager.startTimer (untilRelease);
        }
    }
]=]
        # Painting at once leaves the ticks that the repaint requests started nothing to do.
        [=[
    void performAnyPendingRepaintsNow() override
    {
        if (repainter != nullptr)
            repainter->performAnyPendingRepaintsNow();
    }
]=]
        [=[
    void performAnyPendingRepaintsNow() override
    {
        if (repainter != nullptr && repainter->hasWorkForNextVBlank())
        {
            // As a tick would: a paint whose completion waits in Xlib's queue is done first.
            repainter->dispatchDeferredRepaints();
            stopVBlankTicksWithoutWork (false);
        }
    }
]=]
        [=[
            if (vBlankManager.getTimerInterval() != frequencyToUse)
]=]
        [=[
            vBlankFrequencyHz = frequencyToUse;

            if (vBlankManager.getTimerInterval() != frequencyToUse)
]=]
        [=[
    LinuxVBlankManager vBlankManager { [this]() { onVBlank(); } };
]=]
        [=[
    LinuxVBlankManager vBlankManager { [this]() { onVBlank(); } };
    int vBlankFrequencyHz = 100;
    bool vBlankStartAsked = false;
]=]
        # A vblank listener starts the ticks again.
        [=[
bool LinuxComponentPeer::isActiveApplication = false;
]=]
        [=[
bool LinuxComponentPeer::isActiveApplication = false;

void juce_startVBlankTicksForListener (ComponentPeer& peer)
{
    if (auto* linuxPeer = dynamic_cast<LinuxComponentPeer*> (&peer))
        linuxPeer->startVBlankTicks();
}
]=])
    temolan_write_patched("${out}/juce_linux_Windowing.cpp" "${text}" "${peer_source}")

    # The vblank attachment (the module's only vblank listener) tells the Linux peer it listens.
    set(attachment_source "${module_dir}/windows/juce_VBlankAttachement.cpp")
    temolan_read_juce_source("${attachment_source}" text)
    temolan_replace_once(text "JUCE's vblank attachment changed"
        [=[
namespace juce
{
]=]
        [=[
namespace juce
{

#if JUCE_LINUX || JUCE_BSD
void juce_startVBlankTicksForListener (ComponentPeer&);
#endif
]=]
        [=[
            peer->addVBlankListener (this);
]=]
        [=[
            peer->addVBlankListener (this);
           #if JUCE_LINUX || JUCE_BSD
            juce_startVBlankTicksForListener (*peer);
           #endif
]=])
    temolan_write_patched("${out}/juce_VBlankAttachement.cpp" "${text}" "${attachment_source}")

    # The window's image: an opaque window's keeps the four-byte layout of the shared-memory
    # image, without alpha. The canvas keeps its picture in that layout (ui/toolkit/OpaqueImage),
    # and JUCE's renderer copies rows between images of one layout with memcpy; into an ARGB
    # image it blended each pixel. Blending over an opaque pixel gives the same red, green and
    # blue either way, and the X server never reads the fourth byte of a window that is not
    # semi-transparent, so what shows is the same.
    set(system_source "${module_dir}/native/x11/juce_linux_XWindowSystem.cpp")
    temolan_read_juce_source("${system_source}" text)
    # In a plug-in the errors of JUCE's own X connection are kept from the host's X error
    # handler while windows of ours exist (platform/XErrorTrap); a standalone program has JUCE's.
    temolan_replace_once(text "JUCE's X window system changed"
        "namespace juce\n{\n"
        "#include \"${PROJECT_SOURCE_DIR}/platform/XErrorTrap.h\"\n#include <unordered_set>\n\nnamespace juce\n{\n\n// Our windows the server destroyed with their parent, until their peers let go of them.\nstatic std::unordered_set<::Window> windowsGoneWithTheirParent;\n")
    # Requests the server can only refuse are not sent: a property named by an atom that does not
    # exist (the window manager's, on a display without one), and anything about our window once
    # the server has destroyed it with its parent (a host that destroys its own window before it
    # lets go of ours).
    temolan_replace_once(text "JUCE's X window system changed"
        [=[
    success = (X11Symbols::getInstance()->xGetWindowProperty (display, window, atom, offset, length,
]=]
        [=[
    success = atom != None && window != 0 && windowsGoneWithTheirParent.count (window) == 0
           && (X11Symbols::getInstance()->xGetWindowProperty (display, window, atom, offset, length,
]=]
        [=[
    jassert (windowH != 0);

    X11Symbols::getInstance()->xChangeProperty (display, windowH, property, type, format, PropModeReplace, (const unsigned char*) data, numElements);
]=]
        [=[
    jassert (windowH != 0);

    if (property == None)
        return;

    X11Symbols::getInstance()->xChangeProperty (display, windowH, property, type, format, PropModeReplace, (const unsigned char*) data, numElements);
]=]
        [=[
    jassert (windowH != 0);

    XWindowSystemUtilities::ScopedXLock xLock;

    if (shouldBeVisible)
]=]
        [=[
    jassert (windowH != 0);

    if (windowsGoneWithTheirParent.count (windowH) != 0)
        return;

    XWindowSystemUtilities::ScopedXLock xLock;

    if (shouldBeVisible)
]=]
        [=[
    if (w == 0)
        return 0;
]=]
        [=[
    if (w == 0 || windowsGoneWithTheirParent.count (w) != 0)
        return 0;
]=]
        [=[
    if (windowH == 0 || possibleChild == 0)
        return false;
]=]
        [=[
    if (windowH == 0 || possibleChild == 0 || windowsGoneWithTheirParent.count (possibleChild) != 0)
        return false;
]=]
        [=[
        case CirculateNotify:
        case CreateNotify:
        case DestroyNotify:
        case UnmapNotify:
            break;
]=]
        [=[
        case DestroyNotify:
            if (event.xdestroywindow.window == (::Window) peer->getNativeHandle())
                windowsGoneWithTheirParent.insert (event.xdestroywindow.window);
            break;

        case CirculateNotify:
        case CreateNotify:
        case UnmapNotify:
            break;
]=]
        [=[
    jassert (windowH != 0);

    auto* xbitmap = static_cast<XBitmapImage*> (image.getPixelData());
]=]
        [=[
    jassert (windowH != 0);

    if (windowsGoneWithTheirParent.count (windowH) != 0)
        return;

    auto* xbitmap = static_cast<XBitmapImage*> (image.getPixelData());
]=]
        [=[
    deleteIconPixmaps (windowH);
    dragAndDropStateMap.erase (peer);

    XWindowSystemUtilities::ScopedXLock xLock;

    peer->clearWindowAssociation();

    X11Symbols::getInstance()->xDestroyWindow (display, windowH);
]=]
        [=[
    const auto goneWithItsParent = windowsGoneWithTheirParent.erase (windowH) != 0;

    if (! goneWithItsParent)
        deleteIconPixmaps (windowH);

    dragAndDropStateMap.erase (peer);

    XWindowSystemUtilities::ScopedXLock xLock;

    peer->clearWindowAssociation();

    if (! goneWithItsParent)
        X11Symbols::getInstance()->xDestroyWindow (display, windowH);
]=])
    temolan_replace_once(text "JUCE's X window system changed"
        [=[
    auto styleFlags = peer->getStyleFlags();

    XWindowSystemUtilities::ScopedXLock xLock;

    auto root = X11Symbols::getInstance()->xRootWindow (display, X11Symbols::getInstance()->xDefaultScreen (display));
]=]
        [=[
    auto styleFlags = peer->getStyleFlags();

    if (! JUCEApplicationBase::isStandaloneApp())
        bmc::platform::XErrorTrap::windowCreated (display);

    XWindowSystemUtilities::ScopedXLock xLock;

    auto root = X11Symbols::getInstance()->xRootWindow (display, X11Symbols::getInstance()->xDefaultScreen (display));
]=]
        [=[
        Logger::outputDebugString ("Failed to create context information for window.\n");
        X11Symbols::getInstance()->xDestroyWindow (display, windowH);

        return 0;
]=]
        [=[
        Logger::outputDebugString ("Failed to create context information for window.\n");
        X11Symbols::getInstance()->xDestroyWindow (display, windowH);
        X11Symbols::getInstance()->xSync (display, False);

        if (! JUCEApplicationBase::isStandaloneApp())
            bmc::platform::XErrorTrap::windowDestroyed();

        return 0;
]=]
        [=[
    if (peer == nullptr)
    {
        jassertfalse;
        return;
    }

   #if JUCE_X11_SUPPORTS_XEMBED
    juce_handleXEmbedEvent (peer, nullptr);
   #endif
]=]
        [=[
    // The window's errors, up to the server's answer to its destruction, are kept from the host.
    const auto releaseErrorTrap = [this]
    {
        if (JUCEApplicationBase::isStandaloneApp())
            return;

        {
            XWindowSystemUtilities::ScopedXLock xLock;
            X11Symbols::getInstance()->xSync (display, False);
        }
        bmc::platform::XErrorTrap::windowDestroyed();
    };

    if (peer == nullptr)
    {
        jassertfalse;
        releaseErrorTrap();
        return;
    }

   #if JUCE_X11_SUPPORTS_XEMBED
    juce_handleXEmbedEvent (peer, nullptr);
   #endif
]=]
        [=[
   #if JUCE_USE_XSHM
    if (XSHMHelpers::isShmAvailable (display))
        shmPaintsPendingMap.erase (windowH);
   #endif
}
]=]
        [=[
   #if JUCE_USE_XSHM
    if (XSHMHelpers::isShmAvailable (display))
        shmPaintsPendingMap.erase (windowH);
   #endif

    releaseErrorTrap();
}
]=])
    temolan_replace_once(text "JUCE's X window system changed"
        # A put asks for a completion event only when the peer says so (a paint's last region).
        [=[
        if (isUsingXShm())
            XWindowSystem::getInstance()->addPendingPaintForWindow (window);
]=]
        [=[
        if (isUsingXShm() && shmPutAsksForCompletion)
            XWindowSystem::getInstance()->addPendingPaintForWindow (window);
]=]
        [=[
            X11Symbols::getInstance()->xShmPutImage (display, (::Drawable) window, gc, xImage.get(), sx, sy, dx, dy, dw, dh, True);
]=]
        [=[
            X11Symbols::getInstance()->xShmPutImage (display, (::Drawable) window, gc, xImage.get(), sx, sy, dx, dy, dw, dh,
                                                     shmPutAsksForCompletion ? True : False);
]=]
        [=[
    XBitmapImage (Image::PixelFormat format, int w, int h,
                  bool clearImage, unsigned int imageDepth_, Visual* visual)
        : ImagePixelData (format, w, h),
          imageDepth (imageDepth_)
    {
        jassert (format == Image::RGB || format == Image::ARGB);

        pixelStride = (format == Image::RGB) ? 3 : 4;
]=]
        [=[
    XBitmapImage (Image::PixelFormat format, int w, int h,
                  bool clearImage, unsigned int imageDepth_, Visual* visual,
                  bool fourBytesAPixel = false)
        : ImagePixelData (format, w, h),
          imageDepth (imageDepth_)
    {
        jassert (format == Image::RGB || format == Image::ARGB);

        pixelStride = (format == Image::RGB && ! fourBytesAPixel) ? 3 : 4;
]=]
        [=[
    return Image (new XBitmapImage (argb ? Image::ARGB : Image::RGB,
]=]
        [=[
    return Image (new XBitmapImage (argb && isSemiTransparent ? Image::ARGB : Image::RGB,
]=]
        [=[
                                    false, (unsigned int) visualAndDepth.depth, visualAndDepth.visual));
]=]
        [=[
                                    false, (unsigned int) visualAndDepth.depth, visualAndDepth.visual, argb));
]=])
    # A window of ours embedded in a host's window stays mapped when the host hides its own
    # window (Ardour hides a closed plug-in window and keeps the editor): it only stops being
    # viewable, and X tells a window nothing about that. The editor finds out when it next asks
    # (and then stops ticking); the window coming back is told by the visibility event X sends
    # whenever a window becomes viewable, which reaches the components as the window being
    # brought to the front, as a window mapped again does. Becoming fully covered is no coming
    # back.
    temolan_replace_once(text "JUCE's X window system changed"
        [=[
             | ExposureMask | StructureNotifyMask | FocusChangeMask | PropertyChangeMask
]=]
        [=[
             | ExposureMask | StructureNotifyMask | FocusChangeMask | PropertyChangeMask | VisibilityChangeMask
]=]
        [=[
        case PropertyNotify:        propertyNotifyEvent        (peer, event.xproperty);                break;
]=]
        [=[
        case PropertyNotify:        propertyNotifyEvent        (peer, event.xproperty);                break;

        case VisibilityNotify:
            if (event.xvisibility.state != VisibilityFullyObscured)
                peer->handleBroughtToFront();
            break;
]=])
    temolan_write_patched("${out}/juce_linux_XWindowSystem.cpp" "${text}" "${system_source}")

    temolan_use_patched_module(juce_gui_basics "${module_source}" "${out}"
        native/juce_linux_Windowing.cpp windows/juce_VBlankAttachement.cpp native/x11/juce_linux_XWindowSystem.cpp)
    # The patched window system calls the error trap: every user of the module compiles it too.
    set_property(TARGET juce_gui_basics APPEND PROPERTY INTERFACE_SOURCES "${PROJECT_SOURCE_DIR}/platform/XErrorTrap.cpp")
endfunction()
