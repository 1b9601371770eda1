# The plug-in formats and the standalone app: thin wrappers around knurl_core.
set(KNURL_LV2_URI "https://holmvane.com/plugins/knurl")
juce_add_plugin(KNURL
    PRODUCT_NAME "KNURL"
    COMPANY_NAME "Holmvane"
    BUNDLE_ID "com.holmvane.knurl"
    PLUGIN_MANUFACTURER_CODE Hlmv
    PLUGIN_CODE Knrl
    FORMATS VST3 LV2 Standalone
    LV2URI "${KNURL_LV2_URI}"
    IS_SYNTH FALSE
    NEEDS_CURL TRUE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    COPY_PLUGIN_AFTER_BUILD FALSE
    VST3_CATEGORIES Fx Dynamics
    DESCRIPTION "Drum transient shaper")

# Debian's JUCE 7.0.5 ignores LV2URI; without this define no LV2 host can load the bundle.
target_compile_definitions(KNURL PUBLIC JucePlugin_LV2URI="${KNURL_LV2_URI}")
target_link_libraries(KNURL PRIVATE knurl_core)
