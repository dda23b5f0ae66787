// The entry point hosts call: JUCE's VST 2 wrapper builds the effect, and VEK stands in front
// of two of the wrapper's functions: every value the host sets passes a check first, and a
// window that the host closes, itself or with its instance, is closed fully.
#include "processor/ModalComponents.h"

#include <atomic>
#include <cmath>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

namespace Vst2
{
#include "pluginterfaces/vst2.x/aeffect.h"
}

// JUCE's own entry point, renamed in its translation unit (processor/CMakeLists.txt).
extern "C" Vst2::AEffect* juceVSTPluginMain (Vst2::audioMasterCallback audioMaster);

namespace
{
/** The wrapper's functions that VEK stands in front of: the same for every instance, so each
    new instance stores the same values again. */
struct WrapperFunctions
{
    std::atomic<Vst2::AEffectDispatcherProc> dispatcher { nullptr };
    std::atomic<Vst2::AEffectSetParameterProc> setParameter { nullptr };
};

WrapperFunctions wrapper;

/** The instances whose window is open, as the host opened and closed it through the
    dispatcher, each with the thread that opened it. Only effEditOpen, effEditClose and effClose
    come here: all of them calls of the host's GUI thread (effClose possibly of another, once for
    each instance), never of the audio thread, whose opcodes pass by without touching this. */
class OpenWindows
{
public:
    /** Notes the window as opened on the calling thread, or as closed. */
    void set (const Vst2::AEffect* effect, bool open)
    {
        const std::lock_guard<std::mutex> lock (mutex);

        if (open)
            openers[effect] = std::this_thread::get_id();
        else
            openers.erase (effect);
    }

    /** Forgets the instance's window; the thread that opened it, when it was open. */
    std::optional<std::thread::id> take (const Vst2::AEffect* effect)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        const auto found = openers.find (effect);

        if (found == openers.end())
            return std::nullopt;

        const auto opener = found->second;
        openers.erase (found);
        return opener;
    }

private:
    std::mutex mutex;
    std::unordered_map<const Vst2::AEffect*, std::thread::id> openers;
};

OpenWindows openWindows;

/** The wrapper's effEditClose on an open window, until the window is gone. While a modal
    component is up, effEditClose only dismisses it and leaves the window to be deleted later,
    from within effClose or by the wrapper's timer, neither of which holds the host-driven
    event loop. Each close dismisses one, so after one close for each modal component up the
    next deletes the window. */
Vst2::VstIntPtr closeWindowFully (Vst2::AEffect* effect, Vst2::AEffectDispatcherProc dispatch)
{
    for (auto modalComponents = countModalComponents(); modalComponents > 0; --modalComponents)
        dispatch (effect, Vst2::effEditClose, 0, 0, nullptr, 0.0f);

    return dispatch (effect, Vst2::effEditClose, 0, 0, nullptr, 0.0f);
}

/** Every opcode goes on to the wrapper as it came, and the wrapper's answer goes back; a
    window that the host closes is closed fully.
    effClose with the window open has the window closed first, as effEditClose would: the
    wrapper would otherwise delete the window from within effClose without holding its
    host-driven event loop, so its own message thread starts again while the window's native
    peer still exists, and that thread's repaint timer reads the peer as it is freed. That only
    on the thread that opened the window, JUCE's message thread while the window is open: on
    another, effEditClose would delete the window there with nothing locked, whereas the
    wrapper's own path deletes it under the message manager's lock. */
Vst2::VstIntPtr VSTCALLBACK dispatchClosingWindowsFully (Vst2::AEffect* effect, Vst2::VstInt32 opcode,
                                                         Vst2::VstInt32 index, Vst2::VstIntPtr value, void* ptr,
                                                         float opt)
{
    const auto dispatch = wrapper.dispatcher.load();

    switch (opcode)
    {
        case Vst2::effEditOpen:
        {
            // The wrapper closes a window still open before it opens the new one; when no
            // window opens, none is open afterwards.
            const auto result = dispatch (effect, opcode, index, value, ptr, opt);
            openWindows.set (effect, result != 0);
            return result;
        }

        case Vst2::effEditClose:
            if (openWindows.take (effect).has_value())
                return closeWindowFully (effect, dispatch);

            return dispatch (effect, opcode, index, value, ptr, opt);

        case Vst2::effClose:
            if (openWindows.take (effect) == std::this_thread::get_id())
                closeWindowFully (effect, dispatch);

            return dispatch (effect, opcode, index, value, ptr, opt);

        default:
            return dispatch (effect, opcode, index, value, ptr, opt);
    }
}

/** A non-finite value is ignored and the parameter keeps its value. The wrapper would store
    it, and pass it to the parameter's listeners as it came, a slider of an open window among
    them; that slider then never settles. */
void VSTCALLBACK setFiniteParameter (Vst2::AEffect* effect, Vst2::VstInt32 index, float value)
{
    if (std::isfinite (value))
        wrapper.setParameter.load() (effect, index, value);
}
} // namespace

extern "C" __attribute__ ((visibility ("default")))
Vst2::AEffect* VSTPluginMain (Vst2::audioMasterCallback audioMaster)
{
    auto* effect = juceVSTPluginMain (audioMaster);

    if (effect != nullptr)
    {
        wrapper.dispatcher = effect->dispatcher;
        wrapper.setParameter = effect->setParameter;
        effect->dispatcher = dispatchClosingWindowsFully;
        effect->setParameter = setFiniteParameter;
    }

    return effect;
}
