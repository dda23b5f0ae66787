/*
    VEK: VST 2 plug-in interface, part 2 of 2 (events, time info, pins, speakers,
    extended and host opcodes).

    Written for VEK from the binary interface facts; declares only what JUCE's
    VST 2 wrapper and VEK's test host use.

    SPDX-License-Identifier: GPL-3.0-or-later

    This program is free software: you can redistribute it and/or modify it under
    the terms of the GNU General Public License as published by the Free Software
    Foundation, either version 3 of the License, or (at your option) any later
    version. It is distributed WITHOUT ANY WARRANTY; see <https://www.gnu.org/licenses/>.
*/

#pragma once

#include "aeffect.h"

//==============================================================================
/** Further opcodes of the plug-in's dispatcher. */
enum AEffectXOpcodes : VstInt32
{
    effProcessEvents             = 25,
    effCanBeAutomated            = 26,
    effString2Parameter          = 27,
    effGetProgramNameIndexed     = 29,
    effGetInputProperties        = 33,
    effGetOutputProperties       = 34,
    effGetPlugCategory           = 35,
    effSetSpeakerArrangement     = 42,
    effSetBypass                 = 44,
    effGetEffectName             = 45,
    effGetVendorString           = 47,
    effGetProductString          = 48,
    effGetVendorVersion          = 49,
    effVendorSpecific            = 50,
    effCanDo                     = 51,
    effGetTailSize               = 52,
    effKeysRequired              = 57,
    effGetVstVersion             = 58,
    effGetCurrentMidiProgram     = 63,
    effGetSpeakerArrangement     = 69,
    effSetTotalSampleToProcess   = 73,
    effSetProcessPrecision       = 77,
    effGetNumMidiInputChannels   = 78,
    effGetNumMidiOutputChannels  = 79
};

/** Opcodes of the host callback (JUCE names their type AudioMasterOpcodesX). */
enum AudioMasterOpcodesX : VstInt32
{
    audioMasterAutomate                = 0,
    audioMasterVersion                 = 1,
    audioMasterWantMidi                = 6,
    audioMasterGetTime                 = 7,
    audioMasterProcessEvents           = 8,
    audioMasterIOChanged               = 13,
    audioMasterSizeWindow              = 15,
    audioMasterGetCurrentProcessLevel  = 23,
    audioMasterVendorSpecific          = 35,
    audioMasterCanDo                   = 37,
    audioMasterUpdateDisplay           = 42,
    audioMasterBeginEdit               = 43,
    audioMasterEndEdit                 = 44
};

/** Answers to effGetPlugCategory. */
enum VstPlugCategory : VstInt32
{
    kPlugCategUnknown        = 0,
    kPlugCategEffect         = 1,
    kPlugCategSynth          = 2,
    kPlugCategAnalysis       = 3,
    kPlugCategMastering      = 4,
    kPlugCategSpacializer    = 5,
    kPlugCategRoomFx         = 6,
    kPlugSurroundFx          = 7,
    kPlugCategRestoration    = 8,
    kPlugCategOfflineProcess = 9,
    kPlugCategShell          = 10,
    kPlugCategGenerator      = 11
};

enum VstProcessPrecision : VstInt32
{
    kVstProcessPrecision64 = 1
};

//==============================================================================
/** Editor bounds, as effEditGetRect hands them out. */
struct ERect
{
    short top;
    short left;
    short bottom;
    short right;
};

//==============================================================================
enum VstEventTypes : VstInt32
{
    kVstMidiType  = 1,
    kVstSysExType = 6
};

/** The common head of every event; byteSize tells how long the whole event is. */
struct VstEvent
{
    VstInt32 type;
    VstInt32 byteSize;
    VstInt32 deltaFrames;   // sample offset in the current block
    VstInt32 flags;
    char data[16];
};

/** A list of events; the host or plug-in allocates room for numEvents pointers. */
struct VstEvents
{
    VstInt32 numEvents;
    VstIntPtr reserved;
    VstEvent* events[2];
};

struct VstMidiEvent
{
    VstInt32 type;           // kVstMidiType
    VstInt32 byteSize;
    VstInt32 deltaFrames;
    VstInt32 flags;
    VstInt32 noteLength;
    VstInt32 noteOffset;
    char midiData[4];
    char detune;
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};

struct VstMidiSysexEvent
{
    VstInt32 type;           // kVstSysExType
    VstInt32 byteSize;
    VstInt32 deltaFrames;
    VstInt32 flags;
    VstInt32 dumpBytes;
    VstIntPtr resvd1;
    char* sysexDump;
    VstIntPtr resvd2;
};

//==============================================================================
/** Bits of VstTimeInfo::flags; a host's audioMasterGetTime also receives a mask of them. */
enum VstTimeInfoFlags : VstInt32
{
    kVstTransportPlaying     = 1 << 1,
    kVstTransportCycleActive = 1 << 2,
    kVstTransportRecording   = 1 << 3,
    kVstNanosValid           = 1 << 8,
    kVstPpqPosValid          = 1 << 9,
    kVstTempoValid           = 1 << 10,
    kVstBarsValid            = 1 << 11,
    kVstCyclePosValid        = 1 << 12,
    kVstTimeSigValid         = 1 << 13,
    kVstSmpteValid           = 1 << 14,
    kVstClockValid           = 1 << 15
};

enum VstSmpteFrameRate : VstInt32
{
    kVstSmpte24fps     = 0,
    kVstSmpte25fps     = 1,
    kVstSmpte2997fps   = 2,
    kVstSmpte30fps     = 3,
    kVstSmpte2997dfps  = 4,
    kVstSmpte30dfps    = 5,
    kVstSmpteFilm16mm  = 6,
    kVstSmpteFilm35mm  = 7,
    kVstSmpte239fps    = 10,
    kVstSmpte249fps    = 11,
    kVstSmpte599fps    = 12,
    kVstSmpte60fps     = 13
};

/** The host's transport, answered through audioMasterGetTime. */
struct VstTimeInfo
{
    double samplePos;
    double sampleRate;
    double nanoSeconds;
    double ppqPos;
    double tempo;
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    VstInt32 timeSigNumerator;
    VstInt32 timeSigDenominator;
    VstInt32 smpteOffset;
    VstInt32 smpteFrameRate;
    VstInt32 samplesToNextClock;
    VstInt32 flags;
};

//==============================================================================
enum VstStringLengths : VstInt32
{
    kVstMaxLabelLen      = 64,
    kVstMaxShortLabelLen = 8
};

enum VstPinPropertiesFlags : VstInt32
{
    kVstPinIsActive   = 1 << 0,
    kVstPinIsStereo   = 1 << 1,
    kVstPinUseSpeaker = 1 << 2
};

struct VstPinProperties
{
    char label[kVstMaxLabelLen];
    VstInt32 flags;
    VstInt32 arrangementType;
    char shortLabel[kVstMaxShortLabelLen];
    char future[48];
};

//==============================================================================
enum VstSpeakerType : VstInt32
{
    kSpeakerL    = 1,
    kSpeakerR    = 2,
    kSpeakerC    = 3,
    kSpeakerLfe  = 4,
    kSpeakerLs   = 5,
    kSpeakerRs   = 6,
    kSpeakerLc   = 7,
    kSpeakerRc   = 8,
    kSpeakerS    = 9,
    kSpeakerSl   = 10,
    kSpeakerSr   = 11,
    kSpeakerTm   = 12,
    kSpeakerTfl  = 13,
    kSpeakerTfc  = 14,
    kSpeakerTfr  = 15,
    kSpeakerTrl  = 16,
    kSpeakerTrc  = 17,
    kSpeakerTrr  = 18,
    kSpeakerLfe2 = 19
};

enum VstSpeakerArrangementType : VstInt32
{
    kSpeakerArrUserDefined     = -2,
    kSpeakerArrEmpty           = -1,
    kSpeakerArrMono            = 0,
    kSpeakerArrStereo          = 1,
    kSpeakerArrStereoSurround  = 2,
    kSpeakerArrStereoCenter    = 3,
    kSpeakerArrStereoSide      = 4,
    kSpeakerArrStereoCLfe      = 5,
    kSpeakerArr30Cine          = 6,
    kSpeakerArr30Music         = 7,
    kSpeakerArr31Cine          = 8,
    kSpeakerArr31Music         = 9,
    kSpeakerArr40Cine          = 10,
    kSpeakerArr40Music         = 11,
    kSpeakerArr41Cine          = 12,
    kSpeakerArr41Music         = 13,
    kSpeakerArr50              = 14,
    kSpeakerArr51              = 15,
    kSpeakerArr60Cine          = 16,
    kSpeakerArr60Music         = 17,
    kSpeakerArr61Cine          = 18,
    kSpeakerArr61Music         = 19,
    kSpeakerArr70Cine          = 20,
    kSpeakerArr70Music         = 21,
    kSpeakerArr71Cine          = 22,
    kSpeakerArr71Music         = 23,
    kSpeakerArr80Cine          = 24,
    kSpeakerArr80Music         = 25,
    kSpeakerArr81Cine          = 26,
    kSpeakerArr81Music         = 27,
    kSpeakerArr102             = 28
};

struct VstSpeakerProperties
{
    float azimuth;
    float elevation;
    float radius;
    float reserved;
    char name[64];
    VstInt32 type;
    char future[28];
};

/** Eight speakers are part of the struct; larger arrangements are allocated longer. */
struct VstSpeakerArrangement
{
    VstInt32 type;
    VstInt32 numChannels;
    VstSpeakerProperties speakers[8];
};

//==============================================================================
// Layout checks for the platform the binary facts describe (x86-64).
#if defined (__GNUC__) && defined (__x86_64__)
static_assert (sizeof (ERect) == 8, "ERect layout");
static_assert (sizeof (VstEvent) == 32, "VstEvent layout");
static_assert (sizeof (VstEvents) == 32, "VstEvents layout");
static_assert (__builtin_offsetof (VstEvents, events) == 16, "VstEvents layout");
static_assert (sizeof (VstMidiEvent) == 32, "VstMidiEvent layout");
static_assert (__builtin_offsetof (VstMidiEvent, midiData) == 24, "VstMidiEvent layout");
static_assert (sizeof (VstMidiSysexEvent) == 48, "VstMidiSysexEvent layout");
static_assert (__builtin_offsetof (VstMidiSysexEvent, sysexDump) == 32, "VstMidiSysexEvent layout");
static_assert (sizeof (VstTimeInfo) == 88, "VstTimeInfo layout");
static_assert (__builtin_offsetof (VstTimeInfo, timeSigNumerator) == 64, "VstTimeInfo layout");
static_assert (__builtin_offsetof (VstTimeInfo, flags) == 84, "VstTimeInfo layout");
static_assert (sizeof (VstPinProperties) == 128, "VstPinProperties layout");
static_assert (sizeof (VstSpeakerProperties) == 112, "VstSpeakerProperties layout");
static_assert (sizeof (VstSpeakerArrangement) == 904, "VstSpeakerArrangement layout");
static_assert (__builtin_offsetof (VstSpeakerArrangement, speakers) == 8, "VstSpeakerArrangement layout");
#endif
