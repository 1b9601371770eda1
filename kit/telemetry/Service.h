#pragma once

#include "Context.h"
#include "PrivacyStore.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <utility>

namespace kw::kit::telemetry
{
/** Where usage events go and how often. */
struct Endpoint
{
    juce::String apiKey; // the analytics project key; without one nothing is recorded or sent
    juce::String host;   // base URL of the capture service; "/batch/" is appended
    int sendIntervalMs = 30000;
    int timeoutMs = 10000;
    bool recordOnly = false; // events are kept in memory for a test to read, never sent

    /** The key and host this build was configured with; both empty unless the build set them. */
    static Endpoint fromBuild();
    /** Keeps events in memory and never sends them, whatever the build: for the tests, which
        read what the editor reports. */
    static Endpoint recorder();

    bool sends() const { return ! recordOnly && apiKey.isNotEmpty() && host.isNotEmpty(); }
    bool records() const { return recordOnly || sends(); }
};

/** The tenth of a control's range that v lies in, as "40-50%"; "0-10%" for an empty range. */
juce::String valueBand (double v, double lo, double hi);

/**
    Anonymous usage events: built and queued on the caller's thread, sent in batches by the
    "kw-telemetry" worker, never while the user has switched sharing off.
*/
class Service
{
public:
    class Impl;

    explicit Service (const Endpoint& endpoint = Endpoint::fromBuild());
    ~Service();

    /** The one service of the process, configured from the build unless configureShared
        chose otherwise. */
    static Service& shared();
    /** Chooses the endpoint of the shared service, before anything uses it: the tools and the
        tests never send usage events, whatever the build. False when it is too late. */
    static bool configureShared (const Endpoint&);

    /** Takes the context and starts a session unless one is running. */
    void startSession (const Context&);
    /** Ends the running session: records its end and has the worker send once more and stop.
        Returns at once, whatever the network does. */
    void endSession();

    void viewOpened (const juce::String& view);
    void featureUsed (const juce::String& feature, const juce::String& choice);
    void presetLoaded (const juce::String& bank, bool isFactory);

    /** For the events the editor builds itself (sessions, knob use, tabs). */
    Impl& impl() noexcept { return *pimpl; }

private:
    std::unique_ptr<Impl> pimpl;

    JUCE_DECLARE_NON_COPYABLE (Service)
};

class Service::Impl : private juce::Thread
{
public:
    using Property = std::pair<juce::Identifier, juce::var>;

    static constexpr size_t maxEvents = 2000;
    static constexpr size_t maxBytes = 1000001;
    static constexpr int batchSize = 50;
    static constexpr int maxCrumbs = 40;

    explicit Impl (const Endpoint&);
    ~Impl() override;

    void startSession (const Context&);
    void endSession();

    /** Queues one event; its own properties follow the common ones in the order given. */
    void capture (const juce::String& name, std::initializer_list<Property> properties = {});
    /** Records a navigation step unless it repeats the last one. */
    void crumb (const juce::String& step);
    /** Sends at most one batch from the front of the queue. Blocks for the request. */
    void drain();
    /** The worker loop: a drain every sendIntervalMs, and one more before it stops at a session's end. */
    void run() override;

    juce::Array<juce::var> pendingEvents() const;
    size_t pendingBytes() const;
    juce::StringArray recentCrumbs() const;
    juce::String currentSessionId() const;
    bool isSessionActive() const;
    bool isWorkerRunning() const { return isThreadRunning(); }
    bool sends() const { return endpointSends; }

private:
    struct Queued
    {
        juce::var event;
        size_t bytes;
        std::uint64_t serial;
    };

    /** The HTTP status of the answer, or 0 when there was none. */
    int post (const juce::String& body);
    /** Asks the worker to stop at once, cancelling a request in flight: the service is going. */
    void stopWorker();

    const juce::String apiKey, host;
    const int sendIntervalMs, timeoutMs;
    const bool endpointSends, endpointRecords;
    std::atomic<bool> finishing { false }; // the session ended: one more drain, then the worker stops
    bool workerLeaving = false;            // under lock: the worker has decided to stop

    mutable juce::CriticalSection lock; // recursive, priority-inheriting
    juce::String product, productVersion, pluginFormat, hostName, hostVersion, osVersion, cpuArch;
    double sampleRate = 0.0;
    int bufferSize = 0;
    juce::String sessionId;
    bool sessionActive = false;
    juce::StringArray crumbs;
    std::deque<Queued> queue;
    size_t queuedBytes = 0;
    std::uint64_t lastSerial = 0;

    juce::CriticalSection requestLock;
    juce::WebInputStream* workerRequest = nullptr; // the worker's request in flight, under requestLock
};
} // namespace kw::kit::telemetry
