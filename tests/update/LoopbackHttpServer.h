#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <map>
#include <mutex>

namespace bmc::update::test
{
// A small HTTP/1.1 server on 127.0.0.1 with an ephemeral port, answering GET requests from
// a table of canned responses, one connection at a time.
class LoopbackHttpServer : private juce::Thread
{
public:
    struct Response
    {
        int status = 200;
        juce::MemoryBlock body;
        juce::String location;       // sent as "Location" when not empty
        int stallAfterBytes = -1;    // pause after this many body bytes ...
        int stallMs = 0;             // ... for this long, until releaseStall, or until the client goes away
    };

    LoopbackHttpServer();
    ~LoopbackHttpServer() override;

    bool isListening() const { return port > 0; }
    juce::String url (const juce::String& path) const;

    void serve (const juce::String& path, Response response);
    void serveText (const juce::String& path, const juce::String& text, int status = 200);
    void redirect (const juce::String& path, const juce::String& toPath);
    int requestCount (const juce::String& path) const;

    // Ends the current or next pause of a stalling response at once.
    void releaseStall() { stallReleased = true; }

private:
    void run() override;
    void answer (juce::StreamingSocket& client);

    juce::StreamingSocket listener;
    int port = 0;
    mutable std::mutex lock;
    std::map<juce::String, Response> responses;
    std::map<juce::String, int> requests;
    std::atomic<bool> stallReleased { false };
};
} // namespace bmc::update::test
