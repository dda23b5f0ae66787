// VEK.so as the dynamic linker sees it: what it exports, and that a host can unload it again.
#include "host/DynamicSymbols.h"

#include "pluginterfaces/vst2.x/aeffectx.h"

#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <exception>

namespace
{
const char* const modulePath = VEK_PLUGIN_PATH;

/** The symbol as nm would sum it up: binding, kind and name. */
std::string describe (const DynamicSymbol& symbol)
{
    const auto binding = symbol.binding == STB_GLOBAL       ? "global"
                       : symbol.binding == STB_WEAK         ? "weak"
                       : symbol.binding == STB_GNU_UNIQUE   ? "unique"
                       : symbol.binding == STB_LOCAL        ? "local"
                                                            : "other binding";
    const auto kind = symbol.type == STT_FUNC ? "function" : symbol.type == STT_OBJECT ? "object" : "other";
    return std::string (binding) + " " + kind + " " + symbol.name;
}

std::vector<std::string> definedSymbols (const std::string& path)
{
    std::vector<std::string> defined;

    for (const auto& symbol : readDynamicSymbols (path))
        if (symbol.defined)
            defined.push_back (describe (symbol));

    std::sort (defined.begin(), defined.end());
    return defined;
}

VstIntPtr VSTCALLBACK minimalHost (AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? kVstVersion : 0;
}
} // namespace

TEST (ModuleSymbols, OnlyTheTwoEntryPointsAreDefined)
{
    EXPECT_EQ (definedSymbols (modulePath),
               (std::vector<std::string> { "global function VSTPluginMain", "global function main" }));
}

// The C++ runtime defines weak and unique symbols, so a reader that missed either shows here.
TEST (ModuleSymbols, ReaderSeesWeakAndUniqueSymbols)
{
    Dl_info runtime {};
    ASSERT_NE (dladdr (reinterpret_cast<void*> (&std::terminate), &runtime), 0);
    ASSERT_NE (std::string (runtime.dli_fname).find ("libstdc++"), std::string::npos) << runtime.dli_fname;

    const auto symbols = definedSymbols (runtime.dli_fname);
    const auto count = [&symbols] (const std::string& binding)
    {
        return std::count_if (symbols.begin(), symbols.end(),
                              [&binding] (const std::string& s) { return s.rfind (binding + " ", 0) == 0; });
    };

    EXPECT_GT (count ("weak"), 0);
    EXPECT_GT (count ("unique"), 0);
    EXPECT_GT (count ("global"), 0);
}

// Loaded, one instance created and closed, unloaded: then the module is gone from the process.
TEST (ModuleLifetime, HostCanUnloadItAfterAnInstanceHasComeAndGone)
{
    if (auto* earlier = dlopen (modulePath, RTLD_NOW | RTLD_NOLOAD))
    {
        dlclose (earlier);
        FAIL() << "VEK.so was loaded before the test started";
    }

    auto* handle = dlopen (modulePath, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (handle, nullptr) << dlerror();

    using EntryPoint = AEffect* (*) (audioMasterCallback);
    const auto entryPoint = reinterpret_cast<EntryPoint> (dlsym (handle, "VSTPluginMain"));
    ASSERT_NE (entryPoint, nullptr);

    auto* effect = entryPoint (minimalHost);
    ASSERT_NE (effect, nullptr);
    ASSERT_EQ (effect->magic, kEffectMagic);
    effect->dispatcher (effect, effOpen, 0, 0, nullptr, 0.0f);
    effect->dispatcher (effect, effClose, 0, 0, nullptr, 0.0f);

    ASSERT_EQ (dlclose (handle), 0) << dlerror();

    auto* stillLoaded = dlopen (modulePath, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ (stillLoaded, nullptr) << "dlclose left VEK.so in the process";

    if (stillLoaded != nullptr)
        dlclose (stillLoaded);
}
