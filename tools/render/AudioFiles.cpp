/*
 * Opens audio files for block-by-block reading and writes WAV output through a temporary file
 * beside the target. AudioFileReader keeps its own read position, so successive readNext calls
 * walk the file from its start. WavFileWriter must be opened, fed with write in order, and
 * finished with commit, which is the only step that touches the target.
 */
#include "AudioFiles.h"

std::unique_ptr<AudioFileReader> AudioFileReader::open (const juce::File& file, juce::String& error)
{
    if (! file.existsAsFile())
    {
        error = file.getFullPathName() + ": no such file";
        return {};
    }

    juce::AudioFormatManager formats;
    // WAV is the default format; the manager picks whichever registered format can read the file.
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new juce::FlacAudioFormat(), false);

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
    {
        error = file.getFullPathName() + ": not a WAV, AIFF or FLAC file";
        return {};
    }
    return std::unique_ptr<AudioFileReader> (new AudioFileReader (std::move (reader)));
}

bool AudioFileReader::readNext (juce::AudioBuffer<float>& dest, int firstChannel, int count)
{
    // The reader fills the channels it has from a plain array of channel pointers.
    float* channels[2] { dest.getWritePointer (firstChannel), nullptr };
    // At most two destination channels are filled; a mono file leaves the second pointer null and
    // reads one channel.
    if (numChannels() > 1)
        channels[1] = dest.getWritePointer (firstChannel + 1);
    const bool ok = reader->read (channels, numChannels(), position, count);
    // The position advances by the requested count even when the read fails, so it stays in step
    // with the caller's block position.
    position += count;
    return ok;
}

WavFileWriter::WavFileWriter (const juce::File& t, int channels) : target (t), temp (t), numChannels (channels) {}

std::unique_ptr<WavFileWriter> WavFileWriter::open (const juce::File& target, double sampleRate, int numChannels, int bits,
                                                    juce::String& error)
{
    std::unique_ptr<WavFileWriter> result (new WavFileWriter (target, numChannels));
    auto stream = result->temp.getFile().createOutputStream();
    if (stream == nullptr)
    {
        error = target.getFullPathName() + ": cannot write here";
        return {};
    }

    // If no writer can be made, the stream is still owned by the unique_ptr and is freed on
    // return.
    result->writer.reset (juce::WavAudioFormat().createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, bits, {}, 0));
    if (result->writer == nullptr)
    {
        error = target.getFullPathName() + ": cannot write this format";
        return {};
    }
    stream.release(); // the writer owns the stream now
    return result;
}

bool WavFileWriter::write (const juce::AudioBuffer<float>& block, int from, int count)
{
    const float* channels[2] { block.getReadPointer (0, from), numChannels > 1 ? block.getReadPointer (1, from) : nullptr };
    return writer->writeFromFloatArrays (channels, numChannels, count);
}

juce::String WavFileWriter::commit()
{
    writer.reset(); // writes the header's final sizes and closes the file
    // This runs only after the writer is gone, so the file moved onto the target is complete.
    if (! temp.overwriteTargetFileWithTemporary())
        return target.getFullPathName() + ": could not replace the file";
    return {};
}
