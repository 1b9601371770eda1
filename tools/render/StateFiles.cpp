/*
 * Reads and writes the processor's host state blob as a file, so a render can start from a saved
 * session and leave one behind.
 */
#include "StateFiles.h"

namespace
{
// The blob wraps XML; getXmlFromBinary is the framework's own reader of it.
struct BlobReader : juce::AudioProcessor
{
    static std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& blob)
    {
        return getXmlFromBinary (blob.getData(), (int) blob.getSize());
    }
};
} // namespace

juce::String restoreStateFile (juce::AudioProcessor& processor, const juce::File& file)
{
    juce::MemoryBlock blob;
    if (! file.existsAsFile() || ! file.loadFileAsData (blob))
        return file.getFullPathName() + ": no such file";
    const auto xml = BlobReader::xmlOf (blob);
    // The tag is checked before setStateInformation sees the blob, so a file of another kind is
    // refused without touching the processor.
    if (xml == nullptr || ! xml->hasTagName ("KNURL"))
        return file.getFullPathName() + ": not a KNURL state";
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    return {};
}

juce::String saveStateFile (juce::AudioProcessor& processor, const juce::File& file)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    // The blob is written to a temporary file beside the target and replaces the target only once
    // it is fully written.
    juce::TemporaryFile temp (file);
    if (! temp.getFile().replaceWithData (blob.getData(), blob.getSize()) || ! temp.overwriteTargetFileWithTemporary())
        return file.getFullPathName() + ": cannot write the state";
    return {};
}
