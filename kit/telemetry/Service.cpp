/*
 * Collects anonymous usage events and sends them in batches. capture builds each event on the
 * caller's thread, stamps it with the install id, session id and Context fields, and appends it to
 * an in-memory queue capped by count and bytes. A background juce::Thread wakes every
 * sendIntervalMs, posts up to batchSize queued events to host + "/batch/", and removes them by
 * serial once the answer's status is 200 to 499. One recursive lock guards the session fields,
 * crumbs and queue, and requestLock guards the pointer to the worker's request in flight so
 * stopWorker can cancel it. endSession sets finishing and wakes the worker, which drains once more
 * and exits; the next capture that may send restarts it.
 */
#include "Service.h"

#include <kw_telemetry_build_settings.h>

#include <cmath>

namespace kw::kit::telemetry
{
// Trimming turns whitespace-only build settings into empty strings, so sends() is false for them.
Endpoint Endpoint::fromBuild()
{
    Endpoint e;
    e.apiKey = juce::String (KW_TELEMETRY_BUILD_KEY).trim();
    e.host = juce::String (KW_TELEMETRY_BUILD_HOST).trim();
    return e;
}

// With no key or host, records() is true and sends() false: events queue but no connection is
// made.
Endpoint Endpoint::recorder()
{
    Endpoint e;
    e.recordOnly = true;
    return e;
}

// Maps v to a tenth of the range. For lo 0 and hi 1, v = 0.45 gives position 0.45, then 4.5, then
// band 4, so "40-50%". v = hi gives 10, clamped to 9, so "90-100%". Values below lo clamp to
// "0-10%". An empty or reversed range, or a NaN position, stays at band 0.
juce::String valueBand (double v, double lo, double hi)
{
    int b = 0;
    if (lo < hi)
    {
        const auto position = (v - lo) / (hi - lo);
        if (! std::isnan (position))
            b = juce::jlimit (0, 9, (int) (10.0 * juce::jlimit (0.0, 1.0, position)));
    }
    return juce::String (10 * b) + "-" + juce::String (10 * b + 10) + "%";
}

//==============================================================================
Service::Service (const Endpoint& endpoint) : pimpl (std::make_unique<Impl> (endpoint)) {}

// Defined here, where Impl is complete, as the unique_ptr's deleter needs.
Service::~Service() = default;

namespace
{
    // Read by shared() when it builds the service; configureShared overwrites it until then.
    Endpoint& sharedEndpoint()
    {
        static Endpoint endpoint = Endpoint::fromBuild();
        return endpoint;
    }

    // Set inside shared()'s initialiser and read by configureShared, which refuses once it is
    // true.
    std::atomic<bool> sharedCreated { false };
} // namespace

Service& Service::shared()
{
    // The lambda runs once, on the first call. It sets sharedCreated before reading the endpoint,
    // so configureShared refuses from then on.
    static Service service ([] {
        sharedCreated = true;
        return sharedEndpoint();
    }());
    return service;
}

bool Service::configureShared (const Endpoint& endpoint)
{
    // After construction the service has its own copy of the endpoint, so changing this one would
    // do nothing.
    if (sharedCreated)
        return false;
    sharedEndpoint() = endpoint;
    return true;
}

void Service::startSession (const Context& context) { pimpl->startSession (context); }

void Service::endSession() { pimpl->endSession(); }

void Service::viewOpened (const juce::String& view)
{
    // The crumb is recorded as well as the event; endSession reports the crumb count as the
    // session's steps.
    pimpl->crumb ("view:" + view);
    pimpl->capture ("view_opened", { { "view", view } });
}

void Service::featureUsed (const juce::String& feature, const juce::String& choice)
{
    // The choice is appended only when non-empty, e.g. "feature:eq:on" or just "feature:eq". The
    // event itself carries the choice even when it is empty.
    pimpl->crumb ("feature:" + feature + (choice.isNotEmpty() ? ":" + choice : juce::String()));
    pimpl->capture ("feature_used", { { "feature", feature }, { "choice", choice } });
}

void Service::presetLoaded (const juce::String& bank, bool isFactory)
{
    pimpl->capture ("preset_loaded", { { "bank", bank }, { "is_factory", isFactory } });
}

//==============================================================================
Service::Impl::Impl (const Endpoint& endpoint)
    : juce::Thread ("kw-telemetry"),
      apiKey (endpoint.apiKey),
      host (endpoint.host.trimCharactersAtEnd ("/")),
      sendIntervalMs (endpoint.sendIntervalMs),
      timeoutMs (endpoint.timeoutMs),
      endpointSends (endpoint.sends()),
      endpointRecords (endpoint.records())
{
}

// Cancels any request in flight, then waits with no timeout until the worker has returned, before
// members it reads are destroyed.
Service::Impl::~Impl()
{
    stopWorker();
    waitForThreadToExit (-1);
}

void Service::Impl::startSession (const Context& context)
{
    juce::String started;
    {
        const juce::ScopedLock sl (lock);
        // The context is replaced even when a session is already running, so later events carry
        // the new values while the session id stays.
        product = context.product;
        productVersion = context.productVersion;
        pluginFormat = context.pluginFormat;
        hostName = context.hostName;
        hostVersion = context.hostVersion;
        osVersion = context.osVersion;
        cpuArch = context.cpuArch;
        sampleRate = context.sampleRate;
        bufferSize = context.bufferSize;

        if (sessionActive)
            return;
        sessionActive = true;
        sessionId = juce::Uuid().toDashedString().toLowerCase();
        // Event names are derived from the product, e.g. product "x" gives "x_session_started".
        started = product + "_session_started";
    }
    capture (started);
}

void Service::Impl::endSession()
{
    juce::String ended;
    int steps = 0;
    {
        const juce::ScopedLock sl (lock);
        if (! sessionActive)
            return;
        sessionActive = false;
        ended = product + "_session_ended";
        // Crumbs are not cleared here and are capped at maxCrumbs, so steps is the number kept, at
        // most 40.
        steps = crumbs.size();
    }
    capture (ended, { { "steps", steps } });

    // The last send is the worker's, never this thread's: a host closing the editor must not
    // wait for the network. Being the worker's, it can never repeat a batch the worker is sending.
    finishing = true;
    // finishing is set only after the end event is queued, so the worker's last drain can include
    // it. notify cuts the worker's wait short.
    notify();
}

void Service::Impl::capture (const juce::String& name, std::initializer_list<Property> own)
{
    // A build without a key keeps nothing: no queue, no worker.
    if (! endpointRecords)
        return;

    const juce::ScopedLock sl (lock);
    // Sharing and the install id are read per event, taking the store's mutex while lock is held.
    const auto settings = store::settings();

    auto* properties = new juce::DynamicObject();
    const juce::var propertiesVar (properties);
    properties->setProperty ("install_id", settings.installId);
    properties->setProperty ("session_id", sessionId);
    properties->setProperty ("product", product);
    properties->setProperty ("product_version", productVersion);
    properties->setProperty ("plugin_format", pluginFormat);
    properties->setProperty ("host_name", hostName);
    properties->setProperty ("host_version", hostVersion);
    properties->setProperty ("os_version", osVersion);
    properties->setProperty ("cpu_arch", cpuArch);
    properties->setProperty ("sample_rate", sampleRate);
    properties->setProperty ("buffer_size", bufferSize);
    // Own properties are set after the common ones, so one with a common key replaces it.
    for (const auto& p : own)
        properties->setProperty (p.first, p.second);

    auto* event = new juce::DynamicObject();
    const juce::var eventVar (event);
    event->setProperty ("event", name);
    event->setProperty ("distinct_id", settings.installId);
    event->setProperty ("timestamp", juce::Time::getCurrentTime().toISO8601 (true));
    event->setProperty ("properties", propertiesVar);

    // The size of the event's own JSON, the same formatting drain uses, kept so the byte bound can
    // be enforced without serialising the queue again.
    const auto bytes = juce::JSON::toString (eventVar, true).getNumBytesAsUTF8();
    // Serials grow by one per event, so the queue is always in serial order, which drain's removal
    // relies on.
    queue.push_back ({ eventVar, bytes, ++lastSerial });
    queuedBytes += bytes;

    // Oldest events go first until both bounds hold: the 2001st event pushes out the front one.
    // Because the test is >= maxBytes, a single event at or above maxBytes is dropped itself,
    // leaving the queue empty.
    while (! queue.empty() && (queue.size() > maxEvents || queuedBytes >= maxBytes))
    {
        // jmin keeps the unsigned total from wrapping below zero.
        queuedBytes -= juce::jmin (queuedBytes, queue.front().bytes);
        queue.pop_front();
    }

    // Only an explicit sharingOff keeps the worker from starting here; a choice never made does
    // not.
    if (! endpointSends || settings.share == Settings::sharingOff)
        return;
    // The worker sets workerLeaving under this lock and returns without taking it again, so
    // waiting while holding the lock cannot block it. The thread must have fully finished before
    // startThread can run it again.
    if (workerLeaving)
    {
        // It has sent its last batch and is returning; a new one is started for this event.
        waitForThreadToExit (-1);
        workerLeaving = false;
    }
    if (! isThreadRunning())
        startThread (juce::Thread::Priority::background);
}

void Service::Impl::crumb (const juce::String& step)
{
    if (! endpointRecords)
        return;
    const juce::ScopedLock sl (lock);
    // Only an immediate repeat is skipped: "view:a", "view:a" keeps one entry, but "a", "b", "a"
    // keeps three.
    if (! crumbs.isEmpty() && crumbs[crumbs.size() - 1] == step)
        return;
    crumbs.add (step);
    // Trims from the front, keeping the latest 40 steps.
    while (crumbs.size() > maxCrumbs)
        crumbs.remove (0);
}

void Service::Impl::drain()
{
    // A build without a key or host, and a recorder, never open a connection.
    if (! endpointSends)
        return;
    // Checked on every drain, so switching sharing off stops sending at the next wake while the
    // queue is kept.
    if (store::settings().share == Settings::sharingOff)
        return;

    // Copies up to batchSize events from the front under the lock, then releases it, so captures
    // are not held up by the network request.
    juce::Array<juce::var> batch;
    std::uint64_t lastSent = 0;
    {
        const juce::ScopedLock sl (lock);
        for (const auto& q : queue)
        {
            if (batch.size() == batchSize)
                break;
            batch.add (q.event);
            lastSent = q.serial;
        }
    }
    if (batch.isEmpty())
        return;

    auto* body = new juce::DynamicObject();
    const juce::var bodyVar (body);
    body->setProperty ("api_key", apiKey);
    body->setProperty ("batch", batch);

    const auto status = post (juce::JSON::toString (bodyVar, true));
    // Statuses 200 to 499 remove the batch, so a 400 is dropped rather than retried. No answer
    // (0), 1xx, 3xx and 5xx leave it queued, e.g. a 503.
    if (status < 200 || status > 499)
        return; // kept for the next attempt

    // Removed by serial rather than by count: while the request ran, the queue bounds may
    // already have dropped some of the sent events, and a count would then take unsent ones.
    const juce::ScopedLock sl (lock);
    // Say serials 5 to 54 were sent, and the bounds dropped 5 to 10 meanwhile. The front is now
    // 11, and the loop pops through 54, leaving 55 onward.
    while (! queue.empty() && queue.front().serial <= lastSent)
    {
        queuedBytes -= juce::jmin (queuedBytes, queue.front().bytes);
        queue.pop_front();
    }
}

int Service::Impl::post (const juce::String& body)
{
    // host had its trailing slashes trimmed in the constructor, so joining adds exactly one slash.
    juce::WebInputStream stream (juce::URL (host + "/batch/").withPOSTData (body), false);
    stream.withExtraHeaders ("Content-Type: application/json\r\n").withConnectionTimeout (timeoutMs);

    // Only the worker registers its request; a drain called from another thread makes a request
    // stopWorker cannot cancel.
    const bool onWorker = juce::Thread::getCurrentThread() == static_cast<juce::Thread*> (this);
    if (onWorker)
    {
        const juce::ScopedLock sl (requestLock);
        // The exit flag is checked under requestLock. If stopWorker ran first, no connection is
        // made; if it runs later, it finds workerRequest and cancels it.
        if (threadShouldExit())
            return 0;
        workerRequest = &stream;
    }

    int status = 0;
    if (stream.connect (nullptr))
    {
        // The body is read and discarded so the status is known; jmax keeps the result at 0 or
        // above.
        stream.readEntireStreamAsString();
        status = juce::jmax (0, stream.getStatusCode());
    }

    if (onWorker)
    {
        const juce::ScopedLock sl (requestLock);
        // Cleared before the stream leaves scope, so stopWorker never cancels a destroyed stream.
        workerRequest = nullptr;
    }
    return status;
}

void Service::Impl::run()
{
    while (! threadShouldExit())
    {
        // Read before the drain: a session that ends during it gets one more.
        const bool last = finishing.exchange (false);
        drain();
        if (last)
        {
            const juce::ScopedLock sl (lock);
            // A session that started again, or a finish requested during the drain, keeps the
            // worker running.
            if (! sessionActive && ! finishing)
            {
                // Set under the lock just before returning, so a capture that finds it waits for
                // the exit and starts the thread anew.
                workerLeaving = true;
                return;
            }
        }
        // wait returns early on notify from endSession or stopWorker.
        wait (sendIntervalMs);
    }
}

void Service::Impl::stopWorker()
{
    // The flag is set before notify, so the woken worker sees it and leaves its loop.
    signalThreadShouldExit();
    notify();
    // Cancelled rather than the thread being killed, which could leave the network library's
    // locks held. The request then ends within about a second.
    const juce::ScopedLock sl (requestLock);
    if (workerRequest != nullptr)
        workerRequest->cancel();
}

//==============================================================================
juce::Array<juce::var> Service::Impl::pendingEvents() const
{
    // Each accessor copies under the lock, giving a consistent view while the worker may be
    // removing events.
    const juce::ScopedLock sl (lock);
    juce::Array<juce::var> events;
    for (const auto& q : queue)
        events.add (q.event);
    return events;
}

size_t Service::Impl::pendingBytes() const
{
    const juce::ScopedLock sl (lock);
    return queuedBytes;
}

juce::StringArray Service::Impl::recentCrumbs() const
{
    const juce::ScopedLock sl (lock);
    return crumbs;
}

juce::String Service::Impl::currentSessionId() const
{
    const juce::ScopedLock sl (lock);
    return sessionId;
}

bool Service::Impl::isSessionActive() const
{
    const juce::ScopedLock sl (lock);
    return sessionActive;
}
} // namespace kw::kit::telemetry
