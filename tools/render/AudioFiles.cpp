#include "AudioFiles.h"

juce::String readAudioFile (const juce::File& file, LoadedAudio& result)
{
    if (! file.existsAsFile())
        return file.getFullPathName() + ": no such file";

    juce::AudioFormatManager formats;
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new juce::FlacAudioFormat(), false);

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return file.getFullPathName() + ": not a WAV, AIFF or FLAC file";
    if (reader->lengthInSamples > std::numeric_limits<int>::max())
        return file.getFullPathName() + ": too long";

    const int length = (int) reader->lengthInSamples;
    result.sampleRate = reader->sampleRate;
    result.samples.setSize ((int) reader->numChannels, length);
    if (! reader->read (&result.samples, 0, length, 0, true, true))
        return file.getFullPathName() + ": could not be read";
    return {};
}

juce::String writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bits)
{
    juce::TemporaryFile temp (file);
    {
        auto stream = temp.getFile().createOutputStream();
        if (stream == nullptr)
            return file.getFullPathName() + ": cannot write here";

        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
            stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), bits, {}, 0));
        if (writer == nullptr)
            return file.getFullPathName() + ": cannot write this format";
        stream.release(); // the writer owns the stream now

        if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
            return file.getFullPathName() + ": write failed";
    }
    if (! temp.overwriteTargetFileWithTemporary())
        return file.getFullPathName() + ": could not replace the file";
    return {};
}
