# knurl_core: every JUCE module the product, the tests and the tools use, plus the
# product code, compiled exactly once. The plug-in formats, the tests, the
# renderer and the benchmarks all link this one library.

pkg_check_modules(FLAC REQUIRED IMPORTED_TARGET flac)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)

add_library(knurl_core STATIC
    Source/Parameters.cpp
    Source/ValueText.cpp
    Source/PluginProcessor.cpp
    Source/SignalChain.cpp
    Source/dsp/AutoGain.cpp
    Source/PluginEditor.cpp)

target_link_libraries(knurl_core
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_gui_extra
    PUBLIC
        kwcore
        PkgConfig::FLAC PkgConfig::PNG PkgConfig::JPEG PkgConfig::ZLIB
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

target_compile_definitions(knurl_core
    PUBLIC
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_VST3_CAN_REPLACE_VST2=0
        # The hosting tests pump the message loop to receive a plug-in's latency change.
        JUCE_MODAL_LOOPS_PERMITTED=1
        # Debian ships JUCE without its bundled codecs: use the system libraries.
        JUCE_USE_FLAC=1
        JUCE_INCLUDE_FLAC_CODE=0
        JUCE_USE_OGGVORBIS=0
        JUCE_INCLUDE_PNGLIB_CODE=0
        JUCE_INCLUDE_JPEGLIB_CODE=0
        JUCE_INCLUDE_ZLIB_CODE=0
        # The tests load the built VST3 and LV2 through JUCE's own hosting.
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_LV2=1
        JUCE_ALSA=1
        JUCE_JACK=0
    INTERFACE
        $<TARGET_PROPERTY:knurl_core,COMPILE_DEFINITIONS>)

target_include_directories(knurl_core
    PUBLIC ${PROJECT_SOURCE_DIR}/Source ${PROJECT_SOURCE_DIR}
    INTERFACE $<TARGET_PROPERTY:knurl_core,INCLUDE_DIRECTORIES>)

# GCC 12 misreads JUCE's ListenerList iterator bookkeeping as a dangling pointer.
target_compile_options(knurl_core PRIVATE -Wno-dangling-pointer)

set_target_properties(knurl_core PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)
