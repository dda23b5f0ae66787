/*
 * Hosts one VST 2 effect record, using only its dispatcher, parameter and processReplacing entry
 * points. The constructor creates the instance and stores this object in resvd1, so the static
 * hostCallback can route the plug-in's calls to handleHostCall. After that it opens the instance
 * and announces the rate and block size. Those settings may only change while suspended, and
 * processBlock needs resume() first. During a block, the plug-in's outgoing MIDI builds up in
 * midiOut through the callback, and the transport advances after processReplacing.
 */
#include "host/HostedPlugin.h"

#include "host/HostEventList.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <stdexcept>

namespace
{
// Fills string buffers before a call so that the bytes the plug-in wrote can be counted.
constexpr char untouchedByte = '\x7f';
// Larger than any VST 2 string limit, so a plug-in that writes past its limit shows up in
// bytesWritten rather than overrunning the buffer.
constexpr std::size_t stringBufferSize = 512;

// What this host offers when the plug-in asks through audioMasterCanDo.
bool hostCanDo (const std::string& feature)
{
    // Matching is exact and case-sensitive; any other feature name is refused.
    for (const auto* offered : { "sendVstEvents", "sendVstMidiEvent", "sendVstTimeInfo",
                                 "receiveVstEvents", "receiveVstMidiEvent" })
        if (feature == offered)
            return true;

    return false;
}
} // namespace

HostedPlugin::HostedPlugin (const PluginLibrary& library, double initialSampleRate, int initialMaxBlockSize)
    : sampleRate (initialSampleRate),
      maxBlockSize (initialMaxBlockSize)
{
    effect = library.createEffect (&HostedPlugin::hostCallback);

    if (effect == nullptr)
        throw std::runtime_error (library.getPath() + " created no effect");

    // From here on the host callback reaches this instance.
    effect->resvd1 = reinterpret_cast<VstIntPtr> (this);
    // Sized before effOpen so that automation reported while opening is already counted. Each
    // counter is atomic because audioMasterAutomate may arrive from a thread other than the
    // test's.
    automationCounts = std::vector<std::atomic<int>> (static_cast<std::size_t> (effect->numParams));

    // effOpen comes first; the rate and block size follow while the instance is still suspended,
    // as the setters require.
    dispatch (effOpen);
    setSampleRate (sampleRate);
    setBlockSize (maxBlockSize);
}

HostedPlugin::~HostedPlugin()
{
    if (closesEditorFirst)
        closeEditor();

    // Suspending before effClose mirrors a host stopping playback before it deletes the instance.
    suspend();
    dispatch (effClose);   // the plug-in deletes itself and its effect record here
}

VstIntPtr HostedPlugin::dispatch (VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) const
{
    return effect->dispatcher (effect, opcode, index, value, ptr, opt);
}

//==============================================================================
void HostedPlugin::resume()
{
    // The flag makes repeated calls harmless: only a real change reaches the plug-in.
    if (! resumed)
        dispatch (effMainsChanged, 0, 1);

    resumed = true;
}

void HostedPlugin::suspend()
{
    if (resumed)
        dispatch (effMainsChanged, 0, 0);

    resumed = false;
}

void HostedPlugin::setSampleRate (double newSampleRate)
{
    if (resumed)
        throw std::logic_error ("sample rate changed while processing");

    sampleRate = newSampleRate;
    dispatch (effSetSampleRate, 0, 0, nullptr, static_cast<float> (sampleRate));
}

void HostedPlugin::setBlockSize (int newMaxBlockSize)
{
    if (resumed)
        throw std::logic_error ("block size changed while processing");

    maxBlockSize = newMaxBlockSize;
    dispatch (effSetBlockSize, 0, maxBlockSize);
    // Each call replaces the buffers with zeroed ones sized to the new block and the current
    // channel counts.
    allocateAudioBuffers();
}

void HostedPlugin::allocateAudioBuffers()
{
    const auto blockSize = static_cast<std::size_t> (maxBlockSize);
    audioInputs.assign (static_cast<std::size_t> (effect->numInputs), std::vector<float> (blockSize));
    audioOutputs.assign (static_cast<std::size_t> (effect->numOutputs), std::vector<float> (blockSize));
}

//==============================================================================
HostedPlugin::StringReply HostedPlugin::queryString (VstInt32 opcode, VstInt32 index) const
{
    std::array<char, stringBufferSize> buffer;
    buffer.fill (untouchedByte);

    StringReply reply;
    reply.result = dispatch (opcode, index, 0, buffer.data());

    // The last byte that differs from the filler marks the extent of the write. For example,
    // "Gain" plus its zero byte gives bytesWritten 5.
    const auto lastWritten = std::find_if (buffer.rbegin(), buffer.rend(), [] (char c) { return c != untouchedByte; });
    reply.bytesWritten = static_cast<std::size_t> (buffer.rend() - lastWritten);

    // The text stops at the first zero byte, even if the plug-in wrote more after it.
    const auto end = std::find (buffer.begin(), buffer.end(), '\0');
    reply.text.assign (buffer.begin(), end);
    return reply;
}

float HostedPlugin::getParameter (int index) const
{
    return effect->getParameter (effect, index);
}

void HostedPlugin::setParameter (int index, float value)
{
    effect->setParameter (effect, index, value);
}

VstIntPtr HostedPlugin::setParameterFromText (int index, const std::string& text)
{
    // The copy gives the dispatcher a writable buffer and leaves the caller's string untouched.
    auto copy = text;
    return dispatch (effString2Parameter, index, 0, copy.data());
}

int HostedPlugin::getAutomationCount (int index) const
{
    // at() throws std::out_of_range for an index outside the plug-in's parameter count.
    return automationCounts.at (static_cast<std::size_t> (index)).load();
}

int HostedPlugin::getTotalAutomationCount() const
{
    return std::accumulate (automationCounts.begin(), automationCounts.end(), 0,
                            [] (int sum, const std::atomic<int>& count) { return sum + count.load(); });
}

VstIntPtr HostedPlugin::canDo (const std::string& feature) const
{
    auto copy = feature;
    return dispatch (effCanDo, 0, 0, copy.data());
}

//==============================================================================
std::vector<std::uint8_t> HostedPlugin::getChunk() const
{
    void* data = nullptr;
    const auto size = dispatch (effGetChunk, 0, 0, &data);

    // A null pointer or a non-positive size yields an empty chunk.
    if (data == nullptr || size <= 0)
        return {};

    const auto* bytes = static_cast<const std::uint8_t*> (data);
    return { bytes, bytes + size };
}

void HostedPlugin::setChunk (std::vector<std::uint8_t> chunk) const
{
    // Taking the chunk by value means the buffer handed to the plug-in belongs to this call.
    dispatch (effSetChunk, 0, static_cast<VstIntPtr> (chunk.size()), chunk.data());
}

//==============================================================================
std::vector<HostMidiEvent> HostedPlugin::processBlock (int numSamples, const std::vector<HostMidiEvent>& midiIn)
{
    if (! resumed)
        throw std::logic_error ("processBlock before resume");

    if (numSamples > maxBlockSize)
        throw std::logic_error ("block larger than the announced block size");

    // Cleared here, because the previous block's return moved its contents out.
    midiOut.clear();

    if (! midiIn.empty())
    {
        // The event list lives only for the effProcessEvents call, inside this scope.
        const HostEventList events (midiIn);
        dispatch (effProcessEvents, 0, 0, events.get());
    }

    std::vector<float*> inputs, outputs;

    for (auto& channel : audioInputs)   inputs.push_back (channel.data());
    for (auto& channel : audioOutputs)  outputs.push_back (channel.data());

    effect->processReplacing (effect, inputs.data(), outputs.data(), numSamples);

    advanceTransport (numSamples);
    // Moving out hands back everything the plug-in sent during effProcessEvents and
    // processReplacing, possibly over several callbacks.
    return std::move (midiOut);
}

void HostedPlugin::advanceTransport (int numSamples)
{
    if (! (transport.playing || transport.recording))
        return;

    transport.samplePosition += numSamples;
    // For example, 512 samples at 44100 Hz and 120 bpm advance the position by 512 / 44100 × 2 ≈
    // 0.0232 quarter notes.
    transport.ppqPosition += numSamples / sampleRate * transport.tempo / 60.0;
}

const VstTimeInfo* HostedPlugin::updateTimeInfo()
{
    // Rebuilt from the transport on every request; the pointer handed out stays valid until the
    // next request overwrites the same member.
    timeInfo = {};
    timeInfo.samplePos = transport.samplePosition;
    timeInfo.sampleRate = sampleRate;
    timeInfo.ppqPos = transport.ppqPosition;
    timeInfo.tempo = transport.tempo;
    timeInfo.timeSigNumerator = 4;
    timeInfo.timeSigDenominator = 4;
    timeInfo.flags = kVstPpqPosValid | kVstTempoValid | kVstTimeSigValid
                   | (transport.playing ? kVstTransportPlaying : 0)
                   | (transport.recording ? kVstTransportRecording : 0);
    return &timeInfo;
}

HostedPlugin::EditorSize HostedPlugin::getEditorSize() const
{
    ERect* rect = nullptr;
    // The plug-in fills in a pointer to its own rectangle; the size is read from it at once.
    dispatch (effEditGetRect, 0, 0, &rect);

    if (rect == nullptr)
        return {};

    return { rect->right - rect->left, rect->bottom - rect->top };
}

bool HostedPlugin::openEditor (std::uintptr_t parentWindow)
{
    // Any open editor is closed first, so opening twice never leaves two editors open.
    closeEditor();
    editorOpen = dispatch (effEditOpen, 0, 0, reinterpret_cast<void*> (parentWindow)) != 0;
    return editorOpen;
}

void HostedPlugin::closeEditor()
{
    if (editorOpen)
        dispatch (effEditClose);

    editorOpen = false;
}

void HostedPlugin::idle() const
{
    dispatch (effEditIdle);
}

//==============================================================================
VstIntPtr HostedPlugin::hostCallback (AEffect* effect, VstInt32 opcode, VstInt32 index,
                                      VstIntPtr value, void* ptr, float)
{
    // Asked before any effect record exists; a plug-in refuses to start when this is 0.
    if (opcode == audioMasterVersion)
        return kVstVersion;

    // Before the constructor stores this object, resvd1 is still zero, so early calls other than
    // the version query get 0.
    auto* instance = effect != nullptr ? reinterpret_cast<HostedPlugin*> (effect->resvd1) : nullptr;
    return instance != nullptr ? instance->handleHostCall (opcode, index, value, ptr) : 0;
}

VstIntPtr HostedPlugin::handleHostCall (VstInt32 opcode, VstInt32 index, VstIntPtr, void* ptr)
{
    switch (opcode)
    {
        case audioMasterAutomate:
            // Indices outside the parameter range are ignored rather than counted.
            if (index >= 0 && static_cast<std::size_t> (index) < automationCounts.size())
                ++automationCounts[static_cast<std::size_t> (index)];
            return 0;

        case audioMasterGetTime:
            return reinterpret_cast<VstIntPtr> (updateTimeInfo());

        case audioMasterProcessEvents:
        {
            // Each call appends, so several sends within one block all end up in that block's
            // result.
            const auto sent = HostEventList::toMessages (*static_cast<const VstEvents*> (ptr));
            midiOut.insert (midiOut.end(), sent.begin(), sent.end());
            return 1;
        }

        case audioMasterWantMidi:
            return 1;

        case audioMasterCanDo:
            // Reads ptr as the feature's zero-terminated name.
            return hostCanDo (static_cast<const char*> (ptr)) ? 1 : 0;

        default:
            return 0;
    }
}
