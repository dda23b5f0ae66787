// VEK.so as the dynamic linker sees it: what it exports, and that a host can unload it again.
#include "editor/WindowManagerAtoms.h"
#include "host/DynamicSymbols.h"
#include "host/HostEventList.h"
#include "host/HostTestSupport.h"
#include "host/HostWindow.h"

#include "pluginterfaces/vst2.x/aeffectx.h"

#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <thread>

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

/** A host whose transport plays at 120 BPM from sample 0, counting the note-ons it receives. */
struct PlayingHost
{
    static inline VstTimeInfo time {};
    static inline int noteOns = 0;

    static VstIntPtr VSTCALLBACK callback (AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float)
    {
        switch (opcode)
        {
            case audioMasterVersion:    return kVstVersion;
            case audioMasterGetTime:    return reinterpret_cast<VstIntPtr> (&time);
            case audioMasterProcessEvents:
                for (const auto& event : HostEventList::toMessages (*static_cast<const VstEvents*> (ptr)))
                    noteOns += (event.bytes.size() == 3 && (event.bytes[0] & 0xf0) == 0x90) ? 1 : 0;
                return 1;
            default:                    return 0;
        }
    }

    static void play (AEffect& effect, int numSamples)
    {
        std::vector<float> left (static_cast<size_t> (numSamples)), right (left);
        float* channels[] = { left.data(), right.data() };
        time.flags = kVstTransportPlaying | kVstTempoValid | kVstPpqPosValid;
        time.sampleRate = 48000.0;
        time.tempo = 120.0;
        time.ppqPos = time.samplePos / 24000.0;
        effect.processReplacing (&effect, channels, channels, numSamples);
        time.samplePos += numSamples;
    }
};

/** The module, loaded by this test alone, and its entry point. */
struct LoadedModule
{
    void* handle = nullptr;
    AEffect* (*entryPoint) (audioMasterCallback) = nullptr;
};

LoadedModule loadModuleAfresh()
{
    if (auto* earlier = dlopen (modulePath, RTLD_NOW | RTLD_NOLOAD))
    {
        dlclose (earlier);
        ADD_FAILURE() << "VEK.so was loaded before the test started";
        return {};
    }

    LoadedModule module;
    module.handle = dlopen (modulePath, RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE (module.handle, nullptr) << dlerror();

    if (module.handle != nullptr)
        module.entryPoint = reinterpret_cast<decltype (module.entryPoint)> (dlsym (module.handle, "VSTPluginMain"));

    EXPECT_NE (module.entryPoint, nullptr);
    return module;
}

void expectUnloads (void* handle)
{
    ASSERT_EQ (dlclose (handle), 0) << dlerror();

    auto* stillLoaded = dlopen (modulePath, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ (stillLoaded, nullptr) << "dlclose left VEK.so in the process";

    if (stillLoaded != nullptr)
        dlclose (stillLoaded);
}
} // namespace

TEST (ModuleSymbols, OnlyTheTwoEntryPointsAreDefined)
{
    EXPECT_EQ (definedSymbols (modulePath),
               (std::vector<std::string> { "global function VSTPluginMain", "global function main" }));
}

// Hosts look for either name. Both must lead to VEK's own entry point, which guards what the
// host sends, and neither to JUCE's entry point behind it.
TEST (ModuleSymbols, MainAndVSTPluginMainAreOneEntryPoint)
{
    auto* handle = dlopen (modulePath, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (handle, nullptr) << dlerror();

    auto* const vstPluginMain = dlsym (handle, "VSTPluginMain");
    auto* const main = dlsym (handle, "main");
    EXPECT_NE (vstPluginMain, nullptr);
    EXPECT_EQ (main, vstPluginMain);

    dlclose (handle);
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

// A host unloads the module once its last instance has gone: an instance that has played must
// leave nothing behind that keeps the module in the process.
TEST (ModuleLifetime, HostCanUnloadItAfterAnInstanceHasPlayedAndGone)
{
    const auto module = loadModuleAfresh();
    ASSERT_NE (module.entryPoint, nullptr);

    auto* effect = module.entryPoint (PlayingHost::callback);
    ASSERT_NE (effect, nullptr);
    ASSERT_EQ (effect->magic, kEffectMagic);
    effect->dispatcher (effect, effOpen, 0, 0, nullptr, 0.0f);

    // A restored script that plays, then a new note duration: the host's own thread derives
    // the note-offs anew, and nothing it leaves behind on that thread may pin the module.
    effect->dispatcher (effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    effect->dispatcher (effect, effSetBlockSize, 0, 512, nullptr, 0.0f);
    effect->dispatcher (effect, effMainsChanged, 0, 1, nullptr, 0.0f);
    auto block = makeStateBlock ("<VEK vek_script=\"a uh / sch\"/>");
    effect->dispatcher (effect, effSetChunk, 0, static_cast<VstIntPtr> (block.size()), block.data(), 0.0f);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);

    while (PlayingHost::noteOns == 0 && std::chrono::steady_clock::now() < deadline)
    {
        PlayingHost::play (*effect, 512);
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    ASSERT_GT (PlayingHost::noteOns, 0) << "the restored script never played";

    effect->setParameter (effect, parameterIndex ("vek_phonem_duration_"), 0.5f);
    PlayingHost::play (*effect, 512);

    effect->dispatcher (effect, effMainsChanged, 0, 0, nullptr, 0.0f);
    effect->dispatcher (effect, effClose, 0, 0, nullptr, 0.0f);

    expectUnloads (module.handle);
}

// A host that shuts down closes its instances, some with their windows open, and then unloads
// the module: neither way of closing a window may leave anything behind that pins it.
TEST (ModuleLifetime, HostCanUnloadItAfterInstancesClosedWithTheirWindowClosedAndOpen)
{
    ASSERT_TRUE (windowManagerAtomsCreated()) << "the editor needs an X server";
    const auto module = loadModuleAfresh();
    ASSERT_NE (module.entryPoint, nullptr);

    {
        HostWindow window (720, 764);

        for (const auto closeWindowFirst : { true, false })
        {
            auto* effect = module.entryPoint (PlayingHost::callback);
            ASSERT_NE (effect, nullptr);
            effect->dispatcher (effect, effOpen, 0, 0, nullptr, 0.0f);
            ASSERT_NE (effect->dispatcher (effect, effEditOpen, 0, 0, reinterpret_cast<void*> (window.getId()), 0.0f), 0);
            HostWindow::sync();

            for (int i = 0; i < 5; ++i)
            {
                effect->dispatcher (effect, effEditIdle, 0, 0, nullptr, 0.0f);
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
            }

            if (closeWindowFirst)
                effect->dispatcher (effect, effEditClose, 0, 0, nullptr, 0.0f);

            effect->dispatcher (effect, effClose, 0, 0, nullptr, 0.0f);
        }
    }

    expectUnloads (module.handle);
}
