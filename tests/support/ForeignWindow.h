#pragma once

#include <memory>

namespace temolan::test
{
/** A top-level X window of a connection of its own, as a host's window is to a plug-in's: the
    host maps and unmaps it without the plug-in's connection seeing the requests. */
class ForeignWindow
{
public:
    ForeignWindow();
    ~ForeignWindow();

    bool isValid() const noexcept { return window != 0; }

    /** The native handle, for a window embedded in it (Component::addToDesktop). */
    void* handle() const noexcept { return (void*) window; }

    /** Maps or unmaps the window and sends the request at once. */
    void show (bool shouldBeShown);

private:
    struct Display;
    std::unique_ptr<Display> display;
    unsigned long window = 0;
};
} // namespace temolan::test
