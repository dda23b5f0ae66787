// The entry point hosts call: JUCE's VST 2 wrapper builds the effect, and every value the host
// sets through it passes a check first.
#include <atomic>
#include <cmath>

namespace Vst2
{
#include "pluginterfaces/vst2.x/aeffect.h"
}

// JUCE's own entry point, renamed in its translation unit (processor/CMakeLists.txt).
extern "C" Vst2::AEffect* juceVSTPluginMain (Vst2::audioMasterCallback audioMaster);

namespace
{
// The wrapper's setParameter: one function for every instance.
std::atomic<Vst2::AEffectSetParameterProc> wrapperSetParameter { nullptr };

/** A non-finite value is ignored and the parameter keeps its value. The wrapper would store
    it, and pass it to the parameter's listeners as it came, a slider of an open window among
    them; that slider then never settles. */
void VSTCALLBACK setFiniteParameter (Vst2::AEffect* effect, Vst2::VstInt32 index, float value)
{
    if (std::isfinite (value))
        wrapperSetParameter.load() (effect, index, value);
}
} // namespace

extern "C" __attribute__ ((visibility ("default")))
Vst2::AEffect* VSTPluginMain (Vst2::audioMasterCallback audioMaster)
{
    auto* effect = juceVSTPluginMain (audioMaster);

    if (effect != nullptr)
    {
        wrapperSetParameter = effect->setParameter;
        effect->setParameter = setFiniteParameter;
    }

    return effect;
}
