# knurl_core: every JUCE module the product, the tests and the tools use, plus the
# product code, compiled exactly once. The plug-in formats, the tests, the
# renderer and the benchmarks all link this one library.

pkg_check_modules(FLAC REQUIRED IMPORTED_TARGET flac)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)

add_library(knurl_core STATIC
    Source/Parameters.cpp
    Source/ValueText.cpp
    Source/PluginProcessor.cpp
    Source/SignalChain.cpp
    Source/dsp/AutoGain.cpp
    Source/audition/FrameworkThreads.cpp
    Source/FactoryPresets.cpp
    Source/UserPresets.cpp
    Source/XmlText.cpp
    Source/PluginEditor.cpp
    Source/Face.cpp
    Source/FacePaint.cpp
    Source/FacePointer.cpp
    Source/FaceCommands.cpp
    Source/Browser.cpp
    Source/BrowserPaint.cpp
    Source/PresetExchange.cpp
    Source/AboutBox.cpp
    Source/Theme.cpp)

# The typeface and the drawings, compiled in as KnurlBinary (KnurlBinary.h). The typeface is
# taken from Debian's fonts-inter package at build time and is not kept in the repository.
set(KNURL_FONT_FILE /usr/share/fonts/opentype/inter/Inter-Regular.otf CACHE FILEPATH "The Inter typeface to embed")
if(NOT EXISTS "${KNURL_FONT_FILE}")
    message(FATAL_ERROR "${KNURL_FONT_FILE} is missing: install the fonts-inter package (scripts/install-deps.sh)")
endif()
file(GLOB KNURL_DRAWINGS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/Resources/*.svg)
list(SORT KNURL_DRAWINGS)
juce_add_binary_data(knurl_binary HEADER_NAME KnurlBinary.h NAMESPACE KnurlBinary
    SOURCES ${KNURL_FONT_FILE} ${KNURL_DRAWINGS})
# JUCE's step reruns only when the list of files changes; an edited drawing must count too.
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_knurl_binary/JuceLibraryCode/BinaryData1.cpp
    APPEND DEPENDS ${KNURL_FONT_FILE} ${KNURL_DRAWINGS})
set_target_properties(knurl_binary PROPERTIES POSITION_INDEPENDENT_CODE TRUE)
target_link_libraries(knurl_core PRIVATE knurl_binary)

# The version the About box and the usage events show: the project's, which the plug-in formats
# report to hosts too. A header of its own, so a new version rebuilds only what shows it.
configure_file(Source/ProductVersion.h.in ${CMAKE_CURRENT_BINARY_DIR}/generated/ProductVersion.h @ONLY)
target_include_directories(knurl_core PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)

# The plug-in kit's objects (kit/CMakeLists.txt) go into the same archive.
target_sources(knurl_core PRIVATE $<TARGET_OBJECTS:kw_plugin_kit>)

target_link_libraries(knurl_core
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_gui_extra
    PUBLIC
        kwcore
        PkgConfig::FLAC PkgConfig::PNG PkgConfig::JPEG PkgConfig::ZLIB PkgConfig::CURL
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

target_compile_definitions(knurl_core
    PUBLIC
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
