// What a host learns about VEK when it loads it: the effect record and the dispatcher's answers.
#include "host/HostTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Packs four characters into one 32-bit value, first character in the top byte: "ABCD" gives
// 0x41424344. The array reference accepts only literals of exactly four characters plus
// terminator, and the terminator is never read.
constexpr VstInt32 fourCharCode (const char (&code)[5])
{
    return (code[0] << 24) | (code[1] << 16) | (code[2] << 8) | code[3];
}

// gtest builds a fresh fixture for each test, so every test below talks to its own newly created
// instance.
class HostIdentity : public ::testing::Test
{
protected:
    HostedPlugin plugin { vekLibrary() };
};
} // namespace

TEST_F (HostIdentity, EffectRecordAnnouncesAMidiSynthWithChunksAndEditor)
{
    const auto& effect = plugin.getEffect();

    EXPECT_EQ (effect.magic, 0x56737450);
    // The flags are checked twice, once as a raw number and once as the named bits. A header whose
    // constants differ from the interface's numbers therefore fails here instead of agreeing with
    // itself.
    EXPECT_EQ (effect.flags, 0x131);
    EXPECT_EQ (effect.flags, effFlagsHasEditor | effFlagsCanReplacing | effFlagsProgramChunks | effFlagsIsSynth);
    EXPECT_EQ (effect.numPrograms, 1);
    EXPECT_EQ (effect.numParams, 23);
    EXPECT_EQ (effect.numInputs, 2);
    EXPECT_EQ (effect.numOutputs, 2);
    EXPECT_EQ (effect.initialDelay, 0);
    // This matches what effGetVendorVersion answers in the next test.
    EXPECT_EQ (effect.version, 0x10000);
    EXPECT_EQ (effect.uniqueID, fourCharCode ("Vk1p"));
    EXPECT_NE (effect.processReplacing, nullptr);
}

TEST_F (HostIdentity, DispatcherAnswersWhatAHostAsks)
{
    EXPECT_EQ (plugin.dispatch (effGetPlugCategory), 2);
    EXPECT_EQ (plugin.dispatch (effGetVstVersion), 2400);
    EXPECT_EQ (plugin.dispatch (effGetVendorVersion), 0x10000);
    EXPECT_EQ (plugin.dispatch (effGetNumMidiInputChannels), 16);
    EXPECT_EQ (plugin.dispatch (effGetNumMidiOutputChannels), 16);
    EXPECT_EQ (plugin.dispatch (effGetTailSize), 0);
    EXPECT_EQ (plugin.dispatch (effKeysRequired), 1);

    EXPECT_EQ (plugin.queryString (effGetEffectName).text, "VEK");
    EXPECT_EQ (plugin.queryString (effGetProductString).text, "VEK");
    EXPECT_EQ (plugin.queryString (effGetVendorString).text, "VEK Sprachlabor");
}

// Hosts call these opcodes by number; a header with made-up numbers gets silence back.
TEST_F (HostIdentity, OpcodesAnswerUnderTheirInterfaceNumbers)
{
    // number is the opcode as the interface defines it, and named is the header's constant for it.
    // The loop checks that they agree, then dispatches by the raw number, so the answer does not
    // rest on the header.
    struct Case { VstInt32 number; VstInt32 named; VstIntPtr answer; };

    const Case cases[] = {
        { 52, effGetTailSize,              0 },
        { 57, effKeysRequired,             1 },
        { 58, effGetVstVersion,            2400 },
        { 78, effGetNumMidiInputChannels,  16 },
        { 79, effGetNumMidiOutputChannels, 16 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.number);
        EXPECT_EQ (c.named, c.number);
        EXPECT_EQ (plugin.dispatch (c.number), c.answer);
    }
}

TEST_F (HostIdentity, CanDoAnswers)
{
    struct Case { const char* feature; VstIntPtr answer; };

    const Case cases[] = {
        { "receiveVstEvents",    1 },
        { "receiveVstMidiEvent", 1 },
        { "sendVstEvents",       1 },
        { "sendVstMidiEvent",    1 },
        { "receiveVstTimeInfo",  1 },
        { "noSuchFeature",       0 },
    };

    // The feature is streamed into the failure message; an unknown feature answers 0.
    for (const auto& c : cases)
        EXPECT_EQ (plugin.canDo (c.feature), c.answer) << c.feature;
}

TEST_F (HostIdentity, OneProgramWithAnEmptyName)
{
    EXPECT_EQ (plugin.dispatch (effGetProgram), 0);

    const auto current = plugin.queryString (effGetProgramName);
    EXPECT_EQ (current.text, "");
    // One byte written means only the terminator arrived, so the current program's name is empty.
    EXPECT_EQ (current.bytesWritten, 1u);

    const auto first = plugin.queryString (effGetProgramNameIndexed, 0);
    EXPECT_EQ (first.result, 1);
    EXPECT_EQ (first.text, "");

    // Index 1 lies past the single program, so the query reports 0.
    EXPECT_EQ (plugin.queryString (effGetProgramNameIndexed, 1).result, 0);

    // Selecting program 0, the only one, leaves it current.
    plugin.dispatch (effSetProgram, 0, 0);
    EXPECT_EQ (plugin.dispatch (effGetProgram), 0);
}
