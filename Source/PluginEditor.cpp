#include "PluginEditor.h"

#include "PluginProcessor.h"

KnurlEditor::KnurlEditor (KnurlProcessor& p) : juce::AudioProcessorEditor (p) { setSize (560, 475); }

void KnurlEditor::paint (juce::Graphics& g) { g.fillAll (juce::Colours::black); }
