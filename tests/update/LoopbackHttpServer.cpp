/*
 * Runs a one-thread HTTP server on the loopback interface for tests. The constructor binds a free
 * port and starts the thread. run accepts one connection at a time, and answer reads the request
 * head, looks its path up in the response table and writes a status line, headers and body before
 * closing. The table and the per-path request counts are shared between the calling thread (serve,
 * requestCount) and the server thread under one mutex. A response can pause partway through its
 * body until a timeout, releaseStall or the client closing, so tests can exercise slow and
 * cancelled downloads.
 */
#include "LoopbackHttpServer.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sys/socket.h>

namespace bmc::update::test
{
namespace
{
// Gives a phrase for the codes this server sends; any other code gets a generic word, and only the
// number in the status line carries the meaning.
const char* reasonFor (int status)
{
    switch (status)
    {
        case 200: return "OK";
        case 302: return "Found";
        case 404: return "Not Found";
        default:  return "Status";
    }
}

// Accepted sockets may not block, so a full send buffer means waiting until it drains.
bool sendAll (juce::StreamingSocket& socket, const void* data, int size)
{
    auto* bytes = static_cast<const char*> (data);
    // Ten seconds of total time, checked only when a write would block, so a client that stops
    // reading cannot hold the server thread forever.
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;
    while (size > 0)
    {
        // A partial write advances the pointer and loops for the rest.
        const int n = socket.write (bytes, size);
        if (n > 0)
        {
            bytes += n;
            size -= n;
            continue;
        }
        // Only would-block and interrupted writes are retried; a zero return, any other error or a
        // passed deadline ends the send with false, for instance when the client has closed.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
            && juce::Time::getMillisecondCounter() < deadline)
        {
            // Waits up to 20 ms for the socket to become writable instead of spinning on write.
            socket.waitUntilReady (false, 20);
            continue;
        }
        return false;
    }
    return true;
}

// True when the peer closed its end within timeoutMs (or before stop is raised); anything
// it still sends is dropped.
bool peerClosedWithin (juce::StreamingSocket& socket, int timeoutMs, const std::atomic<bool>* stop = nullptr)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    char scratch[256];
    while (juce::Time::getMillisecondCounter() < deadline && (stop == nullptr || ! stop->load()))
    {
        // Polls in 10 ms slices so the deadline and the stop flag are rechecked often; a timeout
        // or error result just loops.
        if (socket.waitUntilReady (true, 10) != 1)
            continue;
        // After readiness, a read of zero or less means end of stream or error, both taken as the
        // peer having gone; positive reads are thrown away.
        if (socket.read (scratch, (int) sizeof (scratch), false) <= 0)
            return true;
    }
    return false;
}
} // namespace

LoopbackHttpServer::LoopbackHttpServer() : juce::Thread ("loopback http")
{
    // A proxy from the environment must not intercept loopback requests.
    setenv ("NO_PROXY", "127.0.0.1,localhost", 1);
    // Both spellings are set because HTTP clients differ in which case of the variable they read.
    setenv ("no_proxy", "127.0.0.1,localhost", 1);

    // JUCE's socket writes do not ask to be spared SIGPIPE: a client that gives up mid-body
    // (a cancelled download) would otherwise end the whole test program.
    std::signal (SIGPIPE, SIG_IGN);

    // Port 0 asks the system for a free port; on failure port stays 0, no thread starts and
    // isListening reports false.
    if (listener.createListener (0, "127.0.0.1"))
    {
        port = listener.getBoundPort();
        startThread();
    }
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // The thread is stopped before the listener closes, so run never polls a closed socket; run
    // sees the exit flag within its 20 ms wait, and stopThread allows ten seconds for an answer in
    // progress.
    signalThreadShouldExit();
    stopThread (10000);
    listener.close();
}

juce::String LoopbackHttpServer::url (const juce::String& path) const
{
    return "http://127.0.0.1:" + juce::String (port) + path;
}

void LoopbackHttpServer::serve (const juce::String& path, Response response)
{
    const std::lock_guard<std::mutex> guard (lock);
    // Replaces any earlier response for the same path; the lock keeps the server thread from
    // reading the map while it changes.
    responses[path] = std::move (response);
}

void LoopbackHttpServer::serveText (const juce::String& path, const juce::String& text, int status)
{
    Response response;
    response.status = status;
    // The body holds the UTF-8 bytes without a terminator, so Content-Length counts bytes rather
    // than characters.
    response.body.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
    serve (path, std::move (response));
}

void LoopbackHttpServer::redirect (const juce::String& path, const juce::String& toPath)
{
    Response response;
    response.status = 302;
    // The body stays empty, so the redirect is sent with Content-Length 0.
    response.location = toPath;
    serve (path, std::move (response));
}

int LoopbackHttpServer::requestCount (const juce::String& path) const
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto found = requests.find (path);
    // Paths never requested give 0; paths answered with 404 are counted too.
    return found == requests.end() ? 0 : found->second;
}

void LoopbackHttpServer::run()
{
    while (! threadShouldExit())
    {
        // Waiting with a 20 ms timeout instead of blocking in accept lets the loop recheck
        // threadShouldExit.
        if (listener.waitUntilReady (true, 20) != 1)
            continue;

        // The unique_ptr deletes the client socket when answer returns, whichever way it returns.
        std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());
        if (client != nullptr)
            answer (*client);
    }
}

void LoopbackHttpServer::answer (juce::StreamingSocket& client)
{
    juce::MemoryBlock request;
    char piece[1024];
    // Reads until the blank line that ends the request head; any request body is never read.
    while (! juce::String::fromUTF8 (static_cast<const char*> (request.getData()), (int) request.getSize())
                 .contains ("\r\n\r\n"))
    {
        // A client silent for two seconds, a closed connection or a head past 65536 bytes is
        // dropped with no reply at all.
        if (client.waitUntilReady (true, 2000) != 1)
            return;
        const int n = client.read (piece, (int) sizeof (piece), false);
        if (n <= 0 || request.getSize() > 65536)
            return;
        request.append (piece, (size_t) n);
    }

    const auto head = juce::String::fromUTF8 (static_cast<const char*> (request.getData()), (int) request.getSize());
    // Takes the target from the request line: "GET /u.json HTTP/1.1" gives "/u.json"; the method
    // is not checked and a query string stays part of the key.
    const auto path = head.upToFirstOccurrenceOf ("\r\n", false, false)
                          .fromFirstOccurrenceOf (" ", false, false)
                          .upToFirstOccurrenceOf (" ", false, false);

    Response response;
    {
        const std::lock_guard<std::mutex> guard (lock);
        ++requests[path];
        const auto found = responses.find (path);
        if (found != responses.end())
            response = found->second;
        else
        {
            response.status = 404;
            response.body.append ("not found", 9);
        }
    }

    juce::String header;
    // Connection: close matches the one-request-per-connection loop: the client must not expect a
    // second reply on this socket.
    header << "HTTP/1.1 " << response.status << " " << reasonFor (response.status) << "\r\n"
           << "Content-Length: " << (juce::int64) response.body.getSize() << "\r\n"
           << "Content-Type: application/octet-stream\r\n"
           << "Connection: close\r\n";
    if (response.location.isNotEmpty())
        header << "Location: " << response.location << "\r\n";
    header << "\r\n";

    if (! sendAll (client, header.toRawUTF8(), (int) header.getNumBytesAsUTF8()))
        return;

    const auto* body = static_cast<const char*> (response.body.getData());
    const int size = (int) response.body.getSize();
    int sent = 0;

    // A stall applies only when its count lies inside the body: with a 100-byte body and
    // stallAfterBytes 40, 40 bytes go, the server pauses, then the other 60 follow; -1 or 100 and
    // more send everything at once.
    if (response.stallAfterBytes >= 0 && response.stallAfterBytes < size)
    {
        if (! sendAll (client, body, response.stallAfterBytes))
            return;
        sent = response.stallAfterBytes;
        // A client that closes during the pause gets nothing more; a timeout or releaseStall
        // resumes sending, and since stallReleased is never cleared here it also cuts short every
        // later stall.
        if (peerClosedWithin (client, response.stallMs, &stallReleased))
            return;
    }

    if (! sendAll (client, body + sent, size - sent))
        return;

    // Close gently: an abrupt close can reset the connection and lose the data still on
    // its way to the client.
    ::shutdown (client.getRawSocketHandle(), SHUT_WR);
    peerClosedWithin (client, 5000);
}
} // namespace bmc::update::test
