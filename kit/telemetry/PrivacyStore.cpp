/*
 * Keeps the user's privacy choice, install id and disclosure flag in a JSON file in the user
 * application-data folder, plus a process-wide cache of them behind one mutex. readOrCreate
 * tolerates a missing or malformed file and generates and stores an install id when none is found.
 * write replaces the file through a temporary file. The public accessors lock the cache, fill it
 * on first use and return copies; toggleSharing and markDisclosureSeen change the cached value and
 * write it before returning.
 */
#include "PrivacyStore.h"

#include <mutex>
#include <optional>

namespace kw::kit::telemetry::store
{
namespace
{
    // settings stays empty until first needed; settingsLock guards it and the file reads and
    // writes made through the accessors.
    struct Cache
    {
        std::mutex settingsLock;
        std::optional<Settings> settings;
    };

    // A function-local static, constructed once on first call with thread-safe initialisation.
    Cache& cache()
    {
        static Cache instance;
        return instance;
    }

    /** Must be called with settingsLock held. */
    Settings& filledCache (Cache& c)
    {
        // On first use the file is read, and possibly written, while the caller still holds
        // settingsLock.
        if (! c.settings.has_value())
            c.settings = readOrCreate();
        return *c.settings;
    }

    juce::String newInstallId()
    {
        // Dashes removed and lower-cased, leaving the 32 hex digits Settings describes.
        return juce::Uuid().toDashedString().removeCharacters ("-").toLowerCase();
    }

    // A number such as 42 becomes "42". An empty result makes readOrCreate generate and store a
    // fresh id.
    juce::String idFrom (const juce::var& value)
    {
        // Anything but a string or a number would turn into a text that changes on every run.
        if (value.isString() || value.isInt() || value.isInt64() || value.isDouble())
            return value.toString();
        return {};
    }
} // namespace

juce::File settingsFile()
{
#if JUCE_MAC
    // On macOS the folder sits one level deeper, under Application Support.
    const char* folder = "Application Support/Holmvane/telemetry";
#else
    const char* folder = "Holmvane/telemetry";
#endif
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile (folder)
        .getChildFile ("privacy.json");
}

Settings readOrCreate()
{
    Settings s;
    // A missing file loads as an empty string, which parses to a non-object, so every default
    // below applies.
    const auto json = juce::JSON::parse (settingsFile().loadFileAsString());

    if (json.isObject())
    {
        const auto share = json.getProperty ("shareUsageData", {});
        // Only a real boolean counts. Any other value leaves share at neverChosen.
        if (share.isBool())
            s.share = (bool) share ? Settings::sharingOn : Settings::sharingOff;
        s.installId = idFrom (json.getProperty ("installID", {}));
        // A missing property casts to 0.
        s.disclosureSeen = (int) json.getProperty ("disclosureSeen", 0);
    }

    // The new id is written at once so that the next read of the file finds the same id.
    if (s.installId.isEmpty())
    {
        s.installId = newInstallId();
        write (s);
    }
    return s;
}

bool write (const Settings& s)
{
    auto* object = new juce::DynamicObject();
    const juce::var root (object);
    // neverChosen is stored by leaving the key out, which reads back as neverChosen.
    if (s.share != Settings::neverChosen)
        object->setProperty ("shareUsageData", s.share == Settings::sharingOn);
    object->setProperty ("installID", s.installId);
    object->setProperty ("disclosureSeen", s.disclosureSeen);

    const auto target = settingsFile();
    if (target.getParentDirectory().createDirectory().failed())
        return false;

    // The temporary file sits beside the target, which is replaced only after the whole text is
    // written, so a failed write leaves the old file in place.
    juce::TemporaryFile temp (target);
    {
        juce::FileOutputStream out (temp.getFile());
        if (! out.openedOk() || ! out.writeText (juce::JSON::toString (root), false, false, nullptr))
            return false;
        // Flushing before checking the status catches errors that only show when buffered text
        // reaches the disk.
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temp.overwriteTargetFileWithTemporary();
}

Settings settings()
{
    auto& c = cache();
    const std::lock_guard<std::mutex> lock (c.settingsLock);
    return filledCache (c);
}

Settings toggleSharing()
{
    auto& c = cache();
    const std::lock_guard<std::mutex> lock (c.settingsLock);
    auto& s = filledCache (c);
    // Only sharingOff turns sharing on. Both sharingOn and neverChosen become sharingOff.
    s.share = s.share == Settings::sharingOff ? Settings::sharingOn : Settings::sharingOff;
    write (s);
    return s;
}

Settings markDisclosureSeen()
{
    auto& c = cache();
    const std::lock_guard<std::mutex> lock (c.settingsLock);
    auto& s = filledCache (c);
    s.disclosureSeen = 1;
    write (s);
    return s;
}

Settings reload()
{
    auto& c = cache();
    const std::lock_guard<std::mutex> lock (c.settingsLock);
    // The cache is replaced even when it already held settings.
    c.settings = readOrCreate();
    return *c.settings;
}
} // namespace kw::kit::telemetry::store
