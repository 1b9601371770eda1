// A user preset file as any program or person may have left it: every input becomes
// user-presets.xml in a temporary HOME and is loaded; what the store then holds must obey
// the store's rules, and must survive being written and read back.

#include "FuzzSupport.h"
#include "Invariants.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    knurl::fuzz::useTemporaryHome();
    KNURL_FUZZ_CHECK (knurl::UserPresets::file().getParentDirectory().createDirectory(), "");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    KNURL_FUZZ_CHECK (knurl::UserPresets::file().replaceWithData (data, size), "");
    const auto problem = knurl::fuzz::storeFileProblem();
    KNURL_FUZZ_CHECK (problem.isEmpty(), problem.toStdString());
    return 0;
}
