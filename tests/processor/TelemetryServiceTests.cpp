// Usage events: their contents, the queue, and delivery to a real HTTP server on 127.0.0.1.
#include <kit/telemetry/Service.h>

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

using namespace kw::kit::telemetry;
using Impl = Service::Impl;

namespace
{
/** An HTTP server that records each request and answers with a chosen status, one thread per connection. */
class TestServer
{
public:
    // One recorded request: the first line, the header block that follows it without the blank
    // line, and the body decoded as UTF-8.
    struct Request
    {
        juce::String requestLine, headers, body;
    };

    TestServer()
    {
        // Port 0 lets the system choose a free port. boundPort is read before the accept thread
        // starts, so url() is valid right after construction.
        if (! listener.createListener (0, "127.0.0.1"))
            ADD_FAILURE() << "no listening socket";
        boundPort = listener.getBoundPort();
        thread = std::thread ([this] { serve(); });
    }

    ~TestServer()
    {
        {
            // stopping is set under the lock and then all waiters are woken, so a handler waiting
            // on a held request returns. Closing the listener unblocks waitForNextConnection so
            // serve can see stopping. The accept thread is joined before the handlers, so the
            // handlers vector no longer grows while it is being walked.
            const std::lock_guard<std::mutex> g (mutex);
            stopping = true;
        }
        changed.notify_all();
        listener.close();
        thread.join();
        for (auto& h : handlers)
            h.join();
    }

    juce::String url() const { return "http://127.0.0.1:" + juce::String (boundPort); }

    /** The status for every request from now on. */
    void answer (int status)
    {
        // Each handler reads defaultStatus only after any hold ends, so a status set while a
        // request is held applies to that request.
        const std::lock_guard<std::mutex> g (mutex);
        defaultStatus = status;
    }

    /** The next `count` requests get no answer until release() or the client gives up. */
    void holdNext (int count)
    {
        const std::lock_guard<std::mutex> g (mutex);
        // handle counts this down once per request it holds.
        toHold = count;
    }

    void release()
    {
        {
            const std::lock_guard<std::mutex> g (mutex);
            // Wakes every held handler at once. A handler that takes a later hold sets released
            // back to false first, so one release frees only the holds taken before it.
            released = true;
        }
        changed.notify_all();
    }

    std::vector<Request> requests() const
    {
        const std::lock_guard<std::mutex> g (mutex);
        return received;
    }

    bool waitForRequests (size_t count, int timeoutMs = 10000)
    {
        std::unique_lock<std::mutex> l (mutex);
        // Returns false if fewer than count requests have arrived by the timeout. Handlers notify
        // changed after each recorded request, including one that is about to be held.
        return changed.wait_for (l, std::chrono::milliseconds (timeoutMs), [&] { return received.size() >= count; });
    }

    /** A port with nobody listening on it. */
    static int refusedPort()
    {
        juce::StreamingSocket s;
        // Binds a free port chosen by the system, reads its number and closes the socket, so a
        // connection to that port is refused.
        s.createListener (0, "127.0.0.1");
        const int port = s.getBoundPort();
        s.close();
        return port;
    }

private:
    void serve()
    {
        for (;;)
        {
            // Blocks until a client connects or the listener is closed. stopping is checked after
            // every return, so closing the listener ends the loop.
            std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());
            {
                const std::lock_guard<std::mutex> g (mutex);
                if (stopping)
                    return;
            }
            if (client != nullptr)
                handlers.emplace_back ([this, c = std::shared_ptr<juce::StreamingSocket> (std::move (client))] { handle (*c); });
        }
    }

    static bool readMore (juce::StreamingSocket& s, juce::MemoryBlock& into)
    {
        // Waits up to 5 s for data. A timeout, an error or a closed connection (a read of 0 or
        // less) returns false, and the caller then drops the request.
        if (s.waitUntilReady (true, 5000) != 1)
            return false;
        char buffer[8192];
        const int n = s.read (buffer, (int) sizeof (buffer), false);
        if (n <= 0)
            return false;
        into.append (buffer, (size_t) n);
        return true;
    }

    static void send (juce::StreamingSocket& s, const juce::String& text)
    {
        ::send (s.getRawSocketHandle(), text.toRawUTF8(), text.getNumBytesAsUTF8(), MSG_NOSIGNAL);
    }

    void handle (juce::StreamingSocket& client)
    {
        juce::MemoryBlock data;
        int headerEnd = -1;
        // Reads until the blank line that ends the headers. headerEnd is the offset of that
        // CRLFCRLF.
        while ((headerEnd = data.toString().indexOf ("\r\n\r\n")) < 0)
            if (! readMore (client, data))
                return;

        Request r;
        const auto head = data.toString().substring (0, headerEnd);
        r.requestLine = head.upToFirstOccurrenceOf ("\r\n", false, false);
        r.headers = head.fromFirstOccurrenceOf ("\r\n", false, false);
        juce::StringPairArray fields;
        // Header names are trimmed and lower-cased, so later lookups do not depend on how the
        // client wrote them.
        for (const auto& line : juce::StringArray::fromLines (r.headers))
            fields.set (line.upToFirstOccurrenceOf (":", false, false).trim().toLowerCase(),
                        line.fromFirstOccurrenceOf (":", false, false).trim());
        // A client that sent Expect: 100-continue waits for this interim answer before sending the
        // body.
        if (fields["expect"].equalsIgnoreCase ("100-continue"))
            send (client, "HTTP/1.1 100 Continue\r\n\r\n");

        // The body starts after the four CRLFCRLF bytes; for example, headerEnd 120 gives 124. A
        // missing Content-Length reads as 0, giving an empty body.
        const auto bodyStart = (size_t) headerEnd + 4;
        const auto length = (size_t) fields["content-length"].getLargeIntValue();
        while (data.getSize() < bodyStart + length)
            if (! readMore (client, data))
                return;
        r.body = juce::String::fromUTF8 (static_cast<const char*> (data.getData()) + bodyStart, (int) length);

        int status;
        {
            std::unique_lock<std::mutex> l (mutex);
            received.push_back (r);
            // The hold is taken and released is cleared under the same lock. Waiters are notified
            // before this handler blocks, so waitForRequests already sees a request that is being
            // held.
            const bool hold = toHold > 0;
            if (hold)
            {
                --toHold;
                released = false;
            }
            changed.notify_all();
            if (hold)
                changed.wait (l, [this] { return released || stopping; });
            // Read after the hold, see answer().
            status = defaultStatus;
        }
        // A 204 answer carries no body; every other status sends "{}". Connection: close ends each
        // connection after a single request.
        const juce::String content = status == 204 ? "" : "{}";
        send (client, "HTTP/1.1 " + juce::String (status) + " Test\r\nContent-Type: application/json\r\nContent-Length: "
                          + juce::String (content.length()) + "\r\nConnection: close\r\n\r\n" + content);
    }

    juce::StreamingSocket listener;
    int boundPort = 0;
    std::thread thread;
    std::vector<std::thread> handlers; // touched only by the accepting thread until it has joined
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<Request> received;
    int defaultStatus = 200, toHold = 0;
    bool released = false, stopping = false;
};

/** A server on 127.0.0.1 that accepts every connection and then neither reads nor answers. */
class SilentServer
{
public:
    SilentServer()
    {
        if (! listener.createListener (0, "127.0.0.1"))
            ADD_FAILURE() << "no listening socket";
        // Every accepted socket is kept open and never read from, so the client sees a connection
        // that never answers. The loop ends when closing the listener makes waitForNextConnection
        // return null.
        thread = std::thread ([this] {
            while (auto* client = listener.waitForNextConnection())
            {
                const std::lock_guard<std::mutex> g (mutex);
                clients.emplace_back (client);
            }
        });
    }

    ~SilentServer()
    {
        // Closing the listener stops the accept loop. The kept client sockets are closed
        // afterwards, when the clients member is destroyed.
        listener.close();
        thread.join();
    }

    juce::String url() const { return "http://127.0.0.1:" + juce::String (listener.getBoundPort()); }

    size_t connections() const
    {
        // The count is read under the lock because the accept thread adds to clients.
        const std::lock_guard<std::mutex> g (mutex);
        return clients.size();
    }

private:
    juce::StreamingSocket listener;
    std::thread thread;
    mutable std::mutex mutex;
    std::vector<std::unique_ptr<juce::StreamingSocket>> clients;
};

/** How long a call took, in milliseconds. */
template <typename Call>
double millisecondsFor (Call&& call)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    call();
    return juce::Time::getMillisecondCounterHiRes() - start;
}

juce::var parse (const juce::String& json) { return juce::JSON::parse (json); }

juce::StringArray keysOf (const juce::var& object)
{
    // Property names in their stored order, or an empty array for anything that is not an object.
    // The tests compare these arrays in order, so key order is part of what they check.
    juce::StringArray keys;
    if (auto* o = object.getDynamicObject())
        for (const auto& p : o->getProperties())
            keys.add (p.name.toString());
    return keys;
}

// Assumes the body is JSON with a "batch" array and dereferences that array directly.
juce::Array<juce::var> batchOf (const TestServer::Request& r) { return *parse (r.body)["batch"].getArray(); }

Context testContext()
{
    // In field order: product, product version, plugin format, host name, host version, OS, CPU
    // architecture, sample rate and buffer size, matching what the event test expects.
    return { "knurl", "1.1.0", "VST3", "reaper", "", "Linux 6.1", "x86_64", 48000.0, 512 };
}

/** Privacy state for a test: the file rewritten and the cache read again. */
void setSharing (int share)
{
    // Deletes the whole folder holding the settings file, so every test begins from fresh
    // settings. After the write, reload again so the cached settings match the file.
    store::settingsFile().getParentDirectory().deleteRecursively();
    auto s = store::reload();
    s.share = share;
    store::write (s);
    store::reload();
}

Endpoint endpointFor (const TestServer& server, int sendIntervalMs = 60000)
{
    // The 60 s send interval keeps the worker's timer from firing during most tests. The 10 ms and
    // 1 ms callers want frequent sends.
    return { "phc_test_key", server.url(), sendIntervalMs, 2000 };
}

class TelemetryService : public ::testing::Test
{
protected:
    // Each test starts and ends with sharing never chosen, so no choice leaks from one test into
    // the next.
    void SetUp() override { setSharing (Settings::neverChosen); }
    void TearDown() override { setSharing (Settings::neverChosen); }

    /** Queued with sharing off (so no worker starts), then sharing is switched on for a manual drain. */
    static void queueQuietly (Impl& impl, int count)
    {
        // Starting from never chosen, one toggle gives sharing off and a second toggle gives
        // sharing on, as the asserts check. Events captured while sharing is off start no worker,
        // so the drain() calls the test makes are the only sends.
        store::toggleSharing();
        ASSERT_EQ (store::settings().share, Settings::sharingOff);
        for (int i = 0; i < count; ++i)
            impl.capture ("test_event", { { "n", i } });
        store::toggleSharing();
        ASSERT_EQ (store::settings().share, Settings::sharingOn);
        ASSERT_FALSE (impl.isWorkerRunning());
    }
};
} // namespace

TEST_F (TelemetryService, EventCarriesItsKeysAndPropertiesInOrder)
{
    // recorder() is used so that events can be inspected in the queue.
    Service service (Endpoint::recorder());
    service.startSession (testContext());
    service.featureUsed ("zoom", "150");
    service.presetLoaded ("Punchy Kick", true);

    const auto events = service.impl().pendingEvents();
    ASSERT_EQ (events.size(), 3);
    const auto installId = store::settings().installId;
    const auto sessionId = service.impl().currentSessionId();
    // 36 lower-case characters is the length of the usual 8-4-4-4-12 UUID text.
    EXPECT_EQ (sessionId.length(), 36);
    EXPECT_EQ (sessionId, sessionId.toLowerCase());

    const juce::StringArray common { "install_id", "session_id", "product", "product_version", "plugin_format", "host_name",
                                     "host_version", "os_version", "cpu_arch", "sample_rate", "buffer_size" };
    for (const auto& e : events)
    {
        // Top-level keys must come in exactly this order, and distinct_id carries the install id.
        EXPECT_EQ (keysOf (e), juce::StringArray ({ "event", "distinct_id", "timestamp", "properties" }));
        EXPECT_EQ (e["distinct_id"].toString(), installId);
        const auto p = e["properties"];
        EXPECT_EQ (p["install_id"].toString(), installId);
        EXPECT_EQ (p["session_id"].toString(), sessionId);
        EXPECT_EQ (p["product"].toString(), "knurl");
        EXPECT_EQ (p["product_version"].toString(), "1.1.0");
        EXPECT_EQ (p["plugin_format"].toString(), "VST3");
        EXPECT_EQ (p["host_name"].toString(), "reaper");
        EXPECT_EQ (p["host_version"].toString(), "");
        EXPECT_EQ (p["os_version"].toString(), "Linux 6.1");
        EXPECT_EQ (p["cpu_arch"].toString(), "x86_64");
    }

    EXPECT_EQ (events[0]["event"].toString(), "knurl_session_started");
    EXPECT_EQ (keysOf (events[0]["properties"]), common);

    EXPECT_EQ (events[1]["event"].toString(), "feature_used");
    auto withFeature = common;
    // feature_used appends feature and choice after the common properties, in that order.
    withFeature.addArray ({ "feature", "choice" });
    EXPECT_EQ (keysOf (events[1]["properties"]), withFeature);

    EXPECT_EQ (events[2]["event"].toString(), "preset_loaded");
    const auto text = juce::JSON::toString (events[2], true);
    // The one-line JSON of the third event must end with sample_rate written as a double
    // (48000.0), buffer_size as an integer, and then bank and is_factory.
    EXPECT_TRUE (text.contains ("\"sample_rate\": 48000.0, \"buffer_size\": 512, \"bank\": \"Punchy Kick\", \"is_factory\": true}"))
        << text;
}

TEST_F (TelemetryService, SecondSessionStartChangesNothingAndEndIsCountedOnce)
{
    Service service (Endpoint::recorder());
    service.startSession (testContext());
    const auto id = service.impl().currentSessionId();
    // A second start while a session is active keeps the same id and queues no new event.
    service.startSession (testContext());
    EXPECT_EQ (service.impl().currentSessionId(), id);
    EXPECT_EQ (service.impl().pendingEvents().size(), 1);

    service.viewOpened ("presets");
    service.endSession();
    // A second end adds nothing. steps counts the crumbs of the session, here the one view, and
    // must be an integer.
    service.endSession();
    EXPECT_FALSE (service.impl().isSessionActive());
    const auto events = service.impl().pendingEvents();
    ASSERT_EQ (events.size(), 3);
    EXPECT_EQ (events[2]["event"].toString(), "knurl_session_ended");
    EXPECT_EQ ((int) events[2]["properties"]["steps"], 1);
    EXPECT_TRUE (events[2]["properties"]["steps"].isInt());

    service.startSession (testContext());
    EXPECT_NE (service.impl().currentSessionId(), id) << "a later editor starts a new session";
}

TEST_F (TelemetryService, CrumbsSkipRepeatsAndKeepTheLatestForty)
{
    Service service (Endpoint::recorder());
    service.startSession (testContext());
    service.viewOpened ("presets");
    // The repeated view still queues an event, which is why the empty-choice feature is events[3],
    // but no second crumb is added. A feature with an empty choice has a crumb without a trailing
    // ":".
    service.viewOpened ("presets");
    service.featureUsed ("ab_compare", "");
    service.featureUsed ("listen", "on");
    service.impl().crumb ("tab:KICK");
    service.impl().crumb ("tab:KICK");
    EXPECT_EQ (service.impl().recentCrumbs(),
               juce::StringArray ({ "view:presets", "feature:ab_compare", "feature:listen:on", "tab:KICK" }));

    const auto events = service.impl().pendingEvents();
    const auto& emptyChoice = events[3]["properties"];
    EXPECT_EQ (emptyChoice["feature"].toString(), "ab_compare");
    // An empty choice is still sent, as an empty string rather than being left out.
    EXPECT_TRUE (emptyChoice.hasProperty ("choice"));
    EXPECT_TRUE (emptyChoice["choice"].isString());
    EXPECT_EQ (emptyChoice["choice"].toString(), "");

    // 4 crumbs plus 50 more gives 54. Only the latest 40 are kept, step:10 to step:49.
    for (int i = 0; i < 50; ++i)
        service.impl().crumb ("step:" + juce::String (i));
    const auto crumbs = service.impl().recentCrumbs();
    ASSERT_EQ (crumbs.size(), 40);
    EXPECT_EQ (crumbs[0], "step:10");
    EXPECT_EQ (crumbs[39], "step:49");

    service.endSession();
    // steps is the number of crumbs kept, so it stops at 40.
    EXPECT_EQ ((int) service.impl().pendingEvents().getLast()["properties"]["steps"], 40);
}

TEST (TelemetryValueBand, TenthsOfTheRangeClampedAtBothEnds)
{
    const struct
    {
        double v, lo, hi;
        const char* band;
    } cases[] = {
        { 0.0, 0.0, 100.0, "0-10%" },
        { 9.99, 0.0, 100.0, "0-10%" },
        { 45.0, 0.0, 100.0, "40-50%" },
        { 100.0, 0.0, 100.0, "90-100%" },
        { 250.0, 0.0, 100.0, "90-100%" },
        { -5.0, 0.0, 100.0, "0-10%" },
        { 0.0, -24.0, 24.0, "50-60%" },
        { 3.0, 3.0, 3.0, "0-10%" },
        { 1.0, 5.0, 2.0, "0-10%" },
        { std::nan (""), 0.0, 1.0, "0-10%" },
    };
    // The band is the value's tenth of the range. For example, 45 in 0..100 falls in 40-50%, and 0
    // in -24..24 sits at 0.5, giving 50-60%. The top of the range falls in 90-100%, and values
    // outside the range are clamped. An empty or reversed range and NaN all give the first band.
    for (const auto& c : cases)
        EXPECT_EQ (valueBand (c.v, c.lo, c.hi), c.band) << c.v << " in " << c.lo << ".." << c.hi;
}

TEST_F (TelemetryService, TimestampIsLocalTimeWithItsUtcOffset)
{
    // The original TZ is saved here and restored after the loop, with tzset, so later tests see
    // the machine's own zone.
    const auto* old = std::getenv ("TZ");
    const juce::String previous = old != nullptr ? juce::String (old) : juce::String();

    const struct
    {
        const char* zone;
        const char* suffix;
    } cases[] = { { "UTC0", "Z" }, { "<+01>-1", "+01:00" }, { "<-0330>3:30", "-03:30" }, { "<+0545>-5:45", "+05:45" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.zone);
        // In POSIX TZ strings the offset sign is reversed: "<+01>-1" means one hour ahead of UTC,
        // so the stamp must end in +01:00.
        setenv ("TZ", c.zone, 1);
        tzset();
        Service service (Endpoint::recorder());
        const auto before = juce::Time::getCurrentTime();
        service.impl().capture ("tick");
        const auto stamp = service.impl().pendingEvents()[0]["timestamp"].toString();

        EXPECT_TRUE (stamp.endsWith (c.suffix)) << stamp;
        // The layout is yyyy-mm-ddThh:mm:ss.mmm, 23 characters, followed by Z or ±hh:mm.
        EXPECT_EQ (stamp[10], 'T');
        EXPECT_EQ (stamp.substring (19, 20), ".");
        EXPECT_EQ (stamp.length(), 23 + juce::String (c.suffix).length()) << stamp;
        // Local wall time plus its offset names the real moment.
        const auto parsed = juce::Time::fromISO8601 (stamp);
        // The wall time and its offset must together name the real moment, within 2 s of the time
        // read before capture.
        EXPECT_LT (std::abs ((parsed - before).inMilliseconds()), 2000) << stamp;
    }

    if (old != nullptr)
        setenv ("TZ", previous.toRawUTF8(), 1);
    else
        unsetenv ("TZ");
    tzset();
}

TEST_F (TelemetryService, QueueDropsItsOldestBeyond2000EventsOrAMegabyte)
{
    Service service (Endpoint::recorder());
    auto& impl = service.impl();
    // One event over the 2000 limit drops only the oldest, n=0.
    for (int i = 0; i < 2001; ++i)
        impl.capture ("test_event", { { "n", i } });
    auto events = impl.pendingEvents();
    ASSERT_EQ (events.size(), 2000);
    EXPECT_EQ ((int) events[0]["properties"]["n"], 1);
    EXPECT_EQ ((int) events.getLast()["properties"]["n"], 2000);

    // The byte count is the sum of the one-line UTF-8 sizes, multi-byte text included.
    size_t sum = 0;
    for (const auto& e : events)
        sum += juce::JSON::toString (e, true).getNumBytesAsUTF8();
    EXPECT_EQ (impl.pendingBytes(), sum);

    Service heavy (Endpoint::recorder());
    const auto padding = juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 5000); // 10 kB of UTF-8
    for (int i = 0; i < 150; ++i)
        heavy.impl().capture ("big_event", { { "n", i }, { "pad", padding } });
    events = heavy.impl().pendingEvents();
    const auto one = juce::JSON::toString (events[0], true).getNumBytesAsUTF8();
    EXPECT_GT (one, (size_t) 10000);
    EXPECT_LT (heavy.impl().pendingBytes(), (size_t) 1000001);
    EXPECT_GE (heavy.impl().pendingBytes() + one, (size_t) 1000001) << "only as many dropped as needed";
    EXPECT_EQ ((int) events.getLast()["properties"]["n"], 149);
    EXPECT_EQ ((int) events[0]["properties"]["n"], 150 - events.size());
}

TEST_F (TelemetryService, BatchesOfFiftyArePostedAsOneLineJson)
{
    TestServer server;
    Service service (endpointFor (server));
    auto& impl = service.impl();
    queueQuietly (impl, 120);
    const auto queued = impl.pendingEvents();

    // Each drain sends at most one batch of 50: 120 queued events go out as 50, 50 and 20.
    impl.drain();
    impl.drain();
    impl.drain();
    impl.drain(); // nothing left: no request

    const auto requests = server.requests();
    ASSERT_EQ (requests.size(), 3u);
    const int sizes[] = { 50, 50, 20 };
    int next = 0;
    for (size_t r = 0; r < requests.size(); ++r)
    {
        const auto& req = requests[r];
        EXPECT_EQ (req.requestLine, "POST /batch/ HTTP/1.1");
        EXPECT_TRUE (req.headers.contains ("Content-Type: application/json\r\n")) << req.headers;
        // The body must be a single line of JSON containing no CR or LF.
        EXPECT_FALSE (req.body.containsAnyOf ("\r\n"));

        const auto body = parse (req.body);
        EXPECT_EQ (keysOf (body), juce::StringArray ({ "api_key", "batch" }));
        EXPECT_EQ (body["api_key"].toString(), "phc_test_key");
        const auto batch = batchOf (req);
        ASSERT_EQ (batch.size(), sizes[r]);
        for (const auto& e : batch)
            EXPECT_EQ (juce::JSON::toString (e, true), juce::JSON::toString (queued[next++], true)) << "sent as queued, in order";
    }
    EXPECT_EQ (impl.pendingEvents().size(), 0);
    EXPECT_EQ (impl.pendingBytes(), 0u);
}

TEST_F (TelemetryService, AnswerDecidesWhetherTheBatchIsKept)
{
    const struct
    {
        int status;
        bool kept;
    } cases[] = { { 200, false }, { 204, false }, { 400, false }, { 413, false }, { 499, false }, { 500, true }, { 503, true }, { 599, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.status);
        TestServer server;
        server.answer (c.status);
        Service service (endpointFor (server));
        queueQuietly (service.impl(), 60);
        const auto before = service.impl().pendingBytes();

        service.impl().drain();
        // Below 500, the first 50 of the 60 are dropped whatever the status, so 10 remain. From
        // 500 up, all 60 and their byte count stay queued.
        EXPECT_EQ (service.impl().pendingEvents().size(), c.kept ? 60 : 10);
        if (! c.kept)
            continue;
        EXPECT_EQ (service.impl().pendingBytes(), before);

        server.answer (200);
        service.impl().drain();
        const auto requests = server.requests();
        ASSERT_EQ (requests.size(), 2u);
        // The retry must send a body identical to the first request, so the same batch goes out
        // again.
        EXPECT_EQ (requests[1].body, requests[0].body) << "the same 50 events are sent again";
        EXPECT_EQ (service.impl().pendingEvents().size(), 10);
    }
}

TEST_F (TelemetryService, RefusedConnectionKeepsTheBatch)
{
    // Nothing listens on this port, so the connection is refused and all 5 events stay queued.
    Service service ({ "phc_test_key", "http://127.0.0.1:" + juce::String (TestServer::refusedPort()), 60000, 2000 });
    queueQuietly (service.impl(), 5);
    service.impl().drain();
    EXPECT_EQ (service.impl().pendingEvents().size(), 5);
}

TEST_F (TelemetryService, SilentServerIsGivenUpWithoutBlockingCapture)
{
    TestServer server;
    server.holdNext (1);
    Service service ({ "phc_test_key", server.url(), 60000, 1000 });
    auto& impl = service.impl();
    queueQuietly (impl, 3);

    // drain runs on another thread and the first request is held unanswered. The test waits until
    // the server has recorded it, so the request is known to be in flight.
    auto drained = std::async (std::launch::async, [&impl] { impl.drain(); });
    ASSERT_TRUE (server.waitForRequests (1));

    // The request is in flight and unanswered; capture must not wait for it.
    store::toggleSharing(); // off again, so this capture starts no worker
    impl.capture ("during_request");
    EXPECT_EQ (drained.wait_for (std::chrono::seconds (0)), std::future_status::timeout);
    EXPECT_EQ (impl.pendingEvents().size(), 4);

    // The endpoint's 1000 here is lower than the 2000 other tests use. drain must return within 10
    // s without any answer, and removes nothing.
    EXPECT_EQ (drained.wait_for (std::chrono::seconds (10)), std::future_status::ready) << "the client gives up";
    EXPECT_EQ (impl.pendingEvents().size(), 4) << "nothing was answered, so nothing is removed";
    // Lets the held handler answer and finish.
    server.release();
}

TEST_F (TelemetryService, EventsDroppedDuringARequestDoNotCostUnsentOnes)
{
    TestServer server;
    server.holdNext (1);
    Service service (endpointFor (server));
    auto& impl = service.impl();
    queueQuietly (impl, 2000);

    auto drained = std::async (std::launch::async, [&impl] { impl.drain(); });
    // The queue is at its 2000-event limit. The first 50 are in flight and held.
    ASSERT_TRUE (server.waitForRequests (1));

    // While the first 50 are in flight, 60 new events push out the oldest 60.
    store::toggleSharing();
    for (int i = 0; i < 60; ++i)
        impl.capture ("late_event", { { "n", 2000 + i } });
    store::toggleSharing();
    server.release();
    drained.get();

    const auto events = impl.pendingEvents();
    // If the answered batch removed 50 events from the front, n=60..109 would be lost, leaving
    // 1950 with first n 110. Since the sent events were already gone, nothing more is removed.
    EXPECT_EQ (events.size(), 2000) << "the sent events had already left; no unsent one is removed";
    EXPECT_EQ ((int) events[0]["properties"]["n"], 60);
}

TEST_F (TelemetryService, SharingOffSendsNothingAndTheQueueStaysBounded)
{
    TestServer server;
    setSharing (Settings::sharingOff);
    Service service (endpointFor (server, 10));
    service.startSession (testContext());
    // 2001 views plus the start and end events all pass the limit, so the queue stays at 2000 with
    // the end event last.
    for (int i = 0; i < 2001; ++i)
        service.viewOpened ("view" + juce::String (i % 3));
    EXPECT_FALSE (service.impl().isWorkerRunning());
    service.endSession();

    EXPECT_TRUE (server.requests().empty()) << "neither the worker nor the session end may send";
    const auto events = service.impl().pendingEvents();
    EXPECT_EQ (events.size(), 2000);
    EXPECT_EQ (events.getLast()["event"].toString(), "knurl_session_ended");
}

TEST_F (TelemetryService, WithoutAKeyNothingIsKeptOrSent)
{
    TestServer server;
    // An empty key, an empty host, or a default Endpoint each mean nothing is queued, no crumbs
    // are kept, no worker runs and nothing reaches the server.
    for (const auto& endpoint : { Endpoint { "", server.url(), 10, 2000 }, Endpoint { "phc_test_key", "", 10, 2000 }, Endpoint {} })
    {
        Service service (endpoint);
        service.startSession (testContext());
        service.viewOpened ("presets");
        service.featureUsed ("listen", "on");
        service.impl().drain();
        service.endSession();
        EXPECT_FALSE (service.impl().isWorkerRunning());
        EXPECT_TRUE (service.impl().pendingEvents().isEmpty());
        EXPECT_TRUE (service.impl().recentCrumbs().isEmpty());
    }
    EXPECT_TRUE (server.requests().empty());
}

TEST_F (TelemetryService, TheTestsOwnServiceRecordsButNeverSends)
{
    // Whatever key and host the build was given: see the tests' main.
    auto& shared = Service::shared().impl();
    // sends() is false for the shared service, yet capture still queues each event. No worker
    // starts.
    EXPECT_FALSE (shared.sends());
    const auto before = shared.pendingEvents().size();
    shared.capture ("test_event");
    EXPECT_EQ (shared.pendingEvents().size(), before + 1);
    EXPECT_FALSE (shared.isWorkerRunning());
}

TEST_F (TelemetryService, SessionEndHasTheWorkerSendTheRestOnceAndStop)
{
    TestServer server;
    server.holdNext (1);
    Service service (endpointFor (server, 60000));
    auto& impl = service.impl();
    service.startSession (testContext());
    // Sharing is never chosen in this fixture, and the first event starts the worker. Its first
    // batch holds only the session start event.
    EXPECT_TRUE (impl.isWorkerRunning()) << "the first event starts the worker when sharing was never chosen";
    ASSERT_TRUE (server.waitForRequests (1)); // the worker's first batch, not yet answered

    service.viewOpened ("presets");
    service.endSession();
    // endSession sends nothing itself; the worker keeps the only connection.
    EXPECT_EQ (server.requests().size(), 1u) << "the session's end leaves the sending to the worker";
    server.release();

    ASSERT_TRUE (server.waitForRequests (2));
    // Polls for up to 5 s for the worker to stop after its last send.
    for (int i = 0; i < 500 && impl.isWorkerRunning(); ++i)
        juce::Thread::sleep (10);
    EXPECT_FALSE (impl.isWorkerRunning());
    const auto requests = server.requests();
    ASSERT_EQ (requests.size(), 2u) << "one last send, no batch twice";
    ASSERT_EQ (batchOf (requests[0]).size(), 1);
    EXPECT_EQ (batchOf (requests[0])[0]["event"].toString(), "knurl_session_started");
    const auto last = batchOf (requests[1]);
    // The view and end events go out together in one final batch, and no batch is sent twice.
    ASSERT_EQ (last.size(), 2);
    EXPECT_EQ (last[0]["event"].toString(), "view_opened");
    EXPECT_EQ (last[1]["event"].toString(), "knurl_session_ended");
    EXPECT_EQ (impl.pendingEvents().size(), 0);

    // The next session starts the worker again.
    service.startSession (testContext());
    ASSERT_TRUE (server.waitForRequests (3));
    EXPECT_EQ (batchOf (server.requests()[2])[0]["event"].toString(), "knurl_session_started");
}

TEST_F (TelemetryService, SessionEndReturnsAtOnceWhateverTheNetworkDoes)
{
    // A server that takes the connection and never says a word: the worker's requests hang.
    SilentServer server;
    auto service = std::make_unique<Service> (Endpoint { "phc_test_key", server.url(), 60000, 10000 });
    service->startSession (testContext());
    // Polls for up to 5 s until the worker's first request has connected and is hanging.
    for (int i = 0; i < 500 && server.connections() == 0; ++i)
        juce::Thread::sleep (10);
    ASSERT_EQ (server.connections(), 1u);

    service->viewOpened ("presets");
    // A liveness bound with a wide margin: it used to take two seconds and then the whole request.
    EXPECT_LT (millisecondsFor ([&] { service->endSession(); }), 200.0);
    // Start, view and end are all kept, because nothing was answered.
    EXPECT_EQ (service->impl().pendingEvents().size(), 3) << "unanswered, so nothing is dropped";

    // A session that starts and ends again meanwhile does not wait either.
    EXPECT_LT (millisecondsFor ([&] {
                   service->startSession (testContext());
                   service->endSession();
               }),
               200.0);

    // Going away (the process ending) cancels the hanging request.
    auto gone = std::async (std::launch::async, [&service] { service.reset(); });
    EXPECT_EQ (gone.wait_for (std::chrono::seconds (10)), std::future_status::ready);
}

TEST_F (TelemetryService, CaptureFromManyThreadsWhileTheWorkerSendsDeliversEachEventOnce)
{
    TestServer server;
    // A 1 ms send interval makes the worker send while the writer threads are still capturing.
    // Sharing is never chosen in this fixture, so the first capture starts the worker.
    Service service (endpointFor (server, 1));
    auto& impl = service.impl();

    constexpr int threads = 4, perThread = 250;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t)
        writers.emplace_back ([&impl, t] {
            for (int i = 0; i < perThread; ++i)
            {
                impl.capture ("test_event", { { "t", t }, { "n", i } });
                if (i % 16 == 0)
                    impl.crumb ("step:" + juce::String (i));
            }
        });
    for (auto& w : writers)
        w.join();

    // Waits up to 15 s for the worker to empty the queue.
    for (int i = 0; i < 1500 && impl.pendingEvents().size() > 0; ++i)
        juce::Thread::sleep (10);
    EXPECT_EQ (impl.pendingEvents().size(), 0);

    std::map<std::pair<int, int>, int> seen;
    for (const auto& r : server.requests())
    {
        EXPECT_LE (batchOf (r).size(), Impl::batchSize);
        for (const auto& e : batchOf (r))
            ++seen[{ (int) e["properties"]["t"], (int) e["properties"]["n"] }];
    }
    // 4 threads × 250 events gives 1000 distinct (t, n) pairs. Each pair must arrive exactly once,
    // with none lost and none sent twice.
    EXPECT_EQ (seen.size(), (size_t) (threads * perThread));
    for (const auto& [key, count] : seen)
        EXPECT_EQ (count, 1) << key.first << "/" << key.second;
}
