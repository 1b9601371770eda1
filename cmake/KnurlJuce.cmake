# knurl_juce: the JUCE modules that the plug-in, the tests, the tools and the benchmarks use,
# compiled exactly once. knurl_juce_options: the one place for JUCE's options, headers and
# definitions, which every target that includes JUCE links instead of the modules themselves.

pkg_check_modules(FLAC REQUIRED IMPORTED_TARGET flac)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)

# The modules' sources come with the module targets.
add_library(knurl_juce STATIC)
target_link_libraries(knurl_juce
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_gui_extra
    PUBLIC
        PkgConfig::FLAC PkgConfig::PNG PkgConfig::JPEG PkgConfig::ZLIB PkgConfig::CURL
        juce::juce_recommended_config_flags)

# The options every build of the product shares (the fuzzing build too).
set(KNURL_JUCE_DEFINITIONS
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_WEB_BROWSER=0
    # Usage events go out through juce::URL over HTTPS.
    JUCE_USE_CURL=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_VST3_CAN_REPLACE_VST2=0
    # The hosting tests pump the message loop to receive a plug-in's latency change.
    JUCE_MODAL_LOOPS_PERMITTED=1
    # Debian ships JUCE without its bundled codecs: use the system libraries.
    JUCE_INCLUDE_PNGLIB_CODE=0
    JUCE_INCLUDE_JPEGLIB_CODE=0
    JUCE_INCLUDE_ZLIB_CODE=0)
target_compile_definitions(knurl_juce
    PUBLIC
        ${KNURL_JUCE_DEFINITIONS}
        JUCE_USE_FLAC=1
        JUCE_INCLUDE_FLAC_CODE=0
        JUCE_USE_OGGVORBIS=0
        # The tests load the built VST3 and LV2 through JUCE's own hosting.
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_LV2=1
        JUCE_ALSA=1
        JUCE_JACK=0)
set_target_properties(knurl_juce PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)

# The modules' headers and definitions as knurl_juce sees them (its own and those its
# module targets bring), without their sources.
add_library(knurl_juce_options INTERFACE)
target_include_directories(knurl_juce_options INTERFACE $<TARGET_PROPERTY:knurl_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(knurl_juce_options INTERFACE $<TARGET_PROPERTY:knurl_juce,COMPILE_DEFINITIONS>)
target_link_libraries(knurl_juce_options INTERFACE
    juce::juce_recommended_config_flags
    juce::juce_recommended_warning_flags)
# GCC 12 misreads JUCE's ListenerList iterator bookkeeping as a dangling pointer.
target_compile_options(knurl_juce_options INTERFACE $<$<CXX_COMPILER_ID:GNU>:-Wno-dangling-pointer>)

# Every product library: position-independent (the plug-ins are shared objects), symbols
# hidden, includes from Source/ ("chain/SignalChain.h") and the project root ("kwcore/...").
function(knurl_library name)
    add_library(${name} STATIC ${ARGN})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/Source ${PROJECT_SOURCE_DIR})
    set_target_properties(${name} PROPERTIES
        POSITION_INDEPENDENT_CODE TRUE
        VISIBILITY_INLINES_HIDDEN TRUE
        CXX_VISIBILITY_PRESET hidden)
endfunction()
